#pragma once

// The Liechtenstein roads (or another layer of the data) as one
// shapefile of `tiles` copies side by side, each shifted east by the
// layer's width (or by shift, when it is above 0: layers tiled together
// keep meeting where they met), written once through OGR into the folder
// and reused by later calls of the program. Aborts when the layer cannot be
// read or the copy written.

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <map>
#include <string>

namespace BenchTiles {

// Moves every vertex of the geometry (of its rings and parts too) east.
inline void shiftGeometry(OGRGeometryH g, double dx)
{
    for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k)
        shiftGeometry(OGR_G_GetGeometryRef(g, k), dx);
    for (int p = 0; p < OGR_G_GetPointCount(g); ++p)
        OGR_G_SetPoint_2D(g, p, OGR_G_GetX(g, p) + dx, OGR_G_GetY(g, p));
}

// The east-west extent of a Liechtenstein layer of the data, read once.
inline double liechtensteinWidth(const char* layerName)
{
    static std::map<std::string, double> widths;
    const auto found = widths.find(layerName);
    if (found != widths.end())
        return found->second;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layerName + ".shp";
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGREnvelope extent;
    OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &extent, TRUE);
    GDALClose(in);
    return widths[layerName] = extent.MaxX - extent.MinX;
}

// Copies tiles first..end-1 of the source shapefile, tile k shifted east by
// k widths (the source's width, or `shift` when it is above 0), into one new
// shapefile at `path` of the layer name.
inline void writeShiftedTiles(const std::string& source, const std::string& path, const std::string& layerName,
                              int first, int end, double shift = 0)
{
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    OGREnvelope extent;
    OGR_L_GetExtent(layer, &extent, TRUE);
    const double width = shift > 0 ? shift : extent.MaxX - extent.MinX;
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (out == nullptr)
        std::abort();
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, layerName.c_str(), OGR_L_GetSpatialRef(layer),
                                                OGR_L_GetGeomType(layer), nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    for (int tile = first; tile < end; ++tile) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGRGeometryH g = OGR_F_GetGeometryRef(copy))
                shiftGeometry(g, tile * width);
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(out);
    GDALClose(in);
}

// The same for a layer of another folder of the data ("cadastre-cz").
inline std::string tiledDataShapefile(const std::string& folder, const char* dataFolder, const char* layerName,
                                      int tiles, double shift = 0)
{
    static std::map<std::string, std::string> made;
    const std::string key = folder + "/" + layerName + std::to_string(tiles);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/" + dataFolder + "/" + layerName + ".shp";
    const std::string path = key + ".shp";
    writeShiftedTiles(source, path, std::string(layerName) + std::to_string(tiles), 0, tiles, shift);
    made[key] = path;
    return path;
}

inline std::string tiledShapefile(const std::string& folder, const char* layerName, int tiles, double shift = 0)
{
    return tiledDataShapefile(folder, "liechtenstein", layerName, tiles, shift);
}

} // namespace BenchTiles
