#pragma once

// The rectangle an entity of the topology is entered into its R-tree under,
// taken from the entity's envelope (the entered mark is left alone).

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

} // namespace Algorithm
} // namespace Vel
