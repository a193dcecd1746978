#pragma once

// Small topologies of lines for the entity repair tests, a probe that opens
// the repairs' protected steps, and the questions the tests ask of the
// result.

#include "../ArcHook/ArcHookTestSupport.h"

#include <RefineKernel/EntityRepair/EntityGeoRepair.h>
#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

// The arc builds of these tests: planar arcs, pseudo nodes joined, faces;
// no dangle steps, which would change the fixtures.
constexpr std::uint16_t kBuildSteps = Algorithm::kStepsArcCleanup | Algorithm::kStepFaces;

inline Geometries::GeoVectorT<Geometries::Point> pointsOf(const Path& path)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : path)
        points.push_back(Geometries::Point(p.first, p.second));
    return points;
}

// The paths as features 1, 2, ... of layer 1 in the topology, at the real
// data's fuzzy tolerance of 0.5 m, built with kBuildSteps.
inline void buildRealPaths(Algorithm::Topology& topology, const std::vector<Path>& paths)
{
    topology.setFuzzyTolerance(0.5);
    int id = 0;
    for (const Path& path : paths) {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(pointsOf(path));
        topology.addGeometry(line, ++id, 1, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    topology.dealNodeArcTopology(kBuildSteps);
}

// Lines added as features of one layer (ids counted from 1 unless given).
class LineScene {
public:
    LineScene() : m_topology(new Algorithm::Topology()) {}

    void line(const Path& path, int layer = 1, int id = -1)
    {
        Geometries::LineString* geometry = Geometries::GeometryFactory::createLineString(pointsOf(path));
        m_topology->addGeometry(geometry, id < 0 ? ++m_ids : id, layer, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    Algorithm::Topology* build(std::uint16_t steps = kBuildSteps)
    {
        m_topology->dealNodeArcTopology(steps);
        return m_topology.get();
    }
    Algorithm::Topology* topology() const { return m_topology.get(); }

private:
    std::unique_ptr<Algorithm::Topology> m_topology;
    int m_ids = 0;
};

// The repairs' protected steps, opened for the tests.
class PowerLineProbe : public PowerLineGeoRepair {
public:
    using EntityGeoRepair::searchNeighborNode;
    using PowerLineGeoRepair::calcLineRelation;
    using PowerLineGeoRepair::checkCollinearingLines;
    using PowerLineGeoRepair::processArcsNoCommonArc;
    using PowerLineGeoRepair::processFourArcs;
    using PowerLineGeoRepair::processMode7;
    using PowerLineGeoRepair::processMoreArcs;
    using PowerLineGeoRepair::processThreeArcs;
    using PowerLineGeoRepair::processTwoArcs;
};

inline bool near(const Geometries::Point& p, XY q)
{
    return std::fabs(p.getX() - q.first) <= 1e-9 && std::fabs(p.getY() - q.second) <= 1e-9;
}

// The node at the point within 1e-9, or null.
inline Algorithm::TopoNode* nodeAt(Algorithm::Topology& topology, XY p)
{
    for (Algorithm::TopoNode* node : topology.getTopoNodes())
        if (near(node->getPoint(), p))
            return node;
    return nullptr;
}

// The end pairs of the dangling nodes at the points, in the given order.
inline DanglePairVector endsAt(Algorithm::Topology& topology, const std::vector<XY>& points)
{
    DanglePairVector pairs;
    for (const XY& p : points) {
        Algorithm::TopoNode* node = nodeAt(topology, p);
        EXPECT_NE(node, nullptr) << "no node at (" << p.first << ", " << p.second << ")";
        if (node != nullptr)
            pairs.emplace_back(node, node->getSpoke(0));
    }
    return pairs;
}

inline Path pathOf(const Algorithm::TopoArc* arc)
{
    Path path;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        path.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return path;
}

// Whether the paths have the same vertices within 1e-9, either way round.
inline bool samePath(Path expected, const Path& actual)
{
    auto equal = [&](const Path& a) {
        if (a.size() != actual.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i].first - actual[i].first) > 1e-9 || std::fabs(a[i].second - actual[i].second) > 1e-9)
                return false;
        return true;
    };
    if (equal(expected))
        return true;
    std::reverse(expected.begin(), expected.end());
    return equal(expected);
}

// Whether the arcs are the expected paths, in any order, either way round.
inline testing::AssertionResult samePaths(const std::vector<Path>& expected,
                                          const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    std::vector<bool> used(arcs.size(), false);
    bool same = expected.size() == arcs.size();
    for (std::size_t e = 0; same && e < expected.size(); ++e) {
        bool found = false;
        for (std::size_t a = 0; !found && a < arcs.size(); ++a)
            if (!used[a] && samePath(expected[e], pathOf(arcs[a])))
                used[a] = found = true;
        same = found;
    }
    if (same)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << arcs.size() << " arcs:";
    for (const Algorithm::TopoArc* arc : arcs) {
        failure << " [";
        for (const XY& p : pathOf(arc))
            failure << " (" << p.first << ", " << p.second << ")";
        failure << " ]";
    }
    return failure;
}

// The dangle count and the consistency check of the arc hook tests.
using HookTest::consistent;
using HookTest::danglingNodes;

// New arcs the test owns, destroyed with it.
struct OwnedArcs {
    EntityGeoRepair::TopoArcVector arcs;
    OwnedArcs() = default;
    OwnedArcs(const OwnedArcs&) = delete;
    OwnedArcs& operator=(const OwnedArcs&) = delete;
    ~OwnedArcs()
    {
        for (Algorithm::TopoArc*& arc : arcs)
            Algorithm::TopoArc::destroyArc(arc);
    }
};

// A direction at the angle (degrees) and a point on its ray.
inline XY onRay(double degrees, double radius)
{
    const double a = degrees * M_PI / 180;
    return XY(radius * std::cos(a), radius * std::sin(a));
}

} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
