// Cache files: the header lines the cache scan reads when it starts (InitCache) and the whole file read back for
// its URL (IsCached, ReadCache). The input is the cache file of one URL.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dalvex.h"
#include "harness/harness.h"
#include "vandrel.h"

namespace {

constexpr const char* kUrl = "http://fuzz.example/doc.html";
std::string gDirectory;
std::string gFile;

// The name the cache gives the URL's file: found by writing one document and looking.
std::string cacheFileOf(const char* url) {
    fuzzhost::run([&] {
        Document* doc = static_cast<Document*>(Alloc(1, sizeof(Document)));
        doc->urlParts = ParseURL(url);
        doc->data = static_cast<char*>(Alloc(1, 2));
        doc->data[0] = 'x';
        doc->length = 1;
        doc->contentType = static_cast<char*>(Alloc(1, 10));
        std::strcpy(doc->contentType, "text/html");
        doc->cacheable = 1;
        doc->status = DOCUMENT_OK;
        WriteCache(doc);
        DestroyDocument(doc);
    });
    for (const auto& entry : std::filesystem::directory_iterator(gDirectory)) {
        if (entry.path().filename().string().rfind("ccf", 0) == 0) return entry.path().string();
    }
    std::fprintf(stderr, "dalvex fuzz: the cache wrote no file\n");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    gDirectory = fuzzhost::installation() + "/cache";
    std::filesystem::create_directories(gDirectory);
    fuzzhost::run([] { InitCache(gDirectory.c_str(), 0, 0, 0, 0, nullptr); });
    gFile = cacheFileOf(kUrl);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::writeFile(gFile, data, size);
    fuzzhost::run([&] {
        // Started again each time, so that the scan adopts the file from its header.
        InitCache(gDirectory.c_str(), 0, 0, 0, 0, nullptr);
        URLParts* parts = ParseURL(kUrl);
        if (IsCached(parts) != 0) DestroyDocument(ReadCache(parts));
        DestroyURLParts(parts);
    });
    return 0;
}
