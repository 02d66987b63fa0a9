// The FTP handler against pyftpdlib and a scripted peer, and the file handler on local files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "peers.h"

using namespace peers;

namespace {

// Both fixtures add nothing to FetchTest; they split the tests into two suites, so a filter such
// as Ftp.* runs one half alone.
class Ftp : public FetchTest {};
class Files : public FetchTest {};

// Builds the JSON script for a peer that serves one connection. Both arguments are pasted in as
// they are: replies must be ready "COMMAND": "reply" pairs, and extra lands after the replies
// object, so it has to begin with a comma. Line ends are written \\r\\n in the C++ source, which
// leaves \r\n in the JSON for its parser to turn into the two bytes.
std::string ftpScript(const std::string& replies, const std::string& extra = "") {
    return "{\"connections\": [{\"replies\": {" + replies + "}" + extra + "}]}";
}

// The replies of an ordinary login. There is no comma at the end, so what a test appends has to
// bring its own. PASV is not listed and transfers still work, so a script names it just to change
// the answer.
const std::string kLogin =
    "\"USER\": \"331 user ok\\r\\n\", \"PASS\": \"230 in\\r\\n\", \"TYPE\": \"200 binary\\r\\n\"";

// The path goes in unescaped and must start with a slash, or it would run into the port number.
std::string ftpUrl(int port, const std::string& path) {
    return "ftp://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

TEST_F(Ftp, RealServerGivesFilesAndListings) {
    FtpServer server;
    std::string bytes;
    // 100000 bytes are 390 rounds through all 256 values and 160 more. Zero bytes, lone CRs and
    // lone LFs are all in there, so a text-mode transfer or a copy that stops at a zero byte would
    // change the body.
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i % 256);
    mkdir((server.root / "pub").c_str(), 0755);
    writeFile(server.root / "pub/data.bin", bytes);
    writeFile(server.root / "pub/b<&>.txt", "x");
    writeFile(server.root / "readme.txt", "read me\r\n");
    Document* doc = load(server.url("/pub/data.bin"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_OK);
    EXPECT_EQ(body(doc), bytes);
    EXPECT_STREQ(doc->contentType, "text/plain");
    // FTP documents may be cached; the Files tests expect 0 here for local ones.
    EXPECT_EQ(doc->cacheable, 1);
    DestroyDocument(doc);

    const std::string prefix = "ftp://127.0.0.1:" + std::to_string(server.port);
    doc = load(server.url("/pub/"));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->contentType, "text/html");
    const std::string listing = body(doc);
    // Sorted by bytes, names escaped, quoted links holding the path with its own slash and one more.
    const size_t escaped =
        listing.find("<li> <a href=\"" + prefix + "/pub//b%3C%26%3E.txt\"> b&lt;&amp;&gt;.txt </a>\n");
    const size_t data = listing.find("<li> <a href=\"" + prefix + "/pub//data.bin\"> data.bin </a>\n");
    EXPECT_NE(escaped, std::string::npos) << listing;
    EXPECT_NE(data, std::string::npos) << listing;
    EXPECT_LT(escaped, data);
    EXPECT_EQ(listing.find("<&>"), std::string::npos);
    DestroyDocument(doc);
    // Each link reads back as the file it names.
    doc = load(prefix + "/pub//b%3C%26%3E.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "x");
    DestroyDocument(doc);

    // The root is the exception to the doubled slash: its path is already just "/", so links read
    // /pub and not //pub. The directory pub is listed like a file, with no slash after its name.
    doc = load(server.url("/"));
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(body(doc).find("<li> <a href=\"" + prefix + "/pub\"> pub </a>\n"), std::string::npos) << body(doc);
    EXPECT_NE(body(doc).find("<li> <a href=\"" + prefix + "/readme.txt\"> readme.txt </a>\n"), std::string::npos);
    DestroyDocument(doc);

    // Neither a file nor a directory: the server's refusal, as an error document.
    doc = load(server.url("/nothing-here"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    // 550 is the server's own code for the refusal, so its reply has to reach the page rather than
    // a general message.
    EXPECT_NE(body(doc).find("550"), std::string::npos);
    DestroyDocument(doc);
}

TEST_F(Ftp, RealServerNamesAndSizesAsUsersGiveThem) {
    FtpServer server;
    writeFile(server.root / "my file.txt", "spaced");
    // A file past 4 GiB (sparse): its size does not fit 32 bits, nor a document.
    const std::string huge = server.root / "huge.bin";
    writeFile(huge, "");
    // 4 << 30 would overflow an int, hence the int64_t. The size is 4294967296 + 5 = 4294967301;
    // cut to 32 bits it would be 5 and pass for a tiny file. truncate needs an existing file, so
    // the empty one is written first.
    ASSERT_EQ(truncate(huge.c_str(), (int64_t{4} << 30) + 5), 0);
    Document* doc = load(server.url("/my%20file.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_OK);
    EXPECT_EQ(body(doc), "spaced");
    DestroyDocument(doc);
    const auto start = Clock::now();
    doc = load(server.url("/huge.bin"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_NE(body(doc).find("4294967301 bytes"), std::string::npos) << body(doc);
    // The announced size is reason enough to refuse. The limit is there to catch a fetch that
    // first reads the 4 GiB and then complains.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    DestroyDocument(doc);
}

TEST_F(Ftp, LoginAndCommandsCarryTheExactBytes) {
    const std::string replies = kLogin + ", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string password;  // "" : the local host name, checked by its form
    };
    // The order of precedence for the anonymous password: EMAIL is taken whole even though USER is
    // set as well, then USER with an @ after it, then nobody. The last two expectations end at the
    // @, so whatever follows it is left open.
    const std::vector<Case> cases = {
        {"email", {{"EMAIL", "me@example.org"}, {"USER", "joe"}}, "PASS -me@example.org\r\n"},
        {"user", {{"USER", "joe"}}, "PASS -joe@"},
        {"nobody", {}, "PASS -nobody@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map drops the variables of the case before, so "nobody" really runs
        // without EMAIL and USER.
        environment() = c.env;
        Scripted server("ftp", ftpScript(replies, ", \"data\": \"hello\""));
        Document* doc = load(ftpUrl(server.port, "/dir/a file.txt"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(body(doc), "hello");
        const std::string log = server.received();
        // "USER anonymous" is 14 characters and the line end 2, so these 16 are the complete first
        // command and nothing may come before it.
        EXPECT_EQ(log.substr(0, 16), "USER anonymous\r\n");
        EXPECT_NE(log.find(c.password), std::string::npos) << log;
        // One search for the joined text also fixes the order and rules out other commands in
        // between. The space in the name goes out as it is, without quotes or escapes.
        EXPECT_NE(log.find("TYPE I\r\nPASV\r\nSIZE /dir/a file.txt\r\nRETR /dir/a file.txt\r\n"), std::string::npos)
            << log;
        DestroyDocument(doc);
    }
}

TEST_F(Ftp, RepliesAndTransfersThatMustFail) {
    struct Case {
        const char* name;
        std::string script;
        bool document;  // an error document rather than NULL
        // nullptr where the error status is enough and the wording is left open.
        const char* reply;
    };
    const std::string retr = ", \"RETR\": \"150 here\\r\\n\"";
    // In the short transfer, "cut": 4 sends 0123 of the ten bytes, so the message must give 4
    // against 10. Without SIZE there is nothing to compare, and the 426 at the end is the one sign
    // of failure. A 550 to RETR leads on to CWD, and a 250 there to NLST; when CWD fails too, its
    // reply is the one shown. The 300 among the passive numbers is more than a byte can hold, and
    // the 9000 letters of the greeting go past the 8192 named in the error.
    const std::vector<Case> cases = {
        {"refused login", ftpScript("\"USER\": \"530 go away\\r\\n\""), true, "530 go away"},
        // The data connection's end decides the length; a size announced and not met is an error that says so.
        {"cut short against SIZE",
         ftpScript(kLogin + ", \"SIZE\": \"213 10\\r\\n\"" + retr, ", \"data\": \"0123456789\", \"cut\": 4"), true,
         "4 bytes where the server announced 10"},
        {"longer than SIZE", ftpScript(kLogin + ", \"SIZE\": \"213 3\\r\\n\"" + retr, ", \"data\": \"0123456789\""),
         true, "10 bytes where the server announced 3"},
        {"SIZE past 32 bits",
         ftpScript(kLogin + ", \"SIZE\": \"213 4294967301\\r\\n\"" + retr, ", \"data\": \"hello\""), true,
         "4294967301 bytes"},
        {"cut short without SIZE, told by the closing reply",
         ftpScript(kLogin + retr, ", \"data\": \"0123456789\", \"cut\": 4, \"final\": \"426 broken\\r\\n\""), true,
         "426 broken"},
        {"listing cut short, told by the closing reply",
         ftpScript(kLogin + ", \"RETR\": \"550 no\\r\\n\", \"CWD\": \"250 ok\\r\\n\", \"NLST\": \"150 here\\r\\n\"",
                   ", \"data\": \"a\\r\\nb\\r\\n\", \"final\": \"426 broken\\r\\n\""),
         true, "426 broken"},
        {"endless greeting", ftpScript(kLogin, ", \"greeting\": \"220-hello\\r\\n\", \"endless_greeting\": true"), true,
         "65536"},
        {"overlong greeting line", ftpScript(kLogin, ", \"greeting\": \"220 " + std::string(9000, 'g') + "\\r\\n\""),
         true, "8192"},
        {"bad passive numbers", ftpScript(kLogin + ", \"PASV\": \"227 Entering Passive Mode (127,0,0,1,300,1)\\r\\n\""),
         true, nullptr},
        {"neither file nor directory",
         ftpScript(kLogin + ", \"RETR\": \"550 no\\r\\n\", \"CWD\": \"550 <b>no</b>\\r\\n\""), true,
         "550 &lt;b&gt;no&lt;/b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("ftp", c.script);
        const auto start = Clock::now();
        Document* doc = load(ftpUrl(server.port, "/f"));
        // No timeout is set in this test, so each failure has to be noticed from the replies or
        // the data. The endless greeting in particular has to be cut off by a limit.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        if (!c.document) {
            EXPECT_EQ(doc, nullptr);
        } else {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->status, DOCUMENT_ERROR);
            if (c.reply != nullptr) {
                EXPECT_NE(body(doc).find(c.reply), std::string::npos) << body(doc);
            }
            // Server text goes into an HTML page. The last case replies with <b>no</b>, which may
            // appear there in escaped form but not as a tag.
            EXPECT_EQ(body(doc).find("<b>"), std::string::npos);
        }
        DestroyDocument(doc);
    }
}

TEST_F(Ftp, LoginsAsServersAndUrlsGiveThem) {
    struct Case {
        const char* name;
        std::string replies;
        std::string path;  // after the port
        // Placed directly before the host, so it brings its own @ when it is not empty.
        std::string userInfo;
        std::string expected;  // the start of the command log
    };
    const std::string rest =
        ", \"TYPE\": \"200 binary\\r\\n\", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"";
    // The user info has to be split before it is decoded: in jo%20e:s%40cret@ the %40 belongs to
    // the password, and decoding first would give a second @ and a wrong host. A user without a
    // password sends an empty PASS.
    const std::vector<Case> cases = {
        // 230 at USER is a login: no password follows (the server would answer it with 503).
        {"logged in at USER", "\"USER\": \"230 welcome\\r\\n\", \"PASS\": \"503 out of turn\\r\\n\"" + rest, "/f", "",
         "USER anonymous\r\nTYPE I\r\n"},
        {"user and password of the URL, escapes decoded", kLogin + rest, "/f", "jo%20e:s%40cret@",
         "USER jo e\r\nPASS s@cret\r\nTYPE I\r\n"},
        {"user without a password", kLogin + rest, "/f", "joe@", "USER joe\r\nPASS \r\nTYPE I\r\n"},
        {"escapes of the path decoded", kLogin + rest, "/my%20file.txt", "",
         "USER anonymous\r\nPASS -me@example.org\r\nTYPE I\r\nPASV\r\nSIZE /my file.txt\r\nRETR /my file.txt\r\n"},
    };
    // Set for all cases on purpose. A user named in the URL must keep this address out of PASS,
    // even when the URL gives no password; the anonymous login of the last case does send it.
    environment()["EMAIL"] = "me@example.org";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("ftp", ftpScript(c.replies, ", \"data\": \"hello\""));
        Document* doc = load("ftp://" + c.userInfo + "127.0.0.1:" + std::to_string(server.port) + c.path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_EQ(body(doc), "hello");
        // Compares just the start of the log. The expected texts run on to TYPE I, so an extra or
        // missing PASS would show.
        EXPECT_EQ(server.received().substr(0, c.expected.size()), c.expected);
        DestroyDocument(doc);
    }
}

TEST_F(Ftp, SilenceAndAbortsEndTheFetch) {
    // Without a size only the closing reply tells a whole file; a server that never sends it times out.
    environment()[FETCH_TIMEOUT_VARIABLE] = "1";
    // SIZE has no reply here, and the empty "final" keeps the closing reply back. All of hello
    // arrives, yet the fetch cannot know that it is whole.
    Scripted silent("ftp",
                    ftpScript(kLogin + ", \"RETR\": \"150 here\\r\\n\"", ", \"data\": \"hello\", \"final\": \"\""));
    auto start = Clock::now();
    Document* doc = load(ftpUrl(silent.port, "/f"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_NE(body(doc).find("No byte came for 1 s"), std::string::npos) << body(doc);
    // Room for one wait of 1 s, but not for three in a row.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    DestroyDocument(doc);
    // With a size met, the closing reply is not waited for.
    Scripted sized("ftp", ftpScript(kLogin + ", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"",
                                    ", \"data\": \"hello\", \"final\": \"\""));
    start = Clock::now();
    doc = load(ftpUrl(sized.port, "/f"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "hello");
    // The 1 s timeout is still set, so finishing within 900 ms shows that the fetch did not sit
    // through it before returning the document.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
    DestroyDocument(doc);
    // An abort during the login is an abort (NULL), not a refusal by the server.
    environment().erase(FETCH_TIMEOUT_VARIABLE);
    Scripted mute("ftp", ftpScript("\"USER\": \"\""));
    // Has to be armed before load, which does not return until the fetch ends. The peer stays
    // silent after USER, and with the 1 s timeout removed the abort is what ends the wait.
    abortAfter(300);
    start = Clock::now();
    EXPECT_EQ(load(ftpUrl(mute.port, "/f")), nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1800));
}

namespace {

// The names of a listing page, in the order of its links.
std::vector<std::string> listedNames(const std::string& page) {
    std::vector<std::string> names;
    // In a line like <a href="..."> n1 </a>, the text "> with its space closes the link, so the
    // name starts 3 characters after the quote and ends before " </a>". Names are returned as the
    // page writes them, still escaped, so compare only names free of HTML characters, such as
    // those of manyNames.
    for (size_t at = page.find("\"> "); at != std::string::npos; at = page.find("\"> ", at + 3)) {
        const size_t end = page.find(" </a>", at);
        names.push_back(page.substr(at + 3, end - at - 3));
    }
    return names;
}

// Makes the same unsorted names on each run. The unsigned state wraps at 32 bits by definition;
// its first value is 3554416254, and modulo 1000003 that gives n405592_0. The index at the end
// keeps names distinct even when the numbers repeat. The longest possible name has 19 characters,
// so 32 are enough.
std::vector<std::string> manyNames(int count) {
    std::vector<std::string> names;
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        char name[32];
        snprintf(name, sizeof name, "n%u_%d", state % 1000003, i);
        names.emplace_back(name);
    }
    return names;
}

}  // namespace

TEST_F(Ftp, ListingsOfManyNamesComeSortedAndWhole) {
    for (const int count : {3, 1000, 20000}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names = manyNames(count);
        std::string data;
        for (const std::string& name : names) data += name + "\r\n";
        // Refusing RETR and accepting CWD is what takes the handler to NLST. The data holds one
        // name per line in generated order, so the sorting must happen on the client's side.
        Scripted server("ftp", ftpScript(kLogin + ", \"RETR\": \"550 no\\r\\n\", \"CWD\": \"250 ok\\r\\n\", "
                                                  "\"NLST\": \"150 here\\r\\n\"",
                                         ", \"data\": " + json(data)));
        Document* doc = load(ftpUrl(server.port, "/d"));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->status, DOCUMENT_OK);
        // std::string compares by unsigned bytes, the same order the listing is expected to have.
        std::sort(names.begin(), names.end());
        // EXPECT_TRUE on the comparison keeps a failure from printing two lists of up to 20000
        // names.
        EXPECT_TRUE(listedNames(body(doc)) == names);
        DestroyDocument(doc);
    }
}

TEST_F(Files, ListingsOfManyNamesComeSortedAndWhole) {
    TempDir dir;
    std::vector<std::string> names = manyNames(5000);
    for (const std::string& name : names) writeFile(dir / name, "");
    // A local listing includes the directory's own two entries; the FTP listing above has just the
    // names its server sent.
    names.push_back(".");
    names.push_back("..");
    std::sort(names.begin(), names.end());
    Document* doc = load("file:" + dir.path);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->status, DOCUMENT_OK);
    EXPECT_TRUE(listedNames(body(doc)) == names);
    DestroyDocument(doc);
}

TEST_F(Ftp, MultiLineRepliesEndOnlyAtTheirCode) {
    // Free text inside a multi-line reply ("The ...", short lines) must not end it and shift later replies.
    const std::string greeting = "220-Welcome\\r\\nThe rules follow\\r\\nok\\r\\n220 ready\\r\\n";
    // "The rules follow" has a space in fourth place, just like "220 ready", so a parser that
    // looks only at that character would stop there. It would then take "ok" as the answer to
    // USER, and each later reply would be read one or more steps late.
    Scripted server("ftp", ftpScript(kLogin + ", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"",
                                     ", \"data\": \"hello\", \"greeting\": \"" + greeting + "\""));
    Document* doc = load(ftpUrl(server.port, "/f"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "hello");
    DestroyDocument(doc);
}

TEST_F(Ftp, TheDataConnectionGoesToTheControlPeer) {
    // The reply names an address that is not the server's; the data must still come from the server.
    Scripted server("ftp", ftpScript(kLogin + ", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"",
                                     ", \"data\": \"hello\", \"pasv_host\": \"10,255,255,1\""));
    // 10,255,255,1 is the address part of the passive reply. From that reply the client may use
    // the port, but the host must be the one it is already talking to.
    Document* doc = load(ftpUrl(server.port, "/f"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "hello");
    DestroyDocument(doc);
}

TEST_F(Ftp, LineBreaksInCommandsSendNothing) {
    struct Case {
        const char* name;
        const char* path;
        const char* variable;
        const char* value;
    };
    // A lone LF is refused as well as CRLF, and in values from the environment as well as in the
    // path. The last case needs the check to come after decoding, since %0D%0A holds no line break
    // until then.
    const Case cases[] = {
        {"path", "/f\r\nDELE /x", nullptr, nullptr},
        {"email", "/f", "EMAIL", "a@b\r\nDELE /x"},
        {"user", "/f", "USER", "joe\nDELE /x"},
        {"escaped line break in the path", "/f%0D%0ADELE%20/x", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environment().clear();
        if (c.variable != nullptr) environment()[c.variable] = c.value;
        Scripted server("ftp", ftpScript(kLogin));
        // The URL is parsed with a plain "/" and the path replaced by hand, so the raw line break
        // reaches LoadDocument whatever ParseURL would do with it. The old name goes to Free and
        // the new one comes from Alloc, because parts owns it and DestroyURLParts cleans up.
        URLParts* parts = ParseURL(ftpUrl(server.port, "/").c_str());
        Free(parts->filename);
        const size_t length = strlen(c.path);
        parts->filename = static_cast<char*>(Alloc(1, static_cast<int32_t>(length + 1)));
        memcpy(parts->filename, c.path, length);
        EXPECT_EQ(LoadDocument(parts, 0, nullptr, 0), nullptr);
        // Refusing the command alone would not do: the check must come before the connection, so
        // the peer sees no client at all.
        EXPECT_FALSE(server.connected(0, 300));
        DestroyURLParts(parts);
    }
}

TEST_F(Files, LocalFilesComeWholeWithTheirTypes) {
    TempDir dir;
    writeFile(dir / "ten.txt", "0123\r\n6789");
    writeFile(dir / "quiz", "z");
    writeFile(dir / "PAGE.HTML", "<p>");
    writeFile(dir / "plain.data", "d");
    writeFile(dir / "mine.xyz", "m");
    // Passed to load by address, so it has to outlive the loop below. The casts are there because
    // the fields are plain char pointers; nothing may write through them to the literals.
    SuffixTypeEntry host{const_cast<char*>("application/x-mine"), const_cast<char*>(".xyz"), nullptr};
    struct Case {
        std::string url;
        const char* type;
    };
    const std::vector<Case> cases = {
        {"file:" + dir.path + "/ten.txt", "text/plain"},
        {"file:///" + dir.path.substr(1) + "/quiz", "application/x-compress"},
        {"file://localhost" + dir.path + "/PAGE.HTML", "text/html"},
        {"file:" + dir.path + "/plain.data", "text/plain"},
        {"file:" + dir.path + "/mine.xyz", "application/x-mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Document* doc = load(c.url, 0, &host);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_STREQ(doc->contentType, c.type);
        EXPECT_EQ(doc->cacheable, 0);
        DestroyDocument(doc);
    }
    Document* doc = load("file:" + dir.path + "/ten.txt");
    ASSERT_NE(doc, nullptr);
    // 4 + 2 + 4: the CR and LF count and are kept, with no conversion of line ends.
    EXPECT_EQ(doc->length, 10u);
    EXPECT_EQ(body(doc), "0123\r\n6789");
    DestroyDocument(doc);

    environment()["HOME"] = dir.path;
    doc = load("file:~/ten.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "0123\r\n6789");
    DestroyDocument(doc);
}

TEST_F(Files, DirectoriesListAsLinks) {
    TempDir dir;
    writeFile(dir / "b.txt", "b");
    writeFile(dir / "a<b>.txt", "a");
    // A name that would add an attribute to an unquoted link, or read back as another name.
    const std::string tricky = "x\" onclick=\"y z#1%41.txt";
    // Unescaped, the quote would end the link early, the # would cut the rest off as a fragment,
    // and %41 would read back as A.
    writeFile(dir / tricky, "tricky");
    // With or without the final slash the links must be the same, with one slash before the name;
    // FTP listings double it.
    for (const std::string& path : {dir.path + "/", dir.path}) {
        SCOPED_TRACE(path);
        Document* doc = load("file:" + path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_STREQ(doc->contentType, "text/html");
        const std::string page = body(doc);
        const size_t a = page.find("<li> <a href=\"file:" + dir.path + "/a%3Cb%3E.txt\"> a&lt;b&gt;.txt </a>\n");
        const size_t b = page.find("<li> <a href=\"file:" + dir.path + "/b.txt\"> b.txt </a>\n");
        EXPECT_NE(a, std::string::npos) << page;
        EXPECT_NE(b, std::string::npos) << page;
        EXPECT_LT(a, b);
        // Every link, read back, is the file it names.
        std::map<std::string, std::string> expected = {{"a<b>.txt", "a"}, {"b.txt", "b"}, {tricky, "tricky"}};
        int links = 0;
        for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
            // Skips the 6 characters of href=" and runs to the next quote. This finds the true end
            // only because a quote inside a name is escaped; otherwise the next character would
            // not be the > checked below.
            const size_t end = page.find('"', at + 6);
            // The quoted link is the tag's only attribute.
            EXPECT_EQ(page[end + 1], '>') << page.substr(at, 80);
            const std::string link = page.substr(at + 6, end - at - 6);
            const std::string name = link.substr(link.rfind('/') + 1);
            Document* linked = load(link);
            ASSERT_NE(linked, nullptr) << link;
            // The links to . and .. load as listings of type text/html and are left out here. None
            // of the three files has that type.
            if (linked->status == DOCUMENT_OK && std::string(linked->contentType) != "text/html") {
                std::string decoded;
                for (size_t i = 0; i < name.size(); ++i) {
                    if (name[i] == '%') {
                        // Undoes the escapes independently of the handler: for %3C, stoi reads 3C
                        // as 60, which is '<'. i moves past the two digits, and the loop steps
                        // over the rest.
                        decoded += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                    } else {
                        decoded += name[i];
                    }
                }
                // For a name not in the map, operator[] yields an empty string, which does not
                // match the contents of any of the three files.
                EXPECT_EQ(body(linked), expected[decoded]) << link;
                ++links;
            }
            DestroyDocument(linked);
        }
        // Catches links that are absent or did not load, which the comparison above would pass
        // over.
        EXPECT_EQ(links, 3);
        DestroyDocument(doc);
    }
}

TEST_F(Files, PathsAsUrlsWriteThem) {
    TempDir dir;
    writeFile(dir / "my file.txt", "spaced");
    // A path of 647 characters is a path like any other.
    std::string deep = dir.path;
    // mkdir makes one level at a time. Each round adds 41 characters, so deep ends between 600 and
    // 640 long, which leaves 6 to 46 for the file name, well within what a file system allows for
    // one name.
    while (deep.size() < 600) {
        deep += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string longPath = deep + "/" + std::string(647 - deep.size() - 1, 'f');
    ASSERT_EQ(longPath.size(), 647u);
    writeFile(longPath, "deep");
    for (const auto& [url, expected] : std::vector<std::pair<std::string, std::string>>{
             {"file:" + dir.path + "/my%20file.txt", "spaced"}, {"file://" + longPath, "deep"}}) {
        SCOPED_TRACE(url);
        Document* doc = load(url);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_EQ(body(doc), expected);
        DestroyDocument(doc);
    }
}

TEST_F(Files, WhatCannotBeServedIsAnErrorThatSaysWhy) {
    TempDir dir;
    // Opening a pipe for reading waits for a writer, and here none ever comes, so the handler has
    // to look at the kind of file first.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Sparse: 3 GiB is more than a document holds.
    writeFile(dir / "large", "");
    // 3221225472 still fits 32 unsigned bits but is above the signed limit of 2147483647, so this
    // is a different edge from the file past 4 GiB in the FTP tests.
    ASSERT_EQ(truncate((dir / "large").c_str(), int64_t{3} << 30), 0);
    writeFile(dir / "locked", "secret");
    chmod((dir / "locked").c_str(), 0);
    const bool privileged = geteuid() == 0;  // the permission bits do not stop the superuser
    struct Case {
        std::string url;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"file:" + dir.path + "/missing", "File not found"},
        {"file:" + dir.path + "/pipe", "Not a file"},  // would block for ever
        {"file:/dev/zero", "Not a file"},
        {"file:~/x", "File not found"},  // no HOME
        {"file:~other/x", "File not found"},
        {"file:" + dir.path + "/large", "3221225472 bytes"},
        {"file:" + dir.path + "/" + std::string(5000, 'n'), "Path too long"},
        {"file:" + dir.path + "/locked", privileged ? nullptr : "Permission denied"},
    };
    for (const Case& c : cases) {
        // Keeps the URL with the 5000-letter name from filling the trace.
        SCOPED_TRACE(c.url.substr(0, 80));
        const auto start = Clock::now();
        Document* doc = load(c.url);
        ASSERT_NE(doc, nullptr);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        // The superuser can read the locked file, so for that case only a returned document and
        // the time are checked.
        if (c.message != nullptr) {
            EXPECT_EQ(doc->status, DOCUMENT_ERROR);
            EXPECT_EQ(doc->cacheable, 0);
            EXPECT_NE(body(doc).find(c.message), std::string::npos) << body(doc);
        }
        DestroyDocument(doc);
    }
}

TEST_F(Files, OtherHostsGoThroughFtp) {
    FtpServer server;
    writeFile(server.root / "remote.txt", "from afar");
    // 127.0.0.1 is not a name of this machine for the file handler: the file is fetched by FTP.
    Document* doc = load("file://127.0.0.1:" + std::to_string(server.port) + "/remote.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "from afar");
    DestroyDocument(doc);
}

TEST_F(Files, LocalFilesNeedNoNetwork) {
    TempDir dir;
    writeFile(dir / "here.txt", "local");
    HttpServer server;
    writeFile(server.root / "there.txt", "remote");
    // Closes the network layer while the HTTP server keeps running, so the NULL below comes from
    // the closed layer and not from a server that is gone. The file URL has to work in this state.
    winCloseQuorlix();
    Document* doc = load("file:" + dir.path + "/here.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "local");
    DestroyDocument(doc);
    EXPECT_EQ(load(server.url("/there.txt")), nullptr);
    // Must succeed before the last load: the same URL that just gave NULL then returns its
    // document.
    ASSERT_EQ(winInitQuorlix(), 1);
    doc = load(server.url("/there.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "remote");
    DestroyDocument(doc);
}
