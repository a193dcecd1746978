/*
 * Checks what the topology operators share: splitting a connection string, comparing counts,
 * gathering feature filters, and importing a saved topology or building one. The plain tests call
 * static functions of TopologyOperatorFrame. The fixture tests make small SQLite polygon layers
 * and drive DataDuplicateArc through them, with DataIntersectionNode used once for its build
 * settings. Such a run goes in a fixed order: stores, filters and connection first, then
 * buildTopology, process and exportResultData, after which the result layer is read back as sorted
 * WKT. Inputs are pairs of squares with one common edge, so the expected output is a single line.
 */
#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataDuplicateArc.h>
#include <OverlayOps/topoops/DataIntersectionNode.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>

#include <Algorithm/topology/TopologyParameters.h>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataDuplicateArc;
using OverlayOps::DataIntersectionNode;
using OverlayOps::TopologyOperatorFrame;

// Side by side, sharing just the edge at x = 10, which the first ring runs upward and the second
// downward. Inserted in this order they get the feature ids 1 and 2, which the filter tests count
// on.
const std::vector<std::string> kFrameTwoSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",
    "POLYGON((10 0,20 0,20 10,10 10,10 0))",
};
// Passed through normalised() before comparing, so number format and spacing don't matter. The
// comparison is still on text, so the direction of the line does.
const char* const kFrameSharedEdge = "LINESTRING (10 0, 10 10)";

class TopologyOperatorFrameTest : public TopoOpsTest {};

// Needs neither folder nor provider, hence a plain TEST under its own suite name: GoogleTest
// doesn't let TEST and TEST_F share a suite.
TEST(TopologyOperatorFrameSplit, ConnectionStringsSplitAtTheLastSemicolon)
{
    struct Case {
        const char* text;
        const char* path;
        const char* layer;
        bool sqlite;
    };
    // With a semicolon the text is split at the last one, so "a;b.sqlite;roads" keeps "a;b.sqlite"
    // as its path. An empty part on either side still splits. Without a semicolon the whole text
    // is the path, sqlite is false, and the layer is the file name without folder or extension,
    // with either kind of slash.
    const Case cases[] = {
        {"t.sqlite;roads", "t.sqlite", "roads", true},
        {"a;b.sqlite;roads", "a;b.sqlite", "roads", true},
        {"t.sqlite;", "t.sqlite", "", true},
        {";roads", "", "roads", true},
        {"out/roads.shp", "out/roads.shp", "roads", false},
        {"out\\roads.shp", "out\\roads.shp", "roads", false},
        {"roads.shp", "roads.shp", "roads", false},
    };
    for (const Case& c : cases) {
        TopologyOperatorFrame::Connection connection;
        ASSERT_TRUE(TopologyOperatorFrame::splitConnection(c.text, connection)) << c.text;
        EXPECT_EQ(connection.path, c.path) << c.text;
        EXPECT_EQ(connection.layer, c.layer) << c.text;
        EXPECT_EQ(connection.sqlite, c.sqlite) << c.text;
    }
    // The empty text is the one input here that is refused.
    TopologyOperatorFrame::Connection none;
    EXPECT_FALSE(TopologyOperatorFrame::splitConnection("", none));
}

TEST(TopologyOperatorFrameSplit, SelectMethodsCompareAsTheTableSays)
{
    struct Case {
        int method;
        std::uint64_t count;
        std::uint64_t threshold;
        bool passes;
    };
    // The rows fit 0 as less than, 1 as equal, 2 as greater than, 3 as at most and 4 as at least,
    // with the count on the left. The unknown methods 5 and -1 are tried with equal numbers, where
    // 1, 3 and 4 would pass, to show that they fail.
    const Case cases[] = {
        {0, 1, 2, true}, {0, 2, 2, false}, {1, 2, 2, true},  {1, 3, 2, false}, {2, 3, 2, true},
        {2, 2, 2, false}, {3, 2, 2, true}, {3, 3, 2, false}, {4, 2, 2, true},  {4, 1, 2, false},
        {5, 2, 2, false}, {-1, 2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopologyOperatorFrame::passesSelectMethod(c.method, c.count, c.threshold), c.passes)
            << c.method << " " << c.count << " " << c.threshold;
}

// Each connection form imports a saved topology; the imported operator
// writes what the built one writes, keeps the import line, hands its
// stores and filters to the builder and writes no build setting.
TEST_F(TopologyOperatorFrameTest, ImportsTheSavedTopologyOfEachConnectionForm)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kFrameTwoSquares);
    ASSERT_NE(squares, nullptr);
    struct Case {
        std::string connection;
        bool needsShapefiles;
    };
    // The shapefile connection points into this folder, so it is made before saveTopology writes
    // there.
    std::filesystem::create_directories(m_folder + "/out");
    const Case cases[] = {
        {m_folder + "/t.sqlite;roads", false},
        {m_folder + "/a;b.sqlite;roads", false},
        {m_folder + "/out/roads.shp", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Without the shapefile provider the two SQLite forms are still checked.
        if (c.needsShapefiles && !m_haveShapefiles)
            continue;
        ASSERT_TRUE(saveTopology({squares}, c.connection)) << c.connection << ": "
                                                            << OverlayOps::TopologyStoreCore::lastError();
        // Every result goes into the same data.sqlite, so each round needs a layer name of its
        // own.
        DataStore* result = resultLayer(("imported" + std::to_string(index++)).c_str(),
                                        Geometries::GeometryType_LineString);
        DataDuplicateArc op;
        op.addOriginDataStore(squares);
        // Selects both squares, so the expected edge is the same with or without the filter.
        op.addFilterSelections(squares, topoOpsFids({1, 2}));
        op.setTopoConnectionString(c.connection.c_str());
        op.setResultDataStore(result);
        op.buildTopology();
        EXPECT_TRUE(op.frame().isImported()) << c.connection;
        EXPECT_EQ(op.frame().getDiagnostics(), "TopologyStoreCore::topologyImport Over!\n");
        OverlayOps::DataSpatialCheck* check = op.getDataSpatialCheck();
        EXPECT_EQ(check->getOriginDataStoreCount(), 1u);
        EXPECT_EQ(check->getTopoProcessType(), Algorithm::kStepsAll) << "no step flag is written after an import";
        // A built DataDuplicateArc ends with false here, as EachOperatorWritesItsBuildSettings
        // checks, so true shows that the import skipped those settings.
        EXPECT_TRUE(check->getDistinguishLayerIDOfNameID());
        EXPECT_FALSE(check->getSplitArcCheckDuplicate());
        ASSERT_NE(check->getTopology(), nullptr);
        EXPECT_TRUE(check->getTopology()->getTopoBuilded()) << "imported faces mark the topology built";
        op.process();
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(wktsOf(result), normalised({kFrameSharedEdge})) << c.connection;
    }
}

// A connection naming nothing that opens, or a part left empty, falls back
// to the build with the operator's settings.
TEST_F(TopologyOperatorFrameTest, AConnectionThatDoesNotOpenFallsBackToTheBuild)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kFrameTwoSquares);
    ASSERT_NE(squares, nullptr);
    // In order: a database that isn't there, an existing database with no layer named, a layer
    // with no path, and a shapefile in a folder that isn't there.
    const std::string connections[] = {
        m_folder + "/missing.sqlite;roads",
        m_folder + "/data.sqlite;",
        ";roads",
        m_folder + "/missing/roads.shp",
    };
    for (const std::string& connection : connections) {
        DataDuplicateArc op;
        op.addOriginDataStore(squares);
        op.setTopoConnectionString(connection.c_str());
        op.buildTopology();
        EXPECT_FALSE(op.frame().isImported()) << connection;
        EXPECT_TRUE(op.frame().getDiagnostics().empty()) << connection;
        EXPECT_EQ(op.getDataSpatialCheck()->getTopoProcessType(), 63u) << connection;
        op.process();
        // No result store is set, so the selection is read directly. One arc, the shared edge,
        // proves that the fallback really built.
        EXPECT_EQ(op.getSelectedArcs().size(), 1u) << connection;
    }
    // SQLite can create a missing file when it opens one, so a failed import could otherwise leave
    // an empty database behind.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/missing.sqlite")) << "a failed import creates nothing";
}

TEST_F(TopologyOperatorFrameTest, EachOperatorWritesItsBuildSettings)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kFrameTwoSquares);
    ASSERT_NE(squares, nullptr);
    {
        DataDuplicateArc op;
        op.addOriginDataStore(squares);
        op.buildTopology();
        const OverlayOps::DataSpatialCheck* check = op.getDataSpatialCheck();
        EXPECT_EQ(check->getTopoProcessType(), 63u);
        EXPECT_TRUE(check->getMemeoryLinkFIDs());
        EXPECT_EQ(check->getLinkArcStyle(), 7);
        EXPECT_FALSE(check->getDistinguishLayerIDOfNameID());
    }
    // Splitting changes just the step flags, 63 with it and 0 without; the link settings are
    // written either way.
    for (bool split : {true, false}) {
        DataIntersectionNode op;
        op.addOriginDataStore(squares);
        op.setArcSplit(split);
        // Set to the opposite beforehand, so that true after the build shows buildTopology wrote
        // it.
        op.getDataSpatialCheck()->setMemeoryLinkFIDs(false);
        op.buildTopology();
        const OverlayOps::DataSpatialCheck* check = op.getDataSpatialCheck();
        EXPECT_EQ(check->getTopoProcessType(), split ? 63u : 0u);
        EXPECT_TRUE(check->getMemeoryLinkFIDs());
        EXPECT_EQ(check->getLinkArcStyle(), 7);
        EXPECT_TRUE(check->getDistinguishLayerIDOfNameID()) << "left as the builder had it";
    }
}

TEST_F(TopologyOperatorFrameTest, FiltersAppendPerStoreInTheOrderFirstGiven)
{
    // The codes differ, so "CODE = 2" below selects feature 2 alone.
    DataStore* a = layerOf("fa", Geometries::GeometryType_Polygon,
                           std::vector<TopoOpsFeature>{{kFrameTwoSquares[0], 1}, {kFrameTwoSquares[1], 2}});
    DataStore* b = layerOf("fb", Geometries::GeometryType_Polygon, kFrameTwoSquares);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    TopologyOperatorFrame frame;
    // Traced: b gets 2, a gets 1 and 1, then b gains 1. The empty list and the null store change
    // nothing, and the where text adds 2 to a. That leaves b with {2, 1} and a with {1, 1, 2}:
    // duplicates stay, and b keeps first place.
    frame.addFilterSelections(b, topoOpsFids({2}));
    frame.addFilterSelections(a, topoOpsFids({1, 1}));
    frame.addFilterSelections(b, topoOpsFids({1}));
    frame.addFilterSelections(a, TopologyOperatorFrame::FidList());
    frame.addFilterSelections(nullptr, topoOpsFids({1}));
    frame.addFilterSelections(a, "CODE = 2");
    const auto& filters = frame.getFilterSelections();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].first, b);
    EXPECT_EQ(topoOpsFidVector(filters[0].second), (std::vector<int>{2, 1}));
    EXPECT_EQ(filters[1].first, a);
    EXPECT_EQ(topoOpsFidVector(filters[1].second), (std::vector<int>{1, 1, 2}));

    // A where text matching nothing, or one the store refuses, selects
    // nothing: one empty entry; one that would end the statement reaches no
    // statement.
    TopologyOperatorFrame other;
    other.addFilterSelections(a, "CODE = 99");
    other.addFilterSelections(a, "CODE = 1; DROP TABLE fa");
    // The entry must exist though it is empty: a store with no entry is read whole, while an empty
    // entry reads nothing.
    ASSERT_EQ(other.getFilterSelections().size(), 1u);
    EXPECT_EQ(other.getFilterSelections()[0].first, a);
    EXPECT_TRUE(other.getFilterSelections()[0].second.empty());
    EXPECT_EQ(wktsOf(a).size(), 2u) << "the layer is still there";
}

// The filters reach the build: only the selected squares are read.
TEST_F(TopologyOperatorFrameTest, TheBuildReadsOnlyTheFilteredFeatures)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon,
                                 std::vector<TopoOpsFeature>{{kFrameTwoSquares[0], 1}, {kFrameTwoSquares[1], 2}});
    ASSERT_NE(squares, nullptr);
    DataDuplicateArc op;
    op.addOriginDataStore(squares);
    op.addFilterSelections(squares, "CODE = 1");
    op.buildTopology();
    op.process();
    EXPECT_TRUE(op.getSelectedArcs().empty()) << "one square shares nothing";

    // A selection that matches nothing reads nothing, never the whole layer.
    DataDuplicateArc none;
    none.addOriginDataStore(squares);
    none.addFilterSelections(squares, "CODE = 99");
    none.buildTopology();
    const Algorithm::Topology* topology = none.getDataSpatialCheck()->getTopology();
    // Either no topology at all or one without arcs counts as having read nothing.
    EXPECT_TRUE(topology == nullptr || topology->getTopoArcsSize() == 0u);
}

// A second build does nothing; after reset the adders given since are
// built (a reused operator used to write nothing and report success).
TEST_F(TopologyOperatorFrameTest, ABuildAfterResetBuildsFromTheNewStores)
{
    DataStore* first = layerOf("first", Geometries::GeometryType_Polygon, kFrameTwoSquares);
    // These squares meet at x = 5 instead of x = 10, so the exported line tells which store was
    // built.
    DataStore* second = layerOf("second", Geometries::GeometryType_Polygon,
                                std::vector<std::string>{"POLYGON((0 0,5 0,5 5,0 5,0 0))",
                                                         "POLYGON((5 0,9 0,9 5,5 5,5 0))"});
    DataStore* result = resultLayer("result", Geometries::GeometryType_LineString);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DataDuplicateArc op;
    op.addOriginDataStore(first);
    op.buildTopology();
    Algorithm::Topology* built = op.getDataSpatialCheck()->getTopology();
    ASSERT_NE(built, nullptr);
    // Kept as a number because the topology is fetched again after the second build call.
    const std::size_t arcs = built->getTopoArcsSize();
    op.addOriginDataStore(second);
    op.buildTopology();
    EXPECT_EQ(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize(), arcs) << "a second build does nothing";

    op.reset();
    op.addOriginDataStore(second);
    op.setResultDataStore(result);
    op.buildTopology();
    op.process();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    // One line only: nothing of the first store may survive the reset.
    EXPECT_EQ(wktsOf(result), normalised({"LINESTRING (5 0, 5 5)"}));
}

TEST_F(TopologyOperatorFrameTest, WithoutOriginStoresNothingIsBuilt)
{
    DataStore* result = resultLayer("result", Geometries::GeometryType_LineString);
    DataDuplicateArc op;
    op.setResultDataStore(result);
    op.buildTopology();
    EXPECT_FALSE(op.frame().isBuilt());
    // Calling process without a topology must be harmless; the failure shows in exportResultData,
    // which returns false and leaves the result layer empty.
    op.process();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(wktsOf(result).empty());
}

} // namespace
} // namespace TopoOpsTests
