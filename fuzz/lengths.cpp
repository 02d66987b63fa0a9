// Typed lengths and angles (unitUnitStringToWorld, unitUnitStringToAngle) in every unit and precision.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

// The first byte chooses the unit settings (a unit of 0 to 6, a precision of 0 to 4, an angle unit of 0 to 3),
// the rest is the typed text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzhost::run([&] {
        unitChangeUnit((data[0] & 7) % 7, ((data[0] >> 3) & 7) % 5);
        unitChangeAngle((data[0] >> 6) & 3);
        float value = 0;
        if (unitUnitStringToWorld(text.c_str(), &value)) {
            // What the unit's own format writes must read back, to within its rounding.
            const std::string written = unitWorldToUnitString(value);
            float again = 0;
            if (std::fabs(value) < 1e6f && !unitUnitStringToWorld(written.c_str(), &again)) __builtin_trap();
            if (std::fabs(value) < 1e6f && std::fabs(again - value) > 0.01f * std::fabs(value) + 20) __builtin_trap();
        }
        if (unitUnitStringToAngle(text.c_str(), &value)) unitAngleToUnitString(value);
    });
    return 0;
}
