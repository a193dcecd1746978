/*
 * Tests the steps around the actual editing in DataArcSemanticShift: loading or building the
 * topology, copying features to the result layers and writing debug dumps. Source and result
 * layers are matched by position, and an export needs a topology built before it. Most tests call
 * setIsProcess(false), so that the build takes in the source layers as they are. With processing
 * left on and no overlay geometry, the topology stays empty.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataArcSemanticShift.h>

#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/Topology.h>

#include <type_traits>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataArcSemanticShift;

// The squares share the edge from (10 0) to (10 10). A build gives three arcs, that edge and the
// remaining outline of each square, and two faces; the tests count on both numbers.
const std::vector<std::string> kEditFrameSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",
    "POLYGON((10 0,20 0,20 10,10 10,10 0))",
};
const std::vector<std::string> kEditFrameLines = {
    "LINESTRING(0 0,10 0)",
    "LINESTRING(0 5,10 5)",
};

class TopologyEditFrameTest : public TopoOpsTest {};

static_assert(!std::is_copy_constructible<DataArcSemanticShift>::value, "the operator owns its helpers");
static_assert(!std::is_copy_assignable<DataArcSemanticShift>::value, "the operator owns its helpers");

// Each form of the connection string reloads the saved topology (its net
// polygons kept, not rebuilt); a trailing ";" or layers that do not open
// build from the sources without the import line.
TEST_F(TopologyEditFrameTest, ConnectionStringsImportOrFallBackToTheBuild)
{
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kEditFrameSquares);
    ASSERT_NE(squares, nullptr);
    std::filesystem::create_directories(m_folder + "/out");
    struct Case {
        std::string save;        // saved there first, when not empty
        std::string connection;
        bool imported;
        bool needsShapefiles;
    };
    // The order matters: the first case saves the topology under \"a;b;c\", and the third then
    // asks for \"a;b;\" in the same place, so falling back there is not for want of saved data.
    const Case cases[] = {
        {m_folder + "/a;b;c", m_folder + "/a;b;c", true, false},
        {m_folder + "/out/topo.shp", m_folder + "/out/topo.shp", true, true},
        {"", m_folder + "/a;b;", false, false},
        {"", m_folder + "/missing.sqlite;c", false, false},
        {"", m_folder + "/out/missing.shp", false, false},
    };
    for (const Case& c : cases) {
        // Leaves out just the case that has to write a shapefile. The one naming a missing
        // shapefile still runs, since its import is expected to fail in any case.
        if (c.needsShapefiles && !m_haveShapefiles)
            continue;
        if (!c.save.empty()) {
            ASSERT_TRUE(saveTopology({squares}, c.save)) << c.save << ": "
                                                         << OverlayOps::TopologyStoreCore::lastError();
        }
        DataArcSemanticShift op;
        op.addSourceLayer(squares);
        op.setIsProcess(false);
        op.setTopoConnectionString(c.connection.c_str());
        op.buildTopology();
        Algorithm::Topology* topology = op.getResultTopology();
        ASSERT_NE(topology, nullptr) << c.connection;
        // The diagnostics line is the sign of an import. The resulting topology alone would not
        // tell, as both ways start from the same two squares.
        EXPECT_EQ(op.getDiagnostics().find("TopologyStoreCore::topologyImport Over!") != std::string::npos,
                  c.imported)
            << c.connection;
        if (c.imported) {
            // The saved faces stand: two squares, marked built.
            EXPECT_EQ(topology->getNetPolygonsSize(), 2u) << c.connection;
            EXPECT_TRUE(topology->getTopoBuilded()) << c.connection;
        } else {
            EXPECT_EQ(topology->getTopoArcsSize(), 3u) << "built from the source: " << c.connection;
        }
    }
    // SQLite by default creates a database file that does not exist when it is opened, so a plain
    // attempt to open this path could leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/missing.sqlite")) << "a failed import creates nothing";
}

TEST_F(TopologyEditFrameTest, ASecondBuildChangesNothingAndTheBuildLinksEveryFeature)
{
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString, kEditFrameLines);
    // This line would cross both others, at (5 0) and (5 5). Had the second build read it, there
    // would be seven arcs, two from each of the first lines and three from this one.
    DataStore* later = layerOf("later", Geometries::GeometryType_LineString, {"LINESTRING(5 -5,5 10)"});
    ASSERT_NE(later, nullptr);
    DataArcSemanticShift op;
    op.addSourceLayer(lines);
    op.setIsProcess(false);
    op.setLinkArcStyle(3);
    op.setMemeoryLinkFIDs(false);
    op.buildTopology();
    Algorithm::Topology* topology = op.getResultTopology();
    ASSERT_NE(topology, nullptr);
    const std::size_t arcs = topology->getTopoArcsSize();
    EXPECT_EQ(arcs, 2u);
    // The values set above were 3 and false. The build is expected to leave 7 and true in the
    // check object, so a change that passes the setters on has to change these two lines as well.
    EXPECT_EQ(op.getDataSpatialCheck()->getLinkArcStyle(), 7) << "the setters do not reach a fresh build";
    EXPECT_TRUE(op.getDataSpatialCheck()->getMemeoryLinkFIDs());
    op.addSourceLayer(later);
    op.buildTopology();
    // The same pointer shows that the topology was not replaced; the arc count below shows that it
    // was not extended either.
    EXPECT_EQ(op.getResultTopology(), topology);
    EXPECT_EQ(topology->getTopoArcsSize(), arcs) << "the second build reads nothing";
}

// Processing without overlay geometry: nothing reaches the topology and
// every source feature is copied unchanged.
TEST_F(TopologyEditFrameTest, WithoutOverlayGeometryEverySourceFeatureIsCopied)
{
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString, kEditFrameLines);
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, kEditFrameSquares);
    DataStore* lineResult = resultLayer("lineResult", Geometries::GeometryType_LineString);
    DataStore* squareResult = resultLayer("squareResult", Geometries::GeometryType_Polygon);
    ASSERT_NE(squareResult, nullptr);
    DataArcSemanticShift op;
    op.addSourceLayer(lines);
    op.addSourceLayer(squares);
    op.addResultLayer(lineResult);
    op.addResultLayer(squareResult);
    // Processing is on here because setIsProcess is not called, which makes the zero arcs below
    // differ from the other builds on the same lines.
    op.buildTopology();
    ASSERT_NE(op.getResultTopology(), nullptr);
    EXPECT_EQ(op.getResultTopology()->getTopoArcsSize(), 0u);
    op.process();
    EXPECT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(lineResult), normalised(kEditFrameLines));
    EXPECT_EQ(wktsOf(squareResult), normalised(kEditFrameSquares));
}

TEST_F(TopologyEditFrameTest, MoreResultLayersThanOriginStoresWriteNothing)
{
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString, kEditFrameLines);
    DataStore* more = layerOf("more", Geometries::GeometryType_LineString, {"LINESTRING(20 0,30 0)"});
    std::vector<DataStore*> results;
    for (const char* name : {"r0", "r1", "r2"})
        results.push_back(resultLayer(name, Geometries::GeometryType_LineString));
    DataArcSemanticShift op;
    op.addSourceLayer(lines);
    op.addSourceLayer(more);
    for (DataStore* result : results)
        op.addResultLayer(result);
    op.setIsProcess(false);
    EXPECT_FALSE(op.exportResultData()) << "no topology yet";
    op.buildTopology();
    // Cleared so that the text searched below must come from this export and not from the earlier
    // one that failed for want of a topology.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_NE(LastError::text().find("3 result layers for 2 source layers"), std::string::npos) << LastError::text();
    // The first two result layers have a matching source, yet they too must stay empty: the counts
    // are compared before anything is written.
    for (DataStore* result : results)
        EXPECT_TRUE(wktsOf(result).empty());
}

// The dumps go into the debug folder: the source topology from the build,
// the result topology from the export, nothing with style 0.
TEST_F(TopologyEditFrameTest, DebugDumpsFollowTheStyleAndTheTopologyShown)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString, kEditFrameLines);
    struct Case {
        unsigned char style;
        bool resultTopology;
        const char* afterBuild;   // prefix of the dump the build leaves, "" none
        const char* afterExport;  // prefix the export adds
        const char* line;
    };
    // A dump appears at one of two moments. With isResultTopology false the build writes it, with
    // true the export does; the other step then adds nothing. The prefixes in the table serve as
    // yes or no flags, since the checks below name the prefixes themselves.
    const Case cases[] = {
        {2, false, "aabb11", "", "Source TopologyExport Over!\n"},
        {2, true, "", "topo16", "Result TopologyExport Over!\n"},
        {0, false, "", "", ""},
        {0, true, "", "", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A folder of its own for each case keeps the dumps of one case out of the checks of the
        // next. The number is raised where the result layer is named, so folder and layer share
        // it.
        const std::string debug = m_folder + "/debug" + std::to_string(index);
        std::filesystem::create_directories(debug);
        DataStore* result = resultLayer(("dumped" + std::to_string(index++)).c_str(),
                                        Geometries::GeometryType_LineString);
        DataArcSemanticShift op;
        op.addSourceLayer(lines);
        op.addResultLayer(result);
        op.setIsProcess(false);
        op.setDebugFolder(debug);
        op.setOutputTopoStyle(c.style);
        op.setIsResultTopology(c.resultTopology);
        op.buildTopology();
        EXPECT_EQ(!filesStartingWith(debug, "aabb11").empty(), *c.afterBuild != '\0') << int(c.style);
        // Checked between build and export: a result dump must not exist yet, even in the case
        // that expects one later.
        EXPECT_TRUE(filesStartingWith(debug, "topo16").empty());
        ASSERT_TRUE(op.exportResultData()) << LastError::text();
        EXPECT_EQ(!filesStartingWith(debug, "topo16").empty(), *c.afterExport != '\0') << int(c.style);
        EXPECT_EQ(op.getDiagnostics(), c.line);
        if (*c.afterBuild == '\0' && *c.afterExport == '\0') {
            // The empty prefix matches any file name, so this also rules out dumps with names the
            // test does not know.
            EXPECT_TRUE(filesStartingWith(debug, "").empty()) << "style 0 dumps nothing";
        }
    }
}

} // namespace
} // namespace CartoTopologyTests
