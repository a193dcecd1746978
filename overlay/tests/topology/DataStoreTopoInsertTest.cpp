// The store-level topology facade: inserting stores into a topology, the
// multi-store build and the topology-store forwarders.

#include "StoreTopoTestSupport.h"

#include <OverlayOps/TopologyStoreCore.h>

#include <StoreCore/LastError.h>

#include <functional>

namespace OverlayOpsTests {

namespace {

using OverlayOps::TopologyStoreCore;

// Runs DataStoreTopo and TopologyStoreCore against small stores made by the fixture's layer(),
// with coordinates simple enough to work the expected arcs out by hand. The usual path is stores,
// then a fresh topology filled by insertTopologyData or buildTopologyData, then a look at the
// layer id, feature id and number of the arcs. The export and import tests go one step further,
// writing a built topology to layers and comparing the counts read back. Refused calls are checked
// twice over: they return false, and they either leave the topology as it was or leave an error
// text.
const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
const Geometries::GeometryType kPoint = Geometries::GeometryType_Point;

// Only the pointers are stored, so the characters must outlive the vector; callers here pass
// literals. A nullptr entry is kept as it is, which the missing-field case relies on.
StoreCoreVectorT<const char*> names(std::initializer_list<const char*> list)
{
    StoreCoreVectorT<const char*> result;
    for (const char* name : list)
        result.push_back(name);
    return result;
}

// Five equal entries, because the build takes exactly that many here; a list of four is among the
// refused ones below.
StoreCoreVectorT<double> tolerances(double value)
{
    return StoreCoreVectorT<double>(5, value);
}

// Nine equal flags, one per build step. Lists of eight and of ten are both refused in the tests
// below.
StoreCoreVectorT<char> allSteps(char value)
{
    return StoreCoreVectorT<char>(9, value);
}

} // namespace

TEST_F(SpatialCheckTest, InsertionNameIdsRestartPerStoreAndMissingFieldsGiveMinusOne)
{
    std::vector<int> fids;
    DataStore* first = layer("first", kLine,
                             {{"LINESTRING (0 0, 5 0)", "A", "B"},
                              {"LINESTRING (0 10, 5 10)", "C", "D"},
                              {"LINESTRING (0 20, 5 20)", "A", "B"},
                              {"LINESTRING (0 30, 5 30)", "A,B", ""}},
                             &fids);
    DataStore* second = layer("second", kLine, {{"LINESTRING (20 0, 25 0)", "Z", "Z"}});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TopologyPtr topology = newTopology();
    // The two numbers after the field names are the layer id and the attribute put on each arc, as
    // the checks on 3 and 7 further down show.
    ASSERT_TRUE(DataStoreTopo::insertTopologyData(topology.get(), first, StoreCoreVectorT<int>(),
                                                  names({"NAME", "CODE"}), 0, 0, nullptr));
    ASSERT_TRUE(DataStoreTopo::insertTopologyData(topology.get(), second, StoreCoreVectorT<int>(),
                                                  names({"NAME", "CODE"}), 1, 0, nullptr));
    // Key "A,B" first (0), "C,D" (1), "A,B" again (0), "A,B," (2); the
    // second store's key map starts afresh.
    const std::vector<std::tuple<int, int, int> > expected = {
        {0, fids[0], 0}, {0, fids[1], 1}, {0, fids[2], 0}, {0, fids[3], 2}, {1, 0, 0}};
    // Each tuple is layer id, feature id, name id. Values are joined with a comma, so the fourth
    // row, "A,B" with an empty code, gives "A,B," and takes the new id 2 instead of sharing 0 with
    // the first row.
    EXPECT_EQ(arcKeys(topology.get()), expected);

    // Name fields given but absent from the schema; a null name counts as "".
    TopologyPtr missing = newTopology();
    ASSERT_TRUE(DataStoreTopo::insertTopologyData(missing.get(), first, StoreCoreVectorT<int>(),
                                                  names({"NOPE", nullptr}), 3, 7, nullptr));
    const auto keys = arcKeys(missing.get());
    // Checked before the loop, which would pass without testing anything on an empty list.
    ASSERT_EQ(keys.size(), 4u);
    for (const auto& key : keys) {
        EXPECT_EQ(std::get<0>(key), 3);
        EXPECT_EQ(std::get<2>(key), -1);
    }
    for (TopoArc* arc : missing->getTopoArcs()) {
        if (arc != nullptr) {
            EXPECT_EQ(arc->getAttribute(), 7u);
        }
    }

    // The schema's ignore flags are the same afterwards.
    for (std::uint64_t key = 0; key < 4; ++key) {
        // By now this store has been through two insertions, one with real fields and one with
        // absent ones, so a flag left set by either shows up here.
        if (Field* field = first->GetFeatureSchema()->GetField(key)) {
            EXPECT_FALSE(field->IsIgnored()) << key;
        }
    }
    // A null store changes nothing.
    EXPECT_FALSE(DataStoreTopo::insertTopologyData(missing.get(), nullptr, StoreCoreVectorT<int>(), 0, 0, nullptr));
    // Still the four arcs of the earlier insertion, neither cleared nor added to.
    EXPECT_EQ(missing->getTopoArcsSize(), 4u);
}

TEST_F(SpatialCheckTest, InsertionClipKeepsTheFeaturesKindAndSelections)
{
    std::vector<int> lineFids, pointFids;
    // Worked out against the box from (0 0) to (10 10): the first line is inside from (0 2) to (5
    // 0) and again from (8 0) to (10 8). The second touches the corner (0 0), then runs inside
    // from (3 0) to (3 5).
    DataStore* lines = layer("lines", kLine,
                             {// Crosses the clip box twice: two parts inside.
                              {"LINESTRING (-5 2, 5 2, 5 -2, 8 -2, 8 8, 15 8)", "a", ""},
                              // Touches the box at a point and crosses it: a
                              // collection of a point and a line.
                              {"LINESTRING (0 -5, 0 0, 3 -3, 3 5)", "b", ""},
                              // Outside.
                              {"LINESTRING (20 20, 30 30)", "c", ""}},
                             &lineFids);
    DataStore* points = layer("points", kPoint, {{"POINT (50 50)", "p", ""}, {"POINT (3 3)", "q", ""}}, &pointFids);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(points, nullptr);
    GeometryPtr clip = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    {
        // The second line's cut is indeed a collection of a point and a line.
        GeometryPtr line = wkt("LINESTRING (0 -5, 0 0, 3 -3, 3 5)");
        GeometryPtr cut(GeosBridge::GeometryAlgo::intersection(clip.get(), line.get()));
        ASSERT_TRUE(cut);
        // Guards the collection case below: if the cut were a plain line, that case would pass
        // without ever meeting a mixed result.
        ASSERT_EQ(cut->getGeometryType(), Geometries::GeometryType_GeometryCollection);
    }

    struct Case {
        const char* title;
        DataStore* store;
        std::vector<int> fids;
        bool clip;
        // A multiset, since a feature cut in two gives two arcs with the same id. For the point
        // cases just the number of entries matters.
        std::multiset<int> arcIds;  // one entry per arc
    };
    // An empty id list stands for the whole store, not for nothing. With the clip, that yields the
    // first line twice, the second once and the third not at all.
    const std::vector<Case> cases = {
        {"clip splits a line into its inside parts", lines, {lineFids[0]}, true, {lineFids[0], lineFids[0]}},
        {"a collection adds its line members only", lines, {lineFids[1]}, true, {lineFids[1]}},
        {"a clipped point outside adds nothing", points, {pointFids[0]}, true, {}},
        {"empty list with clip: the features meeting it", lines, {}, true, {lineFids[0], lineFids[0], lineFids[1]}},
        {"list with clip: the intersection of both", lines, {lineFids[2], lineFids[1]}, true, {lineFids[1]}},
        {"empty list without clip: every feature", lines, {}, false, {lineFids[0], lineFids[1], lineFids[2]}},
        {"list without clip: as given", lines, {lineFids[2], lineFids[0]}, false, {lineFids[2], lineFids[0]}},
        {"an unclipped point is added", points, {pointFids[1]}, false, {pointFids[1]}},
    };
    for (const Case& c : cases) {
        TopologyPtr topology = newTopology();
        ASSERT_TRUE(DataStoreTopo::insertTopologyData(topology.get(), c.store, fidList(c.fids), 0, 0,
                                                      c.clip ? clip.get() : nullptr))
            << c.title;
        std::multiset<int> ids;
        std::size_t pointCount = 0;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                ids.insert(arc->getID());
        for (auto* node : topology->getSimpleTopoNodes())
            if (node != nullptr)
                ++pointCount;
        // Lines arrive as arcs and points as simple nodes, so the sum of both counts serves every
        // case and also catches the touching point of the second line being added as a node.
        EXPECT_EQ(ids.size() + pointCount, c.arcIds.size()) << c.title;
        if (c.store == lines) {
            EXPECT_EQ(ids, c.arcIds) << c.title;
            // The parts lie inside the clip box.
            if (c.clip)
                for (TopoArc* arc : topology->getTopoArcs())
                    if (arc != nullptr) {
                        // The first line starts at x = -5, so an arc that was inserted uncut would
                        // fail the minimum x check.
                        const Geometries::Envelope box = arc->getLineString()->getEnvelope();
                        EXPECT_GE(box.getMinX(), 0.0) << c.title;
                        EXPECT_LE(box.getMaxY(), 10.0) << c.title;
                    }
        }
    }
}

// Layer ids are positions in the store list, so with a null at position 1 the three real stores
// get 0, 2 and 3. With layer ids switched off, every arc carries -1 instead.
TEST_F(SpatialCheckTest, BuildOverStoresGivesLayerIdsAndRefusesBadLists)
{
    DataStore* a = layer("a", kLine, {{"LINESTRING (0 0, 10 0)", "", ""}});
    DataStore* b = layer("b", kLine, {{"LINESTRING (0 10, 10 10)", "", ""}});
    DataStore* c = layer("c", kLine, {{"LINESTRING (0 20, 10 20)", "", ""}});
    ASSERT_TRUE(a && b && c);
    StoreCoreVectorT<DataStore*> stores;
    // The cast is needed because a braced list in a range loop must deduce a single element type,
    // and a bare nullptr has a type of its own.
    for (DataStore* store : {a, static_cast<DataStore*>(nullptr), b, c})
        stores.push_back(store);

    for (bool layerIds : {true, false}) {
        TopologyPtr topology = newTopology();
        // The lines lie 10 apart and the tolerance is 0.5, so no step can merge them and one arc
        // per store remains.
        ASSERT_TRUE(DataStoreTopo::buildTopologyData(topology.get(), stores, tolerances(0.5), allSteps(1), layerIds));
        std::multiset<int> layers;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                layers.insert(arc->getLayerID());
        // The null entry is passed over and keeps its position.
        EXPECT_EQ(layers, layerIds ? std::multiset<int>({0, 2, 3}) : std::multiset<int>({-1, -1, -1}));
        EXPECT_EQ(topology->getFuzzyTolerance(), 0.5);
    }

    struct Refused {
        const char* title;
        StoreCoreVectorT<DataStore*> stores;
        StoreCoreVectorT<double> tolerances;
        StoreCoreVectorT<char> steps;
    };
    // Each row spoils one argument and keeps the other two valid, so a refusal can be put down to
    // that argument alone.
    const std::vector<Refused> refused = {
        {"empty store list", StoreCoreVectorT<DataStore*>(), tolerances(0.5), allSteps(1)},
        {"four tolerances", stores, StoreCoreVectorT<double>(4, 0.5), allSteps(1)},
        {"eight steps", stores, tolerances(0.5), StoreCoreVectorT<char>(8, 1)},
    };
    for (const Refused& r : refused) {
        TopologyPtr topology = newTopology();
        // Taken before the call to show that a refused build has not copied its tolerances either;
        // the value 0.5 would otherwise turn up here.
        const double fuzzy = topology->getFuzzyTolerance();
        // Cleared on each pass so that the text checked below comes from this call and not from
        // the row before.
        StoreCore::LastError::clear();
        EXPECT_FALSE(DataStoreTopo::buildTopologyData(topology.get(), r.stores, r.tolerances, r.steps, true))
            << r.title;
        EXPECT_EQ(topology->getTopoArcsSize(), 0u) << r.title;
        EXPECT_EQ(topology->getFuzzyTolerance(), fuzzy) << r.title;
        EXPECT_FALSE(StoreCore::LastError::text().empty()) << r.title;
    }
}

TEST_F(SpatialCheckTest, BuildModesCopyTolerancesAndRunSteps)
{
    DataStore* crossing = layer("x", kLine, {{"LINESTRING (0 0, 10 10)", "", ""}, {"LINESTRING (0 10, 10 0)", "", ""}});
    ASSERT_NE(crossing, nullptr);
    struct Case {
        char mode;
        bool tolerancesCopied;
        std::size_t arcs;
    };
    // The mode acts as two bits: 1 copies the tolerances and 2 runs the steps. Mode 1 therefore
    // leaves the two inserted lines whole, mode 2 cuts them but keeps the old tolerance, and mode
    // 3 does both.
    for (const Case& c : {Case{0, false, 2}, Case{1, true, 2}, Case{2, false, 4}, Case{3, true, 4}}) {
        TopologyPtr topology = newTopology();
        // This form of the build takes no stores and works on what the topology already holds, so
        // the lines have to be inserted first.
        ASSERT_TRUE(DataStoreTopo::insertTopologyData(topology.get(), crossing, StoreCoreVectorT<int>(), 0, 0, nullptr));
        const double before = topology->getLongDangleArcTolerance();
        StoreCoreVectorT<double> values = tolerances(0.25);
        // Differs from the other four entries, so a value copied from the wrong position is
        // noticed. Both 0.125 and 0.25 are exact in binary, which allows the plain equality check.
        values[DataStoreTopo::kLongDangleTolerance] = 0.125;
        StoreCoreVectorT<char> steps = allSteps(0);
        // With this step alone, the diagonals are cut where they cross at (5 5): two lines become
        // four arcs.
        steps[DataStoreTopo::kStepArcsIntersection] = 1;
        EXPECT_TRUE(DataStoreTopo::buildTopologyData(topology.get(), values, steps, c.mode));
        EXPECT_EQ(topology->getLongDangleArcTolerance(), c.tolerancesCopied ? 0.125 : before) << int(c.mode);
        EXPECT_EQ(topology->getTopoArcsSize(), c.arcs) << int(c.mode);
    }
    TopologyPtr topology = newTopology();
    // One flag too many is refused even in the mode that would copy and run everything.
    EXPECT_FALSE(DataStoreTopo::buildTopologyData(topology.get(), tolerances(0), StoreCoreVectorT<char>(10, 1), 3));
}

TEST_F(SpatialCheckTest, TopologyStoreForwardersCreateLayersAndRoundTrip)
{
    DataStore* lines = layer("net", kLine,
                             {{"LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", "", ""}, {"LINESTRING (0 0, 10 10)", "", ""}});
    ASSERT_NE(lines, nullptr);
    TopologyPtr topology = newTopology();
    // The lambda is called on the spot and only serves to build the one-element store list inside
    // the argument.
    ASSERT_TRUE(DataStoreTopo::buildTopologyData(topology.get(), [&] {
        StoreCoreVectorT<DataStore*> list;
        list.push_back(lines);
        return list;
    }(), tolerances(0.001), allSteps(1), true));
    // The square with its diagonal must give polygons, or the comparison of polygon counts after
    // the import would be 0 against 0.
    ASSERT_GT(topology->getNetPolygonsSize(), 0u);

    const std::string database = m_folder + "/topo.sqlite";
    for (bool simpleNodes : {false, true}) {
        const std::string name = simpleNodes ? "five" : "four";
        DataStore* node = nullptr;
        DataStore* arc = nullptr;
        DataStore* net = nullptr;
        DataStore* island = nullptr;
        DataStore* simple = nullptr;
        ASSERT_TRUE(DataStoreTopo::createTopologyDataStore(database.c_str(), name.c_str(), DatastoreType_Sqlite,
                                                           Encoding_UTF8, true, false, "", SpatialReferenceType_Uknown,
                                                           node, arc, net, island, simple, simpleNodes));
        // Handed to the fixture's list before the checks that follow, since a failing ASSERT
        // leaves the test at once. The simple node layer is null in the first pass and is skipped.
        for (DataStore* store : {node, arc, net, island, simple})
            if (store != nullptr)
                m_stores.push_back(store);
        EXPECT_TRUE(node && arc && net && island) << name;
        EXPECT_EQ(simple != nullptr, simpleNodes) << name;
        // In the first pass the simple node layer is null, and both export and import must accept
        // that.
        ASSERT_TRUE(DataStoreTopo::topologyExport(topology.get(), node, arc, net, island, simple, true, false));

        TopologyPtr back = newTopology();
        ASSERT_TRUE(DataStoreTopo::topologyImport(back.get(), node, arc, net, island, simple));
        // The round trip is judged by the number of arcs, nodes and polygons, not by their
        // geometry.
        EXPECT_EQ(back->getTopoArcsSize(), topology->getTopoArcsSize()) << name;
        EXPECT_EQ(back->getTopoNodesSize(), topology->getTopoNodesSize()) << name;
        EXPECT_EQ(back->getNetPolygonsSize(), topology->getNetPolygonsSize()) << name;
    }
    // Opening the layers again through the facade.
    DataStore* node = nullptr;
    DataStore* arc = nullptr;
    DataStore* net = nullptr;
    DataStore* island = nullptr;
    DataStore* simple = nullptr;
    // "four" was written by the first pass of the loop, without a simple node layer, which is why
    // that pointer is expected to stay null.
    ASSERT_TRUE(DataStoreTopo::importTopologyDataStore(database.c_str(), "four", DatastoreType_Sqlite, Encoding_UTF8,
                                                       false, false, node, arc, net, island, simple));
    for (DataStore* store : {node, arc, net, island, simple})
        if (store != nullptr)
            m_stores.push_back(store);
    EXPECT_EQ(simple, nullptr);
    TopologyPtr again = newTopology();
    ASSERT_TRUE(DataStoreTopo::topologyImport(again.get(), node, arc, net, island, simple));
    EXPECT_EQ(again->getTopoArcsSize(), topology->getTopoArcsSize());

    // Layers that are not there fail with the missing layer named for the caller.
    StoreCore::LastError::clear();
    DataStore* missing[5] = {};
    EXPECT_FALSE(DataStoreTopo::importTopologyDataStore(database.c_str(), "none", DatastoreType_Sqlite, Encoding_UTF8,
                                                        false, false, missing[0], missing[1], missing[2], missing[3],
                                                        missing[4]));
    // Layer names are the given name plus a suffix, so "none" leads to "none_node_vel". The same
    // text must also be available through TopologyStoreCore::lastError().
    EXPECT_NE(StoreCore::LastError::text().find("none_node_vel"), std::string::npos) << StoreCore::LastError::text();
    EXPECT_NE(std::string(TopologyStoreCore::lastError()).find("none_node_vel"), std::string::npos);
}

TEST_F(SpatialCheckTest, TopologyStoreCallsThatCannotStartSayWhy)
{
    TopologyPtr topology = newTopology();
    // The part before the semicolon is the database file and the part after it the layer name
    // prefix, hence the "t_node_vel" expected in the last case.
    const std::string connection = m_folder + "/topo.sqlite;t";
    const struct {
        const char* what;
        // Gives the lambdas, each of a different type, one common type so they fit in an array.
        // They capture by reference, which holds because they are called within this test.
        std::function<bool()> call;
        const char* reason;
    } cases[] = {
        {"export without topology",
         [&] { return TopologyStoreCore::topologyExport(nullptr, connection.c_str(), true, false, nullptr); },
         "no topology"},
        {"export without connection",
         [&] { return TopologyStoreCore::topologyExport(topology.get(), "", true, false, nullptr); }, "no connection"},
        {"import without topology", [&] { return TopologyStoreCore::topologyImport(nullptr, connection.c_str()); },
         "no topology"},
        {"import without connection", [&] { return TopologyStoreCore::topologyImport(topology.get(), nullptr); },
         "no connection"},
        {"import of missing layers",
         [&] { return TopologyStoreCore::topologyImport(topology.get(), connection.c_str()); }, "t_node_vel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several rows expect the same reason, so a text left over from an earlier row could hide
        // a call that reports nothing.
        StoreCore::LastError::clear();
        EXPECT_FALSE(c.call());
        EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos) << StoreCore::LastError::text();
        EXPECT_NE(std::string(TopologyStoreCore::lastError()).find(c.reason), std::string::npos);
    }
}

} // namespace OverlayOpsTests
