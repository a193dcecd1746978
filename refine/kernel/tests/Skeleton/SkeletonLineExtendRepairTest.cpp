/*
 * Runs a repair that links and extends the dangling ends of skeleton lines inside a polygon, and
 * compares the lines it produces. A setup helper fills the repair object with settings, the
 * polygon and the lines; process() then does the work, and the result getters give each new line
 * with its layer and FID. The table cases compare lines by their two end points, in either
 * direction. The other tests cover the mark on a result's arc in the topology, failing runs and
 * reset, the point that gives a line end its direction, and the node checks on a small topology
 * built by hand.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "SkeletonTestSupport.h"

#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;

// A member-wise copy would leave two objects freeing the same heap memory, so both copy operations
// must stay unavailable.
static_assert(!std::is_copy_constructible<SkeletonLineExtendRepair>::value, "owns heap objects");
static_assert(!std::is_copy_assignable<SkeletonLineExtendRepair>::value, "owns heap objects");

// The three layers differ so that a result line's layer shows which input its ids came from.
constexpr int kExtendRepairPolygonLayer = 9;
constexpr int kExtendRepairLineLayer = 1;
constexpr int kExtendRepairRestrictLayer = 5;

// The cases fill this struct by position (lines, buffer length, mode, restrict lines), so
// reordering the fields changes what the tables mean.
struct ExtendRepairRun {
    std::vector<Corners> lines;
    double bufferLength = 10.0;
    // In the cases, 1 links facing ends, 2 extends an end to the outline, 4 takes an outside line
    // to an inside arc, 7 allows all three and 0 none.
    unsigned char mode = 7;
    std::vector<Corners> restrictLines;
};

// Polygon 0..200 x 0..100 (layer 9); lines on layer 1 with FIDs 11, 12, ...
void extendRepairSetUp(SkeletonLineExtendRepair& repair, const ExtendRepairRun& run, OwnedGeometry& polygon)
{
    // The polygon is stored in the caller's variable and so outlives this function, while the
    // lines below last only for one loop turn.
    polygon = makePolygon({{0, 0}, {200, 0}, {200, 100}, {0, 100}});
    repair.setFuzzyTolerance(1e-6);
    repair.setBufferLength(run.bufferLength);
    repair.setProcessMode(run.mode);
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(polygon.get()), kExtendRepairPolygonLayer, 3);
    int fid = 11;
    for (const Corners& corners : run.lines) {
        OwnedGeometry line(makeLine(corners));
        repair.addSkeletonLine(static_cast<Geometries::LineString*>(line.get()), kExtendRepairLineLayer, fid++);
    }
    for (const Corners& corners : run.restrictLines) {
        OwnedGeometry line(makeLine(corners));
        // FID 50 would pass the check for FIDs of at least 11, so it is the layer check that
        // catches a result carrying a restrict line's ids.
        repair.addRistrictLine(static_cast<Geometries::LineString*>(line.get()), kExtendRepairRestrictLayer, 50);
    }
}

struct ExtendRepairCase {
    std::string name;
    ExtendRepairRun run;
    // Expected result lines as (start, end) in either direction.
    std::vector<Corners> expected;
};

// A null line, or one with an inner vertex, never matches: links and extensions are expected to be
// single segments. Coordinates may differ by less than 1e-9.
bool extendRepairSameEnds(const Geometries::LineString* line, const Corners& ends)
{
    if (!line || line->getPointsCount() != 2)
        return false;
    auto at = [line](std::size_t i, const std::pair<double, double>& p) {
        return std::fabs(line->getPoint(i).getX() - p.first) < 1e-9 &&
               std::fabs(line->getPoint(i).getY() - p.second) < 1e-9;
    };
    return (at(0, ends[0]) && at(1, ends[1])) || (at(0, ends[1]) && at(1, ends[0]));
}

TEST(SkeletonLineExtendRepair, LinksAndExtendsDanglingEnds)
{
    // The numbers decide each case. Ends at x 95 and 101 are 6 apart, within the buffer of 10; 95
    // and 107 are 12 apart. The line to (150, 99) rises 49 over 49, hence 45 degrees. The end at
    // (195, 60) heads up, where the outline is 40 away, although the right edge is 5 away
    // sideways. The outside line's end at y 100 is 50 from the inside line, within 60. With the
    // restrict stretch from (200, 40) to (200, 60), the end at (195, 90) goes to (200, 50), about
    // 40.3 away, and not straight on to (200, 90).
    const std::vector<ExtendRepairCase> cases{
        {"facing ends closer than the buffer", {{{{20, 50}, {95, 50}}, {{101, 50}, {180, 50}}}, 10.0, 1, {}},
         {{{95, 50}, {101, 50}}}},
        {"facing ends farther than the buffer", {{{{20, 50}, {95, 50}}, {{107, 50}, {180, 50}}}, 10.0, 1, {}}, {}},
        {"second end 45 degrees off straight", {{{{20, 50}, {95, 50}}, {{101, 50}, {150, 99}}}, 10.0, 1, {}}, {}},
        {"buffer 0 links nothing", {{{{20, 50}, {95, 50}}, {{101, 50}, {180, 50}}}, 0.0, 7, {}}, {}},
        {"extension ends on the outline", {{{{50, 50}, {195, 50}}}, 10.0, 2, {}}, {{{195, 50}, {200, 50}}}},
        {"end pointing away from the close outline", {{{{150, 50}, {195, 50}, {195, 60}}}, 10.0, 2, {}}, {}},
        {"outside line touching the outline reaches the inside arc",
         {{{{-20, 50}, {180, 50}}, {{100, 150}, {100, 100}}}, 60.0, 4, {}},
         {{{100, 100}, {100, 50}}}},
        {"restrict stretch draws the extension to its middle",
         {{{{20, 90}, {195, 90}}}, 50.0, 2, {{{200, 40}, {200, 60}}}},
         {{{20, 90}, {0, 90}}, {{195, 90}, {200, 50}}}},
        {"process mode 0", {{{{20, 50}, {95, 50}}, {{101, 50}, {180, 50}}}, 10.0, 0, {}}, {}},
    };
    for (const ExtendRepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLineExtendRepair repair;
        OwnedGeometry polygon;
        extendRepairSetUp(repair, c.run, polygon);
        // A run that adds no line still returns true, mode 0 included; an empty result is no
        // failure.
        ASSERT_TRUE(repair.process());
        // The count together with the search below rules out extra lines, because the expected
        // lines of a case differ from each other.
        ASSERT_EQ(repair.getResLineCount(), c.expected.size());
        for (const Corners& ends : c.expected) {
            bool found = false;
            for (std::size_t i = 0; i < repair.getResLineCount(); ++i)
                found = found || extendRepairSameEnds(repair.getResLine(i), ends);
            EXPECT_TRUE(found) << ends[0].first << "," << ends[0].second << " - " << ends[1].first << ","
                               << ends[1].second;
        }
        for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
            EXPECT_EQ(repair.getResLineLayerID(i), kExtendRepairLineLayer);
            // A link lies between two source lines, and the table leaves open which of their FIDs
            // it carries.
            EXPECT_GE(repair.getResLineFID(i), 11);
        }
    }
}

TEST(SkeletonLineExtendRepair, OutsideArcExtensionCarriesTheOutsideLinesIds)
{
    SkeletonLineExtendRepair repair;
    OwnedGeometry polygon;
    // The inside line leaves through the left edge, so the outline is two
    // arcs that meet where the outside line touches it.
    extendRepairSetUp(repair, {{{{-20, 50}, {180, 50}}, {{100, 150}, {100, 100}}}, 60.0, 4, {}}, polygon);
    ASSERT_TRUE(repair.process());
    ASSERT_EQ(repair.getResLineCount(), 1u);
    // FIDs are given out from 11 in list order, so 12 is the second line, the one that comes from
    // outside.
    EXPECT_EQ(repair.getResLineFID(0), 12);
    // The extension is an arc of the topology now.
    std::size_t marked = 0;
    // Null entries in the arc list are skipped; each arc with the result bit set adds one.
    for (Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs())
        marked += arc && (arc->getFlag() & (1 << SkeletonLineExtendRepair::kResultFlagBit)) != 0;
    EXPECT_EQ(marked, 1u);
}

TEST(SkeletonLineExtendRepair, FailuresGettersAndReset)
{
    SkeletonLineExtendRepair repair;
    // On an empty repair, process() fails and the getters answer an index out of range with null
    // or -1.
    EXPECT_FALSE(repair.process());
    EXPECT_EQ(repair.getResLine(0), nullptr);
    EXPECT_EQ(repair.getResLineFID(0), -1);
    EXPECT_EQ(repair.getSrsLine(0), nullptr);
    EXPECT_EQ(repair.getSrsLineLayerID(3), -1);
    // Null lines are ignored, so the source count stays 0.
    repair.addSkeletonLine(nullptr, 1, 1);
    repair.addRistrictLine(nullptr, 1, 1);
    EXPECT_EQ(repair.getSrsLineCount(), 0u);

    OwnedGeometry polygon;
    // Wholly outside: no inside arc.
    extendRepairSetUp(repair, {{{{300, 50}, {400, 50}}}, 10.0, 7, {}}, polygon);
    // A line counts as a source line as soon as it is added, wherever it lies; that it misses the
    // polygon only shows when process() runs.
    EXPECT_EQ(repair.getSrsLineCount(), 1u);
    EXPECT_EQ(repair.getSrsLineFID(0), 11);
    EXPECT_FALSE(repair.process());
    EXPECT_EQ(repair.getResLineCount(), 0u);

    repair.setLinkAngleEpsilon(0.25);
    // Resetting drops the source lines and the arcs but keeps the settings. The topology object is
    // still there afterwards and keeps its fuzzy tolerance.
    repair.reset();
    EXPECT_EQ(repair.getSrsLineCount(), 0u);
    EXPECT_EQ(repair.getTopology()->getTopoArcsSize(), 0u);
    EXPECT_DOUBLE_EQ(repair.getBufferLength(), 10.0);
    EXPECT_DOUBLE_EQ(repair.getLinkAngleEpsilon(), 0.25);
    EXPECT_EQ(repair.getProcessMode(), 7);
    EXPECT_DOUBLE_EQ(repair.getTopology()->getFuzzyTolerance(), 1e-6);
}

// The neighbouring vertex gives the direction unless its segment is shorter than the tolerance and
// the vertex after it is at least about twice as far from the end. In the fourth case the
// distances are 1 and 1.5, and 1.5 is less than 2, so (10, 0) stays. With two vertices there is no
// other choice, however short the segment.
TEST(SkeletonLineExtendRepair, EndDirectionPointSkipsAShortEndSegment)
{
    struct DirectionCase {
        Corners line;
        bool atEnd;
        double tolerance;
        std::pair<double, double> expected;
    };
    const std::vector<DirectionCase> cases{
        {{{0, 0}, {10, 0}, {11, 0}}, true, 5.0, {0, 0}},     // end segment 1 < 5, third-to-last 10 away
        {{{0, 0}, {10, 0}, {11, 0}}, true, 0.5, {10, 0}},    // end segment not short
        {{{0, 0}, {1, 0}, {10, 0}}, false, 5.0, {10, 0}},    // at the start
        {{{9.5, 0}, {10, 0}, {11, 0}}, true, 5.0, {10, 0}},  // inner vertex not twice as far
        {{{0, 0}, {1, 0}}, true, 5.0, {0, 0}},               // two vertices: the other end
    };
    for (const DirectionCase& c : cases) {
        OwnedGeometry line(makeLine(c.line));
        // The far-off start value makes a call that writes nothing fail the comparison.
        Geometries::Point out(1e20, 1e20);
        SkeletonLineExtendRepair::getEndDirectionPoint(static_cast<Geometries::LineString*>(line.get()), c.atEnd,
                                                       c.tolerance, out);
        EXPECT_DOUBLE_EQ(out.getX(), c.expected.first);
        EXPECT_DOUBLE_EQ(out.getY(), c.expected.second);
    }
}

// Two dangles whose arcs start at one node: a common neighbour, which only
// counts as near when it lies within the limit of the first end.
TEST(SkeletonLineExtendRepair, CommonNeighbourNodesAndBlockedLinks)
{
    Algorithm::Topology* topology = Algorithm::Topology::createTopology();
    OwnedGeometry a(makeLine({{0, 0}, {10, 1}}));
    OwnedGeometry b(makeLine({{0, 0}, {10, -1}}));
    OwnedGeometry c(makeLine({{20, 5}, {30, 5}}));
    OwnedGeometry wall(makeLine({{15, -10}, {15, 10}}));
    topology->addGeometry(a.get(), 1, 1, 0, -1);
    topology->addGeometry(b.get(), 2, 1, 0, -1);
    topology->addGeometry(c.get(), 3, 1, 0, -1);
    // The checks below count on a and b sharing one node at (0, 0) after this step. The wall is
    // left out until later.
    topology->normalize();
    const Algorithm::TopoNode* tipA = nullptr;
    const Algorithm::TopoNode* tipB = nullptr;
    const Algorithm::TopoNode* tipC = nullptr;
    for (Algorithm::TopoNode* n : topology->getTopoNodes()) {
        if (!n)
            continue;
        // Exact comparison works here because the coordinates are small whole numbers, which a
        // double holds exactly.
        if (n->getPoint().getX() == 10 && n->getPoint().getY() == 1)
            tipA = n;
        if (n->getPoint().getX() == 10 && n->getPoint().getY() == -1)
            tipB = n;
        if (n->getPoint().getX() == 20)
            tipC = n;
    }
    ASSERT_TRUE(tipA && tipB && tipC);
    EXPECT_TRUE(haveCommonNeighbourNode(tipA, tipB));
    EXPECT_FALSE(haveCommonNeighbourNode(tipA, tipC));
    // The limit is a squared distance. The shared node lies at squared distance 10 * 10 + 1 * 1 =
    // 101 from the tip of a: within 121, so it is near, but beyond 81 in the next check.
    EXPECT_FALSE(SkeletonLineExtendRepair::isNotNearCommonNeighbour(tipA, tipB, 11.0 * 11.0));
    EXPECT_TRUE(SkeletonLineExtendRepair::isNotNearCommonNeighbour(tipA, tipB, 9.0 * 9.0));
    // Without a common neighbour the answer is true, however large the limit.
    EXPECT_TRUE(SkeletonLineExtendRepair::isNotNearCommonNeighbour(tipA, tipC, 1e6));

    Geometries::LineString* work = Geometries::GeometryFactory::createLineString();
    EXPECT_FALSE(isNodeLinkLineBlocked(*work, tipB, tipC, *topology));
    // The link from the tip of a back across its neighbour b's arc.
    OwnedGeometry across(makeLine({{0, -5}, {0, 5}}));
    // Only the tip of c is passed, and its arc runs from x 20 to x 30, away from this line at x 0,
    // so no crossing is found.
    EXPECT_FALSE(SkeletonLineExtendRepair::isLinkLineCrossSpokes(
        static_cast<Geometries::LineString*>(across.get()), tipC, tipC));
    // The wall stands at x 15 between y -10 and 10. The links from the tips of a and b to the tip
    // of c pass it at y 3 and y 2, so both are now blocked; the second was free before.
    topology->addGeometry(wall.get(), 4, 1, 0, -1);
    EXPECT_TRUE(isNodeLinkLineBlocked(*work, tipA, tipC, *topology));
    EXPECT_TRUE(isNodeLinkLineBlocked(*work, tipB, tipC, *topology));
    Geometries::GeometryFactory::destoryGeometry(work);
    // The topology is destroyed while the four lines added to it still exist; they are freed at
    // the end of the test.
    Algorithm::Topology::destroyTopology(topology);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
