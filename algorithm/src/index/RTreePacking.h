#pragma once

// Bulk loading of an RTree. The tree itself only inserts one entry at a
// time, which costs a descent, a choice among the branches of every level
// and the odd split per entry; rebuilding the index of millions of arcs that
// way dominates a topology build. Here the entries are sorted along a
// Hilbert curve, grouped four to eight to a node level by level, written in
// the tree's own file form to memory and read back by RTree::load, which
// builds the nodes in one pass. The tree holds the same entries as after
// inserting them one by one; only its shape differs.

#include <Algorithm/index/RTree.h>

#include "index/SegmentBoxIndex.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {

namespace RTreePacking {

// Group boundaries over count items: ceil(count / 8) groups whose sizes
// differ by at most one, so each holds four to eight items when count is 8
// or more (a single group otherwise).
inline std::vector<std::size_t> groupStarts(std::size_t count)
{
    const std::size_t groups = (count + 7) / 8;
    std::vector<std::size_t> starts(groups + 1);
    for (std::size_t g = 0; g <= groups; ++g)
        starts[g] = g * count / groups;
    return starts;
}

template <class Id>
struct Packing {
    // Level 0 groups the leaf entries; level k + 1 groups the nodes of
    // level k. starts[k][g] .. starts[k][g + 1] are node g's children.
    std::vector<std::vector<std::size_t> > starts;
    std::vector<std::vector<RTreeRect> > covers;
    std::vector<RTreeRect> leafRects;
    std::vector<Id> leafIds;

    bool writeNode(FILE* file, std::size_t level, std::size_t node) const
    {
        const std::size_t first = starts[level][node];
        const std::size_t last = starts[level][node + 1];
        if (!RTreeFile::writeNodeHead(file, static_cast<int32_t>(level), static_cast<int32_t>(last - first)))
            return false;
        for (std::size_t child = first; child < last; ++child) {
            if (level == 0) {
                if (!RTreeFile::writeBranch(file, leafRects[child], RTreeIdBits<Id>::toBits(leafIds[child]),
                                            static_cast<int>(sizeof(Id))))
                    return false;
            } else if (!RTreeFile::writeBranch(file, covers[level - 1][child], 0, 0) ||
                       !writeNode(file, level - 1, child)) {
                return false;
            }
        }
        return true;
    }
};

// Replaces the tree's contents by the entries; false (the tree left as it
// was) when the memory streams cannot be made.
template <class Tree, class Id>
bool load(Tree& tree, const std::vector<RTreeRect>& rects, const std::vector<Id>& ids)
{
    if (rects.empty()) {
        tree.removeAll();
        return true;
    }
    std::vector<SegmentBoxIndex::Box> boxes;
    boxes.reserve(rects.size());
    for (const RTreeRect& r : rects)
        boxes.push_back(SegmentBoxIndex::Box{r.m_min[0], r.m_min[1], r.m_max[0], r.m_max[1]});
    Packing<Id> packing;
    packing.leafRects.reserve(rects.size());
    packing.leafIds.reserve(rects.size());
    for (std::uint64_t position : SegmentBoxIndex::hilbertOrder(boxes)) {
        packing.leafRects.push_back(rects[position]);
        packing.leafIds.push_back(ids[position]);
    }
    std::vector<SegmentBoxIndex::Box>().swap(boxes);

    const std::vector<RTreeRect>* below = &packing.leafRects;
    while (true) {
        packing.starts.push_back(groupStarts(below->size()));
        const std::vector<std::size_t>& starts = packing.starts.back();
        std::vector<RTreeRect> covers;
        covers.reserve(starts.size() - 1);
        for (std::size_t g = 0; g + 1 < starts.size(); ++g) {
            RTreeRect cover = (*below)[starts[g]];
            for (std::size_t i = starts[g] + 1; i < starts[g + 1]; ++i)
                cover = RTreeMeasure::cover(cover, (*below)[i]);
            covers.push_back(cover);
        }
        packing.covers.push_back(std::move(covers));
        if (packing.covers.back().size() == 1)
            break;
        below = &packing.covers.back();
    }

    // The exact size of the file form: header, node heads, branches (leaf
    // branches carry the id).
    std::size_t size = RTreeFile::HEADER_SIZE;
    for (std::size_t level = 0; level < packing.starts.size(); ++level) {
        const std::size_t nodes = packing.starts[level].size() - 1;
        const std::size_t branches = packing.starts[level].back();
        size += 8 * nodes + branches * (RTreeFile::RECT_SIZE + (level == 0 ? sizeof(Id) : 0));
    }
    // One byte more: a stream written to a buffer ends it with a zero.
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    bool loaded = false;
    if (FILE* out = fmemopen(buffer.get(), size + 1, "wb")) {
        const bool written = RTreeFile::writeHeader(out, static_cast<int32_t>(sizeof(Id))) &&
                             packing.writeNode(out, packing.starts.size() - 1, 0);
        const bool closed = std::fclose(out) == 0;
        if (written && closed) {
            if (FILE* in = fmemopen(buffer.get(), size, "rb")) {
                loaded = tree.load(in);
                std::fclose(in);
            }
        }
    }
    return loaded;
}

} // namespace RTreePacking

} // namespace Algorithm
} // namespace Vel
