/*
 * Checks how source layers become one topology, when that build runs, and how the result is
 * written back to one store for each source. Small line layers go in, and arc counts, layer ids
 * and attribute codes are read on the way out. Export is tried into open stores and into file
 * paths, and most refusals are matched by the text left in LastError. The rows of the build table
 * share one fixture, so its stores are released and its data folder emptied between them.
 */
#include "../RefineOpsTestSupport.h"

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/TopoArc/TopoArcProcessors.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopologyOperatorFrame;
using Vel::RefineOps::TopologyPreProcessor;

// Two crossing lines (a source layer of two features) and one line apart.
const std::vector<std::string> kFrameCross = {"LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)"};
const std::vector<std::string> kFrameApart = {"LINESTRING (20 0, 30 0)"};
// Both lines lie at y 20 or above and the other layers at y 10 or below, so a start point's y
// tells which arcs came from here.
const std::vector<std::string> kFrameRestrict = {"LINESTRING (0 20, 10 20)", "LINESTRING (0 30, 10 30)"};

// Arcs that share a layer id collapse into one entry and null arcs are skipped. The topology
// itself must not be null.
std::set<int> frameLayerIdsOf(Algorithm::Topology* topology)
{
    std::set<int> ids;
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i)
        if (Algorithm::TopoArc* arc = topology->getTopoArc(i))
            ids.insert(arc->getLayerID());
    return ids;
}

// A missing topology counts as 0, so an expected count of 0 does not prove that a topology exists.
std::size_t frameArcCount(Algorithm::Topology* topology)
{
    return topology != nullptr ? topology->getTopoArcsSize() : 0;
}

class TopologyOperatorFrameTest : public RefineOpsFolderTest {
protected:
    TopologyOperatorFrameTest() : RefineOpsFolderTest("refineops-frame") {}
};

TEST_F(TopologyOperatorFrameTest, OwnersAreNeverCopied)
{
    static_assert(!std::is_copy_constructible<TopologyOperatorFrame>::value, "frame copied");
    static_assert(!std::is_copy_assignable<TopologyOperatorFrame>::value, "frame assigned");
    static_assert(!std::is_copy_constructible<TopologyPreProcessor>::value, "operator copied");
    static_assert(!std::is_copy_assignable<TopologyPreProcessor>::value, "operator assigned");
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    ASSERT_NE(op, nullptr);
    // destroy takes the pointer by reference and sets it to null, so the second call below gets a
    // null pointer and has to accept it.
    TopologyPreProcessor::destroy(op);
    EXPECT_EQ(op, nullptr);
    TopologyPreProcessor::destroy(op);
}

// The frame's build, lazy build, reset and export, one case a row.
TEST_F(TopologyOperatorFrameTest, BuildAndExportFollowTheOriginStores)
{
    // The lambdas reach the fixture through their argument. A failed ASSERT returns from the
    // lambda only, so the loop below still cleans up and goes on to the next row.
    struct Case {
        const char* name;
        std::function<void(TopologyOperatorFrameTest&)> run;
    };
    const std::vector<Case> cases = {
        {"a restrict layer added after two sources has layer id 2",
         [](TopologyOperatorFrameTest& t) {
             TopologyOperatorFrame frame;
             frame.addSourceLayer(t.lineLayer("a", kFrameCross));
             // A null layer is skipped and uses up no id: a gets 0, b gets 1 and r, added last,
             // gets 2.
             frame.addSourceLayer(nullptr);
             frame.addSourceLayer(t.lineLayer("b", kFrameApart));
             DataStore* restrict = t.lineLayer("r", kFrameRestrict);
             frame.addSourceLayer(restrict);
             TopologyOperatorFrame::BuildSettings settings;
             EXPECT_TRUE(frame.standardBuild(settings));
             ASSERT_NE(frame.getTopology(), nullptr);
             EXPECT_EQ(frameLayerIdsOf(frame.getTopology()), (std::set<int>{0, 1, 2}));
             // The count is needed because the id check in the loop would not run at all if no arc
             // lay at y 20 or above. Two lines that cross nothing give two arcs.
             std::size_t restrictArcs = 0;
             for (std::size_t i = 0; i < frame.getTopology()->getTopoArcsSize(); ++i) {
                 Algorithm::TopoArc* arc = frame.getTopology()->getTopoArc(i);
                 if (arc != nullptr && arc->getStartPoint().getY() >= 20) {
                     EXPECT_EQ(arc->getLayerID(), 2);
                     ++restrictArcs;
                 }
             }
             EXPECT_EQ(restrictArcs, 2u);
         }},
        {"an imported topology reads no source layer, yet result i pairs with store i",
         [](TopologyOperatorFrameTest& t) {
             // Codes count up from the third argument: 100 and 101 here, 200 and 201 in the second
             // layer. A code in the result thus shows which layer it came from.
             DataStore* first = t.lineLayer("first", kFrameCross, 100);
             {
                 TopologyOperatorFrame frame;
                 frame.addSourceLayer(first);
                 frame.standardBuild(TopologyOperatorFrame::BuildSettings());
                 ASSERT_TRUE(OverlayOps::TopologyStoreCore::topologyExport(
                     frame.getTopology(), (t.m_folder + "/stored.shp").c_str(), true, false, nullptr));
             }
             // Same FIDs, other codes and other lines.
             DataStore* second = t.lineLayer("second", {"LINESTRING (50 50, 60 50)", "LINESTRING (50 60, 60 60)"}, 200);
             TopologyPreProcessor* op = TopologyPreProcessor::create();
             op->addSourceLayer(second);
             op->setImportTopoConnectionString((t.m_folder + "/stored.shp").c_str());
             const std::string debug = t.m_folder + "/debug";
             std::filesystem::create_directory(debug);
             op->setDebugFolder(debug);
             op->buildTopology();
             EXPECT_TRUE(std::filesystem::is_empty(debug)) << "an imported topology is not written again";
             // The four pieces of the stored crossing, none of the second layer.
             EXPECT_EQ(frameArcCount(op->getTopology()), 4u);
             DataStore* result = t.emptyLike(second, t.m_data + "/paired.shp");
             // The error list stays empty, which this form accepts; the path form further down
             // refuses lists of different length.
             StoreCoreVectorT<DataStore*> results, errors;
             results.push_back(result);
             EXPECT_TRUE(op->exportResultData(results, errors)) << LastError::text();
             const StoreContent written = contentOf(result);
             EXPECT_EQ(written.codes.size(), 2u);
             // Feature ids 0 and 1 exist in both layers, so only the range of the codes reveals
             // where the attributes were read.
             for (const auto& code : written.codes)
                 EXPECT_GE(code.second, 200) << "result 0 carries the attributes of the store added first";
             TopologyPreProcessor::destroy(op);
         }},
        {"two processing calls build once",
         [](TopologyOperatorFrameTest& t) {
             TopologyPreProcessor* op = TopologyPreProcessor::create();
             op->addSourceLayer(t.lineLayer("a", kFrameCross));
             op->setDistanceEpsilon(0.5);
             op->processDoubtablePos();
             Algorithm::Topology* built = op->getTopology();
             const std::size_t arcs = frameArcCount(built);
             EXPECT_EQ(arcs, 4u);
             // Reading the layers again would raise the count from 4 to 5, so an unchanged count
             // shows that the second call reuses the first build.
             op->addSourceLayer(t.lineLayer("b", kFrameApart));
             op->processDoubtablePos();
             EXPECT_EQ(op->getTopology(), built);
             EXPECT_EQ(frameArcCount(op->getTopology()), arcs) << "a second call read the layers again";
             TopologyPreProcessor::destroy(op);
         }},
        {"after reset the lazy build runs on the emptied topology; an explicit build reads the new layers",
         [](TopologyOperatorFrameTest& t) {
             TopologyPreProcessor* op = TopologyPreProcessor::create();
             op->addSourceLayer(t.lineLayer("a", kFrameCross));
             op->processDoubtablePos();
             Algorithm::Topology* built = op->getTopology();
             ASSERT_EQ(frameArcCount(built), 4u);
             // reset empties the topology and forgets the source layers but keeps the topology
             // object, so a pointer taken earlier stays the current one.
             op->reset();
             EXPECT_EQ(op->getTopology(), built) << "reset keeps the topology object";
             EXPECT_EQ(op->getDataSpatialCheck()->getOriginDataStoreCount(), 0u);
             op->addSourceLayer(t.lineLayer("b", kFrameApart));
             // Processing after a reset does not read layer b, and the count stays at 0. Whoever
             // adds layers after a reset has to call buildTopology, which also numbers them from 0
             // again.
             op->processDoubtablePos();
             EXPECT_EQ(frameArcCount(op->getTopology()), 0u);
             op->buildTopology();
             EXPECT_EQ(frameArcCount(op->getTopology()), 1u);
             EXPECT_EQ(frameLayerIdsOf(op->getTopology()), (std::set<int>{0}));
             TopologyPreProcessor::destroy(op);
         }},
        {"more result layers than origin stores write nothing and answer false",
         [](TopologyOperatorFrameTest& t) {
             DataStore* source = t.lineLayer("a", kFrameCross);
             TopologyOperatorFrame frame;
             frame.addSourceLayer(source);
             frame.standardBuild(TopologyOperatorFrame::BuildSettings());
             DataStore* r0 = t.emptyLike(source, t.m_data + "/r0.shp");
             DataStore* r1 = t.emptyLike(source, t.m_data + "/r1.shp");
             StoreCoreVectorT<DataStore*> results, errors;
             results.push_back(r0);
             // One result too many stops the whole export: r0 has a source to pair with, yet it
             // must stay empty too.
             results.push_back(r1);
             EXPECT_FALSE(frame.exportResultData(results, errors, TopologyOperatorFrame::ExportSettings()));
             EXPECT_NE(LastError::text().find("2 result layers for 1 source layers"), std::string::npos)
                 << LastError::text();
             EXPECT_EQ(r0->GetFeatureCount(true), 0);
             EXPECT_EQ(r1->GetFeatureCount(true), 0);
         }},
        {"a null result layer is never written to",
         [](TopologyOperatorFrameTest& t) {
             DataStore* source = t.lineLayer("a", kFrameCross);
             TopologyOperatorFrame frame;
             frame.addSourceLayer(source);
             frame.standardBuild(TopologyOperatorFrame::BuildSettings());
             StoreCoreVectorT<DataStore*> results, errors;
             // The list length matches the one source, so the refusal comes from the null entry
             // itself, and the message gives its index.
             results.push_back(nullptr);
             EXPECT_FALSE(frame.exportResultData(results, errors, TopologyOperatorFrame::ExportSettings()));
             EXPECT_NE(LastError::text().find("result layer 0 is missing"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        // Stores are released first so that no open file stands in the way of the removal. The
        // folder must be empty because several rows create a layer named a.
        releaseAll();
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directory(m_data);
    }
}

TEST_F(TopologyOperatorFrameTest, PathFileTitleSplitsAtBothSeparators)
{
    // The title starts after the last separator and ends at the last dot behind it. In a/b.c/d the
    // dot belongs to a folder and cuts nothing; a.tar.gz loses only .gz.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"roads.shp", "roads"},          {"out/roads_fixed.shp", "roads_fixed"},
        {"D:\\Data\\aabb12.shp", "aabb12"}, {"a/b.c/d", "d"},
        {"maps\\a.tar.gz", "a.tar"},     {"out/", ""},
        {"c:", ""},                       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vel::RefineOps::getPathFileTitle(c.first), c.second) << c.first;
}

// ---- The path form and the doubtful-position export ---------------------------------------------

TEST_F(TopologyOperatorFrameTest, PathFormWritesOneShapefilePerPathNamedByFileTitle)
{
    DataStore* source = lineLayer("roads", kFrameCross, 7);
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    op->addSourceLayer(source);
    op->buildTopology();
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    const std::string resultPath = out + "/roads_fixed.shp";
    const std::string errorPath = out + "/roads_error.shp";
    // These lists hold plain pointers into the two strings above, which therefore have to outlive
    // the export call.
    StoreCoreVectorT<const char*> results, errors;
    results.push_back(resultPath.c_str());
    errors.push_back(errorPath.c_str());
    ASSERT_TRUE(op->exportResultData(results, errors)) << LastError::text();
    EXPECT_EQ(shapefilesIn(out), (std::vector<std::string>{"roads_error.shp", "roads_fixed.shp"}));
    // Released before the call returned: complete files that another reader
    // opens under the file title.
    EXPECT_EQ(ogrFeatureCount(resultPath, "roads_fixed"), 2);
    // The error file is created even when there is nothing to report, so it has no features but
    // can be opened.
    EXPECT_EQ(ogrFeatureCount(errorPath, "roads_error"), 0);
    DataStore* reopened = openShapefile(resultPath);
    ASSERT_NE(reopened, nullptr);
    const StoreContent written = contentOf(reopened);
    // Codes start at 7 and stay with their feature ids. The export gives back one feature for each
    // source line, not one for each piece cut at the crossing.
    EXPECT_EQ(written.codes, (std::map<int, int>{{0, 7}, {1, 8}}));
    EXPECT_EQ(firstInvalidGeometry(reopened), "");
    TopologyPreProcessor::destroy(op);
}

TEST_F(TopologyOperatorFrameTest, PathFormWithListsThatDoNotPairCreatesNothing)
{
    DataStore* source = lineLayer("roads", kFrameCross);
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    op->addSourceLayer(source);
    op->buildTopology();
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    const std::string a = out + "/a.shp", b = out + "/b.shp", c = out + "/c.shp";
    struct Case {
        const char* name;
        std::vector<const char*> results;
        std::vector<const char*> errors;
        const char* reason;
    };
    // The second row has two paths in both lists, so the source count is what gets reported, ahead
    // of the repeated error path. In the last row one result, one error and one source agree, and
    // only the shared path is left to refuse. Two empty lists agree as well, but are refused too.
    const std::vector<Case> cases = {
        {"fewer error than result paths", {a.c_str()}, {}, "1 result paths but 0 error paths"},
        {"more result paths than origin stores", {a.c_str(), b.c_str()}, {c.c_str(), c.c_str()},
         "2 result paths for 1 source layers"},
        {"no result path", {}, {}, "no result path"},
        {"a result path that is also the error path", {a.c_str()}, {a.c_str()}, "shapefile"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StoreCoreVectorT<const char*> results, errors;
        for (const char* p : k.results)
            results.push_back(p);
        for (const char* p : k.errors)
            errors.push_back(p);
        EXPECT_FALSE(op->exportResultData(results, errors));
        EXPECT_NE(LastError::text().find(k.reason), std::string::npos) << LastError::text();
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
    TopologyPreProcessor::destroy(op);
}

TEST_F(TopologyOperatorFrameTest, PathFormFailingAtItsSecondStoreLeavesNeitherStore)
{
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    // An old output of the first result's name, which must stay as it was.
    lineLayer("r0", kFrameApart);
    // The files are closed before they are moved. Moving everything in the data folder keeps the
    // companion files of the shapefile together.
    releaseAll();
    for (const auto& entry : std::filesystem::directory_iterator(m_data))
        std::filesystem::rename(entry.path(), out + "/" + entry.path().filename().string());
    // Compared again after the export, so a changed old r0, a leftover e0 or e1 or a stray
    // temporary file in this folder would show up.
    const auto before = folderBytes(out);
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    op->addSourceLayer(lineLayer("first", kFrameCross));
    op->addSourceLayer(lineLayer("second", kFrameApart));
    op->buildTopology();
    const std::string r0 = out + "/r0.shp", e0 = out + "/e0.shp";
    // A folder that is a file: the second store cannot be created.
    std::ofstream(m_folder + "/blocked") << "x";
    // No path can exist beneath an ordinary file, so creating r1 must fail. It comes second, when
    // r0 and e0 may already have been started.
    const std::string r1 = m_folder + "/blocked/r1.shp", e1 = out + "/e1.shp";
    StoreCoreVectorT<const char*> results, errors;
    results.push_back(r0.c_str());
    results.push_back(r1.c_str());
    errors.push_back(e0.c_str());
    errors.push_back(e1.c_str());
    EXPECT_FALSE(op->exportResultData(results, errors));
    EXPECT_NE(LastError::text().find("r1.shp"), std::string::npos) << LastError::text();
    EXPECT_EQ(folderBytes(out), before);
    TopologyPreProcessor::destroy(op);
}

TEST_F(TopologyOperatorFrameTest, DoubtfulPositionsBeforeProcessingWriteAnEmptyPointLayerWithTheSourceFields)
{
    DataStore* source = lineLayer("roads", kFrameCross);
    TopologyPreProcessor* op = TopologyPreProcessor::create();
    const std::string path = m_folder + "/doubtful.shp";
    EXPECT_FALSE(op->exportDoubtablePos(path.c_str())) << "no source layer gives the fields";
    EXPECT_FALSE(std::filesystem::exists(path));
    // The cast picks the store overload; a bare nullptr would fit the path overload just as well
    // and would not compile.
    EXPECT_FALSE(op->exportDoubtablePos(static_cast<DataStore*>(nullptr)));
    op->addSourceLayer(source);
    // No build or processing came before, so the list of positions is empty. That still counts as
    // success and gives a readable layer without points.
    ASSERT_TRUE(op->exportDoubtablePos(path.c_str())) << LastError::text();
    EXPECT_EQ(ogrFeatureCount(path, "doubtful"), 0);
    const std::string info = commandOutput("ogrinfo -ro -so '" + path + "' doubtful 2>&1");
    EXPECT_NE(info.find("Geometry: Point"), std::string::npos) << info;
    EXPECT_NE(info.find("CODE: "), std::string::npos) << info;
    EXPECT_EQ(shapefilesIn(m_folder), (std::vector<std::string>{"doubtful.shp"}));
    TopologyPreProcessor::destroy(op);
}

TEST_F(TopologyOperatorFrameTest, DoubtfulPositionsAreWrittenInOrderWithoutAttributes)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(1, 2));
    points.push_back(Geometries::Point(3, 4));
    // The smart pointer keeps ownership and returns the schema to its own destroy function, also
    // when an ASSERT leaves the test early.
    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_Point),
                                                                    FeatureSchema::DestroyFeatureSchema);
    DataStore* store = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_Sqlite, (m_folder + "/points.sqlite").c_str(), "points", schema.get(), "",
        SpatialReferenceType_Uknown, true, false));
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(TopologyOperatorFrame::exportDoubtablePos(store, points));
    const StoreContent written = contentOf(store);
    ASSERT_EQ(written.geometries.size(), 2u);
    EXPECT_EQ(written.geometries.begin()->second, wktOf(wkt("POINT (1 2)").get()));
    EXPECT_EQ(written.geometries.rbegin()->second, wktOf(wkt("POINT (3 4)").get()));
    // A code that was not set may come back as no entry or as 0, and both are accepted.
    EXPECT_TRUE(written.codes.empty() || written.codes.begin()->second == 0);
    // A read-only layer refuses the first point: the export says so.
    releaseAll();
    DataStore* readOnly = openDatabaseLayer(m_folder + "/points.sqlite", "points", false);
    ASSERT_NE(readOnly, nullptr);
    // Cleared so that the error found afterwards comes from this export and not from an earlier
    // call.
    LastError::clear();
    EXPECT_FALSE(TopologyOperatorFrame::exportDoubtablePos(readOnly, points));
    EXPECT_TRUE(LastError::has());
}

} // namespace
