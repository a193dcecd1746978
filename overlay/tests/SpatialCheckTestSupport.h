#pragma once

// Shapefile layers for the topology check hub: a private folder with a
// provider registry naming the shapefile and SQLite providers, and layers
// made from WKT with a NAME and a CODE text column.

#include "OverlayTestSupport.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace OverlayOpsTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

// One feature: its geometry as WKT and its two text values.
struct FeatureSpec {
    std::string wkt;
    std::string name;
    std::string code;
};

class SpatialCheckTest : public ProviderFolderTest {
protected:
    SpatialCheckTest() : ProviderFolderTest("spatialcheck", true) {}

    void SetUp() override
    {
        ProviderFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built: " << shapeProviderPath();
    }

    // FEA_UID, NAME, CODE (texts), GEOMETRY.
    static FeatureSchema* schemaOf(Geometries::GeometryType type)
    {
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 30, 0, ""), true);
        schema->AddField(2, Field::CreateField("CODE", "", DataType_String, 30, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        schema->SetStringEncoding(Encoding_UTF8);
        return schema;
    }

    // A new shapefile layer holding the features, in order; the ids the
    // store gave them go to fids. Released at the end of the test.
    DataStore* layer(const char* title, Geometries::GeometryType type, const std::vector<FeatureSpec>& features,
                     std::vector<int>* fids = nullptr)
    {
        std::unique_ptr<FeatureSchema> schema(schemaOf(type));
        const std::string path = m_folder + "/" + title + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), title, schema.get(), "", SpatialReferenceType_Uknown, true, false);
        EXPECT_NE(store, nullptr) << path;
        if (store == nullptr)
            return nullptr;
        m_stores.push_back(store);
        // Many insertions go without index updates, as the system writes.
        store->SetUpdateSpatialIndex(false);
        for (const FeatureSpec& spec : features) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(spec.name.c_str()));
            feature.AddAttribute(2, Variant(spec.code.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(spec.wkt.c_str()), true);
            const int fid = store->InsertFeature(&feature);
            EXPECT_GE(fid, 0) << spec.wkt;
            if (fids != nullptr)
                fids->push_back(fid);
        }
        store->SetUpdateSpatialIndex(true);
        store->ResetReading();
        return store;
    }

    // A copy of a shapefile set of the shared data, opened; null (the test
    // skips) when the data are missing.
    DataStore* sharedLayer(const std::string& relativeStem)
    {
        const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / relativeStem;
        if (!std::filesystem::exists(source.string() + ".shp"))
            return nullptr;
        const std::string title = source.filename().string();
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::filesystem::path from = source.string() + extension;
            if (std::filesystem::exists(from))
                std::filesystem::copy_file(from, m_folder + "/" + title + extension,
                                           std::filesystem::copy_options::overwrite_existing);
        }
        const std::string path = m_folder + "/" + title + ".shp";
        DataStore* store = dynamic_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }
};

} // namespace OverlayOpsTests
