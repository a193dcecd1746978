#pragma once

// The R-tree and the per-pointer records behind GeometryRTree.

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

class GeometryIndexRecord {
public:
    struct Item {
        std::uint64_t serial = 0;   // order of first insertion
        std::uint64_t entries = 0;  // R-tree entries holding the pointer
        bool hasIds = false;
        int featureId = -1;
        int layerId = -1;
    };

    // Hits of the envelope in R-tree order.
    void hits(const Geometries::Envelope& envelope, std::vector<Geometries::Geometry*>& out)
    {
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        out.clear();
        tree.searchRect(lo, hi, out);
    }

    void allItems(std::vector<Geometries::Geometry*>& out)
    {
        if (items.empty()) {
            out.clear();
            return;
        }
        hits(extent, out);
    }

    int layerOf(const Geometries::Geometry* geometry) const
    {
        const auto at = items.find(geometry);
        return at == items.end() || !at->second.hasIds ? -1 : at->second.layerId;
    }

    // Items never inserted sort last.
    std::uint64_t serialOf(const Geometries::Geometry* geometry) const
    {
        const auto at = items.find(geometry);
        return at == items.end() ? UINT64_MAX : at->second.serial;
    }

    Algorithm::RTree<Geometries::Geometry*> tree;
    std::unordered_map<const Geometries::Geometry*, Item> items;
    Geometries::Envelope extent;
    std::uint64_t nextSerial = 0;
    // Scratch list of the plain envelope search.
    std::vector<Geometries::Geometry*> windowHits;
};

} // namespace CartoKernel
} // namespace Vel
