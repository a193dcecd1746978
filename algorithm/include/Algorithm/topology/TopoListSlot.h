#pragma once

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

// Where the topology last put an entity in its list, in 32 bits: arcs and
// nodes are counted in millions, and the 4 bytes saved make each fit a
// smaller slot of the entity pool. The topology checks the slot before trusting
// it, so a position past the 32-bit range, which is stored as the largest
// value, only costs a search.
class TopoListSlot {
public:
    TopoListSlot() = default;
    TopoListSlot(std::size_t slot) : m_slot(slot < kNone ? static_cast<std::uint32_t>(slot) : kNone) {}
    operator std::size_t() const { return m_slot; }

private:
    static const std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t m_slot = 0;
};

} // namespace Algorithm
} // namespace Vel
