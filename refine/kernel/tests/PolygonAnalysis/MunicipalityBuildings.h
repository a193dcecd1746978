#pragma once

// The Liechtenstein buildings of each municipality (the admin polygons of
// level 8), a building belonging to the municipality that holds its
// centroid, as the building pattern tests and benchmark read them. Needs
// the kernel tests' shapefile reader on the include path.

#include "BuildingPairs.h"

#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace MunicipalityBuildings {

struct District {
    std::string name;
    // Positions in the building list, ascending.
    std::vector<std::size_t> buildings;
};

// Empty when either layer is missing.
inline std::vector<District> readDistricts(const std::vector<KernelTest::OwnedPolygon>& buildings)
{
    std::vector<District> districts;
    KernelTest::ShapeLayerReader admin(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (!admin.isOpen() || buildings.empty())
        return districts;
    std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>> centroids;
    for (const KernelTest::OwnedPolygon& building : buildings)
        centroids.emplace_back(GeosBridge::GeometryAlgo::getCentroid(building.get()));
    for (int record = 0; record < admin.count(); ++record) {
        if (admin.text(record, "admin_leve") != "8")
            continue;
        const KernelTest::OwnedGeometry area = admin.polygon(record);
        if (!area)
            continue;
        District district{admin.text(record, "name"), {}};
        for (std::size_t i = 0; i < buildings.size(); ++i)
            if (centroids[i] && GeosBridge::GeometryAlgo::contains(area.get(), centroids[i].get()))
                district.buildings.push_back(i);
        districts.push_back(std::move(district));
    }
    return districts;
}

} // namespace MunicipalityBuildings
} // namespace RefineKernel
} // namespace Vel
