// FTP replies: the control connection's replies (greeting, login, PASV, SIZE, RETR or CWD and NLST, closing
// reply) and what the data connection carries, read by LoadDocument for a file and for a directory.
// The input is the control stream, a zero byte, then the data stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dalvex.h"
#include "harness/harness.h"
#include "harness/network.h"
#include "vandrel.h"

namespace {

const char* environment(const char* name) {
    return std::strcmp(name, "EMAIL") == 0 ? "fuzz@example.org" : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    quorlix_getenv = environment;
    winInitQuorlix();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t controlSize = split != nullptr ? static_cast<size_t>(split - data) : size;
    fuzznet::Script script;
    script.data[0] = data, script.size[0] = controlSize;
    script.data[1] = split != nullptr ? split + 1 : data + size;
    script.size[1] = split != nullptr ? size - controlSize - 1 : 0;
    script.count = 2;
    for (const char* url : {"ftp://fuzz.example/pub/file.txt", "ftp://fuzz.example:2121/pub"}) {
        fuzznet::serve(script);
        fuzzhost::run([&] {
            URLParts* parts = ParseURL(url);
            DestroyDocument(LoadDocument(parts, 0, nullptr, 1));
            DestroyURLParts(parts);
            net_close_opened();
        });
        fuzznet::finish();
    }
    return 0;
}
