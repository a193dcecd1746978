#pragma once

// Fixtures of the topology operator tests: a private folder with the SQLite
// and shapefile providers, layers made from WKT (CODE, NAME), result
// layers, features read back as WKT, copies of the shared real layers (as
// shapefiles and copied into the GeoPackage), the ogrinfo check of a
// written layer, topologies saved through the topology store to import
// again, and the GEOS side of the real-data checks.

#include "../OverlayTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Variant.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace TopoOpsTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

struct TopoOpsFeature {
    std::string wkt;
    int code = 0;
};

inline OverlayOps::TopologyOperatorFrame::FidList topoOpsFids(std::initializer_list<int> ids)
{
    OverlayOps::TopologyOperatorFrame::FidList list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

inline std::vector<int> topoOpsFidVector(const OverlayOps::TopologyOperatorFrame::FidList& list)
{
    return std::vector<int>(list.begin(), list.end());
}

class TopoOpsTest : public ProviderFolderTest {
protected:
    TopoOpsTest() : ProviderFolderTest("topoops", true) {}

    // A new SQLite layer in data.sqlite holding the features in order.
    DataStore* layerOf(const char* name, Geometries::GeometryType type, const std::vector<TopoOpsFeature>& features)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        store->SetUpdateSpatialIndex(false);
        for (const TopoOpsFeature& entry : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(entry.code));
            feature.AddAttribute(2, Variant("n"));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(entry.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << entry.wkt;
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    DataStore* layerOf(const char* name, Geometries::GeometryType type, const std::vector<std::string>& wkts)
    {
        std::vector<TopoOpsFeature> features;
        for (const std::string& text : wkts)
            features.push_back({text, 0});
        return layerOf(name, type, features);
    }

    DataStore* resultLayer(const char* name, Geometries::GeometryType type)
    {
        return layerOf(name, type, std::vector<TopoOpsFeature>());
    }

    // The geometries of the store as WKT, sorted.
    static std::vector<std::string> wktsOf(DataStore* store)
    {
        std::vector<std::string> texts;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr) {
                char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
                texts.push_back(text != nullptr ? text : "");
                GeosBridge::GeometryAlgo::freeBuffer(text);
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    static std::vector<std::string> normalised(const std::vector<std::string>& wkts)
    {
        std::vector<std::string> texts;
        for (const std::string& source : wkts) {
            GeometryPtr geometry = wkt(source);
            char* text = geometry ? GeosBridge::GeometryAlgo::geometryToWKT(geometry.get()) : nullptr;
            texts.push_back(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // A copy of <data>/<folder>/<name>.shp with the side files it has,
    // opened; null when the data are missing.
    DataStore* realLayer(const char* folder, const char* name)
    {
        const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / folder / name;
        if (!std::filesystem::exists(source.string() + ".shp"))
            return nullptr;
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path from = source.string() + extension;
            if (!std::filesystem::exists(from))
                continue;
            const std::filesystem::path to = std::filesystem::path(m_folder) / (std::string(name) + extension);
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The features of the store copied into a new layer of the GeoPackage
    // (geometries only).
    DataStore* geoPackageCopy(DataStore* source, const char* name)
    {
        std::unique_ptr<FeatureSchema> schema(
            codeNameSchema(source->GetFeatureSchema()->GetGeomType()));
        DataStore* copy = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, false);
        if (copy == nullptr)
            return nullptr;
        copy->SetUpdateSpatialIndex(false);
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            Feature target(-1, "", copy->GetFeatureSchema());
            target.FillDefault();
            if (feature->GetGeometry() != nullptr)
                target.SetGeometry(feature->GetGeometry(), false);
            EXPECT_GE(copy->InsertFeature(&target), 0);
            Feature::DestroyFeature(feature);
        }
        source->ResetReading();
        copy->SetUpdateSpatialIndex(true);
        copy->ResetReading();
        return copy;
    }

    void expectOpensWithOgrinfo(const char* layer)
    {
        if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
            return;
        const std::string info =
            commandOutput("ogrinfo -ro -so '" + m_folder + "/data.sqlite' '" + layer + "' 2>&1");
        EXPECT_NE(info.find("Feature Count"), std::string::npos) << info;
    }

    // A line shapefile result staged beside an existing one and opened
    // without update access, so that every insert is refused: what a handler
    // hands an operator when the output cannot be written.
    struct RefusingResult {
        std::string finalPath;
        std::string stagedPath;
        std::string oldBytes;
        std::unique_ptr<StoreTools::StagedOutput> staging;
        DataStore* store = nullptr;
    };

    static std::string fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Null store when the shapefile provider is missing or a step failed
    // (the failure is reported).
    RefusingResult refusingResult(const std::string& name)
    {
        RefusingResult result;
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
        result.finalPath = m_folder + "/" + name + ".shp";
        DataStore* old = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, result.finalPath.c_str(), name.c_str(), schema.get(), "", SpatialReferenceType_Uknown,
            true, false);
        EXPECT_NE(old, nullptr);
        if (old == nullptr || !OverlayOps::DataStoreImport::releaseDataStoreAndConnection(old, true))
            return result;
        result.oldBytes = fileBytes(result.finalPath);
        result.staging = std::make_unique<StoreTools::StagedOutput>();
        result.stagedPath = result.staging->stageShapefile(result.finalPath);
        EXPECT_FALSE(result.stagedPath.empty());
        if (result.stagedPath.empty())
            return result;
        DataStore* staged = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, result.stagedPath.c_str(), std::filesystem::path(result.stagedPath).stem().c_str(),
            schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(staged, nullptr);
        if (staged == nullptr || !OverlayOps::DataStoreImport::releaseDataStoreAndConnection(staged, true))
            return result;
        result.store = OverlayOps::DataStoreImport::importDataStore(result.stagedPath.c_str(), nullptr,
                                                                    DatastoreType_SHP, Encoding_UTF8, false);
        EXPECT_NE(result.store, nullptr);
        return result;
    }

    // Releases the store, abandons the staging and checks that nothing of
    // it stays and the old output is byte for byte as it was.
    static void expectAbandonedUntouched(RefusingResult& result)
    {
        if (result.store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result.store, true);
        result.store = nullptr;
        result.staging->abandon();
        EXPECT_FALSE(std::filesystem::exists(result.stagedPath));
        EXPECT_EQ(fileBytes(result.finalPath), result.oldBytes);
    }

    // Saves the topology built from the stores (duplicate arcs merged, faces
    // built) under the connection string.
    static bool saveTopology(const std::vector<DataStore*>& stores, const std::string& connection)
    {
        OverlayOps::DataSpatialCheck check;
        for (DataStore* store : stores)
            check.addOriginDataStore(store);
        check.setMemeoryLinkFIDs(true);
        check.setLinkArcStyle(7);
        check.buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
        return check.getTopology() != nullptr
            && OverlayOps::TopologyStoreCore::topologyExport(check.getTopology(), connection.c_str(), true, false,
                                                             stores.empty() ? nullptr : stores[0]);
    }
};

#ifdef VEL_TEST_HAVE_GEOS
// GEOS geometries of stores, and what the checks against GEOS need; every
// geometry made here is owned here.
struct TopoOpsGeos {
    GEOSContextHandle_t handle = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(handle);
    std::vector<GEOSGeometry*> owned;
    ~TopoOpsGeos()
    {
        for (GEOSGeometry* geometry : owned)
            GEOSGeom_destroy_r(handle, geometry);
        GEOSWKTReader_destroy_r(handle, reader);
        GEOS_finish_r(handle);
    }
    // The features of the store; each is owned here.
    std::vector<GEOSGeometry*> read(DataStore* store)
    {
        std::vector<GEOSGeometry*> geometries;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr) {
                char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
                if (GEOSGeometry* geometry = text != nullptr ? GEOSWKTReader_read_r(handle, reader, text) : nullptr) {
                    geometries.push_back(geometry);
                    owned.push_back(geometry);
                }
                GeosBridge::GeometryAlgo::freeBuffer(text);
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return geometries;
    }
    // A collection of clones, owned here.
    GEOSGeometry* collect(const std::vector<GEOSGeometry*>& parts)
    {
        std::vector<GEOSGeometry*> clones;
        for (GEOSGeometry* part : parts)
            clones.push_back(GEOSGeom_clone_r(handle, part));
        GEOSGeometry* collection = GEOSGeom_createCollection_r(handle, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                               static_cast<unsigned>(clones.size()));
        owned.push_back(collection);
        return collection;
    }
    GEOSGeometry* keep(GEOSGeometry* geometry)
    {
        if (geometry != nullptr)
            owned.push_back(geometry);
        return geometry;
    }
    double length(const GEOSGeometry* geometry)
    {
        double value = 0.0;
        GEOSLength_r(handle, geometry, &value);
        return value;
    }
    bool allValid(const std::vector<GEOSGeometry*>& geometries)
    {
        for (GEOSGeometry* geometry : geometries)
            if (GEOSisValid_r(handle, geometry) != 1)
                return false;
        return true;
    }
};
#endif

} // namespace TopoOpsTests
