#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "Skeleton/SkeletonRepairFrame.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

// Runs the branch pass by the optimiser and its steps one by one.
class SkeletonLineRepairPass42TestAccess {
public:
    typedef std::vector<std::pair<double, double>> Corners;

    // The topology and the polygon-only triangulation the pass starts from.
    static bool prepare(SkeletonLineRepair& r)
    {
        if (!r.m_frame->buildTopology(nullptr, nullptr))
            return false;
        r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
        SkeletonLineRepair::LineList none;
        SkeletonLineRepair::IdPairList noIds;
        return r.updateTriTopology(none, noIds, r.m_inArcs, r.m_outArcs, r.m_outlineArcs, false, true);
    }
    static SkeletonLineRepair::IsolatedTriangleMap isolated(SkeletonLineRepair& r)
    {
        SkeletonLineRepair::IsolatedTriangleMap out;
        r.collectIsolatedTriangles(out);
        return out;
    }
    static SkeletonLineRepair::BranchEndMap ends(SkeletonLineRepair& r)
    {
        SkeletonLineRepair::BranchEndMap out;
        r.collectBranchEndTriangles(out);
        return out;
    }
    static std::size_t groups(SkeletonLineRepair& r) { return r.m_frame->triangleGroups.size(); }
    // The whole pass on the built topology; the lines it added to the result.
    static std::size_t run(SkeletonLineRepair& r)
    {
        if (!r.m_frame->buildTopology(nullptr, nullptr))
            return 0;
        r.sortArcs(r.m_inArcs, r.m_outArcs, r.m_outlineArcs);
        EXPECT_FALSE(r.process4_2(r.m_lines, r.m_lineIDs, r.m_inArcs, r.m_outArcs, r.m_outlineArcs));
        EXPECT_TRUE(r.m_lines.empty());
        return r.m_resLines.size();
    }
    // The optimiser run with restrict points over the given lines (taken
    // over); the lines found at the points, by point position.
    static std::map<std::uint64_t, Corners> optimizeBranches(SkeletonLineRepair& r, const std::vector<Corners>& lines,
                                                             Geometries::GeoVectorT<Geometries::Point>& points,
                                                             std::map<std::uint64_t, std::uint64_t>& pointIndex)
    {
        SkeletonLineRepair::LineList a, b;
        for (std::size_t i = 0; i < lines.size(); ++i)
            (i % 2 ? b : a).push_back(SkeletonTest::makeLine(lines[i]));
        std::map<std::uint64_t, Geometries::LineString*> found;
        r.optimizeBranchSkeleton(found, points, pointIndex, a, b);
        std::map<std::uint64_t, Corners> out;
        for (const auto& entry : found) {
            SkeletonLineRepair::LineList one;
            one.push_back(entry.second);
            out[entry.first] = cornersOf(one).front();
        }
        return out;
    }
    static const SkeletonLineRepair::TopoArcList& inArcs(SkeletonLineRepair& r) { return r.m_inArcs; }

    // The optimiser lines kept from a topology of the given lines, with the
    // given crossed-edge midpoints.
    static std::vector<Corners> kept(SkeletonLineRepair& r, const std::vector<Corners>& optimized,
                                     const Corners& midpoints)
    {
        Algorithm::Topology* topology = Algorithm::Topology::createTopology();
        for (std::size_t i = 0; i < optimized.size(); ++i) {
            SkeletonTest::OwnedGeometry line(SkeletonTest::makeLine(optimized[i]));
            topology->addGeometry(line.get(), static_cast<int>(i), 1, 0, -1);
        }
        topology->dealArcsIntersection();
        SkeletonLineRepair::JunctionIndex junctions;
        for (std::size_t i = 0; i < midpoints.size(); ++i) {
            const double at[2] = {midpoints[i].first, midpoints[i].second};
            junctions.insertRect(at, at, i);
        }
        SkeletonLineRepair::LineList lines;
        r.collectKeptLines(*topology, junctions, lines);
        std::vector<Corners> out = cornersOf(lines);
        for (Geometries::LineString*& line : lines)
            Geometries::GeometryFactory::destoryGeometry(line);
        Algorithm::Topology::destroyTopology(topology);
        return out;
    }

    // The lines left after the join topology of the kept and join lines is
    // pruned, sorted.
    static std::vector<Corners> pruned(SkeletonLineRepair& r, const std::vector<Corners>& keptLines,
                                       const std::vector<Corners>& joinLines, double branchLength)
    {
        SkeletonLineRepair::LineList kept, joins;
        for (const Corners& c : keptLines)
            kept.push_back(SkeletonTest::makeLine(c));
        for (const Corners& c : joinLines)
            joins.push_back(SkeletonTest::makeLine(c));
        Algorithm::Topology* joined = r.buildJoinTopology(kept, joins);
        SkeletonLineRepair::PrunedArcSet removal;
        SkeletonLineRepair::cacPrunedArcs(*joined, kept.size(), branchLength, removal);
        SkeletonLineRepair::LineList left;
        for (const Algorithm::TopoArc* arc : joined->getTopoArcs())
            if (arc && !removal.count(arc))
                left.push_back(arc->getLineString());
        std::vector<Corners> out = cornersOf(left);
        for (Corners& c : out)
            if (c.back() < c.front())
                std::reverse(c.begin(), c.end());
        std::sort(out.begin(), out.end());
        for (Geometries::LineString*& line : kept)
            Geometries::GeometryFactory::destoryGeometry(line);
        for (Geometries::LineString*& line : joins)
            Geometries::GeometryFactory::destoryGeometry(line);
        Algorithm::Topology::destroyTopology(joined);
        return out;
    }

    // The joins of one end triangle t (k flagged neighbours) beside the
    // crossed triangle n, sharing the edge from (ax, ay) to (bx, by).
    static std::vector<Corners> joins(SkeletonLineRepair& r, Algorithm::TriTopoPolygon* t,
                                      Algorithm::TriTopoPolygon* n, std::size_t k, const Corners& edge,
                                      const std::vector<Corners>& keptLines)
    {
        SkeletonLineRepair::BranchEndMap ends;
        SkeletonLineRepair::BranchEndTriangle& end = ends[t];
        end.flaggedNeighbours = k;
        end.crossed = n;
        end.hasEdge = true;
        end.edgeStart[0] = edge[0].first;
        end.edgeStart[1] = edge[0].second;
        end.edgeEnd[0] = edge[1].first;
        end.edgeEnd[1] = edge[1].second;
        end.mid[0] = (edge[0].first + edge[1].first) / 2;
        end.mid[1] = (edge[0].second + edge[1].second) / 2;
        SkeletonLineRepair::LineList kept, made;
        for (const Corners& c : keptLines)
            kept.push_back(SkeletonTest::makeLine(c));
        r.collectBranchJoins(ends, kept, r.m_inArcs, made);
        std::vector<Corners> out = cornersOf(made);
        for (Geometries::LineString*& line : kept)
            Geometries::GeometryFactory::destoryGeometry(line);
        for (Geometries::LineString*& line : made)
            Geometries::GeometryFactory::destoryGeometry(line);
        return out;
    }

    // The given optimiser lines through the pass's last steps on a prepared
    // repair: their join topology, the free ends snapped, into the repair's
    // topology and through the clean-up; the result lines.
    static std::vector<Corners> afterCleanUp(SkeletonLineRepair& r, const std::vector<Corners>& optimized)
    {
        SkeletonLineRepair::LineList kept, none;
        for (const Corners& c : optimized)
            kept.push_back(SkeletonTest::makeLine(c));
        Algorithm::Topology* joined = r.buildJoinTopology(kept, none);
        SkeletonLineRepair::LineList lines;
        SkeletonLineRepair::IdPairList ids;
        for (const Algorithm::TopoArc* arc : joined->getTopoArcs()) {
            if (!arc || !arc->getLineString())
                continue;
            Geometries::LineString* line = arc->getLineString()->clone();
            r.snapFreeEndsToOutline(*arc, *line);
            r.addExtractLines(line, nullptr, lines, ids);
        }
        r.updateTriTopology(lines, ids, r.m_inArcs, r.m_outArcs, r.m_outlineArcs, true, false);
        r.simplifyRepairLine();
        for (Geometries::LineString*& line : kept)
            Geometries::GeometryFactory::destoryGeometry(line);
        Algorithm::Topology::destroyTopology(joined);
        return cornersOf(r.m_resLines);
    }

    static bool joinPoint(SkeletonLineRepair& r, const Geometries::Point& g, const Geometries::Point& direction,
                          const SkeletonLineRepair::TopoArcList& arcs, const Algorithm::TriTopoPolygon* triangle,
                          Geometries::Point& e)
    {
        return r.findInArcJoinPoint(g, direction, arcs, triangle, e);
    }

    static std::vector<Corners> cornersOf(const SkeletonLineRepair::LineList& lines)
    {
        std::vector<Corners> out;
        for (const Geometries::LineString* line : lines) {
            out.emplace_back();
            for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                out.back().emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
        }
        return out;
    }
};

namespace {

using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::OwnedGeometry;
using Pass42Access = SkeletonLineRepairPass42TestAccess;
typedef SkeletonLineRepairPass42TestAccess::Corners Pass42Corners;

constexpr int kPass42PolygonLayer = 9;
constexpr int kPass42LineLayer = 5;

const Geometries::Polygon* pass42Polygon(const OwnedGeometry& g)
{
    return static_cast<const Geometries::Polygon*>(g.get());
}

void pass42AddLine(SkeletonLineRepair& repair, const Pass42Corners& corners, int fid)
{
    OwnedGeometry line(makeLine(corners));
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(line.get()), kPass42LineLayer, fid);
}

bool pass42Near(double x, double y, double ex, double ey, double tol = 1e-6)
{
    return std::fabs(x - ex) <= tol && std::fabs(y - ey) <= tol;
}

bool pass42HasCorners(const Algorithm::TriTopoPolygon* t, const Pass42Corners& corners)
{
    if (!t || t->getNodesSize() != 3)
        return false;
    for (const auto& c : corners) {
        bool found = false;
        for (unsigned long long v = 0; v < 3; ++v)
            found = found || pass42Near(t->getNode(v)->getPoint().getX(), t->getNode(v)->getPoint().getY(), c.first,
                                        c.second);
        if (!found)
            return false;
    }
    return true;
}

bool pass42Covered(const Geometries::Polygon* polygon, const Geometries::LineString* line)
{
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon);
    const bool covered = GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared, line);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return covered;
}

// The corners with vertices added every step along each closing segment
// (the repair triangulation has no densification of its own).
OwnedGeometry pass42DensePolygon(Pass42Corners corners, double step = 2.0)
{
    Pass42Corners ring;
    corners.push_back(corners.front());
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const double dx = corners[i + 1].first - corners[i].first;
        const double dy = corners[i + 1].second - corners[i].second;
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / step)));
        for (int k = 0; k < pieces; ++k)
            ring.emplace_back(corners[i].first + dx * k / pieces, corners[i].second + dy * k / pieces);
    }
    return makePolygon(ring);
}

// A strip of five triangles (a zigzag of right isosceles triangles); the
// middle one lies between the ones the two inside lines cross.
OwnedGeometry pass42Zigzag()
{
    return makePolygon({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {50, 10}, {30, 10}, {10, 10}});
}

// A strip with a low bump on its upper side: the bump's triangle has one
// neighbour.
OwnedGeometry pass42Bump()
{
    return makePolygon({{0, 0}, {100, 0}, {100, 10}, {60, 10}, {50, 11}, {40, 10}, {0, 10}});
}

// ---- Lone triangles ---------------------------------------------------------

struct Pass42LoneCase {
    const char* name;
    OwnedGeometry (*polygon)();
    std::vector<Pass42Corners> lines;
    Pass42Corners lone;
    bool bridged;
    // The bridge [E0, M0, M1, E1] and the fid it carries.
    Pass42Corners bridge;
    int fid;
};

TEST(SkeletonLineRepairPass42, LoneTriangleBetweenTwoCrossedOnesIsBridgedAndLosesItsFlag)
{
    const Pass42LoneCase cases[] = {
        {"two crossed neighbours",
         pass42Zigzag,
         {{{5, 2}, {18, 8}}, {{42, 8}, {58, 1}}},
         {{20, 0}, {40, 0}, {30, 10}},
         true,
         {{18, 8}, {25, 5}, {35, 5}, {42, 8}},
         2},
        {"one crossed neighbour", pass42Bump, {{{2, 5}, {98, 5}}}, {{40, 10}, {60, 10}, {50, 11}}, false, {}, 1},
    };
    for (const Pass42LoneCase& c : cases) {
        OwnedGeometry polygon = c.polygon();
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass42Polygon(polygon), kPass42PolygonLayer, 1);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            pass42AddLine(repair, c.lines[i], static_cast<int>(i) + 1);

        // The steps: the lone triangle is the only one left flagged, it
        // leaves the groups and no end triangle remains.
        ASSERT_TRUE(Pass42Access::prepare(repair)) << c.name;
        const Algorithm::TriTopoPolygon* lone = nullptr;
        std::size_t flagged = 0;
        for (const Algorithm::TriTopoPolygon* t : repair.getDelaunayTopology()->getTriTopoPolygons()) {
            if (t && t->getFlag()) {
                ++flagged;
                lone = t;
            }
        }
        ASSERT_EQ(flagged, 1u) << c.name;
        // The polygon alone is triangulated: the lines' ends are no corners,
        // and every triangle inside carries the built mark.
        for (const Algorithm::TriTopoPolygon* t : repair.getDelaunayTopology()->getTriTopoPolygons()) {
            if (!t || !(t->getType() & 0x40))
                continue;
            for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
                for (const Pass42Corners& line : c.lines)
                    for (const auto& end : line)
                        EXPECT_FALSE(pass42Near(t->getNode(v)->getPoint().getX(), t->getNode(v)->getPoint().getY(),
                                                end.first, end.second))
                            << c.name;
        }
        ASSERT_TRUE(pass42HasCorners(lone, c.lone)) << c.name;
        const auto isolated = Pass42Access::isolated(repair);
        EXPECT_FALSE(lone->getFlag()) << c.name;
        EXPECT_EQ(Pass42Access::groups(repair), 0u) << c.name;
        EXPECT_EQ(isolated.size(), c.bridged ? 1u : 0u) << c.name;
        EXPECT_TRUE(Pass42Access::ends(repair).empty()) << c.name;
        // The bridge starts on the side of the first crossed neighbour.
        Pass42Corners expected = c.bridge;
        if (!isolated.empty() && isolated.begin()->second.first->getCenter().getX() > lone->getCenter().getX())
            std::reverse(expected.begin(), expected.end());

        // The whole pass: only the bridge is added.
        SkeletonLineRepair run;
        run.setSourcePolygon(pass42Polygon(polygon), kPass42PolygonLayer, 1);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            pass42AddLine(run, c.lines[i], static_cast<int>(i) + 1);
        const std::size_t added = Pass42Access::run(run);
        if (!c.bridged) {
            EXPECT_EQ(added, 0u) << c.name;
            continue;
        }
        ASSERT_EQ(added, 1u) << c.name;
        const Geometries::LineString* bridge = run.getResLine(0);
        ASSERT_EQ(bridge->getPointsCount(), expected.size()) << c.name;
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(pass42Near(bridge->getPoint(k).getX(), bridge->getPoint(k).getY(), expected[k].first,
                                   expected[k].second))
                << c.name << " " << k;
        // The longer inside line gives the ids.
        EXPECT_EQ(run.getResLineLayerID(0), kPass42LineLayer) << c.name;
        EXPECT_EQ(run.getResLineFID(0), c.fid) << c.name;
        // The bridge is in the topology now.
        bool inTopology = false;
        for (const Algorithm::TopoArc* arc : run.getTopology()->getTopoArcs())
            inTopology = inTopology || (arc && arc->getNameID() == 1 && arc->getID() == c.fid);
        EXPECT_TRUE(inTopology) << c.name;
    }
}

// ---- End triangles ---------------------------------------------------------------------

TEST(SkeletonLineRepairPass42, EndTrianglesAreTheFlaggedOnesBesideACrossedTriangle)
{
    OwnedGeometry t = pass42DensePolygon({{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
    SkeletonLineRepair repair;
    repair.setSourcePolygon(pass42Polygon(t), kPass42PolygonLayer, 1);
    pass42AddLine(repair, {{0.5, 5}, {99.5, 5}}, 3);
    ASSERT_TRUE(Pass42Access::prepare(repair));
    Pass42Access::isolated(repair);
    const auto ends = Pass42Access::ends(repair);
    ASSERT_FALSE(ends.empty());
    std::size_t marked = 0;
    for (const Algorithm::TriTopoPolygon* tri : repair.getDelaunayTopology()->getTriTopoPolygons())
        marked += tri && (tri->getType() & 0x80) ? 1 : 0;
    EXPECT_EQ(marked, ends.size());
    std::size_t armEnds = 0;
    for (const auto& entry : ends) {
        const Algorithm::TriTopoPolygon* end = entry.first;
        const auto& record = entry.second;
        EXPECT_TRUE(end->getFlag());
        EXPECT_EQ(record.flaggedNeighbours, end->getFlagedNeighborPolygonSize(true));
        ASSERT_NE(record.crossed, nullptr);
        EXPECT_FALSE(record.crossed->getFlag());
        EXPECT_TRUE(record.crossed->getType() & 0x40);
        ASSERT_TRUE(record.hasEdge);
        EXPECT_NEAR(record.mid[0], (record.edgeStart[0] + record.edgeEnd[0]) / 2, 1e-9);
        EXPECT_NEAR(record.mid[1], (record.edgeStart[1] + record.edgeEnd[1]) / 2, 1e-9);
        if (pass42Near(record.mid[0], record.mid[1], 50, 10))
            ++armEnds;
    }
    // The arm meets the crossed triangles of the bar's line in the middle of
    // its foot (the other end triangles are the bar's corners).
    EXPECT_EQ(armEnds, 1u);
    // In position order.
    for (auto it = ends.begin(); std::next(it) != ends.end(); ++it)
        EXPECT_LE(it->first->getCenter().getX(), std::next(it)->first->getCenter().getX());
}

// ---- Optimiser lines worth joining ---------------------------------------------

struct Pass42KeptCase {
    const char* name;
    std::vector<Pass42Corners> lines;
    bool kept;
};

TEST(SkeletonLineRepairPass42, FreeStandingLineIsKeptBetweenTwoCrossedEdgesOrWhenLongAndBent)
{
    // Crossed-edge midpoints at (0, 0) and (5, 0); branchLength 20.
    const Pass42Corners midpoints = {{0, 0}, {5, 0}};
    const Pass42KeptCase cases[] = {
        {"short, two points, both ends on midpoints", {{{0, 0}, {5, 0}}}, true},
        {"short and bent, both ends on midpoints", {{{0, 0}, {2, 1}, {5, 0}}}, true},
        {"long, two points, one end on a midpoint", {{{0, 0}, {50, 0}}}, false},
        {"long, two points, no midpoint", {{{0, 9}, {50, 9}}}, false},
        {"short and bent, one end on a midpoint", {{{0, 0}, {5, 5}, {10, 0}}}, false},
        {"long and bent, one end on a midpoint", {{{0, 0}, {20, 5}, {40, 0}}}, true},
        {"long and bent, no midpoint", {{{0, 9}, {20, 15}, {40, 9}}}, true},
    };
    for (const Pass42KeptCase& c : cases) {
        SkeletonLineRepair repair;
        repair.setBranchLength(20.0);
        const std::vector<Pass42Corners> kept = Pass42Access::kept(repair, c.lines, midpoints);
        EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept && kept.size() == 1) {
            EXPECT_EQ(kept.front(), c.lines.front()) << c.name;
        }
    }
    // Arcs of a network (an end on a junction) are all kept, however short.
    SkeletonLineRepair repair;
    repair.setBranchLength(20.0);
    const std::vector<Pass42Corners> network = {{{0, 9}, {3, 9}}, {{3, 9}, {6, 9}}, {{3, 9}, {3, 12}}};
    EXPECT_EQ(Pass42Access::kept(repair, network, midpoints).size(), 3u);
}

// ---- Pruning of the joined lines ----------------------------------------------------

struct Pass42PruneCase {
    const char* name;
    std::vector<Pass42Corners> kept;
    std::vector<Pass42Corners> joins;
    double branchLength;
    // The pieces left, each from its smaller end, sorted.
    std::vector<Pass42Corners> left;
};

TEST(SkeletonLineRepairPass42, PruningDropsDanglesShorterThanTheirJoin)
{
    const Pass42PruneCase cases[] = {
        // Three spokes at (10, 10): two kept dangles and a longer join.
        {"two dangles, longer join: all three go",
         {{{0, 10}, {10, 10}}, {{10, 0}, {10, 10}}},
         {{{10, 10}, {40, 10}}},
         0.0,
         {}},
        {"two dangles, shorter join: all stay",
         {{{0, 10}, {10, 10}}, {{10, 0}, {10, 10}}},
         {{{10, 10}, {15, 10}}},
         0.0,
         {{{0, 10}, {10, 10}}, {{10, 0}, {10, 10}}, {{10, 10}, {15, 10}}}},
        {"two dangles, branchLength between them: the shorter goes",
         {{{0, 10}, {10, 10}}, {{10, -10}, {10, 10}}},
         {{{10, 10}, {15, 10}}},
         15.0,
         {{{10, -10}, {10, 10}}, {{10, 10}, {15, 10}}}},
        // The kept line split by the join: its piece to (0, 0) is the only
        // dangle, the piece to (100, 0) goes on.
        {"one dangle, longer join: the dangle goes",
         {{{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}},
         {{{80, 0}, {80, 90}}},
         0.0,
         {{{80, 0}, {80, 90}}, {{80, 0}, {100, 0}}, {{100, 0}, {100, 50}}}},
        {"one dangle, shorter join: all stay",
         {{{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}},
         {{{80, 0}, {80, 30}}},
         0.0,
         {{{0, 0}, {80, 0}}, {{80, 0}, {80, 30}}, {{80, 0}, {100, 0}}, {{100, 0}, {100, 50}}}},
        // Two spokes: the kept dangle (lower id) and the join.
        {"two spokes, longer join: both go", {{{0, 0}, {10, 0}}}, {{{10, 0}, {40, 0}}}, 0.0, {}},
        {"two spokes, shorter join: both stay",
         {{{0, 0}, {10, 0}}},
         {{{10, 0}, {15, 0}}},
         0.0,
         {{{0, 0}, {10, 0}}, {{10, 0}, {15, 0}}}},
        // The rule looks at the lower-id arc only: here it goes on to a
        // junction, and the longer join beyond it is a dangle of its own.
        {"two spokes, the lower-id arc goes on: all stay",
         {{{10, 0}, {20, 0}}, {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}},
         {{{20, 0}, {60, 0}}},
         0.0,
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}, {{20, 0}, {60, 0}}}},
        {"two spokes, shorter join near the dangle's length, long branchLength: both go",
         {{{0, 0}, {10, 0}}},
         {{{10, 0}, {19.5, 0}}},
         12.0,
         {}},
    };
    for (const Pass42PruneCase& c : cases) {
        SkeletonLineRepair repair;
        EXPECT_EQ(Pass42Access::pruned(repair, c.kept, c.joins, c.branchLength), c.left) << c.name;
    }
}

// ---- Where a join meets the inside lines ---------------------------------------------

struct Pass42JoinCase {
    const char* name;
    Pass42Corners insideLine;
    double directionX, directionY;
    bool notched;
    bool found;
    double x, y;
};

TEST(SkeletonLineRepairPass42, JoinBackAlongTheBranchGoesOnToTheNextCrossing)
{
    // The join starts at g = (10, 0) on the lower edge of the triangle N;
    // the inside line passes through N at y = 2.
    const Pass42Corners loop = {{30, -5}, {-10, -5}, {-10, 2}, {30, 2}};
    const Pass42Corners twice = {{-10, -7}, {30, -7}, {30, -5}, {-10, -5}, {-10, 2}, {30, 2}};
    const Pass42Corners once = {{5, 2}, {40, 2}};
    const Pass42JoinCase cases[] = {
        {"across the branch: the nearest point", loop, 40, 0, false, true, 10, 2},
        {"back along the branch: the crossing ahead", loop, 10, 40, false, true, 10, -5},
        {"just under 15 degrees off", loop, 10 + 40 * std::tan(0.26), 40, false, true, 10, -5},
        {"just over 15 degrees off", loop, 10 + 40 * std::tan(0.27), 40, false, true, 10, 2},
        {"two crossings ahead: the one nearer the nearest point", twice, 10, 40, false, true, 10, -5},
        {"no crossing ahead", once, 10, 40, false, false, 0, 0},
        // The inside line passes through g: no direction to test, g joins.
        {"nearest point on g", {{10, -10}, {10, 10}}, 10, 40, false, true, 10, 0},
        // A hole between g and the nearest point: the middle of the line's
        // piece in N instead.
        {"join leaves the polygon", once, 40, 0, true, true, 12, 2},
    };
    for (const Pass42JoinCase& c : cases) {
        OwnedGeometry square = c.notched ? makePolygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}},
                                                       {{{9, 0.5}, {11, 0.5}, {11, 1.5}, {9, 1.5}}})
                                         : makePolygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}});
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass42Polygon(square), kPass42PolygonLayer, 1);
        pass42AddLine(repair, c.insideLine, 4);
        ASSERT_TRUE(Pass42Access::prepare(repair)) << c.name;
        ASSERT_EQ(Pass42Access::inArcs(repair).size(), 1u) << c.name;
        SkeletonTest::HandTriangulation hand;
        const int a = hand.node(0, 0), b = hand.node(20, 0), apex = hand.node(10, 20);
        const Algorithm::TriTopoPolygon* n = hand.triangle(a, b, apex, false, 0x40);
        Geometries::Point e;
        const bool found = Pass42Access::joinPoint(repair, Geometries::Point(10, 0),
                                                   Geometries::Point(c.directionX, c.directionY),
                                                   Pass42Access::inArcs(repair), n, e);
        ASSERT_EQ(found, c.found) << c.name;
        if (found) {
            EXPECT_TRUE(pass42Near(e.getX(), e.getY(), c.x, c.y)) << c.name << ": " << e.getX() << " " << e.getY();
        }
    }
}

// ---- Joins of the end triangles ------------------------------------------------------

struct Pass42EndJoinCase {
    const char* name;
    std::size_t k;
    std::vector<Pass42Corners> kept;
    bool holed;
    // The join, or empty for none; the message expected, or empty.
    Pass42Corners join;
    const char* message;
};

TEST(SkeletonLineRepairPass42, EndTriangleJoinsItsLineThroughTheEdgeMidpointToTheInsideLine)
{
    // T above the edge (0, 0)-(20, 0), the crossed N below it; the inside
    // line runs through N at y = -5. A hole sits between the edge and y = 10.
    const Pass42Corners vee = {{-10, 10}, {30, 10}, {30, -12}, {0, -12}};
    const Pass42EndJoinCase cases[] = {
        {"two flagged neighbours: from the line's nearest point",
         2, {{{-10, 10}, {30, 10}}}, false, {{10, 10}, {10, 0}, {10, -5}}, ""},
        {"the first line meeting T decides",
         2, {{{-10, 30}, {30, 30}}, {{-10, 10}, {30, 10}}, {{-10, 5}, {30, 5}}}, false,
         {{10, 10}, {10, 0}, {10, -5}}, ""},
        {"no line meets T", 2, {{{-10, 30}, {30, 30}}}, false, {}, ""},
        {"the way to the line leaves the polygon and the line misses N", 2, {{{-10, 10}, {30, 10}}}, true, {}, ""},
        {"the way to the line leaves the polygon, the line also crosses N",
         2, {vee}, true, {{10, 10}, {10, 0}, {10, -5}}, "this is a intersect case-10.000000 10.000000"},
        {"one flagged neighbour: a line ending on the midpoint", 1, {{{10, 30}, {10, 0}}}, false, {{10, 0}, {10, -5}},
         ""},
        {"one flagged neighbour: no line ends there", 1, {{{12, 1}, {10, 30}}}, false, {}, ""},
    };
    for (const Pass42EndJoinCase& c : cases) {
        OwnedGeometry square = c.holed ? makePolygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}},
                                                     {{{9, 4}, {11, 4}, {11, 6}, {9, 6}}})
                                       : makePolygon({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}});
        SkeletonLineRepair repair;
        repair.setSourcePolygon(pass42Polygon(square), kPass42PolygonLayer, 1);
        pass42AddLine(repair, {{-30, -5}, {30, -5}}, 4);
        ASSERT_TRUE(Pass42Access::prepare(repair)) << c.name;
        SkeletonTest::HandTriangulation hand;
        const int a = hand.node(0, 0), b = hand.node(20, 0), up = hand.node(10, 20), down = hand.node(10, -20);
        Algorithm::TriTopoPolygon* t = hand.triangle(a, b, up, true, 0x40);
        Algorithm::TriTopoPolygon* n = hand.triangle(a, b, down, false, 0x40);
        const std::vector<Pass42Corners> joins = Pass42Access::joins(repair, t, n, c.k, {{0, 0}, {20, 0}}, c.kept);
        if (c.join.empty()) {
            EXPECT_TRUE(joins.empty()) << c.name;
        } else {
            ASSERT_EQ(joins.size(), 1u) << c.name;
            EXPECT_EQ(joins.front(), c.join) << c.name;
        }
        const std::string expected = c.message;
        if (expected.empty()) {
            EXPECT_TRUE(repair.getMessages().empty()) << c.name;
        } else {
            ASSERT_EQ(repair.getMessages().size(), 1u) << c.name;
            EXPECT_EQ(repair.getMessages().front(), expected) << c.name;
        }
    }
}

// ---- Through process ---------------------------------------------------------------

TEST(SkeletonLineRepairPass42, ArmNoLineReachesGetsAJoinedLineWithTheInputIds)
{
    // A bar with its line and an arm up from its middle that no line reaches.
    OwnedGeometry t = pass42DensePolygon({{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
    // The branch pass alone, and after passes 1 and 2.
    for (unsigned char mode : {static_cast<unsigned char>(0x4), static_cast<unsigned char>(0x7)}) {
        SkeletonLineRepair repair;
        repair.setBranchIterator(false);
        repair.setBranchLength(5.0);
        repair.setProcessMode(mode);
        repair.setSourcePolygon(pass42Polygon(t), kPass42PolygonLayer, 1);
        pass42AddLine(repair, {{2, 5}, {98, 5}}, 3);
        ASSERT_TRUE(repair.process()) << int(mode);
        ASSERT_GE(repair.getResLineCount(), 1u) << int(mode);
        const Geometries::LineString* arm = nullptr;
        for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
            const Geometries::LineString* line = repair.getResLine(i);
            EXPECT_TRUE(pass42Covered(pass42Polygon(t), line)) << int(mode) << " " << i;
            EXPECT_EQ(repair.getResLineLayerID(i), kPass42LineLayer) << int(mode) << " " << i;
            EXPECT_EQ(repair.getResLineFID(i), 3) << int(mode) << " " << i;
            for (std::size_t k = 0; k < line->getPointsCount(); ++k)
                if (line->getPoint(k).getY() > 50.0)
                    arm = line;
        }
        // A line runs up to the top of the arm.
        ASSERT_NE(arm, nullptr) << int(mode);
        if (mode != 0x4)
            continue;
        // Alone, the pass gives that line, from the top of the arm to the
        // input line below it, and the skeleton of the bar's right end past
        // the input line's end: one line from corner to corner whose two
        // spokes stay joined, parted only where it meets another line or
        // the outline.
        std::vector<const Geometries::LineString*> cap;
        for (std::size_t i = 0; i < repair.getResLineCount(); ++i) {
            const Geometries::LineString* line = repair.getResLine(i);
            if (line == arm)
                continue;
            for (std::size_t k = 0; k < line->getPointsCount(); ++k)
                EXPECT_GT(line->getPoint(k).getX(), 95.0) << i;
            cap.push_back(line);
        }
        ASSERT_EQ(cap.size(), 2u);
        const Geometries::Point& a0 = cap[0]->getPoint(0);
        const Geometries::Point& a1 = cap[0]->getPoint(cap[0]->getPointsCount() - 1);
        const Geometries::Point& b0 = cap[1]->getPoint(0);
        const Geometries::Point& b1 = cap[1]->getPoint(cap[1]->getPointsCount() - 1);
        EXPECT_TRUE(a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) << "the cap's two pieces meet";
        const Geometries::Point& a = arm->getPoint(0);
        const Geometries::Point& b = arm->getPoint(arm->getPointsCount() - 1);
        const Geometries::Point& low = a.getY() < b.getY() ? a : b;
        const Geometries::Point& high = a.getY() < b.getY() ? b : a;
        EXPECT_NEAR(low.getY(), 5.0, 1e-9);
        EXPECT_GT(low.getX(), 45.0);
        EXPECT_LT(low.getX(), 55.0);
        EXPECT_GT(high.getY(), 55.0);
        EXPECT_TRUE(repair.getMessages().empty());
    }
}

// An arm's line from the bar's line up the arm of a T, its tip left by the
// optimiser just short of the arm's top (y 60): the clean-up drops any line
// with a free end, so the tip must reach the outline or the arm is lost.
TEST(SkeletonLineRepairPass42, FreeEndsNearTheOutlineGoOntoIt)
{
    OwnedGeometry t = pass42DensePolygon({{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
    const struct {
        const char* name;
        std::vector<Pass42Corners> optimized;
        std::vector<Pass42Corners> result;
    } cases[] = {
        {"a tip 1 cm short, between outline vertices", {{{50, 5}, {50, 30}, {50, 59.99}}},
         {{{50, 5}, {50, 30}, {50, 60}}}},
        {"a tip 1 cm short beside a corner: onto the nearer side", {{{50, 5}, {50, 30}, {54.98, 59.99}}},
         {{{50, 5}, {50, 30}, {54.98, 60}}}},
        {"a tip 1 m short: beyond the buffer, the arm goes", {{{50, 5}, {50, 30}, {50, 59}}}, {}},
        {"a bend 1 cm short, its tip on the outline: the bend stays",
         {{{50, 5}, {50, 30}, {50, 59.99}}, {{50, 59.99}, {53, 60}}},
         {{{50, 5}, {50, 30}, {50, 59.99}, {53, 60}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLineRepair repair;
        repair.setBranchIterator(false);
        repair.setBranchLength(5.0);
        repair.setProcessMode(0x4);
        repair.setSourcePolygon(pass42Polygon(t), kPass42PolygonLayer, 1);
        pass42AddLine(repair, {{2, 5}, {98, 5}}, 3);
        ASSERT_TRUE(Pass42Access::prepare(repair));
        std::vector<Pass42Corners> result = Pass42Access::afterCleanUp(repair, c.optimized);
        for (Pass42Corners& line : result)
            if (line.back() < line.front())
                std::reverse(line.begin(), line.end());
        EXPECT_EQ(result, c.result);
    }
}

// ---- The optimiser with restrict points ----------------------------------------------

TEST(SkeletonLineRepairPass42, BranchOptimiserGivesTheDangleAtEachRestrictPoint)
{
    OwnedGeometry t = pass42DensePolygon({{0, 0}, {100, 0}, {100, 10}, {55, 10}, {55, 60}, {45, 60}, {45, 10}, {0, 10}});
    SkeletonLineRepair repair;
    repair.setBranchLength(5.0);
    repair.setSourcePolygon(pass42Polygon(t), kPass42PolygonLayer, 1);
    pass42AddLine(repair, {{2, 5}, {98, 5}}, 3);
    ASSERT_TRUE(Pass42Access::prepare(repair));
    const std::vector<Pass42Corners> lines = {{{2, 5}, {50, 5}}, {{50, 5}, {98, 5}}, {{50, 5}, {50, 30}, {50, 58}}};
    // Keys 7 and 8 name the arm's tip and a point off every line; key 9 a
    // position past the list.
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(30, 40));
    points.push_back(Geometries::Point(50, 58));
    std::map<std::uint64_t, std::uint64_t> pointIndex = {{7, 1}, {8, 0}, {9, 5}};
    for (int run = 0; run < 2; ++run) {
        // The second run resets the optimiser and gives the same answer.
        const std::map<std::uint64_t, Pass42Corners> found =
            Pass42Access::optimizeBranches(repair, lines, points, pointIndex);
        ASSERT_EQ(found.size(), 1u) << run;
        ASSERT_EQ(found.count(1), 1u) << run;
        const Pass42Corners& arm = found.at(1);
        EXPECT_TRUE(pass42Near(arm.front().first, arm.front().second, 50, 58) ||
                    pass42Near(arm.back().first, arm.back().second, 50, 58))
            << run;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
