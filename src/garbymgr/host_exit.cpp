// The host's emergency exit: the memory manager calls it with a raise that has no recovery point to go to.
#include "dalvex/host.h"

extern "C" {
int32_t (*_DVEX_Emergency_exit)(const char*, int32_t, const char*) = nullptr;
}
