/*
 * Gives a test its own temporary folder and points the static provider lookup at a registry
 * written there. SetUp must have run before create, because create puts its files below m_folder.
 * A test then usually passes the layer to fill and reads it back, using wkt and ids to build and
 * compare values. Layers made by create are remembered in m_stores, and TearDown releases them
 * before it resets the lookup and deletes the folder.
 */
#ifndef VEL_STORETOOLS_TESTS_STORETOOLSTESTSUPPORT_H
#define VEL_STORETOOLS_TESTS_STORETOOLSTESTSUPPORT_H

// A private folder with a provider registry naming the SQLite provider and,
// when it is built, the shapefile provider; layers made through StoreTools
// as the system makes them.

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace VelStoreToolsTests {

using namespace Vel;
using namespace Vel::StoreCore;

// Both texts go into the XML unescaped, so neither may hold characters such as & or <.
inline std::string registryEntry(const std::string& name, const std::string& path)
{
    return "\t<FeatureProvider>\n\t\t<Name>" + name + "</Name>\n\t\t<LibraryPath>" + path
        + "</LibraryPath>\n\t</FeatureProvider>\n";
}

// Lets unique_ptr hand geometries back to the factory instead of calling delete on them.
struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

inline GeometryPtr wkt(const std::string& text) { return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str())); }

// Copies the list into a standard vector, which gtest can compare and print directly.
inline std::vector<int> ids(const StoreCoreVectorT<int>& list) { return std::vector<int>(list.begin(), list.end()); }

class StoreToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern must end with them and be
        // a writable string; afterwards it holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "storetools-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        std::string entries = registryEntry("StoreCore.Sqlite.1.0", VEL_DBSTORE_PATH);
#ifdef VEL_SHAPESTORE_PATH
        entries += registryEntry("StoreCore.SHP.1.0", VEL_SHAPESTORE_PATH);
#endif
        // The stream is a temporary, closed at the end of this statement, so the registry is
        // completely on disk before its name is handed over below.
        std::ofstream(m_folder + "/dataproviders.xml") << "<FeatureProviderRegistry>\n" << entries
                                                       << "</FeatureProviderRegistry>\n";
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName((m_folder + "/dataproviders.xml").c_str());
    }

    void TearDown() override
    {
        // Stores are released while their files still exist; the folder goes last.
        for (DataStore*& store : m_stores)
            StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
        FeatureAccessManager::Reset();
        RegistryUtility::SetFileName(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    static bool haveShapefiles()
    {
#ifdef VEL_SHAPESTORE_PATH
        return true;
#else
        return false;
#endif
    }

    // FEA_UID, CODE (Int32), NAME (String 20), GEOMETRY.
    static FeatureSchema* schema(Geometries::GeometryType type = Geometries::GeometryType_Point)
    {
        // The caller owns the schema. The field positions matter: fill writes CODE at index 1 and
        // NAME at index 2, so reordering the fields means changing fill too.
        FeatureSchema* result = FeatureSchema::CreateFeatureSchema("");
        result->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        result->SetFIDColumn("FEA_UID");
        result->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
        result->AddField(2, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        result->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        result->SetGeometryColumn("GEOMETRY");
        result->SetGeomType(type);
        return result;
    }

    // A new layer kept until the end of the test; type 26 SQLite, 25
    // shapefile.
    DataStore* create(DatastoreType type, const std::string& file, const char* layer,
        const char* reference = "", SpatialReferenceType referenceType = SpatialReferenceType_Uknown)
    {
        // The schema is needed only for the call and is deleted on return. It is made with the
        // default type, so these layers hold points.
        std::unique_ptr<FeatureSchema> layerSchema(schema());
        DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(type, (m_folder + "/" + file).c_str(),
            layer, layerSchema.get(), reference, referenceType, true, false);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Points (i, i) with CODE codes[i] and NAME names[i].
    static void fill(DataStore* store, const std::vector<int>& codes, const std::vector<std::string>& names)
    {
        // The loop runs over codes, so names needs at least as many entries. Codes {7, 9} with
        // names {"a", "b"} give (0, 0) with 7 and "a", then (1, 1) with 9 and "b".
        for (size_t i = 0; i < codes.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(codes[i]));
            feature.AddAttribute(2, Variant(names[i].c_str()));
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(static_cast<double>(i), static_cast<double>(i)),
                true);
            // A failed assertion leaves only fill, not the calling test, and skips the
            // ResetReading below.
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }

    std::string m_folder;
    // A test that releases one of these stores itself must also take it out of this list, or
    // TearDown releases it again.
    std::vector<DataStore*> m_stores;
};

} // namespace VelStoreToolsTests

#endif
