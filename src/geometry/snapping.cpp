// Snapping together the nearby points of several meshes.
//
// Each point in turn gathers the chain of points that follow it in order of distance, each within the tolerance
// (per axis) of the one before; the points of that chain from other meshes meet at their mean. A point grid
// answers "the points nearest to r" by widening its search until the chain is known to break inside it, so the
// chain is the one a full sort by distance would give.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/messages.h"
#include "garbymgr/guards.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "geometry/tracked_buffer.h"
#include "geometry/vector.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

struct SnapEntry {
    const GEN3D* object;
    POINT3D* point;
};

struct Candidate {
    int32_t entry;
    double distance;
};

// The nearer first. Distances within 0.0001 of each other may come in either order; here they come by their
// exact distance, then in the first order of the points, so that the result does not depend on the grid.
int Compare_distance_snap(const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance ? -1 : 1;
    return a.entry < b.entry ? -1 : a.entry > b.entry ? 1 : 0;
}

class Snapper {
  public:
    Snapper(double tolerance) : tolerance_(tolerance), grid_(tolerance > 0 ? tolerance : kPointTolerance) {}

    void addMesh(GEN3D& object) {
        if (object.flags & GEN3D_GROUP) {
            for (GEN3D* child : children(object)) addMesh(*child);
            return;
        }
        if (!(object.flags & (GEN3D_SHAPE | GEN3D_CURVE))) return;
        for (POINT3D& p : points(object.mesh)) {
            entries_.push_back(SnapEntry{&object, &p});
            grid_.add(p, entries_.size() - 1);
        }
    }
    int32_t count() const { return entries_.size(); }

    void snapAround(int32_t k) {
        gatherChain(k);
        if (chain_.size() < 2) return;
        // The first point and, from every other mesh, its nearest point of the chain: points of one mesh never
        // merge with each other.
        members_.clear();
        for (const Candidate& c : chain_) {
            const GEN3D* object = entries_[c.entry].object;
            bool taken = false;
            for (int32_t m : members_) taken = taken || entries_[m].object == object;
            if (!taken) members_.push_back(c.entry);
        }
        if (members_.size() < 2) return;
        Point3d sum;
        for (int32_t m : members_) sum += toDouble(*entries_[m].point);
        const POINT3D mean = toFloat(sum / members_.size());
        for (int32_t m : members_) {
            *entries_[m].point = mean;
            grid_.moveTo(m, mean);
        }
    }

  private:
    // The chain from entry k: candidates sorted by distance to its point (its own first), cut at the first one
    // farther than the tolerance from the one before.
    void gatherChain(int32_t k) {
        const POINT3D r = *entries_[k].point;
        const double reach = tolerance_ > 0 ? tolerance_ * std::sqrt(3.0) : 0;  // longest step of a chain link
        double radius = 2 * reach;
        for (;;) {
            candidates_.clear();
            grid_.near(r, radius, [&](int32_t id, const POINT3D& p, int32_t) {
                const double d = distance(p, r);
                if (d <= radius) candidates_.push_back(Candidate{id, id == k ? -1.0 : d});
            });
            sortTolerant(candidates_.data(), candidates_.size(), Compare_distance_snap);
            chain_.clear();
            bool broken = false;
            for (const Candidate& c : candidates_) {
                if (!chain_.empty() &&
                    !samePoint(*entries_[chain_.back().entry].point, *entries_[c.entry].point, tolerance_)) {
                    broken = true;
                    break;
                }
                chain_.push_back(c);
            }
            // Unbroken: a point outside the radius could still continue the chain only if the last link ends
            // closer than one step to the edge of the search.
            const double last = chain_.back().distance < 0 ? 0 : chain_.back().distance;
            if (broken || last + reach <= radius || candidates_.size() == entries_.size()) return;
            radius *= 2;
        }
    }

    double tolerance_;
    PointGrid grid_;
    TrackedBuffer<SnapEntry> entries_;
    TrackedBuffer<Candidate> candidates_, chain_;
    TrackedBuffer<int32_t> members_;
};

}  // namespace

extern "C" void AutoSnapping(GEN3D** shapes, int32_t n, double tolerance) {
    Snapper snapper(tolerance);
    for (int32_t i = 0; i < n; ++i)
        if (shapes[i]) snapper.addMesh(*shapes[i]);
    ProgressDisplay progress(snapper.count(), msgAddTempMessage("AutoSnapping"), 0);
    for (int32_t k = 0; k < snapper.count(); ++k) {
        progress.step(k);
        snapper.snapAround(k);
    }
}
