// Resampling of rings at equal perimeter steps, centroid distances and
// chord angles of the samples; the measure itself answers 0.

#include <CartoKernel/similarity/PolygonSimilarityCompare.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

class PolygonSimilarityCompareProbe {
public:
    explicit PolygonSimilarityCompareProbe(PolygonSimilarityCompare& compare) : m_compare(compare) {}
    void resample(Geometries::LinearRing* ring) { m_compare.resampleLinearRing(ring); }
    std::vector<double> centerDistances(const Geometries::LinearRing* ring) const
    {
        Algorithm::AlgorithmVectorT<double> out;
        m_compare.getCenterDistance(ring, out);
        return std::vector<double>(out.begin(), out.end());
    }
    std::vector<double> chordAngles(const Geometries::LinearRing* ring, std::uint64_t k) const
    {
        Algorithm::AlgorithmVectorT<double> out;
        m_compare.getBendingMutilevelChordFunction(ring, k, out);
        return std::vector<double>(out.begin(), out.end());
    }
    const std::vector<PolygonSimilarityCompare::Sample>& samples() const { return m_compare.m_samples; }

private:
    PolygonSimilarityCompare& m_compare;
};

} // namespace CartoKernel
} // namespace Vel

namespace {

using namespace Vel;
using CartoKernel::PolygonSimilarityCompare;
using CartoKernel::PolygonSimilarityCompareProbe;
using Geometries::LinearRing;
using Geometries::Point;

constexpr double kPi = 3.14159265358979323846;

struct RingRelease {
    void operator()(LinearRing* ring) const { Geometries::GeometryFactory::destoryGeometry(ring); }
};
typedef std::unique_ptr<LinearRing, RingRelease> RingPtr;

RingPtr ring(const std::vector<Point>& points)
{
    Geometries::GeoVectorT<Point> list;
    for (const Point& point : points)
        list.push_back(point);
    return RingPtr(Geometries::GeometryFactory::createLinearRing(list));
}

// A circle of n distinct vertices, counter-clockwise.
RingPtr circle(std::uint64_t n)
{
    std::vector<Point> points;
    for (std::uint64_t i = 0; i < n; ++i)
        points.emplace_back(std::cos(2 * kPi * i / n), std::sin(2 * kPi * i / n));
    points.push_back(points.front());
    return ring(points);
}

TEST(PolygonSimilarityCompareTest, SampleCounts)
{
    struct Case {
        const char* name;
        RingPtr ring;
        std::size_t samples;
    };
    // ln 4 rounds up to 2, made odd 3, raised to 9; ln 30000 = 10.3 gives
    // 11; ln 70000 = 11.2 gives 12, made odd 13.
    Case cases[] = {
        {"square", ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), 9},
        {"30000 vertices", circle(30000), 11},
        {"70000 vertices", circle(70000), 13},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = c.ring->getPointsCount();
        PolygonSimilarityCompare compare;
        PolygonSimilarityCompareProbe probe(compare);
        probe.resample(c.ring.get());
        ASSERT_EQ(probe.samples().size(), c.samples);
        EXPECT_EQ(c.ring->getPointsCount(), before + c.samples - 1);
        EXPECT_FALSE(c.ring->isClockwise());
        // Each sample names the ring vertex it became; the samples lie at
        // equal steps of the perimeter.
        const double step = c.ring->getLength() / c.samples;
        double walked = 0;
        std::uint64_t reached = 0;
        for (std::size_t s = 0; s < c.samples; ++s) {
            const PolygonSimilarityCompare::Sample& sample = probe.samples()[s];
            ASSERT_LT(sample.first, c.ring->getPointsCount());
            EXPECT_EQ(c.ring->getPoint(sample.first), sample.second);
            for (; reached < sample.first; ++reached)
                walked += std::sqrt(Point::Distance(c.ring->getPoint(reached), c.ring->getPoint(reached + 1), false));
            EXPECT_NEAR(walked, s * step, 1e-9 * c.ring->getLength());
        }
    }
}

TEST(PolygonSimilarityCompareTest, OrientationAndShortRings)
{
    PolygonSimilarityCompare compare;
    PolygonSimilarityCompareProbe probe(compare);
    // A clockwise triangle is turned round first: its second vertex is the
    // old last corner, and sample 1 lies on the way there.
    RingPtr triangle = ring({{0, 0}, {0, 3}, {4, 0}, {0, 0}});
    ASSERT_TRUE(triangle->isClockwise());
    probe.resample(triangle.get());
    EXPECT_FALSE(triangle->isClockwise());
    ASSERT_EQ(probe.samples().size(), 9u);
    EXPECT_EQ(probe.samples()[0].second, Point(0, 0));
    EXPECT_NEAR(probe.samples()[1].second.getX(), 12.0 / 9, 1e-12);
    EXPECT_NEAR(probe.samples()[1].second.getY(), 0, 1e-12);

    // Fewer than three distinct vertices: ring and samples stay.
    for (const std::vector<Point>& points : {std::vector<Point>{{0, 0}, {1, 0}, {0, 0}},
                                              std::vector<Point>{{0, 0}, {0, 0}}}) {
        RingPtr degenerate = ring(points);
        probe.resample(degenerate.get());
        EXPECT_EQ(degenerate->getPointsCount(), points.size());
        EXPECT_EQ(probe.samples().size(), 9u);
        EXPECT_EQ(probe.samples()[0].second, Point(0, 0));
    }
}

TEST(PolygonSimilarityCompareTest, CentreDistancesAndChordAngles)
{
    // Perimeter 36, samples every 4 from (0 0): (4 0), (8 0), (9 3), (9 7),
    // (7 9), (3 9), (0 8), (0 4). The centroid of the twelve distinct
    // vertices is (29/6, 29/6).
    PolygonSimilarityCompare compare;
    PolygonSimilarityCompareProbe probe(compare);
    RingPtr square = ring({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}});
    probe.resample(square.get());
    ASSERT_EQ(probe.samples().size(), 9u);
    const Point expected[] = {{0, 0}, {4, 0}, {8, 0}, {9, 3}, {9, 7}, {7, 9}, {3, 9}, {0, 8}, {0, 4}};
    for (std::size_t s = 0; s < 9; ++s) {
        EXPECT_NEAR(probe.samples()[s].second.getX(), expected[s].getX(), 1e-12) << s;
        EXPECT_NEAR(probe.samples()[s].second.getY(), expected[s].getY(), 1e-12) << s;
    }

    const std::vector<double> distances = probe.centerDistances(square.get());
    ASSERT_EQ(distances.size(), 9u);
    EXPECT_NEAR(distances[0], std::sqrt(2.0) * 29 / 6, 1e-12);
    EXPECT_NEAR(distances[3], std::hypot(9 - 29.0 / 6, 3 - 29.0 / 6), 1e-12);

    // Sample 0: level 0 at the vertex before the closing point (0 4), then
    // four levels over the samples round the list.
    const std::vector<double> angles = probe.chordAngles(square.get(), 0);
    const std::vector<double> expectedAngles = {kPi / 4, kPi / 4, kPi / 4, std::acos(1 / std::sqrt(5.0)),
                                                std::acos(4 / std::sqrt(130.0 * 8))};
    ASSERT_EQ(angles.size(), expectedAngles.size());
    for (std::size_t i = 0; i < angles.size(); ++i)
        EXPECT_NEAR(angles[i], expectedAngles[i], 1e-12) << "level " << i;
    // The last sample reaches back round the list to samples 7 .. 4 and on
    // to 0 .. 3.
    const std::vector<double> last = probe.chordAngles(square.get(), 8);
    ASSERT_EQ(last.size(), 5u);
    EXPECT_NEAR(last[1], 0, 1e-12);
}

TEST(PolygonSimilarityCompareTest, MeasureAnswersZero)
{
    RingPtr square = ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    RingPtr other = ring({{0, 0}, {5, 0}, {0, 1}, {0, 0}});
    PolygonSimilarityCompare* compare = PolygonSimilarityCompare::create();
    EXPECT_EQ(compare->getSingleSimilarity(square.get(), square.get()), 0);
    EXPECT_EQ(compare->getSingleSimilarity(square.get(), other.get()), 0);
    EXPECT_EQ(square->getPointsCount(), 5u);
    compare->reset();
    PolygonSimilarityCompare::destroy(compare);
    EXPECT_EQ(compare, nullptr);
}

} // namespace
