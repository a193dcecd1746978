#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcHooker.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcHooker;

// A land-use square and a reference line north-south at x = 120.
const std::vector<std::string> kHookerSquare = {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"};
const std::vector<std::string> kHookerReference = {"LINESTRING (120 -10, 120 20)"};

// Roads, each group showing one pass of the default mode: an end 1 m short
// of the square (0x1), an end 1 m short of the reference line (0x2), a
// junction with a road end 0.7 m off it (0x4), a 2.5 m dangle off a
// junction of four (0x8), and two ends facing each other across 1.5 m,
// which only dangle joining (0x800) closes.
const std::vector<std::string> kHookerRoads = {
    "LINESTRING (-40 5, -1 5)",      "LINESTRING (100 5, 119 5)",     "LINESTRING (180 0, 200 0)",
    "LINESTRING (200 -20, 200 0)",   "LINESTRING (200 0, 200 20)",    "LINESTRING (200.5 0.5, 220 0.5)",
    "LINESTRING (280 0, 300 0)",     "LINESTRING (300 0, 320 0)",     "LINESTRING (300 -20, 300 0)",
    "LINESTRING (300 0, 300 2.5)",   "LINESTRING (400 0, 420 0)",     "LINESTRING (421.5 0, 440 0)"};

std::size_t hookerDegreeAt(Algorithm::Topology* topology, double x, double y)
{
    for (Algorithm::TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && std::hypot(node->getPoint().getX() - x, node->getPoint().getY() - y) < 1e-6)
            return node->getArcSpokeSize();
    return 0;
}

bool hookerDangleNear(Algorithm::Topology* topology, double x, double y, double distance)
{
    for (Algorithm::TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1
            && std::hypot(node->getPoint().getX() - x, node->getPoint().getY() - y) <= distance)
            return true;
    return false;
}

std::multiset<std::string> hookerArcsOf(Algorithm::Topology* topology)
{
    std::multiset<std::string> arcs;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.insert(std::to_string(arc->getLayerID()) + " " + wktOf(arc->getLineString()));
    return arcs;
}

class TopoArcHookerTest : public RefineOpsFolderTest {
public:
    TopoArcHookerTest() : RefineOpsFolderTest("refineops-hooker") {}

    DataStore* hookerPolygonLayer(const std::string& name, const std::vector<std::string>& polygons)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_Polygon),
                                                                        FeatureSchema::DestroyFeatureSchema);
        DataStore* store = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
        for (const std::string& polygon : polygons) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.SetGeometry(wkt(polygon).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // Roads, square and reference line added in that order, their ids
    // given to the kernel; the distances of the fixture.
    TopoArcHooker* hookerOnFixture(const std::string& name)
    {
        TopoArcHooker* op = TopoArcHooker::create();
        op->addLineLayer(lineLayer(name + "_roads", kHookerRoads));
        op->addPolygonLayer(hookerPolygonLayer(name + "_square", kHookerSquare));
        op->addRefLayer(lineLayer(name + "_reference", kHookerReference));
        op->addLineLayerID(0);
        op->addPolygonLayerID(1);
        op->addRefLayerID(2);
        op->setDistanceEpsilon(1.5);
        op->setFittingNodeEpsilon(0.8);
        op->setDelDistanceEpsilon(3);
        op->setFittingNodeLargeEpsilon(2);
        return op;
    }

    // Result layers like the sources, in the data folder.
    StoreCoreVectorT<DataStore*> hookerResults(TopoArcHooker* op, const std::string& name)
    {
        StoreCoreVectorT<DataStore*> results;
        OverlayOps::DataSpatialCheck* check = op->getDataSpatialCheck();
        for (std::uint64_t i = 0; i < check->getOriginDataStoreCount(); ++i)
            results.push_back(
                emptyLike(check->getOriginDataStore(i), m_data + "/" + name + "_" + std::to_string(i) + ".shp"));
        return results;
    }
};

// The mode bits the mission's default 15 selects: each of 0x1, 0x2, 0x4 and
// 0x8 shows in the result and goes when its bit is taken out; dangle
// joining (0x800) is not among them.
TEST_F(TopoArcHookerTest, ModeStyleFifteenRunsTheFirstFourPassesAndNoOthers)
{
    const struct {
        std::uint64_t mode;
        bool square, reference, fitted, deleted, joined;
    } cases[] = {
        {15, true, true, true, true, false},           {15 & ~1ULL, false, true, true, true, false},
        {15 & ~2ULL, true, false, true, true, false},  {15 & ~4ULL, true, true, false, true, false},
        {15 & ~8ULL, true, true, true, false, false},  {15 | 0x800, true, true, true, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TopoArcHooker* op = hookerOnFixture("mode" + std::to_string(n++));
        op->setModeStyle(c.mode);
        ASSERT_TRUE(op->process()) << LastError::text();
        Algorithm::Topology* topology = op->getTopology();
        EXPECT_EQ(c.square, hookerDegreeAt(topology, 0, 5) == 3);
        EXPECT_EQ(c.reference, hookerDegreeAt(topology, 120, 5) == 3);
        EXPECT_EQ(c.fitted, hookerDegreeAt(topology, 200.25, 0.25) == 4);
        EXPECT_EQ(c.deleted, hookerDegreeAt(topology, 300, 0) == 3);
        EXPECT_EQ(c.joined, !hookerDangleNear(topology, 420.75, 0, 1.0));
        TopoArcHooker::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// Without a line layer id the kernel refuses and process answers false
// with its reason; the export still writes the topology store and every
// feature as built, nothing hooked. The owners are never copied.
TEST_F(TopoArcHookerTest, WithoutALineLayerIdTheExportWritesTheFeaturesAsBuilt)
{
    static_assert(!std::is_copy_constructible<TopoArcHooker>::value, "hooker copied");
    static_assert(!std::is_copy_assignable<TopoArcHooker>::value, "hooker assigned");
    TopoArcHooker* op = TopoArcHooker::create();
    DataStore* roads = lineLayer("roads", kHookerRoads);
    op->addLineLayer(roads);
    op->addRefLayer(lineLayer("reference", kHookerReference));
    op->addRefLayerID(1);
    op->setDistanceEpsilon(1.5);
    EXPECT_EQ(op->getTopology(), nullptr) << "the kernel has no topology before process";
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("arc hook"), std::string::npos) << LastError::text();
    ASSERT_NE(op->getTopology(), nullptr);
    EXPECT_EQ(op->getTopology(), op->getDataSpatialCheck()->getTopology());
    op->setExportTopoConnectionString((m_folder + "/stored.shp").c_str());
    StoreCoreVectorT<DataStore*> results = hookerResults(op, "asbuilt");
    ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    const StoreContent written = contentOf(results[0]);
    EXPECT_EQ(written.geometries.size(), kHookerRoads.size());
    std::set<int> codes;
    for (const auto& entry : written.codes)
        codes.insert(entry.second);
    EXPECT_EQ(codes.size(), kHookerRoads.size());
    // Every road as it was: the one the reference would take stays 1 m
    // short of it.
    std::multiset<std::string> expected, actual;
    for (const std::string& road : kHookerRoads)
        expected.insert(wktOf(wkt(road).get()));
    for (const auto& entry : written.geometries)
        actual.insert(entry.second);
    EXPECT_EQ(actual, expected);
    TopoArcHooker::destroy(op);
}

// Line, polygon and reference layers take consecutive ids in the order
// added, and the ids given (one by one or as lists) are what the kernel
// hooks by: with the polygon and reference ids swapped, pass 0x1 takes the
// reference line for the boundary.
TEST_F(TopoArcHookerTest, LayerIdsFollowTheAddersAndReachTheKernelLists)
{
    const struct {
        const char* name;
        bool lists;
        bool swapped;
    } cases[] = {{"one by one", false, false}, {"lists", true, false}, {"swapped", false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "ids" + std::to_string(n++);
        TopoArcHooker* op = TopoArcHooker::create();
        op->addLineLayer(lineLayer(name + "_roads", {kHookerRoads[0], kHookerRoads[1]}));
        op->addPolygonLayer(hookerPolygonLayer(name + "_square", kHookerSquare));
        op->addRefLayer(lineLayer(name + "_reference", kHookerReference));
        const int polygonId = c.swapped ? 2 : 1;
        const int refId = c.swapped ? 1 : 2;
        if (c.lists) {
            Algorithm::AlgorithmVectorT<int> lines, polygons, references;
            lines.push_back(0);
            polygons.push_back(polygonId);
            references.push_back(refId);
            op->setLineLayerID(lines);
            op->setPolygonLayerID(polygons);
            op->setRefLayerID(references);
        } else {
            op->addLineLayerID(0);
            op->addPolygonLayerID(polygonId);
            op->addRefLayerID(refId);
        }
        op->setDistanceEpsilon(1.5);
        op->setModeStyle(0x1);
        ASSERT_TRUE(op->process()) << LastError::text();
        Algorithm::Topology* topology = op->getTopology();
        std::set<int> squareIds, referenceIds;
        for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            const Geometries::Envelope box = arc->getEnvelope();
            if (box.getMaxX() <= 10 && box.getMinX() >= 0)
                squareIds.insert(arc->getLayerID());
            if (box.getMinX() == 120 && box.getMaxX() == 120)
                referenceIds.insert(arc->getLayerID());
        }
        EXPECT_EQ(squareIds, std::set<int>{1});
        EXPECT_EQ(referenceIds, std::set<int>{2});
        EXPECT_EQ(hookerDegreeAt(topology, 0, 5) == 3, !c.swapped);
        EXPECT_EQ(hookerDegreeAt(topology, 120, 5) == 3, c.swapped);
        TopoArcHooker::destroy(op);
    }
}

// The tolerances and the link-arc style reach the reader and the kernel;
// the build settings the reader alone.
TEST_F(TopoArcHookerTest, SettingsReachTheReaderAndTheKernel)
{
    TopoArcHooker* op = TopoArcHooker::create();
    op->setFuzzyTolerance(0.25);
    op->setIntersectionEpsilon(1e-6);
    op->setRedundancyVertexTolerance(0.125);
    op->setLinkArcStyle(5);
    op->setMemeoryLinkFIDs(false);
    op->setTopoProcessType(7);
    op->setImportTopoConnectionString("in.shp");
    op->setExportTopoConnectionString("out.sqlite;out");
    OverlayOps::DataSpatialCheck* check = op->getDataSpatialCheck();
    EXPECT_EQ(check->getFuzzyTolerance(), 0.25);
    EXPECT_EQ(check->getIntersectionEpsilon(), 1e-6);
    EXPECT_EQ(check->getRedundancyVertexTolerance(), 0.125);
    EXPECT_EQ(check->getLinkArcStyle(), 5);
    EXPECT_EQ(op->getKernel()->getLinkArcStyle(), 5);
    EXPECT_FALSE(check->getMemeoryLinkFIDs());
    EXPECT_EQ(check->getTopoProcessType(), 7u);
    EXPECT_STREQ(check->getImportTopoConnectionString(), "in.shp");
    EXPECT_STREQ(check->getExportTopoConnectionString(), "out.sqlite;out");
    op->reset();
    EXPECT_EQ(check->getFuzzyTolerance(), 0.0);
    EXPECT_EQ(check->getOriginDataStoreCount(), 0u);
    TopoArcHooker::destroy(op);
}

// Every process builds afresh from the layers: a second run with no pass
// gives back the topology as built.
TEST_F(TopoArcHookerTest, EveryProcessBuildsAgain)
{
    TopoArcHooker* op = hookerOnFixture("again");
    op->setModeStyle(0);
    ASSERT_TRUE(op->process());
    const std::multiset<std::string> built = hookerArcsOf(op->getTopology());
    op->setModeStyle(15);
    ASSERT_TRUE(op->process());
    EXPECT_NE(hookerArcsOf(op->getTopology()), built);
    op->setModeStyle(0);
    ASSERT_TRUE(op->process());
    EXPECT_EQ(hookerArcsOf(op->getTopology()), built);
    TopoArcHooker::destroy(op);
}

// A failed step leaves no partial output: an unwritable result layer fails
// the export with the reason and the handler's staged layer is abandoned
// as it was; a path form whose third shapefile cannot be made creates none.
TEST_F(TopoArcHookerTest, AFailedExportLeavesNoPartialOutput)
{
    TopoArcHooker* op = hookerOnFixture("fail");
    ASSERT_TRUE(op->process());
    OverlayOps::DataSpatialCheck* check = op->getDataSpatialCheck();
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/fail_roads") + extension, out + "/roads" + extension);
    const auto before = folderBytes(out);
    {
        Vel::StoreTools::StagedOutput staging;
        const std::string staged = staging.stageShapefile(out + "/roads.shp");
        ASSERT_FALSE(staged.empty()) << staging.lastError();
        DataStore* roads = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            check->getOriginDataStore(0), staged.c_str(), std::filesystem::path(staged).stem().string().c_str(),
            DatastoreType_SHP, true, false, nullptr);
        ASSERT_NE(roads, nullptr);
        // The square's result layer opened read-only.
        DataStore* square = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_data + "/fail_square.shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        ASSERT_NE(square, nullptr);
        DataStore* reference = emptyLike(check->getOriginDataStore(2), m_data + "/fail_reference_out.shp");
        StoreCoreVectorT<DataStore*> results;
        results.push_back(roads);
        results.push_back(square);
        results.push_back(reference);
        EXPECT_FALSE(op->exportResultData(results));
        EXPECT_TRUE(LastError::has());
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(roads, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(square, true);
        EXPECT_TRUE(staging.abandon()) << staging.lastError();
        EXPECT_EQ(folderBytes(out), before);
    }
    std::ofstream(m_folder + "/blocked") << "x";
    const std::vector<std::string> paths = {out + "/roads.shp", out + "/square.shp", m_folder + "/blocked/ref.shp"};
    StoreCoreVectorT<const char*> resultPaths = pathListOf(paths);
    EXPECT_FALSE(op->exportResultData(resultPaths));
    EXPECT_NE(LastError::text().find("ref.shp"), std::string::npos) << LastError::text();
    EXPECT_EQ(folderBytes(out), before);
    // The same paths in a folder that takes them: all three are written.
    const std::string third = out + "/ref.shp";
    resultPaths[2] = third.c_str();
    ASSERT_TRUE(op->exportResultData(resultPaths)) << LastError::text();
    EXPECT_EQ(shapefilesIn(out), (std::vector<std::string>{"ref.shp", "roads.shp", "square.shp"}));
    EXPECT_EQ(ogrFeatureCount(out + "/square.shp", "square"), 1);
    TopoArcHooker::destroy(op);
}

} // namespace
