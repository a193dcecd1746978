// The grouping family of the building facade over small SQLite layers: group
// numbers by position among the features with a geometry, prefixes, classes
// and a store that refuses updates.

#include "../../polygonmerge/PolygonMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

// Two squares 1 apart (bridged by the aggregation) and a distant third off
// their line (the clustering triangulates their centres).
std::vector<NamedFeature> groupingNearPairAndFar(const std::string& a = "x", const std::string& b = "x",
    const std::string& c = "x")
{
    // The first two squares cover x from 0 to 10 and from 11 to 21. Their centres have y = 5 and
    // the third has y = 45, so the three centres form a real triangle. The parameters become the
    // NAME values, which lets a case choose the classes.
    return {{squareWkt(0, 0), 1, a}, {squareWkt(11, 0), 2, b}, {squareWkt(100, 40), 3, c}};
}

// Drops the FIDs and keeps their order, so position i in the result is the i-th feature written to
// the layer.
std::vector<std::string> groupingTexts(DataStore* store)
{
    std::vector<std::string> texts;
    for (const auto& entry : fieldTextsByFid(store, "GRP"))
        texts.push_back(entry.second);
    return texts;
}

using BuildingGroupingTest = PolygonMergeTest;

// Checks the aggregation and the clustering through three overloads each. The number stands alone
// for the whole store, behind "p_" with the prefix "p", and behind the class value and "_" when
// grouped by class.
TEST_F(BuildingGroupingTest, WritesGroupNumbersByPositionPrefixAndClass)
{
    // Selects the overload: the whole store, a list of FIDs with a prefix, or a class field.
    enum Form { AllFeatures, Listed, ByClass };
    struct Case {
        const char* what;
        bool cluster;
        Form form;
        std::vector<NamedFeature> features;
        // Used by the Listed form alone; the other two forms take no prefix.
        const char* prefix;
        std::vector<std::string> expected; // in FID order
    };
    // In the case where the aggregate numbers restart, the two buildings of "a" are far apart and
    // get a_0 and a_1. The "b" building is 1 away from the first of them but still starts at b_0,
    // since buildings of different classes never share a group. In the matching cluster case,
    // class "a" has three centres off one line and forms a single cluster.
    const std::vector<Case> cases{
        {"aggregate: near buildings share a group", false, AllFeatures, groupingNearPairAndFar(), nullptr,
            {"0", "0", "1"}},
        {"aggregate: an empty list processes all", false, Listed, groupingNearPairAndFar(), "p", {"p_0", "p_0", "p_1"}},
        {"aggregate: an empty class value is named by the class index", false, ByClass,
            groupingNearPairAndFar("a", "b", "~"), nullptr, {"a_0", "b_0", "~_0"}},
        {"aggregate: numbers restart per class", false, ByClass,
            {{squareWkt(0, 0), 1, "a"}, {squareWkt(100, 40), 2, "a"}, {squareWkt(11, 0), 3, "b"}}, nullptr,
            {"a_0", "a_1", "b_0"}},
        {"aggregate: a feature without geometry keeps its field and takes no position", false, AllFeatures,
            {{squareWkt(0, 0), 1, "x"}, {"", 2, "x"}, {squareWkt(11, 0), 3, "x"}, {squareWkt(100, 40), 4, "x"}},
            nullptr, {"0", "", "0", "1"}},
        {"cluster: one cluster holds every building", true, AllFeatures, groupingNearPairAndFar(), nullptr,
            {"0", "0", "0"}},
        {"cluster: an empty list processes all", true, Listed, groupingNearPairAndFar(), "q", {"q_0", "q_0", "q_0"}},
        {"cluster: numbers restart per class", true, ByClass,
            {{squareWkt(0, 0), 1, "a"}, {squareWkt(100, 40), 2, "a"}, {squareWkt(11, 0), 3, "b"},
                {squareWkt(50, 80), 4, "a"}},
            nullptr, {"a_0", "a_0", "b_0", "a_0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore* store = namedLayer(("grouping" + std::to_string(n++)).c_str(), Geometries::GeometryType_Polygon,
            c.features);
        ASSERT_NE(store, nullptr);
        // Left empty on purpose: an empty list stands for every feature, and the call fills it.
        StoreCore::StoreCoreVectorT<int> ids;
        bool done = false;
        if (c.form == AllFeatures) {
            done = c.cluster ? BuildingProcessor::processBuildingCluster(store, "GRP", 1, 1)
                             : BuildingProcessor::processBuildingAggregate(store, "GRP", 1, 3);
        } else if (c.form == Listed) {
            done = c.cluster ? BuildingProcessor::processBuildingCluster(store, ids, "GRP", 1, 1, c.prefix)
                             : BuildingProcessor::processBuildingAggregate(store, ids, "GRP", 1, 3, c.prefix);
            // The caller's list comes back holding every FID.
            EXPECT_EQ(ids.size(), c.features.size());
        } else {
            done = c.cluster ? BuildingProcessor::processBuildingCluster(store, "NAME", "GRP", 1, 1)
                             : BuildingProcessor::processBuildingAggregate(store, "NAME", "GRP", 1, 3);
        }
        EXPECT_TRUE(done) << LastError::text();
        EXPECT_EQ(groupingTexts(store), c.expected);
    }
}

// The class values sort as "", "b", "c", so the empty one has index 0 and its first group is named
// "i0_0". It stands last in the expected texts because those follow the FIDs and its feature was
// written third.
TEST_F(BuildingGroupingTest, EmptyClassValueTakesTheClassIndex)
{
    // The classification sorts the empty value first: its groups carry "i",
    // its class index, "_" and the number.
    DataStore* store = namedLayer("grouping_empty", Geometries::GeometryType_Polygon,
        {{squareWkt(0, 0), 1, "b"}, {squareWkt(100, 0), 2, "c"}, {squareWkt(200, 0), 3, ""}});
    ASSERT_TRUE(BuildingProcessor::processBuildingAggregate(store, "NAME", "GRP", 1, 3)) << LastError::text();
    const std::vector<std::string> texts = groupingTexts(store);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts, (std::vector<std::string>{"b_0", "c_0", "i0_0"}));
}

// Both operations must refuse a store opened for reading only, set an error and leave the schema
// without the group field.
TEST_F(BuildingGroupingTest, ReadOnlyStoreAnswersFalseWithoutAField)
{
    const std::string path = shapefileOf("grouping_ro", Geometries::GeometryType_Polygon, groupingNearPairAndFar());
    ASSERT_FALSE(path.empty());
    for (bool cluster : {false, true}) {
        SCOPED_TRACE(cluster ? "cluster" : "aggregate");
        // Opened and released within each round, so the clustering does not work on a store that
        // the aggregation has already used.
        DataStore* store = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
            Encoding_ASCII, false);
        ASSERT_NE(store, nullptr);
        LastError::clear();
        StoreCore::StoreCoreVectorT<int> ids;
        // The list is empty and the prefix null, both of which the call accepts, so the way the
        // store was opened is the only cause of the refusal.
        EXPECT_FALSE(cluster ? BuildingProcessor::processBuildingCluster(store, ids, "GRP", 1, 1, nullptr)
                             : BuildingProcessor::processBuildingAggregate(store, ids, "GRP", 1, 3, nullptr));
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(store->GetFeatureSchema()->GetFieldIndex("GRP"), -1);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

} // namespace
} // namespace PolygonMergeTests

namespace PolygonMergeTests {
namespace {

// These overloads take a path and write the group field into that same file. The test therefore
// opens the file again after the call and reads the texts from there.
TEST_F(BuildingGroupingTest, PathFormsGroupTheShapefileInPlace)
{
    struct Case {
        const char* what;
        bool cluster;
        bool byClass;
        std::vector<std::string> expected;
    };
    // The near pair is in class "a" and the distant square in "b". Aggregation by class joins the
    // pair as a_0, while clustering the whole file takes in all three centres and gives a single
    // group.
    const std::vector<Case> cases{
        {"aggregate", false, false, {"0", "0", "1"}},
        {"aggregate by class", false, true, {"a_0", "a_0", "b_0"}},
        {"cluster", true, false, {"0", "0", "0"}},
        // Two centres make no triangle to span: each its own cluster.
        {"cluster by class", true, true, {"a_0", "a_1", "b_0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes a new shapefile, because the call changes the file and the next case
        // must start without the GRP field.
        const std::string path = shapefileOf("grouping_path" + std::to_string(n++), Geometries::GeometryType_Polygon,
            groupingNearPairAndFar("a", "a", "b"));
        ASSERT_FALSE(path.empty());
        bool done = false;
        if (c.byClass) {
            done = c.cluster ? BuildingProcessor::processBuildingCluster(path.c_str(), "NAME", "GRP", 1, 1)
                             : BuildingProcessor::processBuildingAggregate(path.c_str(), "NAME", "GRP", 1, 3);
        } else {
            done = c.cluster ? BuildingProcessor::processBuildingCluster(path.c_str(), "GRP", 1, 1)
                             : BuildingProcessor::processBuildingAggregate(path.c_str(), "GRP", 1, 3);
        }
        EXPECT_TRUE(done) << LastError::text();
        // A new store is opened on the file, so the comparison covers what was saved and not what
        // a store still held in memory.
        DataStore* reopened = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
            Encoding_ASCII, false);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(groupingTexts(reopened), c.expected);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(reopened, true);
    }
    StoreCore::StoreCoreVectorT<int> ids;
    // An empty path and a path without a file both answer false, one tried with the aggregation
    // and the other with the list form of the clustering.
    EXPECT_FALSE(BuildingProcessor::processBuildingAggregate("", "GRP", 1, 3));
    EXPECT_FALSE(BuildingProcessor::processBuildingCluster((m_folder + "/missing.shp").c_str(), ids, "GRP", 1, 1,
        nullptr));
}

} // namespace
} // namespace PolygonMergeTests
