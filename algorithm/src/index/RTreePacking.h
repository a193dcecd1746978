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

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

namespace RTreePacking {

// Replaces the tree's contents by the leaf branches made by the caller in
// entry order: the branches are put in curve order where they stand and
// used up (left empty), with no copy of the rectangles and no second list
// of leaves.
// perNode as for RTree::bulkLoadInOrder.
template <class Tree>
void loadBranches(Tree& tree, std::vector<typename Tree::Branch>& branches, int perNode = Tree::MAXNODES)
{
    static_assert(sizeof(RTreeRect) == sizeof(SegmentBoxIndex::Box), "a rectangle reads as a box");
    const std::size_t n = branches.size();
    std::vector<std::uint64_t> order =
        SegmentBoxIndex::hilbertOrder(branches.empty() ? nullptr : &branches[0].m_rect, sizeof(branches[0]), n);
    // Slot k takes the branch at order[k]: each cycle of the permutation is
    // followed once, its slots marked done in the top bit of their entries.
    const std::uint64_t done = std::uint64_t(1) << 63;
    for (std::size_t start = 0; start < n; ++start) {
        if ((order[start] & done) != 0 || order[start] == start) {
            order[start] |= done;
            continue;
        }
        const typename Tree::Branch first = branches[start];
        std::size_t at = start;
        while (true) {
            const std::size_t from = static_cast<std::size_t>(order[at]);
            order[at] |= done;
            if (from == start) {
                branches[at] = first;
                break;
            }
            branches[at] = branches[from];
            at = from;
        }
    }
    std::vector<std::uint64_t>().swap(order);
    tree.bulkLoadInOrder(branches, perNode);
}

// The same from rectangle k with id k; true (kept for callers that test
// it).
template <class Tree, class Id>
bool load(Tree& tree, const std::vector<RTreeRect>& rects, const std::vector<Id>& ids)
{
    std::vector<typename Tree::Branch> branches(rects.size());
    for (std::size_t k = 0; k < rects.size(); ++k) {
        branches[k].m_rect = rects[k];
        branches[k].m_data = ids[k];
    }
    loadBranches(tree, branches);
    return true;
}

} // namespace RTreePacking

} // namespace Algorithm
} // namespace Vel
