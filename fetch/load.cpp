// LoadDocument: proxy choice, dispatch on the protocol and redirects.
#include <strings.h>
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
        const char* entry = NextToken(rest, ',', &rest);
        if (EndsWithNoCase(host, entry)) return true;
    }
    return false;
}

// Copies the hook's answer at once: the text is the host's.
char* EnvCopy(const char* name) {
    return name == nullptr ? nullptr : DupString(GetEnv(name));
}

// NULL when no proxy applies or the proxy gave nothing (see AbortRequested).
Document* ProxyFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes, int32_t reload) {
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
        URLParts* proxyParts = ParseURL(proxy);
        doc =
            proxyParts->protocol == nullptr ? NoProtocolDocument() : HttpFetch(proxyParts, parts, hostSuffixes, reload);
        FreeURLParts(proxyParts);
    }
    Free(proxy);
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

Document* FollowRedirect(Document* doc, const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes,
                         int32_t reload, int32_t depth) {
    const char* location = FindHeaderValue(doc->headers, "location", false);
    if (location == nullptr) location = FindHeaderValue(doc->headers, "uri", false);
    if (location == nullptr) return doc;
    char* self = MakeURL(parts, 0);
    if (strcmp(location, self) == 0 || depth >= kMaxRedirects) {
        DestroyDocument(doc);
        Document* error =
            ErrorDocument("<html><body><h1>Redirect loop</h1><p>The document redirects to itself: ", self);
        Free(self);
        return error;
    }
    URLParts* next = ParseURL(location);
    Document* result = nullptr;
    if (next->protocol == nullptr) {
        result = NoProtocolDocument();
    } else if (EqualNoCase(next->protocol, "file")) {
        // A server must not make us read our own disk.
        result =
            ErrorDocument("<html><body><h1>Redirect refused</h1><p>A server redirected to a local file: ", location);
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
    Free(self);
    return result;
}

}  // namespace

Document* LoadDocumentAt(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes, int32_t reload,
                         int32_t depth) {
    if (parts->protocol == nullptr) return NoProtocolDocument();
    Document* doc = ProxyFetch(parts, hostSuffixes, reload);
    // An abandoned transfer is not retried directly: a form would be sent twice.
    if (doc == nullptr && AbortRequested()) return nullptr;
    if (doc == nullptr) {
        const ProtocolEntry* entry = FindProtocol(parts->protocol);
        if (entry == nullptr || entry->handler == nullptr) return nullptr;
        doc = entry->handler(parts, hostSuffixes);
    }
    if (doc == nullptr) return nullptr;
    if (doc->status == DOCUMENT_REDIRECT) return FollowRedirect(doc, parts, extra, hostSuffixes, reload, depth);
    if (doc->data == nullptr) {
        DestroyDocument(doc);
        char* url = MakeURL(parts, 0);
        Document* error = ErrorDocument("<html><body><h1>Empty document</h1><p>Nothing came for ", url);
        Free(url);
        return error;
    }
    FreeURLParts(doc->urlParts);
    doc->urlParts = DupURLParts(parts);
    return doc;
}

}  // namespace vandrel

using namespace vandrel;

Document* LoadDocument(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes, int32_t reload) {
    CloseLeftovers();
    ClearAbort();
    if (parts == nullptr) return nullptr;
    return LoadDocumentAt(parts, extra, hostSuffixes, reload, 0);
}
