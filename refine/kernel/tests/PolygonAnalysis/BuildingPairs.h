#pragma once

// The Liechtenstein buildings and their near pairs, as the adjoining-area
// tests and benchmark read them: every polygon of a building record a
// building; a pair is two buildings whose GEOS distance is at most the
// reach. Needs the kernel tests' shapefile reader on the include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace BuildingPairs {

struct Pair {
    std::size_t first;
    std::size_t second;
    double distance;
};

// Empty when the layer is missing.
inline std::vector<KernelTest::OwnedPolygon> readBuildings()
{
    std::vector<KernelTest::OwnedPolygon> buildings;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    if (!reader.isOpen())
        return buildings;
    for (auto& entry : reader.polygons())
        buildings.push_back(std::move(entry.second));
    return buildings;
}

// The pairs within reach, by ascending first and then second position
// (envelopes swept along x first).
inline std::vector<Pair> nearPairs(const std::vector<KernelTest::OwnedPolygon>& buildings, double reach)
{
    std::vector<Geometries::Envelope> envelopes;
    for (const KernelTest::OwnedPolygon& building : buildings)
        envelopes.push_back(building->getEnvelope());
    std::vector<std::size_t> byMinX(buildings.size());
    std::iota(byMinX.begin(), byMinX.end(), std::size_t(0));
    std::sort(byMinX.begin(), byMinX.end(), [&](std::size_t a, std::size_t b) {
        return envelopes[a].getMinX() != envelopes[b].getMinX() ? envelopes[a].getMinX() < envelopes[b].getMinX()
                                                                : a < b;
    });
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < byMinX.size(); ++i) {
        const Geometries::Envelope& a = envelopes[byMinX[i]];
        for (std::size_t j = i + 1; j < byMinX.size(); ++j) {
            const Geometries::Envelope& b = envelopes[byMinX[j]];
            if (b.getMinX() > a.getMaxX() + reach)
                break;
            if (b.getMinY() > a.getMaxY() + reach || a.getMinY() > b.getMaxY() + reach)
                continue;
            const std::size_t first = std::min(byMinX[i], byMinX[j]);
            const std::size_t second = std::max(byMinX[i], byMinX[j]);
            const double distance =
                GeosBridge::GeometryAlgo::distance(buildings[first].get(), buildings[second].get());
            if (distance <= reach)
                pairs.push_back({first, second, distance});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    return pairs;
}

// The groups of buildings linked by the pairs (two or more buildings each),
// in the order of their first building.
inline std::vector<std::vector<std::size_t>> linkedGroups(std::size_t count, const std::vector<Pair>& pairs)
{
    std::vector<std::size_t> parents(count);
    std::iota(parents.begin(), parents.end(), std::size_t(0));
    auto root = [&](std::size_t i) {
        while (parents[i] != i)
            i = parents[i] = parents[parents[i]];
        return i;
    };
    for (const Pair& pair : pairs) {
        const std::size_t a = root(pair.first);
        const std::size_t b = root(pair.second);
        if (a != b)
            parents[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::vector<std::size_t>> byRoot(count);
    for (std::size_t i = 0; i < count; ++i)
        byRoot[root(i)].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (std::vector<std::size_t>& group : byRoot)
        if (group.size() > 1)
            groups.push_back(std::move(group));
    return groups;
}

} // namespace BuildingPairs
} // namespace RefineKernel
} // namespace Vel
