#pragma once

// The input of the topology-from-stores benchmarks: two polygon layers of N
// jittered octagons each, written as shapefiles through OGR, with a CODE
// field holding each polygon's number.

#include "OgrGeos.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace BenchOverlapLayers {

// N octagons of radius 2 to 6 with jittered corners over a square whose
// side grows with sqrt(N): each overlaps a few others.
enum Kind { Dense = 0, Paired = 1 };

inline void writeLayer(const std::string& path, int count, Kind kind, unsigned layerIndex)
{
    // Paired layers draw the same shapes and differ by their offset.
    std::mt19937 random(kind == Paired ? 17u + static_cast<unsigned>(count) : 7u + 31u * layerIndex + static_cast<unsigned>(count));
    const double extent = 12.0 * std::sqrt(static_cast<double>(count));
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::uniform_real_distribution<double> place(0.0, extent);
    std::uniform_real_distribution<double> nudge(-1.0, 1.0);
    std::uniform_real_distribution<double> radius(2.0, 6.0);
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr,
                                             wkbPolygon, nullptr);
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    for (int i = 0; i < count; ++i) {
        double cx = place(random), cy = place(random);
        const double r = radius(random);
        if (kind == Paired) {
            // Cells of 16 hold an octagon of radius up to 7.2 and its
            // partner without touching the neighbours.
            cx = 16.0 * (i % columns) + 8.0 + nudge(random) + (layerIndex == 1 ? 0.5 * r : 0.0);
            cy = 16.0 * (i / columns) + 8.0 + nudge(random);
        }
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int k = 0; k < 8; ++k) {
            const double angle = k * M_PI / 4.0;
            const double s = r * jitter(random);
            OGR_G_AddPoint_2D(ring, cx + s * std::cos(angle), cy + s * std::sin(angle));
        }
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetGeometryDirectly(feature, polygon);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

// The two input shapefiles of a kind and size, written once into the
// folder.
inline std::vector<std::string> inputsOf(const std::string& folder, Kind kind, int count)
{
    static std::map<std::pair<int, int>, std::vector<std::string> > cache;
    const std::pair<int, int> key(kind, count);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    std::vector<std::string> paths;
    for (unsigned layer = 0; layer < 2; ++layer) {
        const std::string path = folder + "/in" + std::to_string(kind) + "_" + std::to_string(count) + "_"
            + std::to_string(layer) + ".shp";
        writeLayer(path, count, kind, layer);
        paths.push_back(path);
    }
    cache[key] = paths;
    return paths;
}

} // namespace BenchOverlapLayers
