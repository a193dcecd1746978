/*
 * Tests the repair frame step by step, then the clip repair as a whole. A source polygon and
 * skeleton lines go in, buildTopology cuts them against each other into arcs, cacInOutPolygonArcs
 * sorts the arcs into inside, outside and outline lists, and buildTriGenerate triangulates from
 * the sorted lists. Each step needs the one before it. The clip repair takes the same input but
 * runs through process(), after which the tests read its topology and the outside arcs it reports.
 * Polygon and line arcs are told apart by their layer numbers throughout.
 */
#include <RefineKernel/Skeleton/SkeletonLineClipRepair.h>

#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;

// A copy that compiled would leave two objects claiming the same heap objects, so the build itself
// has to refuse it.
static_assert(!std::is_copy_constructible<SkeletonLineClipRepair>::value, "owns heap objects");
static_assert(!std::is_copy_assignable<SkeletonLineClipRepair>::value, "owns heap objects");
static_assert(!std::is_copy_constructible<SkeletonRepairFrame>::value, "owns heap objects");

// The two layers must differ, since the checks tell outline arcs from skeleton arcs by these
// numbers alone. An arc where a line runs along the outline carries both.
constexpr int kClipRepairPolygonLayer = 9;
constexpr int kClipRepairLineLayer = 1;

OwnedGeometry clipRepairSquare()
{
    return makePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
}

// The line made here belongs to the helper and ends with the call, so the frame must not depend on
// it afterwards. The fid comes back as the ID of every arc cut from the line, which is how the
// tests recognise their lines.
void clipRepairAddLine(SkeletonRepairFrame& frame, const Corners& corners, int fid)
{
    OwnedGeometry line(makeLine(corners));
    frame.addSkeletonLine(static_cast<Geometries::LineString*>(line.get()), kClipRepairLineLayer, fid);
}

void clipRepairAddLine(SkeletonLineClipRepair& repair, const Corners& corners, int fid)
{
    OwnedGeometry line(makeLine(corners));
    repair.addSkeletonLine(static_cast<Geometries::LineString*>(line.get()), kClipRepairLineLayer, fid);
}

// The cast is unchecked, so only geometry that came from makePolygon may be passed in.
const Geometries::Polygon* clipRepairAsPolygon(const OwnedGeometry& g)
{
    return static_cast<const Geometries::Polygon*>(g.get());
}

TEST(SkeletonRepairFrame, NullInputsAreIgnoredAndASecondPolygonReplacesTheFirst)
{
    SkeletonRepairFrame frame(false);
    frame.setSourcePolygon(nullptr, 3, 4);
    frame.addSkeletonLine(nullptr, 1, 1);
    EXPECT_EQ(frame.sourcePolygon, nullptr);
    EXPECT_TRUE(frame.srsLines.empty());
    // With neither polygon nor lines, buildTopology refuses by returning false.
    EXPECT_FALSE(frame.buildTopology(nullptr, nullptr));

    OwnedGeometry first = clipRepairSquare();
    OwnedGeometry second = makePolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    frame.setSourcePolygon(clipRepairAsPolygon(first), 3, 4);
    // Shape, layer and fid must all be replaced together; a mix of the two polygons would show in
    // one of the checks below.
    frame.setSourcePolygon(clipRepairAsPolygon(second), 5, 6);
    ASSERT_NE(frame.sourcePolygon, nullptr);
    EXPECT_EQ(frame.sourcePolygonLayerID, 5);
    EXPECT_EQ(frame.sourcePolygonFID, 6);
    EXPECT_DOUBLE_EQ(frame.sourcePolygon->getEnvelope().getMaxX(), 10.0);
    // (50,5) lies in the first square but not in the second, so a containment test still prepared
    // from the old polygon would answer true here.
    EXPECT_FALSE(frame.polygonContainsPoint(50, 5));
    EXPECT_TRUE(frame.polygonContainsPoint(5, 5));
    // No lines yet: no topology.
    EXPECT_FALSE(frame.buildTopology(nullptr, nullptr));
}

TEST(SkeletonRepairFrame, SortsArcsIntoInsideOutsideAndOutline)
{
    SkeletonRepairFrame frame(false);
    OwnedGeometry square = clipRepairSquare();
    frame.setSourcePolygon(clipRepairAsPolygon(square), kClipRepairPolygonLayer, 77);
    // Runs along the bottom edge from x 40 to 60, then up into the polygon.
    clipRepairAddLine(frame, {{20, 30}, {40, 0}, {60, 0}, {80, 30}}, 1);
    // Wholly outside; and one lying on the outline, which merges with it.
    clipRepairAddLine(frame, {{200, 50}, {300, 50}}, 2);
    // This line covers only y 20 to 40 of the right edge, so the edge is split there and the
    // shared piece is found again below by those two heights.
    clipRepairAddLine(frame, {{100, 20}, {100, 40}}, 3);
    ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
    SkeletonRepairFrame::TopoArcList in, out, outline;
    frame.cacInOutPolygonArcs(in, out, outline, nullptr);

    bool sharedStretch = false;
    for (Algorithm::TopoArc* arc : outline) {
        EXPECT_TRUE(SkeletonRepairFrame::arcHasLayer(arc, kClipRepairPolygonLayer));
        const Geometries::Envelope box = arc->getEnvelope();
        // Exact comparison works because the stretch ends at (40,0) and (60,0), which are vertices
        // of the line itself and not computed crossings.
        if (box.getMinX() == 40 && box.getMaxX() == 60 && box.getMaxY() == 0) {
            sharedStretch = true;
            EXPECT_TRUE(SkeletonRepairFrame::arcHasLayer(arc, kClipRepairLineLayer));
        }
    }
    EXPECT_TRUE(sharedStretch);
    EXPECT_EQ(in.size(), 2u);
    for (Algorithm::TopoArc* arc : in)
        EXPECT_EQ(arc->getID(), 1);
    // The IDs go into a set, so the check asks which lines have outside arcs and not how many arcs
    // each gives.
    std::set<int> outIds;
    for (Algorithm::TopoArc* arc : out)
        outIds.insert(arc->getID());
    EXPECT_EQ(outIds, (std::set<int>{2}));
    bool merged = false;
    for (Algorithm::TopoArc* arc : outline)
        merged = merged || (arc->getEnvelope().getMinY() == 20 && arc->getEnvelope().getMaxY() == 40 &&
                            SkeletonRepairFrame::arcHasLayer(arc, kClipRepairLineLayer));
    EXPECT_TRUE(merged);
    // Containment is strict: a representative point on the outline is outside.
    EXPECT_FALSE(frame.polygonContainsPoint(100, 50));
    EXPECT_TRUE(frame.polygonContainsPoint(99.999, 50));

    // A skipped layer goes into no list.
    const std::set<int> skip{kClipRepairLineLayer};
    // The same lists are passed again while still filled from the first call. They must come back
    // empty, so the method has to clear its output before it sorts. The outline list still fills,
    // because the polygon's own layer is not skipped.
    frame.cacInOutPolygonArcs(in, out, outline, &skip);
    EXPECT_TRUE(in.empty());
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(outline.empty());
}

TEST(SkeletonRepairFrame, SortsByMiddlePointHigherFirstThenFurtherRightKeepingTies)
{
    SkeletonRepairFrame frame(false);
    OwnedGeometry square = clipRepairSquare();
    frame.setSourcePolygon(clipRepairAsPolygon(square), kClipRepairPolygonLayer, 1);
    clipRepairAddLine(frame, {{10, 10}, {20, 10}}, 1);  // middle (15, 10)
    clipRepairAddLine(frame, {{10, 80}, {20, 80}}, 2);  // (15, 80)
    clipRepairAddLine(frame, {{50, 80}, {60, 80}}, 3);  // (55, 80)
    clipRepairAddLine(frame, {{40, 40}, {50, 40}}, 4);  // (45, 40)
    clipRepairAddLine(frame, {{50, 30}, {40, 50}}, 5);  // (45, 40) too
    ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
    SkeletonRepairFrame::TopoArcList in, out, outline;
    frame.cacInOutPolygonArcs(in, out, outline, nullptr);
    // Lines 4 and 5 cross at (45, 40): four arcs whose middles are not tied.
    // Test the order on arcs whose points tie exactly instead.
    SkeletonRepairFrame::TopoArcList arcs;
    // The three plain lines are picked by ID, so the order in which the inside list holds them
    // does not matter. Middles (55,80), (15,80) and (15,10) then sort as 3, 2, 1: height decides
    // first, and x decides between the two at height 80.
    for (Algorithm::TopoArc* arc : in)
        if (arc->getID() <= 3)
            arcs.push_back(arc);
    ASSERT_EQ(arcs.size(), 3u);
    SkeletonRepairFrame::sortArcsByMiddlePoint(arcs);
    EXPECT_EQ(arcs[0]->getID(), 3);
    EXPECT_EQ(arcs[1]->getID(), 2);
    EXPECT_EQ(arcs[2]->getID(), 1);

    SkeletonRepairFrame::TopoArcList tied;
    for (Algorithm::TopoArc* arc : in)
        if (arc->getID() == 4 || arc->getID() == 5)
            tied.push_back(arc);
    ASSERT_EQ(tied.size(), 4u);
    // Pieces of one straight line through (45, 40) whose middles differ;
    // an arc listed twice ties with itself and keeps its place.
    SkeletonRepairFrame::TopoArcList withTie;
    withTie.push_back(tied[0]);
    withTie.push_back(arcs[2]);
    withTie.push_back(tied[0]);
    SkeletonRepairFrame::sortArcsByMiddlePoint(withTie);
    EXPECT_EQ(withTie[2], arcs[2]);
    EXPECT_EQ(withTie[0], tied[0]);
    EXPECT_EQ(withTie[1], tied[0]);
}

// The repair triangulation's contract: no flagged triangle has two vertices
// on one inside arc, built triangles carry 0x40, and every flagged triangle
// is in exactly one group named by the index.
TEST(SkeletonRepairFrame, RepairTriangulationClearsLineTrianglesAndGroupsTheRest)
{
    SkeletonRepairFrame frame(true);
    OwnedGeometry square = clipRepairSquare();
    frame.setSourcePolygon(clipRepairAsPolygon(square), kClipRepairPolygonLayer, 1);
    // Three pieces of a skeleton whose junction is missing, and a T whose
    // junction node carries the positions of its three arcs.
    clipRepairAddLine(frame, {{10, 50}, {30, 50}}, 1);
    clipRepairAddLine(frame, {{70, 50}, {90, 50}}, 2);
    clipRepairAddLine(frame, {{50, 70}, {50, 90}}, 3);
    clipRepairAddLine(frame, {{20, 20}, {50, 20}, {80, 20}}, 4);
    clipRepairAddLine(frame, {{50, 20}, {50, 8}}, 5);
    frame.topology->setFuzzyTolerance(1e-6);
    ASSERT_TRUE(frame.buildTopology(nullptr, nullptr));
    SkeletonRepairFrame::TopoArcList in, out, outline;
    frame.cacInOutPolygonArcs(in, out, outline, nullptr);
    ASSERT_EQ(in.size(), 6u);
    SkeletonRepairFrame::sortArcsByMiddlePoint(in);
    SkeletonRepairFrame::sortArcsByMiddlePoint(outline);
    // The inside arcs must come first, with the outline arcs behind them, because in.size() is
    // passed along as the border between the two. Both lists are sorted before they are joined;
    // sorting the joined list would mix them and the border would no longer hold.
    SkeletonRepairFrame::TopoArcList listed(in);
    for (Algorithm::TopoArc* arc : outline)
        listed.push_back(arc);
    frame.buildTriGenerate(listed, in.size(), true);
    ASSERT_NE(frame.delaunayTopology, nullptr);
    EXPECT_TRUE(frame.delaunayTopology->getTriangleSkeletonMode() & 0x08);
    EXPECT_TRUE(frame.delaunayTopology->getTriangleSkeletonMode() & 0x10);

    std::size_t flagged = 0;
    bool threeArcTriangle = false;
    Algorithm::AlgorithmVectorT<double> values;
    for (Algorithm::TriTopoPolygon* t : frame.delaunayTopology->getTriTopoPolygons()) {
        // Positions from all three vertices are pooled with duplicates kept. Two vertices on the
        // inside arc at position 2 give {2, 2}, which shrinks to one value in the set further down
        // and fails the size check. A vertex on no inside arc adds nothing.
        std::multiset<double> positions;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            // The values list is reused for every vertex and copied out after each call, so the
            // call must replace its contents. Leftovers from the vertex before would look like two
            // vertices on one arc.
            frame.insidePositionsAt(t->getNode(v), 1e-6, in.size(), values);
            positions.insert(values.begin(), values.end());
        }
        // Unflagged triangles are exempt from the contract; they may well have two vertices on one
        // inside arc.
        if (!t->getFlag())
            continue;
        ++flagged;
        EXPECT_TRUE(t->getType() & 0x40);
        // Two vertices on one inside arc (an edge along it in particular)
        // never stay flagged.
        std::set<double> distinct(positions.begin(), positions.end());
        EXPECT_EQ(distinct.size(), positions.size());
        // The index and the groups are checked against each other: the index must name a valid
        // group, the triangle must occur once over all groups, and that one place must be the
        // group named.
        auto found = frame.triangleGroupIndex.find(t);
        ASSERT_NE(found, frame.triangleGroupIndex.end());
        ASSERT_LT(found->second, frame.triangleGroups.size());
        std::size_t seen = 0;
        for (const auto& group : frame.triangleGroups)
            for (Algorithm::TriTopoPolygon* member : group)
                seen += member == t;
        EXPECT_EQ(seen, 1u);
        bool inOwnGroup = false;
        for (Algorithm::TriTopoPolygon* member : frame.triangleGroups[found->second])
            inOwnGroup = inOwnGroup || member == t;
        EXPECT_TRUE(inOwnGroup);
        threeArcTriangle = threeArcTriangle || distinct.size() == 3;
    }
    EXPECT_GT(flagged, 0u);
    // Every flagged triangle was found in the index above, so equal counts also prove that the
    // index holds no unflagged one.
    EXPECT_EQ(frame.triangleGroupIndex.size(), flagged);
    // The triangle between the three free tips (30, 50), (70, 50), (50, 70)
    // keeps its flag.
    EXPECT_TRUE(threeArcTriangle);
}

// One run of the clip repair against the square: the lines get fids from 1 in the order listed,
// and bufferDistance limits how far outside a detour may reach and still be clipped, with 0
// meaning no limit.
struct ClipRepairCase {
    std::string name;
    std::vector<Corners> lines;
    double bufferDistance;
    bool clipped;           // the detour's outside arc is gone
    std::size_t remaining;  // outside arcs reported
};

// Square 0..100; a detour leaves at (100, 50) and comes back at (100, 60).
const Corners kClipRepairDetour{{10, 50}, {100, 50}, {115, 55}, {100, 60}, {10, 60}};

TEST(SkeletonLineClipRepair, ClipsDetoursAndReportsTheOutsideArcsItKeeps)
{
    // The detour reaches x 115, which is 15 beyond the edge, so buffer 20 clips it and buffer 5
    // keeps it. Apart from that limit, the outside arc must join two nodes on the outline with a
    // single inside arc at each. A free end at (150,50), a loop that never touches the polygon, or
    // a second line arriving at (100,50) each leave the outside arc in place and reported.
    const std::vector<ClipRepairCase> cases{
        {"one crossing ending outside", {{{50, 50}, {150, 50}}}, 0.0, false, 1},
        {"outside loop", {{{50, 50}, {90, 50}}, {{200, 200}, {220, 200}, {220, 220}, {200, 200}}}, 0.0, false, 1},
        {"detour clipped with buffer 0", {kClipRepairDetour}, 0.0, true, 0},
        {"detour within buffer 20 clipped", {kClipRepairDetour}, 20.0, true, 0},
        {"detour beyond buffer 5 kept", {kClipRepairDetour}, 5.0, false, 1},
        {"two inside arcs at a node", {kClipRepairDetour, {{50, 20}, {100, 50}}}, 0.0, false, 1},
    };
    for (const ClipRepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLineClipRepair repair;
        repair.setFuzzyTolerance(1e-6);
        repair.setBufferDistance(c.bufferDistance);
        OwnedGeometry square = clipRepairSquare();
        repair.setSourcePolygon(clipRepairAsPolygon(square), kClipRepairPolygonLayer, 5);
        int fid = 1;
        for (const Corners& line : c.lines)
            clipRepairAddLine(repair, line, fid++);
        // True does not mean that something was clipped: the cases that keep their outside arc
        // return it as well.
        ASSERT_TRUE(repair.process());
        EXPECT_EQ(repair.getRemainOutArcs().size(), c.remaining);
        bool outsideVertex = false;
        for (Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs()) {
            if (!arc || arc->getLayerID() != kClipRepairLineLayer)
                continue;
            // Only the right and upper sides are tested, as the lines leave the square nowhere
            // else. A vertex exactly on the edge does not count as outside.
            for (const Geometries::Point& p : arc->getLineString()->getPoints())
                outsideVertex = outsideVertex || p.getX() > 100.0 || p.getY() > 100.0;
        }
        EXPECT_EQ(outsideVertex, !c.clipped);
        if (c.clipped) {
            // Both pieces now end inside the polygon, their last segment too.
            for (Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs()) {
                if (!arc || arc->getLayerID() != kClipRepairLineLayer)
                    continue;
                const Geometries::Point& a = arc->getStartPoint();
                const Geometries::Point& b = arc->getEndPoint();
                // The comparison is strict on purpose: removing the outside arc alone would leave
                // the pieces ending on the edge at (100,50) and (100,60), and both would fail
                // here. The ends have to be drawn back into the polygon.
                EXPECT_LT(std::max(a.getX(), b.getX()), 100.0);
            }
        }
        for (Algorithm::TopoArc* arc : repair.getRemainOutArcs())
            EXPECT_NE(arc->getLayerID(), kClipRepairPolygonLayer);
    }
}

TEST(SkeletonLineClipRepair, FalseWithoutOutsideArcsAndResetKeepsTheTolerances)
{
    SkeletonLineClipRepair repair;
    EXPECT_FALSE(repair.process());
    repair.setFuzzyTolerance(0.5);
    repair.setIntersectionEpsilon(1e-7);
    repair.setRedundancyVertexTolerance(0.25);
    repair.setBufferDistance(3.0);
    OwnedGeometry square = clipRepairSquare();
    repair.setSourcePolygon(clipRepairAsPolygon(square), kClipRepairPolygonLayer, 5);
    clipRepairAddLine(repair, {{10, 50}, {90, 50}}, 1);
    // A line wholly inside leaves nothing to repair. The topology has been built by then, but the
    // triangulation is not made, so false does not mean that the object is untouched.
    EXPECT_FALSE(repair.process());
    EXPECT_GT(repair.getTopology()->getTopoArcsSize(), 0u);
    EXPECT_EQ(repair.getDelaunayTopology(), nullptr);

    // Lines may be added after a run; the next process() takes them up without a reset in between.
    clipRepairAddLine(repair, kClipRepairDetour, 2);
    EXPECT_TRUE(repair.process());
    EXPECT_NE(repair.getDelaunayTopology(), nullptr);
    repair.reset();
    EXPECT_EQ(repair.getDelaunayTopology(), nullptr);
    EXPECT_EQ(repair.getTopology()->getTopoArcsSize(), 0u);
    EXPECT_TRUE(repair.getRemainOutArcs().empty());
    EXPECT_DOUBLE_EQ(repair.getTopology()->getFuzzyTolerance(), 0.5);
    EXPECT_DOUBLE_EQ(repair.getTopology()->getIntersectionEpsilon(), 1e-7);
    EXPECT_DOUBLE_EQ(repair.getBufferDistance(), 3.0);
    // The reset dropped the polygon and the lines along with the results, so there is nothing to
    // process until both are given again.
    EXPECT_FALSE(repair.process());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
