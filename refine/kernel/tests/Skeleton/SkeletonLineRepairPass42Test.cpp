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

} // namespace
} // namespace RefineKernel
} // namespace Vel
