#pragma once

// The Liechtenstein roads, buildings and municipalities as the road and
// building tests and benchmarks read them: every part of a road record a
// road, every polygon of a building record a building, and for each
// municipality the roads and buildings that intersect it (as the driving
// operator selects them). Needs the kernel tests' shapefile reader on the
// include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadBuildingData {

struct Town {
    std::vector<KernelTest::OwnedGeometry> roads;
    std::vector<KernelTest::OwnedPolygon> buildings;
    std::vector<KernelTest::OwnedGeometry> areas;
};

// The roads and buildings of one area, by position in the town's lists.
struct Area {
    std::vector<std::size_t> roads;
    std::vector<std::size_t> buildings;
};

// False when a layer is missing.
inline bool readTown(Town& town)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader roads(folder, "roads");
    KernelTest::ShapeLayerReader buildings(folder, "buildings");
    KernelTest::ShapeLayerReader admin(folder, "admin");
    if (!roads.isOpen() || !buildings.isOpen() || !admin.isOpen())
        return false;
    town.roads = roads.lines();
    for (auto& entry : buildings.polygons())
        town.buildings.push_back(std::move(entry.second));
    for (int i = 0; i < admin.count(); ++i)
        if (admin.text(i, "admin_leve") == "8")
            town.areas.push_back(admin.polygon(i));
    return !town.roads.empty() && !town.buildings.empty() && !town.areas.empty();
}

// The positions of the geometries that intersect the prepared area.
template <class Owned>
std::vector<std::size_t> intersecting(GeosBridge::PreparedGeometry* area, const Geometries::Envelope& envelope,
                                      const std::vector<Owned>& geometries)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < geometries.size(); ++i)
        if (envelope.intersect(geometries[i]->getEnvelope()) &&
            GeosBridge::GeometryPreparedAlgo::preparedintersects(area, geometries[i].get()))
            found.push_back(i);
    return found;
}

inline std::vector<Area> areasOf(const Town& town)
{
    std::vector<Area> areas;
    for (const KernelTest::OwnedGeometry& geometry : town.areas) {
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(geometry.get());
        const Geometries::Envelope envelope = geometry->getEnvelope();
        Area area;
        area.roads = intersecting(prepared, envelope, town.roads);
        area.buildings = intersecting(prepared, envelope, town.buildings);
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        areas.push_back(std::move(area));
    }
    return areas;
}

} // namespace RoadBuildingData
} // namespace RefineKernel
} // namespace Vel
