#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcMatcher.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcMatcher;

// Two sheets meeting at x = 0, the match edge. The western sheet's road 1
// ends 1 m short of the edge, road 0 lies far from it; the eastern sheet's
// road 0 goes on from the edge, road 1 lies far from it. The roads near the
// edge have different feature ids in the two sheets, so a selection handed
// to the wrong layer shows.
const std::vector<std::string> kMatcherWest = {"LINESTRING (-30 -20, -20 -20)", "LINESTRING (-30 10, -1 10)"};
const std::vector<std::string> kMatcherEast = {"LINESTRING (0 10, 30 10)", "LINESTRING (20 30, 30 30)"};
const std::vector<std::string> kMatcherEdge = {"LINESTRING (0 -50, 0 50)"};
const double kMatcherBuffer = 5.0;

// Layer id -> the feature ids of its arcs.
std::map<int, std::set<int>> matcherLayersOf(Algorithm::Topology* topology)
{
    std::map<int, std::set<int>> layers;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            layers[arc->getLayerID()].insert(arc->getID());
    return layers;
}

class TopoArcMatcherTest : public RefineOpsFolderTest {
public:
    TopoArcMatcherTest() : RefineOpsFolderTest("refineops-matcher") {}

    struct Sheets {
        DataStore* west = nullptr;
        DataStore* east = nullptr;
        DataStore* edge = nullptr;
        int edgeId = -1;
        int westId = -1;
        int eastId = -1;
    };

    // The two sheets and the edge as sources, the edge at edgePosition.
    TopoArcMatcher* matcherOnSheets(const std::string& name, int edgePosition, Sheets& sheets)
    {
        sheets.west = lineLayer(name + "_west", kMatcherWest);
        sheets.east = lineLayer(name + "_east", kMatcherEast, 100);
        sheets.edge = lineLayer(name + "_edge", kMatcherEdge, 900);
        std::vector<DataStore*> order = {sheets.west, sheets.east};
        order.insert(order.begin() + edgePosition, sheets.edge);
        TopoArcMatcher* op = TopoArcMatcher::create();
        for (std::size_t i = 0; i < order.size(); ++i) {
            op->addSourceLayer(order[i]);
            (order[i] == sheets.west ? sheets.westId : order[i] == sheets.east ? sheets.eastId : sheets.edgeId) =
                static_cast<int>(i);
        }
        op->setMatchEdgeLayerID(sheets.edgeId);
        op->setMatchEdgeBuffer(kMatcherBuffer);
        op->setFuzzyTolerance(0.001);
        return op;
    }

    int m_matcherOutputs = 0;
};

// Each source is restricted by its own list of the features meeting the
// buffer, wherever the match-edge layer stands among the sources; the
// kernel keeps the edge's position as its layer, the western end is pulled
// onto the edge, and every feature comes back in the result layer of its
// own source, the far ones unchanged.
TEST_F(TopoArcMatcherTest, EachSourceIsRestrictedByItsOwnListWhereverTheEdgeStands)
{
    std::map<int, std::string> firstWest, firstEast;
    for (int edgePosition : {2, 0, 1}) {
        SCOPED_TRACE("match edge at " + std::to_string(edgePosition));
        Sheets sheets;
        TopoArcMatcher* op = matcherOnSheets("restrict" + std::to_string(edgePosition), edgePosition, sheets);
        ASSERT_TRUE(op->buildTopology()) << LastError::text();
        const std::map<int, std::set<int>> expected = {
            {sheets.westId, {1}}, {sheets.eastId, {0}}, {sheets.edgeId, {0}}};
        EXPECT_EQ(matcherLayersOf(op->getTopology()), expected);
        EXPECT_EQ(op->getKernel()->getMatchEdgeLayerID(), sheets.edgeId);

        ASSERT_TRUE(op->dealProcessUnits2());
        EXPECT_EQ(op->getResultTopology(), op->getTopology());
        const std::map<int, std::set<int>> matched = matcherLayersOf(op->getTopology());
        DataStore* westResult = emptyLike(sheets.west, m_data + "/rw" + std::to_string(edgePosition) + ".shp");
        DataStore* eastResult = emptyLike(sheets.east, m_data + "/re" + std::to_string(edgePosition) + ".shp");
        op->addResultDataStore(westResult);
        op->addResultDataStore(eastResult);
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
        const StoreContent west = contentOf(westResult);
        const StoreContent east = contentOf(eastResult);
        std::multiset<int> westCodes, eastCodes;
        std::map<int, std::string> westByCode, eastByCode;
        for (const auto& entry : west.codes) {
            westCodes.insert(entry.second);
            westByCode[entry.second] = west.geometries.at(entry.first);
        }
        for (const auto& entry : east.codes) {
            eastCodes.insert(entry.second);
            eastByCode[entry.second] = east.geometries.at(entry.first);
        }
        EXPECT_EQ(westCodes, (std::multiset<int>{0, 1}));
        EXPECT_EQ(eastCodes, (std::multiset<int>{100, 101}));
        EXPECT_EQ(westByCode[0], wktOf(wkt(kMatcherWest[0]).get()));
        EXPECT_EQ(westByCode[1], wktOf(wkt("LINESTRING (-30 10, 0 10)").get()));
        EXPECT_EQ(eastByCode[100], wktOf(wkt(kMatcherEast[0]).get()));
        EXPECT_EQ(eastByCode[101], wktOf(wkt(kMatcherEast[1]).get()));
        // The export leaves the topology's layer ids as they were.
        EXPECT_EQ(matcherLayersOf(op->getTopology()), matched);
        if (firstWest.empty()) {
            firstWest = westByCode;
            firstEast = eastByCode;
        } else {
            EXPECT_EQ(westByCode, firstWest);
            EXPECT_EQ(eastByCode, firstEast);
        }
        TopoArcMatcher::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// What the build reads, and when the processing and the export refuse.
TEST_F(TopoArcMatcherTest, BuildAndRefusals)
{
    // A stored topology of one line far away.
    const std::string stored = m_folder + "/stored.shp";
    {
        TopoArcMatcher* source = TopoArcMatcher::create();
        source->addSourceLayer(lineLayer("far", {"LINESTRING (500 500, 510 500)"}));
        source->setForceEdgeMatch(false);
        ASSERT_TRUE(source->buildTopology());
        ASSERT_TRUE(OverlayOps::TopologyStoreCore::topologyExport(source->getTopology(), stored.c_str(), true, false,
                                                                  nullptr));
        TopoArcMatcher::destroy(source);
    }
    const std::string importLine = "TopologyStoreCore::topologyImport Over!\n";
    using Layers = std::map<int, std::set<int>>;
    const Layers everything = {{0, {0, 1}}, {1, {0, 1}}, {2, {0}}};
    const Layers nearTheEdge = {{0, {1}}, {1, {0}}, {2, {0}}};
    struct Case {
        const char* name;
        std::function<void(TopoArcMatcher*, const Sheets&)> configure;
        // The layers after the build; the stored topology holds one arc.
        Layers layers;
        bool imported;
        bool matches;
        bool exports;
    };
    const std::vector<Case> cases = {
        // The buffer layer lies far from everything: had it been read, it
        // would have selected nothing.
        {"force edge match off",
         [&](TopoArcMatcher* op, const Sheets&) {
             op->setForceEdgeMatch(false);
             op->setTopoConnectionString(stored.c_str());
             op->addMatchEdgeBufferLayer(lineLayer("far_buffer", {"LINESTRING (-1000 -1000, -990 -990)"}));
         },
         everything, false, false, true},
        {"stored topology", [&](TopoArcMatcher* op, const Sheets&) { op->setTopoConnectionString(stored.c_str()); },
         Layers{{0, {0}}}, true, true, true},
        {"stored topology unreadable",
         [&](TopoArcMatcher* op, const Sheets&) { op->setTopoConnectionString((m_folder + "/none.shp").c_str()); },
         nearTheEdge, false, true, true},
        // Without a match edge the query finds nothing near it.
        {"no match-edge layer", [](TopoArcMatcher* op, const Sheets&) { op->setMatchEdgeLayerID(-1); }, Layers{},
         false, false, false},
        {"more result layers than sources",
         [](TopoArcMatcher* op, const Sheets& s) {
             for (int i = 0; i < 2; ++i)
                 op->addResultDataStore(s.west);
         },
         nearTheEdge, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheets sheets;
        const std::string name = "refuse" + std::to_string(n++);
        TopoArcMatcher* op = matcherOnSheets(name, 2, sheets);
        DataStore* westResult = emptyLike(sheets.west, m_data + "/" + name + "_rw.shp");
        DataStore* eastResult = emptyLike(sheets.east, m_data + "/" + name + "_re.shp");
        op->addResultDataStore(westResult);
        op->addResultDataStore(eastResult);
        c.configure(op, sheets);
        op->buildTopology();
        ASSERT_NE(op->getTopology(), nullptr);
        const Layers before = matcherLayersOf(op->getTopology());
        EXPECT_EQ(before, c.layers);
        EXPECT_EQ(op->getDiagnostics().find(importLine) != std::string::npos, c.imported);
        EXPECT_EQ(op->dealProcessUnits2(), c.matches);
        if (!c.matches) {
            EXPECT_EQ(matcherLayersOf(op->getTopology()), before);
        }
        EXPECT_EQ(op->exportResultData(), c.exports) << LastError::text();
        if (!c.exports) {
            EXPECT_TRUE(LastError::has());
            EXPECT_EQ(westResult->GetFeatureCount(true), 0);
            EXPECT_EQ(eastResult->GetFeatureCount(true), 0);
        } else if (!c.imported) {
            EXPECT_EQ(westResult->GetFeatureCount(true), 2);
            EXPECT_EQ(eastResult->GetFeatureCount(true), 2);
        }
        TopoArcMatcher::destroy(op);
    }
}

// The path form: a result and an error shapefile for each result path,
// the error shapefiles empty; the doubtful positions are none.
TEST_F(TopoArcMatcherTest, PathFormWritesResultsAndEmptyErrorLayers)
{
    Sheets sheets;
    TopoArcMatcher* op = matcherOnSheets("paths", 0, sheets);
    ASSERT_TRUE(op->dealProcessUnits2());
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    const std::vector<std::string> results = {out + "/west.shp", out + "/east.shp"};
    const std::vector<std::string> errors = {out + "/west_error.shp", out + "/east_error.shp"};
    StoreCoreVectorT<const char*> resultPaths = pathListOf(results);
    StoreCoreVectorT<const char*> errorPaths = pathListOf(errors);
    ASSERT_TRUE(op->exportResultData(resultPaths, errorPaths)) << LastError::text();
    EXPECT_EQ(shapefilesIn(out),
              (std::vector<std::string>{"east.shp", "east_error.shp", "west.shp", "west_error.shp"}));
    EXPECT_EQ(ogrFeatureCount(out + "/west.shp", "west"), 2);
    EXPECT_EQ(ogrFeatureCount(out + "/east.shp", "east"), 2);
    EXPECT_EQ(ogrFeatureCount(out + "/west_error.shp", "west_error"), 0);
    EXPECT_EQ(ogrFeatureCount(out + "/east_error.shp", "east_error"), 0);
    // The schema is the paired source's: the western result holds the
    // western codes.
    const StoreContent west = contentOf(openShapefile(out + "/west.shp"));
    EXPECT_EQ(west.codes.size(), 2u);
    for (const auto& entry : west.codes)
        EXPECT_LT(entry.second, 100);
    // The store export after the path form writes into the operator's own
    // result layers only: the path form's stores are gone from its lists.
    EXPECT_FALSE(op->exportResultData());

    DataStore* points = emptyLike(sheets.west, m_data + "/points.shp");
    EXPECT_TRUE(op->exportDoubtablePos(points));
    EXPECT_EQ(points->GetFeatureCount(true), 0);
    EXPECT_TRUE(op->exportDoubtablePos((out + "/doubtful.shp").c_str())) << LastError::text();
    EXPECT_EQ(ogrFeatureCount(out + "/doubtful.shp", "doubtful"), 0);
    TopoArcMatcher::destroy(op);
}

// reset forgets the source layers and the part builder's query but keeps
// the result lists and the settings; an explicit build then reads the
// layers added since, restricted again. The owners are never copied.
TEST_F(TopoArcMatcherTest, ResetKeepsTheListsAndAnExplicitBuildReadsAgain)
{
    static_assert(!std::is_copy_constructible<TopoArcMatcher>::value, "matcher copied");
    static_assert(!std::is_copy_assignable<TopoArcMatcher>::value, "matcher assigned");
    Sheets sheets;
    TopoArcMatcher* op = matcherOnSheets("reset", 2, sheets);
    DataStore* westResult = emptyLike(sheets.west, m_data + "/reset_rw.shp");
    DataStore* eastResult = emptyLike(sheets.east, m_data + "/reset_re.shp");
    op->addResultDataStore(westResult);
    op->addResultDataStore(eastResult);
    op->setFuzzyTolerance_Source(0.5);
    ASSERT_TRUE(op->buildTopology());
    op->reset();
    EXPECT_EQ(op->getDataSpatialCheck()->getOriginDataStoreCount(), 0u);
    EXPECT_EQ(op->getDataSpatialCheck()->getFuzzyTolerance(), 0.0);
    EXPECT_EQ(op->getPartBuilder()->getMatchEdgeGeometry(), nullptr);
    ASSERT_NE(op->getTopology(), nullptr);
    EXPECT_EQ(op->getTopology()->getTopoArcsSize(), 0u);
    // The lazy build finds the emptied topology and reads nothing.
    EXPECT_FALSE(op->dealProcessUnits2());
    // The same sheets added again, the eastern sheet's far road moved near
    // the edge.
    DataStore* east = lineLayer("reset_east2", {kMatcherEast[0], "LINESTRING (2 30, 30 30)"}, 100);
    op->addSourceLayer(sheets.west);
    op->addSourceLayer(east);
    op->addSourceLayer(sheets.edge);
    ASSERT_TRUE(op->buildTopology());
    EXPECT_EQ(matcherLayersOf(op->getTopology()), (std::map<int, std::set<int>>{{0, {1}}, {1, {0, 1}}, {2, {0}}}));
    EXPECT_EQ(op->getKernel()->getMatchEdgeLayerID(), 2);
    EXPECT_TRUE(op->dealProcessUnits2());
    ASSERT_TRUE(op->exportResultData()) << LastError::text();
    EXPECT_EQ(westResult->GetFeatureCount(true), 2);
    EXPECT_EQ(eastResult->GetFeatureCount(true), 2);
    TopoArcMatcher::destroy(op);
    TopoArcMatcher::destroy(op);
}

TEST_F(TopoArcMatcherTest, LayerEdgeIsTheOutlineOfTheExtentOfALayerWithFeatures)
{
    TopoArcMatcher* op = TopoArcMatcher::create();
    DataStore* empty = lineLayer("empty", {});
    op->addLayerEdge(nullptr);
    op->addLayerEdge(empty);
    EXPECT_EQ(op->getKernel()->getMatchEdgeLines().size(), 0u);
    op->addLayerEdge(lineLayer("two", {"LINESTRING (0 0, 4 1)", "LINESTRING (2 3, 3 5)"}));
    ASSERT_EQ(op->getKernel()->getMatchEdgeLines().size(), 1u);
    const Geometries::LineString* ring = op->getKernel()->getMatchEdgeLines()[0];
    EXPECT_TRUE(ring->isClosed());
    const Geometries::Envelope box = ring->getEnvelope();
    EXPECT_EQ(box.getMinX(), 0);
    EXPECT_EQ(box.getMinY(), 0);
    EXPECT_EQ(box.getMaxX(), 4);
    EXPECT_EQ(box.getMaxY(), 5);
    TopoArcMatcher::destroy(op);
}

// The intermediate topologies go where the output topology style says and
// only then: the source topology after the build, the result topology at
// export, into the debug folder or else the working folder.
TEST_F(TopoArcMatcherTest, IntermediateTopologiesAreWrittenOnlyWhenAsked)
{
    const struct {
        unsigned char style;
        bool result;
        bool debugFolder;
        const char* file;
    } cases[] = {
        {0, true, true, nullptr},           {0, false, false, nullptr},
        {2, false, true, "aabb15_arc_vel.shp"}, {2, true, true, "topo16_arc_vel.shp"},
        {1, false, true, "aabb15.sqlite"},  {1, true, false, "aabb11.sqlite"},
    };
    const std::filesystem::path working = std::filesystem::current_path();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.result ? " result" : " source"));
        const std::string folder = m_folder + "/inter" + std::to_string(n);
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
        Sheets sheets;
        TopoArcMatcher* op = matcherOnSheets("inter" + std::to_string(n++), 2, sheets);
        op->addResultDataStore(emptyLike(sheets.west, m_data + "/inter_rw" + std::to_string(n) + ".shp"));
        if (c.debugFolder) {
            std::filesystem::create_directory(folder + "/debug");
            op->setDebugFolder(folder + "/debug");
        }
        op->setOutputTopoStyle(c.style);
        op->setIsResultTopology(c.result);
        op->dealProcessUnits2();
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        std::filesystem::current_path(working);
        const std::string where = c.debugFolder ? folder + "/debug" : folder;
        if (c.file == nullptr) {
            EXPECT_TRUE(c.debugFolder ? std::filesystem::is_empty(where) : std::filesystem::is_empty(folder));
            EXPECT_EQ(op->getDiagnostics().find("TopologyExport"), std::string::npos);
        } else {
            EXPECT_TRUE(std::filesystem::exists(where + "/" + c.file)) << where;
            EXPECT_NE(op->getDiagnostics().find(c.result ? "Result TopologyExport Over!\n"
                                                         : "Source TopologyExport Over!\n"),
                      std::string::npos);
        }
        TopoArcMatcher::destroy(op);
    }
}

// A failed step leaves no partial output: an unwritable result layer fails
// the export with the reason and the staged layer is abandoned as it was;
// a path form that cannot make its third store leaves none at any path.
TEST_F(TopoArcMatcherTest, AFailedExportLeavesNoPartialOutput)
{
    Sheets sheets;
    TopoArcMatcher* op = matcherOnSheets("fail", 2, sheets);
    ASSERT_TRUE(op->dealProcessUnits2());
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/fail_west") + extension, out + "/west" + extension);
    const auto before = folderBytes(out);
    {
        Vel::StoreTools::StagedOutput staging;
        const std::string staged = staging.stageShapefile(out + "/west.shp");
        ASSERT_FALSE(staged.empty()) << staging.lastError();
        DataStore* west = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            sheets.west, staged.c_str(), std::filesystem::path(staged).stem().string().c_str(), DatastoreType_SHP,
            true, false, nullptr);
        ASSERT_NE(west, nullptr);
        DataStore* east = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_data + "/fail_east.shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        ASSERT_NE(east, nullptr);
        op->addResultDataStore(west);
        op->addResultDataStore(east);
        EXPECT_FALSE(op->exportResultData());
        EXPECT_TRUE(LastError::has());
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(west, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(east, true);
        EXPECT_TRUE(staging.abandon()) << staging.lastError();
        EXPECT_EQ(folderBytes(out), before);
    }
    TopoArcMatcher::destroy(op);
    op = matcherOnSheets("fail2", 2, sheets);
    ASSERT_TRUE(op->dealProcessUnits2());
    std::ofstream(m_folder + "/blocked") << "x";
    // Result 0, error 0, then result 1: the third store cannot be made.
    const std::vector<std::string> results = {out + "/w.shp", m_folder + "/blocked/e.shp"};
    const std::vector<std::string> errors = {out + "/w_error.shp", out + "/e_error.shp"};
    StoreCoreVectorT<const char*> resultPaths = pathListOf(results);
    StoreCoreVectorT<const char*> errorPaths = pathListOf(errors);
    EXPECT_FALSE(op->exportResultData(resultPaths, errorPaths));
    EXPECT_NE(LastError::text().find("e.shp"), std::string::npos) << LastError::text();
    EXPECT_EQ(folderBytes(out), before);
    TopoArcMatcher::destroy(op);
}

} // namespace
