#ifndef VEL_REFINEKERNEL_TESTS_ARCHOOKTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_ARCHOOKTESTSUPPORT_H

// Small built topologies for the arc hook and end adjustment tests: lines
// and polygon rings of given layers, built as one topology with faces, and
// the questions the tests ask of the result.

#include "../TopologyEdit/EditTestSupport.h"

#include <RefineKernel/ArcHook/TopoArcHook.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The sanitizer build runs the heavier cases smaller.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_ARCHOOK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEL_ARCHOOK_SANITIZED)
#define VEL_ARCHOOK_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace HookTest {

#if defined(VEL_ARCHOOK_SANITIZED)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

const int kRoads = 1;
const int kLanduse = 2;
const int kReference = 3;
const int kOther = 4;

inline Geometries::GeoVectorT<Geometries::Point> pointsOf(const Path& path)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : path)
        points.push_back(Geometries::Point(p.first, p.second));
    return points;
}

struct HookRelease {
    void operator()(TopoArcHook* hook) const { TopoArcHook::destroy(hook); }
};
typedef std::unique_ptr<TopoArcHook, HookRelease> HookPtr;

inline HookPtr makeHook() { return HookPtr(TopoArcHook::create()); }

// The roads hooked onto the land use at one distance for both steps.
inline void hookRoadsOntoLanduse(TopoArcHook& hook, Algorithm::Topology* topology, double distance,
                                 std::uint64_t mode)
{
    hook.setTopology(topology);
    hook.addLineLayerID(kRoads);
    hook.addPolygonLayerID(kLanduse);
    hook.setDistanceEpsilon(distance);
    hook.setLargeDistanceEpsilon(distance);
    hook.setModeStyle(mode);
}

// One run of the passes of the mode on the roads, set up further by the
// caller.
inline void runHookPass(Algorithm::Topology* topology, std::uint64_t mode,
                        const std::function<void(TopoArcHook&)>& setUp)
{
    HookPtr hook = makeHook();
    hook->setTopology(topology);
    hook->addLineLayerID(kRoads);
    hook->setModeStyle(mode);
    setUp(*hook);
    EXPECT_TRUE(hook->process()) << hook->getErrorMessage();
}

// Lines and polygon rings added as features (each its own id unless given),
// then built in full.
class HookScene {
public:
    HookScene() : m_topology(new Algorithm::Topology()) {}

    void line(int layer, const Path& path, int id = -1)
    {
        Geometries::LineString* geometry = Geometries::GeometryFactory::createLineString(pointsOf(path));
        m_topology->addGeometry(geometry, id < 0 ? ++m_ids : id, layer, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    // The ring is closed for the caller.
    void polygon(int layer, Path ring, int id = -1)
    {
        ring.push_back(ring.front());
        Geometries::Polygon* geometry =
            Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(pointsOf(ring)),
                                                       true);
        m_topology->addGeometry(geometry, id < 0 ? ++m_ids : id, layer, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    Algorithm::Topology* build()
    {
        m_topology->dealNodeArcTopology(Algorithm::kStepsAll);
        return m_topology.get();
    }
    Algorithm::Topology* topology() const { return m_topology.get(); }

private:
    std::unique_ptr<Algorithm::Topology> m_topology;
    int m_ids = 0;
};

inline Path pathOf(const Algorithm::TopoArc* arc)
{
    Path path;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        path.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return path;
}

// Whether the paths have the same vertices within 1e-9.
inline testing::AssertionResult samePath(const Path& expected, const Path& actual)
{
    bool same = expected.size() == actual.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = std::fabs(expected[i].first - actual[i].first) <= 1e-9 &&
            std::fabs(expected[i].second - actual[i].second) <= 1e-9;
    if (same)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    for (const XY& p : actual)
        failure << " (" << p.first << ", " << p.second << ")";
    return failure;
}

// The arcs of the layer (by their own layer id), in list order.
inline std::vector<Algorithm::TopoArc*> arcsOfLayer(Algorithm::Topology& topology, int layer)
{
    std::vector<Algorithm::TopoArc*> arcs;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc->getLayerID() == layer)
            arcs.push_back(arc);
    return arcs;
}

// The node at the point within 1e-9, or null.
inline Algorithm::TopoNode* nodeAt(Algorithm::Topology& topology, double x, double y)
{
    for (Algorithm::TopoNode* node : topology.getTopoNodes())
        if (std::fabs(node->getPoint().getX() - x) <= 1e-9 && std::fabs(node->getPoint().getY() - y) <= 1e-9)
            return node;
    return nullptr;
}

inline std::size_t danglingNodes(Algorithm::Topology& topology)
{
    std::size_t count = 0;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes())
        if (node->getArcSpokeSize() == 1)
            ++count;
    return count;
}

// Whether two consecutive vertices of an arc are the two points (either
// way), within 1e-9: a segment that survives the joins of the arc it lies
// in.
inline bool hasSegment(Algorithm::Topology& topology, XY a, XY b)
{
    auto near = [](const Geometries::Point& p, XY q) {
        return std::fabs(p.getX() - q.first) <= 1e-9 && std::fabs(p.getY() - q.second) <= 1e-9;
    };
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        for (std::size_t i = 0; i + 1 < arc->getPointsCount(); ++i) {
            const Geometries::Point& p = arc->getPoint(i);
            const Geometries::Point& q = arc->getPoint(i + 1);
            if ((near(p, a) && near(q, b)) || (near(p, b) && near(q, a)))
                return true;
        }
    }
    return false;
}

inline std::size_t degreeAt(Algorithm::Topology& topology, double x, double y)
{
    const Algorithm::TopoNode* node = nodeAt(topology, x, y);
    return node == nullptr ? 0 : node->getArcSpokeSize();
}

// Whether an arc of the layer runs between the two points (either way).
inline bool hasArcBetween(Algorithm::Topology& topology, int layer, XY a, XY b)
{
    auto near = [](const Geometries::Point& p, XY q) {
        return std::fabs(p.getX() - q.first) <= 1e-9 && std::fabs(p.getY() - q.second) <= 1e-9;
    };
    for (Algorithm::TopoArc* arc : arcsOfLayer(topology, layer)) {
        const Geometries::Point& s = arc->getStartPoint();
        const Geometries::Point& e = arc->getEndPoint();
        if ((near(s, a) && near(e, b)) || (near(s, b) && near(e, a)))
            return true;
    }
    return false;
}

// Whether a road ends at the node at the point.
inline bool roadEndsAt(Algorithm::Topology& topology, double x, double y)
{
    const Algorithm::TopoNode* node = nodeAt(topology, x, y);
    if (node == nullptr)
        return false;
    for (const Algorithm::TopoArc* spoke : node->getArcSpokes())
        if (spoke->getLayerID() == kRoads)
            return true;
    return false;
}

inline testing::AssertionResult consistent(Algorithm::Topology& topology)
{
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    if (!check.getTopoCheckResult())
        return testing::AssertionFailure() << check.getDiagnostics();
    return testing::AssertionSuccess();
}

using TestSupport::shapeOf;
using TestSupport::TopologyShape;

} // namespace HookTest
} // namespace RefineKernel
} // namespace Vel

#endif
