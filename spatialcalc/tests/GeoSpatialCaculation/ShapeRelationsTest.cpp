/*
 * Checks which shapes meet and which lie inside one another, for segments, lines, rectangles,
 * circles, ellipses and polygons with holes. The fixed cases sit at or just past the point of
 * touching, so a change between strict and inclusive comparison shows up at once. The last test
 * has no fixed answers: it derives them edge by edge from the segment predicates and expects the
 * whole-line and whole-polygon predicates to agree. Each test builds its own shapes and holds them
 * in Owned, so the tests share no state.
 */
#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
typedef SpatialCalc::GeoSpatialCaculation G;

TEST(ShapeRelationsTest, SegmentsAgainstRectanglesCirclesEllipses)
{
    const Envelope box(0, 0, 10, 10);
    EXPECT_TRUE(G::IsLineIntersectRectangle(Point(-1, 5), Point(11, 5), box)) << "through both diagonals";
    // This segment runs along x + y = 0 and touches the box in the corner (0, 0) alone, which is
    // enough to meet it. The next one runs along x + y = -0.5 and misses that corner.
    EXPECT_TRUE(G::IsLineIntersectRectangle(Point(-1, 1), Point(1, -1), box)) << "cuts the corner";
    EXPECT_FALSE(G::IsLineIntersectRectangle(Point(-1, 0.5), Point(0.5, -1), box));
    // The boundary belongs to the box: one end is a corner and the other lies on the right edge.
    EXPECT_TRUE(G::IsLineInRectangle(Point(0, 0), Point(10, 3), box));
    EXPECT_FALSE(G::IsLineInRectangle(Point(0, 0), Point(10.5, 3), box));

    EXPECT_TRUE(G::IsLineIntersectCircle(Point(-2, 1), Point(2, 1), Point(0, 0), 1)) << "tangent";
    EXPECT_FALSE(G::IsLineIntersectCircle(Point(-2, 1.5), Point(2, 1.5), Point(0, 0), 1));
    EXPECT_TRUE(G::IsLineInCircle(Point(-1, 0), Point(0, 1), Point(0, 0), 1)) << "both ends on the circle";
    EXPECT_FALSE(G::IsLineInCircle(Point(-1, 0), Point(0, 1.01), Point(0, 0), 1));

    // Both ends are 3 from the centre, beyond the semi-axis of 2, so the crossing has to be found
    // between them.
    EXPECT_TRUE(G::IsLineIntersectEllipse(Point(97, 100), Point(103, 100), Point(100, 100), 2, 1));
    // The ellipse reaches up to y = 101, and this segment passes at 102.
    EXPECT_FALSE(G::IsLineIntersectEllipse(Point(97, 102), Point(103, 102), Point(100, 100), 2, 1));
    // The ends are the tips of the two semi-axes, so points on the outline count as inside.
    EXPECT_TRUE(G::IsLineInEllipse(Point(98, 100), Point(100, 101), Point(100, 100), 2, 1));
    EXPECT_FALSE(G::IsLineInEllipse(Point(97, 100), Point(100, 101), Point(100, 100), 2, 1));
}

TEST(ShapeRelationsTest, SegmentsAndLinesAgainstPolygons)
{
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{4, 4, 2}});
    // The two answers are set apart by the rows. Over the hole, both ends lie in the area but the
    // stretch from x = 4 to 6 does not, so testing the ends alone would wrongly give within =
    // true.
    struct Case {
        const char* what;
        const Geometries::Polygon* polygon;
        Point a, b;
        bool meets, within;
    } cases[] = {
        {"over the hole", holed.get(), Point(1, 5), Point(9, 5), true, false},
        {"beside the hole", holed.get(), Point(1, 1), Point(9, 1), true, true},
        {"along the bottom edge", square.get(), Point(2, 0), Point(8, 0), true, true},
        {"leaving", square.get(), Point(5, 5), Point(15, 5), true, false},
        {"outside", square.get(), Point(11, 5), Point(15, 5), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.meets, G::IsLineIntersectPolygon(c.a, c.b, c.polygon)) << c.what;
        EXPECT_EQ(c.within, G::IsLineInPolygon(c.a, c.b, c.polygon)) << c.what;
    }

    // A one-vertex line neither meets nor lies in anything.
    Owned<Geometries::LineString> dot = line({{5, 5}});
    // The vertex sits in the middle of every shape tested here, so the false answers come from the
    // line having no segment and not from its position.
    EXPECT_FALSE(G::IsLineIntersectPolygon(dot.get(), square.get()));
    EXPECT_FALSE(G::IsLineInPolygon(dot.get(), square.get()));
    EXPECT_FALSE(G::IsLineIntersectRectangle(dot.get(), Envelope(0, 0, 10, 10)));
    EXPECT_FALSE(G::IsLineInRectangle(dot.get(), Envelope(0, 0, 10, 10)));
    EXPECT_FALSE(G::IsLineIntersectCircle(dot.get(), Point(5, 5), 3));
    EXPECT_FALSE(G::IsLineInCircle(dot.get(), Point(5, 5), 3));

    Owned<Geometries::LineString> bend = line({{1, 1}, {9, 1}, {9, 9}});
    EXPECT_TRUE(G::IsLineInPolygon(bend.get(), holed.get()));
    // The bend passes the hole at a distance of 3 and never touches its ring.
    EXPECT_FALSE(G::IsLineIntersectLinearRing(bend.get(), holed->getInteriorRing(0)));
    Owned<Geometries::LineString> along = line({{0, 0}, {10, 0}, {10, 10}});
    // Starts and ends in the middle of edges of the longer line, so containment cannot depend on
    // shared vertices. The reverse fails because (0, 0) is not on the part.
    Owned<Geometries::LineString> part = line({{2, 0}, {10, 0}, {10, 3}});
    EXPECT_TRUE(G::IsLineInLine(part.get(), along.get()));
    EXPECT_FALSE(G::IsLineInLine(along.get(), part.get()));
    EXPECT_FALSE(G::IsLineInLine(Point(2, 0), Point(10, 3), along.get())) << "ends on it, middle off it";
}

TEST(ShapeRelationsTest, RectanglesCirclesPolygons)
{
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 20, {{8, 8, 4}});
    // Spans 6 to 14 and so surrounds the hole, which spans 8 to 12. No edges cross, so an edge
    // test alone would call it contained.
    Owned<Geometries::Polygon> cover = squarePolygon(6, 6, 8);

    EXPECT_TRUE(G::IsPolygonInPolygon(square.get(), square.get()));
    EXPECT_TRUE(G::IsPolygonIntersectPolygon(square.get(), square.get()));
    // The covering square leaves the larger square nowhere, but its hole
    // lies inside it.
    EXPECT_FALSE(G::IsPolygonInPolygon(cover.get(), holed.get()));
    EXPECT_TRUE(G::IsPolygonIntersectPolygon(cover.get(), holed.get()));
    EXPECT_FALSE(G::IsRectangleInPolygon(Envelope(6, 6, 14, 14), holed.get()));
    EXPECT_TRUE(G::IsRectangleInPolygon(Envelope(1, 1, 7, 7), holed.get()));
    Owned<Geometries::Polygon> beside = squarePolygon(1, 1, 5);
    EXPECT_TRUE(G::IsPolygonInPolygon(beside.get(), holed.get()));

    // A rectangle clear of every ring meets the polygon it lies in.
    EXPECT_TRUE(G::IsRectangleIntersectPolygon(Envelope(2, 2, 4, 4), square.get()));
    // Lies wholly inside the hole, which is not part of the polygon, so the two do not meet
    // although the shell surrounds the rectangle.
    EXPECT_FALSE(G::IsRectangleIntersectPolygon(Envelope(9, 9, 11, 11), holed.get()));
    EXPECT_TRUE(G::IsRectangleIntersectPolygon(Envelope(-1, 4, 1, 5), square.get()));
    EXPECT_FALSE(G::IsRectangleIntersectPolygon(Envelope(12, 4, 13, 5), square.get()));

    EXPECT_TRUE(G::IsCircleIntersectCircle(Point(0, 0), 1, Point(3, 0), 2)) << "touching";
    EXPECT_FALSE(G::IsCircleIntersectCircle(Point(0, 0), 1, Point(3.1, 0), 2));
    // The centre distance 1 plus the inner radius 1 equals the outer radius 2, and equality still
    // counts as inside.
    EXPECT_TRUE(G::IsCircleInCircle(Point(1, 0), 1, Point(0, 0), 2)) << "touching inside";
    EXPECT_FALSE(G::IsCircleInPolygon(Point(0, 5), 1, square.get())) << "centred on the boundary";
    // Touches all four edges from within. Together with the case above it shows that the centre
    // must be inside and the radius may equal the distance to the boundary.
    EXPECT_TRUE(G::IsCircleInPolygon(Point(5, 5), 5, square.get()));
    EXPECT_TRUE(G::IsCircleIntersectPolygon(Point(-1, 5), 1, square.get()));
    EXPECT_FALSE(G::IsCircleIntersectPolygon(Point(-1.5, 5), 1, square.get()));
    EXPECT_TRUE(G::IsRectangleIntersectCircle(Envelope(0, 0, 10, 10), Point(12, 5), 2));
    // The gap is 2 on each axis, below the radius, but the nearest corner (10, 10) is about 2.83
    // away. Testing the axes separately would give the wrong answer.
    EXPECT_FALSE(G::IsRectangleIntersectCircle(Envelope(0, 0, 10, 10), Point(12, 12), 2.5));

    EXPECT_TRUE(G::IsRectangleInRectangle(Envelope(0, 0, 5, 10), Envelope(0, 0, 10, 10)));
    EXPECT_TRUE(G::IsRectangleInCircle(Envelope(-1, -1, 1, 1), Point(0, 0), std::sqrt(2.0)));
    EXPECT_TRUE(G::IsCircleInRectangle(Point(5, 5), 5, Envelope(0, 0, 10, 10)));
    EXPECT_FALSE(G::IsCircleInRectangle(Point(5, 5), 5.1, Envelope(0, 0, 10, 10)));
    EXPECT_TRUE(G::IsPolygonInRectangle(square.get(), Envelope(0, 0, 10, 10)));
    // The corners are sqrt(50), about 7.07, from the centre, so they lie on this circle and
    // outside the one of radius 7.
    EXPECT_TRUE(G::IsPolygonInCircle(square.get(), Point(5, 5), std::sqrt(50.0)));
    EXPECT_FALSE(G::IsPolygonInCircle(square.get(), Point(5, 5), 7));
}


// A polygon of many vertices is tested through an edge index: the answers
// must be those of the segment-by-segment walk.
TEST(ShapeRelationsTest, IndexedPolygonTestsAgreeWithTheWalk)
{
    const double pi = 3.141592653589793;
    Points outer;
    Points inner;
    // Runs to 400 inclusive, and the modulo makes the last vertex repeat the first exactly.
    // Computing it from 2 * pi would leave a rounding gap and an unclosed ring.
    for (int i = 0; i <= 400; ++i) {
        const double t = 2 * pi * (i % 400) / 400;
        // Seven lobes between radius 90 and 110. The dents make it possible for an edge to leave
        // the polygon between two corners that lie inside.
        const double r = 100 + 10 * std::sin(7 * t);
        outer.push_back(Point(r * std::cos(t), r * std::sin(t)));
        // A circle of radius 20 around (30, 0). The negated angle runs it clockwise, against the
        // outer ring.
        inner.push_back(Point(30 + 20 * std::cos(-t), 20 * std::sin(-t)));
    }
    Owned<Geometries::Polygon> big(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(outer), true));
    big->addInteriorRing(GeometryFactory::createLinearRing(inner), true);

    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        // Relies on unsigned arithmetic wrapping at 32 bits. The fixed seed gives the same squares
        // on every run.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits become a fraction in [0, 1), scaled to [-130, 130), so squares also
        // fall outside the outer radius of 110.
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 260 - 130;
    };
    int inside = 0;
    int meeting = 0;
    for (int k = 0; k < 400; ++k) {
        const double x = next();
        const double y = next();
        // Between 2 and 34.5, since the absolute draw is at most 130.
        const double size = 2 + std::fabs(next()) / 4;
        const Points square = squarePoints(x, y, size);
        Owned<Geometries::Polygon> small = squarePolygon(x, y, size);
        bool walkMeets = false;
        bool walkIn = true;
        for (std::size_t i = 1; i < square.size(); ++i) {
            walkMeets = walkMeets || G::IsLineIntersectPolygon(square[i - 1], square[i], big.get());
            walkIn = walkIn && G::IsLineInPolygon(square[i - 1], square[i], big.get());
        }
        Owned<Geometries::LineString> outline(GeometryFactory::createLineString(square));
        // Must come before the hole vertices are looked at: a line has no interior, so its
        // expected answer rests on the edges alone.
        EXPECT_EQ(walkIn, G::IsLineInPolygon(outline.get(), big.get())) << x << "," << y;
        // The edges cannot reveal a hole lying wholly inside the small polygon. A hole vertex
        // strictly inside it, code 1, therefore also rules out containment; one on its boundary
        // does not.
        for (const Point& v : inner)
            walkIn = walkIn && G::PointInPolygon(v, small.get()) != 1;
        EXPECT_EQ(walkMeets, G::IsPolygonIntersectPolygon(small.get(), big.get())) << x << "," << y;
        EXPECT_EQ(walkIn, G::IsPolygonInPolygon(small.get(), big.get())) << x << "," << y;
        inside += walkIn;
        meeting += walkMeets;
    }
    // Both answers occur often enough to matter.
    EXPECT_GT(inside, 40);
    // Squares inside the polygon meet it too, so the margin of 40 asks for squares that meet it
    // without lying in it.
    EXPECT_GT(meeting, inside + 40);
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
