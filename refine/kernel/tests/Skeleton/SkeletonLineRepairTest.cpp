#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "Skeleton/SkeletonLineRepair/TreePathLines.h"
#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;

// Reaches the clean-up and the simplification directly.
class SkeletonLineRepairTestAccess {
public:
    static SkeletonRepairFrame& frame(SkeletonLineRepair& r) { return *r.m_frame; }
    static void markGrown(SkeletonLineRepair& r) { r.m_topologyGrew = true; }
    static void cleanUp(SkeletonLineRepair& r) { r.simplifyRepairLine(); }
    // The topology and the repair triangulation as process builds them.
    static SkeletonLineRepair::TopoArcList prepare(SkeletonLineRepair& r, bool markLineTriangles = true)
    {
        SkeletonRepairFrame& frame = *r.m_frame;
        SkeletonLineRepair::TopoArcList inArcs, outArcs, outlineArcs;
        if (!frame.buildTopology(nullptr, nullptr))
            return inArcs;
        r.sortArcs(inArcs, outArcs, outlineArcs);
        SkeletonLineRepair::TopoArcList all = inArcs;
        all.insert(all.end(), outlineArcs.begin(), outlineArcs.end());
        frame.buildTriGenerate(all, inArcs.size(), markLineTriangles);
        return inArcs;
    }
    // The lines of one inner pass-1 run (owned by r).
    static SkeletonLineRepair::LineList innerPass(SkeletonLineRepair& r, const SkeletonLineRepair::TopoArcList& in)
    {
        SkeletonLineRepair::LineList lines;
        SkeletonLineRepair::IdPairList ids;
        r.process1(in, lines, ids);
        return lines;
    }
    static std::size_t firstPassLines(SkeletonLineRepair& r) { return innerPass(r, prepare(r)).size(); }
    // A pass that keeps leaving its line behind, as the frame runs it; the
    // number of runs after the first.
    static std::size_t cappedLoop(SkeletonLineRepair& r, const Corners& leftLine)
    {
        SkeletonRepairFrame& frame = *r.m_frame;
        if (!frame.buildTopology(nullptr, nullptr))
            return 0;
        r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
        r.addExtractLines(makeLine(leftLine), r.m_inArcs.front(), r.m_lines, r.m_lineIDs);
        std::size_t again = 0;
        EXPECT_FALSE(r.repeatWhileLines([&]() { ++again; }, "pass 1"));
        r.insertLeftLines(true);
        r.simplifyRepairLine();
        return again;
    }
    // A pass-2 path line from the point (owned by the caller).
    static Geometries::LineString* exteriorLine(SkeletonLineRepair& r, const Geometries::Point& p,
                                                const Geometries::Point& direction, std::uint64_t insideCount)
    {
        return r.processExteriorLine(r.m_frame->delaunayTopology, &p, &direction, insideCount);
    }
    // One pass-2 run with an empty line list; the first builds the topology
    // and the triangulation. The run's lines (owned by r).
    static SkeletonLineRepair::LineList pass2Run(SkeletonLineRepair& r, bool first)
    {
        if (first) {
            if (!r.m_frame->buildTopology(nullptr, nullptr))
                return {};
            r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
            SkeletonLineRepair::TopoArcList all = r.m_inArcs;
            all.insert(all.end(), r.m_outlineArcs.begin(), r.m_outlineArcs.end());
            r.m_frame->buildTriGenerate(all, r.m_inArcs.size(), true);
        }
        SkeletonLineRepair::LineList lines;
        SkeletonLineRepair::IdPairList ids;
        r.process2(lines, ids, r.m_inArcs, r.m_outArcs, r.m_outlineArcs, true);
        return lines;
    }
    static std::set<const Algorithm::TriTopoPolygon*> unflaggedTriangles(SkeletonLineRepair& r)
    {
        std::set<const Algorithm::TriTopoPolygon*> out;
        for (const Algorithm::TriTopoPolygon* t : r.m_frame->delaunayTopology->getTriTopoPolygons())
            if (t && !t->getFlag())
                out.insert(t);
        return out;
    }
    static std::size_t flaggedTriangles(SkeletonLineRepair& r)
    {
        std::size_t n = 0;
        for (const Algorithm::TriTopoPolygon* t : r.m_frame->delaunayTopology->getTriTopoPolygons())
            n += t && t->getFlag() ? 1 : 0;
        return n;
    }
    // The link from a branch end to an inside line (owned by the caller).
    static Geometries::LineString* branchEndLink(SkeletonLineRepair& r, const Geometries::Point& p,
                                                 std::uint64_t insideCount)
    {
        return r.breakPointLinkToInArc(p, insideCount, {});
    }
    // The same with the triangles whose centres lie below the height as the
    // branch path.
    static Geometries::LineString* branchEndLinkAbove(SkeletonLineRepair& r, const Geometries::Point& p,
                                                      std::uint64_t insideCount, double height)
    {
        std::vector<Algorithm::TriTopoPolygon*> path;
        for (Algorithm::TriTopoPolygon* t : r.m_frame->delaunayTopology->getTriTopoPolygons())
            if (t && t->getCenter().getY() < height)
                path.push_back(t);
        return r.breakPointLinkToInArc(p, insideCount, path);
    }
    static Geometries::LineString* simplify(SkeletonLineRepair& r, const Geometries::LineString* line, double tol)
    {
        return r.isValidSimplifyLine(line, tol);
    }
};

namespace {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;
using Access = SkeletonLineRepairTestAccess;
namespace Paths = SkeletonTreePaths;

static_assert(!std::is_copy_constructible<SkeletonLineRepair>::value, "owns heap objects");
static_assert(!std::is_copy_assignable<SkeletonLineRepair>::value, "owns heap objects");

constexpr int kLineRepairPolygonLayer = 9;
constexpr int kLineRepairLineLayer = 5;

const Geometries::Polygon* lineRepairPolygon(const OwnedGeometry& g)
{
    return static_cast<const Geometries::Polygon*>(g.get());
}

void lineRepairAdd(SkeletonLineRepair& repair, const Corners& corners, int fid, bool dense = true)
{
    OwnedGeometry line(makeLine(dense ? SkeletonTest::densify(corners) : corners));
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(line.get()), kLineRepairLineLayer, fid);
}

bool lineRepairCovered(const Geometries::Polygon* polygon, const Geometries::LineString* line)
{
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    const bool covered = GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared, line);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return covered;
}

bool lineRepairSamePoint(const Geometries::Point& a, double x, double y, double tol = 1e-9)
{
    return std::fabs(a.getX() - x) <= tol && std::fabs(a.getY() - y) <= tol;
}

// Whether some topology arc ends at (x, y).
bool lineRepairArcEndsAt(const Algorithm::Topology& topology, double x, double y)
{
    for (const Algorithm::TopoArc* arc : const_cast<Algorithm::Topology&>(topology).getTopoArcs()) {
        if (!arc || arc->getPointsCount() < 2)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        if (lineRepairSamePoint(line->getPoint(0), x, y) ||
            lineRepairSamePoint(line->getPoint(line->getPointsCount() - 1), x, y))
            return true;
    }
    return false;
}

OwnedGeometry lineRepairSquare()
{
    return SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
}

// ---- Frame and clean-up -------------------------------------------------------

TEST(SkeletonLineRepair, ModesWithoutPassesGiveNoResultAndInputsAreRequired)
{
    OwnedGeometry square = lineRepairSquare();
    struct Case {
        unsigned char mode;
        bool withPolygon;
        bool withLine;
        bool expected;
    };
    const Case cases[] = {
        {0x20, true, true, true}, {0x27, true, true, true}, {0x2F, true, true, true},
        {0x00, true, true, true}, {0x07, false, true, false}, {0x07, true, false, false},
    };
    for (const Case& c : cases) {
        SkeletonLineRepair repair;
        repair.setProcessMode(c.mode);
        if (c.withPolygon)
            repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
        if (c.withLine)
            lineRepairAdd(repair, {{0, 50}, {40, 50}}, 3);
        EXPECT_EQ(repair.process(), c.expected) << int(c.mode);
        EXPECT_EQ(repair.getResLineCount(), 0u) << int(c.mode);
        EXPECT_EQ(repair.getResLine(0), nullptr);
        EXPECT_EQ(repair.getResLineFID(0), -1);
    }
}

TEST(SkeletonLineRepair, BranchIteratorDecidesTheLineTriangleModeBit)
{
    OwnedGeometry square = lineRepairSquare();
    for (bool iterator : {true, false}) {
        SkeletonLineRepair repair;
        repair.setProcessMode(0);
        repair.setBranchIterator(iterator);
        repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, {{0, 50}, {40, 50}}, 3);
        ASSERT_TRUE(repair.process());
        ASSERT_NE(repair.getDelaunayTopology(), nullptr);
        EXPECT_EQ((repair.getDelaunayTopology()->getTriangleSkeletonMode() & 0x10) != 0, iterator);
        repair.reset();
        EXPECT_EQ(repair.getDelaunayTopology(), nullptr);
        EXPECT_EQ(repair.getSrsLineCount(), 0u);
    }
}

// Two short branches from the left side meet at (5, 50), where the long
// skeleton line goes on to the right side.
struct LineRepairPairCase {
    const char* name;
    Corners first;
    Corners second;
    double branchLength;
    // The outline end of the branch that must be gone, or none.
    bool removes;
    double goneX, goneY;
    double keptX, keptY;
};

TEST(SkeletonLineRepair, PairedShortOutlineBranchesLoseTheLongerOne)
{
    OwnedGeometry square = lineRepairSquare();
    const LineRepairPairCase cases[] = {
        {"longer goes", {{0, 50}, {5, 50}}, {{0, 44}, {5, 50}}, 20.0, true, 0, 44, 0, 50},
        {"longer goes, listed first", {{0, 44}, {5, 50}}, {{0, 50}, {5, 50}}, 20.0, true, 0, 44, 0, 50},
        {"equal: the first visited goes", {{0, 53}, {5, 50}}, {{0, 47}, {5, 50}}, 20.0, true, 0, 53, 0, 47},
        {"together too long", {{0, 50}, {5, 50}}, {{0, 44}, {5, 50}}, 11.0, false, 0, 44, 0, 50},
    };
    for (const LineRepairPairCase& c : cases) {
        SkeletonLineRepair repair;
        repair.setBranchLength(c.branchLength);
        repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, c.first, 1);
        lineRepairAdd(repair, c.second, 2);
        lineRepairAdd(repair, {{5, 50}, {100, 50}}, 3);
        SkeletonRepairFrame& frame = Access::frame(repair);
        ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
        for (Algorithm::TopoArc* arc : frame.topology->getTopoArcs())
            if (arc && arc->getLayerID() == kLineRepairLineLayer && arc->getID() != 3)
                arc->setNameID(1);
        Access::markGrown(repair);
        Access::cleanUp(repair);
        EXPECT_TRUE(lineRepairArcEndsAt(*frame.topology, c.keptX, c.keptY)) << c.name;
        EXPECT_EQ(lineRepairArcEndsAt(*frame.topology, c.goneX, c.goneY), !c.removes) << c.name;
        for (std::size_t r = 0; r < repair.getResLineCount(); ++r)
            EXPECT_EQ(repair.getResLineLayerID(r), kLineRepairLineLayer) << c.name;
    }
}

// A repaired arc from the junction (50,50) to the outline whose last
// segment hooks down to (100,46): the clean-up's end adjustment, run only
// when both 0x8 and 0x4 are set, lays the end straight on to (100,50).
TEST(SkeletonLineRepair, EndAdjustmentStraightensAHookedEndOnlyWithBothModeBits)
{
    OwnedGeometry square = lineRepairSquare();
    const Corners hooked = {{50, 50}, {70, 50}, {90, 50}, {97, 50}, {100, 46}};
    const Corners straight = {{50, 50}, {70, 50}, {90, 50}, {97, 50}, {100, 50}};
    const struct {
        const char* name;
        unsigned char mode;
        const Corners& result;
    } cases[] = {
        {"the default 7", 7, hooked},
        {"0x8 without 0x4", 0x8 | 0x3, hooked},
        {"0x8 and 0x4", 0x8 | 0x4, straight},
        {"15", 15, straight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLineRepair repair;
        repair.setProcessMode(c.mode);
        repair.setBranchLength(10);
        repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, {{0, 50}, {50, 50}}, 1, false);
        lineRepairAdd(repair, hooked, 2, false);
        lineRepairAdd(repair, {{50, 50}, {50, 100}}, 3, false);
        SkeletonRepairFrame& frame = Access::frame(repair);
        ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
        for (Algorithm::TopoArc* arc : frame.topology->getTopoArcs())
            if (arc && arc->getLayerID() == kLineRepairLineLayer && arc->getID() == 2)
                arc->setNameID(1);
        Access::markGrown(repair);
        Access::cleanUp(repair);
        ASSERT_EQ(repair.getResLineCount(), 1u);
        EXPECT_EQ(repair.getResLineFID(0), 2);
        Corners got;
        for (const Geometries::Point& p : repair.getResLine(0)->getPoints())
            got.emplace_back(p.getX(), p.getY());
        EXPECT_EQ(got, c.result);
    }
}

TEST(SkeletonLineRepair, PassLoopsStopAtTheirCapAndTheLastLinesReachTheResult)
{
    OwnedGeometry square = lineRepairSquare();
    SkeletonLineRepair repair;
    repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
    lineRepairAdd(repair, {{0, 50}, {40, 50}}, 21);
    EXPECT_EQ(Access::cappedLoop(repair, {{40, 50}, {70, 50}, {100, 50}}), SkeletonLineRepair::kPassRunCap - 1);
    ASSERT_EQ(repair.getMessages().size(), 1u);
    EXPECT_EQ(repair.getMessages().front(), "pass 1 stopped after 12 runs");
    // The left line is in the topology and so in the result, with its arc's ids.
    ASSERT_EQ(repair.getResLineCount(), 1u);
    EXPECT_EQ(repair.getResLineFID(0), 21);
    EXPECT_EQ(repair.getResLineLayerID(0), kLineRepairLineLayer);
    const Geometries::LineString* line = repair.getResLine(0);
    EXPECT_TRUE(lineRepairSamePoint(line->getPoint(line->getPointsCount() - 1), 100, 50) ||
                lineRepairSamePoint(line->getPoint(0), 100, 50));
}

// A U whose notch the line runs around: any straightening leaves the U.
TEST(SkeletonLineRepair, SimplificationKeepsLinesThatWouldLeaveThePolygon)
{
    OwnedGeometry u = makePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 20}, {30, 20}, {30, 100}, {0, 100}});
    const Corners around = {{15, 100}, {15, 10}, {50, 10}, {85, 10}, {85, 100}};
    const Corners wiggly = {{0, 5}, {30, 5.2}, {50, 4.9}, {70, 5.1}, {100, 5}};
    struct Case {
        const Corners* line;
        bool simplified;
    };
    for (const Case& c : {Case{&around, false}, Case{&wiggly, true}}) {
        SkeletonLineRepair repair;
        repair.setSimplifyEpsilon(c.simplified ? 1.0 : 400.0);
        repair.setSourcePolygon(lineRepairPolygon(u), kLineRepairPolygonLayer, 1);
        SkeletonRepairFrame& frame = Access::frame(repair);
        OwnedGeometry line(makeLine(*c.line));
        const auto* input = static_cast<const Geometries::LineString*>(line.get());
        Geometries::LineString* result = Access::simplify(repair, input, c.simplified ? 1.0 : 400.0);
        EXPECT_EQ(result != nullptr, c.simplified);
        if (result) {
            EXPECT_LT(result->getPointsCount(), input->getPointsCount());
            Geometries::Geometry* owned = result;
            Geometries::GeometryFactory::destoryGeometry(owned);
        }
        // Through the clean-up: the line as a repaired arc.
        lineRepairAdd(repair, *c.line, 4, false);
        ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
        for (Algorithm::TopoArc* arc : frame.topology->getTopoArcs())
            if (arc && arc->getLayerID() == kLineRepairLineLayer)
                arc->setNameID(1);
        Access::markGrown(repair);
        Access::cleanUp(repair);
        ASSERT_EQ(repair.getResLineCount(), 1u);
        EXPECT_EQ(repair.getResLine(0)->getPointsCount() < input->getPointsCount(), c.simplified);
        EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(u), repair.getResLine(0)));
        EXPECT_EQ(repair.getResLineFID(0), 4);
    }
}

// ---- Pass 1 --------------------------------------------------------------------

struct LineRepairPass1Case {
    const char* name;
    std::vector<Corners> lines;
    // Lines of the first inner run.
    std::size_t made;
};

TEST(SkeletonLineRepair, PassOneDrawsOneLinePerUnlinkedEnd)
{
    OwnedGeometry square = lineRepairSquare();
    const LineRepairPass1Case cases[] = {
        {"closed ring: no end", {{{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}}}, 0},
        {"outline to outline: no end", {{{0, 50}, {100, 50}}}, 0},
        {"first end is an end node: one line", {{{0, 52}, {40, 51}}, {{44, 50}, {100, 50}}}, 1},
        {"first end is a start node: two lines", {{{40, 51}, {0, 52}}, {{44, 50}, {100, 50}}}, 2},
        {"no other inside arc: second stage", {{{0, 50}, {40, 50}}}, 1},
    };
    for (const LineRepairPass1Case& c : cases) {
        SkeletonLineRepair repair;
        repair.setProcessMode(1);
        repair.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lineRepairAdd(repair, c.lines[i], static_cast<int>(10 + i), false);
        {
            SkeletonLineRepair probe;
            probe.setSourcePolygon(lineRepairPolygon(square), kLineRepairPolygonLayer, 1);
            for (std::size_t i = 0; i < c.lines.size(); ++i)
                lineRepairAdd(probe, c.lines[i], static_cast<int>(10 + i), false);
            EXPECT_EQ(Access::firstPassLines(probe), c.made) << c.name;
        }
        ASSERT_TRUE(repair.process()) << c.name;
        EXPECT_EQ(repair.getResLineCount() > 0, c.made > 0) << c.name;
        for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
            EXPECT_EQ(repair.getResLineLayerID(r), kLineRepairLineLayer) << c.name;
            const int fid = repair.getResLineFID(r);
            EXPECT_TRUE(fid >= 10 && fid < 10 + static_cast<int>(c.lines.size())) << c.name;
            EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(square), repair.getResLine(r))) << c.name;
        }
    }
}

// The only inside arc the path beyond the end touches is the end's own arc,
// at the end vertex, in the triangles around it: the longest-path line stays
// (a cut at the end vertex would leave a line of no length).
TEST(SkeletonLineRepair, SecondStageKeepsTheLongestPathWhenItTouchesOnlyItsOwnEnd)
{
    OwnedGeometry strip = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 10}, {0, 10}});
    SkeletonLineRepair repair;
    repair.setProcessMode(1);
    repair.setSourcePolygon(lineRepairPolygon(strip), kLineRepairPolygonLayer, 1);
    lineRepairAdd(repair, {{0, 5}, {30, 5}}, 7);
    ASSERT_TRUE(repair.process());
    ASSERT_GE(repair.getResLineCount(), 1u);
    bool fromEnd = false;
    for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
        const Geometries::LineString* line = repair.getResLine(r);
        EXPECT_EQ(repair.getResLineFID(r), 7);
        const Geometries::Point& a = line->getPoint(0);
        const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
        if (lineRepairSamePoint(a, 30, 5))
            fromEnd = fromEnd || b.getX() > 60;
        if (lineRepairSamePoint(b, 30, 5))
            fromEnd = fromEnd || a.getX() > 60;
    }
    EXPECT_TRUE(fromEnd);
}

// A hook: the arc ends in the lower corridor, which turns up at the right
// and back left above a wall. The longest path beyond the end turns back
// (below 1.57 rad at the end), but the probe from its far end to the end
// crosses the wall: the longest-path line stays.
TEST(SkeletonLineRepair, TurningBackLineStaysWhenTheProbeLeavesThePolygon)
{
    OwnedGeometry hook = SkeletonTest::makeDensePolygon(
        {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 40}, {80, 40}, {80, 20}, {0, 20}});
    SkeletonLineRepair repair;
    repair.setSourcePolygon(lineRepairPolygon(hook), kLineRepairPolygonLayer, 1);
    lineRepairAdd(repair, {{0, 10}, {50, 10}}, 4);
    const SkeletonLineRepair::TopoArcList in = Access::prepare(repair);
    ASSERT_EQ(in.size(), 1u);
    const SkeletonLineRepair::LineList lines = Access::innerPass(repair, in);
    ASSERT_EQ(lines.size(), 1u);
    const Geometries::LineString* line = lines[0];
    EXPECT_TRUE(lineRepairSamePoint(line->getPoint(0), 50, 10, 0.0));
    const Geometries::Point far = line->getPoint(line->getPointsCount() - 1);
    EXPECT_LT(Algorithm::GeometryAlgorithm::cacAngle(Geometries::Point(50, 10), Geometries::Point(48, 10), far,
                                                     Algorithm::GeometryAlgorithm::GeoALG_ZERO),
              1.57);
    // Round the hook into the upper corridor, and inside the polygon.
    EXPECT_GE(far.getY(), 40.0) << far.getX();
    EXPECT_LT(far.getX(), 50.0) << far.getY();
    EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(hook), line));
}

// A T standing on its bar (the bar 0-100 by 0-10, the arm 45-55 up to 60)
// with a line along the bar ending near the arm. The second-stage line leaves
// the end through the fan of triangles round it: drawn straight from the end
// to where it leaves the fan, so it crosses the bar into the arm (or goes on
// along the bar) instead of winding round the end beside its own line.
TEST(SkeletonLineRepair, SecondStageLineCrossesTheFanRoundItsEnd)
{
    OwnedGeometry t = SkeletonTest::makeDensePolygon(
        {{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
    const struct {
        const char* name;
        Corners line;
        Geometries::Point next;
        bool upTheArm;
    } cases[] = {
        {"from the right, the end under the arm: across into the arm", {{100, 5}, {52, 5}}, {50, 10}, true},
        {"from the left, past the arm: on along the bar", {{0, 5}, {54, 5}}, {59.4565, 5}, false},
        {"from the left, before the arm: straight on already", {{0, 5}, {44, 5}}, {50, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLineRepair repair;
        repair.setProcessMode(1);
        repair.setSourcePolygon(lineRepairPolygon(t), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, c.line, 5);
        const SkeletonLineRepair::LineList lines = Access::innerPass(repair, Access::prepare(repair));
        ASSERT_EQ(lines.size(), 1u);
        const Geometries::LineString* line = lines[0];
        ASSERT_GE(line->getPointsCount(), 3u);
        EXPECT_TRUE(lineRepairSamePoint(line->getPoint(0), c.line.back().first, c.line.back().second, 0.0));
        EXPECT_TRUE(lineRepairSamePoint(line->getPoint(1), c.next.getX(), c.next.getY(), 1e-4));
        // Never back beside its own line: near the end every point lies on
        // or above the bar's middle line.
        for (std::size_t i = 1; i < line->getPointsCount(); ++i) {
            if (Algorithm::GeometryAlgorithm::cacPtDist(line->getPoint(0), line->getPoint(i), true) < 10.0) {
                EXPECT_GE(line->getPoint(i).getY(), 5.0) << i;
            }
        }
        const Geometries::Point& far = line->getPoint(line->getPointsCount() - 1);
        EXPECT_EQ(far.getY() > 55.0, c.upTheArm) << far.getX() << " " << far.getY();
        EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(t), line));
    }
}

// A bar with a leg leaning back up-left from its right end; the arc ends at
// (85,10) under the leg. The longest path beyond the end climbs the leg and
// so turns back (below 1.57 rad at the end), and the straight probe from the
// leg's top to the end stays inside: the shortest tree line, to the bar's
// right end, is strictly shorter and replaces it.
TEST(SkeletonLineRepair, TurningBackLineIsReplacedByTheShorterLineWhenTheProbeIsInside)
{
    OwnedGeometry leg = SkeletonTest::makeDensePolygon(
        {{0, 0}, {100, 0}, {100, 20}, {50, 100}, {30, 100}, {75, 20}, {0, 20}});
    const Geometries::Point end(85, 10);
    const Geometries::Point f(84, 10);
    auto make = [&](SkeletonLineRepair& repair) {
        repair.setProcessMode(1);
        repair.setSourcePolygon(lineRepairPolygon(leg), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, {{0, 10}, {85, 10}}, 4);
        return Access::prepare(repair);
    };
    {
        SkeletonLineRepair probe;
        make(probe);
        Algorithm::DelaunayTopology* triangulation = probe.getDelaunayTopology();
        Algorithm::TriTopoPolygon* start = Paths::findStartTriangle(triangulation, true, end, f);
        ASSERT_NE(start, nullptr);
        Paths::TriangleList path;
        OwnedGeometry longest(Paths::extractLongestTreeLine(triangulation, start, end, path, f, nullptr));
        ASSERT_TRUE(longest);
        const auto* l = static_cast<const Geometries::LineString*>(longest.get());
        const Geometries::Point h = l->getPoint(l->getPointsCount() - 1);
        EXPECT_GT(h.getY(), 95.0) << "the longest path climbs the leg";
        EXPECT_LT(Algorithm::GeometryAlgorithm::cacAngle(end, f, h, Algorithm::GeometryAlgorithm::GeoALG_ZERO), 1.57);
    }
    SkeletonLineRepair repair;
    const SkeletonLineRepair::LineList lines = Access::innerPass(repair, make(repair));
    ASSERT_EQ(lines.size(), 1u);
    const Geometries::LineString* line = lines[0];
    EXPECT_TRUE(lineRepairSamePoint(line->getPoint(0), 85, 10, 0.0));
    const Geometries::Point far = line->getPoint(line->getPointsCount() - 1);
    EXPECT_GT(far.getX(), 95.0) << far.getY();
    EXPECT_LT(far.getY(), 25.0) << far.getX();
    EXPECT_LT(line->getLength(), 30.0);
    EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(leg), line));
}

// ---- Tree paths ------------------------------------------------------------------

// The repair triangulation of a polygon with one dangling skeleton line.
struct LineRepairTriangulation {
    OwnedGeometry polygon;
    SkeletonLineRepair repair;
    LineRepairTriangulation(OwnedGeometry shape, const Corners& line) : polygon(std::move(shape))
    {
        repair.setProcessMode(0);
        repair.setSourcePolygon(lineRepairPolygon(polygon), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, line, 1);
        repair.process();
    }
    Algorithm::DelaunayTopology* triangulation() { return repair.getDelaunayTopology(); }
};

TEST(SkeletonLineRepair, TreePathsStartAtThePointAndEndWithTheStartTriangle)
{
    // A T lying on its bar: the line comes in from the left end of the bar;
    // the bar goes on 55 to the right, the stem 40 down.
    LineRepairTriangulation t(
        SkeletonTest::makeDensePolygon({{0, 40}, {100, 40}, {100, 50}, {0, 50}}), {{0, 45}, {20, 45}});
    LineRepairTriangulation tee(
        SkeletonTest::makeDensePolygon({{0, 40}, {45, 40}, {45, 0}, {55, 0}, {55, 40}, {100, 40}, {100, 50}, {0, 50}}),
        {{0, 45}, {20, 45}});
    const Geometries::Point end(20, 45);
    const Geometries::Point direction(0, 45);
    for (LineRepairTriangulation* fixture : {&t, &tee}) {
        ASSERT_NE(fixture->triangulation(), nullptr);
        Algorithm::TriTopoPolygon* start = Paths::findStartTriangle(fixture->triangulation(), true, end, direction);
        ASSERT_NE(start, nullptr);
        Paths::TriangleList longestPath;
        Paths::TriangleList shortestPath;
        Paths::MessageList messages;
        OwnedGeometry longest(
            Paths::extractLongestTreeLine(fixture->triangulation(), start, end, longestPath, direction, &messages));
        OwnedGeometry shortest(
            Paths::extractShortestTreeLine(fixture->triangulation(), end, shortestPath, direction, &messages));
        ASSERT_TRUE(longest && shortest);
        const auto* l = static_cast<const Geometries::LineString*>(longest.get());
        const auto* s = static_cast<const Geometries::LineString*>(shortest.get());
        EXPECT_TRUE(lineRepairSamePoint(l->getPoint(0), 20, 45, 0.0));
        EXPECT_TRUE(lineRepairSamePoint(s->getPoint(0), 20, 45, 0.0));
        ASSERT_FALSE(longestPath.empty());
        ASSERT_FALSE(shortestPath.empty());
        EXPECT_EQ(longestPath.back(), start);
        EXPECT_TRUE(shortestPath.back()->isInteriorPoint(end));
        EXPECT_TRUE(messages.empty());
        const Geometries::Point& farL = l->getPoint(l->getPointsCount() - 1);
        if (fixture == &tee) {
            // Longest to the bar's right end; the shortest stops short.
            EXPECT_GT(farL.getX(), 80.0);
            EXPECT_GT(l->getLength(), s->getLength());
        } else {
            EXPECT_GT(farL.getX(), 80.0);
        }
    }
}

// Two flagged triangles around the start point: the line is straight to the
// midpoint of the opposite edge that points most directly away from the
// direction point, with its end repeated under mode bit 0x10.
TEST(SkeletonLineRepair, FanAroundTheStartPointGivesAStraightLine)
{
    for (unsigned char mode : {0x00, 0x10}) {
        SkeletonTest::HandTriangulation hand;
        const int s = hand.node(0, 0);
        const int a = hand.node(10, 0);
        const int b = hand.node(0, 10);
        const int c = hand.node(-10, 5);
        Algorithm::TriTopoPolygon* first = hand.triangle(s, a, b, true, 0);
        hand.triangle(s, b, c, true, 0);
        for (const auto& pair : {std::make_pair(s, a), std::make_pair(s, b), std::make_pair(s, c)}) {
            Algorithm::TriTopoArc* spoke = hand.edge(pair.first, pair.second);
            Algorithm::TriTopoNode* atStart = spoke->getStartNode();
            (atStart->getPoint().getX() == 0 && atStart->getPoint().getY() == 0 ? atStart : spoke->getEndNode())
                ->addArcSpoke(spoke);
        }
        hand.topology()->setTriangleSkeletonMode(mode);
        Paths::TriangleList triangles;
        Paths::MessageList messages;
        OwnedGeometry line(Paths::extractLongestTreeLine(hand.topology(), first, Geometries::Point(0, 0), triangles,
                                                         Geometries::Point(0, -10), &messages));
        ASSERT_TRUE(line) << int(mode);
        const auto* l = static_cast<const Geometries::LineString*>(line.get());
        ASSERT_EQ(l->getPointsCount(), mode ? 3u : 2u);
        EXPECT_TRUE(lineRepairSamePoint(l->getPoint(0), 0, 0, 0.0));
        for (std::size_t i = 1; i < l->getPointsCount(); ++i)
            EXPECT_TRUE(lineRepairSamePoint(l->getPoint(i), -5, 7.5)) << int(mode);
        ASSERT_EQ(triangles.size(), 2u);
        EXPECT_EQ(triangles.back(), first);
    }
}

// From a triangle in the middle of a strip the tree runs both ways (its root
// is its branch node): the longer side wins the longest search, the shorter
// the shortest one.
TEST(SkeletonLineRepair, TreeFromTheMiddleOfAStripTakesTheLongerOrTheShorterSide)
{
    LineRepairTriangulation strip(SkeletonTest::makeDensePolygon({{0, 40}, {100, 40}, {100, 50}, {0, 50}}),
                                  {{0, 45}, {20, 45}});
    ASSERT_NE(strip.triangulation(), nullptr);
    const Geometries::Point point(75, 45);
    const Geometries::Point direction(75, 50);
    Algorithm::TriTopoPolygon* start = Paths::findStartTriangle(strip.triangulation(), false, point, direction);
    ASSERT_NE(start, nullptr);
    {
        // The root branches: the path lengths decide.
        Algorithm::DelaunayBinaryTree tree;
        Paths::TriangleList triangles;
        Paths::TreeNodeList branchNodes;
        OwnedGeometry unbranched(Paths::extractUnbranchedTreeLine(strip.triangulation(), start, point, triangles,
                                                                  direction, tree, branchNodes, false));
        EXPECT_FALSE(unbranched);
        EXPECT_FALSE(branchNodes.empty());
    }
    Paths::TriangleList longestPath;
    Paths::TriangleList shortestPath;
    OwnedGeometry longest(
        Paths::extractLongestTreeLine(strip.triangulation(), start, point, longestPath, direction, nullptr));
    OwnedGeometry shortest(
        Paths::extractShortestTreeLine(strip.triangulation(), point, shortestPath, direction, nullptr));
    ASSERT_TRUE(longest && shortest);
    const auto* l = static_cast<const Geometries::LineString*>(longest.get());
    const auto* s = static_cast<const Geometries::LineString*>(shortest.get());
    EXPECT_TRUE(lineRepairSamePoint(l->getPoint(0), 75, 45, 0.0));
    EXPECT_TRUE(lineRepairSamePoint(s->getPoint(0), 75, 45, 0.0));
    EXPECT_LT(l->getPoint(l->getPointsCount() - 1).getX(), 40.0);
    EXPECT_GT(s->getPoint(s->getPointsCount() - 1).getX(), 90.0);
    ASSERT_FALSE(longestPath.empty());
    EXPECT_EQ(longestPath.back(), start);
    ASSERT_FALSE(shortestPath.empty());
    EXPECT_EQ(shortestPath.back(), start);
}

TEST(SkeletonLineRepair, StartTriangleWithThreeFlaggedNeighboursIsNeverChosen)
{
    LineRepairTriangulation tee(
        SkeletonTest::makeDensePolygon({{0, 40}, {45, 40}, {45, 0}, {55, 0}, {55, 40}, {100, 40}, {100, 50}, {0, 50}}),
        {{0, 45}, {20, 45}});
    ASSERT_NE(tee.triangulation(), nullptr);
    std::size_t junctions = 0;
    for (Algorithm::TriTopoPolygon* triangle : tee.triangulation()->getTriTopoPolygons()) {
        if (!triangle || !triangle->getFlag() || triangle->getFlagedNeighborPolygonSize(true) != 3)
            continue;
        ++junctions;
        const Geometries::Point centre = triangle->getCenter();
        for (bool choose : {false, true})
            EXPECT_EQ(Paths::findStartTriangle(tee.triangulation(), choose, centre, Geometries::Point(0, 45)),
                      nullptr);
    }
    EXPECT_GT(junctions, 0u);
}

TEST(SkeletonLineRepair, MissingInnerLengthsLeaveOneMessageEachAndThePathIsStillMeasured)
{
    LineRepairTriangulation t(SkeletonTest::makeDensePolygon({{0, 40}, {100, 40}, {100, 50}, {0, 50}}), {{0, 45}, {20, 45}});
    ASSERT_NE(t.triangulation(), nullptr);
    Algorithm::TriTopoPolygon* start =
        Paths::findStartTriangle(t.triangulation(), true, Geometries::Point(20, 45), Geometries::Point(0, 45));
    ASSERT_NE(start, nullptr);
    Algorithm::DelaunayBinaryTree tree(t.triangulation());
    tree.buildDelaunayBinaryTree(start);
    ASSERT_TRUE(tree.getTriBinaryTree() && tree.getTriBinaryTree()->root);
    Algorithm::DelaunayBinaryTree::TriBinaryNodeList leaves;
    tree.getLeaveNodes(leaves, tree.getTriBinaryTree());
    Paths::TreeNodeList path;
    for (Paths::TreeNode* node : leaves) {
        Paths::TreeNodeList candidate;
        Paths::getTreePathToRoot(node, candidate);
        if (candidate.size() > path.size())
            path = candidate;
    }
    ASSERT_GE(path.size(), 4u);
    Paths::LengthMap full;
    Paths::cacTreeSkeletonLengths(tree.getTriBinaryTree()->root, full, t.triangulation()->getTriangleSkeletonMode());
    Paths::MessageList messages;
    const double measured = Paths::cacPathLength(path, Geometries::Point(20, 45), full, &messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_GT(measured, 50.0);
    Paths::LengthMap empty;
    const double partial = Paths::cacPathLength(path, Geometries::Point(20, 45), empty, &messages);
    EXPECT_EQ(messages.size(), path.size() - 2);
    for (const std::string& m : messages)
        EXPECT_EQ(m, "error in length search!");
    EXPECT_GT(partial, 0.0);
    EXPECT_LT(partial, measured);
}


// ---- Pass 2: lines reaching the polygon from outside ---------------------------

struct LineRepairPass2Run {
    std::vector<std::vector<Geometries::Point>> lines;
    std::vector<std::pair<int, int>> ids;
    bool allCovered = true;
};

// Pass 2 only, on the polygon with the inside and the outside lines (fids
// from 3 upwards in the order given).
LineRepairPass2Run lineRepairPass2(const OwnedGeometry& polygon, const std::vector<Corners>& inputs)
{
    SkeletonLineRepair repair;
    repair.setProcessMode(0x2);
    repair.setSourcePolygon(lineRepairPolygon(polygon), kLineRepairPolygonLayer, 1);
    int fid = 3;
    for (const Corners& c : inputs)
        lineRepairAdd(repair, c, fid++);
    LineRepairPass2Run run;
    EXPECT_TRUE(repair.process());
    for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
        const Geometries::LineString* line = repair.getResLine(i);
        std::vector<Geometries::Point> points;
        for (std::size_t k = 0; k < line->getPointsCount(); ++k)
            points.push_back(line->getPoint(k));
        run.lines.push_back(points);
        run.ids.emplace_back(repair.getResLineLayerID(i), repair.getResLineFID(i));
        run.allCovered = run.allCovered && lineRepairCovered(lineRepairPolygon(polygon), line);
    }
    return run;
}

// The result line holding both points (as end points, either way round).
bool lineRepairPass2Joins(const LineRepairPass2Run& run, double x0, double y0, double x1, double y1, double tol)
{
    for (const std::vector<Geometries::Point>& l : run.lines) {
        const Geometries::Point& a = l.front();
        const Geometries::Point& b = l.back();
        if ((lineRepairSamePoint(a, x0, y0, tol) && lineRepairSamePoint(b, x1, y1, tol)) ||
            (lineRepairSamePoint(b, x0, y0, tol) && lineRepairSamePoint(a, x1, y1, tol)))
            return true;
    }
    return false;
}

TEST(SkeletonLineRepair, Pass2JoinsAnOutsideLineStraightToTheNearestInsideLine)
{
    OwnedGeometry square = lineRepairSquare();
    // Two outside lines end on the outline (which they split into two arcs,
    // so each end node has three spokes).
    const LineRepairPass2Run run =
        lineRepairPass2(square, {{{20, 50}, {80, 50}}, {{50, 130}, {50, 100}}, {{40, -30}, {40, 0}}});
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_TRUE(run.allCovered);
    // Top-down: the upper node first, each line with its own input's ids.
    EXPECT_EQ(run.ids[0], std::make_pair(kLineRepairLineLayer, 4));
    EXPECT_EQ(run.ids[1], std::make_pair(kLineRepairLineLayer, 5));
    EXPECT_TRUE(lineRepairPass2Joins(run, 50, 100, 50, 50, 1e-6));
    EXPECT_TRUE(lineRepairPass2Joins(run, 40, 0, 40, 50, 1e-6));
    EXPECT_EQ(run.lines[0].size(), 2u);
    EXPECT_EQ(run.lines[1].size(), 2u);
}

TEST(SkeletonLineRepair, Pass2TakesThePathThroughTheTrianglesWhenTheLinkLeavesThePolygon)
{
    // A U: the inside line in the left arm; one outside line meets the top
    // of the right arm, where the straight link would cross the notch, one
    // the bottom, whose straight link would cross the first path line.
    OwnedGeometry u = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100},
                                              {0, 100}});
    const LineRepairPass2Run run =
        lineRepairPass2(u, {{{15, 40}, {15, 90}}, {{85, 130}, {85, 100}}, {{50, -30}, {50, 0}}});
    EXPECT_TRUE(run.allCovered);
    // The path from the right arm runs round the bottom of the U into the
    // left arm, through the triangle midpoints (split where the second line
    // joins it later).
    double lowestOfPath = 1e9;
    bool pathFromTop = false;
    std::size_t pathPieces = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.ids[i] != std::make_pair(kLineRepairLineLayer, 4))
            continue;
        ++pathPieces;
        for (const Geometries::Point& p : run.lines[i]) {
            lowestOfPath = std::min(lowestOfPath, p.getY());
            pathFromTop = pathFromTop || lineRepairSamePoint(p, 85, 100, 1e-6);
        }
    }
    EXPECT_TRUE(pathFromTop);
    EXPECT_LT(lowestOfPath, 30.0);
    EXPECT_EQ(pathPieces, 2u);
    // The bottom link was dropped in the first run (it crossed the path
    // line); the next run links it straight to the path line instead of the
    // inside line's end (15, 40).
    EXPECT_FALSE(lineRepairPass2Joins(run, 50, 0, 15, 40, 1e-6));
    EXPECT_TRUE(lineRepairPass2Joins(run, 50, 0, 50, 15, 1e-6));
    ASSERT_EQ(run.lines.size(), 3u);
}

TEST(SkeletonLineRepair, Pass2MakesNoLineWithoutACandidate)
{
    OwnedGeometry square = lineRepairSquare();
    struct Case {
        const char* name;
        std::vector<Corners> inputs;
    };
    const Case cases[] = {
        {"no outside line", {{{20, 50}, {80, 50}}}},
        // The input line runs on inside: its boundary node carries it twice.
        {"line crossing in", {{{20, 50}, {80, 50}}, {{50, 130}, {50, 70}}}},
    };
    for (const Case& c : cases) {
        const LineRepairPass2Run run = lineRepairPass2(square, c.inputs);
        EXPECT_TRUE(run.lines.empty()) << c.name;
    }
}


TEST(SkeletonLineRepair, Pass2PathLineReachesAnInsideLineAndUnflagsItsTriangles)
{
    OwnedGeometry u = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100},
                                              {0, 100}});
    for (std::uint64_t insideCount : {std::uint64_t(1), std::uint64_t(0)}) {
        SkeletonLineRepair repair;
        repair.setSourcePolygon(lineRepairPolygon(u), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, {{15, 40}, {15, 90}}, 3);
        // The outside line puts a vertex on the outline at (85, 100).
        lineRepairAdd(repair, {{85, 130}, {85, 100}}, 4);
        ASSERT_EQ(Access::prepare(repair).size(), 1u);
        const std::size_t before = Access::flaggedTriangles(repair);
        OwnedGeometry line(Access::exteriorLine(repair, Geometries::Point(85, 100), Geometries::Point(85, 130),
                                                insideCount));
        const Geometries::LineString* l = static_cast<const Geometries::LineString*>(line.get());
        if (insideCount == 0) {
            // No corner lies on an inside line (nor do the triangulation's own
            // vertices count as one): no line, no flag changed.
            EXPECT_EQ(l, nullptr);
            EXPECT_EQ(Access::flaggedTriangles(repair), before);
            continue;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(lineRepairSamePoint(l->getPoint(0), 85, 100));
        const Geometries::Point& end = l->getPoint(l->getPointsCount() - 1);
        EXPECT_NEAR(end.getX(), 15.0, 1e-9);
        EXPECT_GE(end.getY(), 40.0);
        EXPECT_LE(end.getY(), 90.0);
        EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(u), l));
        // One triangle for every midpoint, and the last one.
        EXPECT_GE(before - Access::flaggedTriangles(repair), l->getPointsCount() - 1);
    }
}

TEST(SkeletonLineRepair, Pass2HandlesCandidatesTopDownAndRightToLeft)
{
    OwnedGeometry square = lineRepairSquare();
    // Given left first (fid 4) then right (fid 5); both on the top edge.
    const LineRepairPass2Run run =
        lineRepairPass2(square, {{{20, 50}, {80, 50}}, {{30, 130}, {30, 100}}, {{70, 130}, {70, 100}}});
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.ids[0], std::make_pair(kLineRepairLineLayer, 5));
    EXPECT_EQ(run.ids[1], std::make_pair(kLineRepairLineLayer, 4));
    EXPECT_TRUE(lineRepairPass2Joins(run, 70, 100, 70, 50, 1e-6));
    EXPECT_TRUE(lineRepairPass2Joins(run, 30, 100, 30, 50, 1e-6));
}

TEST(SkeletonLineRepair, Pass2DoesNotLinkStraightToAnOutsideArcNode)
{
    OwnedGeometry square = lineRepairSquare();
    // The inside line leaves the polygon at (50, 100): the nearest inside
    // point of the candidate at (70, 100) is that outside arc's node.
    const LineRepairPass2Run run =
        lineRepairPass2(square, {{{50, 40}, {50, 130}}, {{70, 130}, {70, 100}}, {{30, -30}, {30, 0}}});
    EXPECT_TRUE(run.allCovered);
    EXPECT_FALSE(lineRepairPass2Joins(run, 70, 100, 50, 100, 1e-6));
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.ids[i] == std::make_pair(kLineRepairLineLayer, 4)) {
            EXPECT_GT(run.lines[i].size(), 2u);
        }
    }
    // The other candidate links straight (its nearest inside point is free).
    EXPECT_TRUE(lineRepairPass2Joins(run, 30, 0, 50, 40, 1e-6));
}


// Two inside lines mirrored about the candidate (their vertices, every
// 1.375, exact), so that both lie at exactly the same distance: the link
// goes to the line sorted first (higher, or further right at one height),
// as a scan over the inside lines finds it, whatever order the lines were
// given in.
TEST(SkeletonLineRepair, Pass2LinksToTheEarlierInsideLineOnATie)
{
    OwnedGeometry square = lineRepairSquare();
    struct Case {
        const char* name;
        std::vector<Corners> inputs; // the candidate's outside line third (fid 5)
        double fromX, fromY, toX, toY;
    };
    // A second outside line on the bottom edge splits the outline ring, so
    // that the candidate's node has three spokes.
    const Corners splitter{{90, -30}, {90, 0}};
    const Case cases[] = {
        {"upper and lower",
         {{{20, 20}, {42, 42}}, {{20, 80}, {42, 58}}, {{-30, 50}, {0, 50}}, splitter},
         0, 50, 25, 75},
        {"left and right",
         {{{20, 80}, {42, 58}}, {{80, 80}, {58, 58}}, {{50, 130}, {50, 100}}, splitter},
         50, 100, 75, 75},
    };
    for (const Case& c : cases) {
        const LineRepairPass2Run run = lineRepairPass2(square, c.inputs);
        std::size_t found = run.lines.size();
        for (std::size_t i = 0; i < run.lines.size(); ++i)
            if (run.ids[i] == std::make_pair(kLineRepairLineLayer, 5))
                found = i;
        ASSERT_LT(found, run.lines.size()) << c.name;
        const std::vector<Geometries::Point>& line = run.lines[found];
        ASSERT_EQ(line.size(), 2u) << c.name;
        EXPECT_TRUE(lineRepairSamePoint(line.front(), c.fromX, c.fromY, 1e-9)) << c.name;
        EXPECT_TRUE(lineRepairSamePoint(line.back(), c.toX, c.toY, 1e-9)) << c.name;
    }
}

TEST(SkeletonLineRepair, Pass2WithoutLinesReusesTheTriangulationAndItsUnflaggedTriangles)
{
    OwnedGeometry u = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100},
                                              {0, 100}});
    SkeletonLineRepair repair;
    repair.setSourcePolygon(lineRepairPolygon(u), kLineRepairPolygonLayer, 1);
    lineRepairAdd(repair, {{15, 40}, {15, 90}}, 3);
    lineRepairAdd(repair, {{85, 130}, {85, 100}}, 4);
    // Splits the outline, so both end nodes have three spokes; its link
    // crosses the first path line and waits for the next run.
    lineRepairAdd(repair, {{50, -30}, {50, 0}}, 5);
    ASSERT_EQ(Access::pass2Run(repair, true).size(), 1u);
    const Algorithm::DelaunayTopology* triangulation = repair.getDelaunayTopology();
    const std::set<const Algorithm::TriTopoPolygon*> unflagged = Access::unflaggedTriangles(repair);
    Access::pass2Run(repair, false);
    EXPECT_EQ(repair.getDelaunayTopology(), triangulation);
    const std::set<const Algorithm::TriTopoPolygon*> after = Access::unflaggedTriangles(repair);
    for (const Algorithm::TriTopoPolygon* t : unflagged)
        EXPECT_TRUE(after.count(t));
}

} // namespace

TEST(SkeletonLineRepair, BranchEndLinkRunsThroughTheTrianglesToAnInsideLine)
{
    OwnedGeometry u = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100},
                                              {0, 100}});
    for (std::uint64_t insideCount : {std::uint64_t(1), std::uint64_t(0)}) {
        SkeletonLineRepair repair;
        repair.setSourcePolygon(lineRepairPolygon(u), kLineRepairPolygonLayer, 1);
        lineRepairAdd(repair, {{15, 40}, {15, 90}}, 3);
        ASSERT_EQ(Access::prepare(repair).size(), 1u);
        const std::size_t before = Access::flaggedTriangles(repair);
        // From the top of the right arm round the bottom into the left one.
        OwnedGeometry line(Access::branchEndLink(repair, Geometries::Point(85, 90), insideCount));
        const Geometries::LineString* l = static_cast<const Geometries::LineString*>(line.get());
        // The link changes no flag.
        EXPECT_EQ(Access::flaggedTriangles(repair), before);
        if (insideCount == 0) {
            // No corner on an inside line anywhere: the search ends without a
            // line (the triangulation's own vertices count as none).
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr);
        ASSERT_GE(l->getPointsCount(), 3u);
        EXPECT_TRUE(lineRepairSamePoint(l->getPoint(0), 85, 90));
        const Geometries::Point& end = l->getPoint(l->getPointsCount() - 1);
        EXPECT_NEAR(end.getX(), 15.0, 1e-9);
        EXPECT_GE(end.getY(), 40.0);
        EXPECT_LE(end.getY(), 90.0);
        EXPECT_TRUE(lineRepairCovered(lineRepairPolygon(u), l));
        // It went round the bottom of the U.
        double lowest = 100;
        for (std::size_t k = 0; k < l->getPointsCount(); ++k)
            lowest = std::min(lowest, l->getPoint(k).getY());
        EXPECT_LT(lowest, 30.0);
    }
}

TEST(SkeletonLineRepair, BranchEndLinkNeedsATriangleAtThePointAndAvoidsThePath)
{
    OwnedGeometry u = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100},
                                              {0, 100}});
    SkeletonLineRepair repair;
    repair.setSourcePolygon(lineRepairPolygon(u), kLineRepairPolygonLayer, 1);
    lineRepairAdd(repair, {{15, 40}, {15, 90}}, 3);
    ASSERT_EQ(Access::prepare(repair).size(), 1u);
    // In the notch, outside the polygon: no triangle holds the point.
    OwnedGeometry line(Access::branchEndLink(repair, Geometries::Point(50, 90), 1));
    EXPECT_EQ(line.get(), nullptr);
    // The branch path fills the bottom of the U: the link does not enter it
    // and the left arm's line is out of reach.
    OwnedGeometry blocked(Access::branchEndLinkAbove(repair, Geometries::Point(85, 90), 1, 30.0));
    EXPECT_EQ(blocked.get(), nullptr);
    // Without the path the way round is open again.
    OwnedGeometry open(Access::branchEndLinkAbove(repair, Geometries::Point(85, 90), 1, -1.0));
    EXPECT_NE(open.get(), nullptr);
}

} // namespace RefineKernel
} // namespace Vel
