#pragma once

// The rectangle an entity of the topology is entered into its R-tree under,
// taken from the entity's envelope (the entered mark is left alone), and the
// leaf branch a packing enters it with.

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoIndexRect.h>
#include <Geometries/Envelope.h>

namespace Vel {
namespace Algorithm {

inline void rectOfEnvelope(const Geometries::Envelope& e, TopoIndexRect& rect)
{
    rect.min[0] = e.getMinX();
    rect.min[1] = e.getMinY();
    rect.max[0] = e.getMaxX();
    rect.max[1] = e.getMaxY();
}

// The leaf branch of a tree's packing for an entity under its entered
// rectangle.
template <class Branch, class T>
Branch branchOf(const TopoIndexRect& rect, T* entity)
{
    Branch branch;
    branch.m_rect = RTreeRect{{rect.min[0], rect.min[1]}, {rect.max[0], rect.max[1]}};
    branch.m_data = entity;
    return branch;
}

} // namespace Algorithm
} // namespace Vel
