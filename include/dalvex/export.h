/* Export and linkage markers shared by every public header of DALVEX. */
#ifndef DALVEX_EXPORT_H
#define DALVEX_EXPORT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/** Marks a function or variable of libdalvex's plain C interface. */
#ifdef DALVEX_BUILDING
#define DALVEX_API __attribute__((visibility("default")))
#else
#define DALVEX_API
#endif

#ifdef __cplusplus
#define DALVEX_BEGIN_DECLS extern "C" {
#define DALVEX_END_DECLS }
#else
#define DALVEX_BEGIN_DECLS
#define DALVEX_END_DECLS
#endif

/** Four-character code: the first character in the most significant byte ('attr' is 0x61747472). */
#define DALVEX_FOURCC(a, b, c, d)                                                                                \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | \
               (uint32_t)(uint8_t)(d)))

#endif
