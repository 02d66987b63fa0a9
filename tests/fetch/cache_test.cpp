// The disk cache: file names and contents, limits, ages, the configuration file and damaged files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <md5.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "peers.h"

using namespace peers;

namespace {

class Cache : public FetchTest {
  protected:
    TempDir dir;
};

char* copy(const std::string& text) {
    char* block = static_cast<char*>(Alloc(1, static_cast<int32_t>(text.size() + 1)));
    memcpy(block, text.data(), text.size());
    return block;
}

/// A document as a fetch would give it.
Document* makeDocument(const std::string& url, const std::string& data, const char* type = "text/plain") {
    Document* doc = static_cast<Document*>(Alloc(1, sizeof(Document)));
    doc->urlParts = ParseURL(url.c_str());
    doc->data = copy(data);
    doc->length = static_cast<uint32_t>(data.size());
    doc->contentType = type != nullptr ? copy(type) : nullptr;
    doc->cacheable = 1;
    return doc;
}

void addHeader(Document* doc, const char* name, const char* value) {
    HeaderField* field = static_cast<HeaderField*>(Alloc(1, sizeof(HeaderField)));
    field->name = copy(name);
    field->value = copy(value);
    field->next = doc->headers;
    doc->headers = field;
}

/// The cache file name from an independent MD5 of the URL text.
std::string fileFor(const std::string& directory, const std::string& url) {
    char digest[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(url.data()), url.size(), digest);
    return directory + "/ccf" + std::string(digest, 11);
}

void store(const std::string& url, const std::string& data) {
    Document* doc = makeDocument(url, data);
    WriteCache(doc);
    DestroyDocument(doc);
}

Document* read(const std::string& url) {
    URLParts* parts = ParseURL(url.c_str());
    Document* doc = ReadCache(parts);
    DestroyURLParts(parts);
    return doc;
}

int32_t cached(const std::string& url) {
    URLParts* parts = ParseURL(url.c_str());
    const int32_t answer = IsCached(parts);
    DestroyURLParts(parts);
    return answer;
}

std::vector<std::string> files(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    while (dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

void age(const std::string& path, time_t seconds) {
    struct utimbuf times {};
    times.actime = times.modtime = time(nullptr) - seconds;
    utime(path.c_str(), &times);
}

}  // namespace

TEST_F(Cache, StoresTheDocumentInItsNamedFile) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    Document* doc = makeDocument("http://Host.example/a/b.html#frag", "<p>body</p>", "text/html");
    addHeader(doc, "Expires", "never");
    addHeader(doc, "X-Note", "kept");
    addHeader(doc, "content-LENGTH", "999");
    addHeader(doc, "X-PContent-length", "50");
    doc->secondData = copy("second");
    doc->secondLength = 6;
    doc->secondType = copy("image/png");
    WriteCache(doc);
    DestroyDocument(doc);

    const std::string path = fileFor(dir.path, "http://Host.example/a/b.html");
    ASSERT_TRUE(exists(path));
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(path),
              "X-URL: http://Host.example/a/b.html#frag\nContent-type: text/html\nContent-length: 11\n"
              "X-PContent-length: 6\nX-PContent-type: image/png\nX-Note: kept\nExpires: never\n\n<p>body</p>second");
    EXPECT_EQ(cached("http://Host.example/a/b.html"), 1);

    // Another anchor names the same file; the requester's anchor is the one read back.
    doc = read("http://Host.example/a/b.html#other");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->fromCache, 1);
    EXPECT_EQ(body(doc), "<p>body</p>");
    EXPECT_STREQ(doc->contentType, "text/html");
    EXPECT_EQ(std::string(doc->secondData, doc->secondLength), "second");
    EXPECT_STREQ(doc->secondType, "image/png");
    EXPECT_STREQ(doc->urlParts->anchor, "other");
    DestroyDocument(doc);
    // Without an anchor the stored one stays.
    doc = read("http://Host.example/a/b.html");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->urlParts->anchor, "frag");
    DestroyDocument(doc);
}

TEST_F(Cache, WhatMustNotBeStoredIsNot) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    struct Case {
        const char* name;
        void (*change)(Document*);
    };
    const Case cases[] = {
        {"not cacheable", [](Document* d) { d->cacheable = 0; }},
        {"from the cache", [](Document* d) { d->fromCache = 1; }},
        {"an error page", [](Document* d) { d->status = DOCUMENT_ERROR; }},
        {"an authorisation page", [](Document* d) { d->status = DOCUMENT_AUTHORIZATION_REQUIRED; }},
        {"no host",
         [](Document* d) {
             DestroyURLParts(d->urlParts);
             d->urlParts = ParseURL("file:/tmp/x");
         }},
        {"a line break in the anchor", [](Document* d) { d->urlParts->anchor = copy("a\nContent-length: 1"); }},
        {"a line break in a header value", [](Document* d) { addHeader(d, "X-A", "b\r\nContent-length: 1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = makeDocument("http://h/x", "data");
        c.change(doc);
        WriteCache(doc);
        DestroyDocument(doc);
        EXPECT_TRUE(files(dir.path).empty());
    }
    Document* doc = makeDocument("http://h/x", "data");
    DestroyURLParts(doc->urlParts);
    doc->urlParts = nullptr;
    WriteCache(doc);
    DestroyDocument(doc);
    EXPECT_TRUE(files(dir.path).empty());
}

TEST_F(Cache, TheSizeLimitEvictsTheOldestFirst) {
    InitCache(dir.path.c_str(), 1000, 0, 0, 0, nullptr);
    for (int i = 0; i < 3; ++i) store("http://h/" + std::to_string(i), std::string(300, 'a' + i));
    EXPECT_EQ(files(dir.path).size(), 3u);
    // 900 stored: a document of 200 must push out the oldest one only.
    store("http://h/new", std::string(200, 'n'));
    EXPECT_EQ(cached("http://h/0"), 0);
    EXPECT_EQ(cached("http://h/1"), 1);
    EXPECT_EQ(cached("http://h/2"), 1);
    EXPECT_EQ(cached("http://h/new"), 1);
    // Rewriting a URL replaces its entry: the total stays right and the file stays served.
    for (int i = 0; i < 5; ++i) store("http://h/new", std::string(200, 'm'));
    EXPECT_EQ(cached("http://h/1"), 1);
    Document* doc = read("http://h/new");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), std::string(200, 'm'));
    DestroyDocument(doc);
    // Larger than the limit: it is not stored, and costs the others nothing.
    const size_t before = files(dir.path).size();
    store("http://h/huge", std::string(2000, 'h'));
    EXPECT_EQ(cached("http://h/huge"), 0);
    EXPECT_EQ(files(dir.path).size(), before);
    EXPECT_EQ(cached("http://h/1"), 1);
    EXPECT_EQ(cached("http://h/new"), 1);
}

TEST_F(Cache, FormsAreNotServedButAnswered) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    store("http://h/form", "answer");
    URLParts* parts = ParseURL("http://h/form");
    parts->attributeCount = 1;
    parts->attributeNames = static_cast<char**>(Alloc(1, sizeof(char*)));
    parts->attributeValues = static_cast<char**>(Alloc(1, sizeof(char*)));
    parts->attributeNames[0] = copy("q");
    EXPECT_EQ(ReadCache(parts), nullptr);
    EXPECT_EQ(IsCached(parts), 1);
    DestroyURLParts(parts);
}

TEST_F(Cache, DamagedOrUnknownFilesAreNeverServed) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    struct Case {
        const char* name;
        std::string contents;  // what the file is made to hold after a good write
    };
    const std::vector<Case> cases = {
        {"cut short", "X-URL: http://h/x\nContent-type: text/plain\nContent-length: 100\n\nonly part"},
        {"length of zero", "X-URL: http://h/x\nContent-length: 0\n\n"},
        {"negative length", "X-URL: http://h/x\nContent-length: -5\n\nabc"},
        {"huge length", "X-URL: http://h/x\nContent-length: 4294967295\n\nabc"},
        {"no blank line", "X-URL: http://h/x\nContent-length: 3\n"},
        {"empty", ""},
    };
    const std::string path = fileFor(dir.path, "http://h/x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("http://h/x", "good");
        writeFile(path, c.contents);
        EXPECT_EQ(read("http://h/x"), nullptr);
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(read("http://h/x"), nullptr);
    }
    // A file shortened or lengthened behind the cache's back is a miss, whatever it still holds.
    for (int change : {-1, -3, 2}) {
        SCOPED_TRACE(change);
        Document* doc = makeDocument("http://h/x", "good");
        doc->secondData = copy("second");
        doc->secondLength = 6;
        WriteCache(doc);
        DestroyDocument(doc);
        std::string bytes = readFile(path);
        bytes = change < 0 ? bytes.substr(0, bytes.size() + change) : bytes + std::string(change, 'z');
        writeFile(path, bytes);
        if (change == -3) {
            EXPECT_EQ(cached("http://h/x"), 0);
        } else {
            EXPECT_EQ(read("http://h/x"), nullptr);
        }
        EXPECT_FALSE(exists(path));
    }
    // A file found at set-up is taken at its length then: a second part cut short is dropped, the document served.
    store("http://h/x", "good");
    writeFile(path, "X-URL: http://h/x\nContent-length: 4\nX-PContent-length: 50\n\ngoodsec");
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    Document* doc = read("http://h/x");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "good");
    EXPECT_EQ(doc->secondData, nullptr);
    EXPECT_EQ(doc->secondLength, 0);
    DestroyDocument(doc);
    // A file the bookkeeping does not own (another process wrote it) is neither served nor deleted.
    const std::string stranger = fileFor(dir.path, "http://h/stranger");
    writeFile(stranger, "X-URL: http://h/stranger\nContent-length: 1\n\nx");
    EXPECT_EQ(cached("http://h/stranger"), 0);
    EXPECT_EQ(read("http://h/stranger"), nullptr);
    EXPECT_TRUE(exists(stranger));
}

TEST_F(Cache, AFailedWriteLeavesNothingToServe) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    store("http://h/x", "old");
    // Files may not grow past 100 bytes: the rewrite fails part way.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    store("http://h/x", std::string(1000, 'n'));
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(cached("http://h/x"), 0);
    EXPECT_EQ(read("http://h/x"), nullptr);
    EXPECT_TRUE(files(dir.path).empty());
    // The next write works again.
    store("http://h/x", std::string(1000, 'n'));
    EXPECT_EQ(cached("http://h/x"), 1);
}

TEST_F(Cache, SetUpScansKnownFilesAndDropsExpiredOnes) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    store("http://h/fresh", "fresh");
    store("http://h/stale", "stale");
    CleanCache();
    age(fileFor(dir.path, "http://h/stale"), 7200);
    // Names that only look like cache files are left alone, however old.
    for (const char* name : {"ccfnotmine", "ccf0123456789A", "ccf0123456789abc"}) {
        writeFile(dir / name, "keep");
        age(dir / name, 7200);
    }
    mkdir((dir / "ccf0123456789a").c_str(), 0700);
    InitCache(dir.path.c_str(), 0, 3600, 0, 0, nullptr);
    EXPECT_FALSE(exists(fileFor(dir.path, "http://h/stale")));
    EXPECT_EQ(cached("http://h/fresh"), 1);
    Document* doc = read("http://h/fresh");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "fresh");
    DestroyDocument(doc);
    for (const char* name : {"ccfnotmine", "ccf0123456789A", "ccf0123456789abc", "ccf0123456789a"}) {
        EXPECT_TRUE(exists(dir / name)) << name;
    }
}

TEST_F(Cache, ConfiguredDirectoriesServeTheirHosts) {
    TempDir home;
    mkdir((home / "labcache").c_str(), 0700);
    environment()["HOME"] = home.path;
    const std::string config = dir / "cache.conf";
    writeFile(config, "# cache directories\n\n~/labcache lab 100000 3600 1\n/does/not/exist x 0 0 0\nshort line\n");
    InitCache(dir.path.c_str(), 0, 0, 0, 0, config.c_str());
    store("http://www.LAB/doc", "lab document");
    store("http://other.org/doc", "other document");
    EXPECT_TRUE(exists(fileFor(home / "labcache", "http://www.LAB/doc")));
    EXPECT_TRUE(exists(fileFor(dir.path, "http://other.org/doc")));
    // Across a restart the lab directory is scanned again.
    CleanCache();
    EXPECT_FALSE(exists(fileFor(home / "labcache", "http://www.LAB/doc")));  // its remove flag is set
    writeFile(config, "~/labcache lab 100000 3600 0\n");
    InitCache(dir.path.c_str(), 0, 0, 0, 0, config.c_str());
    store("http://www.lab/again", "again");
    CleanCache();
    EXPECT_TRUE(exists(fileFor(home / "labcache", "http://www.lab/again")));
    InitCache(dir.path.c_str(), 0, 0, 0, 0, config.c_str());
    EXPECT_EQ(cached("http://www.lab/again"), 1);
    // The default directory is not scanned while others are configured, but still serves other hosts.
    store("http://other.org/two", "two");
    EXPECT_EQ(cached("http://other.org/two"), 1);
}

TEST_F(Cache, OnlyWhatTheIndexOwnsIsEverDeleted) {
    TempDir other;
    const std::string config = dir / "cache.conf";
    writeFile(config, other.path + " lab 0 0 0\n");
    // A first run with a configuration file stores into the default directory.
    InitCache(dir.path.c_str(), 0, 0, 0, 0, config.c_str());
    store("http://other.org/doc", "other document");
    store("http://www.lab/doc", "lab document");
    CleanCache();
    // The next run knows the default directory's files again: served, not deleted.
    InitCache(dir.path.c_str(), 0, 0, 0, 0, config.c_str());
    EXPECT_EQ(cached("http://other.org/doc"), 1);
    Document* doc = read("http://other.org/doc");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "other document");
    DestroyDocument(doc);
    // Another process sharing the directory writes a file this one does not know: it stays.
    const std::string theirs = fileFor(dir.path, "http://third.org/x");
    writeFile(theirs, "X-URL: http://third.org/x\nContent-length: 5\n\ntheir");
    EXPECT_EQ(cached("http://third.org/x"), 0);
    EXPECT_EQ(read("http://third.org/x"), nullptr);
    EXPECT_TRUE(exists(theirs));
    // A file in the wrong directory for its host, or named for another URL, is not adopted at set-up: never
    // evicted or aged out, even with a limit and an age that would remove it.
    const std::string misplaced = fileFor(dir.path, "http://www.lab/elsewhere");
    writeFile(misplaced, "X-URL: http://www.lab/elsewhere\nContent-length: 1\n\nm");
    const std::string misnamed = dir / "ccf0123456789a";
    writeFile(misnamed, "X-URL: http://other.org/doc2\nContent-length: 1\n\nm");
    age(misplaced, 7200);
    age(misnamed, 7200);
    CleanCache();
    InitCache(dir.path.c_str(), 1, 3600, 1, 0, config.c_str());
    store("http://other.org/new", "new");
    CleanCache();
    EXPECT_TRUE(exists(misplaced));
    EXPECT_TRUE(exists(misnamed));
}

TEST_F(Cache, WhatARepliesSaysOfStoringIsHeld) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    Scripted server("http",
                    httpScript({"HTTP/1.0 200 OK\r\nCache-Control: no-store\r\n\r\nprivate",
                                "HTTP/1.0 200 OK\r\nSet-Cookie: session=s3cr3t; HttpOnly\r\nX-Kept: yes\r\n\r\npublic",
                                "HTTP/1.0 200 OK\r\nPragma: nothing\r\n\r\nshown"}));
    const std::vector<std::string> urls = {server.url("/private"), server.url("/cookie"), server.url("/pragma")};
    for (const std::string& url : urls) {
        Document* doc = load(url);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->status, DOCUMENT_OK);
        WriteCache(doc);
        DestroyDocument(doc);
    }
    EXPECT_FALSE(exists(fileFor(dir.path, urls[0])));
    // The cookie is the user's secret: the file holds the document and its other fields, never the cookie.
    const std::string file = readFile(fileFor(dir.path, urls[1]));
    EXPECT_NE(file.find("X-Kept: yes"), std::string::npos) << file;
    EXPECT_EQ(file.find("s3cr3t"), std::string::npos) << file;
    EXPECT_EQ(file.find("Set-Cookie"), std::string::npos) << file;
    // The same document has the same status fetched and read back.
    Document* doc = read(urls[2]);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "shown");
    EXPECT_EQ(doc->status, DOCUMENT_OK);
    DestroyDocument(doc);
}

TEST_F(Cache, ARelativeDirectoryStaysWhereItWas) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    mkdir("relative", 0700);
    InitCache("relative", 0, 0, 0, 0, nullptr);
    ASSERT_EQ(chdir("/"), 0);
    store("http://h/r", "r");
    EXPECT_TRUE(exists(fileFor(dir / "relative", "http://h/r")));
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(Cache, WithoutSetUpTheCacheIsOff) {
    CleanCache();
    store("http://h/x", "x");
    EXPECT_EQ(cached("http://h/x"), 0);
    EXPECT_EQ(read("http://h/x"), nullptr);
    CleanCache();  // twice is harmless
    // A home path without HOME leaves it off as well.
    InitCache("~/cache", 0, 0, 0, 0, nullptr);
    store("http://h/x", "x");
    EXPECT_EQ(cached("http://h/x"), 0);
}

TEST_F(Cache, RedirectsAreServedFromTheCache) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    Scripted server("http", httpScript({"HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/target\r\n\r\nm",
                                        "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:{port}/target\r\n\r\nm",
                                        "HTTP/1.0 200 OK\r\n\r\nfresh"}));
    store(server.url("/target"), "from the cache");
    Document* doc = load(server.url("/start"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "from the cache");
    EXPECT_EQ(doc->fromCache, 1);
    DestroyDocument(doc);
    doc = load(server.url("/start"), 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(body(doc), "fresh");
    DestroyDocument(doc);
}

TEST_F(Cache, EveryFailedAllocationLeavesTheCacheUsable) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    const std::string url = "http://h/doc#a";
    const std::string data(5000, 'q');
    Document* doc = makeDocument(url, data);
    addHeader(doc, "X-One", "1");
    addHeader(doc, "X-Two", "2");
    const int before = openDescriptors();
    // Writing: whatever allocation fails, the file is either absent or whole. (A rewrite is counted: the first
    // write also sets the index up.)
    WriteCache(doc);
    int32_t start = allocationCount();
    ASSERT_FALSE(run([&] { WriteCache(doc); }).raised);
    const int32_t writes = allocationCount() - start;
    for (int32_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        failAllocation(n);
        EXPECT_TRUE(run([&] { WriteCache(doc); }).raised);
        stopFailing();
        Document* back = read(url);
        if (back != nullptr) {
            EXPECT_EQ(body(back), data);
        }
        DestroyDocument(back);
        for (const std::string& name : files(dir.path)) EXPECT_EQ(name.find("tmp"), std::string::npos);
        EXPECT_EQ(openDescriptors(), before);
    }
    // Reading: a raise leaves the file open only until the next call; the document stays cached.
    store(url, data);
    start = allocationCount();
    ASSERT_FALSE(run([&] { DestroyDocument(read(url)); }).raised);
    const int32_t reads = allocationCount() - start;
    for (int32_t n = 1; n <= reads; ++n) {
        SCOPED_TRACE(n);
        failAllocation(n);
        EXPECT_TRUE(run([&] { DestroyDocument(read(url)); }).raised);
        stopFailing();
        net_close_opened();
        EXPECT_EQ(openDescriptors(), before);
        Document* back = read(url);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(body(back), data);
        DestroyDocument(back);
    }
    // Setting up: a failed scan is replaced by the next one.
    start = allocationCount();
    ASSERT_FALSE(run([&] { InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr); }).raised);
    const int32_t setups = allocationCount() - start;
    for (int32_t n = 1; n <= setups; ++n) {
        SCOPED_TRACE(n);
        failAllocation(n);
        EXPECT_TRUE(run([&] { InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr); }).raised);
        stopFailing();
        InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(cached(url), 1);
    }
    DestroyDocument(doc);
}

TEST_F(Cache, EvictionAfterARestartFollowsAccessTimes) {
    InitCache(dir.path.c_str(), 0, 0, 0, 0, nullptr);
    const std::vector<std::string> urls = {"http://h/a", "http://h/b", "http://h/c", "http://h/d"};
    for (const std::string& url : urls) store(url, std::string(100, 'x'));
    CleanCache();
    int64_t total = 0;
    for (const std::string& url : urls) total += static_cast<int64_t>(readFile(fileFor(dir.path, url)).size());
    // Access times: c oldest, then a, then d and b at the same time (ties keep the order in which they are found).
    const time_t now = time(nullptr);
    const time_t stamps[] = {now - 300, now - 100, now - 400, now - 100};
    for (size_t i = 0; i < urls.size(); ++i) {
        struct utimbuf times {};
        times.actime = stamps[i];
        times.modtime = now;
        utime(fileFor(dir.path, urls[i]).c_str(), &times);
    }
    // The scan counts file sizes: four files of 100 bytes and a header each. Room for a 100-byte newcomer must free
    // 200 bytes: c, then a.
    InitCache(dir.path.c_str(), static_cast<int32_t>(total + 100 - 200), 0, 0, 0, nullptr);
    store("http://h/new", std::string(100, 'n'));
    EXPECT_EQ(cached("http://h/c"), 0);
    EXPECT_EQ(cached("http://h/a"), 0);
    EXPECT_EQ(cached("http://h/b"), 1);
    EXPECT_EQ(cached("http://h/d"), 1);
    EXPECT_EQ(cached("http://h/new"), 1);
}
