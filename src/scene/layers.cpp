// Layers: an object's layer is the name held in its ('layr', 'name') stamp.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/stamps.h"
#include "scene/hash_index.h"
#include "scene/mesh.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

// Keeps layers as plain names stamped on objects: writing a layer stores the text in the object's
// stamp, and every query reads it back through layerGetName, so no separate layer table exists.
// The stored length counts the terminator, which layerGetName insists on finding inside the block.
// Both setters call _DVEX_dataInvalScene after stamping. A null name stamps nothing, yet in a
// query it stands for objects without a layer.
void storeName(GEN3D* object, const char* name) {
    if (object == nullptr || name == nullptr) return;
    stampInsert(object, STAMP_LAYER_KEY1, STAMP_LAYER_KEY2, name, static_cast<int32_t>(std::strlen(name) + 1));
}

// Going through unsigned char gives bytes above 127 the same hash whether char is signed or not;
// the product wraps modulo 2^64.
uint64_t nameHash(const char* s) {
    uint64_t h = 1469598103934665603ULL;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ULL;
    return h;
}

bool sameLayer(const GEN3D* object, const char* name) {
    const char* layer = layerGetName(object);
    if (name == nullptr) return layer == nullptr;
    return layer != nullptr && std::strcmp(layer, name) == 0;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

void layerSetName(GEN3D* object, const char* name) {
    storeName(object, name);
    _DVEX_dataInvalScene();
}

// The scene call comes once after the last object, not once per object; a null array returns
// before it.
void layerSetShapes(const char* name, GEN3D* const* objects) {
    if (objects == nullptr) return;
    for (GEN3D* object : entries(objects)) storeName(object, name);
    _DVEX_dataInvalScene();
}

// The result points into the object's stamp, not to a copy, so it lasts no longer than that block.
const char* layerGetName(const GEN3D* object) {
    const STAMP* block = stampFind(object, STAMP_LAYER_KEY1, STAMP_LAYER_KEY2);
    if (block == nullptr || block->length <= 0) return nullptr;
    // A name that lost its terminator is never read past its block.
    if (std::memchr(block->payload, '\0', static_cast<size_t>(block->length)) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(block->payload);
}

char** layerGetLayers(GEN3D* const* objects) {
    int32_t count = 0, room = 0;
    char** names = nullptr;
    // Names already listed, by hash of their text; equal hashes are confirmed on the text.
    scene::KeyIndex seen(entryCount(objects) + 1);
    for (GEN3D* object : entries(objects)) {
        const char* name = layerGetName(object);
        if (name == nullptr) continue;
        const uint64_t h = nameHash(name);
        bool listed = false;
        // A hash hit only triggers the scan; the scan compares every listed name, because two
        // different names may share a hash.
        if (seen.find(h) >= 0)
            for (int32_t k = 0; k < count && !listed; ++k) listed = std::strcmp(names[k], name) == 0;
        if (listed) continue;
        seen.insert(h, count);
        const size_t length = std::strlen(name) + 1;
        // Each name gets its own block, so the list does not depend on the stamps it was read
        // from.
        char* copy = static_cast<char*>(Alloc(static_cast<int32_t>(length), 1));
        std::memcpy(copy, name, length);
        names = reinterpret_cast<char**>(
            appendObject(reinterpret_cast<GEN3D**>(names), count, room, reinterpret_cast<GEN3D*>(copy)));
    }
    seen.release();
    return reinterpret_cast<char**>(finishObjectArray(reinterpret_cast<GEN3D**>(names), count));
}

int32_t layerNameIsInList(char* const* names, const char* name) {
    if (name == nullptr || names == nullptr) return -1;
    for (int32_t i = 0; names[i] != nullptr; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}

// Shown objects come first, then hidden ones unless shownOnly is set, each group in scene order:
// with A hidden and B and C shown, the result is B, C, A.
GEN3D** layerGetShapes(const char* name, bool shownOnly) {
    const WINDOW* window = gWindow;
    if (window == nullptr) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** result = nullptr;
    // The scene is filtered here, not through winGetScene, whose kept array a caller may still hold.
    for (GEN3D* object : entries(window->scene))
        if ((object->flags & GEN3D_SHOWN) != 0 && sameLayer(object, name))
            result = appendObject(result, count, room, object);
    if (!shownOnly)
        for (GEN3D* object : entries(window->scene))
            if ((object->flags & GEN3D_SHOWN) == 0 && sameLayer(object, name))
                result = appendObject(result, count, room, object);
    return finishObjectArray(result, count);
}
