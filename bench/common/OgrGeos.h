#pragma once

// Geometries handed between OGR and GEOS through WKB, and the layer reading
// and writing that the GEOS-and-OGR reference runs of the store benchmarks
// share.

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstddef>
#include <string>
#include <vector>

namespace BenchOgrGeos {

// The OGR geometry read by GEOS; wkb is a buffer the caller may keep
// between calls.
inline GEOSGeometry* fromOgr(GEOSContextHandle_t h, OGRGeometryH geometry, std::vector<unsigned char>& wkb)
{
    wkb.resize(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
    OGR_G_ExportToWkb(geometry, wkbNDR, wkb.data());
    return GEOSGeomFromWKB_buf_r(h, wkb.data(), wkb.size());
}

// The GEOS geometry as a new OGR geometry (null when OGR cannot read it).
inline OGRGeometryH toOgr(GEOSContextHandle_t h, const GEOSGeometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = GEOSGeomToWKB_buf_r(h, geometry, &size);
    OGRGeometryH out = nullptr;
    OGR_G_CreateFromWkb(wkb, nullptr, &out, static_cast<int>(size));
    GEOSFree_r(h, wkb);
    return out;
}

// The features of the layer that have a geometry, kept open for the caller
// to destroy, and their geometries in GEOS, in layer order.
inline void readFeatures(GEOSContextHandle_t h, OGRLayerH layer, std::vector<OGRFeatureH>& features,
                         std::vector<GEOSGeometry*>& geometries)
{
    std::vector<unsigned char> wkb;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry == nullptr) {
            OGR_F_Destroy(feature);
            continue;
        }
        geometries.push_back(fromOgr(h, geometry, wkb));
        features.push_back(feature);
    }
}

// The GEOS geometries of the features of the file's first layer.
inline std::vector<GEOSGeometry*> readGeometries(GEOSContextHandle_t h, const std::string& path)
{
    std::vector<GEOSGeometry*> geometries;
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGR_L_ResetReading(layer);
    std::vector<unsigned char> wkb;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature))
            geometries.push_back(fromOgr(h, geometry, wkb));
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return geometries;
}

// Adds a field of that type (and width and precision when not 0) to the
// layer.
inline void addField(OGRLayerH layer, const char* name, OGRFieldType type, int width = 0, int precision = 0)
{
    OGRFieldDefnH field = OGR_Fld_Create(name, type);
    if (width != 0)
        OGR_Fld_SetWidth(field, width);
    if (precision != 0)
        OGR_Fld_SetPrecision(field, precision);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
}

// A new layer of the dataset with the fields of the source layer.
inline OGRLayerH createLayerLike(GDALDatasetH dataset, const char* name, OGRwkbGeometryType type,
                                 OGRLayerH source, OGRSpatialReferenceH reference = nullptr)
{
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, reference, type, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(source);
    for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
        OGR_L_CreateField(layer, OGR_FD_GetFieldDefn(definition, f), TRUE);
    return layer;
}

// Every feature of the source shapefile's first layer written to a new
// shapefile (the target must not exist) under the layer name; the features
// written.
inline long copyShapefile(const std::string& source, const std::string& target, const char* name)
{
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    OGRLayerH from = GDALDatasetGetLayer(in, 0);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH to = createLayerLike(out, name, OGR_L_GetGeomType(from), from, OGR_L_GetSpatialRef(from));
    OGR_L_ResetReading(from);
    long count = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
        OGR_F_SetFrom(copy, feature, TRUE);
        if (OGR_L_CreateFeature(to, copy) == OGRERR_NONE)
            ++count;
        OGR_F_Destroy(copy);
        OGR_F_Destroy(feature);
    }
    GDALClose(out);
    GDALClose(in);
    return count;
}

// The features (read from source, released here) written to a new
// shapefile at target (the target must not exist) with the source layer's
// fields, geometry type and reference, under the layer name; the features
// written.
inline long writeFeaturesLike(std::vector<OGRFeatureH>& features, OGRLayerH source, const std::string& target,
                              const char* name)
{
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH to = createLayerLike(out, name, OGR_L_GetGeomType(source), source, OGR_L_GetSpatialRef(source));
    long count = 0;
    for (OGRFeatureH feature : features) {
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
        OGR_F_SetFrom(copy, feature, TRUE);
        if (OGR_L_CreateFeature(to, copy) == OGRERR_NONE)
            ++count;
        OGR_F_Destroy(copy);
        OGR_F_Destroy(feature);
    }
    features.clear();
    GDALClose(out);
    return count;
}

// The number of (polygon, item) pairs in which the prepared polygon
// contains the item (with intersects: intersects it), the items found
// through an STRtree; the caller keeps both lists.
inline long preparedStrtreeCount(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& items,
                                 const std::vector<GEOSGeometry*>& polygons, bool intersects)
{
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* item : items)
        GEOSSTRtree_insert_r(h, tree, item, item);
    struct Count {
        GEOSContextHandle_t h;
        const GEOSPreparedGeometry* prepared;
        bool intersects;
        long count;
    } query{h, nullptr, intersects, 0};
    for (GEOSGeometry* polygon : polygons) {
        query.prepared = GEOSPrepare_r(h, polygon);
        GEOSSTRtree_query_r(
            h, tree, polygon,
            [](void* item, void* data) {
                Count& q = *static_cast<Count*>(data);
                const GEOSGeometry* geometry = static_cast<GEOSGeometry*>(item);
                if ((q.intersects ? GEOSPreparedIntersects_r(q.h, q.prepared, geometry)
                                  : GEOSPreparedContains_r(q.h, q.prepared, geometry)) == 1)
                    ++q.count;
            },
            &query);
        GEOSPreparedGeom_destroy_r(h, query.prepared);
    }
    GEOSSTRtree_destroy_r(h, tree);
    return query.count;
}

} // namespace BenchOgrGeos
