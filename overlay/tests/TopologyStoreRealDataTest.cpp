// Real land-use parcels through the whole road: read into a topology, saved
// as topology layers, read back, and every parcel rebuilt from its arcs.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/GeometryAlgorithm.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace TopologyStoreTests {

using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyArcBuilder;
using OverlayOps::TopologyStoreCore;

namespace {

std::map<int, double> areasByKey(DataStore* store, int key)
{
    std::map<int, double> areas;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        int id = feature->FID();
        if (key >= 0) {
            const AttributeMap& values = feature->Attributemap();
            const char* text = values.find(key) ? values.at(key).toString() : nullptr;
            id = text != nullptr ? std::atoi(text) : -1;
        }
        if (feature->GetGeometry() != nullptr)
            areas[id] += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return areas;
}

} // namespace

TEST_F(TopologyStoreTest, RealParcelsSurviveExportImportAndRebuild)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        std::filesystem::copy_file(data / (std::string("parcely") + extension),
                                   std::filesystem::path(m_folder) / (std::string("parcely") + extension));
        std::filesystem::permissions(std::filesystem::path(m_folder) / (std::string("parcely") + extension),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    DataStore* source = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/parcely.shp").c_str(), false, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(source, nullptr);
    m_stores.push_back(source);

    std::unique_ptr<DataSpatialCheck, void (*)(DataSpatialCheck*)> check(
        DataSpatialCheck::create(), [](DataSpatialCheck* c) { DataSpatialCheck::destroy(c); });
    check->addOriginDataStore(source);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    Algorithm::Topology* topology = check->getTopology();
    ASSERT_NE(topology, nullptr);
    ASSERT_GT(topology->getNetPolygonsSize(), 600u);

    // Both store kinds give back the same counts.
    const std::string connections[] = {m_folder + "/t.shp", m_folder + "/topo.sqlite;t"};
    TopologyPtr imported;
    for (const std::string& connection : connections) {
        SCOPED_TRACE(connection);
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology, connection.c_str(), true, false, source));
        imported.reset(Algorithm::Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), connection.c_str()));
        EXPECT_EQ(imported->getTopoNodesSize(), topology->getTopoNodesSize());
        EXPECT_EQ(imported->getTopoArcsSize(), topology->getTopoArcsSize());
        EXPECT_EQ(imported->getNetPolygonsSize(), topology->getNetPolygonsSize());
        EXPECT_EQ(imported->getIslandPolygonsSize(), topology->getIslandPolygonsSize());
    }

    // Every parcel rebuilt from the arcs read back keeps its area.
    DataStore* rebuilt = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "rebuilt", DatastoreType_Sqlite, true, false, nullptr);
    DataStore* errors = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "errors", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(errors, nullptr);
    m_stores.push_back(errors);
    TopologyArcBuilder builder;
    builder.addSourceLayer(source);
    builder.addResultLayer(rebuilt);
    builder.addResultErrorLayer(errors);
    builder.setTopology(imported.get());
    builder.setRestuctEntity(true);
    builder.setRestuctSingleGeo(0);
    builder.setEntityField("SRC_FID");
    const bool written = builder.restructGeometry();
    rebuilt = builder.getResultLayers()[0];
    m_stores.push_back(rebuilt);
    ASSERT_TRUE(written);

    const std::map<int, double> expected = areasByKey(source, -1);
    const std::map<int, double> actual =
        areasByKey(rebuilt, rebuilt->GetFeatureSchema()->GetFieldIndex("SRC_FID"));
    EXPECT_EQ(errors->GetFeatureCount(true), 0);
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (const auto& entry : expected) {
        auto found = actual.find(entry.first);
        ASSERT_NE(found, actual.end()) << "parcel " << entry.first;
        if (std::fabs(found->second - entry.second) > 1e-9 * std::fabs(entry.second)) {
            ++differing;
            ADD_FAILURE() << "parcel " << entry.first << ": " << entry.second << " became " << found->second;
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace TopologyStoreTests
