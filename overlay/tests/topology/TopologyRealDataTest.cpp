// Real data through the entity builder and the triangulation layers.

#include "../TopologyStoreTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreDelaTopo.h>
#include <OverlayOps/topology/TopologyEntityBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace TopologyStoreTests {

using OverlayOps::DataStoreDelaTopo;

namespace {

// A copy of a shapefile layer of the shared data in the folder, opened.
DataStore* copiedLayer(const std::filesystem::path& data, const std::string& name, const std::string& folder,
                       Encoding encoding)
{
    // All four files must exist in the shared data, because copy_file throws on a missing source.
    // It also throws when the target exists, so a layer can be copied only once into a folder.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path to = std::filesystem::path(folder) / (name + extension);
        std::filesystem::copy_file(data / (name + extension), to);
        // Replaces the mode taken over from the shared data, which may be read-only, so that the
        // copy can be opened for writing.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    return static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, encoding));
}

// Area by the value of the Id field, and how often each Id came.
void areasById(DataStore* store, std::map<long long, double>& areas, std::map<long long, int>& counts)
{
    // The store has one read position. It is reset before the loop so that all features are seen,
    // and again afterwards so that the next reader starts at the beginning.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The field is looked up by name for each store's own schema, since Id need not sit at the
        // same position in the source and in the rebuilt layer.
        const int key = feature->GetFeatureSchema()->GetFieldIndex("Id");
        const AttributeMap& values = feature->Attributemap();
        // Features without a usable Id are gathered under -1 and not skipped, so they still show
        // up in the counts.
        long long id = -1;
        if (key >= 0 && values.find(key)) {
            const Variant& value = values.at(key);
            // The Id may be stored as text or as a number depending on the store. Both forms are
            // reduced to the same integer key, so text "17" and number 17 meet in one entry.
            const char* text = value.type() == DataType_String ? value.toString() : nullptr;
            id = value.type() == DataType_String ? (text != nullptr ? std::atoll(text) : -1) : value.toInt64();
        }
        // Counted before the geometry is looked at: a feature without geometry appears in the
        // counts but adds no area entry.
        ++counts[id];
        if (feature->GetGeometry() != nullptr)
            areas[id] += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        // Each feature handed out by the store is freed here, after its values and geometry have
        // been used.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
}

} // namespace

TEST_F(TopologyStoreTest, CzechParcelsAreRebuiltWholeWithTheirAreas)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    // Without the data or the provider the test is skipped, not failed, so the suite can run on
    // machines that lack them.
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    DataStore* source = copiedLayer(data, "parcely", m_folder, Encoding_ASCII);
    ASSERT_NE(source, nullptr);
    m_stores.push_back(source);
    // The check object is declared before the entity builder and so is destroyed after it. That
    // order matters because the builder works on the topology obtained from the check.
    std::unique_ptr<OverlayOps::DataSpatialCheck, void (*)(OverlayOps::DataSpatialCheck*)> check(
        OverlayOps::DataSpatialCheck::create(),
        [](OverlayOps::DataSpatialCheck* c) { OverlayOps::DataSpatialCheck::destroy(c); });
    check->addOriginDataStore(source);
    // The cast gives the null argument a type, so that the overload taking a geometry is chosen.
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));

    DataStore* rebuilt = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "rebuilt", DatastoreType_Sqlite, true, false, nullptr);
    // Results and errors are two layers in one database file, told apart by their names.
    DataStore* errors = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "errors", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(errors, nullptr);
    m_stores.push_back(rebuilt);
    m_stores.push_back(errors);
    OverlayOps::TopologyEntityBuilder builder;
    // The three lists are filled in parallel: the first source belongs to the first result layer
    // and the first error layer.
    StoreCoreVectorT<DataStore*> sources, results, errorLayers;
    sources.push_back(source);
    results.push_back(rebuilt);
    errorLayers.push_back(errors);
    builder.setSourceLayers(sources);
    builder.setExportEntityResults(results);
    builder.setExportEntityErrorResults(errorLayers);
    builder.setTopology(check->getTopology());
    builder.setPolyEntity(true);
    ASSERT_TRUE(builder.buildEntity()) << builder.getLastError();

    std::map<long long, double> before, after, errorAreas;
    std::map<long long, int> sourceCounts, counts, errorCounts;
    areasById(source, before, sourceCounts);
    areasById(rebuilt, after, counts);
    areasById(errors, errorAreas, errorCounts);
    // The counts are tested, not the areas, so an error feature without geometry would be noticed
    // too.
    EXPECT_TRUE(errorCounts.empty());
    // The number of distinct Ids is fixed by the data set. Both maps must have this size before
    // the comparison by Id below makes sense.
    ASSERT_EQ(before.size(), 644u);
    ASSERT_EQ(after.size(), 644u);
    // Areas are summed per Id, so a parcel written in two halves would still have the right total.
    // Only the count shows that it came back in one piece.
    for (const auto& each : counts)
        EXPECT_EQ(each.second, 1) << "Id " << each.first;
    for (const auto& each : before) {
        // Checked before the lookup, because operator[] on a missing key would insert an area of
        // 0.
        ASSERT_EQ(after.count(each.first), 1u) << "Id " << each.first;
        // The tolerance is relative: a parcel of area 1000 may differ by 0.000001.
        EXPECT_NEAR(after[each.first], each.second, 1e-9 * each.second) << "Id " << each.first;
    }
}

TEST_F(TopologyStoreTest, ConstrainedTriangulationOfBuildingOutlinesRoundTripsThroughSqlite)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "buildings.shp"))
        GTEST_SKIP() << "Liechtenstein data or the shapefile provider missing";
    DataStore* buildings = copiedLayer(data, "buildings", m_folder, Encoding_UTF8);
    ASSERT_NE(buildings, nullptr);
    m_stores.push_back(buildings);
    Algorithm::DelaunayTopology topology;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr)
            topology.addGeometry(feature->GetGeometry(), static_cast<double>(feature->FID()), true, false);
        Feature::DestroyFeature(feature);
    }
    buildings->ResetReading();
    topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true);
    // Makes sure that the comparison below runs on a large triangulation and does not pass because
    // there was nothing to compare.
    ASSERT_GT(topology.getTriTopoPolygonSize(), 10000u);

    const std::string database = m_folder + "/tri.sqlite";
    {
        DataStore* node = nullptr;
        DataStore* arc = nullptr;
        DataStore* triangle = nullptr;
        ASSERT_TRUE(DataStoreDelaTopo::createTriTopologyDataStore(database.c_str(), "b", DatastoreType_Sqlite,
                                                                  Encoding_UTF8, true, false, "",
                                                                  SpatialReferenceType_Uknown, node, arc, triangle));
        m_stores.insert(m_stores.end(), {node, arc, triangle});
        ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(&topology, node, arc, triangle))
            << DataStoreDelaTopo::lastError();
    }
    // New handles to the same database: the layers are opened again by name, separately from the
    // handles used for writing, so the import has to find them through the file.
    DataStore* node = nullptr;
    DataStore* arc = nullptr;
    DataStore* triangle = nullptr;
    ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database.c_str(), "b", DatastoreType_Sqlite,
                                                              Encoding_UTF8, false, false, node, arc, triangle));
    m_stores.insert(m_stores.end(), {node, arc, triangle});
    Algorithm::DelaunayTopology read;
    ASSERT_TRUE(DataStoreDelaTopo::triTopologyImport(&read, node, arc, triangle)) << DataStoreDelaTopo::lastError();
    // Equal sizes must be established first, because the loops below use the counts of the
    // original topology to index both.
    ASSERT_EQ(read.getTriTopoNodeSize(), topology.getTriTopoNodeSize());
    ASSERT_EQ(read.getTriTopoArcSize(), topology.getTriTopoArcSize());
    ASSERT_EQ(read.getTriTopoPolygonSize(), topology.getTriTopoPolygonSize());
    // Links by position, in one pass over the edges and the triangles.
    std::map<const Algorithm::TriTopoNode*, int> nodesA, nodesB;
    std::map<const Algorithm::TriTopoPolygon*, int> trisA, trisB;
    for (unsigned long long i = 0; i < topology.getTriTopoNodeSize(); ++i) {
        // The two topologies hold different objects, so pointers cannot be compared directly. Each
        // pointer is mapped to its position, which requires the round trip to keep the order of
        // nodes and triangles.
        nodesA[topology.getTriTopoNode(i)] = static_cast<int>(i);
        nodesB[read.getTriTopoNode(i)] = static_cast<int>(i);
    }
    for (unsigned long long i = 0; i < topology.getTriTopoPolygonSize(); ++i) {
        trisA[topology.getTriTopoPolygon(i)] = static_cast<int>(i);
        trisB[read.getTriTopoPolygon(i)] = static_cast<int>(i);
    }
    // A missing neighbour becomes -1, so an edge with no triangle on one side matches only an edge
    // that lacks it too. An entity that is not in its topology's own list makes at() throw.
    auto side = [](const auto& map, const auto* entity) { return entity == nullptr ? -1 : map.at(entity); };
    // Differences are added up and checked once at the end, which avoids a separate message for
    // each of many thousands of entities.
    std::size_t mismatches = 0;
    for (unsigned long long i = 0; i < topology.getTriTopoArcSize(); ++i) {
        const Algorithm::TriTopoArc* x = topology.getTriTopoArc(i);
        const Algorithm::TriTopoArc* y = read.getTriTopoArc(i);
        // The whole condition is one bool, so an edge adds 1 at most, however many of its ends,
        // sides and type differ.
        mismatches += side(nodesA, x->getStartNode()) != side(nodesB, y->getStartNode())
            || side(nodesA, x->getEndNode()) != side(nodesB, y->getEndNode())
            || side(trisA, x->getLeftPolygon()) != side(trisB, y->getLeftPolygon())
            || side(trisA, x->getRightPolygon()) != side(trisB, y->getRightPolygon()) || x->getType() != y->getType();
    }
    for (unsigned long long i = 0; i < topology.getTriTopoPolygonSize(); ++i) {
        const Algorithm::TriTopoPolygon* x = topology.getTriTopoPolygon(i);
        const Algorithm::TriTopoPolygon* y = read.getTriTopoPolygon(i);
        mismatches += x->getNeighborPolygonSize() != y->getNeighborPolygonSize() || x->getFlag() != y->getFlag();
        // Stops at the shorter list, since a difference in length has already been counted above:
        // with 3 neighbours against 2, only two pairs are compared. The order counts as well, so
        // the same neighbours in another order are mismatches.
        for (unsigned long long k = 0; k < x->getNeighborPolygonSize() && k < y->getNeighborPolygonSize(); ++k)
            mismatches += side(trisA, x->getNeighborPolygon(k)) != side(trisB, y->getNeighborPolygon(k));
    }
    EXPECT_EQ(mismatches, 0u);
}

} // namespace TopologyStoreTests
