// LoadDocument: proxy choice, dispatch on the protocol and redirects.
#include <strings.h>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

using Handler = Document* (*)(const URLParts*, const SuffixTypeEntry*);

Document* HttpDirect(const URLParts* parts, const SuffixTypeEntry* hostSuffixes) {
    return HttpFetch(parts, nullptr, hostSuffixes, 0);
}

struct ProtocolEntry {
    const char* name;
    Handler handler;
    const char* proxyVariable;
};

constexpr ProtocolEntry kProtocols[] = {
    {"ftp", FtpFetch, "ftp_proxy"},       {"http", HttpDirect, "http_proxy"}, {"gopher", nullptr, "gopher_proxy"},
    {"gopherp", nullptr, "gopher_proxy"}, {"file", FileFetch, nullptr},       {"telnet", nullptr, nullptr},
    {"tn3270", nullptr, nullptr},         {"wais", nullptr, "wais_proxy"},    {"news", nullptr, "news_proxy"},
    {"nntp", nullptr, "nntp_proxy"},      {"urn", nullptr, "urn_proxy"},
};

// A chain of redirects longer than this is taken for a cycle.
constexpr int32_t kMaxRedirects = 10;

const ProtocolEntry* FindProtocol(const char* name) {
    for (const ProtocolEntry& entry : kProtocols) {
        if (EqualNoCase(entry.name, name)) return &entry;
    }
    return nullptr;
}

Document* NoProtocolDocument() {
    return ErrorDocument("<html><body><h1>No protocol</h1><p>The address names no protocol.</p></body></html>");
}

bool HostExempt(const char* host, const char* noProxy) {
    if (host == nullptr || noProxy == nullptr) return false;
    const char* rest = noProxy;
    while (rest != nullptr) {
        // Entries are trimmed: "a, b" names b as well as a.
        char* entry = NextToken(rest, ',', &rest);
        char* start = entry;
        while (isspace(static_cast<unsigned char>(*start))) ++start;
        size_t length = strlen(start);
        while (length > 0 && isspace(static_cast<unsigned char>(start[length - 1]))) start[--length] = 0;
        if (EndsWithNoCase(host, start)) return true;
    }
    return false;
}

// Copies the hook's answer at once: the text is the host's. An empty or blank value counts as unset.
char* EnvCopy(const char* name) {
    const char* value = name == nullptr ? nullptr : GetEnv(name);
    if (value == nullptr) return nullptr;
    const char* at = value;
    while (isspace(static_cast<unsigned char>(*at))) ++at;
    return *at == 0 ? nullptr : DupString(value);
}

// The proxy's URL. A value without a scheme ("127.0.0.1:3128", as most clients take it) names the host and port of
// an HTTP proxy.
URLParts* ParseProxy(const char* value) {
    while (isspace(static_cast<unsigned char>(*value))) ++value;
    if (strstr(value, "://") != nullptr || value[0] == '/') return ParseURL(value);
    char* text = Concat("http://", value);
    URLParts* parts = ParseURL(text);
    Free(text);
    return parts;
}

// NULL when no proxy applies or the proxy gave nothing (see LastFailure); `*tried` tells the two apart.
Document* ProxyFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes, int32_t reload, bool* tried) {
    *tried = false;
    const ProtocolEntry* entry = FindProtocol(parts->protocol);
    if (entry == nullptr || entry->proxyVariable == nullptr) return nullptr;
    char* proxy = EnvCopy(entry->proxyVariable);
    if (proxy == nullptr) proxy = EnvCopy("all_proxy");
    if (proxy == nullptr) return nullptr;
    char* noProxy = EnvCopy("no_proxy");
    const bool exempt = HostExempt(parts->hostname, noProxy);
    Free(noProxy);
    Document* doc = nullptr;
    if (!exempt) {
        URLParts* proxyParts = ParseProxy(proxy);
        *tried = proxyParts->protocol != nullptr;
        doc =
            proxyParts->protocol == nullptr ? NoProtocolDocument() : HttpFetch(proxyParts, parts, hostSuffixes, reload);
        FreeURLParts(proxyParts);
    }
    Free(proxy);
    return doc;
}

bool IsPost(const URLParts* parts) {
    return parts->attributeCount > 0 && EqualNoCase(parts->method, "POST");
}

// The answer to a transfer that gave nothing: an error page for what the host can be told about (the idle time-out,
// a body too large to hold), NULL for an abort or a failed connection.
Document* FailureDocument(const URLParts* parts) {
    const Failure failure = LastFailure();
    if (failure != Failure::timedOut && failure != Failure::tooLarge) return nullptr;
    char* url = MakeURL(parts, 0);
    Document* doc = nullptr;
    if (failure == Failure::timedOut) {
        char* message =
            Format("<html><body><h1>No answer</h1><p>No byte came for %lld s (the idle time-out, set by \"%s\") from ",
                   static_cast<long long>(IdleSeconds()), kIdleVariable);
        doc = ErrorDocument(message, url);
        Free(message);
    } else {
        doc = ErrorDocument(
            "<html><body><h1>Document too large</h1><p>More than 2147483645 bytes, the most a document holds, came "
            "for ",
            url);
    }
    Free(url);
    return doc;
}

uint32_t EffectivePort(const URLParts* parts) {
    if (parts->port != 0) return parts->port;
    return EqualNoCase(parts->protocol, "ftp") ? 21 : EqualNoCase(parts->protocol, "http") ? 80 : 0;
}

bool SameServer(const URLParts* a, const URLParts* b) {
    const char* hostA = a->hostname != nullptr ? a->hostname : "";
    const char* hostB = b->hostname != nullptr ? b->hostname : "";
    return EqualNoCase(a->protocol, b->protocol) && strcasecmp(hostA, hostB) == 0 &&
           EffectivePort(a) == EffectivePort(b);
}

Document* FollowRedirect(Document* doc, const char* location, const URLParts* parts, int32_t extra,
                         const SuffixTypeEntry* hostSuffixes, int32_t reload, int32_t depth) {
    URLParts* next = ResolveURL(parts, location);
    char* self = MakeURL(parts, 0);
    char* target = MakeURL(next, 0);
    Document* result = nullptr;
    if (strcmp(target, self) == 0 || depth >= kMaxRedirects) {
        result = ErrorDocument("<html><body><h1>Redirect loop</h1><p>The document redirects to itself: ", self);
    } else if (next->protocol == nullptr) {
        result = NoProtocolDocument();
    } else if (EqualNoCase(next->protocol, "file")) {
        // A server must not make us read our own disk.
        result =
            ErrorDocument("<html><body><h1>Redirect refused</h1><p>A server redirected to a local file: ", location);
    } else if (EqualNoCase(next->protocol, "https")) {
        result = ErrorDocument(
            "<html><body><h1>https is not supported</h1><p>The server redirected to an https address, which this "
            "fetcher cannot open: ",
            target);
    } else {
        // Credentials go only back to the server they were given for.
        if (parts->username != nullptr && parts->password != nullptr && parts->authType != nullptr &&
            SameServer(parts, next)) {
            next->username = DupString(parts->username);
            next->password = DupString(parts->password);
            next->authType = DupString(parts->authType);
        }
        if (reload == 0) result = ReadCacheFor(next);
        if (result == nullptr) result = LoadDocumentAt(next, extra, hostSuffixes, reload, depth + 1);
    }
    DestroyDocument(doc);
    FreeURLParts(next);
    Free(target);
    Free(self);
    return result;
}

// The document a handler gave, or the error page that says why there is none.
Document* Fetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes, int32_t reload) {
    bool proxied = false;
    Document* doc = ProxyFetch(parts, hostSuffixes, reload, &proxied);
    if (doc == nullptr && proxied) {
        // An abandoned transfer is not retried directly, and a form is never sent twice.
        if (AbortRequested()) return nullptr;
        if (IsPost(parts)) {
            if (Document* failure = FailureDocument(parts)) return failure;
            char* url = MakeURL(parts, 0);
            Document* error = ErrorDocument(
                "<html><body><h1>The proxy failed</h1><p>The proxy gave no answer, and the form was not sent again "
                "without it: ",
                url);
            Free(url);
            return error;
        }
        ClearFailure();
    }
    if (doc == nullptr) {
        const ProtocolEntry* entry = FindProtocol(parts->protocol);
        if (entry == nullptr || entry->handler == nullptr) return nullptr;
        doc = entry->handler(parts, hostSuffixes);
    }
    return doc != nullptr ? doc : FailureDocument(parts);
}

}  // namespace

Document* LoadDocumentAt(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes, int32_t reload,
                         int32_t depth) {
    if (parts->protocol == nullptr) return NoProtocolDocument();
    Document* doc = Fetch(parts, hostSuffixes, reload);
    if (doc == nullptr) return nullptr;
    if (doc->status == DOCUMENT_REDIRECT) {
        const char* location = FindHeaderValue(doc->headers, "location", false);
        if (location == nullptr) location = FindHeaderValue(doc->headers, "uri", false);
        // A redirect without a location is the page it is.
        if (location != nullptr) return FollowRedirect(doc, location, parts, extra, hostSuffixes, reload, depth);
    }
    if (doc->data == nullptr) {
        // An answer that asks for credentials or has nothing to show says so without a body; it keeps its realm.
        if (doc->status == DOCUMENT_AUTHORIZATION_REQUIRED || doc->status == DOCUMENT_NOTHING) {
            doc->data = DupString("");
            doc->length = 0;
        } else {
            DestroyDocument(doc);
            char* url = MakeURL(parts, 0);
            Document* error = ErrorDocument("<html><body><h1>Empty document</h1><p>Nothing came for ", url);
            Free(url);
            return error;
        }
    }
    FreeURLParts(doc->urlParts);
    doc->urlParts = DupURLParts(parts);
    return doc;
}

}  // namespace vandrel

using namespace vandrel;

Document* LoadDocument(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes, int32_t reload) {
    CloseLeftovers();
    StartFetch();
    if (parts == nullptr) return nullptr;
    Document* doc = LoadDocumentAt(parts, extra, hostSuffixes, reload, 0);
    // Error pages name the URL they answer for as well, so that a host can read urlParts of every document.
    if (doc != nullptr && doc->urlParts == nullptr) doc->urlParts = DupURLParts(parts);
    return doc;
}
