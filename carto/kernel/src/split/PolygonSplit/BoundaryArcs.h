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
// order. Serials of entities made together lie close: when they span no
// more than a few slots per entry, each entity is put straight into the
// slot of its serial and the slots are read in order, a pass over the
// entries and one over the span instead of a sort whose cost per entry
// grows with the list. Otherwise (or should two entities share a serial)
// the entries are sorted by the serials kept beside them, so that the sort
// reads no entity at its comparisons.
template <class T>
std::vector<T*> inCreationOrder(std::vector<std::pair<std::uint64_t, T*> >& entries)
{
    std::vector<T*> ordered;
    ordered.reserve(entries.size());
    const std::size_t kSlotsPerEntry = 8;
    if (!entries.empty()) {
        std::uint64_t low = entries.front().first;
        std::uint64_t high = low;
        for (const auto& entry : entries) {
            low = std::min(low, entry.first);
            high = std::max(high, entry.first);
        }
        if ((high - low) / kSlotsPerEntry < entries.size()) {
            std::vector<T*> slots(static_cast<std::size_t>(high - low) + 1, nullptr);
            bool shared = false;
            for (const auto& entry : entries) {
                T*& slot = slots[static_cast<std::size_t>(entry.first - low)];
                shared = shared || (slot != nullptr && slot != entry.second);
                slot = entry.second;
            }
            if (!shared) {
                for (T* entity : slots)
                    if (entity != nullptr)
                        ordered.push_back(entity);
                return ordered;
            }
        }
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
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
