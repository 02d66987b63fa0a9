// The largest movie file the writer makes, adjustable so that tests reach it without writing gigabytes.
#pragma once

#include <cstdint>

#include "dalvex/export.h"

extern "C" {
/// Sets the largest file size in bytes; 0 restores the default, the largest size an AVI reader accepts.
DALVEX_API void movieSetFileLimit(int64_t bytes);
}
