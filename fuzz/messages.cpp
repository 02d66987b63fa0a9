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
                // A message is never NULL: one that is not there is the empty text.
                for (const int32_t number : {0, 1, 2, 3, 5, 7, 8, 9, 15, 300, 65535}) {
                    if (msgGetMessage((number << 8) | MSG_KIND_LOCAL) == nullptr) __builtin_trap();
                }
            }
            Msgref* texts = msgrefLoad(reference.c_str());
            for (int32_t i = -1; texts != nullptr && i <= texts->count; ++i) {
                if (msgrefGet(texts, i) == nullptr) __builtin_trap();
            }
            msgrefRelease(texts);
        }
        gPrefsPtr->language = LANG_AMERICAN;
    });
    return 0;
}
