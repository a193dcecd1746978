#pragma once

// The reference the topology benchmarks compare with: the polygon rings of
// some OGR layers as GEOS line strings, their unary union (which nodes the
// linework) and GEOSPolygonize; the faces written through OGR on request.

#include "GeosLinework.h"
#include "OgrGeos.h"

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <string>
#include <vector>

namespace BenchGeosFaces {

// Appends the rings of every polygon and multipolygon part of the dataset's
// first layer to lines, as GEOS line strings.
inline void appendRings(GEOSContextHandle_t h, const std::string& path, std::vector<GEOSGeometry*>& lines)
{
    std::vector<double> xs, ys;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        std::vector<OGRGeometryH> polygons;
        if (geometry != nullptr && wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiPolygon) {
            for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
                polygons.push_back(OGR_G_GetGeometryRef(geometry, i));
        } else if (geometry != nullptr) {
            polygons.push_back(geometry);
        }
        for (OGRGeometryH polygon : polygons) {
            for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
                const int n = OGR_G_GetPointCount(ring);
                xs.resize(static_cast<std::size_t>(n));
                ys.resize(static_cast<std::size_t>(n));
                OGR_G_GetPoints(ring, xs.data(), sizeof(double), ys.data(), sizeof(double), nullptr, 0);
                GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
                for (int i = 0; i < n; ++i)
                    GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(i), xs[static_cast<std::size_t>(i)],
                                         ys[static_cast<std::size_t>(i)]);
                lines.push_back(GEOSGeom_createLineString_r(h, sequence));
            }
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

// Writes the faces as polygons with a FACE number through the OGR driver
// (in one transaction when inTransaction); false when a feature was refused.
inline bool writeFaces(GEOSContextHandle_t h, const GEOSGeometry* faces, long count, const char* driver,
                       const std::string& path, bool inTransaction)
{
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName(driver), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "faces", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH id = OGR_Fld_Create("FACE", OFTInteger);
    OGR_L_CreateField(layer, id, TRUE);
    OGR_Fld_Destroy(id);
    if (inTransaction)
        GDALDatasetStartTransaction(dataset, FALSE);
    bool written = true;
    for (long i = 0; i < count; ++i) {
        OGRGeometryH geometry = BenchOgrGeos::toOgr(h, GEOSGetGeometryN_r(h, faces, static_cast<int>(i)));
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(i));
        OGR_F_SetGeometryDirectly(feature, geometry);
        written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE && written;
        OGR_F_Destroy(feature);
    }
    if (inTransaction)
        written = GDALDatasetCommitTransaction(dataset) == OGRERR_NONE && written;
    GDALClose(dataset);
    return written;
}

// The faces of the rings of every input; written through driver to path
// unless driver is null. The face count, or -1 when polygonizing or writing
// failed.
inline long polygonize(const std::vector<std::string>& inputs, const char* driver, const std::string& path,
                       bool inTransaction)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const std::string& input : inputs)
        appendRings(h, input, lines);
    GEOSGeometry* faces = BenchGeosLinework::polygonize(h, lines);
    long count = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);
    if (driver != nullptr && count >= 0 && !writeFaces(h, faces, count, driver, path, inTransaction))
        count = -1;
    GEOSGeom_destroy_r(h, faces);
    GEOS_finish_r(h);
    return count;
}

} // namespace BenchGeosFaces
