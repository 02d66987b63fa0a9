/* General containers: NULL-terminated pointer arrays, chunked lists whose cells never move, sorted sets that
 * number their records in order of first insertion, and trees walked with a cursor. All take their memory from the
 * tracked family (Alloc, Realloc, Free): a container made during a command belongs to that command's table unless
 * it is made inside a safe bracket. Any call that allocates can raise. */
#ifndef DALVEX_CONTAINERS_H
#define DALVEX_CONTAINERS_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- pointer arrays
 * An array is one block of pointers ended by a NULL entry. NULL is the empty array; an array holds no NULL entry
 * and is never stored empty. Arrays are freed with Free. */

/** Number of entries before the terminator; 0 for NULL. */
DALVEX_API int32_t arraySize(void* const* array);
/** Appends p (nothing when p is NULL); returns the array, which may have moved. */
DALVEX_API void** arrayAddEntry(void** array, void* p);
/** Removes the first entry equal to p; returns the array, which may have moved, or NULL (the array freed) when
 *  no entry remains. An absent p leaves the entries as they are. NULL array: NULL. */
DALVEX_API void** arraySubEntry(void** array, void* p);
/** New array of the entries of a, in order, that are not in b. NULL when none remain or a is NULL; a copy of a
 *  when b is NULL. */
DALVEX_API void** arrayDiff(void* const* a, void* const* b);
/** Index of the first entry equal to p; -1 when absent or when the array or p is NULL. */
DALVEX_API int32_t arrayGetIndex(void* const* array, const void* p);
/** Whether p is an entry; false for a NULL array or NULL p. */
DALVEX_API bool arrayIsInArray(void* const* array, const void* p);
/** New array with the same entries; NULL for NULL. */
DALVEX_API void** arrayCopy(void* const* array);
/** Appends every entry of b to a, in order; returns a, which may have moved. b NULL: a. a NULL: a copy of b. a
 *  and b may be the same array, which then holds its entries twice. */
DALVEX_API void** arrayAddArray(void** a, void* const* b);
/** Removes from a, for each entry of b, the first remaining entry equal to it; returns a (it may have moved) or
 *  NULL when none remain (a freed). b NULL: a. a NULL: NULL. a and b may be the same array: the result is NULL. */
DALVEX_API void** arraySubArray(void** a, void* const* b);
/** Whether a and b hold the same entries, multiplicity and order ignored. */
DALVEX_API bool arrayEqual(void* const* a, void* const* b);
/** Reverses the entries in place. */
DALVEX_API void arrayReverse(void** array);
/** New array of the first n pointers of a plain vector (NULL pointers skipped); NULL when none. */
DALVEX_API void** ListToArray(int32_t n, void* const* pointers);
/** Frees every entry with Free, then the array. */
DALVEX_API void arrayFreeArray(void** array);
/** A function called with each entry of an array. */
typedef void (*ArrayEntryFunc)(void* entry);
/** Calls fn(entry) for each entry in order. */
DALVEX_API void arrayFunc(void* const* array, ArrayEntryFunc fn);

/* ---------------------------------------------------------------- chunked lists
 * A list is a chain of chunks, each one block: this header, then room for `cellsPerChunk` cells. Cells are zero
 * filled, handed out in order, never moved and never freed one by one, so pointers to them stay valid until
 * listFree. In the first chunk (the list itself) every field is meaningful; in later chunks only `used` and
 * `next`. */
/** A chunk of a chunked list; the first chunk is the list. Made by listNew, freed with listFree. */
typedef struct LIST {
    int32_t used;          /**< cells used in this chunk */
    int32_t cellsPerChunk; /**< cells per chunk */
    int32_t cellSize;      /**< bytes per cell */
    int32_t fullChunks;    /**< chunks filled up */
    void* user;            /**< the caller's pointer (listGetFirst, listSetFirst) */
    struct LIST* next;     /**< next chunk, or NULL */
    struct LIST* last;     /**< last chunk */
} LIST;

/** A function called with each cell of a list and a caller's value. */
typedef void (*ListCellFunc)(void* cell, void* user);
/** A test of a cell of a list. */
typedef bool (*ListCellTest)(void* cell, void* user);

/** New empty list of cells of cellSize bytes, cellsPerChunk to a chunk (both at least 1). Freed with listFree. */
DALVEX_API LIST* listNew(int32_t cellSize, int32_t cellsPerChunk);
/** The next free cell (zero filled); a new chunk is appended when the last one is full. */
DALVEX_API void* listAddCell(LIST* list);
/** Number of cells handed out. */
DALVEX_API int32_t listGetNumOfCells(const LIST* list);
/** Calls fn(cell, user) for every cell in order. */
DALVEX_API void listTraversal(LIST* list, ListCellFunc fn, void* user);
/** Whether test(cell, user) is true for a cell; stops at the first such cell. */
DALVEX_API bool listExist(LIST* list, ListCellTest test, void* user);
/** The caller's pointer kept in the list. */
DALVEX_API void* listGetFirst(const LIST* list);
/** Sets the caller's pointer kept in the list. */
DALVEX_API void listSetFirst(LIST* list, void* user);
/** Frees every chunk. NULL does nothing. */
DALVEX_API void listFree(LIST* list);

/* ---------------------------------------------------------------- sorted sets
 * A set of records of one size kept in the order of a comparison. Each record is numbered 0, 1, 2 ... in order
 * of first insertion; the number never changes. */
/** A sorted set (opaque). Made by dichoNew, freed with dichoClose. */
typedef struct DICHO DICHO;

/** Compares a stored record with a new one: negative, 0 or positive as the stored record orders before, equal to
 *  or after the new one. */
typedef int32_t (*DichoCompare)(const void* stored, const void* candidate);

/** New empty set of records of recordSize bytes. growthStep is the caller's estimate of the set's growth; the
 *  storage grows geometrically whatever it is. Freed by dichoClose. */
DALVEX_API DICHO* dichoNew(int32_t recordSize, int32_t growthStep, DichoCompare compare);
/** The number of the stored record equal to record; else a copy of record is stored and its new number
 *  returned. */
DALVEX_API int32_t dichoInsert(DICHO* set, const void* record);
/** Frees the set and returns one new block holding its records in number order (NULL when empty; freed with
 *  Free); writes the record count to *count when count is not NULL. */
DALVEX_API void* dichoClose(DICHO* set, int32_t* count);

/* ---------------------------------------------------------------- trees
 * A tree of zero-filled elements of one size, walked with a cursor. A new son always becomes the first son of
 * its father. Moves return the element of the new cursor, or NULL, leaving the cursor where it was, when the move
 * is impossible. */

/** A node of a tree. */
typedef struct TREENODE {
    struct TREENODE* nextBrother;
    struct TREENODE* previousBrother;
    struct TREENODE* firstSon;
    struct TREENODE* father;
    uint8_t depth; /**< 0 at the root */
    void* element; /**< the element: a zero-filled block of the tree's element size */
} TREENODE;

/** Called with an element just before it is freed. */
typedef void (*TreeElementFunc)(void* element);

/** A tree. */
typedef struct TREE {
    int32_t elementSize;
    int32_t nodeCount;
    int32_t maxDepth;         /**< recorded greatest depth */
    TreeElementFunc callback; /**< or NULL */
    TREENODE* cursor;         /**< NULL once the tree is empty */
    TREENODE* lastMade;       /**< NULL once deleted */
    TREENODE* root;           /**< NULL once the tree is empty */
} TREE;

/** A test of the cursor for treeUnfold, with the caller's value. */
typedef bool (*TreePredicate)(TREE* tree, intptr_t user);
/** Places an element among its brothers: true when `element` goes before `brother`. */
typedef bool (*TreeOrdered)(const void* brother, const void* element);

/** New tree holding a root element (depth 0), which is the cursor and the last made node. Freed by treeFree. */
DALVEX_API TREE* treeNew(int32_t elementSize, TreeElementFunc callback);
/** New element as first son of the cursor; it becomes the last made node, the cursor stays. NULL on an empty
 *  tree. */
DALVEX_API void* treeCreateSoon(TREE* tree);
/** New element as first son of the cursor's father; the cursor moves to it. NULL at the root. */
DALVEX_API void* treeCreateBrother(TREE* tree);
/** Cursor to the root. */
DALVEX_API void* treeGoOnRoot(TREE* tree);
/** Cursor to the last made node. */
DALVEX_API void* treeGoOnLastMakedElement(TREE* tree);
/** Cursor to its father. */
DALVEX_API void* treeGoOnFather(TREE* tree);
/** Cursor to its first son. */
DALVEX_API void* treeGoOnFirstSoon(TREE* tree);
/** Cursor to its previous brother. */
DALVEX_API void* treeGoOnPreviousBrother(TREE* tree);
/** Cursor to its next brother. */
DALVEX_API void* treeGoOnNextBrother(TREE* tree);
/** Cursor to the node whose element is `element`. NULL element or not found: NULL, the cursor then at the
 *  root. */
DALVEX_API void* treeGoOnElement(TREE* tree, const void* element);
/** One step of a pre-order walk: to the first son when there is one and predicate(tree, user) is true, else to
 *  the next brother, else to the next brother of the nearest father that has one. NULL when the walk is back at
 *  the root (the cursor is then the root). */
DALVEX_API void* treeUnfold(TREE* tree, TreePredicate predicate, intptr_t user);
/** Predicate for treeUnfold: true when the cursor's depth is not `depth`. -1 gives a full walk; k a walk that
 *  does not go below depth k. */
DALVEX_API bool treeDepthMethod(TREE* tree, intptr_t depth);
/** The cursor's element. */
DALVEX_API void* treeGetCurrentElement(TREE* tree);
/** The cursor's node. */
DALVEX_API TREENODE* treeGetCurrentElementPtr(TREE* tree);
/** The cursor's depth; -1 on an empty tree. */
DALVEX_API int32_t treeGetElementDepth(TREE* tree);
/** Whether the cursor has a son. */
DALVEX_API bool treeHaveSoon(TREE* tree);
/** Whether the cursor has a next brother. */
DALVEX_API bool treeHaveNextBrother(TREE* tree);
/** Whether the cursor has a previous brother. */
DALVEX_API bool treeHavePreviousBrother(TREE* tree);
/** The recorded greatest depth. */
DALVEX_API int32_t treeMaxDepth(TREE* tree);
/** Recomputes the greatest depth from the nodes; returns it. The cursor stays. */
DALVEX_API int32_t treeUpdateMaxDepth(TREE* tree);
/** Deletes the cursor's node and its subtree, passing each element to the callback before freeing it (sons
 *  before their father). The cursor moves to the deleted node's previous brother, else to its father; deleting
 *  the root empties the tree. Returns the new cursor's element, NULL when the tree is empty. */
DALVEX_API void* treeDeleteElement(TREE* tree);
/** Deletes every node, then frees the tree. NULL does nothing. */
DALVEX_API void treeFree(TREE* tree);
/** Moves the element's node among its brothers to just before the first other brother b for which
 *  ordered(b's element, element) is true, to the end when none. The cursor stays. */
DALVEX_API void treeSortElement(TREE* tree, void* element, TreeOrdered ordered);
/** Copies the subtree of element src (elements copied byte for byte) as a son of element dst, keeping its shape,
 *  each copy sorted among its brothers with treeSortElement. False when src or dst is not in the tree; dst must
 *  not lie in the copied subtree. The cursor stays. */
DALVEX_API bool treeCopyFamily(TREE* tree, void* src, void* dst, TreeOrdered ordered);
/** treeCopyFamily, then deletion of the source subtree. The cursor stays unless it lay in that subtree; it then
 *  moves as treeDeleteElement says. */
DALVEX_API bool treeMoveFamily(TREE* tree, void* src, void* dst, TreeOrdered ordered);
/** New tree with every node copied in pre-order and sorted among its brothers; its cursor is the copy of the old
 *  cursor. The old tree is freed without calling its callback. */
DALVEX_API TREE* treeSort(TREE* tree, TreeOrdered ordered);

DALVEX_END_DECLS

#endif
