// The FTP handler against pyftpdlib and a scripted peer, and the file handler on local files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "peers.h"

using namespace peers;

namespace {

class Ftp : public FetchTest {};
class Files : public FetchTest {};

std::string ftpScript(const std::string& replies, const std::string& extra = "") {
    return "{\"connections\": [{\"replies\": {" + replies + "}" + extra + "}]}";
}

const std::string kLogin =
    "\"USER\": \"331 user ok\\r\\n\", \"PASS\": \"230 in\\r\\n\", \"TYPE\": \"200 binary\\r\\n\"";

std::string ftpUrl(int port, const std::string& path) {
    return "ftp://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

TEST_F(Ftp, RealServerGivesFilesAndListings) {
    FtpServer server;
    std::string bytes;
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
    EXPECT_EQ(doc->cacheable, 1);
    DestroyDocument(doc);

    const std::string prefix = "ftp://127.0.0.1:" + std::to_string(server.port);
    doc = load(server.url("/pub/"));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->contentType, "text/html");
    const std::string listing = body(doc);
    // Sorted by bytes, names escaped, links holding the path with its own slash and one more.
    const size_t escaped =
        listing.find("<li> <a href=" + prefix + "/pub//b&lt;&amp;&gt;.txt> b&lt;&amp;&gt;.txt </a>\n");
    const size_t data = listing.find("<li> <a href=" + prefix + "/pub//data.bin> data.bin </a>\n");
    EXPECT_NE(escaped, std::string::npos) << listing;
    EXPECT_NE(data, std::string::npos) << listing;
    EXPECT_LT(escaped, data);
    EXPECT_EQ(listing.find("<&>"), std::string::npos);
    DestroyDocument(doc);

    doc = load(server.url("/"));
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(body(doc).find("<li> <a href=" + prefix + "/pub> pub </a>\n"), std::string::npos) << body(doc);
    EXPECT_NE(body(doc).find("<li> <a href=" + prefix + "/readme.txt> readme.txt </a>\n"), std::string::npos);
    DestroyDocument(doc);

    // Neither a file nor a directory: the server's refusal, as an error document.
    doc = load(server.url("/nothing-here"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->status, DOCUMENT_ERROR);
    EXPECT_NE(body(doc).find("550"), std::string::npos);
    DestroyDocument(doc);
}

TEST_F(Ftp, LoginAndCommandsCarryTheExactBytes) {
    const std::string replies = kLogin + ", \"SIZE\": \"213 5\\r\\n\", \"RETR\": \"150 here\\r\\n\"";
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string password;  // "" : the local host name, checked by its form
    };
    const std::vector<Case> cases = {
        {"email", {{"EMAIL", "me@example.org"}, {"USER", "joe"}}, "PASS -me@example.org\r\n"},
        {"user", {{"USER", "joe"}}, "PASS -joe@"},
        {"nobody", {}, "PASS -nobody@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environment() = c.env;
        Scripted server("ftp", ftpScript(replies, ", \"data\": \"hello\""));
        Document* doc = load(ftpUrl(server.port, "/dir/a file.txt"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(body(doc), "hello");
        const std::string log = server.received();
        EXPECT_EQ(log.substr(0, 16), "USER anonymous\r\n");
        EXPECT_NE(log.find(c.password), std::string::npos) << log;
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
        const char* reply;
    };
    const std::string retr = ", \"RETR\": \"150 here\\r\\n\"";
    const std::vector<Case> cases = {
        {"refused login", ftpScript("\"USER\": \"530 go away\\r\\n\""), true, "530 go away"},
        {"cut short against SIZE",
         ftpScript(kLogin + ", \"SIZE\": \"213 10\\r\\n\"" + retr, ", \"data\": \"0123456789\", \"cut\": 4"), false,
         nullptr},
        {"cut short without SIZE, told by the closing reply",
         ftpScript(kLogin + retr, ", \"data\": \"0123456789\", \"cut\": 4, \"final\": \"426 broken\\r\\n\""), false,
         nullptr},
        {"listing cut short, told by the closing reply",
         ftpScript(kLogin + ", \"RETR\": \"550 no\\r\\n\", \"CWD\": \"250 ok\\r\\n\", \"NLST\": \"150 here\\r\\n\"",
                   ", \"data\": \"a\\r\\nb\\r\\n\", \"final\": \"426 broken\\r\\n\""),
         false, nullptr},
        {"bad passive numbers", ftpScript(kLogin + ", \"PASV\": \"227 Entering Passive Mode (127,0,0,1,300,1)\\r\\n\""),
         true, nullptr},
        {"neither file nor directory",
         ftpScript(kLogin + ", \"RETR\": \"550 no\\r\\n\", \"CWD\": \"550 <b>no</b>\\r\\n\""), true,
         "550 &lt;b&gt;no&lt;/b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted server("ftp", c.script);
        Document* doc = load(ftpUrl(server.port, "/f"));
        if (!c.document) {
            EXPECT_EQ(doc, nullptr);
        } else {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->status, DOCUMENT_ERROR);
            if (c.reply != nullptr) {
                EXPECT_NE(body(doc).find(c.reply), std::string::npos) << body(doc);
            }
            EXPECT_EQ(body(doc).find("<b>"), std::string::npos);
        }
        DestroyDocument(doc);
    }
}

TEST_F(Ftp, MultiLineRepliesEndOnlyAtTheirCode) {
    // Free text inside a multi-line reply ("The ...", short lines) must not end it and shift later replies.
    const std::string greeting = "220-Welcome\\r\\nThe rules follow\\r\\nok\\r\\n220 ready\\r\\n";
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
    const Case cases[] = {
        {"path", "/f\r\nDELE /x", nullptr, nullptr},
        {"email", "/f", "EMAIL", "a@b\r\nDELE /x"},
        {"user", "/f", "USER", "joe\nDELE /x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        environment().clear();
        if (c.variable != nullptr) environment()[c.variable] = c.value;
        Scripted server("ftp", ftpScript(kLogin));
        URLParts* parts = ParseURL(ftpUrl(server.port, "/").c_str());
        Free(parts->filename);
        const size_t length = strlen(c.path);
        parts->filename = static_cast<char*>(Alloc(1, static_cast<int32_t>(length + 1)));
        memcpy(parts->filename, c.path, length);
        EXPECT_EQ(LoadDocument(parts, 0, nullptr, 0), nullptr);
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
    for (const std::string& path : {dir.path + "/", dir.path}) {
        SCOPED_TRACE(path);
        Document* doc = load("file:" + path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        EXPECT_STREQ(doc->contentType, "text/html");
        const std::string page = body(doc);
        const size_t a = page.find("<li> <a href=file:" + dir.path + "/a&lt;b&gt;.txt> a&lt;b&gt;.txt </a>\n");
        const size_t b = page.find("<li> <a href=file:" + dir.path + "/b.txt> b.txt </a>\n");
        EXPECT_NE(a, std::string::npos) << page;
        EXPECT_NE(b, std::string::npos) << page;
        EXPECT_LT(a, b);
        DestroyDocument(doc);
    }
}

TEST_F(Files, WhatCannotBeServedIsAnError) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::vector<std::string> urls = {
        "file:" + dir.path + "/missing",
        "file:" + dir.path + "/pipe",  // would block for ever
        "file:/dev/zero",
        "file:~/x",  // no HOME
        "file:~other/x",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const auto start = Clock::now();
        Document* doc = load(url);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_ERROR);
        EXPECT_EQ(doc->cacheable, 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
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
    winCloseQuorlix();
    Document* doc = load("file:" + dir.path + "/here.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "local");
    DestroyDocument(doc);
    EXPECT_EQ(load(server.url("/there.txt")), nullptr);
    ASSERT_EQ(winInitQuorlix(), 1);
    doc = load(server.url("/there.txt"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "remote");
    DestroyDocument(doc);
}
