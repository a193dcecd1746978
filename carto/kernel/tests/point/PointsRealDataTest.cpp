// Point selection on the Liechtenstein building centroids in the faces of
// the Liechtenstein road topology.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/point/PointsSelection.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Vel::KernelTest;
using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::PointsSelection;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

#ifdef __SANITIZE_ADDRESS__
// Besides thinning the buildings, the stride scales the face count demanded below: 10u / 8 is 1 in
// integer division, so a sanitizer build needs at least two faces with points, a full build at
// least eleven.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Both the border distance given to the selection and the limit its border points are checked
// against, so the two cannot drift apart.
constexpr double kDistanceEpsilon = 15.0;

// Lets unique_ptr hand the topology back through destroyTopology, the counterpart of
// createTopology, instead of calling delete on it.
struct TopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Shortest distance from p to the segments between consecutive ring points. No segment is added
// from the last point to the first, so the ring must repeat its first point for the closing side
// to count. With fewer than two points the result is INFINITY, which fails the upper limit checked
// below.
double distanceToRing(const LineString* ring, const Point& p)
{
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double squared = dx * dx + dy * dy;
        // Position of the foot of the perpendicular along the segment; a zero-length segment gets
        // 0, which avoids dividing by zero and measures to its point a. The clamp keeps the foot
        // on the segment: for a (0, 0), b (10, 0) and p (13, 4), t goes from 1.3 to 1 and the
        // distance is 5, not the 4 to the endless line.
        double t = squared > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / squared : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(p.getX() - a.getX() - t * dx, p.getY() - a.getY() - t * dy));
    }
    return best;
}

TEST(PointsRealData, BuildingCentroidsInRoadFaces)
{
    if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
        GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
    ShapeLayerReader roads(sharedDataFolder("liechtenstein"), "roads");
    ShapeLayerReader buildings(sharedDataFolder("liechtenstein"), "buildings");
    ASSERT_TRUE(roads.isOpen() && buildings.isOpen());
    ASSERT_EQ(buildings.count(), 3723);

    std::unique_ptr<Topology, TopologyRelease> topology(Topology::createTopology());
    const std::vector<OwnedGeometry> lines = roads.lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        topology->addGeometry(lines[i].get(), static_cast<int>(i), 0, 0, -1);
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    ASSERT_GT(topology->getNetPolygonsSize(), 10u);

    // Sanitizer builds take every kStride-th building. Each centroid goes
    // to the face (islands cut out) that holds it.
    typedef Vel::Algorithm::RTree<std::size_t, double, 2, double, 8, 4> FaceTree;
    FaceTree faces;
    for (std::size_t f = 0; f < topology->getNetPolygonsSize(); ++f) {
        const NetPolygon* face = topology->getNetPolygons()[f];
        // The tree stores the face's index, which later serves both as the key of pointsOf and as
        // the position in getNetPolygons().
        faces.insertRect(face->getEnvelope().getMin().getArray(), face->getEnvelope().getMax().getArray(), f);
    }
    std::map<std::size_t, GeoVectorT<Point> > pointsOf;
    for (int b = 0; b < buildings.count(); b += static_cast<int>(kStride)) {
        const OwnedGeometry footprint = buildings.polygon(b);
        const OwnedGeometry centroid(Vel::GeosBridge::GeometryAlgo::getCentroid(footprint.get()));
        // Checked before the cast below, which is valid for a point geometry only.
        if (!centroid || centroid->getGeometryType() != Vel::Geometries::GeometryType_Point)
            continue;
        const Point& p = *static_cast<const Point*>(centroid.get());
        // The centroid is both corners of the search rectangle. Envelopes of neighbouring faces
        // overlap, so the hits are only candidates and containPoint decides. The break gives a
        // building to one face at most; a building in no face is left out.
        for (std::size_t f : faces.searchRect(p.getArray(), p.getArray())) {
            const Vel::Geometries::Polygon* area = topology->getNetPolygons()[f]->getPolygonWithIsland();
            if (area != nullptr && area->containPoint(p)) {
                pointsOf[f].push_back(Point(p.getX(), p.getY()));
                break;
            }
        }
    }
    ASSERT_GT(pointsOf.size(), 10u / kStride);

    std::size_t selected = 0;
    std::size_t border = 0;
    for (const auto& entry : pointsOf) {
        const NetPolygon* face = topology->getNetPolygons()[entry.first];
        const GeoVectorT<Point>& points = entry.second;
        for (int type : {0, 1, 2}) {
            // A new selection for each type, so that no index list from the type before is carried
            // over.
            PointsSelection selection;
            selection.setTopoPolygon(face);
            selection.setSourcePoints(points);
            selection.setDistanceEpsilon(kDistanceEpsilon);
            selection.setBorderSelectionPercentage(0.5);
            selection.setInsideSelectionPercentage(0.5);
            ASSERT_TRUE(selection.selectPoints(type, true));
            GeoVectorT<Point> result;
            selection.getSelectionResult(result);
            selected += result.size();

            // Counts the input points at each exact place, and each result point uses one up. With
            // two points at a place, a third result there brings the count to -1 and fails; so
            // does a place absent from the input, which starts at 0.
            std::map<std::pair<double, double>, int> left;
            for (const Point& p : points)
                ++left[std::make_pair(p.getX(), p.getY())];
            for (const Point& p : result)
                ASSERT_GE(--left[std::make_pair(p.getX(), p.getY())], 0)
                    << "face " << entry.first << " type " << type << " at " << p.getX() << " " << p.getY();
            const LineString* ring = face->getPolygon()->getExteriorRing();
            // The indices refer to the source points, not to the result. Distance is measured to
            // the exterior ring alone, with 1e-9 allowed for rounding.
            for (unsigned long long index : selection.getBorderPointIndices()) {
                ++border;
                EXPECT_LE(distanceToRing(ring, points[index]), kDistanceEpsilon + 1e-9);
            }
        }
    }
    // Without these totals the test would pass even if every selection came back empty, since the
    // loops above would then have nothing to check.
    EXPECT_GT(selected, 0u);
    EXPECT_GT(border, 0u);
}

} // namespace

#endif
