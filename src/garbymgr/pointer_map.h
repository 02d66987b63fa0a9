// A hash map keyed by address: open addressing with linear probing and backward-shift deletion, so that erasing
// leaves no tombstones. Key 0 marks an empty slot, which no object address is. The storage policy says where
// the slots live: system memory for the tracking index itself, tracked memory for working storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dalvex {

template <typename Value, typename Memory>
class PointerMap {
  public:
    PointerMap() = default;
    PointerMap(const PointerMap&) = delete;
    PointerMap& operator=(const PointerMap&) = delete;
    ~PointerMap() { release(); }

    size_t size() const { return live_; }

    /// The value of a key, or NULL.
    Value* find(const void* key) {
        const size_t slot = slotOf(address(key));
        return slot == kNoSlot ? nullptr : &slots_[slot].value;
    }

    /// Grows, when needed, so that the next insertion does not allocate.
    void reserveOne() {
        if ((live_ + 1) * 2 > capacity()) grow();
    }

    /// Adds a key that the map does not hold.
    void insert(const void* key, Value value) {
        reserveOne();
        place(address(key), value);
        ++live_;
    }

    /// Where a key lies, or kNoSlot: for reading and erasing with one probe.
    static constexpr size_t kNoSlot = SIZE_MAX;
    size_t locate(const void* key) const { return slotOf(address(key)); }
    Value& valueAt(size_t slot) { return slots_[slot].value; }

    /// Where a key lies, adding it with `value` when absent (`added` tells which); one probe.
    size_t claim(const void* key, Value value, bool& added) {
        reserveOne();
        const uintptr_t k = address(key);
        const size_t mask = capacity() - 1;
        size_t i = home(k);
        for (; slots_[i].key != 0; i = (i + 1) & mask) {
            if (slots_[i].key == k) {
                added = false;
                return i;
            }
        }
        slots_[i] = {k, value};
        ++live_;
        added = true;
        return i;
    }

    /// Removes a key; false when absent.
    bool erase(const void* key) {
        const size_t slot = slotOf(address(key));
        if (slot == kNoSlot) return false;
        eraseAt(slot);
        return true;
    }

    /// Removes the key in a slot that locate or claim gave.
    void eraseAt(size_t hole) {
        const size_t mask = capacity() - 1;
        for (size_t j = (hole + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
            const size_t k = home(slots_[j].key);
            const bool staysPut = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
            if (staysPut) continue;
            slots_[hole] = slots_[j];
            hole = j;
        }
        slots_[hole].key = 0;
        --live_;
    }

    /// Frees the slots; the map is empty afterwards.
    void release() {
        Memory::release(slots_);
        slots_ = nullptr;
        bits_ = 0;
        live_ = 0;
    }

  private:
    struct Slot {
        uintptr_t key;
        Value value;
    };
    static uintptr_t address(const void* key) { return reinterpret_cast<uintptr_t>(key); }
    size_t capacity() const { return slots_ == nullptr ? 0 : size_t{1} << bits_; }
    size_t home(uintptr_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> (64 - bits_); }

    size_t slotOf(uintptr_t key) const {
        if (live_ == 0 || key == 0) return kNoSlot;
        const size_t mask = capacity() - 1;
        for (size_t i = home(key);; i = (i + 1) & mask) {
            if (slots_[i].key == key) return i;
            if (slots_[i].key == 0) return kNoSlot;
        }
    }

    void place(uintptr_t key, Value value) {
        const size_t mask = capacity() - 1;
        size_t i = home(key);
        while (slots_[i].key != 0) i = (i + 1) & mask;
        slots_[i] = {key, value};
    }

    void grow() {
        const uint32_t bits = slots_ == nullptr ? 4 : bits_ + 1;
        Slot* const old = slots_;
        const size_t oldCapacity = capacity();
        slots_ = static_cast<Slot*>(Memory::request(sizeof(Slot) << bits));
        bits_ = bits;
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].key != 0) place(old[i].key, old[i].value);
        }
        Memory::release(old);
    }

    Slot* slots_ = nullptr;
    uint32_t bits_ = 0;
    size_t live_ = 0;
};

}  // namespace dalvex
