#pragma once

// The polygons of the shared Liechtenstein layers for the benchmarks that run
// a polygon operator over real shapes: each layer read once, the layer
// repeated in copies shifted east for larger runs, and the polygon count of
// an operator's result. Needs the kernel tests' shapefile reader on the
// include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace BenchRealPolygons {

using Vel::KernelTest::OwnedPolygon;

// The polygons of every record of the Liechtenstein layer, read once per
// layer; empty when the shared data is missing.
inline const std::vector<OwnedPolygon>& layer(const std::string& name)
{
    static std::map<std::string, std::vector<OwnedPolygon>> loaded;
    const auto found = loaded.find(name);
    if (found != loaded.end())
        return found->second;
    std::vector<OwnedPolygon>& out = loaded[name];
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), name);
    if (reader.isOpen())
        for (auto& entry : reader.polygons())
            out.push_back(std::move(entry.second));
    return out;
}

inline Vel::Geometries::LinearRing* shiftedRing(const Vel::Geometries::LinearRing* ring, double dx)
{
    auto* copy = static_cast<Vel::Geometries::LinearRing*>(ring->clone());
    for (std::uint64_t i = 0; i < copy->getPointsCount(); ++i)
        copy->getPoint(i).setX(copy->getPoint(i).getX() + dx);
    return copy;
}

// The layer's polygons in count copies, copy c shifted east by c times the
// layer's width plus 100; made once per layer and count.
inline const std::vector<OwnedPolygon>& shiftedCopies(const std::string& name, int count)
{
    static std::map<std::pair<std::string, int>, std::vector<OwnedPolygon>> made;
    std::vector<OwnedPolygon>& out = made[std::make_pair(name, count)];
    if (!out.empty())
        return out;
    const std::vector<OwnedPolygon>& source = layer(name);
    double minX = 1e300;
    double maxX = -1e300;
    for (const OwnedPolygon& polygon : source) {
        minX = std::min(minX, polygon->getEnvelope().getMin().getX());
        maxX = std::max(maxX, polygon->getEnvelope().getMax().getX());
    }
    for (int c = 0; c < count; ++c) {
        const double dx = c * (maxX - minX + 100);
        for (const OwnedPolygon& polygon : source) {
            Vel::Geometries::Polygon* copy =
                Vel::Geometries::GeometryFactory::createPolygon(shiftedRing(polygon->getExteriorRing(), dx), true);
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                copy->addInteriorRing(shiftedRing(polygon->getInteriorRing(h), dx), true);
            out.emplace_back(copy);
        }
    }
    return out;
}

// The polygons of an operator's result: the members of a multipolygon, 1
// for anything else, 0 for none.
inline std::size_t polygonCount(const Vel::Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return 0;
    if (geometry->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon)
        return static_cast<std::size_t>(
            static_cast<const Vel::Geometries::GeometryCollection*>(geometry)->getCount());
    return 1;
}

} // namespace BenchRealPolygons
