// The Liechtenstein building centroids snapped onto the roads' arcs within
// 30 m, to the nearest point of the nearest arc.

#include <RefineKernel/PointAnalysis/PointRemake.h>

#include "PointAnalysisTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PointRemakeRealDataTesting {
namespace {

#ifdef VEL_TEST_HAVE_SHAPELIB

using Geometries::Point;

struct RoadTopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, RoadTopologyRelease> RoadTopologyPtr;

// Every road line one arc; null without the layer.
RoadTopologyPtr roadTopology()
{
    // The reader owns the geometries it lists, so the topology is given clones that remain after
    // the reader is gone.
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!roads.isOpen())
        return RoadTopologyPtr();
    RoadTopologyPtr topology(Algorithm::Topology::createTopology());
    int id = 0;
    for (const KernelTest::OwnedGeometry& g : roads.lines()) {
        const auto* line = static_cast<const Geometries::LineString*>(g.get());
        // A line with fewer than two points has no segment and is passed over without using up an
        // id, so the arc ids stay consecutive.
        if (line->getPointsCount() >= 2)
            topology->addLineString(line->clone(), true, id++, 0, 0, -1);
    }
    return topology;
}

TEST(PointRemakeRealDataTest, CentroidsLandOnTheRoadsWithinReach)
{
    const std::vector<PointLable> centroids = PointAnalysisTest::buildingLables(1.0, 1.0, 0.0);
    RoadTopologyPtr topology = roadTopology();
    // Skipping returns from the test here, before the PointRemake that needs a manual destroy
    // exists.
    if (centroids.empty() || !topology)
        GTEST_SKIP() << "no Liechtenstein buildings or roads";
    const double reach = 30.0;
    PointRemake* remake = PointRemake::create();
    remake->setTopology(topology.get());
    remake->setBufferDis(reach);
    // Mode 1 snaps to the nearest point anywhere along an arc, not just to a vertex.
    remake->setProcessMode(1);
    // The centroids are queued first and worked off by one process() call; the answers are then
    // looked up by the same coordinates.
    for (const PointLable& c : centroids)
        remake->addOutPoint(Point(c.x, c.y));
    remake->process();

    std::size_t answered = 0;
    for (const PointLable& c : centroids) {
        const Point from(c.x, c.y);
        Point to;
        if (!remake->getResPoints(from, to))
            continue;
        ++answered;
        // The relative slack of 1e-12 absorbs rounding for a centroid almost exactly 30 away.
        EXPECT_LE(std::hypot(to.getX() - from.getX(), to.getY() - from.getY()), reach * (1 + 1e-12));
        // On an arc, by GEOS.
        Geometries::Envelope around(to.getX() - 1, to.getY() - 1, to.getX() + 1, to.getY() + 1);
        // If the search yields no arc, this stays at the maximum and the check below fails instead
        // of passing unnoticed.
        double nearest = std::numeric_limits<double>::max();
        Point* point = Geometries::GeometryFactory::createPoint(to);
        // The window of 1 on each side merely collects candidates. An arc through the snapped
        // point must meet it, and the exact distance decides.
        for (const Algorithm::TopoArc* arc : topology->searchTopoArcs(around))
            nearest = std::min(nearest, GeosBridge::GeometryAlgo::distance(point, arc->getLineString()));
        Geometries::GeometryFactory::destoryGeometry(point);
        EXPECT_LT(nearest, 1e-9) << "centroid " << from.getX() << " " << from.getY();
    }
    PointRemake::destroy(remake);
    // Most buildings stand by a road; some lie farther out.
    EXPECT_GT(answered, centroids.size() / 2);
    // If every centroid were answered, the reach would not have been shown to exclude anything.
    EXPECT_LT(answered, centroids.size());
}

#else

// The same test name is kept without shapelib, so the run reports a skip rather than losing the
// test.
TEST(PointRemakeRealDataTest, CentroidsLandOnTheRoadsWithinReach)
{
    GTEST_SKIP() << "built without shapelib";
}

#endif

} // namespace
} // namespace PointRemakeRealDataTesting
} // namespace RefineKernel
} // namespace Vel
