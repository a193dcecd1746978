#pragma once

// How many arcs join each pair of end points once a full intersection run
// has split its arcs: every arc of the topology before the split and every
// piece the split will make, each under its two end points in either
// order. The duplicate step merges the arcs that join the same two nodes,
// so a pair held by exactly two arcs is a duplicate pair that no third arc
// takes part in.
//
// The pairs are kept as 64-bit keys, sorted. Two pairs that share a key
// only count together, which can make a pair look held by more arcs than it
// is, never by fewer: a merge is then skipped, never made wrongly.

#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class Topology::SplitPairCounts {
public:
    // The slot of an arc that is not a piece of the run.
    static const std::uint32_t kNoSlot = 0xFFFFFFFFu;

    // An arc or piece from a to b; mergeable for a two-point piece of the
    // run's slot, the kind that is merged early.
    void add(const Geometries::Point& a, const Geometries::Point& b, std::uint32_t slot, bool mergeable);
    // Sorts the keys; no add after.
    void finish();
    std::size_t size() const { return m_entries.size(); }
    // The arcs and pieces from a to b or from b to a.
    std::size_t count(const Geometries::Point& a, const Geometries::Point& b) const;
    // The pairs held by exactly two mergeable pieces of different slots:
    // the merges the split will make.
    std::size_t mergeablePairs() const;

private:
    struct Entry {
        // The pair's key with its lowest bit cleared, or'ed with mergeable.
        std::uint64_t key;
        std::uint32_t slot;
    };
    static std::uint64_t keyOf(const Geometries::Point& a, const Geometries::Point& b);

    std::vector<Entry> m_entries;
};

} // namespace Algorithm
} // namespace Vel
