// The mesh vocabulary: spans over a body's points and edges, ranges over its facets and their sides, over a
// group's children and over NULL-terminated arrays, and a builder of facet lists. The index arithmetic of the
// facet list is written here once; the rest of the library reads meshes through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "dalvex/memory.h"
#include "dalvex/types.h"
#include "garbymgr/request_size.h"
#include "runtime/containers.h"

namespace dalvex {

inline bool isShapeOrCurve(const GEN3D& object) {
    return (object.flags & (GEN3D_SHAPE | GEN3D_CURVE)) != 0;
}
inline bool isShape(const GEN3D& object) {
    return (object.flags & GEN3D_SHAPE) != 0;
}
inline bool isCurve(const GEN3D& object) {
    return (object.flags & GEN3D_CURVE) != 0;
}
inline bool isGroup(const GEN3D& object) {
    return (object.flags & GEN3D_GROUP) != 0;
}
inline bool isCameraOrSpot(const GEN3D& object) {
    return (object.flags & (GEN3D_CAMERA | GEN3D_SPOT)) != 0;
}

inline std::size_t countOf(int32_t n) {
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

inline std::span<POINT3D> points(REP3D& mesh) {
    return mesh.points ? std::span<POINT3D>(mesh.points, countOf(mesh.pointCount)) : std::span<POINT3D>();
}
inline std::span<const POINT3D> points(const REP3D& mesh) {
    return mesh.points ? std::span<const POINT3D>(mesh.points, countOf(mesh.pointCount)) : std::span<const POINT3D>();
}
inline std::span<EDGE> edges(REP3D& mesh) {
    return mesh.edges ? std::span<EDGE>(mesh.edges, countOf(mesh.edgeCount)) : std::span<EDGE>();
}
inline std::span<const EDGE> edges(const REP3D& mesh) {
    return mesh.edges ? std::span<const EDGE>(mesh.edges, countOf(mesh.edgeCount)) : std::span<const EDGE>();
}

/// One side of a facet: from point `from` to point `to`; the closing side runs from the last point to the first.
struct Side {
    int32_t from, to;
};

/// A facet entry of a facet list: its side count, then its point indices.
template <typename Int>
struct BasicFacet {
    Int* entry;

    int32_t size() const { return entry[0]; }
    Int* begin() const { return entry + 1; }
    Int* end() const { return entry + 1 + (entry[0] > 0 ? entry[0] : 0); }
    Int& operator[](int32_t i) const { return entry[1 + i]; }
    /// Ints the entry takes in the list.
    int32_t span() const { return 1 + (entry[0] > 0 ? entry[0] : 0); }
};
using Facet = BasicFacet<int32_t>;
using ConstFacet = BasicFacet<const int32_t>;

/// The sides of a facet in order, the closing side last.
template <typename Int>
struct SideRange {
    BasicFacet<Int> facet;

    struct iterator {
        const Int* indices;
        int32_t i, n;
        Side operator*() const { return {indices[i], indices[i + 1 < n ? i + 1 : 0]}; }
        iterator& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const iterator& other) const { return i != other.i; }
        bool operator==(const iterator& other) const { return i == other.i; }
    };
    iterator begin() const { return {facet.begin(), 0, facet.size()}; }
    iterator end() const { return {facet.begin(), facet.size() > 0 ? facet.size() : 0, facet.size()}; }
};
inline SideRange<int32_t> sides(Facet facet) {
    return {facet};
}
inline SideRange<const int32_t> sides(ConstFacet facet) {
    return {facet};
}

/// The facets of a list, stopping at the facet count or at the end of the list, whichever comes first, so that a
/// walk never leaves the block.
template <typename Int>
struct FacetRange {
    Int* list;
    int32_t length, count;

    struct iterator {
        Int* list;
        int32_t position, length, remaining;
        BasicFacet<Int> operator*() const { return {list + position}; }
        iterator& operator++() {
            // Worked out in 64 bits: a side count written from outside may be anything.
            const int64_t next = int64_t{position} + 1 + (list[position] > 0 ? list[position] : 0);
            --remaining;
            if (next >= length || next + 1 + (list[next] > 0 ? list[next] : 0) > length) {
                remaining = 0;
                return *this;
            }
            position = static_cast<int32_t>(next);
            return *this;
        }
        bool operator!=(const iterator& other) const { return remaining != other.remaining; }
        bool operator==(const iterator& other) const { return remaining == other.remaining; }
        /// Position of the entry in the facet list.
        int32_t offset() const { return position; }
    };
    iterator begin() const {
        const bool any = list != nullptr && count > 0 && length > 0 && 1 + int64_t{list[0] > 0 ? list[0] : 0} <= length;
        return {list, 0, length, any ? count : 0};
    }
    iterator end() const { return {list, 0, length, 0}; }
};
inline FacetRange<int32_t> facets(REP3D& mesh) {
    return {mesh.facets, mesh.facetListLength, mesh.facetCount};
}
inline FacetRange<const int32_t> facets(const REP3D& mesh) {
    return {mesh.facets, mesh.facetListLength, mesh.facetCount};
}

/// The children of a group, in chain order. Safe against freeing the current child: the next one is read first.
template <typename Node>
struct ChildRange {
    Node* first;
    struct iterator {
        Node* node;
        Node* next;
        Node* operator*() const { return node; }
        iterator& operator++() {
            node = next;
            next = node ? node->next : nullptr;
            return *this;
        }
        bool operator!=(const iterator& other) const { return node != other.node; }
        bool operator==(const iterator& other) const { return node == other.node; }
    };
    iterator begin() const { return {first, first ? first->next : nullptr}; }
    iterator end() const { return {nullptr, nullptr}; }
};
inline ChildRange<GEN3D> children(GEN3D& group) {
    return {isGroup(group) ? group.firstChild : nullptr};
}
inline ChildRange<const GEN3D> children(const GEN3D& group) {
    return {isGroup(group) ? group.firstChild : nullptr};
}

/// Number of entries of a NULL-terminated array.
template <typename T>
int32_t entryCount(T* const* array) {
    int32_t n = 0;
    if (array)
        while (array[n]) ++n;
    return n;
}

/// Builds a facet list in tracked memory, growing geometrically, then hands it to a mesh.
class FacetListBuilder {
  public:
    FacetListBuilder() = default;
    /// Continues the facet list of a mesh; the mesh's list is taken over (and given back by `finish`).
    explicit FacetListBuilder(REP3D& mesh)
        : list_(mesh.facets), length_(mesh.facetListLength), capacity_(mesh.facetListLength), count_(mesh.facetCount) {
        mesh.facets = nullptr;
        mesh.facetListLength = 0;
        mesh.facetCount = 0;
    }

    /// Reserves room for `ints` more ints.
    void reserve(int64_t ints) { grow(length_ + ints); }

    /// Appends the facet [n, indices] and returns its position in the list.
    int32_t add(int32_t n, const int32_t* indices) {
        const int32_t at = length_;
        grow(int64_t{length_} + 1 + n);
        list_[length_++] = n;
        for (int32_t i = 0; i < n; ++i) list_[length_++] = indices[i];
        ++count_;
        return at;
    }
    /// Appends an entry of n sides and returns its index slots, to be filled by the caller.
    int32_t* open(int32_t n) {
        grow(int64_t{length_} + 1 + n);
        list_[length_] = n;
        int32_t* slots = list_ + length_ + 1;
        length_ += 1 + n;
        ++count_;
        return slots;
    }

    int32_t length() const { return length_; }
    int32_t count() const { return count_; }
    int32_t* data() const { return list_; }

    /// Gives the list to the mesh, cut to its length; the mesh's previous list must have been taken over or
    /// freed by the caller.
    void finish(REP3D& mesh) {
        if (length_ == 0) {
            Free(list_);
            list_ = nullptr;
        } else if (capacity_ != length_) {
            list_ = static_cast<int32_t*>(Realloc(list_, requestSize(length_, sizeof(int32_t))));
        }
        mesh.facets = list_;
        mesh.facetListLength = length_;
        mesh.facetCount = count_;
        list_ = nullptr;
        length_ = capacity_ = count_ = 0;
    }

  private:
    // The sizes are worked out in 64 bits: a list beyond the allocator's reach raises out of memory.
    void grow(int64_t needed) {
        if (needed <= capacity_) return;
        int64_t capacity = capacity_ < 16 ? 16 : capacity_;
        while (capacity < needed) capacity = capacity < (1 << 29) ? capacity * 2 : needed;
        list_ = static_cast<int32_t*>(Realloc(list_, requestSize(capacity, sizeof(int32_t))));
        capacity_ = static_cast<int32_t>(capacity);
    }

    int32_t* list_ = nullptr;
    int32_t length_ = 0, capacity_ = 0, count_ = 0;
};

}  // namespace dalvex
