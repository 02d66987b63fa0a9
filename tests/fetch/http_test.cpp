// The HTTP handler and LoadDocument against real and scripted servers on loopback.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "peers.h"

using namespace peers;

namespace {

// Adds nothing to FetchTest; it exists so that the tests below run under a suite name of their
// own.
class Http : public FetchTest {};

// Gives back a block made with Alloc, because the result is stored in URLParts fields, and the
// tests release such a field with Free. The memcpy leaves the extra last byte alone, so the
// terminating zero depends on Alloc handing out cleared memory. The text must not be null: strlen
// reads it first.
char* copy(const char* text) {
    const size_t length = strlen(text);
    char* block = static_cast<char*>(Alloc(1, static_cast<int32_t>(length + 1)));
    memcpy(block, text, length);
    return block;
}

// Turns a parsed URL into a form submission. It expects parts that carry no method or attributes
// yet, since the old pointers are overwritten without being released. Names must be non-null,
// while a null value stays null and stands for a field without a value: {"b", nullptr} goes out as
// "b=" in the "get query" case.
void setForm(URLParts* parts, const char* method, std::vector<std::pair<const char*, const char*>> fields) {
    parts->method = copy(method);
    parts->attributeCount = static_cast<int32_t>(fields.size());
    parts->attributeNames = static_cast<char**>(Alloc(parts->attributeCount, sizeof(char*)));
    parts->attributeValues = static_cast<char**>(Alloc(parts->attributeCount, sizeof(char*)));
    for (size_t i = 0; i < fields.size(); ++i) {
        parts->attributeNames[i] = copy(fields[i].first);
        parts->attributeValues[i] = fields[i].second != nullptr ? copy(fields[i].second) : nullptr;
    }
}

// There is no Content-length here, so the body runs until the connection closes. A text/plain body
// of five bytes is easy to tell from an error page.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n\r\nhello";

}  // namespace

TEST_F(Http, RealServerGivesTheWholeFileAndErrorsAsErrors) {
    HttpServer server;
    std::string bytes;
    // The i / 7 term shifts the pattern as it runs, so it does not simply repeat every 251 bytes
    // and a lost or doubled block shows. For example, i = 9 gives (279 + 1) % 251 = 29. The values
    // include zero bytes, so a body cut at the first zero would fail too.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 31 + i / 7) % 251);
    writeFile(server.root / "blob.bin", bytes);
    writeFile(server.root / "page.html", "<p>hi</p>");
    Document* doc = load(server.url("/blob.bin"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_OK);
    EXPECT_EQ(body(doc), bytes);
    // The data carries a zero just past its length, so the block must be at least one byte larger
    // than length says. The zero is not counted in length.
    EXPECT_EQ(doc->data[doc->length], 0);
    EXPECT_EQ(doc->cacheable, 1);
    EXPECT_EQ(doc->fromCache, 0);
    char* url = MakeURL(doc->urlParts, 0);
    EXPECT_EQ(std::string(url), server.url("/blob.bin"));
    Free(url);
    // Progress: one display, its total the declared length, closed.
    EXPECT_EQ(progress().total, static_cast<int32_t>(bytes.size()));
    // Equal counts show that a progress display which was opened was also closed when the load
    // finished.
    EXPECT_EQ(progress().starts, progress().ends);
    DestroyDocument(doc);

    doc = load(server.url("/page.html"));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->contentType, "text/html");
    DestroyDocument(doc);

    doc = load(server.url("/missing.html"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    DestroyDocument(doc);
}

// Each case gets a server of its own and compares the start of the raw request with the expected
// bytes. Cases that end after the request line check just that line; those that run to the blank
// line pin the order and the line ends of the headers as well.
TEST_F(Http, RequestsCarryTheExactBytes) {
    struct Case {
        const char* name;
        const char* method;  // NULL: no form
        std::vector<std::pair<const char*, const char*>> fields;
        const char* authType;
        const char* path;
        // "{host}" marks where the Host line belongs, as the port is known only once the server
        // runs. The text is compared as a prefix of the request, so a short one leaves the rest
        // unchecked.
        std::string expected;
    };
    // Names and values are escaped differently: in "escaping" the name "a b+c" becomes "a%20b+c"
    // and the value "a b+c" becomes "a+b%2Bc". An ISINDEX field sends its value without a name. In
    // "post" the length 5 counts "k=v+w" and not the line end after it. The scheme is matched by
    // case: "Basic" encodes the credentials, "basic" sends them as they are. The bare \n line ends
    // are part of the bytes compared.
    const std::vector<Case> cases = {
        {"plain get",
         nullptr,
         {},
         nullptr,
         "/a/b.html",
         "GET /a/b.html HTTP/1.0\r\n{host}User-Agent: Zorvi/3.0\r\nAccept: */*\r\n\r\n"},
        {"space sent as %20", nullptr, {}, nullptr, "/a b", "GET /a%20b HTTP/1.0\r\n"},
        {"get query",
         "get",
         {{"a", "x y"}, {"b", nullptr}},
         nullptr,
         "/q",
         "GET /q?a=x+y&b= HTTP/1.0\r\n{host}User-Agent: Zorvi/3.0\r\nAccept: */*\r\n\r\n"},
        {"isindex", "GET", {{"ISINDEX", "x y"}}, nullptr, "/q", "GET /q?x+y HTTP/1.0\r\n"},
        {"escaping", "GET", {{"a b+c", "a b+c"}}, nullptr, "/q", "GET /q?a%20b+c=a+b%2Bc HTTP/1.0\r\n"},
        {"post",
         "POST",
         {{"k", "v w"}},
         nullptr,
         "/p",
         "POST /p HTTP/1.0\r\n{host}User-Agent: Zorvi/3.0\nAccept: */*\r\nContent-length: 5\r\nContent-type: "
         "application/x-www-form-urlencoded\r\n\r\nk=v+w\r\n"},
        {"basic",
         nullptr,
         {},
         "Basic",
         "/s",
         "GET /s HTTP/1.0\r\n{host}User-Agent: Zorvi/3.0\r\nAccept: */*\r\nAuthorization: Basic dXNlcjpwYXNz\n\r\n"},
        {"other scheme unencoded",
         nullptr,
         {},
         "basic",
         "/s",
         "GET /s HTTP/1.0\r\n{host}User-Agent: Zorvi/3.0\r\nAccept: */*\r\nAuthorization: basic user:pass\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case means that received() with no index refers to this case's
        // request.
        Scripted server("http", httpScript({kOk}));
        URLParts* parts = ParseURL(server.url(c.path).c_str());
        if (c.method != nullptr) setForm(parts, c.method, c.fields);
        if (c.authType != nullptr) {
            parts->authType = copy(c.authType);
            parts->username = copy("user");
            parts->password = copy("pass");
        }
        Document* doc = LoadDocument(parts, 0, nullptr, 1);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(body(doc), "hello");
        // A form's answer is never cached; a direct fetch never asks for a fresh copy, whatever reload says.
        EXPECT_EQ(doc->cacheable, c.method != nullptr ? 0 : 1);
        // Every request names the server it is for, its port included.
        std::string expected = c.expected;
        const size_t at = expected.find("{host}");
        if (at != std::string::npos) {
            expected.replace(at, 6, "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n");
        }
        const std::string request = server.received();
        EXPECT_EQ(request.substr(0, expected.size()), expected);
        EXPECT_EQ(request.find("Pragma"), std::string::npos);
        DestroyDocument(doc);
        // LoadDocument leaves the parts with the caller, so they are destroyed here apart from the
        // document.
        DestroyURLParts(parts);
    }
}

// Puts a line break into one request field at a time. Sent as it stands, the break would end the
// header line and turn "X-Forged: 1" into a line of its own, so the load has to refuse before it
// connects.
TEST_F(Http, LineBreaksInRequestFieldsSendNothing) {
    struct Case {
        const char* name;
        const char* path;
        const char* authType;
        const char* username;
        const char* dataType;
    };
    // A null column leaves that field as ParseURL made it. The third case has a scheme other than
    // Basic, where the user name would go into the header unencoded.
    const Case cases[] = {
        {"path", "/a\r\nX-Forged: 1", nullptr, nullptr, nullptr},
        {"scheme", "/a", "Digest\r\nX-Forged: 1", "u", nullptr},
        {"unencoded credentials", "/a", "Other", "u\nX-Forged: 1", nullptr},
        {"post data type", "/a", nullptr, nullptr, "text/plain\r\nX-Forged: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", httpScript({kOk}));
        URLParts* parts = ParseURL(server.url("/").c_str());
        // The path is swapped after parsing, so that the line break reaches the request code
        // untouched by ParseURL. The old name is released first because the field is about to be
        // overwritten.
        Free(parts->filename);
        parts->filename = copy(c.path);
        if (c.authType != nullptr) parts->authType = copy(c.authType);
        if (c.username != nullptr) parts->username = copy(c.username);
        if (c.dataType != nullptr) {
            setForm(parts, "POST", {{"k", "v"}});
            parts->dataType = copy(c.dataType);
        }
        // The refusal is a null result and not an error document.
        EXPECT_EQ(LoadDocument(parts, 0, nullptr, 0), nullptr);
        // This is stronger than an empty request: no connection was opened at all.
        EXPECT_FALSE(server.connected(0));
        DestroyURLParts(parts);
    }
    // Basic credentials are encoded, so a line break in them is harmless.
    Scripted server("http", httpScript({kOk}));
    URLParts* parts = ParseURL(server.url("/").c_str());
    parts->authType = copy("Basic");
    parts->username = copy("u\r\nX: 1");
    Document* doc = LoadDocument(parts, 0, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    // The name went out in its encoded form, so its second line appears nowhere in the request.
    EXPECT_EQ(server.received().find("X: 1"), std::string::npos);
    DestroyDocument(doc);
    DestroyURLParts(parts);
}

// Feeds one scripted reply per case and checks which status, caching flag and body come out of it.
TEST_F(Http, RepliesMapOntoDocumentStatus) {
    struct Case {
        const char* name;
        std::string reply;
        DocumentStatus status;
        int32_t cacheable;
        std::string body;  // "" : the error document's body is not compared
    };
    // A 204 or 304 gives DOCUMENT_NOTHING yet keeps the bytes that came. The 304 declaring 900
    // bytes is not treated as cut short, although a 200 with missing bytes is. Of the two
    // redirects, 301 may be cached and 302 may not. A 200 without a body is an error, while a 401
    // or 204 without one keeps its own meaning.
    const std::vector<Case> cases = {
        {"ok", "HTTP/1.0 200 OK\r\n\r\nabc", DOCUMENT_OK, 1, "abc"},
        {"no content with a body", "HTTP/1.0 204 No Content\r\n\r\nabc", DOCUMENT_NOTHING, 1, "abc"},
        {"not modified", "HTTP/1.0 304 Not Modified\r\n\r\nabc", DOCUMENT_NOTHING, 1, "abc"},
        {"not modified, declaring the document's length", "HTTP/1.0 304 Not Modified\r\nContent-length: 900\r\n\r\nabc",
         DOCUMENT_NOTHING, 1, "abc"},
        {"moved without location", "HTTP/1.1 301 Moved\r\n\r\nabc", DOCUMENT_REDIRECT, 1, "abc"},
        {"found without location", "HTTP/1.0 302 Found\r\n\r\nabc", DOCUMENT_REDIRECT, 0, "abc"},
        {"authorisation", "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=\"lab\"\r\n\r\nabc",
         DOCUMENT_AUTHORIZATION_REQUIRED, 0, "abc"},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\nabc", DOCUMENT_ERROR, 1, "abc"},
        {"server error", "HTTP/1.0 500 Oops\r\n\r\nabc", DOCUMENT_ERROR, 1, "abc"},
        {"informational", "HTTP/1.0 100 Go on\r\n\r\nabc", DOCUMENT_ERROR, 1, "abc"},
        {"status without a number", "HTTP/1.0 OK\r\n\r\nabc", DOCUMENT_ERROR, 1, "abc"},
        {"pragma no-cache", "HTTP/1.0 200 OK\r\nPragma: x no-cache\r\n\r\nabc", DOCUMENT_OK, 0, "abc"},
        {"pragma nothing is overridden by the code", "HTTP/1.0 200 OK\r\nPragma: Nothing\r\n\r\nabc", DOCUMENT_OK, 1,
         "abc"},
        {"cache-control no-store", "HTTP/1.0 200 OK\r\nCache-Control: private, No-Store\r\n\r\nabc", DOCUMENT_OK, 0,
         "abc"},
        {"cache-control without no-store", "HTTP/1.0 200 OK\r\nCache-Control: max-age=60\r\n\r\nabc", DOCUMENT_OK, 1,
         "abc"},
        // No HTTP reply: the bytes are kept whole, as an error page, never as the document.
        {"no status line: all body", "<html>plain</html>", DOCUMENT_ERROR, 0, "<html>plain</html>"},
        {"shorter than a status line", "tiny", DOCUMENT_ERROR, 0, "tiny"},
        {"another protocol's greeting", "SSH-2.0-OpenSSH_9.2\r\n", DOCUMENT_ERROR, 0, "SSH-2.0-OpenSSH_9.2\r\n"},
        {"empty body", "HTTP/1.0 200 OK\r\n\r\n", DOCUMENT_ERROR, 0, ""},
        // Answers that need no body keep what they say without one.
        {"authorisation without a body",
         "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=\"lab\"\r\nContent-length: 0\r\n\r\n",
         DOCUMENT_AUTHORIZATION_REQUIRED, 0, ""},
        {"no content without a body", "HTTP/1.0 204 No Content\r\n\r\n", DOCUMENT_NOTHING, 1, ""},
        {"cut short in the header", "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n", DOCUMENT_ERROR, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", httpScript({c.reply}));
        Document* doc = load(server.url("/x.txt"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, c.status);
        EXPECT_EQ(doc->cacheable, c.cacheable);
        // An empty string switches the comparison off, so for those cases the status and the
        // caching flag are what is checked.
        if (!c.body.empty()) {
            EXPECT_EQ(body(doc), c.body);
        }
        // The realm is kept with its quotation marks, as the header wrote it.
        if (c.status == DOCUMENT_AUTHORIZATION_REQUIRED) {
            EXPECT_STREQ(doc->authScheme, "Basic");
            EXPECT_STREQ(doc->authRealm, "\"lab\"");
        }
        // A document that is not an error has a data block even when its body is empty, as with
        // the 204 without a body: data is then non-null and data[0] is zero.
        if (c.status != DOCUMENT_ERROR) {
            ASSERT_NE(doc->data, nullptr);
            EXPECT_EQ(doc->data[doc->length], 0);
        }
        DestroyDocument(doc);
    }
}

// The numbers put the forged field on the boundary: "X-Long: " is 8 characters and the filler 503,
// so "Content-type: forged/x" starts exactly 511 characters into the line. A reader that cut lines
// into pieces of 511 would see it at the start of a piece.
TEST_F(Http, HeaderLinesCannotForgeFieldsOrParts) {
    // A line longer than 511 characters stays one line: its tail is not read as a field of its own.
    const std::string longLine = "X-Long: " + std::string(503, 'a') + "Content-type: forged/x\r\n";
    // It comes after the real type, so that a forged field would be the one to count.
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n" + longLine +
                              "Content-length-x: 2\r\nX-PContent-length: 100\r\nX-PContent-type: a/b\r\n\r\nbody";
    Scripted server("http", httpScript({reply}));
    Document* doc = load(server.url("/x"));
    ASSERT_NE(doc, nullptr);
    // The genuine type must survive, even though the forged one comes later in the header.
    EXPECT_STREQ(doc->contentType, "text/plain");
    // Had "Content-length-x: 2" been taken for Content-length, the body would end at "bo"; had the
    // 100 been taken, these four bytes would count as a transfer cut short.
    EXPECT_EQ(body(doc), "body");
    // "X-PContent-length" and "X-PContent-type" merely contain known field names, so they must not
    // announce a second part.
    EXPECT_EQ(doc->secondLength, 0);
    EXPECT_EQ(doc->secondData, nullptr);
    EXPECT_EQ(doc->secondType, nullptr);
    DestroyDocument(doc);
}

TEST_F(Http, TransfersThatBreakAreErrors) {
    // A body shorter than its declared length is an error page that says so, never the part passed off as all.
    Scripted server("http", httpScript({"HTTP/1.0 200 OK\r\nContent-length: 100\r\n\r\nonly part of it"}));
    Document* cut = load(server.url("/x"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->status, DOCUMENT_ERROR);
    EXPECT_EQ(cut->cacheable, 0);
    // The reply's body, "only part of it", is 15 bytes long against 100 declared, and the page has
    // to state both numbers.
    EXPECT_NE(body(cut).find("15 of the 100 bytes"), std::string::npos) << body(cut);
    DestroyDocument(cut);
    // A peer that resets the connection mid-body.
    Scripted reset("http", "{\"connections\": [{\"reply\": " + json("HTTP/1.0 200 OK\r\n\r\npartial") +
                               ", \"mode\": \"reset\"}]}");
    Document* doc = load(reset.url("/x"));
    // Either the reset is seen (nothing) or the bytes came whole before it: never a part passed off as all.
    if (doc != nullptr) {
        EXPECT_EQ(body(doc), "partial");
    }
    // The document may be null here, if the reset was noticed, so the call counts on
    // DestroyDocument accepting null.
    DestroyDocument(doc);
    // Nobody listening.
    const int port = freePort();
    // A refused connection gives null, unlike the error document that a broken transfer gives.
    EXPECT_EQ(load("http://127.0.0.1:" + std::to_string(port) + "/"), nullptr);
    // 70000 does not fit in the 16 bits of a port. Cut down to them it would become 70000 - 65536
    // = 4464, a port that some other program might be listening on.
    EXPECT_EQ(load("http://127.0.0.1:70000/"), nullptr);
}

TEST_F(Http, AnAbortEndsATransferWithinASecond) {
    // The two modes cover both waits: in one no more bytes follow the header, in the other they
    // never stop, so the abort has to be noticed while idle and while data keeps arriving.
    for (const char* mode : {"silent", "endless"}) {
        SCOPED_TRACE(mode);
        Scripted server("http", std::string("{\"connections\": [{\"reply\": ") + json("HTTP/1.0 200 OK\r\n\r\n") +
                                    ", \"mode\": \"" + mode + "\"}]}");
        abortAfter(300);
        const auto start = Clock::now();
        // An abort gives null and no error page; compare the time-out test, where a document
        // explains the failure.
        EXPECT_EQ(load(server.url("/x")), nullptr);
        // The abort falls due after 300 ms and may take a second to be noticed, which makes 1300
        // ms. The other 500 ms are slack for a busy machine.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1800));
    }
}

// Checks that redirects end in the target page or in an error document, and that chains without an
// end are given up.
TEST_F(Http, RedirectsAreFollowedAndBounded) {
    struct Case {
        const char* name;
        // One reply per connection, in order. "{port}" inside a reply stands for the scripted
        // server's own port.
        std::vector<std::string> replies;
        // When true the replies start over after the last one, so /x and /y can send the client
        // back and forth for as long as it keeps asking.
        bool cycle;
        DocumentStatus status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"second location wins",
         {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/first\r\nLocation: "
          "http://127.0.0.1:{port}/second\r\n\r\nmoved",
          kOk},
         false,
         DOCUMENT_OK,
         "hello"},
        {"uri header",
         {"HTTP/1.0 301 Moved\r\nURI: http://127.0.0.1:{port}/b\r\n\r\nmoved", kOk},
         false,
         DOCUMENT_OK,
         "hello"},
        {"to itself",
         {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/x\r\n\r\nmoved"},
         false,
         DOCUMENT_ERROR,
         ""},
        {"cycle of two",
         {"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/y\r\n\r\nm",
          "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/x\r\n\r\nm"},
         true,
         DOCUMENT_ERROR,
         ""},
        {"https",
         {"HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:{port}/x\r\n\r\nmoved"},
         false,
         DOCUMENT_ERROR,
         ""},
        {"local file", {"HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\nmoved"}, false, DOCUMENT_ERROR, ""},
        {"home file", {"HTTP/1.0 302 Found\r\nLocation: file:~/.profile\r\n\r\nmoved"}, false, DOCUMENT_ERROR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", httpScript(c.replies, c.cycle));
        const auto start = Clock::now();
        Document* doc = load(server.url("/x"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, c.status);
        if (!c.body.empty()) {
            EXPECT_EQ(body(doc), c.body);
        }
        // A password file would contain "root:". Its absence shows that a server cannot redirect
        // the client into reading a local file.
        EXPECT_EQ(std::string(body(doc)).find("root:"), std::string::npos);
        // Only the https case has its message checked; the other refusals are judged by their
        // status.
        if (std::string(c.name) == "https") {
            EXPECT_NE(body(doc).find("https is not supported"), std::string::npos) << body(doc);
        }
        // The bound matters most for the cycle of two, which would go on for ever if redirects
        // were not limited.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        DestroyDocument(doc);
    }
}

TEST_F(Http, RelativeAndLongLocationsAreFollowedWhole) {
    // Python's http.server answers a directory named without its slash with "Location: /dir/".
    HttpServer real;
    mkdir((real.root / "dir").c_str(), 0755);
    writeFile(real.root / "dir/in.txt", "inside");
    Document* doc = load(real.url("/dir"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_OK);
    EXPECT_NE(body(doc).find("in.txt"), std::string::npos) << body(doc);
    char* url = MakeURL(doc->urlParts, 0);
    // The document carries the URL it finally came from, slash included. Relative links in the
    // page depend on this: "in.txt" has to resolve below /dir/.
    EXPECT_EQ(std::string(url), real.url("/dir/"));
    Free(url);
    DestroyDocument(doc);

    // The path is 3001 bytes long, far more than a 511-character piece of a line but well inside
    // the 8192 bytes allowed for one.
    const std::string longPath = "/" + std::string(3000, 'p');
    struct Case {
        const char* name;
        std::string location;  // from /a/b/c?q
        std::string requested;
    };
    // All of these start from the directory /a/b/. "../e/./f" leaves b and drops the dot, giving
    // /a/e/f. "../../../../g" climbs more levels than there are and stops at the root. "?r=2"
    // keeps the file c and replaces the query q. The form with two slashes keeps the protocol and
    // names a new host.
    const std::vector<Case> cases = {
        {"absolute path", "/x/y", "/x/y"},
        {"same directory", "d.html", "/a/b/d.html"},
        {"dot segments", "../e/./f", "/a/e/f"},
        {"above the root", "../../../../g", "/g"},
        {"query only", "?r=2", "/a/b/c?r=2"},
        {"network path", "//127.0.0.1:{port}/n", "/n"},
        {"white space after the value", "/w  \t", "/w"},
        {"whole up to the line limit", longPath, longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", httpScript({"HTTP/1.0 301 Moved\r\nLocation: " + c.location + "\r\n\r\nm", kOk}));
        doc = load(server.url("/a/b/c?q"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(body(doc), "hello");
        url = MakeURL(doc->urlParts, 0);
        EXPECT_EQ(std::string(url), server.url(c.requested));
        Free(url);
        DestroyDocument(doc);
        // The request after the redirect arrives on the second connection, index 1. The length is
        // that of the expected text: 4 for "GET ", the path, then 11 for " HTTP/1.0" with its line
        // end, which is the 5 + 10 added here.
        EXPECT_EQ(server.received(1).substr(0, 5 + c.requested.size() + 10), "GET " + c.requested + " HTTP/1.0\r\n");
    }

    // A redirect without a location is the page it is, for the URL that was asked for, whatever X-URL says.
    Scripted server("http", httpScript({"HTTP/1.0 300 Choices\r\nX-URL: http://elsewhere.example/\r\n\r\nchoose"}));
    doc = load(server.url("/c"));
    ASSERT_NE(doc, nullptr);
    // A redirect status that names no target is handed over as DOCUMENT_REDIRECT with its body,
    // and no second request follows.
    EXPECT_EQ(doc->status, DOCUMENT_REDIRECT);
    EXPECT_EQ(body(doc), "choose");
    url = MakeURL(doc->urlParts, 0);
    EXPECT_EQ(std::string(url), server.url("/c"));
    Free(url);
    DestroyDocument(doc);
}

TEST_F(Http, BodiesComeWholeAtEverySize) {
    // Sizes around the read-ahead that the header lines are cut from (16 KB), with and without a declared length:
    // the bytes read ahead and the bytes received after them must join without a gap or a repeat.
    for (const int64_t size :
         {int64_t{1}, int64_t{16300}, int64_t{16384}, int64_t{16385}, int64_t{65543}, int64_t{1} << 20}) {
        // Undeclared, the body ends with the connection; declared, it ends by count. The two ends
        // are checked separately because the bytes read ahead must be accounted for in both.
        for (const bool declared : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (declared ? " declared" : " to the end"));
            std::string bytes;
            // The bytes run from '!' to 'z', so none is a zero or a line break. The i / 97 term
            // shifts the cycle of 90, which makes a gap or a repeat visible.
            for (int64_t i = 0; i < size; ++i) bytes += static_cast<char>('!' + (i * 7 + i / 97) % 90);
            // Without a length the head is 17 + 49 + 2 = 68 bytes, so a body of 16300 makes 16368
            // in total and fits into 16384. The length line adds 23 and takes the same body to
            // 16391, just over. That one size therefore tests both sides of the boundary.
            const std::string head = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(40, 'p') + "\r\n" +
                                     (declared ? "Content-length: " + std::to_string(size) + "\r\n" : std::string()) +
                                     "\r\n";
            // Head and body are scripted as one reply, so the read that completes the header can
            // bring body bytes along.
            Scripted server("http", httpScript({head + bytes}));
            Document* doc = load(server.url("/x"));
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->status, DOCUMENT_OK);
            EXPECT_EQ(doc->length, static_cast<uint32_t>(size));
            // Compared inside EXPECT_TRUE, so that a failure does not print two texts of up to a
            // megabyte.
            EXPECT_TRUE(body(doc) == bytes);
            EXPECT_EQ(doc->data[doc->length], 0);
            DestroyDocument(doc);
        }
    }
}

TEST_F(Http, TheBodyEndsAtItsDeclaredLength) {
    // The server keeps the connection open after the body: the fetch ends with the declared bytes, at once.
    Scripted server(
        "http", "{\"connections\": [{\"reply\": " + json("HTTP/1.0 200 OK\r\nContent-length: 5\r\n\r\nhello and more") +
                    ", \"mode\": \"hold\"}]}");
    const auto start = Clock::now();
    Document* doc = load(server.url("/x"));
    ASSERT_NE(doc, nullptr);
    // Five bytes are declared, so " and more" is dropped although the server sent it.
    EXPECT_EQ(body(doc), "hello");
    // A fetch that waited for the server to close could not finish this soon, since the connection
    // is held open.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    DestroyDocument(doc);
}

TEST_F(Http, AnIdleServerEndsTheFetchWithATimeOut) {
    struct Case {
        const char* name;
        std::string script;
    };
    // The silence falls in three different places: before the status line, in the middle of a
    // header line, and in a body whose end only a close could mark.
    const std::vector<Case> cases = {
        {"accepts and never answers", "{\"connections\": [{\"mode\": \"silent\"}]}"},
        {"stops inside the header",
         "{\"connections\": [{\"reply\": " + json("HTTP/1.0 200 OK\r\nX-A: 1") + ", \"mode\": \"hold\"}]}"},
        {"no length, connection kept open",
         "{\"connections\": [{\"reply\": " + json("HTTP/1.0 200 OK\r\n\r\nabc") + ", \"mode\": \"hold\"}]}"},
    };
    // The limit is one second without a byte. It stays in force for the accept-queue check after
    // the loop as well.
    environment()[FETCH_TIMEOUT_VARIABLE] = "1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", c.script);
        const auto start = Clock::now();
        Document* doc = load(server.url("/x"));
        const auto spent = Clock::now() - start;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_ERROR);
        EXPECT_NE(body(doc).find("No byte came for 1 s"), std::string::npos) << body(doc);
        // The lower bound shows that the client really waited for its second and did not fail
        // early for some other reason; the upper one shows that it waited about once.
        EXPECT_GE(spent, std::chrono::milliseconds(900));
        EXPECT_LT(spent, std::chrono::milliseconds(2500));
        DestroyDocument(doc);
    }
    // A full accept queue: the connection is never taken.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one when bind runs. The getsockname call
    // below reads it back into the same structure for the fillers and the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The smallest backlog leaves room for very few waiting connections, and accept is never
    // called to take one out.
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking sockets are needed here: once the queue is full, a blocking connect would
        // hang the test itself. The result of connect is ignored, since being left pending is what
        // fills the queue.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(s);
    }
    const auto start = Clock::now();
    Document* doc = load("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3500));
    // Either the queue let the connection in (then the silence times out) or it never came: an error, not a wait.
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    DestroyDocument(doc);
    // The fillers must stay open until the load is over, or they would give up their places in the
    // queue.
    for (int s : fillers) close(s);
    close(listener);
}

// Sends headers that never end and expects a refusal by size, long before a time-out could play a
// part.
TEST_F(Http, OverlongHeaderLinesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        std::string reply;
        // Repeated after the reply without end. A lone "x" makes one line grow for ever; "X-A:
        // b\r\n" makes ever more short lines.
        std::string chunk;
        const char* message;
    };
    // The last case never breaks the limit for one line, as its lines are 8 bytes long. It runs
    // into the limit on the header as a whole, 262144 bytes, which is 32768 such lines.
    const std::vector<Case> cases = {
        {"an endless header line", "HTTP/1.0 200 OK\r\nX-Endless: ", "x", "longer than 8192 bytes"},
        {"an endless status line", "HTTP/1.0 200 ", "x", "status line"},
        {"endless header lines", "HTTP/1.0 200 OK\r\n", "X-A: b\r\n", "262144"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("http", "{\"connections\": [{\"reply\": " + json(c.reply) +
                                    ", \"mode\": \"endless\", \"chunk\": " + json(c.chunk) + "}]}");
        const auto start = Clock::now();
        Document* doc = load(server.url("/x"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_ERROR);
        EXPECT_NE(body(doc).find(c.message), std::string::npos) << body(doc);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
        DestroyDocument(doc);
    }
    // A header line of 8192 bytes, its line end included, is read whole and its value kept; one more byte is refused.
    const std::string value(8192 - 9, 'v');
    // "X-Big: " takes 7 bytes and the line end 2, hence the 9 subtracted from 8192. With its 8183
    // letters the first line is exactly 8192 bytes long; the added "w" makes the second 8193.
    Scripted server("http", httpScript({"HTTP/1.0 200 OK\r\nX-Big: " + value + "\r\n\r\nok",
                                        "HTTP/1.0 200 OK\r\nX-Big: " + value + "w\r\n\r\nok"}));
    Document* doc = load(server.url("/x"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "ok");
    ASSERT_NE(doc->headers, nullptr);
    // The value comes back without its field name and line end, and nothing is cut from it.
    EXPECT_EQ(std::string(doc->headers->value), value);
    DestroyDocument(doc);
    doc = load(server.url("/x"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_NE(body(doc).find("longer than 8192 bytes"), std::string::npos) << body(doc);
    DestroyDocument(doc);
}

TEST_F(Http, CredentialsFollowARedirectOnlyToTheSameServer) {
    // This server has to exist first, because its URL, with a port known only at run time, goes
    // into the other one's script.
    Scripted other("http", httpScript({kOk}));
    // The three replies are used up in order: /a takes the first and is sent to /b, which takes
    // the second; /z takes the third and is sent to the other server.
    Scripted server("http", httpScript({"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/b\r\n\r\nm", kOk,
                                        "HTTP/1.0 302 Found\r\nLocation: " + other.url("/c") + "\r\n\r\nm"}));
    for (int hop = 0; hop < 2; ++hop) {
        URLParts* parts = ParseURL(server.url(hop == 0 ? "/a" : "/z").c_str());
        parts->authType = copy("Basic");
        parts->username = copy("user");
        parts->password = copy("pass");
        Document* doc = LoadDocument(parts, 0, nullptr, 1);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(body(doc), "hello");
        DestroyDocument(doc);
        DestroyURLParts(parts);
    }
    // Index 1 is /b, reached by a redirect that stays on the same host and port.
    EXPECT_NE(server.received(1).find("Authorization: Basic dXNlcjpwYXNz"), std::string::npos);
    // The request for /z did carry credentials, so their absence below is the work of the redirect
    // and not of a request that never had them.
    EXPECT_NE(server.received(2).find("Authorization:"), std::string::npos);
    EXPECT_EQ(other.received(0).find("Authorization:"), std::string::npos);
}

TEST_F(Http, ProxiesAreChosenFromTheEnvironment) {
    HttpServer origin;
    writeFile(origin.root / "doc.txt", "through the proxy");
    Proxy proxy;
    environment()["http_proxy"] = proxy.url();
    Document* doc = load(origin.url("/doc.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "through the proxy");
    DestroyDocument(doc);

    // The exact request in proxy mode: the full URL, and no-cache on reload; the type comes from the requested name.
    Scripted scripted("http", httpScript({"HTTP/1.0 200 OK\r\n\r\nGIF89a", "HTTP/1.0 200 OK\r\n\r\nGIF89a"}));
    environment()["http_proxy"] = scripted.url("/");
    // The name ends in .invalid, which never resolves, so the load can succeed only by leaving the
    // lookup to the proxy. The fragment "#a" must not be sent, and the 1 asks for a reload.
    doc = load("http://example.invalid/pic.gif#a", 1);
    ASSERT_NE(doc, nullptr);
    // The reply has no Content-type, so the type follows from the ending of pic.gif.
    EXPECT_STREQ(doc->contentType, "image/gif");
    EXPECT_EQ(
        scripted.received(0),
        "GET http://example.invalid/pic.gif HTTP/1.0\r\nHost: example.invalid\r\nUser-Agent: Zorvi/3.0\r\nAccept: "
        "*/*\r\nPragma: no-cache\n\r\n");
    DestroyDocument(doc);

    // all_proxy stands in; no_proxy exempts hosts by the end of their names, so the fetch goes direct.
    environment().erase("http_proxy");
    environment()["all_proxy"] = scripted.url("/");
    // The empty entry between the two commas must not stop the search, because the entry that
    // exempts the origin comes after it.
    environment()["no_proxy"] = "example.com,,127.0.0.1";
    doc = load(origin.url("/doc.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "through the proxy");
    // Connection 0 was the picture above, so index 1 would be the first sign of this request
    // reaching the proxy.
    EXPECT_FALSE(scripted.connected(1));
    DestroyDocument(doc);

    // A proxy without protocol is an error; a proxy that is down falls back on the direct fetch.
    environment().erase("no_proxy");
    // The value names a host but no protocol. no_proxy had to be erased first, or the origin would
    // still be exempt and the bad value never looked at.
    environment()["all_proxy"] = "//127.0.0.1/";
    doc = load(origin.url("/doc.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    DestroyDocument(doc);
    // Nothing listens on this port, so connecting to the proxy fails and the document has to come
    // from the origin itself.
    environment()["all_proxy"] = "http://127.0.0.1:" + std::to_string(freePort()) + "/";
    doc = load(origin.url("/doc.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "through the proxy");
    DestroyDocument(doc);
}

// Origin and proxy answer with different bodies, so the body tells which way a request went.
TEST_F(Http, ProxyValuesAsClientsWriteThem) {
    Scripted origin("http", httpScript({kOk}, true));
    Scripted proxy("http", httpScript({"HTTP/1.0 200 OK\r\n\r\nfrom the proxy"}, true));
    const std::string bare = "127.0.0.1:" + std::to_string(proxy.port);
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool throughProxy;
    };
    const std::vector<Case> cases = {
        {"host and port without a scheme", {{"http_proxy", bare}}, true},
        {"host and port with a slash", {{"http_proxy", bare + "/"}}, true},
        {"empty value: no proxy", {{"http_proxy", ""}}, false},
        {"blank value: all_proxy stands in", {{"http_proxy", " "}, {"all_proxy", bare}}, true},
        {"no_proxy entries are trimmed", {{"http_proxy", bare}, {"no_proxy", "example.org, 127.0.0.1 "}}, false},
    };
    // Counts the loads expected at the proxy, which makes it the index of the proxy's next
    // connection too.
    int proxied = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole environment, so a no_proxy or all_proxy from one case cannot affect
        // the next.
        environment() = c.env;
        Document* doc = load(origin.url("/doc"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_EQ(body(doc), c.throughProxy ? "from the proxy" : "hello");
        DestroyDocument(doc);
        if (c.throughProxy) {
            // The proxy is asked for the full URL, the credentials of the request with it.
            EXPECT_EQ(proxy.received(proxied).substr(0, 4 + origin.url("/doc").size()), "GET " + origin.url("/doc"));
            ++proxied;
        }
    }
    // Three cases go through the proxy, so connections 0 to 2 are accounted for and a fourth would
    // mean that a direct case had used it.
    EXPECT_FALSE(proxy.connected(proxied));
}

TEST_F(Http, AFormIsNeverSentTwiceWhenTheProxyFails) {
    // The proxy takes the request and closes without a word: the origin must not get the form again directly.
    Scripted proxy("http", httpScript({""}, true));
    Scripted origin("http", httpScript({kOk}, true));
    environment()["http_proxy"] = proxy.url("/");
    URLParts* parts = ParseURL(origin.url("/form").c_str());
    setForm(parts, "POST", {{"k", "v"}});
    Document* doc = LoadDocument(parts, 0, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_NE(body(doc).find("not sent again"), std::string::npos) << body(doc);
    DestroyDocument(doc);
    // The form did reach the proxy, which may have acted on it. That is why a second copy to the
    // origin could submit it twice.
    EXPECT_NE(proxy.received(0).find("k=v"), std::string::npos);
    // Must be checked before the GET below, which does connect to the origin.
    EXPECT_FALSE(origin.connected(0));
    DestroyURLParts(parts);
    // A plain GET goes direct after the failed proxy.
    doc = load(origin.url("/page"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "hello");
    DestroyDocument(doc);
    // Index 1 shows that the GET tried the proxy again before going direct.
    EXPECT_TRUE(proxy.connected(1));
    EXPECT_TRUE(origin.connected(0));
}

// A failed proxy may lead to a direct fetch, but an abort must not be mistaken for such a failure,
// or the user's stop would start a new connection.
TEST_F(Http, AnAbortedProxyFetchIsNotRetriedDirectly) {
    Scripted proxy("http", "{\"connections\": [{\"mode\": \"silent\"}]}");
    Scripted origin("http", httpScript({kOk}));
    environment()["http_proxy"] = proxy.url("/");
    URLParts* parts = ParseURL(origin.url("/form").c_str());
    setForm(parts, "POST", {{"k", "v"}});
    abortAfter(300);
    EXPECT_EQ(LoadDocument(parts, 0, nullptr, 0), nullptr);
    // Shows that the abort struck while the proxy was being waited for, not before the fetch had
    // begun.
    EXPECT_TRUE(proxy.connected(0));
    EXPECT_FALSE(origin.connected(0));
    DestroyURLParts(parts);
}

TEST_F(Http, UnknownProtocolsAndMissingProtocolsAnswerDifferently) {
    // A protocol that is named but not handled gives null, which a caller can tell apart from the
    // error page for a URL naming none.
    EXPECT_EQ(load("gopher://h/x"), nullptr);
    EXPECT_EQ(load("mailto:someone"), nullptr);
    Document* doc = load("/no/protocol");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_EQ(doc->cacheable, 0);
    EXPECT_STREQ(doc->contentType, "text/html");
    // An error page names the URL it answers for, like any document.
    ASSERT_NE(doc->urlParts, nullptr);
    EXPECT_STREQ(doc->urlParts->filename, "/no/protocol");
    DestroyDocument(doc);
}

namespace {

// Number of progress calls until the raise. Set to 2, the first call lowers it to 1 and the second
// to 0, which raises. Later calls go below zero and do nothing until a test sets it again.
int gStepsBeforeRaise = 0;

// Stands for a host whose progress display raises (jumps to its recovery point) in the middle of a transfer.
void raisingProgress(int32_t) {
    if (--gStepsBeforeRaise == 0) garbyTryToRaise("stop");
}

}  // namespace

// A raise jumps out of LoadDocument, so code after the jump that would close the socket does not
// run. The test counts open descriptors to see that the library still knows about that socket and
// can close it.
TEST_F(Http, ARaiseMidTransferLosesNoSocket) {
    HttpServer server;
    // The body is large so that the transfer is still under way at the second progress call.
    writeFile(server.root / "doc.txt", std::string(200000, 'd'));
    const std::string url = server.url("/doc.txt");
    URLParts* parts = ParseURL(url.c_str());
    // Taken once the server is running, so that its own descriptors are part of the base count.
    const int before = openDescriptors();
    quorlix_DoWait = raisingProgress;
    gStepsBeforeRaise = 2;
    EXPECT_TRUE(run([&] { LoadDocument(parts, 0, nullptr, 0); }).raised);
    // The connection outlived the jump; the host's clean-up closes it, and the next fetch works.
    EXPECT_EQ(openDescriptors(), before + 1);
    net_close_opened();
    EXPECT_EQ(openDescriptors(), before);
    // The hook must go before the next fetch, which is meant to run to its end undisturbed.
    quorlix_DoWait = nullptr;
    Document* doc = LoadDocument(parts, 0, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->length, 200000u);
    DestroyDocument(doc);
    // A leftover is also closed by the next entry into the library, without the host's call.
    quorlix_DoWait = raisingProgress;
    gStepsBeforeRaise = 2;
    EXPECT_TRUE(run([&] { LoadDocument(parts, 0, nullptr, 0); }).raised);
    quorlix_DoWait = nullptr;
    EXPECT_EQ(openDescriptors(), before + 1);
    // Two sockets are involved: the one left by the raise and the one this load opens. The count
    // returns to the start only if both are closed.
    DestroyDocument(LoadDocument(parts, 0, nullptr, 0));
    EXPECT_EQ(openDescriptors(), before);
    DestroyURLParts(parts);
}

// Runs a redirected fetch once to count its allocations, then repeats it with the first, the
// second and so on failing. The redirect brings the code that follows a location under test as
// well.
TEST_F(Http, EveryFailedAllocationOfAFetchRaisesCleanly) {
    // Both scripts cycle, because the fetch is repeated once per allocation and needs a new
    // connection to each server it reaches.
    Scripted target("http", httpScript({"HTTP/1.0 200 OK\r\nContent-type: text/plain\r\nX-A: 1\r\n\r\nhello"}, true));
    Scripted server("http", httpScript({"HTTP/1.0 302 Found\r\nLocation: " + target.url("/b") + "\r\n\r\nm"}, true));
    URLParts* parts = ParseURL(server.url("/a").c_str());
    const int before = openDescriptors();
    const int32_t start = allocationCount();
    // This run must succeed: the loop below takes its allocation count as the number of failures
    // to try.
    ASSERT_FALSE(run([&] {
                     Document* doc = LoadDocument(parts, 0, nullptr, 1);
                     EXPECT_EQ(body(doc), "hello");
                     DestroyDocument(doc);
                 }).raised);
    const int32_t total = allocationCount() - start;
    // Guards against a count near zero, with which the loop would pass while testing next to
    // nothing.
    EXPECT_GT(total, 10);
    // Numbering starts at 1, the first allocation of a run. A repeat has to allocate at least n
    // times, or nothing would fail and outcome.raised would be false.
    for (int32_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        failAllocation(n);
        const dvxtest::Outcome outcome = run([&] { DestroyDocument(LoadDocument(parts, 0, nullptr, 1)); });
        // Switched off before the checks, so that an allocation outside the fetch is not the one
        // to fail.
        stopFailing();
        EXPECT_TRUE(outcome.raised);
        // A raise may leave a socket open, so the host's clean-up runs before the descriptors are
        // counted.
        net_close_opened();
        EXPECT_EQ(openDescriptors(), before);
    }
    DestroyURLParts(parts);
}
