#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "Skeleton/SkeletonLineRepair/TreePathLines.h"
#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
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
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Runs the pieces of pass 4 on the object's own lists.
class SkeletonLineRepairPass4TestAccess {
public:
    typedef SkeletonLineRepair::StartTriangleList StartList;
    static SkeletonRepairFrame& frame(SkeletonLineRepair& r) { return *r.m_frame; }
    // The topology and the repair triangulation as process builds them.
    static bool prepare(SkeletonLineRepair& r)
    {
        if (!r.m_frame->buildTopology(nullptr, nullptr))
            return false;
        r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
        SkeletonLineRepair::TopoArcList all = r.m_inArcs;
        all.insert(all.end(), r.m_outlineArcs.begin(), r.m_outlineArcs.end());
        r.m_frame->buildTriGenerate(all, r.m_inArcs.size(), true);
        return r.m_frame->delaunayTopology != nullptr;
    }
    static const SkeletonLineRepair::TopoArcList& inArcs(SkeletonLineRepair& r) { return r.m_inArcs; }
    static SkeletonLineRepair::LineList& lines(SkeletonLineRepair& r) { return r.m_lines; }
    static SkeletonLineRepair::IdPairList& lineIDs(SkeletonLineRepair& r) { return r.m_lineIDs; }
    static void preStep(SkeletonLineRepair& r) { r.preProcessBranchTriangle(r.m_lines, r.m_lineIDs, r.m_inArcs); }
    static StartList startList(SkeletonLineRepair& r)
    {
        return r.collectStartTriangles(r.m_inArcs.size());
    }
    static bool run(SkeletonLineRepair& r)
    {
        return r.process4(r.m_lines, r.m_lineIDs, r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
    }
    static std::size_t resultCount(SkeletonLineRepair& r) { return r.m_resLines.size(); }
};

namespace {

using SkeletonTest::Corners;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;
using Pass4Access = SkeletonLineRepairPass4TestAccess;
namespace Pass4Paths = SkeletonTreePaths;

constexpr int kPass4PolygonLayer = 9;
constexpr int kPass4LineLayer = 5;

const Geometries::Polygon* pass4Polygon(const OwnedGeometry& g)
{
    return static_cast<const Geometries::Polygon*>(g.get());
}

void pass4Add(SkeletonLineRepair& repair, const Corners& corners, int fid, bool dense = true)
{
    OwnedGeometry line(makeLine(dense ? SkeletonTest::densify(corners) : corners));
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(line.get()), kPass4LineLayer, fid);
}

// A strip whose outline has vertices only at the corners and halfway along
// both long sides; two inside lines on its middle line leave a gap between
// leftEnd and 100 - leftEnd.
OwnedGeometry pass4Strip()
{
    return makePolygon({{0, 0}, {50, 0}, {100, 0}, {100, 10}, {50, 10}, {0, 10}});
}

void pass4AddGapLines(SkeletonLineRepair& repair, double leftStart, double leftEnd, int leftFid, int rightFid)
{
    pass4Add(repair, {{leftStart, 5}, {leftEnd, 5}}, leftFid);
    pass4Add(repair, {{100 - leftEnd, 5}, {100 - leftStart, 5}}, rightFid);
}

bool pass4Same(const Geometries::Point& p, double x, double y, double tol = 1e-9)
{
    return std::fabs(p.getX() - x) <= tol && std::fabs(p.getY() - y) <= tol;
}

// Whether the line runs from one point to the other (either way round).
bool pass4Joins(const Geometries::LineString* line, double x0, double y0, double x1, double y1)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    const Geometries::Point& a = line->getPoint(0);
    const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
    return (pass4Same(a, x0, y0) && pass4Same(b, x1, y1)) || (pass4Same(a, x1, y1) && pass4Same(b, x0, y0));
}

// The triangulation vertex at the point, or null.
const Algorithm::TriTopoNode* pass4NodeAt(SkeletonLineRepair& repair, double x, double y)
{
    for (const Algorithm::TriTopoPolygon* t : Pass4Access::frame(repair).delaunayTopology->getTriTopoPolygons())
        for (unsigned long long v = 0; t && v < t->getNodesSize(); ++v)
            if (pass4Same(t->getNode(v)->getPoint(), x, y))
                return t->getNode(v);
    return nullptr;
}

bool pass4TouchesLine(SkeletonLineRepair& repair, const Algorithm::TriTopoPolygon* t)
{
    SkeletonRepairFrame& frame = Pass4Access::frame(repair);
    const double bound = static_cast<double>(Pass4Access::inArcs(repair).size());
    for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
        if (Pass4Paths::hasAttributeLessThan(t->getNode(v), bound, frame.triangleGenerate))
            return true;
    return false;
}

bool pass4HasCorner(const Algorithm::TriTopoPolygon* t, double x, double y)
{
    for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
        if (pass4Same(t->getNode(v)->getPoint(), x, y))
            return true;
    return false;
}

// An L: a bar along the bottom and one up the left side, the reflex corner
// at (20, 20).
OwnedGeometry pass4LShape()
{
    return SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}});
}

// ---- Pre-step ------------------------------------------------------------------

TEST(SkeletonLineRepairPass4, PreStepJoinsInsideArcsFacingEachOtherAcrossTwoTriangles)
{
    struct Case {
        const char* name;
        double leftEnd;     // the gap runs from here to 100 - leftEnd
        int leftFid, rightFid;
        bool oneLine;       // only the left line
        bool expectLink;
    };
    // Ends 4 apart from the middle: the two triangles share the edge between
    // the ends. Ends 6 apart: they share the edge between the outline
    // vertices, and the link runs between their outer corners.
    const Case cases[] = {
        {"shared edge on the ends", 46, 3, 4, false, true},
        {"shared edge on the ends, ids swapped", 46, 4, 3, false, true},
        {"outer corners", 44, 3, 4, false, true},
        {"outer corners, ids swapped", 44, 4, 3, false, true},
        {"one line only", 44, 3, 4, true, false},
    };
    OwnedGeometry strip = pass4Strip();
    for (const Case& c : cases) {
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass4Polygon(strip), kPass4PolygonLayer, 1);
        if (c.oneLine)
            pass4Add(repair, {{5, 5}, {c.leftEnd, 5}}, c.leftFid);
        else
            pass4AddGapLines(repair, 5, c.leftEnd, c.leftFid, c.rightFid);
        ASSERT_TRUE(Pass4Access::prepare(repair)) << c.name;
        Pass4Access::preStep(repair);
        const SkeletonLineRepair::LineList& lines = Pass4Access::lines(repair);
        if (!c.expectLink) {
            EXPECT_TRUE(lines.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        ASSERT_EQ(Pass4Access::lineIDs(repair).size(), 1u) << c.name;
        EXPECT_EQ(lines[0]->getPointsCount(), 2u) << c.name;
        EXPECT_TRUE(pass4Joins(lines[0], c.leftEnd, 5, 100 - c.leftEnd, 5)) << c.name;
        // The ids of the arc the link starts on.
        const int firstFid = lines[0]->getPoint(0).getX() < 50 ? c.leftFid : c.rightFid;
        EXPECT_EQ(Pass4Access::lineIDs(repair)[0], std::make_pair(kPass4LineLayer, firstFid)) << c.name;
    }
}

TEST(SkeletonLineRepairPass4, NodeWhereAnInsideLineMeetsTheOutlineIsOnALineButNotOnlyOnLines)
{
    OwnedGeometry l = pass4LShape();
    SkeletonLineRepair repair;
    repair.setSourcePolygon(pass4Polygon(l), kPass4PolygonLayer, 1);
    const Corners line = SkeletonTest::densify({{20, 20}, {60, 10}});
    pass4Add(repair, line, 3, false);
    ASSERT_TRUE(Pass4Access::prepare(repair));
    ASSERT_EQ(Pass4Access::inArcs(repair).size(), 1u);
    const CartoKernel::TriangleGenerate* generate = Pass4Access::frame(repair).triangleGenerate;
    struct Case {
        const char* name;
        double x, y;
        bool onLine, onlyOnLines;
    };
    const Case cases[] = {
        {"line end on the outline", 20, 20, true, false},
        {"inner vertex of the line", line[1].first, line[1].second, true, true},
        {"free line end", 60, 10, true, true},
        {"outline corner", 0, 0, false, false},
        {"outline vertex", 100, 10, false, false},
    };
    for (const Case& c : cases) {
        const Algorithm::TriTopoNode* node = pass4NodeAt(repair, c.x, c.y);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(Pass4Paths::hasAttributeLessThan(node, 1.0, generate), c.onLine) << c.name;
        EXPECT_EQ(Pass4Paths::hasOnlyAttributesLessThan(node, 1.0, generate), c.onlyOnLines) << c.name;
    }
}

TEST(SkeletonLineRepairPass4, PreStepFlagsAgainTheTrianglesBesideALineEndOnTheOutline)
{
    struct Case {
        const char* name;
        double startX, startY;
        std::size_t flaggedAgain;
    };
    const Case cases[] = {
        // From the reflex corner: the fan there reaches the upright bar and
        // the bottom left corner through one triangle each.
        {"line end on the outline", 20, 20, 2},
        {"line end just inside", 21, 19, 0},
    };
    OwnedGeometry l = pass4LShape();
    for (const Case& c : cases) {
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass4Polygon(l), kPass4PolygonLayer, 1);
        pass4Add(repair, {{c.startX, c.startY}, {60, 10}}, 3);
        ASSERT_TRUE(Pass4Access::prepare(repair)) << c.name;
        Pass4Access::preStep(repair);
        // The pre-step unflags every triangle touching a line; those flagged
        // after it were flagged again.
        std::vector<const Algorithm::TriTopoPolygon*> again;
        for (const Algorithm::TriTopoPolygon* t : Pass4Access::frame(repair).delaunayTopology->getTriTopoPolygons())
            if (t->getFlag() && pass4TouchesLine(repair, t))
                again.push_back(t);
        ASSERT_EQ(again.size(), c.flaggedAgain) << c.name;
        bool upright = false, corner = false;
        for (const Algorithm::TriTopoPolygon* t : again) {
            EXPECT_TRUE(pass4HasCorner(t, 20, 20)) << c.name;
            EXPECT_NE(t->getType() & SkeletonRepairFrame::kTypeBuiltFlag, 0) << c.name;
            // Its other corners lie on the outline only.
            for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
                const Algorithm::TriTopoNode* node = t->getNode(v);
                if (!pass4Same(node->getPoint(), 20, 20)) {
                    EXPECT_FALSE(Pass4Paths::hasAttributeLessThan(node, 1.0,
                                                                  Pass4Access::frame(repair).triangleGenerate));
                }
            }
            upright = upright || t->getCenter().getY() > 20;
            corner = corner || (t->getCenter().getX() < 20 && t->getCenter().getY() < 20);
        }
        if (c.flaggedAgain) {
            EXPECT_TRUE(upright) << c.name;
            EXPECT_TRUE(corner) << c.name;
            // Flagged again, they start the branches into those arms.
            const Pass4Access::StartList starts = Pass4Access::startList(repair);
            std::size_t listed = 0;
            for (const auto& s : starts)
                listed += std::count(again.begin(), again.end(), s.first);
            EXPECT_EQ(listed, again.size()) << c.name;
        }
    }
}

// ---- Start triangles -----------------------------------------------------------

TEST(SkeletonLineRepairPass4, StartTrianglesGoTopDownAndOnOneHeightRightToLeft)
{
    // A comb: a bar with a line along it and two equal teeth; the teeth's
    // start triangles lie at one height.
    OwnedGeometry comb = SkeletonTest::makeDensePolygon({{0, 0}, {100, 0}, {100, 10}, {70, 10}, {70, 40}, {60, 40}, {60, 10},
                                            {30, 10}, {30, 40}, {20, 40}, {20, 10}, {0, 10}});
    SkeletonLineRepair repair;
    repair.setSourcePolygon(pass4Polygon(comb), kPass4PolygonLayer, 1);
    pass4Add(repair, {{2, 5}, {98, 5}}, 3);
    ASSERT_TRUE(Pass4Access::prepare(repair));
    Pass4Access::preStep(repair);
    const Pass4Access::StartList starts = Pass4Access::startList(repair);
    ASSERT_GE(starts.size(), 2u);
    // The teeth first: the right one, then the left one, though the
    // triangulation lists the left one earlier.
    const Algorithm::TriTopoPolygon* right = starts[0].first;
    const Algorithm::TriTopoPolygon* left = starts[1].first;
    EXPECT_EQ(starts[0].second.getY(), starts[1].second.getY());
    EXPECT_GT(starts[0].second.getX(), 60.0);
    EXPECT_LT(starts[0].second.getX(), 70.0);
    EXPECT_GT(starts[1].second.getX(), 20.0);
    EXPECT_LT(starts[1].second.getX(), 30.0);
    const auto& all = Pass4Access::frame(repair).delaunayTopology->getTriTopoPolygons();
    EXPECT_LT(std::find(all.begin(), all.end(), left), std::find(all.begin(), all.end(), right));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Algorithm::TriTopoPolygon* t = starts[i].first;
        EXPECT_TRUE(pass4Same(starts[i].second, t->getCenter().getX(), t->getCenter().getY()));
        // Flagged, beside a covered inside triangle on the line.
        EXPECT_TRUE(t->getFlag());
        bool besideLine = false;
        for (unsigned long long k = 0; k < t->getFlagedNeighborPolygonSize(false); ++k) {
            const Algorithm::TriTopoPolygon* u = t->getFlagedNeighborPolygon(k, false);
            besideLine = besideLine || ((u->getType() & SkeletonRepairFrame::kTypeBuiltFlag) && pass4TouchesLine(repair, u));
        }
        EXPECT_TRUE(besideLine) << i;
        if (i == 0)
            continue;
        const Geometries::Point& a = starts[i - 1].second;
        const Geometries::Point& b = starts[i].second;
        EXPECT_TRUE(a.getY() > b.getY() || (a.getY() == b.getY() && a.getX() > b.getX())) << i;
    }
}

// ---- The run -------------------------------------------------------------------

TEST(SkeletonLineRepairPass4, RunWithoutStartTriangleKeepsThePreStepLinesForTheTopology)
{
    OwnedGeometry strip = pass4Strip();
    {
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass4Polygon(strip), kPass4PolygonLayer, 1);
        pass4AddGapLines(repair, 5, 44, 3, 4);
        ASSERT_TRUE(Pass4Access::prepare(repair));
        // Every triangle touches a line: no start triangle, only the link.
        EXPECT_FALSE(Pass4Access::run(repair));
        ASSERT_EQ(Pass4Access::lines(repair).size(), 1u);
        EXPECT_TRUE(pass4Joins(Pass4Access::lines(repair)[0], 44, 5, 56, 5));
        EXPECT_EQ(Pass4Access::lineIDs(repair)[0], std::make_pair(kPass4LineLayer, 3));
        EXPECT_EQ(Pass4Access::resultCount(repair), 0u);
        // The next run puts it into the topology as a repaired arc.
        EXPECT_FALSE(Pass4Access::run(repair));
        EXPECT_TRUE(Pass4Access::lines(repair).empty());
        std::size_t links = 0;
        for (const Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs())
            if (arc && arc->getNameID() == 1 && pass4Joins(arc->getLineString(), 44, 5, 56, 5))
                ++links;
        EXPECT_EQ(links, 1u);
    }
    // Through process: the link is in the result with the ids of its arc.
    for (double start : {5.0, 0.0}) {
        SkeletonLineRepair repair;
        repair.setProcessMode(0x4);
        repair.setSourcePolygon(pass4Polygon(strip), kPass4PolygonLayer, 1);
        pass4AddGapLines(repair, start, 44, 3, 4);
        ASSERT_TRUE(repair.process());
        EXPECT_EQ(repair.getIterationCount(), 1u);
        ASSERT_EQ(repair.getResLineCount(), 1u) << start;
        EXPECT_TRUE(pass4Joins(repair.getResLine(0), 44, 5, 56, 5)) << start;
        EXPECT_EQ(repair.getResLineLayerID(0), kPass4LineLayer);
        EXPECT_EQ(repair.getResLineFID(0), 3);
    }
}

// A corridor 20 wide along its inside line with an arm 20 wide going up
// 60 from its middle.
const Corners kPass4ArmOutline = {{0, 0}, {100, 0}, {100, 20}, {60, 20}, {60, 80}, {40, 80}, {40, 20}, {0, 20}};

// Whether a result line comes within tol of the point.
bool pass4ResultReaches(const SkeletonLineRepair& repair, double x, double y, double tol)
{
    for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
        const Geometries::LineString* line = repair.getResLine(i);
        for (std::size_t k = 0; k < line->getPointsCount(); ++k)
            if (pass4Same(line->getPoint(k), x, y, tol))
                return true;
    }
    return false;
}

TEST(SkeletonLineRepairPass4, RunReportsWhetherItMadeABranch)
{
    struct Case {
        const char* name;
        bool arm;
        std::vector<Corners> lines;
        bool made;
        std::size_t lineCount;
    };
    const Case cases[] = {
        {"no start triangle, nothing to link", false, {{{0, 5}, {100, 5}}}, false, 0},
        {"no start triangle, a link", false, {{{5, 5}, {44, 5}}, {{56, 5}, {95, 5}}}, false, 1},
        {"an arm", true, {{{5, 10}, {95, 10}}}, true, 1},
    };
    for (const Case& c : cases) {
        OwnedGeometry shape = c.arm ? SkeletonTest::makeDensePolygon(kPass4ArmOutline) : pass4Strip();
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass4Polygon(shape), kPass4PolygonLayer, 1);
        int fid = 3;
        for (const Corners& l : c.lines)
            pass4Add(repair, l, fid++);
        ASSERT_TRUE(Pass4Access::prepare(repair)) << c.name;
        EXPECT_EQ(Pass4Access::run(repair), c.made) << c.name;
        const SkeletonLineRepair::LineList& lines = Pass4Access::lines(repair);
        EXPECT_GE(lines.size(), c.lineCount) << c.name;
        if (!c.made) {
            EXPECT_EQ(lines.size(), c.lineCount) << c.name;
            EXPECT_EQ(Pass4Access::resultCount(repair), 0u) << c.name;
            continue;
        }
        // The run's lines join the result, labelled with the inside arc's ids.
        EXPECT_EQ(Pass4Access::resultCount(repair), lines.size()) << c.name;
        for (const auto& id : Pass4Access::lineIDs(repair))
            EXPECT_EQ(id, std::make_pair(kPass4LineLayer, 3)) << c.name;
        bool upTheArm = false;
        for (const Geometries::LineString* l : lines)
            for (std::size_t k = 0; k < l->getPointsCount(); ++k)
                upTheArm = upTheArm || l->getPoint(k).getY() > 75;
        EXPECT_TRUE(upTheArm) << c.name;
    }
}

TEST(SkeletonLineRepairPass4, ShortBranchesGiveNoLineAndWithoutALengthEveryBranchIsKept)
{
    struct Case {
        double branchLength;
        bool arm;     // a line up to the arm's tip
        bool corners; // lines into the corridor's four corners
    };
    // The arm's branch is about 76 long with its join to the inside line,
    // about 65 without; the corner branches are about 10.
    const Case cases[] = {{0, true, true}, {60, true, false}, {70, false, false}, {200, false, false}};
    OwnedGeometry shape = SkeletonTest::makeDensePolygon(kPass4ArmOutline);
    for (const Case& c : cases) {
        SkeletonLineRepair repair;
        repair.setProcessMode(0x4);
        repair.setBranchLength(c.branchLength);
        repair.setSourcePolygon(pass4Polygon(shape), kPass4PolygonLayer, 1);
        pass4Add(repair, {{5, 10}, {95, 10}}, 3);
        ASSERT_TRUE(repair.process()) << c.branchLength;
        bool arm = false;
        for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
            const Geometries::LineString* line = repair.getResLine(i);
            for (std::size_t k = 0; k < line->getPointsCount(); ++k)
                arm = arm || line->getPoint(k).getY() > 75;
            EXPECT_EQ(repair.getResLineFID(i), 3) << c.branchLength;
        }
        EXPECT_EQ(arm, c.arm) << c.branchLength;
        for (const auto& corner : Corners{{0, 0}, {100, 0}, {100, 20}, {0, 20}})
            EXPECT_EQ(pass4ResultReaches(repair, corner.first, corner.second, 1.5), c.corners)
                << c.branchLength << " " << corner.first << " " << corner.second;
        if (!c.arm && !c.corners) {
            EXPECT_EQ(repair.getResLineCount(), 0u) << c.branchLength;
        }
    }
}

// A corridor 4 wide with arms 4 wide going up, each longer than the way
// along the corridor to the next arm and up it: every run's branch climbs
// one arm and leaves the rest of the corridor to the next run.
Corners pass4ArmsOneRunEach(int arms)
{
    const double first = 14, spacing = 8, width = 4, rise = 12;
    const double end = first + spacing * (arms - 1) + width + 8;
    Corners c{{0, 0}, {end, 0}, {end, 4}};
    for (int k = arms - 1; k >= 0; --k) {
        const double x = first + spacing * k;
        const double top = 4 + rise * (arms + 1 - k);
        c.insert(c.end(), {{x + width, 4}, {x + width, top}, {x, top}, {x, 4}});
    }
    c.push_back({0, 4});
    return c;
}

TEST(SkeletonLineRepairPass4, PassThatKeepsMakingLinesRunsTwelveTimesInAll)
{
    struct Case {
        int arms;
        std::uint64_t repeats; // runs after the first
        int reached;           // arms whose tip a result line reaches
        bool capped;           // the cap ended the pass (said in the messages)
    };
    const Case cases[] = {
        {3, 4, 3, false},
        // One arm a run: after twelve runs the last one has no branch.
        {13, SkeletonLineRepair::kPassRunCap - 1, 12, true},
    };
    for (const Case& c : cases) {
        OwnedGeometry shape = SkeletonTest::makeDensePolygon(pass4ArmsOneRunEach(c.arms), 4.0);
        SkeletonLineRepair repair;
        repair.setProcessMode(0x4);
        repair.setSourcePolygon(pass4Polygon(shape), kPass4PolygonLayer, 1);
        pass4Add(repair, {{1, 2}, {10, 2}}, 3);
        ASSERT_TRUE(repair.process()) << c.arms;
        EXPECT_EQ(repair.getIterationCount(), c.repeats) << c.arms;
        const std::vector<std::string>& messages = repair.getMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "pass 4 stopped after 12 runs"), c.capped ? 1 : 0)
            << c.arms;
        int reached = 0;
        for (int k = 0; k < c.arms; ++k) {
            const double x = 14 + 8 * k + 2;
            const double top = 4 + 12 * (c.arms + 1 - k);
            bool tip = false;
            for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
                const Geometries::LineString* line = repair.getResLine(i);
                for (std::size_t p = 0; p < line->getPointsCount(); ++p)
                    tip = tip || (std::fabs(line->getPoint(p).getX() - x) < 2 && line->getPoint(p).getY() > top - 4);
            }
            reached += tip ? 1 : 0;
            // The arms are reached in order along the corridor.
            if (!tip) {
                EXPECT_GE(k, c.reached) << c.arms;
            }
        }
        EXPECT_EQ(reached, c.reached) << c.arms;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
