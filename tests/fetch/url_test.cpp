// URL records: parsing, formatting and copies.
#include <gtest/gtest.h>

#include <string>

#include "peers.h"

using namespace peers;

namespace {

class Urls : public dvxtest::HostTest {};

std::string text(const char* value) {
    return value == nullptr ? "(null)" : value;
}

struct UrlCase {
    const char* url;
    const char* protocol;
    const char* hostname;
    uint32_t port;
    const char* filename;
    const char* anchor;
    const char* username;
    const char* password;
    const char* written;  // MakeURL(parts, 1)
};

const UrlCase kUrls[] = {
    {"http://joe:secret@example.org:8080/a/b.html#part", "http", "example.org", 8080, "/a/b.html", "part", "joe",
     "secret", "http://example.org:8080/a/b.html#part"},
    {"file:/tmp/x", "file", nullptr, 0, "/tmp/x", nullptr, nullptr, nullptr, "file:/tmp/x"},
    {"file:///tmp/x", "file", "", 0, "/tmp/x", nullptr, nullptr, nullptr, "file:/tmp/x"},
    {"URN:abc", "urn", nullptr, 0, "abc", nullptr, nullptr, nullptr, "urn:abc"},
    {"http://host", "http", "host", 0, "/", nullptr, nullptr, nullptr, "http://host/"},
    {"  ftp://h/pub/", "ftp", "h", 0, "/pub/", nullptr, nullptr, nullptr, "ftp://h/pub/"},
    // A colon after the first slash is part of the path, not a protocol's end.
    {"/a:b", nullptr, nullptr, 0, "/a:b", nullptr, nullptr, nullptr, "file:/a:b"},
    {"//h:80/x", nullptr, "h", 80, "/x", nullptr, nullptr, nullptr, "file://h:80/x"},
    // Two slashes after a name without colon start a path, not a host (the colon was once stepped past as NULL).
    {"1//", nullptr, nullptr, 0, "1//", nullptr, nullptr, nullptr, "file:1//"},
    // An empty host is written where the text would read differently without it: before a port, or before a path
    // that starts with "//" (written without it, the path's slashes were read back as the host).
    {"////", nullptr, "", 0, "//", nullptr, nullptr, nullptr, "file:////"},
    {"//:80/x", nullptr, "", 80, "/x", nullptr, nullptr, nullptr, "file://:80/x"},
    // Only the protocol "urn" itself, in any case, is written as a name (an "urnx" URL once lost its host).
    {"urnx://h/p", "urnx", "h", 0, "/p", nullptr, nullptr, nullptr, "urnx://h/p"},
    {" uRn:x", "uRn", nullptr, 0, "x", nullptr, nullptr, nullptr, "urn:x"},
    {"news:comp.lang", "news", nullptr, 0, "comp.lang", nullptr, nullptr, nullptr, "news:comp.lang"},
    {"relative/page.html#top", nullptr, nullptr, 0, "relative/page.html", "top", nullptr, nullptr,
     "file:relative/page.html#top"},
    // A query or an anchor may follow the authority directly; it belongs to the path.
    {"http://h:8080?q=1", "http", "h", 8080, "/?q=1", nullptr, nullptr, nullptr, "http://h:8080/?q=1"},
    {"http://h?q=1&r=/x", "http", "h", 0, "/?q=1&r=/x", nullptr, nullptr, nullptr, "http://h/?q=1&r=/x"},
    {"http://u:p@h#top", "http", "h", 0, "/", "top", "u", "p", "http://h/#top"},
    {"ftp://h:21#a?b", "ftp", "h", 21, "/", "a?b", nullptr, nullptr, "ftp://h:21/#a?b"},
    // An oversized port stays out of range rather than wrapping onto a real one.
    {"http://h:99999999999/", "http", "h", 4294967295u, "/", nullptr, nullptr, nullptr, "http://h:4294967295/"},
};

}  // namespace

TEST_F(Urls, ParseIntoFieldsAndWriteBackWithoutCredentials) {
    for (const UrlCase& c : kUrls) {
        SCOPED_TRACE(c.url);
        URLParts* parts = ParseURL(c.url);
        EXPECT_EQ(text(parts->protocol), text(c.protocol));
        EXPECT_EQ(text(parts->hostname), text(c.hostname));
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(text(parts->filename), text(c.filename));
        EXPECT_EQ(text(parts->anchor), text(c.anchor));
        EXPECT_EQ(text(parts->username), text(c.username));
        EXPECT_EQ(text(parts->password), text(c.password));
        char* written = MakeURL(parts, 1);
        EXPECT_EQ(text(written), c.written);
        // The text stands for the URL: read again, it is written the same.
        URLParts* reread = ParseURL(written);
        char* rewritten = MakeURL(reread, 1);
        EXPECT_EQ(text(rewritten), c.written);
        Free(rewritten);
        DestroyURLParts(reread);
        Free(written);
        // The copy is deep and equal field by field.
        URLParts* copy = DupURLParts(parts);
        DestroyURLParts(parts);
        char* again = MakeURL(copy, 1);
        EXPECT_EQ(text(again), c.written);
        EXPECT_EQ(text(copy->username), text(c.username));
        Free(again);
        DestroyURLParts(copy);
    }
}

TEST_F(Urls, NoTextGivesTheRootPath) {
    URLParts* parts = ParseURL(nullptr);
    EXPECT_STREQ(parts->filename, "/");
    EXPECT_EQ(parts->protocol, nullptr);
    EXPECT_EQ(parts->hostname, nullptr);
    DestroyURLParts(parts);
}

TEST_F(Urls, EmptyRecordsFormatSafely) {
    URLParts* parts = CreateURLParts();
    EXPECT_EQ(parts->protocol, nullptr);
    EXPECT_EQ(parts->attributeCount, 0);
    char* url = MakeURL(parts, 1);
    EXPECT_STREQ(url, "file:/");
    Free(url);
    URLParts* copy = DupURLParts(parts);
    EXPECT_STREQ(copy->filename, "/");
    DestroyURLParts(copy);
    DestroyURLParts(parts);
    DestroyURLParts(nullptr);
    DestroyDocument(nullptr);
}

TEST_F(Urls, CopiesOwnTheirFormAttributes) {
    URLParts* parts = ParseURL("http://h/form");
    parts->attributeCount = 2;
    parts->attributeNames = static_cast<char**>(Alloc(2, sizeof(char*)));
    parts->attributeValues = static_cast<char**>(Alloc(2, sizeof(char*)));
    parts->attributeNames[0] = static_cast<char*>(Alloc(1, 2));
    parts->attributeNames[0][0] = 'a';
    parts->attributeNames[1] = static_cast<char*>(Alloc(1, 2));
    parts->attributeNames[1][0] = 'b';
    parts->attributeValues[0] = static_cast<char*>(Alloc(1, 2));
    parts->attributeValues[0][0] = 'x';
    URLParts* copy = DupURLParts(parts);
    DestroyURLParts(parts);
    ASSERT_EQ(copy->attributeCount, 2);
    EXPECT_STREQ(copy->attributeNames[0], "a");
    EXPECT_STREQ(copy->attributeNames[1], "b");
    EXPECT_STREQ(copy->attributeValues[0], "x");
    EXPECT_EQ(copy->attributeValues[1], nullptr);
    DestroyURLParts(copy);
}
