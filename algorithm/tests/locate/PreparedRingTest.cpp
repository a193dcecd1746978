#include "locate/PreparedRing.h"

#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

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

// Rings whose edges climb far (a comb of tall teeth: few bands, each edge
// listed in many), climb little (a long densified rectangle: a band an
// edge) or not at all (every vertex on one line) answer as the plain tests
// on a grid through their vertices, edge midpoints and band boundaries;
// so does one prepared ring given each of them in turn, forth and back,
// in the room the last one left.
TEST(PreparedRing, AgreesWithThePlainTestsForEveryBandLayout)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double> > vertices;
    };
    std::vector<Case> cases;
    Case comb{"comb", {}};
    for (int i = 0; i < 40; ++i) {
        comb.vertices.push_back({2.0 * i, 0.0});
        comb.vertices.push_back({2.0 * i + 1.0, 100.0});
    }
    comb.vertices.push_back({80.0, -5.0});
    comb.vertices.push_back({0.0, -5.0});
    cases.push_back(comb);
    Case strip{"strip", {}};
    for (int i = 0; i <= 50; ++i)
        strip.vertices.push_back({i * 2.0, 0.0});
    for (int i = 50; i >= 0; --i)
        strip.vertices.push_back({i * 2.0, 3.0 + (i % 3) * 0.5});
    cases.push_back(strip);
    Case flat{"flat", {}};
    for (int i = 0; i < 70; ++i)
        flat.vertices.push_back({static_cast<double>(i % 35), 1.0});
    cases.push_back(flat);

    std::unique_ptr<PreparedRing> reused;
    for (const std::size_t k : {0, 1, 2, 1, 0, 2}) {
        const Case& c = cases[k];
        GeoVectorT<Point> vertices;
        for (const auto& v : c.vertices)
            vertices.push_back(Point(v.first, v.second));
        vertices.push_back(vertices[0]);
        GeometryGuard guard(GeometryFactory::createLinearRing(vertices));
        const LinearRing* ring = static_cast<const LinearRing*>(guard.geometry);
        PreparedRing prepared(ring);
        if (reused)
            reused->assign(ring);
        else
            reused = std::make_unique<PreparedRing>(ring);
        std::vector<Point> probes;
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
            const Point& a = ring->getPoint(i);
            const Point& b = ring->getPoint(i + 1);
            probes.push_back(a);
            probes.push_back(Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2));
        }
        for (double x = -1.0; x <= 82.0; x += 0.5)
            for (double y = -6.0; y <= 101.0; y += 0.25)
                probes.push_back(Point(x, y));
        int inside = 0;
        for (const Point& p : probes) {
            const bool expected = ring->containPoint(p);
            ASSERT_EQ(prepared.containPoint(p), expected) << c.name << " " << p.getX() << " " << p.getY();
            ASSERT_EQ(prepared.containPointBase(p), TopologyUtil::containPointBase(ring, p))
                << c.name << " " << p.getX() << " " << p.getY();
            ASSERT_EQ(reused->containPoint(p), expected) << c.name << " reused " << p.getX() << " " << p.getY();
            ASSERT_EQ(reused->containPointBase(p), TopologyUtil::containPointBase(ring, p))
                << c.name << " reused " << p.getX() << " " << p.getY();
            inside += expected ? 1 : 0;
        }
        EXPECT_GT(inside, 0) << c.name;
    }
}
