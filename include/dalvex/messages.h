/* Numbered messages and languages. */
#ifndef DALVEX_MESSAGES_H
#define DALVEX_MESSAGES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** The text of a message in the current language. The text belongs to the message cache: it stays valid until
 *  the cache evicts it or the messages are freed. Unknown messages and kind 0 give the empty text, never NULL. */
DALVEX_API const char* msgGetMessage(MessageId id);

DALVEX_END_DECLS

#endif
