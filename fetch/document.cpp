// Documents, header lines and content types by file-name suffix.
#include <strings.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

struct SuffixType {
    const char* suffix;
    const char* contentType;
};

constexpr SuffixType kSuffixTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"txt", "text/plain"},
    {"gif", "image/gif"},
    {"xbm", "image/xbm"},
    {"xpm", "image/x-xpimap"},
    {"pnm", "image/x-portable-anymap"},
    {"pbm", "image/x-portable-bitmap"},
    {"pgm", "image/x-portable-graymap"},
    {"ppm", "image/x-portable-pixmap"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"tiff", "image/tiff"},
    {"fit", "image/x-fits"},
    {"fits", "image/x-fits"},
    {"fts", "image/x-fits"},
    {"au", "audio/basic"},
    {"snd", "audio/basic"},
    {"html.Z", "text/x-compress-html"},
    {"html.gz", "text/x-gzip-html"},
    {"ps", "application/postscript"},
    {"dvi", "application/x-dvi"},
    {"gz", "application/x-gzip"},
    {"Z", "application/x-compress"},
    {"tar", "application/x-tar"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
};

// Each part of a header line holds at most this many characters: a line as long as the readers take is whole.
constexpr size_t kHeaderPartLimit = kLongestLine;

void Replace(char*& field, const char* value) {
    Free(field);
    field = DupString(value);
}

// A decimal header value; anything that is not a count in range becomes `invalid`, which no file or transfer can
// match.
int64_t ParseCount(const char* text, int64_t invalid) {
    while (isspace(static_cast<unsigned char>(*text))) ++text;
    if (!isdigit(static_cast<unsigned char>(*text))) return invalid;
    errno = 0;
    const long long value = strtoll(text, nullptr, 10);
    return errno != 0 || value > UINT32_MAX ? invalid : value;
}

void ApplyPragma(Document* doc, const char* value) {
    const char* rest = value;
    while (rest != nullptr) {
        const char* word = NextToken(rest, ' ', &rest);
        if (EqualNoCase(word, "no-cache")) doc->cacheable = 0;
        if (EqualNoCase(word, "nothing")) doc->status = DOCUMENT_NOTHING;
    }
}

// A reply that must not be stored ("no-store" among the directives) is never cached.
void ApplyCacheControl(Document* doc, const char* value) {
    const char* rest = value;
    while (rest != nullptr) {
        const char* directive = NextToken(rest, ',', &rest);
        while (isspace(static_cast<unsigned char>(*directive))) ++directive;
        const size_t length = strcspn(directive, " \t=");
        if (length == 8 && strncasecmp(directive, "no-store", 8) == 0) doc->cacheable = 0;
    }
}

void ApplyAuthenticate(Document* doc, const char* value) {
    doc->cacheable = 0;
    const size_t schemeLength = strcspn(value, " ");
    Free(doc->authScheme);
    doc->authScheme = DupBytes(value, static_cast<int64_t>(schemeLength));
    const char* equals = strchr(value + schemeLength, '=');
    if (equals == nullptr) return;
    while (*equals == '=') ++equals;
    if (*equals != 0) Replace(doc->authRealm, equals);
}

}  // namespace

Document* CreateDocument(char* data, int64_t length, const char* type, bool copy, int32_t cacheable) {
    Document* doc = static_cast<Document*>(Alloc(1, sizeof(Document)));
    if (data != nullptr) {
        doc->data = copy ? DupBytes(data, length) : data;
        doc->length = static_cast<uint32_t>(length);
    }
    doc->contentType = DupString(type);
    doc->cacheable = cacheable;
    doc->status = DOCUMENT_OK;
    return doc;
}

Document* ErrorDocument(const char* message) {
    char* text = const_cast<char*>(message);
    Document* doc = CreateDocument(text, static_cast<int64_t>(strlen(message)), "text/html", true, 0);
    doc->status = DOCUMENT_ERROR;
    return doc;
}

Document* ErrorDocument(const char* message, const char* detail) {
    char* escaped = HtmlEscape(detail);
    char* text = Concat(message, escaped);
    Document* doc = ErrorDocument(text);
    Free(text);
    Free(escaped);
    return doc;
}

HeaderField* ParseHeaderField(const char* line) {
    // The line reads as a name, a run of colons and a value, white space allowed around the colons.
    const size_t nameLength = strcspn(line, ":");
    if (nameLength == 0 || nameLength > kHeaderPartLimit || line[nameLength] != ':') return nullptr;
    const char* value = line + nameLength;
    while (*value == ':') ++value;
    while (isspace(static_cast<unsigned char>(*value))) ++value;
    size_t valueLength = strcspn(value, "\r\n");
    if (valueLength == 0) return nullptr;
    if (valueLength > kHeaderPartLimit) valueLength = kHeaderPartLimit;
    HeaderField* field = static_cast<HeaderField*>(Alloc(1, sizeof(HeaderField)));
    field->name = DupBytes(line, static_cast<int64_t>(nameLength));
    field->value = DupBytes(value, static_cast<int64_t>(valueLength));
    return field;
}

const char* FindHeaderValue(HeaderField* list, const char* name, bool once) {
    for (HeaderField* field = list; field != nullptr; field = field->next) {
        if (!EqualNoCase(field->name, name)) continue;
        if (field->value == nullptr) return nullptr;
        if (once) {
            if (field->used != 0) return nullptr;
            field->used = 1;
        }
        return field->value;
    }
    return nullptr;
}

void ApplyHeaderField(Document* doc, const HeaderField* field) {
    // Whole names: a prefix match would let "Content-length-x" stand for the length.
    const char* name = field->name;
    const char* value = field->value;
    if (EqualNoCase(name, "content-type")) {
        Replace(doc->contentType, value);
    } else if (EqualNoCase(name, "x-pcontent-type")) {
        Replace(doc->secondType, value);
    } else if (EqualNoCase(name, "content-length")) {
        doc->length = static_cast<uint32_t>(ParseCount(value, UINT32_MAX));
    } else if (EqualNoCase(name, "x-pcontent-length")) {
        const int64_t count = ParseCount(value, -1);
        doc->secondLength = count > INT32_MAX ? -1 : static_cast<int32_t>(count);
    } else if (EqualNoCase(name, "x-url")) {
        if (doc->urlParts == nullptr) doc->urlParts = ParseURL(value);
    } else if (EqualNoCase(name, "pragma")) {
        ApplyPragma(doc, value);
    } else if (EqualNoCase(name, "www-authenticate")) {
        ApplyAuthenticate(doc, value);
    } else if (EqualNoCase(name, "cache-control")) {
        ApplyCacheControl(doc, value);
    }
}

void AddHeaderLine(Document* doc, const char* line) {
    HeaderField* field = ParseHeaderField(line);
    if (field == nullptr) return;
    ApplyHeaderField(doc, field);
    field->next = doc->headers;
    doc->headers = field;
}

const char* ContentTypeForName(const SuffixTypeEntry* hostSuffixes, const char* name) {
    if (name == nullptr) return nullptr;
    for (const SuffixTypeEntry* entry = hostSuffixes; entry != nullptr; entry = entry->next) {
        if (EndsWithNoCase(name, entry->suffix)) return entry->contentType;
    }
    for (const SuffixType& entry : kSuffixTypes) {
        if (EndsWithNoCase(name, entry.suffix)) return entry.contentType;
    }
    return nullptr;
}

}  // namespace vandrel

using namespace vandrel;

void DestroyDocument(Document* doc) {
    if (doc == nullptr) return;
    FreeURLParts(doc->urlParts);
    for (char* text :
         {doc->data, doc->contentType, doc->secondData, doc->secondType, doc->authRealm, doc->authScheme}) {
        Free(text);
    }
    HeaderField* field = doc->headers;
    while (field != nullptr) {
        HeaderField* next = field->next;
        Free(field->name);
        Free(field->value);
        Free(field);
        field = next;
    }
    Free(doc);
}
