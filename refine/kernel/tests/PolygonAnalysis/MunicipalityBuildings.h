#pragma once

// The Liechtenstein buildings of each municipality (the admin polygons of
// level 8), a building belonging to the municipality that holds its
// centroid, as the building pattern tests and benchmark read them. Needs
// the kernel tests' shapefile reader on the include path.

#include "BuildingPairs.h"

#include <Geometries/GeometryDestroyer.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace MunicipalityBuildings {

struct District {
    std::string name;
    // Positions in the building list, ascending.
    std::vector<std::size_t> buildings;
};

// Empty when either layer is missing. With smallest > 0 only that many
// municipalities, those of the smallest bounding boxes, in record order.
inline std::vector<District> readDistricts(const std::vector<KernelTest::OwnedPolygon>& buildings,
                                           std::size_t smallest = 0)
{
    std::vector<District> districts;
    KernelTest::ShapeLayerReader admin(KernelTest::sharedDataFolder("liechtenstein"), "admin");
    if (!admin.isOpen() || buildings.empty())
        return districts;
    std::vector<std::pair<int, KernelTest::OwnedGeometry>> areas;
    for (int record = 0; record < admin.count(); ++record) {
        if (admin.text(record, "admin_leve") != "8")
            continue;
        KernelTest::OwnedGeometry area = admin.polygon(record);
        if (area)
            areas.emplace_back(record, std::move(area));
    }
    if (smallest > 0 && smallest < areas.size()) {
        std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
            return a.second->getEnvelope().getAera() < b.second->getEnvelope().getAera();
        });
        areas.resize(smallest);
        std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Centroids only for the buildings that may lie in a kept area.
    std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>> centroids(buildings.size());
    for (const auto& area : areas) {
        District district{admin.text(area.first, "name"), {}};
        const Geometries::Envelope bounds = area.second->getEnvelope();
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            if (!bounds.intersect(buildings[i]->getEnvelope()))
                continue;
            if (!centroids[i])
                centroids[i].reset(GeosBridge::GeometryAlgo::getCentroid(buildings[i].get()));
            if (centroids[i] && bounds.contain(centroids[i]->getEnvelope()) &&
                GeosBridge::GeometryAlgo::contains(area.second.get(), centroids[i].get()))
                district.buildings.push_back(i);
        }
        districts.push_back(std::move(district));
    }
    return districts;
}

} // namespace MunicipalityBuildings
} // namespace RefineKernel
} // namespace Vel
