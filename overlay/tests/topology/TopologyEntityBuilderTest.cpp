// Rebuilding whole source features from the arcs of an edited topology.

#include "../TopologyStoreTestSupport.h"

#include <OverlayOps/topology/TopologyEntityBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

namespace TopologyStoreTests {

using OverlayOps::TopologyEntityBuilder;

namespace {

// A and B share the edge x = 10, while C and D touch nothing. A, B and C each cover 100 and D
// covers 4 x 4 = 16, so an area tells D from the others.
const char* kSquareA = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* kSquareB = "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))";
const char* kSquareC = "POLYGON ((30 30, 40 30, 40 40, 30 40, 30 30))";
const char* kSquareD = "POLYGON ((50 0, 54 0, 54 4, 50 4, 50 0))";

// CODE, the geometry type and the area of every feature, in stored order.
struct Row {
    // Is -1 for a feature without attribute 1; makeSources hands out codes from 1 up, so -1 cannot
    // be mistaken for a source feature.
    int code;
    Geometries::GeometryType type;
    // Is -1.0 when the feature has no geometry, which keeps a missing geometry apart from one with
    // area 0.
    double area;
};

// Reads the store from start to end and keeps plain values only, so the rows stay usable after
// their features are destroyed.
std::vector<Row> rowsOf(DataStore* store)
{
    std::vector<Row> rows;
    // An earlier reader may have left the cursor in the middle of the store; without the rewind
    // its first features would be missed.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        rows.push_back({feature->Attributemap().find(1) ? feature->Attributemap().at(1).toInt32() : -1,
                        geometry != nullptr ? geometry->getGeometryType() : Geometries::GeometryType_Unknow,
                        geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : -1.0});
        // Each feature returned by GetNextFeature is released here, after its code, type and area
        // have been copied out.
        Feature::DestroyFeature(feature);
    }
    // Rewinds again so that the next reader, the builder included, does not start at the end.
    store->ResetReading();
    return rows;
}

std::vector<int> codesOf(DataStore* store)
{
    std::vector<int> codes;
    for (const Row& row : rowsOf(store))
        codes.push_back(row.code);
    return codes;
}

// Accepts a single line, a ring or a multi-line, because the tests only ask that a boundary came
// back as lines and not in which of these forms.
bool isLine(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        || type == Geometries::GeometryType_MultiLineString;
}

// Copies the store pointers of any iterable container into the list type the builder's setters are
// given; the stores themselves are not duplicated.
template <class Stores>
StoreCoreVectorT<DataStore*> toList(const Stores& stores)
{
    StoreCoreVectorT<DataStore*> list;
    for (DataStore* store : stores)
        list.push_back(store);
    return list;
}

StoreCoreVectorT<DataStore*> listOf(std::initializer_list<DataStore*> stores)
{
    return toList(stores);
}

} // namespace

class TopologyEntityBuilderTest : public TopologyStoreTest {
protected:
    // Source layer i holds the squares of sources[i], codes 10 i + 1, ...
    std::vector<DataStore*> makeSources(const std::vector<std::vector<std::string> >& sources,
                                        const std::string& prefix = "src")
    {
        // Codes run on from layer to layer: the first square of layer 2 gets 10 * 2 + 0 + 1 = 21.
        // They stay unique while a layer holds at most ten squares, since an eleventh in layer 0
        // would get 11, the first code of layer 1.
        std::vector<DataStore*> stores;
        // An empty inner list still creates a layer, so a caller can use it to shift the codes of
        // the layers that follow.
        for (std::size_t i = 0; i < sources.size(); ++i) {
            DataStore* store = layer((prefix + std::to_string(i)).c_str());
            // ASSERT_NE cannot be used here, as it returns without a value and this method has to
            // return the stores.
            EXPECT_NE(store, nullptr);
            std::vector<PolygonRow> rows;
            for (std::size_t k = 0; k < sources[i].size(); ++k)
                rows.push_back({sources[i][k], static_cast<int>(10 * i + k + 1), "n"});
            fill(store, rows);
            stores.push_back(store);
        }
        return stores;
    }

    // Sets the layer lists only. Topology, entity flags and export ids are left to each test, so a
    // test that sets no ids runs with an empty id list.
    static void configure(TopologyEntityBuilder& builder, const std::vector<DataStore*>& sources,
                          std::initializer_list<DataStore*> results, std::initializer_list<DataStore*> errors)
    {
        StoreCoreVectorT<DataStore*> list = toList(sources);
        builder.setSourceLayers(list);
        StoreCoreVectorT<DataStore*> resultList = listOf(results);
        builder.setExportEntityResults(resultList);
        StoreCoreVectorT<DataStore*> errorList = listOf(errors);
        builder.setExportEntityErrorResults(errorList);
    }
};

TEST_F(TopologyEntityBuilderTest, OneResultLayerTakesEveryExportedLayer)
{
    const std::vector<DataStore*> sources = makeSources({{kSquareA}, {kSquareB}, {kSquareC}});
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB}, {kSquareC}});
    DataStore* result = layer("res");
    TopologyEntityBuilder builder;
    configure(builder, sources, {result}, {});
    Algorithm::AlgorithmVectorT<int> ids;
    // The ids are positions in the source list: 0 picks A and 2 picks C, while B in layer 1 is
    // left out although the topology holds its arcs.
    ids.push_back(0);
    ids.push_back(2);
    builder.setExportLayerIDs(ids);
    builder.setTopology(topology.get());
    builder.setPolyEntity(true);
    ASSERT_TRUE(builder.buildEntity()) << builder.getLastError();
    const std::vector<Row> rows = rowsOf(result);
    // Two rows and not three: both exported layers went into the single result layer, and code 11
    // of layer 1 must not appear.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 1);
    // Code 21 is the first square of source layer 2, and it follows code 1 because the rows keep
    // the order of the export ids.
    EXPECT_EQ(rows[1].code, 21);
    for (const Row& row : rows) {
        EXPECT_EQ(row.type, Geometries::GeometryType_Polygon);
        EXPECT_DOUBLE_EQ(row.area, 100.0);
    }
}

TEST_F(TopologyEntityBuilderTest, EntityKindFollowsTheResultLayerOrTheRestructFlag)
{
    // Each row sets the three flags and names the outcome per layer. The second row shows the poly
    // flag giving polygons even in the line layer; the third has poly and mixed both on and still
    // expects lines, because restruct is off.
    struct Case {
        const char* what;
        bool poly, mixed, restruct;
        // Whether layer 0 (line result layer) and layer 1 (polygon result
        // layer) are rebuilt as polygons.
        bool polygon0, polygon1;
    };
    const Case cases[] = {
        {"mixed: by result layer", false, true, true, false, true},
        {"poly entity everywhere", true, false, true, true, true},
        {"restruct off: lines", true, true, false, false, false},
    };
    const std::vector<DataStore*> sources = makeSources({{kSquareA}, {kSquareC}});
    // Built once and used by all three runs, so a run must leave the topology fit for the next
    // one.
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareC}});
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore* lines = layer(("lines" + std::to_string(run)).c_str(), Geometries::GeometryType_LineString);
        // The counter is advanced here and not in the line above, so both layers of a case get the
        // same number, as in lines0 and polys0, and no name is used twice.
        DataStore* polygons = layer(("polys" + std::to_string(run++)).c_str());
        TopologyEntityBuilder builder;
        configure(builder, sources, {lines, polygons}, {});
        builder.setTopology(topology.get());
        builder.setPolyEntity(c.poly);
        builder.setMixedEntity(c.mixed);
        builder.setRestructEntity(c.restruct);
        ASSERT_TRUE(builder.buildEntity()) << builder.getLastError();
        const std::vector<Row> first = rowsOf(lines), second = rowsOf(polygons);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(first[0].code, 1);
        EXPECT_EQ(second[0].code, 11);
        // Compares two truth values, so a polygon where lines are expected fails just as lines in
        // place of a polygon do.
        EXPECT_EQ(first[0].type == Geometries::GeometryType_Polygon, c.polygon0);
        EXPECT_EQ(second[0].type == Geometries::GeometryType_Polygon, c.polygon1);
        // When no polygon is expected the type must still be a line type; without this check a
        // feature with no geometry would pass as "not a polygon".
        EXPECT_TRUE(c.polygon0 || isLine(first[0].type));
        EXPECT_TRUE(c.polygon1 || isLine(second[0].type)) << second[0].type;
    }
}

TEST_F(TopologyEntityBuilderTest, LostAndUnbuildableFeaturesGoToTheErrorLayerWithTheirOldGeometry)
{
    // Layer 0: A (code 1), C (code 2, never in the topology) and D (code 3,
    // left with an open line that bounds no polygon).
    const std::vector<DataStore*> sources = makeSources({{kSquareA, kSquareC, kSquareD}});
    // Built by hand because the topology has to differ from the source layer. The 1 and 3 passed
    // below are the source feature ids and the 0 after them is the layer id; feature 2 is never
    // added.
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->addGeometry(wkt(kSquareA).get(), 1, 0, 0, -1);
    // Only two of D's four sides are added, so its arcs are known to the topology but close no
    // ring.
    topology->addGeometry(wkt("LINESTRING (50 0, 54 0, 54 4)").get(), 3, 0, 0, -1);
    // Runs once all geometries are in, since arcs and faces are derived from what has been added
    // so far.
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);

    // The second run shows that an error layer is optional: the build still succeeds and the
    // result still holds A alone.
    for (bool withErrorLayer : {true, false}) {
        SCOPED_TRACE(withErrorLayer ? "error layer" : "no error layer");
        DataStore* result = layer(withErrorLayer ? "res1" : "res2");
        DataStore* error = withErrorLayer ? layer("err") : nullptr;
        TopologyEntityBuilder builder;
        configure(builder, sources, {result}, {});
        // configure passed an empty error list; only the first run replaces it with a real layer.
        if (error != nullptr) {
            StoreCoreVectorT<DataStore*> errors = listOf({error});
            builder.setExportEntityErrorResults(errors);
        }
        builder.setTopology(topology.get());
        builder.setPolyEntity(true);
        ASSERT_TRUE(builder.buildEntity()) << builder.getLastError();
        // Checked in both runs: neither D nor C may reach the result layer, whether or not an
        // error layer takes them.
        EXPECT_EQ(codesOf(result), std::vector<int>{1});
        if (error == nullptr)
            continue;
        // D fails while its block is written, C is found missing after the
        // layer; both keep their squares and get ids of the error layer.
        const std::vector<Row> errors = rowsOf(error);
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].code, 3);
        // 16 is the area of D's full source square; the open line in the topology could not give
        // it.
        EXPECT_DOUBLE_EQ(errors[0].area, 16.0);
        EXPECT_EQ(errors[1].code, 2);
        EXPECT_DOUBLE_EQ(errors[1].area, 100.0);
        // Inserted as new features: D (source id 3) gets the error layer's
        // first id.
        error->ResetReading();
        Feature* first = error->GetNextFeature();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->FID(), 1);
        Feature::DestroyFeature(first);
        error->ResetReading();
    }
}

TEST_F(TopologyEntityBuilderTest, WrongCountsWriteNothing)
{
    const std::vector<DataStore*> sources = makeSources({{kSquareA}, {kSquareB}, {kSquareC}});
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB}, {kSquareC}});
    // Both result layers are shared by all cases and read after each one, so a stray write shows
    // up even when the case did not pass that layer to the builder.
    DataStore* r0 = layer("r0");
    DataStore* r1 = layer("r1");
    // Each case breaks one condition of a valid run. The last two differ only in the ids: two
    // result layers cannot take three source layers, whether the ids are listed or left empty.
    struct Case {
        const char* what;
        std::size_t sourceCount;
        std::vector<DataStore*> results;
        std::vector<int> ids;
        bool topology;
    };
    const std::vector<Case> cases = {
        {"no result layer", 3, {}, {}, true},
        {"no topology", 3, {r0}, {}, false},
        {"fewer sources than results", 1, {r0, r1}, {}, true},
        {"two results for three sources, three ids", 3, {r0, r1}, {0, 1, 2}, true},
        {"two results for three sources, no ids", 3, {r0, r1}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TopologyEntityBuilder builder;
        StoreCoreVectorT<DataStore*> list =
            toList(std::vector<DataStore*>(sources.begin(), sources.begin() + static_cast<long>(c.sourceCount)));
        builder.setSourceLayers(list);
        StoreCoreVectorT<DataStore*> results = toList(c.results);
        builder.setExportEntityResults(results);
        Algorithm::AlgorithmVectorT<int> ids;
        for (int id : c.ids)
            ids.push_back(id);
        builder.setExportLayerIDs(ids);
        // Skipped for the "no topology" case, which leaves the builder without one.
        if (c.topology)
            builder.setTopology(topology.get());
        builder.setPolyEntity(true);
        EXPECT_FALSE(builder.buildEntity());
        // A refusal must also leave a reason, not just return false.
        EXPECT_STRNE(builder.getLastError(), "");
        EXPECT_EQ(rowsOf(r0).size(), 0u);
        EXPECT_EQ(rowsOf(r1).size(), 0u);
    }
}

TEST_F(TopologyEntityBuilderTest, EmptyExportIdsAreFilledAndKeptForLaterRuns)
{
    const std::vector<DataStore*> sources = makeSources({{kSquareA}, {kSquareB}});
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB}});
    DataStore* result = layer("res");
    TopologyEntityBuilder builder;
    configure(builder, sources, {result}, {});
    builder.setTopology(topology.get());
    builder.setPolyEntity(true);
    // No ids were set, so this run has to work out the list itself: one id for each of the two
    // source layers.
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_EQ(std::vector<int>(builder.getExportLayerIDs().begin(), builder.getExportLayerIDs().end()),
              (std::vector<int>{0, 1}));
    EXPECT_EQ(codesOf(result), (std::vector<int>{1, 11}));
    // A third source layer added later is not exported: the ids stay.
    StoreCoreVectorT<DataStore*> more = listOf({makeSources({{}, {}, {kSquareC}}, "more")[2]});
    // The new layer is the third of its own set, so its square carries code 21; that code would
    // appear below if the layer were exported.
    builder.setSourceLayers(more);
    ASSERT_TRUE(builder.buildEntity());
    EXPECT_EQ(builder.getExportLayerIDs().size(), 2u);
    // The second run appends to what the first one wrote, so codes 1 and 11 appear twice and 21
    // not at all.
    EXPECT_EQ(codesOf(result), (std::vector<int>{1, 11, 1, 11}));
    // Unlike a further run, reset drops the ids that were filled in, and the build after it is
    // refused.
    builder.reset();
    EXPECT_TRUE(builder.getExportLayerIDs().empty());
    EXPECT_FALSE(builder.buildEntity());
}

TEST_F(TopologyEntityBuilderTest, RefusedInsertsFailTheRunAfterWritingTheRest)
{
    const std::vector<DataStore*> sources = makeSources({{kSquareA}, {kSquareC}});
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareC}});
    DataStore* writable = layer("res0");
    // The second result layer is opened without update access.
    ASSERT_NE(layer("res1"), nullptr);
    // The provider name is a string the caller must give back, which freeString does once the
    // connection has been made.
    char* provider = DataDriverManager::getProvider(DatastoreType_Sqlite);
    Connection* connection = DataDriverManager::createConnection(provider, (m_folder + "/data.sqlite").c_str(), false);
    DataDriverManager::freeString(provider);
    ASSERT_NE(connection, nullptr);
    // Opens the res1 layer created above a second time, through the connection without update
    // access; the builder gets this handle.
    DataStore* readOnly = OverlayOps::DataStoreImport::importDataStore(connection, "res1");
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);
    TopologyEntityBuilder builder;
    configure(builder, sources, {writable, readOnly}, {});
    builder.setTopology(topology.get());
    builder.setPolyEntity(true);
    EXPECT_FALSE(builder.buildEntity());
    EXPECT_STRNE(builder.getLastError(), "");
    // The refused insert in the second layer makes the run return false but does not take back the
    // feature written to the first.
    EXPECT_EQ(codesOf(writable), std::vector<int>{1});
    EXPECT_TRUE(codesOf(readOnly).empty());
}

} // namespace TopologyStoreTests
