#pragma once

// A private folder with a provider registry naming the SQLite and the
// shapefile providers, polygon layers made through the store facades, and
// topologies built from polygons.

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Algorithm/Topology.h>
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

namespace TopologyStoreTests {

using namespace Vel;
using namespace Vel::StoreCore;

struct GeometryDeleter {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

struct TopologyDeleter {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
using TopologyPtr = std::unique_ptr<Algorithm::Topology, TopologyDeleter>;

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

// One polygon feature: its geometry and the CODE and NAME values.
struct PolygonRow {
    std::string wkt;
    int code;
    std::string name;
};

class TopologyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "topostore-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
        m_haveShapefiles = std::filesystem::exists(shapeProviderPath());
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

    // FEA_UID, CODE (Int32), NAME (String 20), GEOMETRY.
    static FeatureSchema* schema(Geometries::GeometryType type)
    {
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

    // A new SQLite layer in data.sqlite, released at the end of the test.
    DataStore* layer(const char* name, Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        std::unique_ptr<FeatureSchema> layerSchema(schema(type));
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_Sqlite, (m_folder + "/data.sqlite").c_str(), name, layerSchema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    static void fill(DataStore* store, const std::vector<PolygonRow>& rows)
    {
        for (const PolygonRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(row.code));
            feature.AddAttribute(2, Variant(row.name.c_str()));
            feature.SetGeometry(wkt(row.wkt).release(), true);
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }

    // A topology of the polygons, layer by layer, with feature ids from 1
    // as the SQLite layers number them; cleaned and with faces built.
    static TopologyPtr topologyOf(const std::vector<std::vector<std::string> >& layers)
    {
        TopologyPtr topology(Algorithm::Topology::createTopology());
        for (std::size_t layerId = 0; layerId < layers.size(); ++layerId) {
            for (std::size_t i = 0; i < layers[layerId].size(); ++i) {
                GeometryPtr geometry = wkt(layers[layerId][i]);
                topology->addGeometry(geometry.get(), static_cast<int>(i) + 1, static_cast<int>(layerId), 0, -1);
            }
        }
        topology->dealNodeArcTopology(0x1F | 0x100);
        return topology;
    }

    std::string m_folder;
    bool m_haveShapefiles = false;
    std::vector<DataStore*> m_stores;
};

} // namespace TopologyStoreTests
