#pragma once

// What the overlay test fixtures share: owned geometries from WKT, the
// CODE/NAME feature schema, and a private folder with a provider registry
// naming the SQLite provider and, when built, the shapefile provider.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace OverlayTestSupport {

using namespace Vel;
using namespace Vel::StoreCore;

struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

inline GeometryPtr wkt(const std::string& text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()));
}

// The shapefile provider sits beside the SQLite provider in the build's
// library folder.
inline std::string shapeProviderPath()
{
    return (std::filesystem::path(VEL_DBSTORE_PATH).parent_path() / "libShapeStore.so").string();
}

// FEA_UID, CODE (Int32), NAME (String 20), GEOMETRY.
inline FeatureSchema* codeNameSchema(Geometries::GeometryType type)
{
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("CODE", "", DataType_Int32, 10, 0, ""), true);
    schema->AddField(2, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
    schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(type);
    return schema;
}

// A private folder "<prefix>-XXXXXX" with its provider registry; the stores
// in m_stores are released, and the folder removed, at the end of the test.
class ProviderFolderTest : public ::testing::Test {
protected:
    // With shapefiles asked for, the shapefile provider is registered when
    // it is built (m_haveShapefiles).
    ProviderFolderTest(const char* prefix, bool shapefiles) : m_prefix(prefix), m_wantShapefiles(shapefiles) {}

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (m_prefix + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        m_haveShapefiles = m_wantShapefiles && std::filesystem::exists(shapeProviderPath());
        std::string entries = entry("StoreCore.Sqlite.1.0", VEL_DBSTORE_PATH);
        if (m_haveShapefiles)
            entries += entry("StoreCore.SHP.1.0", shapeProviderPath());
        std::ofstream(m_folder + "/dataproviders.xml")
            << "<FeatureProviderRegistry>\n" << entries << "</FeatureProviderRegistry>\n";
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

    static std::string entry(const std::string& name, const std::string& path)
    {
        return "\t<FeatureProvider>\n\t\t<Name>" + name + "</Name>\n\t\t<LibraryPath>" + path
            + "</LibraryPath>\n\t</FeatureProvider>\n";
    }

    // A new layer of the schema in data.sqlite, released at the end of the
    // test.
    DataStore* sqliteLayer(const char* name, FeatureSchema* schema, const char* reference,
                           SpatialReferenceType referenceType, bool shared)
    {
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/data.sqlite").c_str(), name, schema, reference, referenceType, true,
            shared);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // A copy of the shapefile layer <data>/<name>.shp (with its side files)
    // in the test's folder, opened and released at the end of the test.
    DataStore* copiedShapefile(const std::filesystem::path& data, const std::string& name)
    {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            // Side files a layer lacks (a .cpg) are left out.
            if (!std::filesystem::exists(data / (name + extension)))
                continue;
            const std::filesystem::path to = std::filesystem::path(m_folder) / (name + extension);
            std::filesystem::copy_file(data / (name + extension), to);
            std::filesystem::permissions(to,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    std::string m_folder;
    bool m_haveShapefiles = false;
    std::vector<DataStore*> m_stores;

private:
    std::string m_prefix;
    bool m_wantShapefiles;
};

// The standard output of a shell command; empty when it cannot be started.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t read = 0;
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        pclose(pipe);
    }
    return output;
}

} // namespace OverlayTestSupport
