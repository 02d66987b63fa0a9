/* String helpers shared by the libraries and the host: bounded and tracked copies, four-character codes as text,
 * menu and Macintosh text clean-up, and a search in a strided array. A call that allocates raises when memory runs
 * out (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_STRINGS_H
#define DALVEX_STRINGS_H

#include "dalvex/export.h"

DALVEX_BEGIN_DECLS

/** Copies the first min(length, max) characters of the source and a NUL: up to max + 1 bytes are written.
 *  Returns the destination. */
DALVEX_API char* strcpymax(char* destination, const char* source, int32_t max);

/** A tracked copy of the text (freed with Free); NULL gives a new empty text. Raises when memory runs out. */
DALVEX_API char* dumpstr(const char* text);

/** Appends each of the texts that follow, up to a NULL argument, to a tracked text (NULL: a new one), growing it
 *  with Realloc. Returns the text, which may have moved; the caller frees it with Free. */
DALVEX_API char* strcatvar(char* text, ...);

/** The characters of a four-character code, most significant byte first, each of the first three left out when
 *  it is 0. The result lies in the next of four rotating static buffers: it stays valid during the next three
 *  calls. */
DALVEX_API const char* FDCTypeToString(int32_t code);

/** The text without its "&" characters, in one buffer owned by the library, valid until the next call. NULL
 *  gives the empty text. Raises when memory runs out. */
DALVEX_API const char* StripMenuAccelerator(const char* text);

/** Cleans a Macintosh text in place: "|" becomes a line feed and the codes 136, 142-144, 148, 153, 157 and 158
 *  become a, e, e, e, i, o, u, u. Returns the text's length (0 for NULL). */
DALVEX_API int32_t TranslateMacHyph(char* text);

/** Tells whether an element of a strided array matches a key. */
typedef bool (*ExistPredicate)(const void* key, const void* element);

/** Index of the first of count elements (at array + i x stride bytes) for which the predicate answers true; -1
 *  when none does. */
DALVEX_API int32_t Exist(const void* key, const void* array, int32_t count, int32_t stride, ExistPredicate predicate);

DALVEX_END_DECLS

#endif
