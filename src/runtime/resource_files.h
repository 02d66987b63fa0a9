// Where resources and the current tool live, for the services that read them.
#pragma once

#include <cstddef>

#include "dalvex/types.h"

namespace dalvex {

/// The host's record of the tool being served: NULL without a target context or when the host knows no such
/// tool.
const TOOLRECORD* currentTool();

/// The file of the "QUEL" resource name in the first module that holds a readable one: the host's module, then
/// the current tool's. False when neither does.
bool findResource(const char* name, char* path, std::size_t capacity);

}  // namespace dalvex
