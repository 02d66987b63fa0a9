/* Stamps, attribute chunks and layers. A stamp is a keyed, reference-counted data block (untracked memory) held in
 * a scene object's stamp array; copies of an object share its blocks. The attribute chunk of an object is the
 * stamp ('attr', 'tutu'); its layer is the stamp ('layr', 'name') holding a NUL-terminated name. A call that
 * allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its declaration
 * says. */
#ifndef DALVEX_STAMPS_H
#define DALVEX_STAMPS_H

#include "dalvex/memory.h"
#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Keys of the attribute chunk and of the layer stamp. */
#define STAMP_ATTR_KEY1 DALVEX_FOURCC('a', 't', 't', 'r')
#define STAMP_ATTR_KEY2 DALVEX_FOURCC('t', 'u', 't', 'u')
#define STAMP_LAYER_KEY1 DALVEX_FOURCC('l', 'a', 'y', 'r')
#define STAMP_LAYER_KEY2 DALVEX_FOURCC('n', 'a', 'm', 'e')

/** New block holding a copy of `length` bytes of `data` (zeros when data is NULL), reference count 0. Freed by
 *  the release of its last reference. */
DALVEX_API STAMP* stampNew(int32_t key1, int32_t key2, const void* data, int32_t length);
/** The block replaces the object's block with the same keys, or is appended; its count goes up by one. */
DALVEX_API void stampSet(GEN3D* object, STAMP* block);
/** stampSet of a new block; returns it. NULL for a NULL object, and, with the object's stamps unchanged, when
 *  memory ran out outside a command (the host's emergency exit answered instead of a raise). */
DALVEX_API STAMP* stampInsert(GEN3D* object, int32_t key1, int32_t key2, const void* data, int32_t length);
/** One new block set on every object of a NULL-terminated array. */
DALVEX_API void stampInsertToArray(GEN3D* const* objects, int32_t key1, int32_t key2, const void* data, int32_t length);
/** The object's block with these keys, or NULL. */
DALVEX_API STAMP* stampFind(const GEN3D* object, int32_t key1, int32_t key2);
/** Payload of the object's block with these keys, or NULL. */
DALVEX_API void* stampGetData(const GEN3D* object, int32_t key1, int32_t key2);
/** Releases the object's block with these keys and removes it from its array; nothing when absent. */
DALVEX_API void stampFree(GEN3D* object, int32_t key1, int32_t key2);
/** Releases one reference of a block (freed at the last). */
DALVEX_API void stampFree2(STAMP* block);
/** When the block is in the object's array: releases it and removes it. */
DALVEX_API void stampFree3(GEN3D* object, STAMP* block);
/** Appends the block without looking for its keys; its count goes up by one. */
DALVEX_API void stampSet2(GEN3D* object, STAMP* block);
/** Appends the source's block with these keys to the destination without a key check; false when the source has
 *  none. */
DALVEX_API bool stampCopy(const GEN3D* source, GEN3D* destination, int32_t key1, int32_t key2);
/** New stamp array (untracked) holding the same blocks, each count up by one; NULL for NULL. */
DALVEX_API STAMP** stampDuplicate(STAMP* const* stamps);
/** Releases and removes every block of the object. */
DALVEX_API void stampFlush(GEN3D* object);
/** A callback of stampTraversal; true stops. */
typedef bool (*StampVisit)(void* user, int32_t key1, int32_t key2, int32_t length, void* payload);
/** Calls `fn` on each block in order until it answers true; returns its last answer (false with no block). */
DALVEX_API bool stampTraversal(GEN3D* object, StampVisit fn, void* user);

/** An attribute chunk: its total size in bytes (header included), its entry count, then the entries. */
typedef struct AttrChunk {
    int32_t size;
    int32_t count;
} AttrChunk;

/** An entry of an attribute chunk: entry size (12 + value size), code, class, then the value. */
typedef struct AttrEntry {
    int32_t size;
    int32_t code;
    int32_t klass;
} AttrEntry;

/** Value size of an attribute code (4 for a code of no known type). */
DALVEX_API int32_t attrGetSizeofType(int32_t code);
/** Type number of an attribute code (3 for a code of no known type). */
DALVEX_API int32_t attrGetOpcodeType(int32_t code);
/** New chunk (tracked; free with Free): a copy of `chunk` without the entries of the class's rivals, with the entry
 *  (code, class) set to the value (the code's value size). `chunk` is freed. */
DALVEX_API AttrChunk* attrAddAttribute(AttrChunk* chunk, int32_t code, int32_t klass, const void* value);
/** Address of the value of (code, class), or NULL. */
DALVEX_API void* attrGetAttributeValue(const AttrChunk* chunk, int32_t code, int32_t klass);
/** Copies the value of (code, class) to `destination` when present; returns whether it was. */
DALVEX_API bool attrUpdtAttributeValue(const AttrChunk* chunk, int32_t code, int32_t klass, void* destination);
/** Whether an entry has the class. */
DALVEX_API bool attrHasClass(const AttrChunk* chunk, int32_t klass);
/** New copy (tracked); NULL for NULL. */
DALVEX_API AttrChunk* attrCopyChunk(const AttrChunk* chunk);
/** Every entry of `other` added in order with attrAddAttribute; returns the result (`chunk` is consumed when
 *  `other` has entries). A NULL chunk gives a copy of `other`. */
DALVEX_API AttrChunk* attrAddChunk(AttrChunk* chunk, const AttrChunk* other);
/** A callback of attrTraversalChunk; true stops. */
typedef bool (*AttrVisit)(AttrChunk* chunk, int32_t code, int32_t klass, void* value, void* user);
/** Calls `fn` on each entry until it answers true; returns whether one did. */
DALVEX_API bool attrTraversalChunk(AttrChunk* chunk, AttrVisit fn, void* user);
/** New copy (tracked) of the object's chunk stored under the keys, or NULL. */
DALVEX_API AttrChunk* attrGetAttribute_GEN3D(const GEN3D* object, int32_t key1, int32_t key2);
/** attrSetAttribute_GEN3DArray on one object. */
DALVEX_API void attrSetAttribute_GEN3D(GEN3D* object, const AttrChunk* chunk, int32_t key1, int32_t key2);
/** Sets the chunk's entries on every object of the array, keeping each object's entries that the chunk neither
 *  holds nor rivals. */
DALVEX_API void attrSetAttribute_GEN3DArray(GEN3D* const* objects, const AttrChunk* chunk, int32_t key1, int32_t key2);
/** Removes the chunk's (code, class) entries from every object of the array. */
DALVEX_API void attrSubAttribute_GEN3DArray(GEN3D* const* objects, const AttrChunk* chunk, int32_t key1, int32_t key2);
/** Moves the attributes common to all members (equal values) from the group's children to the group. */
DALVEX_API void attrInherit(GEN3D* group, GEN3D* const* members);

/** Stores the name as the object's layer, then tells the host that the scene changed. */
DALVEX_API void layerSetName(GEN3D* object, const char* name);
/** Stores the name as the layer of every object of the array, then tells the host once; nothing for NULL. */
DALVEX_API void layerSetShapes(const char* name, GEN3D* const* objects);
/** The object's layer name (owned by its stamp), or NULL. */
DALVEX_API const char* layerGetName(const GEN3D* object);
/** New array of tracked copies of the distinct layer names of the objects, in order of first appearance; NULL when
 *  none. Free each name and the array with Free. */
DALVEX_API char** layerGetLayers(GEN3D* const* objects);
/** Index of the first name equal to `name`, -1 when absent or `name` is NULL. */
DALVEX_API int32_t layerNameIsInList(char* const* names, const char* name);
/** New array of gWindow's shown top-level objects (and, when `shownOnly` is false, the hidden ones) whose layer is
 *  `name` (NULL: those without layer). NULL when none. */
DALVEX_API GEN3D** layerGetShapes(const char* name, bool shownOnly);

DALVEX_END_DECLS

#endif
