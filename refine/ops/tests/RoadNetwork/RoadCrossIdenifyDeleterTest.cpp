#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

// The private steps of the repair, for the tests.
struct RoadCrossIdenifyDeleterProbe {
    static void deadEnds(const RoadCrossIdenifyDeleter::TopoArcVector& arcs,
                         RoadCrossIdenifyDeleter::DeadEndList& ends)
    {
        RoadCrossIdenifyDeleter::removeOneSpokeNodeRelateArc(arcs, ends);
    }
    static void chain(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, std::vector<Algorithm::TopoArc*>& out)
    {
        RoadCrossIdenifyDeleter::getPsudoNodeArcs(arc, node, out);
    }
    static Algorithm::TopoArc* copyArc(const RefineKernel::TopologyArcFilter& index, const Algorithm::TopoArc* arc)
    {
        return RoadCrossIdenifyDeleter::findCopyArc(index, arc);
    }
};

} // namespace RefineOps
} // namespace Vel

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::RefineKernel::TopologyArcFilter;
using Vel::RefineOps::RoadCrossIdenifyDeleter;
using Vel::RefineOps::RoadCrossIdenifyDeleterProbe;

// "x y" of the point at the bearing (degrees from the x axis) and distance
// from (x0, y0), to full precision.
std::string roadCrossAt(double degrees, double length, double x0 = 0, double y0 = 0)
{
    char text[80];
    std::snprintf(text, sizeof text, "%.17g %.17g", x0 + length * std::cos(degrees * M_PI / 180.0),
                  y0 + length * std::sin(degrees * M_PI / 180.0));
    return text;
}

std::string roadCrossPoint(const Vel::Geometries::Point& p)
{
    char text[80];
    std::snprintf(text, sizeof text, "%g %g", p.getX(), p.getY());
    return text;
}

using RoadCrossRoads = std::vector<std::pair<int, std::string>>;

struct RoadCrossSettings {
    double angleDegrees = 10;
    double distance = 100;
    bool repair = true;
    bool dangle = true;
};

// What a run wrote: CODE of every feature of the result and error layers,
// and the result geometries by CODE.
struct RoadCrossOutcome {
    std::multiset<int> kept;
    std::multiset<int> deleted;
    std::multimap<int, std::string> keptLines;
    // Arcs left in the topology, by name id.
    std::map<int, int> arcsByName;
};

struct RoadCrossOpDeleter {
    void operator()(RoadCrossIdenifyDeleter* op) const { RoadCrossIdenifyDeleter::destroy(op); }
};
using RoadCrossOpPtr = std::unique_ptr<RoadCrossIdenifyDeleter, RoadCrossOpDeleter>;

class RoadCrossIdenifyDeleterTest : public RefineOpsFolderTest {
public:
    RoadCrossIdenifyDeleterTest() : RefineOpsFolderTest("refineops-roadcross") {}

    // A line layer whose CODE (the road's name) is given per line, FIDs
    // from 0 in order.
    DataStore* roadCrossLayer(const RoadCrossRoads& roads)
    {
        return codedLineLayer("roads" + std::to_string(m_layers++), roads);
    }

    // The operator over one layer, roads told apart by CODE, the lines
    // noded where they meet.
    RoadCrossOpPtr roadCrossOp(DataStore* source, const RoadCrossSettings& settings)
    {
        RoadCrossOpPtr op(RoadCrossIdenifyDeleter::create());
        op->addLineSourceLayer(source);
        op->setTopoFields("CODE");
        op->setTopoProcessType(3);
        op->setAngleEpsilon(settings.angleDegrees * M_PI / 180.0);
        op->setDistanceEpsilon(settings.distance);
        op->setIsRepair(settings.repair);
        op->setIsRepairAddDangle(settings.dangle);
        return op;
    }

    RoadCrossOutcome roadCrossRun(const RoadCrossRoads& roads, const RoadCrossSettings& settings)
    {
        RoadCrossOutcome outcome;
        DataStore* source = roadCrossLayer(roads);
        EXPECT_NE(source, nullptr);
        if (source == nullptr)
            return outcome;
        RoadCrossOpPtr op = roadCrossOp(source, settings);
        DataStore* result = emptyLike(source, m_folder + "/result" + std::to_string(m_layers) + ".shp");
        DataStore* error = emptyLike(source, m_folder + "/error" + std::to_string(m_layers) + ".shp");
        op->addOutputLayer(result);
        op->addErrorDataStore(error);
        EXPECT_TRUE(op->buildTopology()) << LastError::text();
        EXPECT_TRUE(op->process()) << LastError::text();
        Vel::RefineKernel::TopologyCheck check;
        check.setTopology(op->getLineTopology());
        check.setOutPutInfoFlag(true);
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        for (TopoArc* arc : op->getLineTopology()->getTopoArcs())
            ++outcome.arcsByName[arc->getNameID()];
        EXPECT_TRUE(op->exportResultData()) << LastError::text();
        const StoreContent kept = contentOf(result);
        for (const auto& code : kept.codes) {
            outcome.kept.insert(code.second);
            outcome.keptLines.emplace(code.second, kept.geometries.at(code.first));
        }
        for (const auto& code : contentOf(error).codes)
            outcome.deleted.insert(code.second);
        return outcome;
    }

    // The topology the operator builds from the roads; the operator keeps it.
    Vel::Algorithm::Topology* roadCrossTopology(const RoadCrossRoads& roads)
    {
        m_ops.push_back(roadCrossOp(roadCrossLayer(roads), RoadCrossSettings()));
        EXPECT_TRUE(m_ops.back()->buildTopology()) << LastError::text();
        return m_ops.back()->getLineTopology();
    }

    std::vector<RoadCrossOpPtr> m_ops;
    int m_layers = 0;
};

// GEOS equality of two WKT lines (same points in any vertex split).
bool roadCrossSameLine(const std::string& a, const std::string& b)
{
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    GEOSGeometry* ga = GEOSWKTReader_read_r(context, reader, a.c_str());
    GEOSGeometry* gb = GEOSWKTReader_read_r(context, reader, b.c_str());
    const bool same = ga != nullptr && gb != nullptr && GEOSEquals_r(context, ga, gb) == 1;
    GEOSGeom_destroy_r(context, ga);
    GEOSGeom_destroy_r(context, gb);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return same;
}

// A 3 km road (CODE 1) through the node (0 0), turning there from north to
// east; an 80 m ramp (CODE 2) of two arcs leaving the node `degrees` off
// the east leg.
RoadCrossRoads roadCrossJunction(double degrees)
{
    return {{1, "LINESTRING (0 -1000, 0 0, 2000 0)"},
            {2, "LINESTRING (0 0, " + roadCrossAt(degrees, 40) + ")"},
            {2, "LINESTRING (" + roadCrossAt(degrees, 40) + ", " + roadCrossAt(degrees, 80) + ")"}};
}

// A 70 m road whose envelope holds (0 0) without touching a road, moved by
// the offset.
std::string roadCrossAround(double offset)
{
    return "LINESTRING (" + std::to_string(offset - 30) + " " + std::to_string(offset - 20) + ", "
        + std::to_string(offset - 5) + " " + std::to_string(offset + 20) + ", " + std::to_string(offset + 5) + " "
        + std::to_string(offset + 40) + ")";
}

// Which roads go: the node is a candidate when two of its spokes leave it
// closer than the angle epsilon; the roads of the arcs whose envelopes hold
// a candidate are tested; those no longer than the distance epsilon go.
TEST_F(RoadCrossIdenifyDeleterTest, ShortRoadsAtSmallAngleNodesGo)
{
    struct Row {
        const char* name;
        double spokeDegrees;
        RoadCrossSettings settings;
        bool withAround;
        std::multiset<int> deleted;
    };
    const std::vector<Row> rows = {
        {"5 degrees apart at 10: the ramp goes, the long road stays", 5, {10, 100}, false, {2, 2}},
        {"15 degrees apart at 10: no candidate", 15, {10, 100}, false, {}},
        {"angle epsilon 0: no candidate", 5, {0, 100}, false, {}},
        {"distance epsilon 0: no road of length 0", 5, {10, 0}, false, {}},
        {"79 m is too short a limit for the 80 m ramp", 5, {10, 79}, false, {}},
        {"an envelope holding the node brings its road in", 5, {10, 100}, true, {2, 2, 3}},
        {"without a candidate the envelope road stays", 15, {10, 100}, true, {}},
    };
    for (const bool repair : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (repair ? " (repair)" : " (plain)"));
            RoadCrossRoads roads = roadCrossJunction(row.spokeDegrees);
            if (row.withAround)
                roads.push_back({3, roadCrossAround(0)});
            // The same road far from every node stays.
            roads.push_back({4, roadCrossAround(5000)});
            RoadCrossSettings settings = row.settings;
            settings.repair = repair;
            const RoadCrossOutcome outcome = roadCrossRun(roads, settings);
            EXPECT_EQ(outcome.deleted, row.deleted);
            std::multiset<int> all;
            for (const auto& road : roads)
                all.insert(road.first);
            std::multiset<int> kept = all;
            for (int code : row.deleted)
                kept.erase(kept.find(code));
            EXPECT_EQ(outcome.kept, kept);
        }
    }
}

// Name ids are numbered layer by layer: a road is one name id of one
// layer, and a road of another layer that happens to carry the same number
// neither lengthens the ramp nor goes with it.
TEST_F(RoadCrossIdenifyDeleterTest, RoadsOfOtherLayersWithTheSameNameIdAreOtherRoads)
{
    DataStore* near = roadCrossLayer(roadCrossJunction(5));
    DataStore* far = roadCrossLayer({{7, "LINESTRING (10000 10000, 13000 10000)"},
                                     {8, "LINESTRING (20000 20000, 20050 20000)"}});
    for (const bool repair : {true, false}) {
        SCOPED_TRACE(repair ? "repair" : "plain");
        RoadCrossSettings settings;
        settings.repair = repair;
        RoadCrossOpPtr op = roadCrossOp(near, settings);
        op->addLineSourceLayer(far);
        std::vector<DataStore*> results, errors;
        for (DataStore* source : {near, far}) {
            const std::string tag = std::to_string(m_layers++);
            results.push_back(emptyLike(source, m_folder + "/result" + tag + ".shp"));
            errors.push_back(emptyLike(source, m_folder + "/error" + tag + ".shp"));
            op->addOutputLayer(results.back());
            op->addErrorDataStore(errors.back());
        }
        ASSERT_TRUE(op->process()) << LastError::text();
        ASSERT_TRUE(op->exportResultData()) << LastError::text();
        std::vector<std::multiset<int>> deleted(2), kept(2);
        for (std::size_t layer = 0; layer < 2; ++layer) {
            for (const auto& code : contentOf(errors[layer]).codes)
                deleted[layer].insert(code.second);
            for (const auto& code : contentOf(results[layer]).codes)
                kept[layer].insert(code.second);
        }
        EXPECT_EQ(deleted[0], (std::multiset<int>{2, 2}));
        EXPECT_EQ(kept[0], (std::multiset<int>{1}));
        EXPECT_TRUE(deleted[1].empty());
        EXPECT_EQ(kept[1], (std::multiset<int>{7, 8}));
    }
}

// The small-angle test itself: a loop's two ends are two directions, not
// one; fewer than three spokes never make a candidate.
TEST_F(RoadCrossIdenifyDeleterTest, TheSmallAngleTestReadsEachSpokeFromItsOwnEnd)
{
    struct Row {
        const char* name;
        RoadCrossRoads roads;
        std::string node;
        bool small;
    };
    const std::vector<Row> rows = {
        {"three spokes, two 5 degrees apart", roadCrossJunction(5), "0 0", true},
        {"three spokes, 15 degrees apart", roadCrossJunction(15), "0 0", false},
        {"two spokes 5 degrees apart", {{1, "LINESTRING (0 0, 100 0)"}, {2, "LINESTRING (0 0, " + roadCrossAt(5, 100) + ")"}},
         "0 0", false},
        {"a loop leaving east and returning from the north, with a road west",
         {{1, "LINESTRING (0 0, 100 0, 100 100, 0 100, 0 0)"}, {2, "LINESTRING (-100 0, 0 0)"}}, "0 0", false},
        {"a road 5 degrees off the loop's start",
         {{1, "LINESTRING (0 0, 100 0, 100 100, 0 100, 0 0)"}, {2, "LINESTRING (" + roadCrossAt(5, 100) + ", 0 0)"}},
         "0 0", true},
        {"a road 5 degrees off the loop's end",
         {{1, "LINESTRING (0 0, 100 0, 100 100, 0 100, 0 0)"}, {2, "LINESTRING (" + roadCrossAt(95, 50) + ", 0 0)"}},
         "0 0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vel::Algorithm::Topology* topology = roadCrossTopology(row.roads);
        ASSERT_NE(topology, nullptr);
        const TopoNode* found = nullptr;
        for (const TopoNode* node : topology->getTopoNodes())
            if (roadCrossPoint(node->getPoint()) == row.node)
                found = node;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(RoadCrossIdenifyDeleter::isSmallAngleNode(found, 10 * M_PI / 180), row.small);
    }
    EXPECT_FALSE(RoadCrossIdenifyDeleter::isSmallAngleNode(nullptr, M_PI));
}

// The plain deletion merges the arcs that meet at a pseudo node it leaves
// (the long road's two arcs at the junction) and writes that road whole;
// the repair path keeps the pseudo node.
TEST_F(RoadCrossIdenifyDeleterTest, ThePlainDeletionMergesAtThePseudoNodesItLeaves)
{
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair ? "repair" : "plain");
        RoadCrossSettings settings;
        settings.repair = repair;
        const RoadCrossOutcome outcome = roadCrossRun(roadCrossJunction(5), settings);
        EXPECT_EQ(outcome.deleted, (std::multiset<int>{2, 2}));
        // CODE 1 has name id 0.
        EXPECT_EQ(outcome.arcsByName.at(0), repair ? 2 : 1);
        EXPECT_EQ(outcome.arcsByName.count(1), 0u);
        ASSERT_EQ(outcome.keptLines.count(1), 1u);
        EXPECT_TRUE(roadCrossSameLine(outcome.keptLines.find(1)->second, "LINESTRING (0 -1000, 0 0, 2000 0)"))
            << outcome.keptLines.find(1)->second;
    }
}

// A 3 km road (CODE 1) through the node (0 0), a connector S (CODE 2)
// leaving it 5 degrees off the east leg to Q, and at Q road C (CODE 3).
RoadCrossRoads roadCrossConnector(const std::string& atQ, const std::string& beyondQ = "")
{
    const std::string q = roadCrossAt(5, 60);
    RoadCrossRoads roads = {{1, "LINESTRING (0 -1000, 0 0, 2000 0)"},
                            {2, "LINESTRING (0 0, " + q + (beyondQ.empty() ? "" : ", " + beyondQ) + ")"}};
    roads.push_back({3, "LINESTRING (" + atQ + ")"});
    return roads;
}

// A deleted road comes back whole when its loss leaves another road with a
// dead end where the two met; otherwise it stays deleted.
TEST_F(RoadCrossIdenifyDeleterTest, TheRepairRestoresRoadsWhoseLossLeavesADeadEnd)
{
    const std::string q = roadCrossAt(5, 60);
    const std::string f = roadCrossAt(5, 30, 60 * std::cos(5 * M_PI / 180), 60 * std::sin(5 * M_PI / 180));
    const std::string sWhole = "LINESTRING (0 0, " + q + ", " + f + ")";
    struct Row {
        const char* name;
        RoadCrossRoads roads;
        RoadCrossSettings settings;
        std::multiset<int> deleted;
        // The expected line of S when it is kept.
        std::string sLine;
    };
    RoadCrossSettings plain;
    plain.repair = false;
    RoadCrossSettings noDangle;
    noDangle.dangle = false;
    const std::vector<Row> rows = {
        {"C ends at Q: S comes back", roadCrossConnector(q + ", 100 1000"), {}, {}, "LINESTRING (0 0, " + q + ")"},
        {"without the repair S stays deleted", roadCrossConnector(q + ", 100 1000"), plain, {2}, ""},
        {"C runs on through Q: S stays deleted", roadCrossConnector("100 1000, " + q + ", 1000 1000"), {}, {2}, ""},
        {"S runs on past Q to a free end: all of it comes back", roadCrossConnector(q + ", 100 1000", f), {}, {},
         sWhole},
        {"a ring of C at Q is no dead end: S stays deleted",
         roadCrossConnector(q + ", -300 1000, 400 1000, " + q), {}, {2}, ""},
        {"dangle flag off: its free-ending arc stays out", roadCrossConnector(q + ", 100 1000", f), noDangle, {},
         "LINESTRING (0 0, " + q + ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RoadCrossOutcome outcome = roadCrossRun(row.roads, row.settings);
        EXPECT_EQ(outcome.deleted, row.deleted);
        EXPECT_EQ(outcome.kept.count(1), 1u);
        EXPECT_EQ(outcome.kept.count(3), 1u);
        if (row.sLine.empty()) {
            EXPECT_EQ(outcome.kept.count(2), 0u);
        } else {
            ASSERT_EQ(outcome.keptLines.count(2), 1u);
            EXPECT_TRUE(roadCrossSameLine(outcome.keptLines.find(2)->second, row.sLine))
                << outcome.keptLines.find(2)->second;
        }
    }
}

// The dead ends of a network and the chains through pseudo nodes.
TEST_F(RoadCrossIdenifyDeleterTest, DeadEndsAndChainsThroughPseudoNodes)
{
    struct Row {
        const char* name;
        RoadCrossRoads roads;
        std::multiset<std::string> deadEnds;
        // The chain that leaves the first arc through its end node.
        std::size_t chain;
    };
    const std::vector<Row> rows = {
        {"a lone arc: two dead ends", {{1, "LINESTRING (0 0, 10 0)"}}, {"0 0", "10 0"}, 1},
        {"a free chain of three arcs: one at each end",
         {{1, "LINESTRING (0 0, 10 0)"}, {2, "LINESTRING (10 0, 20 5)"}, {3, "LINESTRING (20 5, 30 0)"}},
         {"0 0", "30 0"}, 3},
        {"a T: one at each arm",
         {{1, "LINESTRING (0 0, 10 0)"}, {2, "LINESTRING (10 0, 20 0)"}, {3, "LINESTRING (10 0, 10 10)"}},
         {"0 0", "20 0", "10 10"}, 1},
        {"a closed arc: none, and a chain of itself", {{1, "LINESTRING (0 0, 10 0, 10 10, 0 0)"}}, {}, 1},
        {"a ring of two arcs: none, and the ring walked once",
         {{1, "LINESTRING (0 0, 10 0, 10 10)"}, {2, "LINESTRING (10 10, 0 10, 0 0)"}}, {}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vel::Algorithm::Topology* topology = roadCrossTopology(row.roads);
        ASSERT_NE(topology, nullptr);
        RoadCrossIdenifyDeleter::DeadEndList ends;
        RoadCrossIdenifyDeleterProbe::deadEnds(topology->getTopoArcs(), ends);
        std::multiset<std::string> points;
        for (const auto& end : ends) {
            EXPECT_EQ(end.second->getArcSpokeSize(), 1u);
            EXPECT_TRUE(end.first->getStartNode() == end.second || end.first->getEndNode() == end.second);
            points.insert(roadCrossPoint(end.second->getPoint()));
        }
        EXPECT_EQ(points, row.deadEnds);
        TopoArc* first = nullptr;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc->getID() == 0)
                first = arc;
        ASSERT_NE(first, nullptr);
        std::vector<TopoArc*> chain;
        RoadCrossIdenifyDeleterProbe::chain(first, first->getEndNode(), chain);
        EXPECT_EQ(chain.size(), row.chain);
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front(), first);
        EXPECT_EQ(std::set<TopoArc*>(chain.begin(), chain.end()).size(), chain.size());
    }
}

// A dead end is carried to the copy through its feature's arcs there: the
// only one, or the first of several that runs along it; with several and
// none along it, none (the dead end is not repaired).
TEST_F(RoadCrossIdenifyDeleterTest, ADeadEndIsCarriedToTheCopyOnlyAlongItsOwnLine)
{
    Vel::Algorithm::Topology* here = roadCrossTopology({{1, "LINESTRING (0 0, 10 0)"}});
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(here->getTopoArcsSize(), 1u);
    const TopoArc* arc = here->getTopoArc(0);
    struct Row {
        const char* name;
        RoadCrossRoads copy;
        // The line of the arc found, empty for none.
        std::string found;
    };
    const std::vector<Row> rows = {
        {"the same line", {{1, "LINESTRING (0 0, 10 0)"}}, "LINESTRING (0 0, 10 0)"},
        {"one arc elsewhere is taken as it is", {{1, "LINESTRING (0 50, 10 60)"}}, "LINESTRING (0 50, 10 60)"},
        {"several, one along it", {{1, "LINESTRING (0 0, 10 0, 10 20)"}, {2, "LINESTRING (10 0, 30 0)"}},
         "LINESTRING (0 0, 10 0)"},
        {"several, none along it", {{1, "LINESTRING (0 50, 10 60, 20 50)"}, {2, "LINESTRING (10 60, 10 90)"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vel::Algorithm::Topology* copy = roadCrossTopology(row.copy);
        ASSERT_NE(copy, nullptr);
        TopologyArcFilter index;
        index.addTopoArc(copy->getTopoArcs());
        index.setIdentityWithNameID(false);
        index.buildEntityArcInfo();
        const TopoArc* found = RoadCrossIdenifyDeleterProbe::copyArc(index, arc);
        if (row.found.empty()) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(roadCrossSameLine(wktOf(found->getLineString()), row.found)) << wktOf(found->getLineString());
        }
    }
}

// Without a topology nothing happens; without layers nothing is written.
TEST_F(RoadCrossIdenifyDeleterTest, MissingInputIsRefusedWithAReason)
{
    RoadCrossOpPtr empty(RoadCrossIdenifyDeleter::create());
    EXPECT_FALSE(empty->process());
    EXPECT_TRUE(LastError::has());
    EXPECT_FALSE(empty->exportResultData());
    EXPECT_NE(LastError::text().find("no source layer"), std::string::npos) << LastError::text();

    DataStore* source = roadCrossLayer(roadCrossJunction(5));
    RoadCrossOpPtr op = roadCrossOp(source, RoadCrossSettings());
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_FALSE(op->exportResultData());
    EXPECT_NE(LastError::text().find("no result layer"), std::string::npos) << LastError::text();
    // reset keeps the emptied topology: a second process finds nothing.
    op->reset();
    ASSERT_NE(op->getLineTopology(), nullptr);
    EXPECT_EQ(op->getLineTopology()->getTopoArcsSize(), 0u);
    EXPECT_TRUE(op->process());
}

// A failed step leaves no partial output: with the error layer unwritable
// the export answers false with the reason, and the handler's staged
// result layer is abandoned: the folder holds what it held.
TEST_F(RoadCrossIdenifyDeleterTest, AnUnwritableErrorLayerFailsTheExportAndLeavesTheOutputsAsTheyWere)
{
    DataStore* source = roadCrossLayer(roadCrossJunction(5));
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/roads0") + extension, out + "/fixed" + extension);
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        std::filesystem::copy_file(m_data + std::string("/roads0") + extension, m_folder + "/errors" + extension);
    const auto before = folderBytes(out);
    RoadCrossOpPtr op = roadCrossOp(source, RoadCrossSettings());
    ASSERT_TRUE(op->process()) << LastError::text();
    Vel::StoreTools::StagedOutput staging;
    const std::string path = staging.stageShapefile(out + "/fixed.shp");
    ASSERT_FALSE(path.empty()) << staging.lastError();
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, path.c_str(), std::filesystem::path(path).stem().string().c_str(), DatastoreType_SHP, true, false,
        nullptr);
    ASSERT_NE(result, nullptr) << LastError::text();
    DataStore* error = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/errors.shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
    ASSERT_NE(error, nullptr);
    op->addOutputLayer(result);
    op->addErrorDataStore(error);
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->exportResultData());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(error, true);
    EXPECT_TRUE(staging.abandon()) << staging.lastError();
    EXPECT_EQ(folderBytes(out), before);
}

} // namespace
