// Overpass covers on the Liechtenstein roads: the roads buffered into a
// road area with squares cut out at junctions, the squares as covers, the
// municipalities as regions. Every cover ring found is a valid polygon
// round its junction inside a cover, no common arc serves two rings, and
// two objects give the same rings.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "OverpassCoverData.h"
#include "OverpassCoverTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <GeosBridge/GeometryAlgo.h>

#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using TestSupport::CoverProbe;

// The unoptimised sanitizer build rebuilds the road area's entities slowly:
// it reads every fourth road.
#if defined(__SANITIZE_ADDRESS__)
const int kCoverEvery = 4;
#else
const int kCoverEvery = 1;
#endif

// One run's rings: each with the junction of its record.
struct FoundRing {
    std::vector<std::pair<double, double> > points;
    const TopoNode* node;
    const TopoArc* arc1;
    const TopoArc* arc2;
};

std::vector<FoundRing> runRegions(const CoverData::Data& data)
{
    std::vector<FoundRing> found;
    CoverProbe identify;
    identify.setLineTopology(data.roads.get());
    identify.setPolygonTopology(data.polygons.get());
    identify.setDistanceEpsilon(8.0);
    identify.setLenghtEpsilon(1.3);
    identify.setAngleEpsilon(0.2);
    for (const CoverData::OwnedPolygon& region : data.regions) {
        identify.setAndPolygon(region.get());
        identify.process();
        Geometries::GeoVectorT<Geometries::Polygon*> polygons;
        identify.getPolygon(polygons);
        std::size_t next = 0;
        for (std::size_t i = 0; i < identify.records(); ++i) {
            const auto& record = identify.record(i);
            if (Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(record.ring, 0.0, 1e-10, 4,
                                                                         Algorithm::GeometryAlgorithm::GeoALG_ZERO))
                continue;
            EXPECT_LT(next, polygons.size());
            if (next >= polygons.size())
                break;
            FoundRing ring;
            for (const Geometries::Point& p : polygons[next]->getExteriorRing()->getPoints())
                ring.points.emplace_back(p.getX(), p.getY());
            ring.node = record.node;
            ring.arc1 = record.arc1;
            ring.arc2 = record.arc2;
            found.push_back(ring);
            ++next;
        }
        EXPECT_EQ(next, polygons.size());
        for (Geometries::Polygon* p : polygons)
            Geometries::GeometryFactory::destoryGeometry(p);
        identify.reset();
    }
    return found;
}

TEST(OverpassCoverRealDataTest, LiechtensteinCoversAtJunctions)
{
    CoverData::Data data = CoverData::build(1, kCoverEvery);
    if (!data.roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    ASSERT_EQ(30u, data.regions.size());
    const std::vector<FoundRing> first = runRegions(data);
    // Most covers are found (a sanitizer build reads every fourth road).
    EXPECT_GT(first.size(), data.covers.size() / 2);

    // Covers by envelope, to find the one round each ring.
    Algorithm::RTree<std::size_t> coverTree;
    for (std::size_t i = 0; i < data.covers.size(); ++i) {
        const Geometries::Envelope box = data.covers[i]->getEnvelope();
        coverTree.insertRect(box.getMin().getArray(), box.getMax().getArray(), i);
    }
    std::set<const TopoArc*> used;
    for (const FoundRing& ring : first) {
        Geometries::GeoVectorT<Geometries::Point> pts;
        for (const auto& p : ring.points)
            pts.push_back(Geometries::Point(p.first, p.second));
        CoverData::OwnedPolygon polygon(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(pts), true));
        const bool valid = GeosBridge::GeometryAlgo::isValid(polygon.get()) == 1;
        const bool holds = GeosBridge::GeometryAlgo::contains(polygon.get(), &ring.node->getPoint());
        const Geometries::Envelope box = polygon->getEnvelope();
        bool covered = false;
        for (std::size_t i : coverTree.searchRect(box.getMin().getArray(), box.getMax().getArray()))
            covered = covered || GeosBridge::GeometryAlgo::covers(data.covers[i].get(), polygon.get());
        const Geometries::Point& at = ring.node->getPoint();
        EXPECT_TRUE(valid) << "the ring at " << at.getX() << " " << at.getY();
        EXPECT_TRUE(holds) << "the ring at " << at.getX() << " " << at.getY();
        EXPECT_TRUE(covered) << "the ring at " << at.getX() << " " << at.getY();
        EXPECT_TRUE(used.insert(ring.arc1).second);
        EXPECT_TRUE(used.insert(ring.arc2).second);
    }

    const std::vector<FoundRing> second = runRegions(data);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].points, second[i].points);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
