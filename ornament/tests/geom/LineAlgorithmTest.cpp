/*
 * Checks parallel lines at constant and growing distance, and the steps beneath them: ring
 * orientation and the cutting of loops. Small helpers convert between coordinate pairs, line
 * strings and offset records, so that expectations stay plain numbers. Hand-computed shapes cover
 * the geometry, while random walks compare the indexed cleaning with the exhaustive one.
 */
#include <OrnamentKernel/geom/LineAlgorithm.h>

#include "geom/OffsetCleaning.h"
#include "support/OrnamentFixtures.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::Geometries::LineString;
using Vel::OrnamentTest::OwnedLine;

namespace {

using XY = std::vector<std::pair<double, double>>;

OwnedLine lineOf(const XY& xy, bool ring = false)
{
    // Rings are listed without repeating the first vertex at the end: the square has four points,
    // and four are expected back.
    LineString* line =
        ring ? Geometries::GeometryFactory::createLinearRing() : Geometries::GeometryFactory::createLineString();
    for (const auto& p : xy)
        line->appendPoint(p.first, p.second);
    return OwnedLine(line);
}

XY coords(const LineString* line)
{
    XY out;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    return out;
}

// Fills in nothing but the coordinates, which is the only input these tests give to
// ringOrientation and cleanOffsetLine.
OffsetRecords records(const XY& xy)
{
    OffsetRecords out;
    for (const auto& p : xy) {
        OffsetRecord r;
        r.x = p.first;
        r.y = p.second;
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST(ParallelPolyline, OffsetsNormalizedLinesAndRings)
{
    struct Case {
        const char* name;
        XY line;
        bool ring;
        double distance;
        XY expected; // empty: null
    };
    // A positive distance is the left side of the line after normalizing, not as digitised. The
    // upward line becomes (0,10) to (0,0); left of a downward run is larger x, so distance 1 gives
    // x = 1 and the output keeps the reversed order.
    const Case cases[] = {
        {"horizontal", {{0, 0}, {10, 0}}, false, 1, {{0, 1}, {10, 1}}},
        {"horizontal digitised backwards", {{10, 0}, {0, 0}}, false, 1, {{0, 1}, {10, 1}}},
        {"upward line is reversed, left side", {{0, 0}, {0, 10}}, false, 1, {{1, 10}, {1, 0}}},
        {"upward line is reversed, right side", {{0, 0}, {0, 10}}, false, -1, {{-1, 10}, {-1, 0}}},
        // Right-angle vertices: the offset vertex lies d * sqrt(2) from the
        // vertex on the bisector, outside or inside the corner.
        {"right turn, outer corner", {{0, 0}, {10, 0}, {10, -10}}, false, 1, {{0, 1}, {11, 1}, {11, -10}}},
        {"left turn, inner corner", {{0, 0}, {10, 0}, {10, 10}}, false, 1, {{0, 1}, {9, 1}, {9, 10}}},
        {"right turn, right side", {{0, 0}, {10, 0}, {10, -10}}, false, -2, {{0, -2}, {8, -2}, {8, -10}}},
        // Listed clockwise, largest x not first: reversed, so the left side
        // is the inside.
        {"clockwise square ring", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true, 1, {{9, 1}, {9, 9}, {1, 9}, {1, 1}}},
        {"single vertex", {{0, 0}}, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedLine in = lineOf(c.line, c.ring);
        OwnedLine out(LineAlgorithm::cacParallelPolyline(in.get(), c.distance));
        if (c.expected.empty()) {
            EXPECT_EQ(out.get(), nullptr);
            continue;
        }
        ASSERT_NE(out.get(), nullptr);
        const XY got = coords(out.get());
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-9) << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9) << i;
        }
    }
    EXPECT_EQ(LineAlgorithm::cacParallelPolyline(nullptr, 1.0), nullptr);
    EXPECT_EQ(LineAlgorithm::cacParallelPolylineGradient(nullptr, 1.0, 2.0), nullptr);
}

TEST(ParallelPolyline, RingOrientationAtLargestX)
{
    struct Case {
        XY ring;
        int expected;
    };
    // The sign comes from the turn at the vertex with the largest x, which is a convex corner: 1
    // is counterclockwise, -1 clockwise. In the second ring the turn at (10, 0) goes from (10, 0)
    // to (0, 10), with cross product 100, so 1. Points on one line, or only two points, have no
    // turn and give 0.
    const Case cases[] = {
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, -1},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {{{0, 0}, {5, 0}, {10, 0}}, 0},
        {{{0, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ringOrientation(records(c.ring)), c.expected);
}

TEST(ParallelPolyline, UTurnLoopIsCutAtTheCrossing)
{
    // Arms 1 apart at the bend and 3 apart at the open end: at distance 1
    // the inner offsets of the two arms cross near x = 5, and the bend's
    // offset between them is a loop.
    OwnedLine in = lineOf({{0, 2}, {10, 1}, {10, 0}, {0, -1}});
    OwnedLine out(LineAlgorithm::cacParallelPolyline(in.get(), -1.0));
    ASSERT_NE(out.get(), nullptr);
    const XY got = coords(out.get());
    // Start, crossing and end remain; both bend vertices are gone with the loop.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_LT(got[1].first, 6.0);
    // The arms mirror each other about y = 0.5, so their offsets must cross there, at about x =
    // 4.95, and both ends get the same x.
    EXPECT_NEAR(got[1].second, 0.5, 1e-9);
    EXPECT_NEAR(got.front().first, got.back().first, 1e-9);
}

TEST(ParallelPolyline, IndexedPassesMatchTestingEveryLaterSegment)
{
    struct Case {
        unsigned seed;
        int points;
        double step, turn, t;
    };
    const Case cases[] = {
        {1, 200, 1.0, 1.2, 0.5}, {2, 500, 1.0, 2.5, 2.0}, {3, 800, 3.0, 0.8, 5.0}, {4, 300, 0.5, 3.0, 0.1},
        {5, 1000, 1.0, 1.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Fixed seeds make runs repeatable, but the standard leaves the algorithm of
        // uniform_real_distribution to the library, so the walk may differ between platforms.
        // Hence the two passes are compared with each other and not with stored coordinates.
        std::mt19937 random(c.seed);
        std::uniform_real_distribution<double> bend(-c.turn, c.turn);
        XY xy;
        double x = 0, y = 0, a = 0;
        for (int i = 0; i < c.points; ++i) {
            xy.emplace_back(x, y);
            // The bends add up in the heading, so the walk curls back over itself and gives the
            // cleaning crossings to cut.
            a += bend(random);
            x += c.step * std::cos(a);
            y += c.step * std::sin(a);
        }
        const OffsetRecords line = records(xy);
        const OffsetRecords literal = cleanOffsetLine(line, c.t, false);
        const OffsetRecords indexed = cleanOffsetLine(line, c.t, true);
        // Proves that the cleaning removed something; on an untouched line the comparison would
        // say little.
        EXPECT_LT(literal.size(), line.size());
        ASSERT_EQ(indexed.size(), literal.size());
        for (std::size_t i = 0; i < literal.size(); ++i) {
            // Compared exactly, without a tolerance: the index may only skip segments that do not
            // matter, so both passes must pick the same cuts and do the same arithmetic.
            EXPECT_EQ(indexed[i].x, literal[i].x) << i;
            EXPECT_EQ(indexed[i].y, literal[i].y) << i;
        }
    }
}

TEST(ParallelPolyline, GradientKeepsTheLeftSideAsRing)
{
    OwnedLine in = lineOf({{0, 0}, {5, 0}, {10, 0}});
    // The distance grows along the line from 1 to 3, so the middle vertex, at half the length,
    // gets 1 + 0.5 * 2 = 2. The ring holds just these three offset vertices and none of the source
    // line.
    Geometries::Polygon* polygon = LineAlgorithm::cacParallelPolylineGradient(in.get(), 1.0, 3.0);
    ASSERT_NE(polygon, nullptr);
    const XY got = coords(polygon->getExteriorRing());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].second, 1.0, 1e-9);
    EXPECT_NEAR(got[1].second, 2.0, 1e-9);
    EXPECT_NEAR(got[2].second, 3.0, 1e-9);
    // The polygon belongs to the caller. The checks above work on copied coordinates, not on its
    // ring.
    Geometries::GeometryFactory::destoryGeometry(polygon);
}
