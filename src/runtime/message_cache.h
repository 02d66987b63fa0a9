// The message cache as the allocator sees it when memory has run out.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// The text of a message when the cache already holds it, else the empty text. Reads no file and allocates
/// nothing, so it is safe on the way to a raise.
const char* cachedMessage(MessageId message);

}  // namespace dalvex
