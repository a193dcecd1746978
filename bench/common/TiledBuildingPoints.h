/*
 * Turns the shapefile that tiledShapefile writes into a point layer through OGR, one output
 * feature per building with its fields kept, and hands out the path of the result.
 */
#pragma once

// The representative points (points on surface) of the Liechtenstein
// buildings tiled 100 times (about 372,000 points) as layer "points" of a
// GeoPackage in the folder, made once a run.

#include "TiledShapefile.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <string>

namespace BenchBuildingPoints {

inline std::string tiledBuildingPoints(const std::string& folder)
{
    // Holds the path of the first call, which later calls get back whatever folder they pass.
    static std::string made;
    if (!made.empty())
        return made;
    const std::string tiled = BenchTiles::tiledShapefile(folder, "buildings", 100);
    const std::string path = folder + "/points.gpkg";
    GDALDatasetH in = GDALOpenEx(tiled.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (in == nullptr || out == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, "points", OGR_L_GetSpatialRef(layer), wkbPoint, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    // One transaction around all inserts, since SQLite would otherwise commit each feature by
    // itself, which is far slower.
    GDALDatasetStartTransaction(out, FALSE);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
        // Copies the outline along with the fields; the point set below replaces it, and the copy
        // takes ownership of that point.
        OGR_F_SetFrom(copy, feature, TRUE);
        if (OGRGeometryH g = OGR_F_GetGeometryRef(feature))
            OGR_F_SetGeometryDirectly(copy, OGR_G_PointOnSurface(g));
        if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(copy);
        OGR_F_Destroy(feature);
    }
    GDALDatasetCommitTransaction(out);
    GDALClose(out);
    GDALClose(in);
    // Set only after both datasets are closed, so the path names a fully written file.
    made = path;
    return made;
}

} // namespace BenchBuildingPoints
