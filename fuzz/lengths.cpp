// Typed lengths and angles (unitUnitStringToWorld, unitUnitStringToAngle) in every unit and precision.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

// The first byte chooses the unit settings, the rest is the typed text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzhost::run([&] {
        unitChangeUnit(data[0] & 7, (data[0] >> 3) & 7);
        unitChangeAngle((data[0] >> 6) & 3);
        float value = 0;
        if (unitUnitStringToWorld(text.c_str(), &value)) unitWorldToUnitString(value);
        if (unitUnitStringToAngle(text.c_str(), &value)) unitAngleToUnitString(value);
    });
    return 0;
}
