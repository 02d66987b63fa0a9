// Message files: indexed by the message manager from the installation and read whole as a reference file.
// The input is a message file; its first entries are looked up and decoded.
#include <cstddef>
#include <cstdint>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string local = fuzzhost::module() + "/QUEL/local.dv";
    const std::string reference = fuzzhost::installation() + "/input.dv";
    fuzzhost::writeFile(local, data, size);
    fuzzhost::writeFile(reference, data, size);
    fuzzhost::run([&] {
        for (const int32_t language : {LANG_AMERICAN, LANG_FRENCH}) {
            gPrefsPtr->language = language;
            if (msgScanMessageFile(MSG_KIND_LOCAL)) {
                for (int32_t number = 0; number < 16; ++number) msgGetMessage((number << 8) | MSG_KIND_LOCAL);
                msgGetMessage((65535 << 8) | MSG_KIND_LOCAL);
            }
            Msgref* texts = msgrefLoad(reference.c_str());
            for (int32_t i = -1; texts != nullptr && i <= texts->count; ++i) msgrefGet(texts, i);
            msgrefRelease(texts);
        }
        gPrefsPtr->language = LANG_AMERICAN;
    });
    return 0;
}
