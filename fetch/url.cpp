// URL records: parsing, formatting, copies.
#include <strings.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

char* CopyRange(const char* begin, const char* end) {
    return DupBytes(begin, end - begin);
}

// Splits "user:password@host:port" in place into its fields.
void SplitHostPart(URLParts* parts) {
    char* host = parts->hostname;
    if (char* at = strrchr(host, '@')) {
        parts->username = CopyRange(host, at);
        if (char* colon = strchr(parts->username, ':')) {
            parts->password = DupString(colon + 1);
            *colon = 0;
        }
        memmove(host, at + 1, strlen(at + 1) + 1);
    }
    if (char* colon = strchr(host, ':')) {
        // Saturates, so that an oversized number stays out of range instead of wrapping onto a real port.
        uint64_t port = 0;
        for (const char* digit = colon + 1; isdigit(static_cast<unsigned char>(*digit)); ++digit) {
            port = port * 10 + static_cast<uint64_t>(*digit - '0');
            if (port > UINT32_MAX) port = UINT32_MAX;
        }
        parts->port = static_cast<uint32_t>(port);
        *colon = 0;
    }
}

}  // namespace

void FreeURLParts(URLParts* parts) {
    if (parts == nullptr) return;
    for (char* text : {parts->protocol, parts->hostname, parts->filename, parts->anchor, parts->method, parts->dataType,
                       parts->authType, parts->username, parts->password}) {
        Free(text);
    }
    for (int32_t i = 0; i < parts->attributeCount; ++i) {
        if (parts->attributeNames != nullptr) Free(parts->attributeNames[i]);
        if (parts->attributeValues != nullptr) Free(parts->attributeValues[i]);
    }
    Free(parts->attributeNames);
    Free(parts->attributeValues);
    Free(parts);
}

namespace {

// Whether the text starts with a scheme: a letter, then letters, digits, "+", "-" or ".", then a colon.
bool HasScheme(const char* text) {
    if (!isalpha(static_cast<unsigned char>(*text))) return false;
    const char* at = text + 1;
    while (isalnum(static_cast<unsigned char>(*at)) || *at == '+' || *at == '-' || *at == '.') ++at;
    return *at == ':';
}

// Drops the "." and ".." segments of an absolute path (the query and anchor after it are left alone).
char* RemoveDotSegments(const char* path) {
    const size_t pathLength = strcspn(path, "?#");
    TextBuilder out;
    out.append("", 0);
    const char* at = path;
    const char* end = path + pathLength;
    while (at < end) {
        // One segment: the "/" and what follows it up to the next one.
        const char* next = static_cast<const char*>(memchr(at + 1, '/', static_cast<size_t>(end - at - 1)));
        if (next == nullptr) next = end;
        const int64_t length = next - at;
        const bool last = next == end;
        if (length == 2 && at[1] == '.') {
            if (last) out.append("/");
        } else if (length == 3 && at[1] == '.' && at[2] == '.') {
            while (out.length > 0 && out.text[--out.length] != '/') {
            }
            out.text[out.length] = 0;
            if (last) out.append("/");
        } else {
            out.append(at, length);
        }
        at = next;
    }
    if (out.length == 0) out.append("/");
    out.append(end);
    return out.take();
}

URLParts* ResolveTrimmed(const URLParts* base, const char* reference) {
    if (HasScheme(reference)) return ParseURL(reference);
    const char* protocol = base->protocol != nullptr ? base->protocol : "http";
    if (reference[0] == '/' && reference[1] == '/') {
        char* text = Concat(protocol, ":", reference);
        URLParts* parts = ParseURL(text);
        Free(text);
        return parts;
    }
    const char* filename = base->filename != nullptr ? base->filename : "/";
    char* path = nullptr;
    if (reference[0] == '/') {
        path = DupString(reference);
    } else if (reference[0] == '?') {
        char* head = DupBytes(filename, static_cast<int64_t>(strcspn(filename, "?")));
        path = Concat(head, reference);
        Free(head);
    } else if (reference[0] == '#' || reference[0] == 0) {
        path = Concat(filename, reference);
    } else {
        // Relative to the directory of the base path, its query left out.
        const size_t pathLength = strcspn(filename, "?");
        int64_t directory = static_cast<int64_t>(pathLength);
        while (directory > 0 && filename[directory - 1] != '/') --directory;
        char* head = directory > 0 ? DupBytes(filename, directory) : DupString("/");
        path = Concat(head, reference);
        Free(head);
    }
    char* clean = RemoveDotSegments(path);
    Free(path);
    URLParts* origin = DupURLParts(base);
    Free(origin->filename);
    origin->filename = DupString("/");
    Free(origin->anchor);
    origin->anchor = nullptr;
    char* prefix = MakeURL(origin, 0);
    FreeURLParts(origin);
    // The prefix ends with the "/" of an empty path, which the clean path brings again.
    prefix[strlen(prefix) - 1] = 0;
    char* text = Concat(prefix, clean);
    Free(prefix);
    Free(clean);
    URLParts* parts = ParseURL(text);
    Free(text);
    return parts;
}

}  // namespace

URLParts* ResolveURL(const URLParts* base, const char* reference) {
    // White space around a header value is no part of the URL it holds.
    while (isspace(static_cast<unsigned char>(*reference))) ++reference;
    int64_t length = static_cast<int64_t>(strlen(reference));
    while (length > 0 && isspace(static_cast<unsigned char>(reference[length - 1]))) --length;
    char* trimmed = DupBytes(reference, length);
    URLParts* parts = ResolveTrimmed(base, trimmed);
    Free(trimmed);
    return parts;
}

char* PercentDecode(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = strlen(text);
    char* out = static_cast<char*>(Alloc(1, static_cast<int32_t>(length + 1)));
    char* at = out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '%' && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            const char digits[3] = {text[i + 1], text[i + 2], 0};
            const char byte = static_cast<char>(strtol(digits, nullptr, 16));
            // A zero byte would cut the text short: the escape stays as it is.
            if (byte != 0) {
                *at++ = byte;
                i += 2;
                continue;
            }
        }
        *at++ = text[i];
    }
    *at = 0;
    return out;
}

}  // namespace vandrel

using namespace vandrel;

URLParts* CreateURLParts(void) {
    return static_cast<URLParts*>(Alloc(1, sizeof(URLParts)));
}

URLParts* ParseURL(const char* text) {
    URLParts* parts = CreateURLParts();
    if (text == nullptr) {
        parts->filename = DupString("/");
        return parts;
    }
    if (strncasecmp(text, "urn:", 4) == 0) {
        parts->protocol = DupString("urn");
        parts->filename = DupString(text + 4);
        return parts;
    }
    const char* s = text;
    while (isspace(static_cast<unsigned char>(*s))) ++s;
    const char* slash = strchr(s, '/');
    const char* colon = strchr(s, ':');
    // Only a colon before the first slash ends a protocol name; "/a:b" and "//h:80/x" have none.
    if (colon != nullptr && slash != nullptr && colon > slash) colon = nullptr;
    if (colon != nullptr) parts->protocol = CopyRange(s, colon);
    if (slash != nullptr && slash[1] == '/' &&
        ((colon == nullptr && s == slash) || (colon != nullptr && colon + 1 == slash))) {
        // The authority ends at the path, or at a query or an anchor that follows it directly ("http://h?q").
        const char* host = slash + 2;
        const char* end = host + strcspn(host, "/?#");
        parts->hostname = CopyRange(host, end);
        if (*end == '/') {
            parts->filename = DupString(end);
        } else if (*end != 0) {
            parts->filename = Concat("/", end);
        }
    } else {
        parts->filename = DupString(colon != nullptr ? colon + 1 : s);
    }
    if (parts->hostname != nullptr) SplitHostPart(parts);
    if (parts->filename != nullptr) {
        if (char* hash = strchr(parts->filename, '#')) {
            parts->anchor = DupString(hash + 1);
            *hash = 0;
        }
    } else {
        parts->filename = DupString("/");
    }
    return parts;
}

char* MakeURL(const URLParts* parts, int32_t withAnchor) {
    TextBuilder url;
    const char* protocol = parts->protocol;
    if (protocol != nullptr && EqualNoCase(protocol, "urn")) {
        url.append("urn:");
        url.append(parts->filename);
        return url.take();
    }
    url.append(protocol != nullptr && protocol[0] != 0 ? protocol : "file");
    url.append(":");
    const char* filename = parts->filename != nullptr && parts->filename[0] != 0 ? parts->filename : "/";
    const bool host = parts->hostname != nullptr && parts->hostname[0] != 0;
    // An empty host is written only where the text would read differently without it: before a port, or before a
    // path that itself starts with "//", which would be read as the host.
    if (host || parts->port != 0 || strncmp(filename, "//", 2) == 0) url.append("//");
    if (host) url.append(parts->hostname);
    if (parts->port != 0) url.appendFormat(":%u", parts->port);
    url.append(filename);
    if (withAnchor != 0 && parts->anchor != nullptr) {
        url.append("#");
        url.append(parts->anchor);
    }
    return url.take();
}

URLParts* DupURLParts(const URLParts* parts) {
    URLParts* copy = CreateURLParts();
    copy->protocol = DupString(parts->protocol);
    copy->hostname = DupString(parts->hostname);
    copy->port = parts->port;
    copy->filename = DupString(parts->filename != nullptr ? parts->filename : "/");
    copy->anchor = DupString(parts->anchor);
    copy->method = DupString(parts->method);
    const int32_t count = parts->attributeCount;
    if (count > 0) {
        copy->attributeNames = static_cast<char**>(Alloc(count, sizeof(char*)));
        copy->attributeValues = static_cast<char**>(Alloc(count, sizeof(char*)));
        for (int32_t i = 0; i < count; ++i) {
            if (parts->attributeNames != nullptr) copy->attributeNames[i] = DupString(parts->attributeNames[i]);
            if (parts->attributeValues != nullptr) copy->attributeValues[i] = DupString(parts->attributeValues[i]);
        }
    }
    copy->attributeCount = count > 0 ? count : 0;
    copy->dataType = DupString(parts->dataType);
    copy->authType = DupString(parts->authType);
    copy->username = DupString(parts->username);
    copy->password = DupString(parts->password);
    return copy;
}

void DestroyURLParts(URLParts* parts) {
    FreeURLParts(parts);
}
