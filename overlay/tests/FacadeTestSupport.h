#pragma once

// A private folder with a provider registry naming the SQLite provider, and
// point layers made through the facades the way the system makes them.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace OverlayOpsTests {

using namespace Vel;
using namespace Vel::StoreCore;

struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

inline GeometryPtr wkt(const char* text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text));
}

inline std::vector<int> ids(const StoreCoreVectorT<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

inline StoreCoreVectorT<int> idList(std::initializer_list<int> values)
{
    StoreCoreVectorT<int> list;
    for (int id : values)
        list.push_back(id);
    return list;
}

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "overlayops-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        std::ofstream(m_folder + "/dataproviders.xml")
            << "<FeatureProviderRegistry>\n\t<FeatureProvider>\n\t\t<Name>StoreCore.Sqlite.1.0</Name>\n"
            << "\t\t<LibraryPath>" << VEL_DBSTORE_PATH << "</LibraryPath>\n\t</FeatureProvider>\n"
            << "</FeatureProviderRegistry>\n";
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName((m_folder + "/dataproviders.xml").c_str());
    }

    void TearDown() override
    {
        for (DataStore*& store : m_stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // FEA_UID, CODE (Int32), NAME (String 20), GEOMETRY; points.
    static FeatureSchema* pointSchema()
    {
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        schema->AddField(2, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Point);
        return schema;
    }

    // A new SQLite point layer, released at the end of the test.
    DataStore* create(const char* layer, const char* reference = "",
                      SpatialReferenceType referenceType = SpatialReferenceType_Uknown)
    {
        std::unique_ptr<FeatureSchema> schema(pointSchema());
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/data.sqlite").c_str(), layer, schema.get(), reference,
            referenceType, true, true);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Points (i, i) with CODE codes[i] and NAME "n<code>"; FIDs from 1.
    static void fill(DataStore* store, const std::vector<int>& codes)
    {
        for (size_t i = 0; i < codes.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(codes[i]));
            feature.AddAttribute(2, Variant(("n" + std::to_string(codes[i])).c_str()));
            feature.SetGeometry(
                Geometries::GeometryFactory::createPoint(static_cast<double>(i), static_cast<double>(i)), true);
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }

    std::string m_folder;
    std::vector<DataStore*> m_stores;
};

} // namespace OverlayOpsTests
