#pragma once

// What the store benchmarks of the overlay operators share: shapefiles
// removed with their side files, stores opened and made like another
// through the providers, layers read with OGR into GEOS, and squares.

#include "OgrGeos.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace BenchShapefiles {

inline void removeShapefile(const std::string& path)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix"})
        std::filesystem::remove(std::filesystem::path(path).replace_extension(extension));
}

// The shapefile through the provider, read only; null when it does not open.
inline Vel::StoreCore::DataStore* openStore(const std::string& path)
{
    return dynamic_cast<Vel::StoreCore::DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// A new shapefile (an older one removed) with the schema of the source.
inline Vel::StoreCore::DataStore* createLike(Vel::StoreCore::DataStore* source, const std::string& path)
{
    removeShapefile(path);
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(Vel::StoreCore::DatastoreType_SHP,
        path.c_str(), std::filesystem::path(path).stem().c_str(), source->GetFeatureSchema(), "",
        Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
}

// A fresh copy of the shapefile's files under the target path (an older one
// removed).
inline void copyShapefile(const std::string& source, const std::string& target)
{
    removeShapefile(target);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path from = std::filesystem::path(source).replace_extension(extension);
        if (std::filesystem::exists(from))
            std::filesystem::copy_file(from, std::filesystem::path(target).replace_extension(extension));
    }
}

// A fresh copy of the shapefile's files under the target path (an older
// one removed), opened through the provider with update access; null when
// it does not open.
inline Vel::StoreCore::DataStore* openUpdatableCopy(const std::string& source, const std::string& target)
{
    copyShapefile(source, target);
    return dynamic_cast<Vel::StoreCore::DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, target.c_str(), true, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// The sum of the integer field over the store's features (0 where a
// feature has no value).
inline double fieldSum(Vel::StoreCore::DataStore* store, const char* field)
{
    double sum = 0;
    const int index = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Vel::StoreCore::Feature* feature = store->GetNextFeature()) {
        if (feature->Attributemap().find(index))
            sum += feature->Attributemap().at(index).toInt32();
        Vel::StoreCore::Feature::DestroyFeature(feature);
    }
    return sum;
}

inline void release(Vel::StoreCore::DataStore* store)
{
    Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

// A shapefile read through the provider as the path forms read it (local
// text) and a new shapefile after its schema and reference system, both
// released at the end of the scope; the run stops when either cannot be made.
struct CopyStores {
    Vel::StoreCore::DataStore* from = nullptr;
    Vel::StoreCore::DataStore* to = nullptr;

    CopyStores(const std::string& source, const std::string& output, const char* outputName)
    {
        from = Vel::OverlayOps::DataStoreImport::importDataStore(source.c_str(),
            std::filesystem::path(source).stem().c_str(), Vel::StoreCore::DatastoreType_SHP,
            Vel::StoreCore::Encoding_ASCII, false);
        to = from == nullptr ? nullptr
            : Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                  from, output.c_str(), outputName, Vel::StoreCore::DatastoreType_SHP, true, false, nullptr);
        if (to == nullptr)
            std::abort();
    }
    ~CopyStores()
    {
        release(to);
        release(from);
    }
    CopyStores(const CopyStores&) = delete;
    CopyStores& operator=(const CopyStores&) = delete;
};

// The first layer of the file read with OGR (under the attribute filter
// when one is given): its features with a geometry, kept open, and their
// geometries in GEOS, in layer order.
struct OgrInput {
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = nullptr;
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> geometries;

    OgrInput(GEOSContextHandle_t h, const std::string& path, const char* where = nullptr)
    {
        dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        layer = GDALDatasetGetLayer(dataset, 0);
        if (where != nullptr)
            OGR_L_SetAttributeFilter(layer, where);
        BenchOgrGeos::readFeatures(h, layer, features, geometries);
    }
    void release(GEOSContextHandle_t h)
    {
        for (OGRFeatureH feature : features)
            OGR_F_Destroy(feature);
        for (GEOSGeometry* geometry : geometries)
            GEOSGeom_destroy_r(h, geometry);
        GDALClose(dataset);
    }
};

// The square with its lower-left corner at (x, y) as an OGR polygon.
inline OGRGeometryH square(double x, double y, double side)
{
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_AddPoint_2D(ring, x, y);
    OGR_G_AddPoint_2D(ring, x + side, y);
    OGR_G_AddPoint_2D(ring, x + side, y + side);
    OGR_G_AddPoint_2D(ring, x, y + side);
    OGR_G_AddPoint_2D(ring, x, y);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, ring);
    return polygon;
}

} // namespace BenchShapefiles
