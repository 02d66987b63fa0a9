// Guards for the two things a raise may leave open besides tracked memory: a safe bracket, which the raise
// itself closes, and a progress display, which the host closes at its recovery point.
#pragma once

#include "dalvex/host.h"
#include "dalvex/memory.h"

namespace dalvex {

/// Allocations are untracked while the guard lives: what is made here outlives the command.
class SafeBracket {
  public:
    SafeBracket() : suspended_(garbyEnterSafe()) {}
    ~SafeBracket() { garbyGoOutSafe(); }
    SafeBracket(const SafeBracket&) = delete;
    SafeBracket& operator=(const SafeBracket&) = delete;

    /// The table suspended by the bracket.
    GarbyTable* suspended() const { return suspended_; }

  private:
    GarbyTable* suspended_;
};

/// The host's progress display, open while the guard lives: one CloseWait for each InitWait.
class ProgressDisplay {
  public:
    /// A counted display of `total` steps (mode 1); total 0 gives the open-ended display (mode 0).
    explicit ProgressDisplay(int32_t total, MessageId title = 0, int32_t flag = 0) {
        _DVEX_InitWait(title, total > 0 ? 1 : 0, total, flag);
    }
    ~ProgressDisplay() { _DVEX_CloseWait(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void step(int32_t current) { _DVEX_DoWait(current); }
};

}  // namespace dalvex
