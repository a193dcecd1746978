#pragma once

// The boundary arcs of a topology polygon, shared by the skeleton and the
// entity steps of PolygonSplit.

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace SplitArcs {

inline bool isNetPolygon(const Algorithm::TopoPolygon* polygon)
{
    return polygon->getTopoPolygonType() == Algorithm::TopoPolygon::TopoPolygonType_NetPolygon;
}

// Entities (arcs or nodes) with their serials, each once, in creation
// order: sorted by the serials kept beside them, so that the sort reads no
// entity at its comparisons.
template <class T>
std::vector<T*> inCreationOrder(std::vector<std::pair<std::uint64_t, T*> >& entries)
{
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<T*> ordered;
    ordered.reserve(entries.size());
    for (const auto& entry : entries)
        ordered.push_back(entry.second);
    return ordered;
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
