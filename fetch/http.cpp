// The HTTP/1.0 handler: one request on one connection, directly or through a proxy, read to the declared length or,
// without one, until the server closes.
#include <strings.h>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

constexpr const char* kUserAgent = "Zorvi/3.0";
constexpr int32_t kLineSize = kLongestLine + 1;  // and the zero byte
// All the header lines of one reply together.
constexpr int64_t kLongestHeader = 256 * 1024;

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

// A reply that does not start with a status line is all body, its first bytes included; it is no HTTP reply, so the
// host gets it as an error page rather than as the document.
Document* ForeignReply(int socket, char* first, int64_t firstCount) {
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
    Document* doc = CreateDocument(body.take(), length, nullptr, false, 0);
    doc->status = DOCUMENT_ERROR;
    return doc;
}

Document* Refused(const char* what) {
    return ErrorDocument("<html><body><h1>Reply refused</h1><p>", what);
}

// The status line and the header lines; NULL when the transfer failed, else the document to fill (or an error
// document, marked by its status).
Document* ReadHead(int socket, int* code) {
    char line[kLineSize];
    int read = NetReadLine(socket, line, kLineSize);
    if (read == kLineTooLong) return Refused("The status line is longer than 8192 bytes.");
    if (read != kLineRead) return nullptr;
    *code = FirstNumber(line);
    Document* doc = CreateDocument(nullptr, 0, nullptr, false, 1);
    int64_t headerBytes = 0;
    for (;;) {
        read = NetReadLine(socket, line, kLineSize);
        if (read != kLineRead) {
            DestroyDocument(doc);
            if (read == kLineTooLong) return Refused("A header line is longer than 8192 bytes.");
            // A time-out or an abort is said by the caller.
            if (LastFailure() != Failure::none) return nullptr;
            return ErrorDocument(
                "<html><body><h1>Reply cut short</h1><p>The server closed the connection before "
                "the end of its header lines.</p></body></html>");
        }
        if (line[0] == '\r' || line[0] == '\n') return doc;
        headerBytes += static_cast<int64_t>(strlen(line));
        if (headerBytes > kLongestHeader) {
            DestroyDocument(doc);
            return Refused("The header lines are longer than 262144 bytes together.");
        }
        AddHeaderLine(doc, line);
    }
}

Document* HttpReadResponse(int socket) {
    int64_t firstCount = 0;
    bool failed = false;
    char* first = NetReadAll(socket, &firstCount, 8, 8, &failed);
    if (first == nullptr) return nullptr;
    if (firstCount < 7 || memcmp(first, "HTTP/1.", 7) != 0) return ForeignReply(socket, first, firstCount);
    Free(first);
    int code = 0;
    Document* doc = ReadHead(socket, &code);
    if (doc == nullptr || doc->status == DOCUMENT_ERROR) return doc;
    const bool declared =
        FindHeaderValue(doc->headers, "content-length", false) != nullptr && doc->length != UINT32_MAX;
    const int64_t declaredLength = declared ? doc->length : 0;
    doc->length = 0;
    // Replies that carry no body may still declare the length of the document they stand for: they are read to the
    // end. Any other declared length is where the body ends, whether the server closes or not.
    const bool bodiless = code < 200 || code == 204 || code == 304;
    const bool bounded = declared && !bodiless;
    if (bounded && declaredLength > kLargestDocument) {
        DestroyDocument(doc);
        return Refused("The document is larger than 2147483645 bytes, the most a document holds.");
    }
    int64_t received = 0;
    if (!bounded || declaredLength > 0) {
        doc->data =
            NetReadAll(socket, &received, bounded ? declaredLength : 0, declaredLength, &failed, declaredLength);
    }
    doc->length = doc->data != nullptr ? static_cast<uint32_t>(received) : 0;
    if (failed) {
        DestroyDocument(doc);
        return nullptr;
    }
    if (bounded && received < declaredLength) {
        DestroyDocument(doc);
        char* what = Format("The server closed the connection after %lld of the %lld bytes it announced.",
                            static_cast<long long>(received), static_cast<long long>(declaredLength));
        Document* error = ErrorDocument("<html><body><h1>Reply cut short</h1><p>", what);
        Free(what);
        return error;
    }
    // A second part is the host's own; a server cannot supply one.
    doc->secondLength = 0;
    Free(doc->secondType);
    doc->secondType = nullptr;
    HttpStatusToDocument(doc, code);
    return doc;
}

// The Host field: the server's name, with its port when that is not the protocol's own.
char* HostField(const URLParts* parts) {
    const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "www";
    const uint32_t usual = EqualNoCase(parts->protocol, "ftp") ? 21 : 80;
    if (parts->port != 0 && parts->port != usual) return Format("Host: %s:%u\r\n", host, parts->port);
    return Format("Host: %s\r\n", host);
}

}  // namespace

char* HttpRequestText(const URLParts* target, const URLParts* requested, int32_t reload) {
    const URLParts* parts = requested != nullptr ? requested : target;
    char* full = requested != nullptr ? MakeURL(requested, 0) : nullptr;
    char* uri = RequestUri(requested != nullptr ? full : target->filename != nullptr ? target->filename : "/");
    Free(full);
    if (uri == nullptr || HasLineBreak(parts->hostname)) {
        Free(uri);
        return nullptr;
    }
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
    // Every client names the server: one address may serve several sites.
    char* host = HostField(parts);
    char* request = nullptr;
    if (parts->attributeCount <= 0) {
        request = Format("GET %s HTTP/1.0\r\n%sUser-Agent: %s\r\nAccept: */*\r\n%s%s\r\n", uri, host, kUserAgent, extra,
                         auth);
    } else if (EqualNoCase(parts->method, "GET")) {
        char* query = HttpFormData(parts);
        request = Format("GET %s?%s HTTP/1.0\r\n%sUser-Agent: %s\r\nAccept: */*\r\n%s%s\r\n", uri, query, host,
                         kUserAgent, extra, auth);
        Free(query);
    } else if (EqualNoCase(parts->method, "POST") && !HasLineBreak(parts->dataType)) {
        char* query = HttpFormData(parts);
        const char* type = parts->dataType != nullptr ? parts->dataType : "application/x-www-form-urlencoded";
        request = Format(
            "POST %s HTTP/1.0\r\n%sUser-Agent: %s\nAccept: */*\r\nContent-length: %d\r\nContent-type: "
            "%s\r\n%s%s\r\n%s\r\n",
            uri, host, kUserAgent, static_cast<int>(strlen(query)), type, extra, auth, query);
        Free(query);
    }
    Free(host);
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
