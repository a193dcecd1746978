// Closest points of real building outlines: every pair of Liechtenstein
// buildings within 5 m, against the distances GEOS gives.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/neighbour/LinearRingDistance.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LinearRingDistance;
using Geometries::Envelope;
using Geometries::LinearRing;
using Geometries::Point;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth pair keeps the run to seconds.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// The same distance widens the envelopes, filters the pairs and serves as the buffer distance, so
// the three stay in agreement.
constexpr double kSearch = 5.0;

TEST(LinearRingDistanceRealData, ClosestPointsOfBuildingsWithinFiveMetres)
{
    const std::string path = KernelTest::sharedDataFolder("liechtenstein") + "/buildings";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no Liechtenstein buildings";
    KernelTest::ShapeLayerReader layer(path);
    std::vector<std::pair<int, KernelTest::OwnedPolygon>> polygons = layer.polygons();
    // A layer that was read only in part must fail here and not pass on a handful of pairs.
    ASSERT_GT(polygons.size(), 3000u);

    // These are plain pointers to rings of the polygons above, so that list has to stay alive and
    // unchanged until the last pair is measured.
    std::vector<const LinearRing*> rings;
    std::vector<Envelope> envelopes;
    for (const auto& entry : polygons) {
        rings.push_back(entry.second->getExteriorRing());
        envelopes.push_back(rings.back()->getEnvelope());
        envelopes.back().expandBy(kSearch);
    }
    // The pairs within the search distance: a sweep over the envelopes by
    // their left side, then the GEOS distance.
    std::vector<std::size_t> order(rings.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting by the left side lets the inner loop stop at the first envelope that starts beyond
    // the right side of the current one; the later ones start no further left.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return envelopes[a].getMin().getX() < envelopes[b].getMin().getX();
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t k = 0; k < order.size(); ++k)
        for (std::size_t m = k + 1;
             m < order.size() && envelopes[order[m]].getMin().getX() <= envelopes[order[k]].getMax().getX(); ++m) {
            const std::size_t i = std::min(order[k], order[m]), j = std::max(order[k], order[m]);
            // Both envelopes were widened, so they can meet while the outlines are up to 10 m
            // apart in x or y. The cheap test comes first and GEOS then settles the 5 m limit.
            if (envelopes[i].intersect(envelopes[j])
                && GeosBridge::GeometryAlgo::distance(rings[i], rings[j]) <= kSearch)
                pairs.push_back({i, j});
        }
    // The sorted order makes the pairs picked by kStride independent of how the sweep met them.
    std::sort(pairs.begin(), pairs.end());
    ASSERT_GT(pairs.size(), 500u);

    LinearRingDistance distance;
    distance.setBufferDis(kSearch);
    std::size_t found = 0, checked = 0;
    double worstOnRing = 0, worstBelow = 0;
    for (std::size_t k = 0; k < pairs.size(); k += kStride) {
        const LinearRing* a = rings[pairs[k].first];
        const LinearRing* b = rings[pairs[k].second];
        // Without the reset, densified copies from the previous pair would still be held.
        distance.reset();
        distance.setLinearRingA(a);
        distance.setLinearRingB(b);
        Point pa, pb;
        std::uint64_t ia = 0, ib = 0;
        ++checked;
        // A miss is no failure by itself; it only lowers the share of found pairs, which must stay
        // above half.
        if (!distance.process(pa, pb, ia, ib))
            continue;
        ++found;
        Geometries::Geometry* pointA = Geometries::GeometryFactory::createPoint(pa);
        Geometries::Geometry* pointB = Geometries::GeometryFactory::createPoint(pb);
        worstOnRing = std::max({worstOnRing, GeosBridge::GeometryAlgo::distance(pointA, a),
                                GeosBridge::GeometryAlgo::distance(pointB, b)});
        Geometries::GeometryFactory::destoryGeometry(pointA);
        Geometries::GeometryFactory::destoryGeometry(pointB);
        const double geos = GeosBridge::GeometryAlgo::distance(a, b);
        // Only a result shorter than the GEOS distance counts, since no two points on the rings
        // can be closer than that. With GEOS at 2, a found 2.1 gives -0.1 and leaves the maximum
        // at 0.
        worstBelow = std::max(worstBelow, geos - Point::Distance(pa, pb, true));
    }
    EXPECT_LT(worstOnRing, 1e-9);
    EXPECT_LT(worstBelow, 1e-9);
    EXPECT_GT(found, checked / 2);
    std::printf("building pairs within %.0f m: %zu, checked %zu, closest points found %zu\n", kSearch, pairs.size(),
                checked, found);
}

} // namespace

#endif
