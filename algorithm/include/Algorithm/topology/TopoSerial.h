#pragma once

// Creation serial numbers of topology entities. Every node, arc, face and
// simple node takes the next number when it is constructed or cloned, so
// sets and sorts of entities can be ordered by creation instead of by
// address, which keeps results the same from run to run.

#include <cstdint>
#include <set>

namespace Vel {
namespace Algorithm {

class TopoSerial {
public:
    static std::uint64_t next();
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
