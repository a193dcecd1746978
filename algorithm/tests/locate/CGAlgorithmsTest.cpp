/*
 * Pins down the number codes and edge cases of the point, ring and line predicates. Ring location
 * answers 0 for inside, 1 for on the ring, 2 for outside and -1 for a null ring, and isPointInRing
 * is true for whatever is not 2. A table of rings and points drives both calls, so they cannot
 * drift apart unnoticed. The later tests fix the sign of the orientation, the limits of isOnLine
 * and the zero and direction of Azimuth.
 */
#include <Algorithm/locate/CGAlgorithms.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Vel::Algorithm::CGAlgorithms;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;

namespace {

using Coords = std::vector<std::pair<double, double>>;

// Coordinates go in as given: nothing closes the ring, so an open path, one vertex or none can be
// made too. The caller must release the result with destoryGeometry.
LinearRing* makeRing(const Coords& coords)
{
    GeoVectorT<Point> points;
    for (const auto& c : coords)
        points.push_back(Point(c.first, c.second));
    return GeometryFactory::createLinearRing(points);
}

struct LocateCase
{
    const char* name;
    Coords ring;
    Point point;
    // 0 inside, 1 on the ring, 2 outside.
    int32_t location;
};

const Coords square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
// The same corners in reverse order, to show that the answer does not depend on the ring's
// direction.
const Coords clockwiseSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// Its left and right vertices both lie at y 5, so a horizontal ray at that height runs through
// vertices: one from (2, 5), two from (-2, 5). Counting a vertex once per adjoining edge would
// upset the parity.
const Coords diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};
// A U open at the top: the notch spans x 3..7 above y 3.
const Coords notched = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}};

}  // namespace

TEST(CGAlgorithms, LocatePointInRing)
{
    // With fewer than two vertices the ring has no edge, so even a point equal to the single
    // vertex is outside.
    const std::vector<LocateCase> cases = {
        {"inside", square, Point(5, 5), 0},
        {"outside to the right", square, Point(15, 5), 2},
        {"outside to the left", square, Point(-1, 5), 2},
        {"outside above", square, Point(5, 11), 2},
        {"first vertex", square, Point(0, 0), 1},
        {"a later vertex", square, Point(10, 10), 1},
        {"on a horizontal edge", square, Point(5, 0), 1},
        {"on a vertical edge", square, Point(10, 5), 1},
        {"on the closing edge", square, Point(0, 5), 1},
        {"clockwise inside", clockwiseSquare, Point(5, 5), 0},
        {"clockwise on an edge", clockwiseSquare, Point(10, 5), 1},
        {"on a slanted edge", diamond, Point(7.5, 2.5), 1},
        {"ray through a vertex, inside", diamond, Point(2, 5), 0},
        {"ray through two vertices, outside", diamond, Point(-2, 5), 2},
        {"ray along a horizontal edge", square, Point(-5, 0), 2},
        {"in the notch", notched, Point(5, 8), 2},
        {"in an arm of the U", notched, Point(1.5, 8), 0},
        {"below the notch", notched, Point(5, 1.5), 0},
        {"on the notch floor", notched, Point(5, 3), 1},
        {"single vertex", {{1, 1}}, Point(1, 1), 2},
        {"no vertex", {}, Point(0, 0), 2},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinearRing* ring = makeRing(c.ring);
        EXPECT_EQ(CGAlgorithms::locatePointInRing(c.point, ring), c.location);
        EXPECT_EQ(CGAlgorithms::isPointInRing(c.point, ring), c.location != 2);
        // The checks above are EXPECT, not ASSERT, so a mismatch still reaches this release.
        GeometryFactory::destoryGeometry(ring);
    }
}

TEST(CGAlgorithms, NullRingIsMinusOneAndCountsAsIn)
{
    // Since -1 is not 2, a caller that relies on isPointInRing alone must rule out a null ring
    // itself.
    EXPECT_EQ(CGAlgorithms::locatePointInRing(Point(0, 0), nullptr), -1);
    EXPECT_TRUE(CGAlgorithms::isPointInRing(Point(0, 0), nullptr));
}

namespace {

TEST(CGAlgorithms, OrientationIndex)
{
    // Seen from o towards east, 1 is a left turn, -1 a right turn and 0 collinear. In the last
    // check (0.2, 0.6) is exactly twice (0.1, 0.3) even as rounded doubles, so 0 is the exact
    // answer.
    const Point o(0, 0), east(1, 0);
    EXPECT_EQ(CGAlgorithms::orientationIndex(o, east, Point(1, 1)), 1);
    EXPECT_EQ(CGAlgorithms::orientationIndex(o, east, Point(2, 0)), 0);
    EXPECT_EQ(CGAlgorithms::orientationIndex(o, east, Point(1, -1)), -1);
    EXPECT_EQ(CGAlgorithms::computeOrientation(o, east, Point(1, -1)), -1);
    // Collinear points whose coordinates are not exact binary fractions.
    EXPECT_EQ(CGAlgorithms::orientationIndex(Point(0, 0), Point(0.1, 0.3), Point(0.2, 0.6)), 0);
}

TEST(CGAlgorithms, IsOnLine)
{
    LinearRing* segmentLine = makeRing({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    EXPECT_TRUE(CGAlgorithms::isOnLine(Point(5, 0), segmentLine));
    EXPECT_TRUE(CGAlgorithms::isOnLine(Point(10, 3), segmentLine));
    // In line with the first segment but past its end, so the test is against segments, not
    // infinite lines.
    EXPECT_FALSE(CGAlgorithms::isOnLine(Point(12, 0), segmentLine));
    EXPECT_FALSE(CGAlgorithms::isOnLine(Point(5, 1), segmentLine));
    LinearRing* single = makeRing({ { 1, 1 } });
    // One vertex makes no segment, so even the vertex itself is not on the line.
    EXPECT_FALSE(CGAlgorithms::isOnLine(Point(1, 1), single));
    EXPECT_FALSE(CGAlgorithms::isOnLine(Point(1, 1), nullptr));
    GeometryFactory::destoryGeometry(segmentLine);
    GeometryFactory::destoryGeometry(single);
}

TEST(CGAlgorithms, AzimuthClockwiseFromNorth)
{
    // Angles are in degrees from 0 up to 360, so (-1, 1) gives 315 rather than -45. Equal points
    // have no direction and give 0.
    const std::vector<std::pair<Point, double>> cases { { Point(1, 1), 45.0 }, { Point(1, -1), 135.0 },
        { Point(-1, -1), 225.0 }, { Point(-1, 1), 315.0 }, { Point(0, 5), 0.0 }, { Point(0, -5), 180.0 },
        { Point(0, 0), 0.0 }, { Point(3, 0), 90.0 }, { Point(-3, 0), 270.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR(CGAlgorithms::Azimuth(Point(0, 0), c.first), c.second, 1e-12) << c.first.getX() << "," << c.first.getY();
}

}  // namespace
