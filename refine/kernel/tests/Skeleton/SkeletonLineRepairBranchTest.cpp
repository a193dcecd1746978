#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "Skeleton/SkeletonLineRepair/TreePathLines.h"
#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "SkeletonRealDataSupport.h"
#include "SkeletonRepairData.h"
#endif

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/NearestLineSearch.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using SkeletonTest::Corners;

// The repair triangulation as the branch pass finds it, and its branch
// routine for chosen start triangles.
class SkeletonLineRepairBranchTestAccess {
public:
    typedef SkeletonLineRepair::StartTriangleList StartList;
    typedef SkeletonLineRepair::StartNodeIndex NodeIndex;
    typedef SkeletonLineRepair::StartNodeMap NodeMap;
    typedef SkeletonLineRepair::StartPositionSet DoneSet;

    static SkeletonRepairFrame& frame(SkeletonLineRepair& r) { return *r.m_frame; }
    // Builds the topology and the triangulation over the inside arcs and
    // the outline; the inside lines (the arcs' own lines).
    static SkeletonLineRepair::LineList prepare(SkeletonLineRepair& r)
    {
        SkeletonLineRepair::LineList lines;
        SkeletonRepairFrame& f = *r.m_frame;
        if (!f.buildTopology(nullptr, nullptr))
            return lines;
        r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
        SkeletonLineRepair::TopoArcList all = r.m_inArcs;
        all.insert(all.end(), r.m_outlineArcs.begin(), r.m_outlineArcs.end());
        f.buildTriGenerate(all, r.m_inArcs.size(), true);
        for (Algorithm::TopoArc* arc : r.m_inArcs)
            lines.push_back(arc->getLineString());
        return lines;
    }
    static void setBranchLength(SkeletonLineRepair& r, double length) { r.m_branchLength = length; }
    static Geometries::LineString* branch(SkeletonLineRepair& r, SkeletonLineRepair::LineList& insideLines,
                                          const StartList& starts, NodeIndex& index, const NodeMap& map,
                                          DoneSet& done, std::size_t i)
    {
        CartoKernel::NearestLineSearch nearest(insideLines);
        nearest.buildIndex();
        return r.processBranchSkeleton(starts[i].first, insideLines, nearest, starts, index, map, done, i);
    }
    static const std::vector<std::string>& messages(SkeletonLineRepair& r) { return r.m_messages; }
};

namespace {

using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;
using BranchAccess = SkeletonLineRepairBranchTestAccess;

constexpr int kBranchPolygonLayer = 9;
constexpr int kBranchLineLayer = 5;

const Geometries::Polygon* branchPolygonOf(const OwnedGeometry& g)
{
    return static_cast<const Geometries::Polygon*>(g.get());
}

void branchAddLine(SkeletonLineRepair& repair, const Corners& corners, int fid, bool dense = true)
{
    OwnedGeometry line(makeLine(dense ? SkeletonTest::densify(corners) : corners));
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(line.get()), kBranchLineLayer, fid);
}

bool branchCovered(const Geometries::Polygon* polygon, const Geometries::LineString* line)
{
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    const bool covered = GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared, line);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return covered;
}

// The working data of one run of the branch pass over the triangulation:
// the start triangles (flagged, next to an unflagged inside triangle with a
// corner on an inside line; higher centre first, then the one further
// right), one index entry per distinct corner position and the first start
// position of every corner.
struct BranchStarts {
    BranchAccess::StartList list;
    BranchAccess::NodeIndex index;
    BranchAccess::NodeMap map;
};

void branchCollectStarts(SkeletonLineRepair& repair, std::size_t insideCount, BranchStarts& out)
{
    const SkeletonRepairFrame& f = BranchAccess::frame(repair);
    const double bound = static_cast<double>(insideCount);
    // The triangles touching an inside line are no arm's.
    for (Algorithm::TriTopoPolygon* t : f.delaunayTopology->getFlagedTriTopoPolygons(true))
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
            if (SkeletonTreePaths::hasAttributeLessThan(t->getNode(v), bound, f.triangleGenerate))
                t->setFlag(false);
    for (Algorithm::TriTopoPolygon* t : f.delaunayTopology->getTriTopoPolygons()) {
        if (!t || !t->getFlag() || t->getFlagedNeighborPolygonSize(false) == 0)
            continue;
        for (unsigned long long k = 0; k < t->getFlagedNeighborPolygonSize(false); ++k) {
            const Algorithm::TriTopoPolygon* u = t->getFlagedNeighborPolygon(k, false);
            if (!u || !(u->getType() & 0x40))
                continue;
            bool onLine = false;
            for (unsigned long long v = 0; v < u->getNodesSize(); ++v)
                onLine = onLine || SkeletonTreePaths::hasAttributeLessThan(u->getNode(v), bound, f.triangleGenerate);
            if (onLine) {
                out.list.emplace_back(t, t->getCenter());
                break;
            }
        }
    }
    std::stable_sort(out.list.begin(), out.list.end(), [](const auto& a, const auto& b) {
        if (a.second.getY() != b.second.getY())
            return a.second.getY() > b.second.getY();
        return a.second.getX() > b.second.getX();
    });
    for (std::size_t i = 0; i < out.list.size(); ++i) {
        const Algorithm::TriTopoPolygon* t = out.list[i].first;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            Algorithm::TriTopoNode* node = t->getNode(v);
            const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
            bool present = false;
            for (const Algorithm::TriTopoNode* other : out.index.searchRect(at, at))
                present = present || (other->getPoint().getX() == at[0] && other->getPoint().getY() == at[1]);
            if (!present)
                out.index.insertRect(at, at, node);
            out.map.emplace(node, i);
        }
    }
}

// One polygon with its inside lines, triangulated, with the start data of
// a run.
struct BranchFixture {
    OwnedGeometry shape;
    SkeletonLineRepair repair;
    SkeletonLineRepair::LineList inside;
    BranchStarts starts;
    BranchAccess::DoneSet done;
};

// Inside lines get fids from 3 on; a dense outline or line has a vertex
// every 2.
void branchPrepare(BranchFixture& f, const Corners& outline, const std::vector<Corners>& lines,
                   double branchLength, bool dense = true, bool denseLines = true)
{
    f.shape = dense ? SkeletonTest::makeDensePolygon(outline) : makePolygon(outline);
    f.repair.setSourcePolygon(branchPolygonOf(f.shape), kBranchPolygonLayer, 1);
    f.repair.setBranchLength(branchLength);
    int fid = 3;
    for (const Corners& c : lines)
        branchAddLine(f.repair, c, fid++, denseLines);
    f.inside = BranchAccess::prepare(f.repair);
    ASSERT_EQ(f.inside.size(), lines.size());
    branchCollectStarts(f.repair, f.inside.size(), f.starts);
}

// The first start position whose centre lies in the box.
std::size_t branchStartIn(const BranchFixture& f, double x0, double y0, double x1, double y1)
{
    for (std::size_t i = 0; i < f.starts.list.size(); ++i) {
        const Geometries::Point& c = f.starts.list[i].second;
        if (c.getX() >= x0 && c.getX() <= x1 && c.getY() >= y0 && c.getY() <= y1)
            return i;
    }
    return f.starts.list.size();
}

OwnedGeometry branchRun(BranchFixture& f, std::size_t i)
{
    return OwnedGeometry(
        BranchAccess::branch(f.repair, f.inside, f.starts.list, f.starts.index, f.starts.map, f.done, i));
}

const Geometries::LineString* branchLineOf(const OwnedGeometry& g)
{
    return static_cast<const Geometries::LineString*>(g.get());
}

bool branchAt(const Geometries::Point& p, double x, double y, double tol = 1e-9)
{
    return std::fabs(p.getX() - x) <= tol && std::fabs(p.getY() - y) <= tol;
}

double branchHighest(const Geometries::LineString* l)
{
    double y = -1e9;
    for (std::size_t k = 0; k < l->getPointsCount(); ++k)
        y = std::max(y, l->getPoint(k).getY());
    return y;
}

std::size_t branchFlaggedAbove(BranchFixture& f, double height)
{
    std::size_t n = 0;
    for (const Algorithm::TriTopoPolygon* t : BranchAccess::frame(f.repair).delaunayTopology->getTriTopoPolygons())
        n += t && t->getFlag() && t->getCenter().getY() > height ? 1 : 0;
    return n;
}

// A corridor 20 wide along its inside line with an arm 20 wide going up
// 60 from its middle: the arm's own centre line is about 65 long, and
// joined to the inside line about 76.
const Corners kBranchArmOutline = {{0, 0}, {100, 0}, {100, 20}, {60, 20}, {60, 80}, {40, 80}, {40, 20}, {0, 20}};
const std::vector<Corners> kBranchArmLines = {{{5, 10}, {95, 10}}};

TEST(SkeletonLineRepairBranch, ArmShorterThanTheBranchLengthGivesNoLine)
{
    struct Case {
        double branchLength;
        bool kept;
    };
    // 70 lies below the joined line's length: the arm is measured without
    // the join to the inside line and without its last segment.
    const Case cases[] = {{0, true}, {60, true}, {70, false}, {200, false}};
    for (const Case& c : cases) {
        BranchFixture f;
        branchPrepare(f, kBranchArmOutline, kBranchArmLines, c.branchLength);
        const std::size_t arm = branchStartIn(f, 40, 15, 60, 25);
        ASSERT_LT(arm, f.starts.list.size());
        OwnedGeometry line = branchRun(f, arm);
        EXPECT_EQ(line != nullptr, c.kept) << c.branchLength;
        if (line) {
            EXPECT_GT(branchLineOf(line)->getLength(), 70.0) << c.branchLength;
        }
    }
}

TEST(SkeletonLineRepairBranch, KeptBranchRunsFromTheInsideLineToTheFarEndAndUsesItsTriangles)
{
    BranchFixture f;
    branchPrepare(f, kBranchArmOutline, kBranchArmLines, 0);
    const std::size_t arm = branchStartIn(f, 40, 15, 60, 25);
    ASSERT_LT(arm, f.starts.list.size());
    const std::size_t flaggedBefore = branchFlaggedAbove(f, 20);
    OwnedGeometry owned = branchRun(f, arm);
    const Geometries::LineString* line = branchLineOf(owned);
    ASSERT_NE(line, nullptr);
    ASSERT_GE(line->getPointsCount(), 3u);
    // From the inside line (y 10) up to the tip of the arm.
    const Geometries::Point& first = line->getPoint(0);
    EXPECT_NEAR(first.getY(), 10.0, 1e-9);
    EXPECT_GE(first.getX(), 40.0);
    EXPECT_LE(first.getX(), 60.0);
    EXPECT_GE(line->getPoint(line->getPointsCount() - 1).getY(), 75.0);
    EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line));
    // Every segment in the arm crosses a triangle of the path, which lost
    // its flag; the arm had them flagged before.
    const Algorithm::DelaunayTopology* triangulation = BranchAccess::frame(f.repair).delaunayTopology;
    std::size_t checked = 0;
    for (std::size_t k = 1; k + 1 < line->getPointsCount(); ++k) {
        const Geometries::Point a = line->getPoint(k);
        const Geometries::Point b = line->getPoint(k + 1);
        const Geometries::Point m((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        if (m.getY() <= 21)
            continue;
        for (const Algorithm::TriTopoPolygon* t :
             triangulation->getTriTopoPolygons(Geometries::Envelope(m.getX(), m.getY(), m.getX(), m.getY())))
            if (t->isInteriorPoint(m)) {
                EXPECT_FALSE(t->getFlag()) << k;
                ++checked;
            }
    }
    EXPECT_GE(checked, 40u);
    EXPECT_GE(flaggedBefore - branchFlaggedAbove(f, 20), checked);
    // The arm is used: its start triangle gives no second branch.
    EXPECT_EQ(branchRun(f, arm), nullptr);
}

TEST(SkeletonLineRepairBranch, OneTriangleArmRunsThroughTheSharedEdgeToTheCornerAcross)
{
    // A bump of one triangle on the corridor's upper side, (48, 20) (50, 24)
    // (52, 20), next to the triangles on the inside line.
    Corners outline = SkeletonTest::densify({{0, 0}, {100, 0}, {100, 20}, {52, 20}});
    const Corners rest = SkeletonTest::densify({{48, 20}, {0, 20}});
    outline.emplace_back(50, 24);
    outline.insert(outline.end(), rest.begin(), rest.end());
    for (double branchLength : {0.0, 1.0}) {
        BranchFixture f;
        branchPrepare(f, outline, kBranchArmLines, branchLength, false);
        const std::size_t bump = branchStartIn(f, 48, 20, 52, 24);
        ASSERT_LT(bump, f.starts.list.size());
        const Algorithm::TriTopoPolygon* triangle = f.starts.list[bump].first;
        OwnedGeometry owned = branchRun(f, bump);
        EXPECT_FALSE(triangle->getFlag());
        if (branchLength > 0) {
            // Nothing of the arm is left without the shared edge's midpoint.
            EXPECT_EQ(owned, nullptr);
            continue;
        }
        const Geometries::LineString* line = branchLineOf(owned);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->getPointsCount(), 3u);
        EXPECT_TRUE(branchAt(line->getPoint(0), 50, 10));
        EXPECT_TRUE(branchAt(line->getPoint(1), 50, 20));
        EXPECT_TRUE(branchAt(line->getPoint(2), 50, 24));
    }
}

// A corridor whose two inside lines leave a gap of 40, optionally with an
// arm going up from the gap.
Corners branchGapOutline(double armHeight)
{
    if (armHeight <= 0)
        return {{0, 0}, {200, 0}, {200, 20}, {0, 20}};
    return {{0, 0}, {200, 0}, {200, 20}, {110, 20}, {110, 20 + armHeight}, {90, 20 + armHeight}, {90, 20}, {0, 20}};
}
const std::vector<Corners> kBranchGapLines = {{{5, 10}, {80, 10}}, {{120, 10}, {195, 10}}};

// Every start triangle in order, as a run does; the lines crossing the gap.
std::vector<OwnedGeometry> branchGapRun(BranchFixture& f)
{
    std::vector<OwnedGeometry> gapLines;
    for (std::size_t i = 0; i < f.starts.list.size(); ++i) {
        if (f.done.count(i))
            continue;
        OwnedGeometry line = branchRun(f, i);
        if (!line)
            continue;
        bool inGap = false;
        for (std::size_t k = 0; k < branchLineOf(line)->getPointsCount(); ++k) {
            const double x = branchLineOf(line)->getPoint(k).getX();
            inGap = inGap || (x > 85 && x < 115);
        }
        if (inGap)
            gapLines.push_back(std::move(line));
    }
    return gapLines;
}

TEST(SkeletonLineRepairBranch, TwoStartTrianglesOfOneArmGiveOneBranch)
{
    BranchFixture f;
    branchPrepare(f, branchGapOutline(0), kBranchGapLines, 0);
    std::vector<std::size_t> inGap;
    for (std::size_t i = 0; i < f.starts.list.size(); ++i)
        if (f.starts.list[i].second.getX() > 80 && f.starts.list[i].second.getX() < 120)
            inGap.push_back(i);
    ASSERT_EQ(inGap.size(), 2u);
    {
        // On its own the later one would make a branch of its own.
        BranchFixture alone;
        branchPrepare(alone, branchGapOutline(0), kBranchGapLines, 0);
        EXPECT_NE(branchRun(alone, inGap[1]), nullptr);
    }
    const std::vector<OwnedGeometry> lines = branchGapRun(f);
    ASSERT_EQ(lines.size(), 1u);
    // The first one's far end landed on a corner of the other.
    EXPECT_EQ(f.done, BranchAccess::DoneSet({inGap[1]}));
    // One line across the gap, from one inside line's end to the other's.
    const Geometries::LineString* line = branchLineOf(lines[0]);
    const Geometries::Point& a = line->getPoint(0);
    const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
    EXPECT_TRUE((branchAt(a, 120, 10) && branchAt(b, 80, 10)) || (branchAt(a, 80, 10) && branchAt(b, 120, 10)));
    EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line));
}

TEST(SkeletonLineRepairBranch, LeafNextToAnotherInsideLineWinsOverEveryLongerPath)
{
    for (double armHeight : {60.0, 180.0}) {
        BranchFixture f;
        branchPrepare(f, branchGapOutline(armHeight), kBranchGapLines, 0);
        const std::size_t gap = branchStartIn(f, 100, 0, 120, 20);
        ASSERT_LT(gap, f.starts.list.size());
        {
            // Measured on length alone, the arm's path is the longest.
            BranchFixture plain;
            branchPrepare(plain, branchGapOutline(armHeight), kBranchGapLines, 0);
            const SkeletonRepairFrame& frame = BranchAccess::frame(plain.repair);
            const Geometries::Point c = plain.starts.list[gap].second;
            Geometries::Point e;
            Geometries::LineString* on = nullptr;
            CartoKernel::NearestLineSearch nearest(plain.inside);
            ASSERT_TRUE(nearest.nearest(c, e, on));
            SkeletonTreePaths::TriangleList path;
            OwnedGeometry longest(SkeletonTreePaths::extractLongestTreeLine(
                frame.delaunayTopology, plain.starts.list[gap].first, c, path, e, nullptr));
            ASSERT_NE(longest, nullptr);
            EXPECT_GT(branchHighest(branchLineOf(longest)), 20 + armHeight / 2) << armHeight;
        }
        OwnedGeometry owned = branchRun(f, gap);
        const Geometries::LineString* line = branchLineOf(owned);
        ASSERT_NE(line, nullptr) << armHeight;
        EXPECT_LE(branchHighest(line), 20.0) << armHeight;
        EXPECT_TRUE(branchAt(line->getPoint(0), 120, 10)) << armHeight;
        EXPECT_TRUE(branchAt(line->getPoint(line->getPointsCount() - 1), 80, 10)) << armHeight;
        EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line));
        EXPECT_TRUE(BranchAccess::messages(f.repair).empty());
    }
}

TEST(SkeletonLineRepairBranch, BranchAcrossAGapJoinsBothLinesAndNeverRunsBackOntoItsRootEnd)
{
    // A corridor 100 long whose two inside lines leave a short gap: the
    // end repair of the far end walks back toward the nearest line, in
    // these cases the root's own; the far end then goes to the corner across.
    struct Case {
        double leftEnd;
        double rightStart;
    };
    const Case cases[] = {{39.5, 61.5}, {40, 62}, {39, 63}, {38, 62}};
    for (const Case& c : cases) {
        BranchFixture f;
        branchPrepare(f, {{0, 0}, {100, 0}, {100, 20}, {0, 20}}, {{{5, 10}, {c.leftEnd, 10}}, {{c.rightStart, 10}, {95, 10}}},
                      0);
        const std::size_t gap = branchStartIn(f, c.leftEnd, 0, c.rightStart, 20);
        ASSERT_LT(gap, f.starts.list.size()) << c.leftEnd;
        OwnedGeometry owned = branchRun(f, gap);
        const Geometries::LineString* line = branchLineOf(owned);
        ASSERT_NE(line, nullptr) << c.leftEnd;
        EXPECT_TRUE(branchAt(line->getPoint(0), c.rightStart, 10)) << c.leftEnd;
        EXPECT_TRUE(branchAt(line->getPoint(line->getPointsCount() - 1), c.leftEnd, 10)) << c.leftEnd;
        EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line)) << c.leftEnd;
    }
}

bool branchSamePoints(const Geometries::LineString* a, const Geometries::LineString* b)
{
    if (a->getPointsCount() != b->getPointsCount())
        return false;
    for (std::size_t k = 0; k < a->getPointsCount(); ++k)
        if (!branchAt(a->getPoint(k), b->getPoint(k).getX(), b->getPoint(k).getY(), 0.0))
            return false;
    return true;
}

TEST(SkeletonLineRepairBranch, LeafWinTestEndsTheLeafSearchAndItsLeafWins)
{
    namespace Paths = SkeletonTreePaths;
    BranchFixture f;
    branchPrepare(f, branchGapOutline(60), kBranchGapLines, 0);
    const std::size_t gap = branchStartIn(f, 100, 0, 120, 20);
    ASSERT_LT(gap, f.starts.list.size());
    Algorithm::DelaunayTopology* triangulation = BranchAccess::frame(f.repair).delaunayTopology;
    Algorithm::TriTopoPolygon* start = f.starts.list[gap].first;
    const Geometries::Point c = f.starts.list[gap].second;
    const Geometries::Point towards(120, 10);

    Paths::TriangleList plainPath;
    OwnedGeometry plain(Paths::extractLongestTreeLine(triangulation, start, c, plainPath, towards, nullptr));
    ASSERT_NE(plain, nullptr);

    // A test that never passes changes nothing and sees every leaf.
    std::size_t leaves = 0;
    const Paths::LeafWinTest never = [&](const Paths::TreeNodeList&) {
        ++leaves;
        return false;
    };
    Paths::TriangleList neverPath;
    OwnedGeometry unchanged(Paths::extractLongestTreeLine(triangulation, start, c, neverPath, towards, nullptr, &never));
    ASSERT_NE(unchanged, nullptr);
    EXPECT_TRUE(branchSamePoints(branchLineOf(unchanged), branchLineOf(plain)));
    EXPECT_EQ(std::vector<Algorithm::TriTopoPolygon*>(neverPath.begin(), neverPath.end()),
              std::vector<Algorithm::TriTopoPolygon*>(plainPath.begin(), plainPath.end()));

    // The first leaf, but the longest path's, passes: its (shorter) path
    // wins and no later leaf is looked at.
    const Algorithm::TriTopoPolygon* passed = nullptr;
    std::size_t calls = 0;
    std::size_t callsAtPass = 0;
    const Paths::LeafWinTest other = [&](const Paths::TreeNodeList& path) {
        ++calls;
        if (passed || path.front()->value == plainPath.front())
            return false;
        passed = path.front()->value;
        callsAtPass = calls;
        return true;
    };
    Paths::TriangleList otherPath;
    OwnedGeometry won(Paths::extractLongestTreeLine(triangulation, start, c, otherPath, towards, nullptr, &other));
    ASSERT_NE(won, nullptr);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(otherPath.front(), passed);
    EXPECT_EQ(otherPath.back(), start);
    EXPECT_FALSE(branchSamePoints(branchLineOf(won), branchLineOf(plain)));
    EXPECT_EQ(calls, callsAtPass);
    EXPECT_LT(callsAtPass, leaves);
}

// A corridor pinched to the given width at x = 50: one triangle of outline
// corners, (49, 10 + w/2) (51, 10 + w/2) (50, 10 - w/2), spans the waist.
Corners branchWaistOutline(double width)
{
    Corners outline = SkeletonTest::densify({{0, 0}, {40, 0}});
    outline.pop_back();
    outline.emplace_back(40, 0);
    outline.emplace_back(50, 10 - width / 2);
    const Corners right = SkeletonTest::densify({{60, 0}, {100, 0}, {100, 20}, {60, 20}});
    outline.insert(outline.end(), right.begin(), right.end());
    outline.emplace_back(51, 10 + width / 2);
    outline.emplace_back(49, 10 + width / 2);
    Corners left = SkeletonTest::densify({{40, 20}, {0, 20}, {0, 0}});
    left.pop_back();
    outline.insert(outline.end(), left.begin(), left.end());
    return outline;
}

TEST(SkeletonLineRepairBranch, OneTriangleBetweenTwoLineEndsJoinsThemThroughItsCentre)
{
    struct Case {
        double width;
        double gapHalf;
    };
    const Case cases[] = {{2, 1.5}, {2, 2}, {3, 3}, {4, 3}};
    for (const Case& c : cases) {
        BranchFixture f;
        branchPrepare(f, branchWaistOutline(c.width), {{{5, 10}, {50 - c.gapHalf, 10}}, {{50 + c.gapHalf, 10}, {95, 10}}},
                      // Too long for any arm: the join is no arm and is kept.
                      100, false);
        const std::size_t waist = branchStartIn(f, 49, 10 - c.width / 2, 51, 10 + c.width / 2);
        ASSERT_LT(waist, f.starts.list.size()) << c.width << " " << c.gapHalf;
        const Geometries::Point centre = f.starts.list[waist].second;
        OwnedGeometry owned = branchRun(f, waist);
        const Geometries::LineString* line = branchLineOf(owned);
        ASSERT_NE(line, nullptr) << c.width << " " << c.gapHalf;
        ASSERT_EQ(line->getPointsCount(), 3u);
        const Geometries::Point& a = line->getPoint(0);
        const Geometries::Point& b = line->getPoint(2);
        EXPECT_TRUE((branchAt(a, 50 - c.gapHalf, 10) && branchAt(b, 50 + c.gapHalf, 10)) ||
                    (branchAt(b, 50 - c.gapHalf, 10) && branchAt(a, 50 + c.gapHalf, 10)))
            << c.width << " " << c.gapHalf;
        EXPECT_TRUE(branchAt(line->getPoint(1), centre.getX(), centre.getY()));
        EXPECT_FALSE(f.starts.list[waist].first->getFlag());
        EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line));
    }
}

TEST(SkeletonLineRepairBranch, BranchContinuingAnInsideLineEndIsKeptWhateverItsLength)
{
    // The inside line stops 30 short of the corridor's left end and 5 short
    // of its right end; no branch is as long as 100.
    BranchFixture f;
    branchPrepare(f, {{0, 0}, {100, 0}, {100, 20}, {0, 20}}, {{{30, 10}, {95, 10}}}, 100);
    std::vector<OwnedGeometry> kept;
    std::size_t rightStarts = 0;
    for (std::size_t i = 0; i < f.starts.list.size(); ++i) {
        OwnedGeometry line = branchRun(f, i);
        if (f.starts.list[i].second.getX() > 95) {
            // The spurs into the right corners turn off the line: dropped.
            ++rightStarts;
            EXPECT_EQ(line, nullptr) << i;
        } else if (line) {
            kept.push_back(std::move(line));
        }
    }
    EXPECT_GE(rightStarts, 2u);
    // The left end continues the line straight on: kept, though short.
    ASSERT_EQ(kept.size(), 1u);
    const Geometries::LineString* line = branchLineOf(kept[0]);
    EXPECT_TRUE(branchAt(line->getPoint(0), 30, 10));
    EXPECT_LT(line->getPoint(line->getPointsCount() - 1).getX(), 5.0);
    EXPECT_LT(line->getLength(), 100.0);
    EXPECT_TRUE(branchCovered(branchPolygonOf(f.shape), line));
}

// A corridor 20 wide round an inside line of three points that bends by
// 45 degrees at (50, 10), on to the south-east, with a bump 0.5 high on the
// outline across from the bend on its outer side, at offset along that
// side from the point level with the bend (positive towards the corner
// above the bend).
const Corners kBranchBendLine = {{5, 10}, {50, 10}, {80, -20}};

Corners branchBendOutline(double offset)
{
    const double r = std::sqrt(0.5);
    // Along the outer side towards the upper corner, and outwards.
    const double ux = -r, uy = r, nx = r, ny = r;
    const double px = 50 + 10 / r + offset * ux, py = 10 + offset * uy;
    Corners outline = {{0, 0}, {60 - 10 / r, 0}, {76.47, -30.61}, {90.61, -16.47}};
    outline.emplace_back(px - 0.5 * ux, py - 0.5 * uy);
    outline.emplace_back(px - 0.3 * ux + 0.5 * nx, py - 0.3 * uy + 0.5 * ny);
    outline.emplace_back(px + 0.2 * ux + 0.5 * nx, py + 0.2 * uy + 0.5 * ny);
    outline.emplace_back(px + 0.5 * ux, py + 0.5 * uy);
    outline.emplace_back(50 + 10 / r - 10, 20);
    outline.emplace_back(0, 20);
    return outline;
}

TEST(SkeletonLineRepairBranch, TinyArmAcrossFromAnInsideLineBendIsMeasuredLikeAnyOther)
{
    // The bump lies within 45 degrees of the straight continuation of the
    // line's first segment beyond the bend (on both sides of it), where a
    // branch would run on from the line if the line ended at the bend.
    for (double offset : {-1.0, 0.0, 3.0, 6.0}) {
        struct Case {
            double branchLength;
            bool kept;
        };
        const Case cases[] = {{0, true}, {30, false}, {5, false}};
        for (const Case& c : cases) {
            BranchFixture f;
            branchPrepare(f, branchBendOutline(offset), {kBranchBendLine}, c.branchLength, false, false);
            // Only the bump's triangles lie off the line; the one on the
            // bump's base faces a triangle with its corner at the bend.
            ASSERT_EQ(f.starts.list.size(), 1u) << offset;
            const Algorithm::TriTopoPolygon* start = f.starts.list[0].first;
            bool facesBend = false;
            for (unsigned long long k = 0; k < start->getFlagedNeighborPolygonSize(false); ++k) {
                const Algorithm::TriTopoPolygon* u = start->getFlagedNeighborPolygon(k, false);
                for (unsigned long long v = 0; u && v < u->getNodesSize(); ++v)
                    facesBend = facesBend || branchAt(u->getNode(v)->getPoint(), 50, 10);
            }
            ASSERT_TRUE(facesBend) << offset;
            OwnedGeometry line = branchRun(f, 0);
            EXPECT_EQ(line != nullptr, c.kept) << offset << " " << c.branchLength;
            if (line) {
                // From the line's second segment (x + y = 60) out into the
                // bump, beyond the outer side; a few metres long.
                const Geometries::LineString* l = branchLineOf(line);
                const Geometries::Point& first = l->getPoint(0);
                const Geometries::Point& last = l->getPoint(l->getPointsCount() - 1);
                EXPECT_NEAR(first.getX() + first.getY(), 60.0, 1e-6) << offset;
                EXPECT_GT(first.getX(), 50.0) << offset;
                EXPECT_GT(last.getX() + last.getY(), 60 + 10 / std::sqrt(0.5)) << offset;
                EXPECT_LT(l->getLength(), 12.0) << offset;
            }
        }
    }
}

} // namespace

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
namespace {

// Two holes in a block 100 x 110: corridors 10 wide form a ring along the
// left, bottom and right, with a middle arm from the top corridor down to
// the bottom one; the inside line runs along the top corridor. One branch
// of the first run takes the ring; the middle arm's branch, made after it
// in the same run, stops where the ring's triangles are used.
struct BranchRingCase {
    const char* name;
    double middleX; // the middle arm's left side
};

std::vector<OwnedGeometry> branchRingResult(const BranchRingCase& c, OwnedGeometry& shape)
{
    const Corners shell = {{0, 0}, {100, 0}, {100, 110}, {0, 110}, {0, 0}};
    const Corners left = {{10, 10}, {c.middleX, 10}, {c.middleX, 100}, {10, 100}, {10, 10}};
    const Corners right = {{c.middleX + 10, 10}, {90, 10}, {90, 100}, {c.middleX + 10, 100}, {c.middleX + 10, 10}};
    auto ring = [](const Corners& closed) {
        Corners r = SkeletonTest::densify(closed);
        r.pop_back();
        return r;
    };
    shape = makePolygon(ring(shell), {ring(left), ring(right)});
    SkeletonLineRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setBranchLength(30);
    repair.setProcessMode(7);
    repair.setBranchIterator(true);
    repair.setSourcePolygon(branchPolygonOf(shape), kBranchPolygonLayer, 1);
    branchAddLine(repair, {{0, 105}, {100, 105}}, 3);
    EXPECT_TRUE(repair.process());
    std::vector<OwnedGeometry> out;
    for (std::size_t r = 0; r < repair.getResLineCount(); ++r)
        out.emplace_back(repair.getResLine(r)->clone());
    return out;
}

double branchRingDistance(const std::vector<OwnedGeometry>& lines, double x, double y)
{
    double best = 1e300;
    for (const OwnedGeometry& g : lines) {
        const Geometries::LineString* l = branchLineOf(g);
        for (std::size_t k = 0; k + 1 < l->getPointsCount(); ++k) {
            const Geometries::Point& a = l->getPoint(k);
            const Geometries::Point& b = l->getPoint(k + 1);
            const double dx = b.getX() - a.getX();
            const double dy = b.getY() - a.getY();
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - a.getX()) * dx + (y - a.getY()) * dy) / len2 : 0.0;
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(a.getX() + t * dx - x, a.getY() + t * dy - y));
        }
    }
    return best;
}

TEST(SkeletonLineRepairBranch, BranchStoppedByAnEarlierBranchOfTheRunJoinsItAndOutlivesTheCleanUp)
{
    const BranchRingCase cases[] = {{"middle", 45}, {"left of middle", 30}, {"right of middle", 60}};
    for (const BranchRingCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedGeometry shape;
        const std::vector<OwnedGeometry> lines = branchRingResult(c, shape);
        // Each corridor's middle is reached: the ring's left, bottom and
        // right sides and the middle arm half way down.
        const double mx = c.middleX + 5;
        const std::pair<double, double> middles[] = {{5, 55}, {50, 5}, {95, 55}, {mx, 55}, {mx, 20}};
        for (const auto& m : middles)
            EXPECT_LT(branchRingDistance(lines, m.first, m.second), 1.0) << m.first << " " << m.second;
        // No line ends free inside the polygon: every end lies on another
        // line, on the inside line or on the outline.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Geometries::LineString* l = branchLineOf(lines[i]);
            EXPECT_TRUE(branchCovered(branchPolygonOf(shape), l)) << i;
            for (const Geometries::Point& p : {l->getPoint(0), l->getPoint(l->getPointsCount() - 1)}) {
                std::vector<OwnedGeometry> others;
                for (std::size_t j = 0; j < lines.size(); ++j)
                    if (j != i)
                        others.emplace_back(lines[j]->clone());
                const bool onOther = branchRingDistance(others, p.getX(), p.getY()) < 1e-3;
                const bool onInside = std::fabs(p.getY() - 105) < 1e-3;
                const bool onOutline = p.getX() < 1e-3 || p.getX() > 100 - 1e-3 || p.getY() < 1e-3 ||
                                       p.getY() > 110 - 1e-3 || (p.getY() > 10 - 1e-3 && p.getY() < 100 + 1e-3);
                EXPECT_TRUE(onOther || onInside || onOutline) << i << " (" << p.getX() << " " << p.getY() << ")";
            }
        }
    }
}

#if defined(VEL_SKELETON_DATA_SANITIZED)
// The sanitizer build takes this many buffers.
constexpr std::size_t kBranchDataBufferLimit = 40;
#else
constexpr std::size_t kBranchDataBufferLimit = ~std::size_t(0);
#endif

// Every buffer of the Liechtenstein waterways with the longest line inside
// as its inside line; every start triangle of one run in order, branches
// at least 30 long.
TEST(SkeletonLineRepairBranchRealData, BranchesStayInsideTheirPolygonsAndStartOnTheInsideLine)
{
    const SkeletonRepairData::RepairDataSet data =
        SkeletonRepairData::repairDataLoad(KernelTest::sharedDataFolder("liechtenstein"));
    if (!data.present)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::size_t buffers = 0;
    std::size_t branches = 0;
    std::size_t onLine = 0;
    for (std::size_t b = 0; b < data.buffers.size() && buffers < kBranchDataBufferLimit; ++b) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(data.buffers[b].get());
        const std::vector<int> inside = SkeletonRepairData::repairDataLinesIn(geos, data, polygon);
        const Geometries::LineString* longest = nullptr;
        for (int i : inside) {
            const auto* line = static_cast<const Geometries::LineString*>(data.lines[i].get());
            if (!longest || line->getLength() > longest->getLength())
                longest = line;
        }
        if (!longest)
            continue;
        BranchFixture f;
        f.repair.setFuzzyTolerance(1e-6);
        f.repair.setBranchLength(30);
        f.repair.setSourcePolygon(polygon, kBranchPolygonLayer, 1);
        f.repair.addSkeletonLine(longest, kBranchLineLayer, 3);
        f.inside = BranchAccess::prepare(f.repair);
        if (f.inside.empty() || !BranchAccess::frame(f.repair).delaunayTopology)
            continue;
        ++buffers;
        branchCollectStarts(f.repair, f.inside.size(), f.starts);
        GEOSGeometry* area = geos.polygon(polygon);
        GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
        const GEOSPreparedGeometry* cover = GEOSPrepare_r(h, widened);
        GEOSGeometry* insideLines = nullptr;
        {
            std::vector<GEOSGeometry*> parts;
            for (const Geometries::LineString* l : f.inside)
                parts.push_back(geos.line(l));
            insideLines = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(),
                                                      static_cast<unsigned>(parts.size()));
        }
        for (std::size_t i = 0; i < f.starts.list.size(); ++i) {
            if (f.done.count(i))
                continue;
            OwnedGeometry owned = branchRun(f, i);
            const Geometries::LineString* line = branchLineOf(owned);
            if (!line)
                continue;
            ++branches;
            ASSERT_GE(line->getPointsCount(), 2u);
            GEOSGeometry* g = geos.line(line);
            EXPECT_EQ(GEOSPreparedCovers_r(h, cover, g), 1) << "buffer " << b << " start " << i;
            GEOSGeom_destroy_r(h, g);
            GEOSGeometry* first = GEOSGeom_createPointFromXY_r(h, line->getPoint(0).getX(), line->getPoint(0).getY());
            double d = 1e9;
            GEOSDistance_r(h, first, insideLines, &d);
            onLine += d < 1e-6;
            GEOSGeom_destroy_r(h, first);
        }
        GEOSGeom_destroy_r(h, insideLines);
        GEOSPreparedGeom_destroy_r(h, cover);
        GEOSGeom_destroy_r(h, widened);
        GEOSGeom_destroy_r(h, area);
    }
    EXPECT_GT(branches, 0u);
    // The root end of every branch joined an inside line.
    EXPECT_EQ(onLine, branches);
    std::printf("branches: %zu in %zu buffers, %zu starting on the inside line\n", branches, buffers, onLine);
}

} // namespace
#endif

} // namespace RefineKernel
} // namespace Vel
