/*
 * Tests three questions: whether shapes touch, whether an envelope holds a geometry, and what
 * their intersection is. Touching is tried from single segments up to polygons, with cases where
 * envelopes overlap but the shapes do not, so an envelope test alone would give wrong answers.
 * Rings count as areas, and polygon holes are left out of the area. Containment takes multi-part
 * geometries and collections apart and includes the envelope's sides. The intersection is compared
 * with GeometryClipper's result, point by point.
 */
#include <Algorithm/locate/Intersection.h>

#include <vector>

#include <gtest/gtest.h>

#include <Algorithm/locate/GeometryClipper.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineStringZ.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::Intersection;

TEST(IntersectionTest, SegmentsAgainstPointsSegmentsAndEnvelopes)
{
    const LineSegment s(Point(0, 0), Point(10, 10));
    // beyond is on the same infinite line but past the end of s, and off is beside it.
    const Point mid(5, 5), beyond(11, 11), off(5, 6);
    EXPECT_TRUE(Intersection::isIntersect(s, &mid));
    EXPECT_FALSE(Intersection::isIntersect(s, &beyond));
    EXPECT_FALSE(Intersection::isIntersect(s, &off));
    EXPECT_TRUE(Intersection::isIntersect(s, LineSegment(Point(0, 10), Point(10, 0))));
    // This segment follows y = x + 1, parallel to s, so they never meet although their envelopes
    // overlap.
    EXPECT_FALSE(Intersection::isIntersect(s, LineSegment(Point(0, 1), Point(9, 10))));

    // In the last case below the segment has slope 1 and reaches y 2.5 at x 4, above the box's top
    // of 2, so it misses the corner (4, 2).
    const Envelope box(4, 0, 6, 2);
    // Crosses the box with neither end inside it.
    EXPECT_TRUE(Intersection::isIntersect(LineSegment(Point(3, 1), Point(7, 1)), box));
    EXPECT_TRUE(Intersection::isIntersect(LineSegment(Point(5, 1), Point(50, 1)), box));
    // Envelopes meet, the segment passes the box's corner outside.
    EXPECT_FALSE(Intersection::isIntersect(LineSegment(Point(3, 1.5), Point(4.5, 3)), box));
}

TEST(IntersectionTest, LinesRingsAndPolygonsAgainstEnvelopes)
{
    const Envelope box(4, 4, 6, 6);
    auto crossing = line({ { 0, 5 }, { 10, 5 } });
    // Its envelope covers the box, but it runs along the bottom and right sides only.
    auto passing = line({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    EXPECT_TRUE(Intersection::isIntersect(crossing.get(), box));
    EXPECT_FALSE(Intersection::isIntersect(passing.get(), box));
    EXPECT_FALSE(Intersection::isIntersect(static_cast<const LineString*>(nullptr), box));

    // A ring around the box touches it as an area.
    auto around = ring(square(0, 0, 10));
    auto beside = ring(square(20, 20, 1));
    EXPECT_TRUE(Intersection::isIntersect(around.get(), box));
    EXPECT_FALSE(Intersection::isIntersect(beside.get(), box));

    // A hole around the box: no contact.
    auto holed = polygon(square(0, 0, 10), { square(3, 3, 4) });
    // The hole spans 3..7 and the box 4..6, so the box lies wholly in the hole.
    EXPECT_FALSE(Intersection::isIntersect(holed.get(), box));
    auto solid = polygon(square(0, 0, 10));
    EXPECT_TRUE(Intersection::isIntersect(solid.get(), box));
    // The side at x 5 runs through the box, so the triangle covers just part of it.
    auto edge = polygon({ { 5, 0 }, { 7, 5 }, { 5, 10 }, { 5, 0 } });
    EXPECT_TRUE(Intersection::isIntersect(edge.get(), box));
}

TEST(IntersectionTest, RingsAgainstRings)
{
    auto a = ring(square(0, 0, 10));
    auto inside = ring(square(2, 2, 1));
    // A diamond whose tips stick out 1 beyond the sides of a, while the corners of a stay outside
    // the diamond. No vertex of one is in the other, so edge crossings alone can reveal the
    // contact.
    auto crossing = ring({ { -1, 5 }, { 5, -1 }, { 11, 5 }, { 5, 11 }, { -1, 5 } });
    auto apart = ring(square(20, 0, 1));
    EXPECT_TRUE(Intersection::isIntersect(a.get(), inside.get()));
    EXPECT_TRUE(Intersection::isIntersect(inside.get(), a.get()));
    EXPECT_TRUE(Intersection::isIntersect(a.get(), crossing.get()));
    EXPECT_FALSE(Intersection::isIntersect(a.get(), apart.get()));
    EXPECT_FALSE(Intersection::isIntersect(a.get(), static_cast<const LinearRing*>(nullptr)));
}

TEST(IntersectionTest, ContainmentInEnvelopes)
{
    const Envelope box(0, 0, 10, 10);
    auto edgePoint = point(10, 5);
    // With no point to fall outside, an empty multi-point counts as held.
    auto empty = multiPoint({});
    auto outsidePoint = multiPoint({ { 1, 1 }, { 11, 1 } });
    auto lines = multiLine(line({ { 1, 1 }, { 9, 9 } }), line({ { 0, 0 }, { 10, 10 } }));
    // Spans 1..10, so it just reaches the sides of the box; bigger goes on to 11.
    auto poly = polygon(square(1, 1, 9));
    auto bigger = polygon(square(1, 1, 10));
    // A multi-polygon within a collection, so the parts must be followed down more than one level.
    auto nested = collection(multiPolygon(polygon(square(1, 1, 1))), point(2, 2));
    EXPECT_TRUE(Intersection::isContain(box, edgePoint.get()));
    EXPECT_TRUE(Intersection::isContain(box, empty.get()));
    EXPECT_FALSE(Intersection::isContain(box, outsidePoint.get()));
    EXPECT_TRUE(Intersection::isContain(box, lines.get()));
    EXPECT_TRUE(Intersection::isContain(box, poly.get()));
    EXPECT_FALSE(Intersection::isContain(box, bigger.get()));
    EXPECT_TRUE(Intersection::isContain(box, nested.get()));
    EXPECT_FALSE(Intersection::isContain(box, static_cast<const Geometry*>(nullptr)));
    auto l = line({ { 1, 1 }, { 12, 1 } });
    EXPECT_FALSE(Intersection::isContain(box, l.get()));

    // The Z kinds are not taken apart, so they are not held, inside or not.
    GeoVectorT<PointZ> far;
    far.push_back(PointZ(50, 50, 1));
    far.push_back(PointZ(60, 60, 1));
    Owned<LineStringZ> lineZ(GeometryFactory::createLineStringZ(far));
    EXPECT_FALSE(Intersection::isContain(box, static_cast<const Geometry*>(lineZ.get())));
}

TEST(IntersectionTest, IntersectIsTheClipper)
{
    const Envelope box(0, 0, 10, 10);
    auto across = polygon(square(5, 5, 10));
    Owned<Geometry> a(Intersection::intersect(across.get(), box));
    Owned<Geometry> b(Vel::Algorithm::GeometryClipper::clip(across.get(), box));
    // Both must exist before the dereferences below. The comparison then covers vertex order and
    // starting point as well as shape.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(coordsOf(*static_cast<Polygon*>(a.get())->getExteriorRing()),
        coordsOf(*static_cast<Polygon*>(b.get())->getExteriorRing()));
    auto l = line({ { -1, 5 }, { 11, 5 } });
    Owned<Geometry> clipped(Intersection::intersect(l.get(), box));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(coordsOf(*static_cast<LineString*>(clipped.get())), (Coords { { 0, 5 }, { 10, 5 } }));
}

}  // namespace
