// A host in miniature for the benches: the progress and scene slots bound to functions that do nothing, a zeroed
// window published, and a tracking table current while the host lives.
#pragma once

#include "dalvex.h"

namespace benchhost {

inline void noWait(MessageId, int32_t, int32_t, int32_t) {}
inline void noStep(int32_t) {}
inline void noClose() {}
inline void noInval() {}
inline void noAnim(GEN3D*) {}

struct Host {
    WINDOW window{};
    GarbyTable* table = nullptr;
    Host() {
        _DVEX_InitWait = noWait;
        _DVEX_DoWait = noStep;
        _DVEX_CloseWait = noClose;
        _DVEX_dataInvalScene = noInval;
        _DVEX_AnimDeleteAllAnimStamp = noAnim;
        gWindow = &window;
        table = garbyNew();
        gGarbage = table;
    }
    ~Host() {
        gGarbage = nullptr;
        garbyFlushMemory(table);
        gWindow = nullptr;
    }
};

/// Only a tracking table current for the life of a benchmark, as the host sets one around every command.
struct Tracking {
    GarbyTable* table = garbyNew();
    Tracking() { gGarbage = table; }
    ~Tracking() {
        gGarbage = nullptr;
        garbyFlushMemory(table);
    }
};

}  // namespace benchhost
