#pragma once

// The boundary arcs of a topology polygon, shared by the skeleton and the
// entity steps of PolygonSplit.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>

namespace Vel {
namespace CartoKernel {
namespace SplitArcs {

inline bool isNetPolygon(const Algorithm::TopoPolygon* polygon)
{
    return polygon->getTopoPolygonType() == Algorithm::TopoPolygon::TopoPolygonType_NetPolygon;
}

// The arcs of the polygon's ring, then those of its islands (net polygons).
inline Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> boundaryArcs(const Algorithm::TopoPolygon* polygon)
{
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs = polygon->getTopoArcs();
    if (isNetPolygon(polygon)) {
        const auto* net = static_cast<const Algorithm::NetPolygon*>(polygon);
        for (const Algorithm::IslandPolygon* island : net->getIslandPolygons())
            if (island != nullptr)
                arcs.insert(arcs.end(), island->getTopoArcs().begin(), island->getTopoArcs().end());
    }
    return arcs;
}

} // namespace SplitArcs
} // namespace CartoKernel
} // namespace Vel
