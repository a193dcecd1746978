#pragma once

// Bulk loading of an RTree along a Hilbert curve. The tree itself inserts
// one entry at a time, which costs a descent, a choice among the branches
// of every level and the odd split per entry; rebuilding the index of
// millions of arcs that way dominates a topology build. Here the entries
// are sorted along a Hilbert curve and packed four to eight to a node,
// level by level (RTree::bulkLoadInOrder). The tree holds the same entries
// as after inserting them one by one; only its shape differs.

#include <Algorithm/index/RTree.h>

#include "index/SegmentBoxIndex.h"

#include <vector>

namespace Vel {
namespace Algorithm {

namespace RTreePacking {

// Replaces the tree's contents by the entries; true (kept for the callers
// that fall back to inserting one by one when it fails).
template <class Tree, class Id>
bool load(Tree& tree, const std::vector<RTreeRect>& rects, const std::vector<Id>& ids)
{
    std::vector<SegmentBoxIndex::Box> boxes;
    boxes.reserve(rects.size());
    for (const RTreeRect& r : rects)
        boxes.push_back(SegmentBoxIndex::Box{r.m_min[0], r.m_min[1], r.m_max[0], r.m_max[1]});
    const std::vector<std::uint64_t> order = SegmentBoxIndex::hilbertOrder(boxes);
    std::vector<SegmentBoxIndex::Box>().swap(boxes);
    // The leaf branches in curve order, packed as they stand.
    std::vector<typename Tree::Branch> leaves(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        leaves[k].m_rect = rects[order[k]];
        leaves[k].m_data = ids[order[k]];
    }
    tree.bulkLoadInOrder(leaves);
    return true;
}

} // namespace RTreePacking

} // namespace Algorithm
} // namespace Vel
