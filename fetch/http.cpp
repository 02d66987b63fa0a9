// The HTTP/1.0 handler: one request on one connection, directly or through a proxy, read until the server closes.
#include <strings.h>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

constexpr const char* kUserAgent = "Zorvi/3.0";
constexpr int32_t kLineSize = 512;

char* Base64(const char* text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    char* out = static_cast<char*>(Alloc(1, static_cast<int32_t>(4 * (length / 3 + 1) + 1)));
    char* at = out;
    for (size_t i = 0; i < length; i += 3) {
        const uint32_t group =
            (bytes[i] << 16) | (i + 1 < length ? bytes[i + 1] << 8 : 0) | (i + 2 < length ? bytes[i + 2] : 0);
        *at++ = kAlphabet[(group >> 18) & 63];
        *at++ = kAlphabet[(group >> 12) & 63];
        *at++ = i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        *at++ = i + 2 < length ? kAlphabet[group & 63] : '=';
    }
    *at = 0;
    return out;
}

// The request URI with each space sent as %20; NULL when it holds a line break, which would end the request line.
char* RequestUri(const char* uri) {
    if (uri == nullptr || HasLineBreak(uri)) return nullptr;
    TextBuilder out;
    out.append("", 0);
    for (const char* at = uri; *at != 0; ++at) out.append(*at == ' ' ? "%20" : at, *at == ' ' ? 3 : 1);
    return out.take();
}

// NULL when a field that goes into the request as it stands holds a line break.
char* HttpAuthorization(const URLParts* parts) {
    const bool basic = strcmp(parts->authType, "Basic") == 0;
    char* credentials =
        parts->password != nullptr ? Concat(parts->username, ":", parts->password) : DupString(parts->username);
    if (HasLineBreak(parts->authType) || (!basic && HasLineBreak(credentials))) {
        Free(credentials);
        return nullptr;
    }
    if (basic) {
        char* encoded = Base64(credentials);
        Free(credentials);
        credentials = encoded;
    }
    char* line = Format("Authorization: %s %s\n", parts->authType, credentials);
    Free(credentials);
    return line;
}

char* HttpFormData(const URLParts* parts) {
    if (parts->attributeNames == nullptr || parts->attributeValues == nullptr) return DupString("");
    if (parts->attributeCount == 1 && EqualNoCase(parts->attributeNames[0], "isindex")) {
        return parts->attributeValues[0] == nullptr ? DupString("") : FormEscape(parts->attributeValues[0], true);
    }
    TextBuilder query;
    query.append("", 0);
    const char* separator = "";
    for (int32_t i = 0; i < parts->attributeCount; ++i) {
        if (parts->attributeNames[i] == nullptr) continue;
        char* name = FormEscape(parts->attributeNames[i], false);
        char* value = parts->attributeValues[i] != nullptr ? FormEscape(parts->attributeValues[i], true) : nullptr;
        query.appendFormat("%s%s=%s", separator, name, value != nullptr ? value : "");
        Free(name);
        Free(value);
        separator = "&";
    }
    return query.take();
}

void HttpStatusToDocument(Document* doc, int code) {
    if (code < 200) {
        doc->status = DOCUMENT_ERROR;
    } else if (code < 300) {
        doc->status = code == 204 ? DOCUMENT_NOTHING : DOCUMENT_OK;
    } else if (code < 400) {
        doc->status = code == 304 ? DOCUMENT_NOTHING : DOCUMENT_REDIRECT;
        if (code == 302) doc->cacheable = 0;
    } else {
        doc->status = code == 401 ? DOCUMENT_AUTHORIZATION_REQUIRED : DOCUMENT_ERROR;
    }
}

int FirstNumber(const char* text) {
    while (*text != 0 && !isdigit(static_cast<unsigned char>(*text))) ++text;
    int code = 0;
    for (; isdigit(static_cast<unsigned char>(*text)) && code < 100000; ++text) code = code * 10 + (*text - '0');
    return code;
}

// A reply that does not start with a status line is all body, its first bytes included.
Document* BareBody(int socket, char* first, int64_t firstCount) {
    int64_t restCount = 0;
    bool failed = false;
    char* rest = NetReadAll(socket, &restCount, 0, 0, &failed);
    if (failed) {
        Free(first);
        return nullptr;
    }
    TextBuilder body;
    body.reserve(firstCount + restCount);
    body.append(first, firstCount);
    body.append(rest, restCount);
    Free(first);
    Free(rest);
    const int64_t length = body.length;
    return CreateDocument(body.take(), length, nullptr, false, 1);
}

Document* HttpReadResponse(int socket) {
    int64_t firstCount = 0;
    bool failed = false;
    char* first = NetReadAll(socket, &firstCount, 8, 8, &failed);
    if (first == nullptr) return nullptr;
    if (firstCount < 7 || memcmp(first, "HTTP/1.", 7) != 0) return BareBody(socket, first, firstCount);
    Free(first);
    char line[kLineSize];
    if (NetReadLine(socket, line, kLineSize) != 0) return nullptr;
    const int code = FirstNumber(line);
    Document* doc = CreateDocument(nullptr, 0, nullptr, false, 1);
    for (;;) {
        if (NetReadLine(socket, line, kLineSize) != 0) {
            DestroyDocument(doc);
            if (AbortRequested()) return nullptr;
            return ErrorDocument(
                "<html><body><h1>Reply cut short</h1><p>The server closed the connection before "
                "the end of its header lines.</p></body></html>");
        }
        if (line[0] == '\r' || line[0] == '\n') break;
        AddHeaderLine(doc, line);
    }
    // The declared length only sizes the transfer; what came must reach it.
    const bool declared =
        FindHeaderValue(doc->headers, "content-length", false) != nullptr && doc->length != UINT32_MAX;
    const int64_t expected = declared ? doc->length : 0;
    int64_t received = 0;
    doc->data = NetReadAll(socket, &received, 0, expected, &failed, expected);
    doc->length = doc->data != nullptr ? static_cast<uint32_t>(received) : 0;
    // Replies that carry no body may still declare the length of the document they stand for.
    const bool bodiless = code < 200 || code == 204 || code == 304;
    if (failed || (declared && !bodiless && received < expected)) {
        DestroyDocument(doc);
        return nullptr;
    }
    // A second part is the host's own; a server cannot supply one.
    doc->secondLength = 0;
    Free(doc->secondType);
    doc->secondType = nullptr;
    HttpStatusToDocument(doc, code);
    return doc;
}

}  // namespace

char* HttpRequestText(const URLParts* target, const URLParts* requested, int32_t reload) {
    const URLParts* parts = requested != nullptr ? requested : target;
    char* full = requested != nullptr ? MakeURL(requested, 0) : nullptr;
    char* uri = RequestUri(requested != nullptr ? full : target->filename != nullptr ? target->filename : "/");
    Free(full);
    if (uri == nullptr) return nullptr;
    const char* extra = requested != nullptr && reload != 0 ? "Pragma: no-cache\n" : "";
    char* authorization = nullptr;
    if (parts->authType != nullptr && parts->username != nullptr) {
        authorization = HttpAuthorization(parts);
        if (authorization == nullptr) {
            Free(uri);
            return nullptr;
        }
    }
    const char* auth = authorization != nullptr ? authorization : "";
    char* request = nullptr;
    if (parts->attributeCount <= 0) {
        request = Format("GET %s HTTP/1.0\r\nUser-Agent: %s\r\nAccept: */*\r\n%s%s\r\n", uri, kUserAgent, extra, auth);
    } else if (EqualNoCase(parts->method, "GET")) {
        char* query = HttpFormData(parts);
        request = Format("GET %s?%s HTTP/1.0\r\nUser-Agent: %s\r\nAccept: */*\r\n%s%s\r\n", uri, query, kUserAgent,
                         extra, auth);
        Free(query);
    } else if (EqualNoCase(parts->method, "POST") && !HasLineBreak(parts->dataType)) {
        char* query = HttpFormData(parts);
        const char* type = parts->dataType != nullptr ? parts->dataType : "application/x-www-form-urlencoded";
        request = Format(
            "POST %s HTTP/1.0\r\nUser-Agent: %s\nAccept: */*\r\nContent-length: %d\r\nContent-type: %s\r\n%s%s\r\n%s"
            "\r\n",
            uri, kUserAgent, static_cast<int>(strlen(query)), type, extra, auth, query);
        Free(query);
    }
    Free(authorization);
    Free(uri);
    return request;
}

Document* HttpFetch(const URLParts* target, const URLParts* requested, const SuffixTypeEntry* hostSuffixes,
                    int32_t reload) {
    const URLParts* parts = requested != nullptr ? requested : target;
    char* request = HttpRequestText(target, requested, reload);
    if (request == nullptr) return nullptr;
    const int socket =
        NetConnect(target->hostname != nullptr ? target->hostname : "www", target->port != 0 ? target->port : 80);
    if (socket < 0) {
        Free(request);
        return nullptr;
    }
    const int sent = NetWriteAll(socket, request, static_cast<int64_t>(strlen(request)));
    Free(request);
    Document* doc = sent == 0 ? HttpReadResponse(socket) : nullptr;
    NetClose(socket);
    if (doc == nullptr) return nullptr;
    if (doc->contentType == nullptr) {
        const char* type = ContentTypeForName(hostSuffixes, parts->filename);
        doc->contentType = DupString(type != nullptr ? type : "text/html");
    }
    if (parts->attributeCount > 0) doc->cacheable = 0;
    return doc;
}

}  // namespace vandrel
