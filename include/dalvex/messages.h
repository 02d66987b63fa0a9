/* Numbered messages and languages. Every text the libraries show, raise or store as an error is a MessageId:
 * (number << 8) | kind, with the pin mark 0x10 on texts that are never evicted. Texts come from message files in
 * the host's module (resources of type "QUEL"), from the current tool's own file, or from memory, and are kept
 * in a cache of 200 slots. */
#ifndef DALVEX_MESSAGES_H
#define DALVEX_MESSAGES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Kinds of message: bits 0-3 of a MessageId. */
typedef enum MESSAGE_KIND {
    MSG_KIND_NONE = 0,     /**< always the empty text */
    MSG_KIND_HELP = 1,     /**< resource "help.dv" */
    MSG_KIND_INTERNAL = 2, /**< resource "intermsg.dv" */
    MSG_KIND_LIBRARY = 3,  /**< resource "newmsg.dv", most texts of the libraries */
    MSG_KIND_MENUS = 4,    /**< resource "zrvmenus.dv" */
    MSG_KIND_LOCAL = 5,    /**< resource "local.dv" */
    MSG_KIND_MEMORY = 6,   /**< texts added with msgAddTempMessage and msgAddExtMessage */
    MSG_KIND_TOOL = 7,     /**< the current plug-in tool's own message file */
    MSG_KIND_REFERENCE = 8 /**< reserved while a message reference file is read */
} MESSAGE_KIND;

/** Bits of a MessageId that hold the kind, and the pin mark. */
#define MSG_KIND_MASK 0x0f
#define MSG_PINNED 0x10

/** Languages: the `language` of the preferences record. A value outside 0-3 counts as American. */
typedef enum LANGUAGE { LANG_AMERICAN = 0, LANG_FRENCH = 1, LANG_SPANISH = 2, LANG_JAPANESE = 3 } LANGUAGE;

/** Result of msgMgr_Init when a message file is missing. */
#define MSG_INIT_NO_FILE 3

/** Starts the messages: registers the cache's clean-up with TrashRegister (once), makes the 200 slots, indexes
 *  "newmsg.dv", "help.dv", "intermsg.dv", "zrvmenus.dv" and "local.dv" in that order, then loads and pins message
 *  2051 (out of memory). Returns 0; at the first file that is missing or holds no entry, stores "Cannot open
 *  message file" (or its French form when the language is 1) in eventerror and returns 3, keeping the files
 *  indexed before. Needs gPrefsPtr (NULL counts as language 0) and hInstZorvi. May be called again after
 *  msgFreeMessages. */
DALVEX_API int32_t msgMgr_Init(void);

/** Reads the message file of a kind (1-5 and 7) and builds its index in the current language. False when the
 *  file is absent or holds no entry of the current or the fallback language, and for every other kind. */
DALVEX_API bool msgScanMessageFile(int32_t kind);

/** The text of a message, owned by the cache: valid until its slot is evicted. Never NULL: the empty text for
 *  kind 0 and kinds above 7, before msgMgr_Init and after the cache's clean-up, for a missing number or file, and
 *  for an evicted in-memory text. A text read from a file takes no tracked memory, so this never raises, except
 *  at the first kind-7 lookup for a tool, which indexes the tool's file. */
DALVEX_API const char* msgGetMessage(MessageId message);

/** A tracked copy of msgGetMessage's text; the caller frees it with Free. */
DALVEX_API char* msgGetCopyMessage(MessageId message);

/** Stores a text (its escapes decoded) in the cache as a kind-6 message and returns its id, counter x 256 + 6;
 *  the text may later be evicted. The text may be one the cache returned. NULL text: 0, nothing stored. Returns
 *  0 before msgMgr_Init. */
DALVEX_API MessageId msgAddTempMessage(const char* text);

/** As msgAddTempMessage, pinned so that it is never evicted before the other texts: id counter x 256 + 22. */
DALVEX_API MessageId msgAddExtMessage(const char* text);

/** Empties every slot that does not hold an in-memory text and drops the indexes of kinds 1-5 and 7. In-memory
 *  texts stay. */
DALVEX_API void msgFreeMessages(void);

/** Index (0-3) of the language whose two-letter code is exactly the text ("US", "FR", "SP", "KJ"); 0 when no
 *  code matches or the text is NULL. */
DALVEX_API int32_t getLangageCodeNumber(const char* code);

/** The two-letter code of a language index; an index outside 0-3 counts as 0 ("US"). Static text. */
DALVEX_API const char* getLangageCodeName(int32_t language);

/** The texts of a message reference file, in increasing number order. Untracked; freed with msgrefRelease. */
typedef struct Msgref {
    int32_t count;
    char** strings; /**< count decoded texts, then NULL */
} Msgref;

/** Reads a plain file in the message file syntax (current language, American filling gaps). NULL when the file
 *  cannot be read or holds no entry of either language. Free the result with msgrefRelease. */
DALVEX_API Msgref* msgrefLoad(const char* path);

/** The index-th text by position (not by number); the empty text for an index outside 0..count-1 or a NULL
 *  reference. Owned by the reference. */
DALVEX_API const char* msgrefGet(const Msgref* reference, int32_t index);

/** Frees the texts, the array and the record. NULL does nothing. */
DALVEX_API void msgrefRelease(Msgref* reference);

DALVEX_END_DECLS

#endif
