#pragma once

// Creation serial numbers of topology entities. Every node, arc, face and
// simple node takes the next number when it is constructed or cloned, so
// sets and sorts of entities can be ordered by creation instead of by
// address, which keeps results the same from run to run.

#include <atomic>
#include <cstdint>
#include <set>

namespace Vel {
namespace Algorithm {

class TopoSerial {
public:
    // Inline: every entity takes one when it is made, and topology steps
    // make them by the hundred thousand.
    static std::uint64_t next() { return ++s_counter; }
    // The number the last entity made took: every entity made after this
    // call has a greater one.
    static std::uint64_t last() { return s_counter.load(); }

private:
    // Atomic so that topologies built on different threads never share a
    // number; within one thread the numbers follow creation order.
    static std::atomic<std::uint64_t> s_counter;
};

// Orders entity pointers by creation serial number; null sorts first.
struct TopoSerialLess {
    template <class T>
    bool operator()(const T* a, const T* b) const
    {
        if (a == nullptr || b == nullptr)
            return a == nullptr && b != nullptr;
        return a->getSerial() < b->getSerial();
    }
};

template <class T>
using TopoSerialSet = std::set<T*, TopoSerialLess>;

} // namespace Algorithm
} // namespace Vel
