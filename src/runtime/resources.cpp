// Text resources of type "QUEL": files <module>/QUEL/<name>, found without regard to case.
#include "dalvex/resources.h"

#include <cstring>

#include "dalvex/files.h"
#include "dalvex/host.h"
#include "platform/platform.h"
#include "runtime/resource_files.h"

namespace dalvex {
namespace {

constexpr const char* kResourceType = "QUEL";

// The resource's file in one module, when it is there and readable; its size in size.
bool resourceIn(DVX_MODULE module, const char* name, char* path, std::size_t capacity, int64_t& size) {
    if (module == nullptr || *module == '\0' || name == nullptr || *name == '\0') return false;
    char wanted[platform::kPathCapacity];
    const int written = std::snprintf(wanted, sizeof wanted, "%s/%s/%s", module, kResourceType, name);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof wanted) return false;
    return platform::existingPath(wanted, path, capacity) && platform::fileSize(path, size);
}

bool findResourceSized(const char* name, char* path, std::size_t capacity, int64_t& size) {
    if (resourceIn(hInstZorvi, name, path, capacity, size)) return true;
    const TOOLRECORD* tool = currentTool();
    return tool != nullptr && resourceIn(tool->instance, name, path, capacity, size);
}

}  // namespace

const TOOLRECORD* currentTool() {
    if (gTargetContext == nullptr || _DVEX_extFindToolById == nullptr) return nullptr;
    return _DVEX_extFindToolById(gTargetContext->toolId);
}

bool findResource(const char* name, char* path, std::size_t capacity) {
    int64_t size = 0;
    return findResourceSized(name, path, capacity, size);
}

}  // namespace dalvex

using namespace dalvex;

int32_t rsrcGetResourceSize(const char* name) {
    char path[platform::kPathCapacity];
    int64_t size = 0;
    if (!findResourceSized(name, path, sizeof path, size) || size > INT32_MAX) return 0;
    return static_cast<int32_t>(size);
}

char* rsrcGetResource(const char* name) {
    char path[platform::kPathCapacity];
    return findResource(name, path, sizeof path) ? ioGetFileContent(path) : nullptr;
}

char* rsrcGotoNextLine(const char* text) {
    if (text == nullptr) return nullptr;
    const char* c = text + std::strcspn(text, "\r\n");
    if (*c == '\0') return nullptr;
    ++c;
    if (*c == '\r' || *c == '\n') ++c;
    return *c == '\0' ? nullptr : const_cast<char*>(c);
}

const uint8_t* rsrcGetInt(const void* source, int32_t* destination) {
    const auto* bytes = static_cast<const uint8_t*>(source);
    *destination = static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                                        (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]});
    return bytes + 4;
}
