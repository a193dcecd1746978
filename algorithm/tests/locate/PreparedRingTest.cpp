#include "locate/PreparedRing.h"

#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;

// The prepared tests must answer exactly as the plain ones, including on
// vertices, on edges and on horizontal and vertical edges.
TEST(PreparedRing, AgreesWithThePlainTestsEverywhere)
{
    // A jagged star with axis-parallel steps, 400 vertices.
    GeoVectorT<Point> vertices;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * pi * i / 200;
        const double r = (i % 2 == 0) ? 100.0 : 60.0 + (i % 7);
        const double x = std::round(r * std::cos(a) * 4) / 4;
        const double y = std::round(r * std::sin(a) * 4) / 4;
        vertices.push_back(Point(x, y));
        vertices.push_back(Point(x, std::round(r * std::sin(a + pi / 200) * 4) / 4));
    }
    vertices.push_back(vertices[0]);
    GeometryGuard guard(GeometryFactory::createLinearRing(vertices));
    const LinearRing* ring = static_cast<const LinearRing*>(guard.geometry);
    PreparedRing prepared(ring);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-110.0, 110.0);
    std::vector<Point> probes;
    for (int i = 0; i < 4000; ++i)
        probes.push_back(Point(coordinate(random), coordinate(random)));
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        probes.push_back(a);
        probes.push_back(Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2));
        probes.push_back(Point(a.getX() - 0.25, a.getY()));
        probes.push_back(Point(a.getX(), a.getY() + 0.25));
    }
    int inside = 0;
    for (const Point& p : probes) {
        const bool expected = ring->containPoint(p);
        ASSERT_EQ(prepared.containPoint(p), expected) << p.getX() << " " << p.getY();
        ASSERT_EQ(prepared.containPointBase(p), TopologyUtil::containPointBase(ring, p))
            << p.getX() << " " << p.getY();
        inside += expected ? 1 : 0;
    }
    EXPECT_GT(inside, 1000);
}
