#pragma once

// A static, bulk-packed R-tree over axis-aligned boxes, for the intersection
// steps of the topology: every segment of every arc is entered once, the
// tree is packed once, then queried millions of times. Packing sorts the
// boxes along a Hilbert curve of their centres and groups them sixteen to a
// node, which makes building linear after the sort and queries touch few
// nodes. Ids are the positions in which the boxes were added.
//
// Two boxes overlap unless one lies strictly beyond the other on some axis,
// so boxes that only touch are found, as with the topology's R-trees.
//
// An index holds fewer than 2^32 boxes (packing more throws
// std::length_error): the ids are kept in 32 bits, which at a few million
// segments is tens of megabytes less while the passes run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class SegmentBoxIndex {
public:
    struct Box {
        double minX;
        double minY;
        double maxX;
        double maxY;
    };

    // Empties the index, keeping its memory for the next run.
    void clear();
    void reserve(std::size_t count);
    // Enters a box; its id is the number of boxes added before it.
    void add(const Box& box) { m_leaves.push_back(box); }
    void add(double x1, double y1, double x2, double y2);
    std::size_t size() const { return m_leaves.size(); }

    // Packs the boxes added so far; queries need a packed index, and adding
    // after packing needs a new pack.
    void pack();
    // Packs the boxes in the order they were added, without the sort along
    // the curve: for boxes that come in an order that keeps neighbours
    // together already (the segments of one line, in vertex order), where
    // the caller reads only which boxes a search finds, not their order or
    // the order of the leaves. What a search finds is the same as after
    // pack().
    void packInAddedOrder();

    // Appends the id of every box overlapping the query to out, in tree order.
    void query(const Box& query, std::vector<std::uint64_t>& out) const;
    // The same search, appending the leaf positions of the boxes found
    // (see idAt and boxAt) instead of their ids.
    void queryPositions(const Box& query, std::vector<std::uint64_t>& out) const;
    // After packing: the id of the box at a position of the tree's leaf
    // order, which follows the curve; visiting the boxes in this order keeps
    // successive queries on the same part of the tree.
    std::uint64_t idAt(std::size_t position) const { return m_ids[position]; }
    // After packing: the box at a position of the leaf order.
    const Box& boxAt(std::size_t position) const { return m_leaves[position]; }
    // Consecutive positions share a leaf node in groups of this many: a
    // search with the cover of one group's boxes reads the tree once for
    // all of them.
    static constexpr std::size_t kLeafGroup = 16;

    // The positions of the boxes in the order of a Hilbert curve through
    // their centres (ties by position): an order in which boxes that lie
    // close together come close together.
    static std::vector<std::uint64_t> hilbertOrder(const std::vector<Box>& boxes);
    // The same order for boxCount boxes laid out stride bytes apart from first,
    // each four doubles in the order of a Box (minimum x and y, maximum x
    // and y), read where they stand instead of from a copied list.
    static std::vector<std::uint64_t> hilbertOrder(const void* first, std::size_t stride, std::size_t boxCount);

    static bool overlaps(const Box& a, const Box& b)
    {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    static Box expanded(const Box& box, double distance)
    {
        return Box{box.minX - distance, box.minY - distance, box.maxX + distance, box.maxY + distance};
    }

private:
    static constexpr std::size_t kFanout = kLeafGroup;

    // Calls found(position) for every leaf whose box overlaps the query.
    template <class Found>
    void search(const Box& query, Found found) const;
    // Builds the node levels over the leaves in their present order.
    void packLevels();

    // Before packing the boxes in the order added; after it the leaf
    // entries in curve order, with their ids beside them.
    std::vector<Box> m_leaves;
    std::vector<std::uint32_t> m_ids;
    // Each upper level of node boxes in turn; m_levelStart[k] is where
    // level k begins.
    std::vector<Box> m_nodes;
    std::vector<std::size_t> m_levelStart;
    bool m_packed = false;
};

} // namespace Algorithm
} // namespace Vel
