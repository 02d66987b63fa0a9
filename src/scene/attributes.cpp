// Attribute chunks: entries (code, class, value) with value sizes from a fixed table of codes, and classes that
// exclude their rivals. A chunk is one block: total size, entry count, then the entries.
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/stamps.h"
#include "dalvex/system.h"
#include "garbymgr/scratch.h"
#include "scene/mesh.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

constexpr int32_t fourcc(const char (&s)[5]) {
    return DALVEX_FOURCC(s[0], s[1], s[2], s[3]);
}

struct AttrTypeRow {
    int32_t type, size;
    int32_t codes[14];
};

constexpr AttrTypeRow kTypes[] = {
    {5, 12, {fourcc("ambi"), fourcc("colo"), fourcc("col1"), fourcc("col2"), fourcc("trsp")}},
    {3,
     4,
     {fourcc("enum"), fourcc("enu1"), fourcc("enu2"), fourcc("enu3"), fourcc("enu4"), fourcc("enu5"), fourcc("enu6"),
      fourcc("enu7"), fourcc("enu8"), fourcc("enu9")}},
    {2,
     4,
     {fourcc("spec"), fourcc("diff"), fourcc("hilt"), fourcc("refl"), fourcc("refr"), fourcc("cash"), fourcc("resh"),
      fourcc("scl1"), fourcc("prtb"), fourcc("bias"), fourcc("freq"), fourcc("shaw"), fourcc("fov "), fourcc("asmo")}},
    {0, 12, {fourcc("scl3"), fourcc("trsl")}},
    {1, 12, {fourcc("rota")}},
    {6, 4, {fourcc("date")}},
    {4, 20, {fourcc("strg")}},
};

// Classes of which an object holds at most one per group.
constexpr int32_t kClassGroups[][3] = {
    {fourcc("GENE"), 0, 0},
    {fourcc("WOOD"), fourcc("MARB"), 0},
    {fourcc("ALGO"), 0, 0},
    {fourcc("LIGT"), fourcc("CAME"), fourcc("RNDR")},
    {fourcc("Q3DL"), fourcc("Q3DC"), fourcc("Q3DS")},
};

const AttrTypeRow* rowOf(int32_t code) {
    for (const AttrTypeRow& row : kTypes)
        for (int32_t c : row.codes)
            if (c != 0 && c == code) return &row;
    return nullptr;
}

bool rivals(int32_t a, int32_t b) {
    if (a == b) return false;
    for (const auto& group : kClassGroups) {
        bool hasA = false, hasB = false;
        for (int32_t c : group) {
            if (c == 0) continue;
            hasA = hasA || c == a;
            hasB = hasB || c == b;
        }
        if (hasA && hasB) return true;
    }
    return false;
}

const unsigned char* bytesOf(const AttrChunk* chunk) {
    return reinterpret_cast<const unsigned char*>(chunk);
}

// Walks the entries of a chunk, never beyond its stated size.
template <typename Fn>
bool eachEntry(const AttrChunk* chunk, Fn&& fn) {
    if (chunk == nullptr) return false;
    int32_t offset = static_cast<int32_t>(sizeof(AttrChunk));
    for (int32_t k = 0; k < chunk->count; ++k) {
        if (offset + static_cast<int32_t>(sizeof(AttrEntry)) > chunk->size) break;
        const auto* entry = reinterpret_cast<const AttrEntry*>(bytesOf(chunk) + offset);
        if (entry->size < static_cast<int32_t>(sizeof(AttrEntry)) || offset + entry->size > chunk->size) break;
        if (fn(*entry)) return true;
        offset += entry->size;
    }
    return false;
}

const AttrEntry* findEntry(const AttrChunk* chunk, int32_t code, int32_t klass) {
    const AttrEntry* found = nullptr;
    eachEntry(chunk, [&](const AttrEntry& e) {
        if (e.code != code || e.klass != klass) return false;
        found = &e;
        return true;
    });
    return found;
}

bool hasRivalOf(const AttrChunk* chunk, int32_t klass) {
    return eachEntry(chunk, [klass](const AttrEntry& e) { return rivals(e.klass, klass); });
}

AttrChunk* emptyChunk() {
    auto* chunk = static_cast<AttrChunk*>(Alloc(1, sizeof(AttrChunk)));
    chunk->size = sizeof(AttrChunk);
    chunk->count = 0;
    return chunk;
}

// Appends an entry (its value of the code's size) to a chunk; returns the grown chunk.
AttrChunk* appendEntry(AttrChunk* chunk, int32_t code, int32_t klass, const void* value) {
    const int32_t valueSize = attrGetSizeofType(code);
    const int32_t entrySize = static_cast<int32_t>(sizeof(AttrEntry)) + valueSize;
    const int32_t at = chunk->size;
    chunk = static_cast<AttrChunk*>(Realloc(chunk, at + entrySize));
    auto* entry = reinterpret_cast<AttrEntry*>(reinterpret_cast<unsigned char*>(chunk) + at);
    entry->size = entrySize;
    entry->code = code;
    entry->klass = klass;
    auto* bytes = reinterpret_cast<unsigned char*>(entry + 1);
    if (value != nullptr)
        std::memcpy(bytes, value, static_cast<size_t>(valueSize));
    else
        std::memset(bytes, 0, static_cast<size_t>(valueSize));
    chunk->size = at + entrySize;
    ++chunk->count;
    return chunk;
}

const void* valueOf(const AttrEntry& e) {
    return &e + 1;
}

// A new chunk of the entries of `chunk` that `keep` accepts.
template <typename Keep>
AttrChunk* filtered(const AttrChunk* chunk, Keep&& keep) {
    AttrChunk* result = emptyChunk();
    eachEntry(chunk, [&](const AttrEntry& e) {
        if (keep(e)) result = appendEntry(result, e.code, e.klass, valueOf(e));
        return false;
    });
    return result;
}

// The object's chunk, or NULL when it has none or its stamp cannot hold the size the chunk states (the stamp's
// bytes are the host's and may be anything).
const AttrChunk* chunkOf(const GEN3D* object, int32_t key1, int32_t key2) {
    const STAMP* block = stampFind(object, key1, key2);
    if (block == nullptr || block->length < static_cast<int32_t>(sizeof(AttrChunk))) return nullptr;
    const auto* chunk = reinterpret_cast<const AttrChunk*>(block->payload);
    if (chunk->size < static_cast<int32_t>(sizeof(AttrChunk)) || chunk->size > block->length) return nullptr;
    return chunk;
}

// A new stamp block holding the chunk, recorded in the current table like any working block until the change
// commits, so that a raise before then leaves nothing behind.
STAMP* stagedStamp(const AttrChunk* chunk, int32_t key1, int32_t key2) {
    auto* block = static_cast<STAMP*>(Alloc(1, static_cast<int32_t>(sizeof(STAMP)) + chunk->size));
    if (block == nullptr) return nullptr;
    block->key1 = key1;
    block->key2 = key2;
    block->length = chunk->size;
    block->created = devClock();
    block->refCount = 0;
    std::memcpy(block->payload, chunk, static_cast<size_t>(chunk->size));
    return block;
}

void store(GEN3D* object, const AttrChunk* chunk, int32_t key1, int32_t key2) {
    stampInsert(object, key1, key2, chunk, chunk->size);
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

int32_t attrGetSizeofType(int32_t code) {
    const AttrTypeRow* row = rowOf(code);
    return row ? row->size : 4;
}

int32_t attrGetOpcodeType(int32_t code) {
    const AttrTypeRow* row = rowOf(code);
    return row ? row->type : 3;
}

AttrChunk* attrAddAttribute(AttrChunk* chunk, int32_t code, int32_t klass, const void* value) {
    AttrChunk* result = filtered(chunk, [klass](const AttrEntry& e) { return !rivals(e.klass, klass); });
    Free(chunk);
    if (const AttrEntry* present = findEntry(result, code, klass)) {
        auto* bytes = const_cast<unsigned char*>(static_cast<const unsigned char*>(valueOf(*present)));
        const int32_t size = present->size - static_cast<int32_t>(sizeof(AttrEntry));
        if (value != nullptr) std::memcpy(bytes, value, static_cast<size_t>(size));
        return result;
    }
    return appendEntry(result, code, klass, value);
}

void* attrGetAttributeValue(const AttrChunk* chunk, int32_t code, int32_t klass) {
    const AttrEntry* e = findEntry(chunk, code, klass);
    return e ? const_cast<void*>(valueOf(*e)) : nullptr;
}

bool attrUpdtAttributeValue(const AttrChunk* chunk, int32_t code, int32_t klass, void* destination) {
    const AttrEntry* e = findEntry(chunk, code, klass);
    if (e == nullptr || destination == nullptr) return false;
    std::memcpy(destination, valueOf(*e), static_cast<size_t>(e->size) - sizeof(AttrEntry));
    return true;
}

bool attrHasClass(const AttrChunk* chunk, int32_t klass) {
    return eachEntry(chunk, [klass](const AttrEntry& e) { return e.klass == klass; });
}

AttrChunk* attrCopyChunk(const AttrChunk* chunk) {
    if (chunk == nullptr) return nullptr;
    if (chunk->size < static_cast<int32_t>(sizeof(AttrChunk))) return emptyChunk();  // a header that says nothing
    auto* copy = static_cast<AttrChunk*>(Alloc(1, chunk->size));
    std::memcpy(copy, chunk, static_cast<size_t>(chunk->size));
    return copy;
}

AttrChunk* attrAddChunk(AttrChunk* chunk, const AttrChunk* other) {
    if (chunk == nullptr) return attrCopyChunk(other);
    eachEntry(other, [&](const AttrEntry& e) {
        chunk = attrAddAttribute(chunk, e.code, e.klass, valueOf(e));
        return false;
    });
    return chunk;
}

bool attrTraversalChunk(AttrChunk* chunk, AttrVisit fn, void* user) {
    if (fn == nullptr) return false;
    return eachEntry(
        chunk, [&](const AttrEntry& e) { return fn(chunk, e.code, e.klass, const_cast<void*>(valueOf(e)), user); });
}

AttrChunk* attrGetAttribute_GEN3D(const GEN3D* object, int32_t key1, int32_t key2) {
    return attrCopyChunk(chunkOf(object, key1, key2));
}

void attrSetAttribute_GEN3D(GEN3D* object, const AttrChunk* chunk, int32_t key1, int32_t key2) {
    GEN3D* one[2] = {object, nullptr};
    attrSetAttribute_GEN3DArray(one, chunk, key1, key2);
}

void attrSetAttribute_GEN3DArray(GEN3D* const* objects, const AttrChunk* chunk, int32_t key1, int32_t key2) {
    if (chunk == nullptr || objects == nullptr || chunk->size < static_cast<int32_t>(sizeof(AttrChunk))) return;
    // The objects change all together or not at all: every block is made and every stamp array given room
    // before the first object changes, and the change itself allocates nothing.
    const int32_t count = entryCount(objects);
    Scratch<STAMP*> blocks(static_cast<size_t>(count), nullptr);
    STAMP* shared = nullptr;
    bool complete = true;
    for (int32_t i = 0; i < count && complete; ++i) {
        GEN3D* object = objects[i];
        const AttrChunk* current = chunkOf(object, key1, key2);
        // An entry the new chunk neither holds (as the same code and class) nor rivals must survive: such objects
        // get a chunk of their own. The decision is by (code, class) pair, so ('colo', 'GENE') beside
        // ('colo', 'WOOD') is kept.
        const bool keepsOwn = eachEntry(current, [&](const AttrEntry& e) {
            return findEntry(chunk, e.code, e.klass) == nullptr && !hasRivalOf(chunk, e.klass);
        });
        if (!keepsOwn) {
            if (shared == nullptr) shared = stagedStamp(chunk, key1, key2);
            blocks[i] = shared;
        } else {
            AttrChunk* merged = attrCopyChunk(chunk);
            eachEntry(current, [&](const AttrEntry& e) {
                if (findEntry(chunk, e.code, e.klass) == nullptr && !hasRivalOf(chunk, e.klass))
                    merged = appendEntry(merged, e.code, e.klass, valueOf(e));
                return false;
            });
            blocks[i] = merged != nullptr ? stagedStamp(merged, key1, key2) : nullptr;
            Free(merged);
        }
        complete = blocks[i] != nullptr && reserveStamp(*object, key1, key2);
    }
    if (!complete) {
        // Only an untracked request that failed with no table current gets here: nothing has changed.
        for (int32_t i = 0; i < count; ++i)
            if (blocks[i] != nullptr && blocks[i] != shared) Free(blocks[i]);
        Free(shared);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The blocks now belong to the objects, whichever table was current.
        if (blocks[i]->refCount == 0) garbyValid(blocks[i], gGarbage, nullptr);
        placeReservedStamp(*objects[i], blocks[i]);
    }
}

void attrSubAttribute_GEN3DArray(GEN3D* const* objects, const AttrChunk* chunk, int32_t key1, int32_t key2) {
    if (chunk == nullptr || objects == nullptr) return;
    for (GEN3D* object : entries(objects)) {
        const AttrChunk* current = chunkOf(object, key1, key2);
        if (current == nullptr) continue;
        // Decided by (code, class) pair: removing ('colo', 'GENE') leaves ('colo', 'WOOD') in place.
        const bool keepsSome =
            eachEntry(current, [&](const AttrEntry& e) { return findEntry(chunk, e.code, e.klass) == nullptr; });
        if (!keepsSome) {
            // Nothing is left: the object keeps no attribute stamp at all.
            stampFree(object, key1, key2);
            continue;
        }
        AttrChunk* rest =
            filtered(current, [&](const AttrEntry& e) { return findEntry(chunk, e.code, e.klass) == nullptr; });
        store(object, rest, key1, key2);
        Free(rest);
    }
}

void attrInherit(GEN3D* group, GEN3D* const* members) {
    const int32_t n = entryCount(members);
    if (group == nullptr || n < 2) return;
    for (GEN3D* member : entries(members))
        if (chunkOf(member, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2) == nullptr) return;
    const AttrChunk* first = chunkOf(members[0], STAMP_ATTR_KEY1, STAMP_ATTR_KEY2);
    AttrChunk* common = filtered(first, [&](const AttrEntry& e) {
        const size_t size = static_cast<size_t>(attrGetSizeofType(e.code));
        for (int32_t k = 1; k < n; ++k) {
            const AttrEntry* other = findEntry(chunkOf(members[k], STAMP_ATTR_KEY1, STAMP_ATTR_KEY2), e.code, e.klass);
            if (other == nullptr || other->size != e.size || std::memcmp(valueOf(*other), valueOf(e), size) != 0)
                return false;
        }
        return true;
    });
    if (common->count > 0) {
        int32_t count = 0, room = 0;
        GEN3D** kids = nullptr;
        for (GEN3D* child : children(*group)) kids = appendObject(kids, count, room, child);
        attrSubAttribute_GEN3DArray(kids, common, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2);
        Free(kids);
        store(group, common, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2);
    }
    Free(common);
}
