// HTTP replies: status line, header lines and body as a server sends them, read by LoadDocument for an http URL
// (redirects come back to the same scripted server).
#include <cstddef>
#include <cstdint>

#include "dalvex.h"
#include "harness/harness.h"
#include "harness/network.h"
#include "vandrel.h"

namespace {

const char* noEnvironment(const char*) {
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    quorlix_getenv = noEnvironment;
    winInitQuorlix();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    fuzznet::Script script;
    script.data[0] = data, script.size[0] = size, script.count = 1, script.repeat = true;
    fuzznet::serve(script);
    fuzzhost::run([&] {
        URLParts* parts = ParseURL("http://fuzz.example:8080/index.html");
        DestroyDocument(LoadDocument(parts, 0, nullptr, 1));
        DestroyURLParts(parts);
        net_close_opened();
    });
    fuzznet::finish();
    return 0;
}
