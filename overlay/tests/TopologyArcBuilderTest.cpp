// Writing a processed topology back as features: entities and arcs into
// their result layers, features the topology lost into the error layer.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

namespace TopologyStoreTests {

using OverlayOps::TopologyArcBuilder;

namespace {

// A and B overlap in the 5 by 5 corner from (5,5) to (10,10), while C touches neither. Each has
// area 100, so a feature that lost or gained a piece shows up in its area.
const char* kSquareA = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
const char* kSquareB = "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))";
const char* kSquareC = "POLYGON ((30 30, 40 30, 40 40, 30 40, 30 30))";

// One feature read back, copied out so that it outlives the feature. Missing parts have marker
// values: code -1, an empty name, area -1.0 and the unknown geometry type.
struct Written {
    int code;
    std::string name;
    double area;
    Geometries::GeometryType type;
};

// Rewinds before reading, so earlier reads of the same store do not hide rows, and again
// afterwards, so the next reader starts at the first feature. Calling it twice on one store
// therefore counts the earlier rows again.
std::vector<Written> readAll(DataStore* store)
{
    std::vector<Written> rows;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // Keys 1 and 2 are the code and name fields. Each is looked up with find before at, and a
        // null string becomes "", since a std::string must not be built from a null pointer.
        const AttributeMap& values = feature->Attributemap();
        Written row{values.find(1) ? values.at(1).toInt32() : -1,
                    values.find(2) && values.at(2).toString() ? values.at(2).toString() : "",
                    feature->GetGeometry() ? Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry())
                                           : -1.0,
                    feature->GetGeometry() ? feature->GetGeometry()->getGeometryType()
                                           : Geometries::GeometryType_Unknow};
        rows.push_back(row);
        // GetNextFeature hands the feature to the caller. It is destroyed only after the row has
        // copied the name and measured the geometry, as both belong to the feature.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

} // namespace

class TopologyArcBuilderTest : public TopologyStoreTest {
protected:
    // Layer 0: square A (code 1); layer 1: squares B (code 2) and C (code 3).
    void makeSources()
    {
        m_source0 = layer("src0");
        m_source1 = layer("src1");
        ASSERT_NE(m_source0, nullptr);
        ASSERT_NE(m_source1, nullptr);
        fill(m_source0, {{kSquareA, 1, "a"}});
        fill(m_source1, {{kSquareB, 2, "b"}, {kSquareC, 3, "c"}});
    }

    // Source and result layers are paired by the order they are added: the first source goes with
    // result0, the second with result1. A null error layer is left out.
    void configure(TopologyArcBuilder& builder, DataStore* result0, DataStore* result1, DataStore* error)
    {
        builder.addSourceLayer(m_source0);
        builder.addSourceLayer(m_source1);
        builder.addResultLayer(result0);
        builder.addResultLayer(result1);
        if (error != nullptr)
            builder.addResultErrorLayer(error);
    }

    DataStore* m_source0 = nullptr;
    DataStore* m_source1 = nullptr;
};

TEST_F(TopologyArcBuilderTest, ProcessedTopologyIsWrittenBackAsWholeFeatures)
{
    makeSources();
    // The outer list is the layers and the inner one their features, in the same order as
    // makeSources fills them. The builder finds a source feature again by its layer and position,
    // so the two must stay in step.
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB, kSquareC}});
    DataStore* result0 = layer("res0");
    DataStore* result1 = layer("res1");
    DataStore* error = layer("err");
    TopologyArcBuilder builder;
    configure(builder, result0, result1, error);
    builder.setTopology(topology.get());
    builder.setRestuctEntity(true);
    builder.setEntityField("ENTITY");
    ASSERT_TRUE(builder.restructGeometry());

    // Read through getResultLayers, not result0: setEntityField makes the builder insert a field,
    // which replaces the store handles, so the local pointers may no longer be used.
    const std::vector<Written> first = readAll(builder.getResultLayers()[0]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].code, 1);
    EXPECT_EQ(first[0].name, "a");
    // A and B share a corner of area 25. Both come back with 100, not 75, so the rebuilt entity
    // has all its pieces, the shared one included.
    EXPECT_DOUBLE_EQ(first[0].area, 100.0);
    const std::vector<Written> second = readAll(builder.getResultLayers()[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].code, 2);
    EXPECT_EQ(second[1].code, 3);
    EXPECT_DOUBLE_EQ(second[0].area, 100.0);
    EXPECT_DOUBLE_EQ(second[1].area, 100.0);
    EXPECT_TRUE(readAll(error).empty());

    // The entity field was added to the result layers and holds the key.
    DataStore* stamped = builder.getResultLayers()[1];
    const int key = stamped->GetFeatureSchema()->GetFieldIndex("ENTITY");
    ASSERT_GE(key, 0);
    Feature* feature = stamped->GetFeature(2);
    ASSERT_NE(feature, nullptr);
    ASSERT_TRUE(feature->Attributemap().find(key));
    EXPECT_STREQ(feature->Attributemap().at(key).toString(), "2");
    Feature::DestroyFeature(feature);
    // Handles replaced by the field insertion are the caller's to release.
    m_stores[2] = builder.getResultLayers()[0];
    m_stores[3] = builder.getResultLayers()[1];
}

TEST_F(TopologyArcBuilderTest, FeatureMissingFromTheTopologyGoesToTheErrorLayer)
{
    makeSources();
    // C never entered the topology.
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB}});
    DataStore* result0 = layer("res0");
    DataStore* result1 = layer("res1");
    DataStore* error = layer("err");
    TopologyArcBuilder builder;
    configure(builder, result0, result1, error);
    builder.setTopology(topology.get());
    builder.setRestuctEntity(true);
    ASSERT_TRUE(builder.restructGeometry());
    // result1 can be read directly here because no entity or flag field was set, so its handle was
    // not replaced. B is the one row left in it.
    EXPECT_EQ(readAll(result1).size(), 1u);
    const std::vector<Written> errors = readAll(error);
    ASSERT_EQ(errors.size(), 1u);
    // The error row is the source feature itself, with its attributes and its full area, so what
    // was lost can be identified.
    EXPECT_EQ(errors[0].code, 3);
    EXPECT_EQ(errors[0].name, "c");
    EXPECT_DOUBLE_EQ(errors[0].area, 100.0);
}

TEST_F(TopologyArcBuilderTest, ThreePartMultipolygonGivesThreeFeatures)
{
    DataStore* source = layer("multi");
    // The parts have areas 1, 1 and 4, which gives the total of 6 checked below. Splitting is on
    // without being asked for, and each part repeats the code of its source feature.
    const char* multi = "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((5 0, 6 0, 6 1, 5 1, 5 0)),"
                        " ((0 5, 2 5, 2 7, 0 7, 0 5)))";
    fill(source, {{multi, 7, "m"}});
    TopologyPtr topology = topologyOf({{multi}});
    DataStore* result = layer("res");
    TopologyArcBuilder builder;
    builder.addSourceLayer(source);
    builder.addResultLayer(result);
    builder.setTopology(topology.get());
    builder.setRestuctEntity(true);
    ASSERT_TRUE(builder.restructGeometry());
    const std::vector<Written> rows = readAll(result);
    ASSERT_EQ(rows.size(), 3u);
    double total = 0;
    for (const Written& row : rows) {
        EXPECT_EQ(row.code, 7);
        EXPECT_EQ(row.type, Geometries::GeometryType_Polygon);
        total += row.area;
    }
    EXPECT_DOUBLE_EQ(total, 6.0);

    // Without splitting, the entity stays one multipolygon.
    DataStore* whole = layer("whole");
    // The second builder runs on the same topology: builders only borrow the pointer, and
    // TopologyPtr keeps the ownership.
    TopologyArcBuilder single;
    single.addSourceLayer(source);
    single.addResultLayer(whole);
    single.setTopology(topology.get());
    single.setRestuctEntity(true);
    single.setRestuctSingleGeo(0);
    ASSERT_TRUE(single.restructGeometry());
    const std::vector<Written> one = readAll(whole);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].type, Geometries::GeometryType_MultiPolygon);
}

TEST_F(TopologyArcBuilderTest, LineArcsAreWrittenOncePerArcAndProcessedGeometriesReplaceThem)
{
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString);
    // x and y have the same course and z continues from its end, so three features come down to
    // two arcs once duplicates are merged.
    fill(lines, {{"LINESTRING (0 0, 10 0)", 1, "x"}, {"LINESTRING (0 0, 10 0)", 2, "y"},
                 {"LINESTRING (10 0, 10 10)", 3, "z"}});
    TopologyPtr topology(Algorithm::Topology::createTopology());
    const char* texts[] = {"LINESTRING (0 0, 10 0)", "LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 10 10)"};
    for (int i = 0; i < 3; ++i)
        topology->addGeometry(wkt(texts[i]).get(), i + 1, 0, 0, -1);
    // Duplicates only: the shared course stays one arc of two features.
    topology->dealDuplicateArcs();
    ASSERT_EQ(topology->getTopoArcsSize(), 2u);

    DataStore* result = layer("res", Geometries::GeometryType_LineString);
    TopologyArcBuilder builder;
    builder.addSourceLayer(lines);
    builder.addResultLayer(result);
    builder.setTopology(topology.get());
    // The shared arc is flagged: "a,,b" over three flag fields gives a, b
    // and the whole flag value.
    Algorithm::TopoArc* shared = topology->getTopoArc(0)->getCommonFIDs().empty() ? topology->getTopoArc(1)
                                                                                   : topology->getTopoArc(0);
    builder.setFlagField("F1");
    builder.addFlagField("F2");
    builder.addFlagField("F3");
    builder.setFlagValue("a,,b");
    builder.addFlagArc(shared);
    ASSERT_TRUE(builder.restructGeometry());
    result = builder.getResultLayers()[0];
    // Adding the flag fields replaced the handle. The slot is 1 because "lines" was created first
    // and took slot 0.
    m_stores[1] = result;
    EXPECT_EQ(readAll(result).size(), 2u);
    std::vector<std::vector<std::string> > flags;
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        std::vector<std::string> row;
        for (const char* name : {"F1", "F2", "F3"}) {
            const int key = feature->GetFeatureSchema()->GetFieldIndex(name);
            // A field that is missing, unset or null reads as "", which is what the unflagged arc
            // is expected to show in all three columns.
            const char* text = key >= 0 && feature->Attributemap().find(key)
                ? feature->Attributemap().at(key).toString()
                : nullptr;
            row.push_back(text != nullptr ? text : "");
        }
        flags.push_back(row);
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(flags.size(), 2u);
    // The empty token between the commas uses up no field: F1 gets "a", F2 gets "b", and F3, with
    // no token left, gets the whole value.
    EXPECT_EQ(flags[0], (std::vector<std::string>{"a", "b", "a,,b"}));
    EXPECT_EQ(flags[1], (std::vector<std::string>{"", "", ""}));

    // One replacement geometry per processed arc, taken over by the builder.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs;
    // Arcs and geometries are matched by index, so both lists are filled in one loop. release()
    // gives up the smart pointer's ownership, because the builder takes it over through the true
    // argument below.
    Geometries::GeoVectorT<Geometries::Geometry*> geometries;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        arcs.push_back(arc);
        geometries.push_back(wkt("LINESTRING (0 0, 3 4)").release());
    }
    DataStore* replaced = layer("rep", Geometries::GeometryType_LineString);
    TopologyArcBuilder processed;
    // No topology is set on this builder: the processed arcs are enough for it to run.
    processed.addSourceLayer(lines);
    processed.addResultLayer(replaced);
    processed.setProcessedArcs(arcs, geometries, true);
    // A copy owns copies of the geometries: both can run and be destroyed.
    TopologyArcBuilder copy(processed);
    ASSERT_TRUE(processed.restructGeometry());
    const std::vector<Written> rows = readAll(replaced);
    EXPECT_EQ(rows.size(), 2u);
    for (const Written& row : rows)
        EXPECT_EQ(row.type, Geometries::GeometryType_LineString);
    ASSERT_TRUE(copy.restructGeometry());
    // Runs append to the result layer: two rows from the first builder and two from its copy make
    // four.
    EXPECT_EQ(readAll(replaced).size(), 4u);
}

TEST_F(TopologyArcBuilderTest, ProcessedGeometriesKeepTheOwnershipTheyCameWith)
{
    DataStore* lines = layer("lines", Geometries::GeometryType_LineString);
    const char* texts[] = {"LINESTRING (0 0, 10 0)", "LINESTRING (20 0, 30 0)"};
    fill(lines, {{texts[0], 1, "x"}, {texts[1], 2, "y"}});
    TopologyPtr topology(Algorithm::Topology::createTopology());
    for (int i = 0; i < 2; ++i)
        topology->addGeometry(wkt(texts[i]).get(), i + 1, 0, 0, -1);
    ASSERT_EQ(topology->getTopoArcsSize(), 2u);
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> first, second;
    first.push_back(topology->getTopoArc(0));
    second.push_back(topology->getTopoArc(1));
    // Declared before the builders, so it is destroyed after them: a lent geometry must outlive
    // every builder that holds its pointer.
    const GeometryPtr lent = wkt("LINESTRING (20 0, 23 4)");
    Geometries::GeoVectorT<Geometries::Geometry*> given, borrowed, unwritten;
    given.push_back(wkt("LINESTRING (0 0, 3 4)").release());
    borrowed.push_back(lent.get());
    unwritten.push_back(wkt("LINESTRING (1 1, 2 2)").release());

    // The first arc's geometry is the builder's, the second's stays ours.
    DataStore* replaced = layer("rep", Geometries::GeometryType_LineString);
    TopologyArcBuilder builder;
    builder.addSourceLayer(lines);
    builder.addResultLayer(replaced);
    // The two calls add up instead of replacing each other, and each set keeps its own ownership
    // flag. That is why the run writes two rows.
    builder.setProcessedArcs(first, given, true);
    builder.setProcessedArcs(second, borrowed, false);
    ASSERT_TRUE(builder.restructGeometry());
    EXPECT_EQ(readAll(replaced).size(), 2u);
    EXPECT_EQ(static_cast<const Geometries::LineString*>(lent.get())->getPointsCount(), 2u);

    // A copy made after the run has nothing for the geometry a feature took
    // over and shares the lent one.
    TopologyArcBuilder copy(builder);
    ASSERT_TRUE(copy.restructGeometry());
    // The copy adds one row, for the lent geometry, to the two already there.
    EXPECT_EQ(readAll(replaced).size(), 3u);

    // A given geometry that no feature took goes with the builder.
    TopologyArcBuilder unused;
    // This builder is never run. What is exercised is its destruction at the end of the test,
    // which has to release the geometry exactly once.
    unused.setProcessedArcs(first, unwritten, true);
}

TEST_F(TopologyArcBuilderTest, ProcessedGeometryOfAnArcTwoLayersShareGoesToBoth)
{
    // Entities are rebuilt, so the shared arc is written for each layer; the
    // first layer's features are written and released before the second is
    // read.
    const char* course = "LINESTRING (0 0, 10 0)";
    DataStore* lines0 = layer("lines0", Geometries::GeometryType_LineString);
    DataStore* lines1 = layer("lines1", Geometries::GeometryType_LineString);
    fill(lines0, {{course, 1, "x"}});
    fill(lines1, {{course, 2, "y"}});
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->addGeometry(wkt(course).get(), 1, 0, 0, -1);
    // Both geometries have id 1, so only the layer index tells their features apart. After
    // merging, one arc stands for both.
    topology->addGeometry(wkt(course).get(), 1, 1, 0, -1);
    topology->dealDuplicateArcs();
    ASSERT_EQ(topology->getTopoArcsSize(), 1u);
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs;
    arcs.push_back(topology->getTopoArc(0));
    Geometries::GeoVectorT<Geometries::Geometry*> given;
    // One geometry is given but two features need it. The feature written for the first layer is
    // destroyed before the second layer's turn, so the second cannot rely on a geometry that went
    // with the first.
    given.push_back(wkt("LINESTRING (0 0, 3 4)").release());

    DataStore* result0 = layer("res0", Geometries::GeometryType_LineString);
    DataStore* result1 = layer("res1", Geometries::GeometryType_LineString);
    TopologyArcBuilder builder;
    builder.addSourceLayer(lines0);
    builder.addSourceLayer(lines1);
    builder.addResultLayer(result0);
    builder.addResultLayer(result1);
    builder.setRestuctEntity(true);
    builder.setProcessedArcs(arcs, given, true);
    ASSERT_TRUE(builder.restructGeometry());
    for (DataStore* result : {result0, result1}) {
        const std::vector<Written> rows = readAll(result);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].type, Geometries::GeometryType_LineString);
    }
}

TEST_F(TopologyArcBuilderTest, FailuresAreReported)
{
    makeSources();
    TopologyPtr topology = topologyOf({{kSquareA}, {kSquareB, kSquareC}});
    // The same builder is completed step by step, so each failure comes from the next missing or
    // unsuitable part, not from an earlier one. The order of these steps matters.
    TopologyArcBuilder builder;
    builder.setTopology(topology.get());
    EXPECT_FALSE(builder.restructGeometry()); // no result layers
    builder.addResultLayer(layer("res0"));
    EXPECT_FALSE(builder.restructGeometry()); // fewer source than result layers
    builder.addSourceLayer(m_source0);
    builder.setRestuctStyle(0x1); // lines wanted, polygon sources only
    EXPECT_FALSE(builder.restructGeometry());

    // Processed geometries must match the arcs one for one.
    TopologyArcBuilder mismatch;
    mismatch.addSourceLayer(m_source0);
    mismatch.addResultLayer(layer("res1"));
    Geometries::GeoVectorT<Geometries::Geometry*> none;
    // One entry stands against the several arcs of three squares, so the counts differ. The entry
    // is null and is passed without ownership.
    none.push_back(nullptr);
    mismatch.setProcessedArcs(topology->getTopoArcs(), none, false);
    EXPECT_FALSE(mismatch.restructGeometry());

    // A result layer that refuses features makes the run fail.
    const std::string readOnlyPath = m_folder + "/data.sqlite";
    // The connection names the database file and, after the semicolon, the layer. res0 was created
    // there by layer() earlier in this test.
    DataStore* readOnly = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (readOnlyPath + ";res0").c_str(), false, false, DatastoreType_Sqlite, Encoding_UTF8));
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);
    TopologyArcBuilder refused;
    refused.addSourceLayer(m_source0);
    refused.addResultLayer(readOnly);
    refused.setTopology(topology.get());
    refused.setRestuctEntity(true);
    // The topology has two layers but this builder has a source and a result for just the first,
    // so the run is limited to layer index 0. The refusing store is then what makes it fail.
    Algorithm::AlgorithmVectorT<int> firstLayer;
    firstLayer.push_back(0);
    refused.setExportLayerIDs(firstLayer);
    EXPECT_FALSE(refused.restructGeometry());
}

} // namespace TopologyStoreTests
