// Unique object names: a name followed by "#" and a counter when the scene already has it twice.
#include <cstdio>
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/messages.h"
#include "runtime/message_ids.h"

namespace {

// The name field holds 22 characters and a NUL.
constexpr std::size_t kNameLength = sizeof(GEN3D::name) - 1;

char uniqueName[kNameLength + 1];
int32_t suffixCounter = 0;

std::size_t nameLength(const GEN3D& object) {
    return strnlen(object.name, sizeof object.name);
}

bool sameName(const GEN3D& a, const GEN3D& b) {
    const std::size_t length = nameLength(a);
    return length == nameLength(b) && std::memcmp(a.name, b.name, length) == 0;
}

// Writes base (cut to leave room for the suffix) and the suffix into the result.
const char* compose(const char* base, std::size_t baseLength, const char* suffix) {
    const std::size_t suffixLength = std::strlen(suffix);
    const std::size_t room = kNameLength - suffixLength;
    if (baseLength > room) baseLength = room;
    std::memcpy(uniqueName, base, baseLength);
    std::memcpy(uniqueName + baseLength, suffix, suffixLength + 1);
    return uniqueName;
}

}  // namespace

const char* ioGetUniqueName(GEN3D* const* objects, const GEN3D* object) {
    if (object == nullptr) return compose("", 0, "");
    if (objects == nullptr || objects[0] == nullptr) return compose(object->name, nameLength(*object), "");
    int32_t sharing = 0;
    for (GEN3D* const* other = objects; *other != nullptr && sharing < 2; ++other) {
        if (sameName(**other, *object)) ++sharing;
    }
    const char* base = object->name;
    std::size_t baseLength = nameLength(*object);
    if (baseLength == 0) {
        const bool curve = (object->flags & GEN3D_CURVE) != 0;
        base = msgGetMessage(curve ? dalvex::kUnnamedCurve : dalvex::kUnnamedObject);
        baseLength = std::strlen(base);
    }
    char suffix[16] = "";
    if (sharing >= 2) std::snprintf(suffix, sizeof suffix, "#%d", static_cast<int>(suffixCounter++));
    return compose(base, baseLength, suffix);
}
