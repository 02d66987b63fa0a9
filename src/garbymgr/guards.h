// Guards for the two things a raise may leave open besides tracked memory: a safe bracket, which the raise
// itself closes, and a progress display, which the host closes at its recovery point.
#pragma once

#include <csetjmp>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "garbymgr/garby.h"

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

/// Runs an operation whose failures raise, and answers `failure` when one does and no recovery point would catch
/// it. A raise with no table current and the alternative point unused goes to the host's emergency exit, and when
/// that returns, the code that raised cannot go on: the operation then runs with a recovery point of its own and a
/// table that stands for none. A raise frees what the operation made and ends it with its documented failure, the
/// emergency exit having received the text once; a return leaves its blocks unrecorded, as they would have been.
/// With a recovery point in place the operation simply runs.
template <class Result, class Operation>
Result endsCleanly(Result failure, Operation operation) {
    if (!noRecoveryPoint()) return operation();
    OwnRecovery own;
    beginOwnRecovery(own);
    if (setjmp(gGarbyJumping) != 0) {
        failOwnRecovery(own);
        return failure;
    }
    Result result = operation();
    endOwnRecovery(own);
    return result;
}

}  // namespace dalvex
