/*
 * Checks how SkeletonLineRepair joins inside lines: by a straight link across a triangle, by
 * cutting a dangling arc back, or not at all. A case gives a fresh repair a 100 by 100 square and
 * a few lines, then calls the access class's prepare, which builds the topology and, on request,
 * the triangulation. The linking tests with triangles then replace the frame's triangle groups
 * with one hand-picked group, so the outcome hangs on that group and its flags. After link or cut,
 * the tests read the result back from the topology's arcs, comparing points, ids and the number of
 * arc ends at a point.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Reaches the linking of inside arcs and its cut-back.
class SkeletonLineRepairLinkingTestAccess {
public:
    // Hands out the repair's own frame by reference, so the triangle groups a test writes here are
    // the ones linkPolylines works on.
    static SkeletonRepairFrame& frame(SkeletonLineRepair& r) { return *r.m_frame; }
    // The topology, and with triangles the repair triangulation, as the
    // passes find them.
    static bool prepare(SkeletonLineRepair& r, bool triangles)
    {
        SkeletonRepairFrame& frame = *r.m_frame;
        // The topology has to stand before the arcs are sorted; if it can't be built, the fixture
        // is unusable and callers stop on the false.
        if (!frame.buildTopology(nullptr, nullptr))
            return false;
        if (!triangles)
            return true;
        // Arcs outside the polygon are sorted out here but not passed on: the triangulation gets
        // inside and outline arcs only.
        SkeletonLineRepair::TopoArcList inArcs, outArcs, outlineArcs;
        r.sortArcs(inArcs, outArcs, outlineArcs);
        // Inside arcs must come first, since inArcs.size() is passed along with the joined list to
        // tell where they end and the outline begins.
        SkeletonLineRepair::TopoArcList all = inArcs;
        all.insert(all.end(), outlineArcs.begin(), outlineArcs.end());
        frame.buildTriGenerate(all, inArcs.size(), true);
        // Success is judged by the triangulation being there, because the linking tests search its
        // triangles next.
        return frame.delaunayTopology != nullptr;
    }
    static bool link(SkeletonLineRepair& r) { return r.linkPolylines(); }
    // The vertex is an index into the arc's own points, so it depends on the direction in which
    // the arc is stored; the point is where the new end goes.
    static bool cut(SkeletonLineRepair& r, Algorithm::TopoArc* arc, std::uint64_t vertex,
                    const Geometries::Point& point)
    {
        return r.modifyDangleArcPoint(arc, vertex, point);
    }
};

namespace {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;
using LinkingAccess = SkeletonLineRepairLinkingTestAccess;
typedef std::pair<double, double> LinkingXY;

// The layers must differ: the polygon is registered with id 1 and the first line of a fixture also
// has fid 1, so the layer is what tells their arcs apart in linkingArcOf.
constexpr int kLinkingPolygonLayer = 9;
constexpr int kLinkingLineLayer = 5;

OwnedGeometry linkingSquare()
{
    return makePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
}

// Call this before linkingAdd. The polygon stays with the test, which keeps it beside the repair
// for the whole case.
void linkingStart(SkeletonLineRepair& repair, const OwnedGeometry& polygon)
{
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(polygon.get()), kLinkingPolygonLayer, 1);
}

void linkingAdd(SkeletonLineRepair& repair, const Corners& corners, int fid)
{
    OwnedGeometry line(makeLine(corners));
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(line.get()), kLinkingLineLayer, fid);
}

// Points from a to b every step (both ends included).
Corners linkingRun(LinkingXY a, LinkingXY b, double step)
{
    // The step is approximate, as the length is divided into a whole number of pieces. From (100,
    // 55) to (58, 70) the length is about 44.6, so a step of 5 gives 9 pieces of about 4.96. At
    // least one piece is kept, so a run shorter than the step still has both ends and the division
    // below never meets zero.
    const double length = std::hypot(b.first - a.first, b.second - a.second);
    const int pieces = std::max(1, static_cast<int>(std::lround(length / step)));
    Corners out;
    // Multiplying by k before dividing keeps whole-number grids exact: from 30 to 80 in 10 pieces,
    // k = 7 gives 30 + 350 / 10 = 65. The tests that compare points with == depend on this.
    for (int k = 0; k <= pieces; ++k)
        out.emplace_back(a.first + (b.first - a.first) * k / pieces, a.second + (b.second - a.second) * k / pieces);
    return out;
}

// Compares each axis on its own, with a tolerance far below the spacing of the fixtures' vertices,
// so two neighbouring vertices can't both match.
bool linkingAt(const Geometries::Point& p, LinkingXY xy)
{
    return std::fabs(p.getX() - xy.first) < 1e-9 && std::fabs(p.getY() - xy.second) < 1e-9;
}

// Returns the first arc with this fid, or null. A line that has been split can have several arcs
// with one fid, and a link takes over the ids of a line, so after linking this is a clear answer
// only for a line left in one piece.
Algorithm::TopoArc* linkingArcOf(SkeletonLineRepair& repair, int fid)
{
    for (Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs())
        if (arc && arc->getLayerID() == kLinkingLineLayer && arc->getID() == fid)
            return arc;
    return nullptr;
}

// Copies the coordinates out, so a list taken before a cut still holds the old shape when the arc
// has changed.
std::vector<LinkingXY> linkingPoints(const Algorithm::TopoArc* arc)
{
    std::vector<LinkingXY> out;
    const Geometries::LineString* line = arc->getLineString();
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return out;
}

// The vertex of the arc at the point, or the point count.
std::uint64_t linkingVertexAt(const Algorithm::TopoArc* arc, LinkingXY xy)
{
    // Coming back with the point count means the vertex is absent; callers test for that with a
    // less-than or an equality against the count.
    const Geometries::LineString* line = arc->getLineString();
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        if (linkingAt(line->getPoint(i), xy))
            return i;
    return line->getPointsCount();
}

// The triangle with exactly these corners.
Algorithm::TriTopoPolygon* linkingTriangle(SkeletonLineRepair& repair, const Corners& corners)
{
    for (Algorithm::TriTopoPolygon* t : repair.getDelaunayTopology()->getTriTopoPolygons()) {
        if (!t || t->getNodesSize() != 3)
            continue;
        // Each corner is compared with each node, so the order of the corners doesn't matter.
        // Three distinct corners give three hits only if each of them finds its own node; two
        // shared corners give 2 and the triangle is passed over.
        std::size_t hits = 0;
        for (const LinkingXY& c : corners)
            for (unsigned long long v = 0; v < 3; ++v)
                hits += linkingAt(t->getNode(v)->getPoint(), c) ? 1 : 0;
        if (hits == 3)
            return t;
    }
    return nullptr;
}

// The arcs ending at the point.
std::size_t linkingArcsEndingAt(SkeletonLineRepair& repair, LinkingXY xy)
{
    // Counts ends rather than arcs, so a closed arc that starts and stops at the point counts
    // twice. A free tip gives 1; a line split at the point gives 2, and 3 once another arc ends
    // there too.
    std::size_t n = 0;
    for (const Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs()) {
        if (!arc || arc->getPointsCount() < 2)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        n += linkingAt(line->getPoint(0), xy) ? 1 : 0;
        n += linkingAt(line->getPoint(line->getPointsCount() - 1), xy) ? 1 : 0;
    }
    return n;
}

// Links are recognised by name id 1. The cases that expect no link also depend on the arcs built
// from the input not having that id.
std::vector<const Algorithm::TopoArc*> linkingMadeArcs(SkeletonLineRepair& repair)
{
    std::vector<const Algorithm::TopoArc*> out;
    for (const Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs())
        if (arc && arc->getNameID() == 1)
            out.push_back(arc);
    return out;
}

// ---- Cutting a dangling arc back ------------------------------------------------

// A main line across the square and a branch up from (50, 30) to its free
// tip at (50, 80), vertices every 5: 50 long.
void linkingBranchFixture(SkeletonLineRepair& repair, const OwnedGeometry& square, bool tipFirst)
{
    // The main line has a vertex at (50, 30), so the branch meets it at an existing point.
    // tipFirst only turns the branch's point order round; the shape and its 11 vertices stay the
    // same.
    linkingStart(repair, square);
    linkingAdd(repair, linkingRun({0, 30}, {100, 30}, 10), 1);
    linkingAdd(repair, tipFirst ? linkingRun({50, 80}, {50, 30}, 5) : linkingRun({50, 30}, {50, 80}, 5), 2);
}

// One cut of the branch and whether it should be accepted. The vertex is given by its position
// because its index changes with the direction of the arc.
struct LinkingCutCase {
    const char* name;
    LinkingXY vertex; // the cut vertex, by its point
    LinkingXY to;
    bool cuts;
};

// Two limits are tried on both sides. Cutting at (50, 55) removes 25 and leaves 25, which is
// allowed, while (50, 50) would remove 30 and leave 20. The new end may lie up to 1.5 times the
// remaining length from the cut vertex: 35 * 1.5 = 52.5 passes, 52.6 doesn't. Neither end of the
// branch is accepted as a cut vertex.
TEST(SkeletonLineRepairLinking, CutBackRefusesToTakeMoreThanStaysOrToReachTooFar)
{
    OwnedGeometry square = linkingSquare();
    // Cut 15 of the 50 leaves 35 (reach up to 52.5); cut 25 leaves 25.
    const LinkingCutCase cases[] = {
        {"a short cut, a near end", {50, 65}, {60, 65}, true},
        {"end at 1.5 times what stays", {50, 65}, {50 + 52.5, 65}, true},
        {"end beyond 1.5 times what stays", {50, 65}, {50 + 52.6, 65}, false},
        {"cut exactly half", {50, 55}, {55, 55}, true},
        {"cut more than half", {50, 50}, {55, 50}, false},
        {"the tip itself", {50, 80}, {55, 80}, false},
        {"the junction end", {50, 30}, {55, 30}, false},
    };
    // Both directions are run because the part to remove lies before the cut vertex in one and
    // after it in the other: (50, 65) is index 3 with the tip first and index 7 with the tip last.
    for (bool tipFirst : {true, false}) {
        for (const LinkingCutCase& c : cases) {
            const std::string name = std::string(c.name) + (tipFirst ? ", tip first" : ", tip last");
            SkeletonLineRepair repair;
            linkingBranchFixture(repair, square, tipFirst);
            // Cutting needs the topology alone, so no triangles are built.
            ASSERT_TRUE(LinkingAccess::prepare(repair, false));
            Algorithm::TopoArc* branch = linkingArcOf(repair, 2);
            ASSERT_NE(branch, nullptr);
            ASSERT_EQ(branch->getPointsCount(), 11u) << name;
            const std::vector<LinkingXY> before = linkingPoints(branch);
            // Read from the built arc instead of from tipFirst, so the expected order follows the
            // direction the topology really stores.
            const bool tipAtStart = linkingAt(branch->getLineString()->getPoint(0), {50, 80});
            const std::uint64_t k = linkingVertexAt(branch, c.vertex);
            ASSERT_LT(k, 11u) << name;
            EXPECT_EQ(LinkingAccess::cut(repair, branch, k, Geometries::Point(c.to.first, c.to.second)), c.cuts)
                << name;
            const std::vector<LinkingXY> after = linkingPoints(branch);
            if (!c.cuts) {
                // A refused cut must leave the arc exactly as it was, not half changed.
                EXPECT_EQ(after, before) << name;
                continue;
            }
            // The tip up to the cut vertex is gone, the new end stands at its
            // side, and what stays keeps its order.
            std::vector<LinkingXY> expected;
            // Collects the kept vertices from the junction upwards. For a cut at y 65 these are y
            // 30 to 60, seven points, and the new end makes eight; the small margin keeps the cut
            // vertex itself out, since the new end replaces it.
            for (double y = 30; y < c.vertex.second - 1e-9; y += 5)
                expected.emplace_back(50, y);
            expected.push_back(c.to);
            if (tipAtStart)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(after, expected) << name;
        }
    }
}

// The arcs here have two free ends, none, or just two points. The first two are cut 10 from an end
// of a 60 long line, well within the length limits, so the refusal must come from the state of the
// ends.
TEST(SkeletonLineRepairLinking, CutBackNeedsExactlyOneDanglingEnd)
{
    OwnedGeometry square = linkingSquare();
    struct Case {
        const char* name;
        std::vector<Corners> lines; // fid 1, 2, ...
        int fid;                    // the arc to cut
        LinkingXY vertex;
    };
    const Case cases[] = {
        // Free at both ends.
        {"free-standing", {linkingRun({20, 50}, {80, 50}, 5)}, 1, {30, 50}},
        // From one junction to another.
        {"between junctions",
         {linkingRun({0, 20}, {100, 20}, 10), linkingRun({0, 80}, {100, 80}, 10), linkingRun({50, 20}, {50, 80}, 5)},
         3,
         {50, 30}},
        {"two points", {linkingRun({0, 30}, {100, 30}, 10), {{50, 30}, {50, 80}}}, 2, {50, 80}},
    };
    for (const Case& c : cases) {
        SkeletonLineRepair repair;
        linkingStart(repair, square);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            linkingAdd(repair, c.lines[i], static_cast<int>(i) + 1);
        ASSERT_TRUE(LinkingAccess::prepare(repair, false)) << c.name;
        Algorithm::TopoArc* arc = linkingArcOf(repair, c.fid);
        ASSERT_NE(arc, nullptr) << c.name;
        const std::vector<LinkingXY> before = linkingPoints(arc);
        // A fid is one more than the line's index in the case. For the two-point line the index is
        // fixed at 1, its last point, whichever way round the arc is stored.
        const std::uint64_t k = c.lines[c.fid - 1].size() == 2 ? 1 : linkingVertexAt(arc, c.vertex);
        // The new end is a mere 1 from the vertex, so distance can't be the reason for the
        // refusal.
        EXPECT_FALSE(LinkingAccess::cut(repair, arc, k, Geometries::Point(c.vertex.first + 1, c.vertex.second)))
            << c.name;
        EXPECT_EQ(linkingPoints(arc), before) << c.name;
    }
    // A null arc has to be refused even by a repair that was given no polygon and built no
    // topology.
    SkeletonLineRepair repair;
    EXPECT_FALSE(LinkingAccess::cut(repair, nullptr, 1, Geometries::Point(0, 0)));
}


// ---- Straight links across a lone triangle ------------------------------------

// Two free-standing inside lines 20 apart, their vertices staggered: the
// upper one (fid 2) at y 60 from x 20 to 80, the lower one (fid 1) at y 40
// from x 25 to 75, every 10. The topology lists the lower one first, the
// triangulation numbers the upper one first.
void linkingStripFixture(SkeletonLineRepair& repair, const OwnedGeometry& square)
{
    // The stagger of 5 puts each vertex midway between two of the other line, which fixes the
    // triangles between them: (30, 60), (40, 60) and (35, 40) form one. The lower line has 6
    // vertices, the upper one 7.
    linkingStart(repair, square);
    linkingAdd(repair, linkingRun({25, 40}, {75, 40}, 10), 1);
    linkingAdd(repair, linkingRun({20, 60}, {80, 60}, 10), 2);
}

// One triangle of the strip and the link expected from it; a and b are left at their defaults
// where no link is due.
struct LinkingLoneCase {
    const char* name;
    Corners triangle;
    bool flagged;
    bool links;
    LinkingXY a, b; // the link's ends
};

// A link must meet both lines at least three vertices in from their ends. In the triangle (35,
// 40), (45, 40), (40, 60), the first corner is the second vertex of the lower line and drops out,
// while the other two are third vertices and get the link. With (60, 60), (70, 60), (65, 40), the
// lower corner is the last but one, so there is none.
TEST(SkeletonLineRepairLinking, LoneTriangleLinksTwoArcsAwayFromTheirEnds)
{
    OwnedGeometry square = linkingSquare();
    const LinkingLoneCase cases[] = {
        {"first vertices of both arcs", {{20, 60}, {30, 60}, {25, 40}}, false, false, {}, {}},
        {"second vertex of both arcs", {{30, 60}, {40, 60}, {35, 40}}, false, false, {}, {}},
        {"third vertex of both arcs", {{35, 40}, {45, 40}, {40, 60}}, false, true, {40, 60}, {45, 40}},
        {"last two vertices of the lower arc", {{60, 60}, {70, 60}, {65, 40}}, false, false, {}, {}},
        {"third from the end of the lower arc", {{55, 40}, {65, 40}, {60, 60}}, false, true, {55, 40}, {60, 60}},
        {"still flagged", {{35, 40}, {45, 40}, {40, 60}}, true, false, {}, {}},
    };
    for (const LinkingLoneCase& c : cases) {
        SkeletonLineRepair repair;
        linkingStripFixture(repair, square);
        ASSERT_TRUE(LinkingAccess::prepare(repair, true)) << c.name;
        Algorithm::TriTopoPolygon* t = linkingTriangle(repair, c.triangle);
        ASSERT_NE(t, nullptr) << c.name;
        // The triangulation must leave this triangle unflagged by itself; the flag is then set by
        // the case, to show that a flagged triangle is passed over even where the same corners
        // would otherwise link.
        ASSERT_FALSE(t->getFlag()) << c.name << ": two corners on one line";
        t->setFlag(c.flagged);
        SkeletonRepairFrame& frame = LinkingAccess::frame(repair);
        // Dropping any groups already there leaves a group of one, which is what selects the
        // straight link.
        frame.triangleGroups.clear();
        SkeletonRepairFrame::TriangleList lone;
        lone.push_back(t);
        frame.triangleGroups.push_back(lone);
        // The link runs from the start of the triangle's edge and carries
        // the ids of the line there.
        int expectedFid = 0;
        // The two lines lie at y 60 and y 40, so the start's side of y 50 names its line. The edge
        // may run either way between a and b, so both orders are tried.
        for (unsigned long long i = 0; i < 3; ++i) {
            const Algorithm::TriTopoArc* edge = t->getArc(i);
            const Geometries::Point& s = edge->getStartNode()->getPoint();
            const Geometries::Point& e = edge->getEndNode()->getPoint();
            if ((linkingAt(s, c.a) && linkingAt(e, c.b)) || (linkingAt(s, c.b) && linkingAt(e, c.a)))
                expectedFid = s.getY() > 50 ? 2 : 1;
        }
        const std::size_t arcsBefore = repair.getTopology()->getTopoArcs().size();

        // True is expected even where no link is made, so the return value doesn't tell whether
        // something was linked; the arcs do.
        EXPECT_TRUE(LinkingAccess::link(repair)) << c.name;
        const std::vector<const Algorithm::TopoArc*> made = linkingMadeArcs(repair);
        if (!c.links) {
            EXPECT_TRUE(made.empty()) << c.name;
            EXPECT_EQ(repair.getTopology()->getTopoArcs().size(), arcsBefore) << c.name;
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << c.name;
        ASSERT_NE(expectedFid, 0) << c.name << ": no edge between the link's ends";
        const Geometries::LineString* line = made.front()->getLineString();
        ASSERT_EQ(line->getPointsCount(), 2u) << c.name;
        EXPECT_TRUE((linkingAt(line->getPoint(0), c.a) && linkingAt(line->getPoint(1), c.b)) ||
                    (linkingAt(line->getPoint(0), c.b) && linkingAt(line->getPoint(1), c.a)))
            << c.name;
        EXPECT_EQ(made.front()->getLayerID(), kLinkingLineLayer) << c.name;
        EXPECT_EQ(made.front()->getID(), expectedFid) << c.name;
        // Both lines are split where the link meets them; their free ends stay.
        EXPECT_EQ(linkingArcsEndingAt(repair, c.a), 3u) << c.name;
        // Three ends meet at each point: the two halves of the split line and the link.
        EXPECT_EQ(linkingArcsEndingAt(repair, c.b), 3u) << c.name;
        for (LinkingXY tip : {LinkingXY{20, 60}, LinkingXY{80, 60}, LinkingXY{25, 40}, LinkingXY{75, 40}})
            EXPECT_EQ(linkingArcsEndingAt(repair, tip), 1u) << c.name;
        // One more arc for each of the two split lines, and one for the link itself.
        EXPECT_EQ(repair.getTopology()->getTopoArcs().size(), arcsBefore + 3) << c.name;
    }
}

// The line starts on the right outline at (100, 50) and runs outwards, so nothing lies inside the
// square. This is the case where linkPolylines returns false, and it must leave the arcs alone.
TEST(SkeletonLineRepairLinking, NoInsideArcNoLinking)
{
    OwnedGeometry square = linkingSquare();
    SkeletonLineRepair repair;
    linkingStart(repair, square);
    linkingAdd(repair, {{100, 50}, {150, 50}}, 1);
    ASSERT_TRUE(LinkingAccess::prepare(repair, false));
    const std::size_t arcs = repair.getTopology()->getTopoArcs().size();
    EXPECT_FALSE(LinkingAccess::link(repair));
    EXPECT_EQ(repair.getTopology()->getTopoArcs().size(), arcs);
}

// ---- Cutting back across a larger group -----------------------------------------

// The branch of linkingBranchFixture (fid 2, free tip at (50, 80)) or a
// free-standing line in its place, and a V (fid 3) whose apex (58, 70)
// faces the branch, its arms running to the right outline or stopping
// short of it.
struct LinkingGroupCase {
    const char* name;
    bool branchFree; // the branch stands free of the main line
    bool vFree;      // the V's arms stop short of the outline
    bool cuts;
};

// The cut-back needs a branch with one dangling end and a facing line that is held at its ends. If
// the V floats free, or the branch is free at both ends, the group changes nothing.
TEST(SkeletonLineRepairLinking, LargerGroupCutsADanglingArcBackOntoAFixedOne)
{
    OwnedGeometry square = linkingSquare();
    const LinkingGroupCase cases[] = {
        {"dangle facing a fixed line", false, false, true},
        {"dangle facing a free line", false, true, false},
        {"free line facing a free line", true, true, false},
    };
    for (const LinkingGroupCase& c : cases) {
        SkeletonLineRepair repair;
        linkingStart(repair, square);
        linkingAdd(repair, linkingRun({0, 30}, {100, 30}, 10), 1);
        // Starting at y 40 leaves a gap of 10 to the main line, which makes the lower end free as
        // well.
        linkingAdd(repair, linkingRun({50, c.branchFree ? 40.0 : 30.0}, {50, 80}, 5), 2);
        const double armEnd = c.vFree ? 90 : 100;
        // The V is one line: up the lower arm to the apex, then out along the upper arm. The
        // second run starts at the apex too, so its first point is skipped to avoid a duplicate
        // vertex.
        Corners v = linkingRun({armEnd, 55}, {58, 70}, 5);
        const Corners upper = linkingRun({58, 70}, {armEnd, 85}, 5);
        v.insert(v.end(), upper.begin() + 1, upper.end());
        linkingAdd(repair, v, 3);
        ASSERT_TRUE(LinkingAccess::prepare(repair, true)) << c.name;

        // A group of four whose first triangle spans from the branch to the
        // apex (a lone triangle would get a straight link instead).
        Algorithm::TriTopoPolygon* span = nullptr;
        for (Algorithm::TriTopoPolygon* t : repair.getDelaunayTopology()->getTriTopoPolygons()) {
            bool branch = false, apex = false;
            // Gathers over the three nodes whether the triangle touches the branch at (50, 70) and
            // the V at its apex; the first triangle that has both is taken.
            for (unsigned long long k = 0; k < 3; ++k) {
                branch = branch || linkingAt(t->getNode(k)->getPoint(), {50, 70});
                apex = apex || linkingAt(t->getNode(k)->getPoint(), {58, 70});
            }
            if (branch && apex) {
                span = t;
                break;
            }
        }
        ASSERT_NE(span, nullptr) << c.name;
        // Cleared so that the flag can't keep this triangle out of the linking.
        span->setFlag(false);
        SkeletonRepairFrame::TriangleList group;
        group.push_back(span);
        // The other three are simply the first ones in the triangulation; they are there to bring
        // the group to four, and keep their flags.
        for (Algorithm::TriTopoPolygon* t : repair.getDelaunayTopology()->getTriTopoPolygons())
            if (t != span && group.size() < 4)
                group.push_back(t);
        SkeletonRepairFrame& frame = LinkingAccess::frame(repair);
        frame.triangleGroups.clear();
        frame.triangleGroups.push_back(group);
        // Taken before linking, because the cut changes the points of the arc itself.
        const std::vector<LinkingXY> branchBefore = linkingPoints(linkingArcOf(repair, 2));

        EXPECT_TRUE(LinkingAccess::link(repair)) << c.name;
        // Cutting back moves the end of an existing arc, so no arc marked as a link may appear,
        // not even where the cut succeeds.
        EXPECT_TRUE(linkingMadeArcs(repair).empty()) << c.name;
        if (!c.cuts) {
            ASSERT_NE(linkingArcOf(repair, 2), nullptr) << c.name;
            EXPECT_EQ(linkingPoints(linkingArcOf(repair, 2)), branchBefore) << c.name;
            EXPECT_EQ(linkingArcsEndingAt(repair, {50, 80}), 1u) << c.name;
            continue;
        }
        // The tip is gone; the branch now ends at the apex, where the V is
        // split, and keeps its vertices below the cut.
        EXPECT_EQ(linkingArcsEndingAt(repair, {50, 80}), 0u) << c.name;
        // The two halves of the V and the moved end of the branch.
        EXPECT_EQ(linkingArcsEndingAt(repair, {58, 70}), 3u) << c.name;
        const Algorithm::TopoArc* branch = linkingArcOf(repair, 2);
        ASSERT_NE(branch, nullptr) << c.name;
        const std::vector<LinkingXY> after = linkingPoints(branch);
        // Either end will do, since the direction in which the branch is stored isn't fixed by the
        // test.
        EXPECT_TRUE(after.front() == LinkingXY(58, 70) || after.back() == LinkingXY(58, 70)) << c.name;
        // The eight vertices from y 30 to 65 must survive. The one at y 75 must be gone, which
        // linkingVertexAt shows by returning the point count; y 70 is not checked.
        for (double y = 30; y <= 65; y += 5)
            EXPECT_LT(linkingVertexAt(branch, {50, y}), after.size()) << c.name << " y " << y;
        EXPECT_EQ(linkingVertexAt(branch, {50, 75}), after.size()) << c.name;
    }
}


// ---- Links along an edge of a small group ----------------------------------------

// Three free-standing lines whose ends (45, 55), (55, 55) and (50, 45) are
// the corners of one triangle; the topology lists them by fid, the
// triangulation numbers them by height, then from the right.
struct LinkingSmallGroupCase {
    const char* name;
    std::size_t others;    // triangles of the group besides the corner triangle
    bool flaggedNeighbour; // the neighbour in the group keeps its flag
    bool madeCorner;       // one corner is a vertex the triangulation made
    bool links;
};

// Groups of two or three triangles link along the edge between the corner triangle and its
// neighbour, even though the corners are the very ends of the lines, which a lone triangle would
// not link. Four triangles, a flagged member or a corner that belongs to no line each prevent it.
TEST(SkeletonLineRepairLinking, SmallGroupLinksAlongTheEdgeItShares)
{
    OwnedGeometry square = linkingSquare();
    const LinkingSmallGroupCase cases[] = {
        {"two triangles", 1, false, false, true},
        {"three triangles", 2, false, false, true},
        {"four triangles", 3, false, false, false},
        {"a flagged triangle in the group", 1, true, false, false},
        {"a corner on no line", 1, false, true, false},
    };
    // The order matters: corners[k] is the end of the line with fid k + 1, and the expected id is
    // worked out from that below.
    const LinkingXY corners[3] = {{45, 55}, {55, 55}, {50, 45}};
    for (const LinkingSmallGroupCase& c : cases) {
        SkeletonLineRepair repair;
        linkingStart(repair, square);
        linkingAdd(repair, linkingRun({20, 55}, corners[0], 5), 1);
        linkingAdd(repair, linkingRun({80, 55}, corners[1], 5), 2);
        linkingAdd(repair, linkingRun({50, 20}, corners[2], 5), 3);
        ASSERT_TRUE(LinkingAccess::prepare(repair, true)) << c.name;
        Algorithm::TriTopoPolygon* t = linkingTriangle(repair, {corners[0], corners[1], corners[2]});
        ASSERT_NE(t, nullptr) << c.name;
        // One neighbour is enough for a group of two; the larger groups ask for a second one.
        ASSERT_GE(t->getNeighborPolygonSize(), 1u + (c.others > 1 ? 1u : 0u)) << c.name;
        Algorithm::TriTopoPolygon* neighbour = t->getNeighborPolygon(0);
        SkeletonRepairFrame::TriangleList group;
        group.push_back(t);
        group.push_back(neighbour);
        // Fills up to the wanted size: with one other triangle the group is already full, with
        // three it takes two more from the triangulation.
        for (Algorithm::TriTopoPolygon* other : repair.getDelaunayTopology()->getTriTopoPolygons())
            if (group.size() < c.others + 1 && other != t && other != neighbour)
                group.push_back(other);
        for (Algorithm::TriTopoPolygon* g : group)
            g->setFlag(false);
        // Must follow the loop above, which clears the flag of the whole group, this neighbour
        // included.
        neighbour->setFlag(c.flaggedNeighbour);
        // An attribute of -1 marks the node at (50, 45) as one that comes from no input line.
        if (c.madeCorner)
            for (unsigned long long v = 0; v < 3; ++v)
                if (linkingAt(t->getNode(v)->getPoint(), corners[2]))
                    t->getNode(v)->setAttribute(-1);
        SkeletonRepairFrame& frame = LinkingAccess::frame(repair);
        frame.triangleGroups.clear();
        frame.triangleGroups.push_back(group);
        // The edge the two share, and the line at its start.
        const Algorithm::TriTopoArc* shared = nullptr;
        // Which side the first neighbour lies on is not known beforehand, so the shared edge is
        // looked up and the expectations are taken from it.
        for (unsigned long long i = 0; i < 3; ++i)
            if (neighbour->containArc(t->getArc(i)))
                shared = t->getArc(i);
        ASSERT_NE(shared, nullptr) << c.name;
        const Geometries::Point& s = shared->getStartNode()->getPoint();
        const Geometries::Point& e = shared->getEndNode()->getPoint();
        int expectedFid = 0;
        // Keeps the previous value unless the start is at this corner: a start at (55, 55) matches
        // k = 1 and gives fid 2.
        for (int k = 0; k < 3; ++k)
            expectedFid = linkingAt(s, corners[k]) ? k + 1 : expectedFid;
        const bool sharedOnLines = expectedFid != 0 && !(c.madeCorner && linkingAt(s, corners[2]));

        EXPECT_TRUE(LinkingAccess::link(repair)) << c.name;
        const std::vector<const Algorithm::TopoArc*> made = linkingMadeArcs(repair);
        if (!c.links) {
            EXPECT_TRUE(made.empty()) << c.name;
            continue;
        }
        // Checked just for the cases that link; without a known line at the edge's start the
        // expected id would mean nothing.
        ASSERT_TRUE(sharedOnLines) << c.name << ": the neighbour is not across a corner-to-corner edge";
        ASSERT_EQ(made.size(), 1u) << c.name;
        const Geometries::LineString* line = made.front()->getLineString();
        ASSERT_EQ(line->getPointsCount(), 2u) << c.name;
        const LinkingXY sXY(s.getX(), s.getY()), eXY(e.getX(), e.getY());
        EXPECT_TRUE((linkingAt(line->getPoint(0), sXY) && linkingAt(line->getPoint(1), eXY)) ||
                    (linkingAt(line->getPoint(0), eXY) && linkingAt(line->getPoint(1), sXY)))
            << c.name;
        // The link takes its id from the line at the start of the shared edge, the same rule as
        // for a lone triangle.
        EXPECT_EQ(made.front()->getID(), expectedFid) << c.name;
        EXPECT_EQ(made.front()->getLayerID(), kLinkingLineLayer) << c.name;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
