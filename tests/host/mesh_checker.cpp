// The mesh checker. Array sizes are read from the allocator (each block knows the size it was given), so a count
// larger than its array is caught even where no access would fault.
#include "host/mesh_checker.h"

#include <cmath>
#include <map>
#include <sstream>
#include <utility>

#include "garbymgr/garby.h"

namespace dvxtest {

namespace {

// An infinity or a NaN in one coordinate is enough to reject the point.
bool finite(const POINT3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A count of zero or less needs no storage, so a null block passes there; negative counts are
// reported separately by checkBody. Otherwise the block's own recorded size decides: 10 elements
// of 12 bytes need a block of at least 120 bytes.
template <typename T>
bool holds(const T* block, int32_t count) {
    if (count <= 0) return true;
    return block != nullptr && garbyBlockBytes(block) >= sizeof(T) * static_cast<size_t>(count);
}

// Appends one phrase per problem to `out` and carries on, so a single failure message can name
// several faults. Nothing written means the body passed.
void checkBody(const GEN3D& object, std::ostringstream& out, MeshChecks checks) {
    const REP3D& m = object.mesh;
    const std::string name = std::string("object ") + std::to_string(object.id) + ": ";
    if (m.pointCount < 0 || m.edgeCount < 0 || m.facetCount < 0 || m.facetListLength < 0)
        out << name << "negative count; ";
    if (!holds(m.points, m.pointCount)) out << name << "points array shorter than " << m.pointCount << "; ";
    if (!holds(m.edges, m.edgeCount)) out << name << "edge array shorter than " << m.edgeCount << "; ";
    if (!holds(m.facets, m.facetListLength)) out << name << "facet list shorter than its length; ";
    // Projected points and break bytes are optional: a null pointer is accepted here, while a null
    // points, edge or facet array with a positive count is reported.
    if (m.projected != nullptr && !holds(m.projected, m.pointCount)) out << name << "projected points too short; ";
    // Each edge takes two break entries, or three when uCount is not zero: 10 edges need 20 or 30.
    if (m.breaks != nullptr && !holds(m.breaks, m.edgeCount * (m.uCount != 0 ? 3 : 2)))
        out << name << "break bytes too short; ";
    const int32_t selectable = occurGetMax(&object);
    if (m.selection.marks != nullptr) {
        if (!holds(m.selection.marks, selectable)) out << name << "marks shorter than the selectable points; ";
        int32_t selected = 0;
        // Only the OCCUR_SELECTED bit counts; other bits in a mark do not affect the total.
        for (int32_t i = 0; i < selectable; ++i) selected += (m.selection.marks[i] & OCCUR_SELECTED) ? 1 : 0;
        if (selected != m.selection.count)
            out << name << "selected count " << m.selection.count << " but " << selected << " marks; ";
    } else if (m.selection.count != 0) {
        out << name << "selected count without marks; ";
    }
    // Testing the pointer skips an absent array, which has been reported above. The break keeps
    // the message to the first bad point.
    for (int32_t i = 0; i < m.pointCount && m.points; ++i)
        if (!finite(m.points[i])) {
            out << name << "point " << i << " not finite; ";
            break;
        }
    for (int32_t e = 0; e < m.edgeCount && m.edges; ++e) {
        const EDGE& edge = m.edges[e];
        if (edge.first < 0 || edge.first >= m.pointCount || edge.second < 0 || edge.second >= m.pointCount) {
            out << name << "edge " << e << " out of range; ";
            break;
        }
    }
    // A facet list shorter than its length (already reported) cannot be walked.
    if (!holds(m.facets, m.facetListLength)) return;
    // The facet list is a run of records, each a corner count followed by that many point indices.
    // With the list 3,0,1,2,4,2,1,5,6 the walk goes from 0 to 4 to 9, which gives two facets and a
    // length of 9.
    int32_t at = 0, facets = 0;
    // Counts each side by its direction, so (1, 2) and (2, 1) are separate keys. The closed and
    // wound checks both work from this map.
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    while (facets < m.facetCount && at < m.facetListLength) {
        const int32_t n = m.facets[at];
        // The record must fit before its indices are read: at position 0 of a list of length 4, a
        // count of 5 would need 6 entries. The walk returns because the next record cannot be
        // located after a bad count.
        if (n < 0 || at + 1 + n > m.facetListLength) {
            out << name << "facet " << facets << " runs past the list; ";
            return;
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t p = m.facets[at + 1 + k];
            if (p < 0 || p >= m.pointCount) {
                out << name << "facet " << facets << " index " << p << " out of range; ";
                return;
            }
            // The modulo joins the last corner to the first: 0, 1, 2 gives the sides (0, 1), (1,
            // 2) and (2, 0).
            ++directed[{p, m.facets[at + 1 + (k + 1) % n]}];
        }
        at += 1 + n;
        ++facets;
    }
    // Catches a list that ends before all facets were found, and one with entries left over after
    // the last facet.
    if (facets != m.facetCount || at != m.facetListLength)
        out << name << "facet count " << m.facetCount << " and list length " << m.facetListLength << " disagree; ";
    if (checks.closed)
        for (const auto& [side, count] : directed) {
            const auto back = directed.find({side.second, side.first});
            // Both directions are added, so closure does not depend on winding: two facets that
            // both run (1, 2) still give 2 uses.
            const int32_t uses = count + (back == directed.end() ? 0 : back->second);
            if (side.first != side.second && uses != 2) {
                out << name << "side (" << side.first << ", " << side.second << ") used " << uses << " times; ";
                break;
            }
        }
    // A side from a point to itself (a facet repeating an index, as at a pole) is no side.
    if (checks.wound)
        for (const auto& [side, count] : directed) {
            if (side.first == side.second) continue;
            // Two facets running the same side the same way disagree in orientation. A missing
            // reverse side is a fault only when the mesh must also be closed, since an open mesh
            // has border sides used once.
            if (count > 1 || (checks.closed && directed.find({side.second, side.first}) == directed.end())) {
                out << name << "side (" << side.first << ", " << side.second << ") not wound consistently; ";
                break;
            }
        }
}

// Descends through nested groups by firstChild and next. Objects that are neither group, shape nor
// curve pass without a check.
void checkTree(const GEN3D& object, std::ostringstream& out, MeshChecks checks) {
    if (object.flags & GEN3D_GROUP) {
        for (const GEN3D* child = object.firstChild; child; child = child->next) checkTree(*child, out, checks);
    } else if (object.flags & (GEN3D_SHAPE | GEN3D_CURVE)) {
        checkBody(object, out, checks);
    }
}

// Calls `fn` with a pointer to the facet's first index and its corner count. Record sizes and
// indices are not validated here, so the mesh should have passed meshIsSound first.
template <typename Fn>
void eachFacet(const REP3D& m, Fn&& fn) {
    for (int32_t at = 0, f = 0; f < m.facetCount && at < m.facetListLength; ++f) {
        fn(m.facets + at + 1, m.facets[at]);
        at += 1 + m.facets[at];
    }
}

}  // namespace

::testing::AssertionResult meshIsSound(const GEN3D* object, MeshChecks checks) {
    if (object == nullptr) return ::testing::AssertionFailure() << "no object";
    std::ostringstream out;
    checkTree(*object, out, checks);
    if (out.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.str();
}

double signedVolume(const GEN3D* shape) {
    double volume = 0;
    const REP3D& m = shape->mesh;
    eachFacet(m, [&](const int32_t* idx, int32_t n) {
        const POINT3D& a = m.points[idx[0]];
        for (int32_t k = 1; k + 1 < n; ++k) {
            const POINT3D& b = m.points[idx[k]];
            const POINT3D& c = m.points[idx[k + 1]];
            // Each triangle adds the signed volume of the tetrahedron it forms with the origin.
            // For (1,0,0), (0,1,0), (0,0,1) that is 1/6; reversing the corners gives -1/6.
            // Products are taken in double to limit rounding.
            volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                      6.0;
        }
    });
    return volume;
}

double surfaceArea(const GEN3D* shape) {
    double area = 0;
    const REP3D& m = shape->mesh;
    eachFacet(m, [&](const int32_t* idx, int32_t n) {
        // Sums the cross products of successive corners. A unit square in the xy plane gives sz =
        // 2, and half the length of the vector is its area, 1.
        double sx = 0, sy = 0, sz = 0;
        for (int32_t k = 0; k < n; ++k) {
            const POINT3D& a = m.points[idx[k]];
            const POINT3D& b = m.points[idx[(k + 1) % n]];
            sx += double(a.y) * b.z - double(a.z) * b.y;
            sy += double(a.z) * b.x - double(a.x) * b.z;
            sz += double(a.x) * b.y - double(a.y) * b.x;
        }
        area += 0.5 * std::sqrt(sx * sx + sy * sy + sz * sz);
    });
    return area;
}

}  // namespace dvxtest
