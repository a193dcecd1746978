#pragma once

// The rectangle an entity of the topology is entered into its R-tree under,
// taken from the entity's envelope (the entered mark is left alone), the
// leaf branch a packing enters it with, and the packing of a tree from
// entities in the curve order of their rectangles.

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoIndexRect.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include "index/CurveOrder.h"
#include "index/SegmentBoxIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Algorithm {

inline void rectOfEnvelope(const Geometries::Envelope& e, TopoIndexRect& rect)
{
    rect.min[0] = e.getMinX();
    rect.min[1] = e.getMinY();
    rect.max[0] = e.getMaxX();
    rect.max[1] = e.getMaxY();
}

// The entered rectangle as the tree holds it.
inline RTreeRect treeRectOf(const TopoIndexRect& rect)
{
    return RTreeRect{{rect.min[0], rect.min[1]}, {rect.max[0], rect.max[1]}};
}

// An envelope as the tree's rectangles are held.
inline RTreeRect treeRectOf(const Geometries::Envelope& e)
{
    return RTreeRect{{e.getMinX(), e.getMinY()}, {e.getMaxX(), e.getMaxY()}};
}

// Whether the envelope holds the rectangle (borders included).
inline bool heldIn(const Geometries::Envelope& e, const RTreeRect& rect)
{
    return e.getMinX() <= rect.m_min[0] && rect.m_max[0] <= e.getMaxX() && e.getMinY() <= rect.m_min[1] &&
           rect.m_max[1] <= e.getMaxY();
}

// The leaf branch of a tree's packing for an entity under its entered
// rectangle.
template <class Branch, class T>
Branch branchOf(const TopoIndexRect& rect, T* entity)
{
    Branch branch;
    branch.m_rect = treeRectOf(rect);
    branch.m_data = entity;
    return branch;
}

// Takes the centre of the entered rectangle for the curve order, and into
// the extent of the centres.
inline void addToCentres(const TopoIndexRect& rect, curve::CurveCentres::Taker& taker)
{
    taker.add(rect.min[0], rect.min[1], rect.max[0], rect.max[1]);
}

// Entities fetched ahead of the leaf made from them in a curve-order packing:
// making a leaf takes a few nanoseconds and a fetch from memory a hundred or
// so, so the fetches run some dozens of leaves ahead (eight left the packing
// of a large node index waiting on most of them; 32 still left the packings
// after a batch of 100k cuts waiting, and 128 was no better than 64).
constexpr std::size_t kPackLeavesAhead = 64;

// Fetches an entity's entered rectangle ahead of its reading. Entities lie
// in pool slots that are not multiples of a cache line (an arc takes 144
// bytes, a node 120), so about half of the rectangles run into a second
// line: both ends are fetched.
inline void prefetchIndexRect(const TopoIndexRect& rect)
{
    __builtin_prefetch(&rect);
    __builtin_prefetch(&rect.indexed);
}

// The tree's leaves are made from the entities as it takes them: a list of
// leaf branches beside the entities would be five times the size of their
// addresses, and memory the system maps anew for every packing.
// The centres of the rectangles, and the extent of the curve, are taken by
// the callers as they list the entities, each entity's rectangle then at
// hand: the order reads no entity again.
template <class Entity, class Tree>
void Topology::packInCurveOrder(Tree& tree, std::vector<Entity*>& indexed, curve::CurveCentres& centres)
{
    // A list too long to keep the centres beside the keys is ordered from
    // the rectangles, read from the entities as the order takes them (the
    // order of SegmentBoxIndex::hilbertOrder over the same boxes), and its
    // positions become the entities in a pass of their own; the kept
    // centres' sort leaves the entities themselves.
    Entity* const* const entities = indexed.data();
    const auto entityAt = [entities](std::uint64_t at) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entities[static_cast<std::size_t>(at)]));
    };
    std::unique_ptr<std::uint64_t[]> sorted;
    std::vector<std::uint64_t> fromBoxes;
    std::uint64_t* order = nullptr;
    const std::size_t count = indexed.size();
    if (centres.kept()) {
        sorted = centres.curveOrder(entityAt);
        order = sorted.get();
    } else {
        const auto boxAt = [entities](std::size_t i) {
            const TopoIndexRect& rect = entities[i]->m_indexRect;
            return SegmentBoxIndex::Box{rect.min[0], rect.min[1], rect.max[0], rect.max[1]};
        };
        fromBoxes = curve::curveOrder(count, boxAt, centres.bounds());
        for (std::uint64_t& at : fromBoxes)
            at = entityAt(at);
        order = fromBoxes.data();
    }
    // The list goes before the tree is built.
    std::vector<Entity*>().swap(indexed);
    // The entities come in curve order, all over memory: each is fetched a
    // few leaves ahead, so that the waits overlap.
    tree.bulkLoadInOrder(count, [order, count](std::size_t k) {
        if (k + kPackLeavesAhead < count)
            prefetchIndexRect(
                reinterpret_cast<const Entity*>(static_cast<std::uintptr_t>(order[k + kPackLeavesAhead]))->m_indexRect);
        Entity* entity = reinterpret_cast<Entity*>(static_cast<std::uintptr_t>(order[k]));
        return branchOf<typename Tree::Branch>(entity->m_indexRect, entity);
    });
}

} // namespace Algorithm
} // namespace Vel
