#pragma once

// A generated district of fields for the block-polygon benchmarks, written
// as three shapefiles through OGR: square fields of 120 m in a grid (the
// blocks), four parallel ditches across each field (10 m short of its
// edges, 24 m apart, upright in even columns and lying in odd ones), and a
// road along every edge of the grid, one line per field side, that bounds
// the fields on both sides of it. The first count fields of the grid are
// made, row by row, in a grid as square as the count allows.

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace BenchFieldDistrict {

struct Paths {
    std::string fields;
    std::string ditches;
    std::string roads;
};

constexpr double kFieldSize = 120.0;
constexpr int kDitchesPerField = 4;

inline OGRLayerH createLayer(GDALDatasetH dataset, const char* name, OGRwkbGeometryType type)
{
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, type, nullptr);
    OGRFieldDefnH code = OGR_Fld_Create("CODE", OFTInteger);
    OGR_L_CreateField(layer, code, TRUE);
    OGR_Fld_Destroy(code);
    return layer;
}

inline bool addFeature(OGRLayerH layer, OGRGeometryH geometry, int code)
{
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(feature, 0, code);
    OGR_F_SetGeometryDirectly(feature, geometry);
    const bool ok = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
    OGR_F_Destroy(feature);
    return ok;
}

inline OGRGeometryH segment(double x0, double y0, double x1, double y1)
{
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_AddPoint_2D(line, x0, y0);
    OGR_G_AddPoint_2D(line, x1, y1);
    return line;
}

// Writes the district of count fields into folder; false when a file
// cannot be written. GDALAllRegister must have run.
inline bool writeDistrict(const std::string& folder, std::size_t count, Paths& paths)
{
    paths.fields = folder + "/fields.shp";
    paths.ditches = folder + "/ditches.shp";
    paths.roads = folder + "/roads.shp";
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH fields = GDALCreate(driver, paths.fields.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    GDALDatasetH ditches = GDALCreate(driver, paths.ditches.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    GDALDatasetH roads = GDALCreate(driver, paths.roads.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (fields == nullptr || ditches == nullptr || roads == nullptr)
        return false;
    OGRLayerH fieldLayer = createLayer(fields, "fields", wkbPolygon);
    OGRLayerH ditchLayer = createLayer(ditches, "ditches", wkbLineString);
    OGRLayerH roadLayer = createLayer(roads, "roads", wkbLineString);
    const std::size_t columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    bool ok = true;
    int ditchCode = 0, roadCode = 0;
    for (std::size_t f = 0; f < count && ok; ++f) {
        const std::size_t row = f / columns, column = f % columns;
        const double x = column * kFieldSize, y = row * kFieldSize;
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        OGR_G_AddPoint_2D(ring, x, y);
        OGR_G_AddPoint_2D(ring, x + kFieldSize, y);
        OGR_G_AddPoint_2D(ring, x + kFieldSize, y + kFieldSize);
        OGR_G_AddPoint_2D(ring, x, y + kFieldSize);
        OGR_G_AddPoint_2D(ring, x, y);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        ok = addFeature(fieldLayer, polygon, static_cast<int>(f));
        for (int d = 1; d <= kDitchesPerField && ok; ++d) {
            const double at = 12.0 + 24.0 * d;
            OGRGeometryH ditch = column % 2 == 0 ? segment(x + at, y + 10, x + at, y + kFieldSize - 10)
                                                 : segment(x + 10, y + at, x + kFieldSize - 10, y + at);
            ok = addFeature(ditchLayer, ditch, ditchCode++);
        }
        // The lower and left sides of every field, and the upper and right
        // sides at the grid's edge.
        ok = ok && addFeature(roadLayer, segment(x, y, x + kFieldSize, y), roadCode++);
        ok = ok && addFeature(roadLayer, segment(x, y, x, y + kFieldSize), roadCode++);
        if (ok && (row + 1) * columns + column >= count)
            ok = addFeature(roadLayer, segment(x, y + kFieldSize, x + kFieldSize, y + kFieldSize), roadCode++);
        if (ok && (column + 1 == columns || f + 1 == count))
            ok = addFeature(roadLayer, segment(x + kFieldSize, y, x + kFieldSize, y + kFieldSize), roadCode++);
    }
    GDALClose(fields);
    GDALClose(ditches);
    GDALClose(roads);
    return ok;
}

} // namespace BenchFieldDistrict
