/*
 * Checks the interior point extractor on small hand-made shapes whose answers can be worked out by
 * hand or by a second route. Two helpers triangulate a shape themselves and take the centre of its
 * largest triangle; the tests hold the extractor's point, and the point found for a bare ring,
 * against that. Further tests cover the shortcuts for simple polygons, how members of collections
 * add their points to one result, and input that yields no point. Points returned by the extractor
 * are held in Owned, while the vector forms append to a list the caller keeps.
 */
#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include "triangulate/LargestTriangleChoice.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryCollection;
using Vel::Geometries::GeometryType_MultiPoint;
using Vel::Geometries::GeometryType_Point;
using Vel::Geometries::LinearRing;
using Vel::Geometries::MultiPoint;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

typedef GeometryInteriorPointExtractor Extractor;

// Area 20 with a reflex corner at (2, 2). The mean of the six corners, about (2.67, 2.67), falls
// in the notch outside the shape, so a plain corner mean cannot serve here.
const Coords L_SHAPE = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 0}};

// The centroid of the first largest triangle of the polygon's constrained
// triangulation with the holes left empty, found independently.
Point largestTriangleCentroid(const Polygon* p)
{
    Delaunay d;
    d.addGeometry(p, -1.0, true, true);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
    const Delaunay::DelaunayTriangulation& r = *d.getDelaunayTriangulation();
    // Starts below zero so that even a triangle of zero area is taken as the first candidate.
    double best = -1.0;
    Point centre;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t) {
        const Point a = recordPoint(r, r.triangles[t][0]);
        const Point b = recordPoint(r, r.triangles[t][1]);
        const Point c = recordPoint(r, r.triangles[t][2]);
        const double area = std::fabs(signedArea(a, b, c));
        // The strict comparison keeps the first of equal triangles, and the L-shape needs that
        // rule. It is symmetric about x = y, so (0, 0), (6, 0), (2, 2) and its mirror image both
        // have area 6, with centroids (8/3, 2/3) and (2/3, 8/3). With >= the last one would win
        // and the expected point would jump to the other arm.
        if (area > best) {
            best = area;
            centre = Point((a.getX() + b.getX() + c.getX()) / 3.0, (a.getY() + b.getY() + c.getY()) / 3.0);
        }
    }
    return centre;
}

// The same point through the full triangulation record: its triangles
// offered to the largest-triangle choice. Null without triangles.
Owned<Point> recordLargestTriangleCenter(const Geometry* g)
{
    Delaunay d;
    d.addGeometry(g, -1.0, true, true);
    d.buildDelaunayTriangulation(Delaunay::DelaunayType_Constrained);
    const Delaunay::DelaunayTriangulation& r = *d.getDelaunayTriangulation();
    LargestTriangleChoice choice;
    for (unsigned long long t = 0; t < r.triangles.size(); ++t) {
        const Point a = recordPoint(r, r.triangles[t][0]);
        const Point b = recordPoint(r, r.triangles[t][1]);
        const Point c = recordPoint(r, r.triangles[t][2]);
        // Corners go in with the order the record stores them in, since the caller compares the
        // resulting centre without a tolerance.
        choice.offer(a.getX(), a.getY(), b.getX(), b.getY(), c.getX(), c.getY());
    }
    if (!choice.any())
        return Owned<Point>(nullptr);
    return Owned<Point>(GeometryFactory::createPoint(choice.center()));
}

} // namespace

// The triangulation method reads only the triangles' corners, or triangulates
// a ring alone itself; its point must be exactly the one the full
// triangulation record gives, on shapes that reach the engine's special
// cases: equal triangles (the tie rule), holes, a crossing ring (an added
// point), a repeated vertex, an unclosed ring.
TEST(GeometryInteriorPointExtractorTest, TriangulationPointIsTheRecordsLargestTriangle)
{
    // All eight corners lie at squared distance 29 from (5, 5), so they share one circle and the
    // Delaunay rule alone does not settle the diagonals. Both routes must resolve that the same
    // way to agree.
    const Coords octagon = {{3, 0}, {7, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}};
    // The four spikes tie for the largest triangle at area 4 each; the inner square splits into
    // halves of area 2.
    const Coords star = {{5, 0}, {6, 4}, {10, 5}, {6, 6}, {5, 10}, {4, 6}, {0, 5}, {4, 4}, {5, 0}};
    struct Shape {
        const char* name;
        Owned<Polygon> polygon;
    };
    // The bow tie crosses itself at (5, 5), which is not a stored vertex, and its two lobes tie at
    // area 25. The last shape is the L without its closing point.
    Shape shapes[] = {
        {"L-shape", polygon(L_SHAPE)},
        {"regular octagon", polygon(octagon)},
        {"star", polygon(star)},
        {"octagon with two holes", polygon(octagon, {square(2, 4, 2), {{6, 4}, {8, 5}, {6, 6}, {6, 4}}})},
        {"bow tie", polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}})},
        {"repeated vertex", polygon({{0, 0}, {6, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}, {0, 0}})},
        {"unclosed ring", polygon({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}})},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Owned<Point> p(Extractor::extractPolygonInteriorPoint(shape.polygon.get()));
        Owned<Point> expected = recordLargestTriangleCenter(shape.polygon.get());
        ASSERT_TRUE(p);
        ASSERT_TRUE(expected);
        // Compared with no tolerance: both routes must choose the same triangle and round its
        // centre identically.
        EXPECT_EQ(p->getX(), expected->getX());
        EXPECT_EQ(p->getY(), expected->getY());
        Point holePoint;
        ASSERT_TRUE(cacLinearRingHolePoint(shape.polygon->getExteriorRing(), holePoint));
        // The exterior ring is triangulated alone, without the holes, so for the octagon with
        // holes this expectation comes from a different triangulation than the one above.
        Owned<Point> ringExpected = recordLargestTriangleCenter(shape.polygon->getExteriorRing());
        ASSERT_TRUE(ringExpected);
        EXPECT_EQ(holePoint.getX(), ringExpected->getX());
        EXPECT_EQ(holePoint.getY(), ringExpected->getY());
    }
}

TEST(GeometryInteriorPointExtractorTest, PolygonPointsByShape)
{
    {
        SCOPED_TRACE("triangle: its centroid");
        Owned<Polygon> triangle = polygon({{0, 0}, {6, 0}, {0, 3}, {0, 0}});
        Owned<Point> p(Extractor::extractPolygonInteriorPoint(triangle.get()));
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->getX(), 2.0);
        EXPECT_DOUBLE_EQ(p->getY(), 1.0);
    }
    {
        SCOPED_TRACE("near-rectangle: the mean of its corners");
        Owned<Polygon> rectangle = polygon({{0, 0}, {8, 0.1}, {8, 4}, {0, 4}, {0, 0}});
        Owned<Point> p(Extractor::extractPolygonInteriorPoint(rectangle.get()));
        ASSERT_TRUE(p);
        // The closing point must not count: (0 + 8 + 8 + 0) / 4 is 4, while counting (0, 0) twice
        // would give 16 / 5 = 3.2.
        EXPECT_DOUBLE_EQ(p->getX(), 4.0);
        EXPECT_DOUBLE_EQ(p->getY(), 8.1 / 4.0);
    }
    {
        SCOPED_TRACE("L-shape: the centroid of its largest constrained triangle");
        Owned<Polygon> l = polygon(L_SHAPE);
        Owned<Point> p(Extractor::extractPolygonInteriorPoint(l.get()));
        ASSERT_TRUE(p);
        const Point expected = largestTriangleCentroid(l.get());
        EXPECT_DOUBLE_EQ(p->getX(), expected.getX());
        EXPECT_DOUBLE_EQ(p->getY(), expected.getY());
        EXPECT_TRUE(l->containPoint(*p));
    }
    {
        SCOPED_TRACE("square with a big hole: a point in the frame");
        // The frame is 1 wide and the mean of its corners, (5, 5), lies in the hole, so the corner
        // mean is no answer here.
        Owned<Polygon> frame = polygon(square(0, 0, 10), {square(1, 1, 8)});
        Owned<Point> p(Extractor::extractPolygonInteriorPoint(frame.get()));
        ASSERT_TRUE(p);
        EXPECT_TRUE(frame->containPoint(*p));
        EXPECT_FALSE(frame->getInteriorRing(0)->containPoint(*p));
    }
    {
        SCOPED_TRACE("three stored points, null");
        // The closing repeat is one of the three points, so only two distinct points remain and
        // there is no area to put a point in.
        Owned<Polygon> thin = polygon({{0, 0}, {1, 0}, {0, 0}});
        EXPECT_EQ(Extractor::extractPolygonInteriorPoint(thin.get()), nullptr);
        EXPECT_EQ(Extractor::extractPolygonInteriorPoint(nullptr), nullptr);
    }
}

TEST(GeometryInteriorPointExtractorTest, RingPointIsTheHolePoint)
{
    Owned<LinearRing> l = ring(L_SHAPE);
    Owned<Point> p(Extractor::extractLinearRingInteriorPoint(l.get()));
    ASSERT_TRUE(p);
    Point holePoint;
    ASSERT_TRUE(cacLinearRingHolePoint(l.get(), holePoint));
    EXPECT_EQ(*p, holePoint);
    Owned<LinearRing> thin = ring({{0, 0}, {1, 0}, {0, 0}});
    EXPECT_EQ(Extractor::extractLinearRingInteriorPoint(thin.get()), nullptr);
}

TEST(GeometryInteriorPointExtractorTest, MultiGeometriesCollectTheirMembersPoints)
{
    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(polygon(square(0, 0, 2)).release(), true);
    multi->addPolygon(polygon({{5, 5}, {6, 5}, {5, 5}}).release(), true); // degenerate
    multi->addPolygon(polygon(L_SHAPE).release(), true);
    Owned<Geometry> points(Extractor::extractInteriorPoint(multi.get()));
    ASSERT_TRUE(points);
    ASSERT_EQ(points->getGeometryType(), GeometryType_MultiPoint);
    const MultiPoint* found = static_cast<const MultiPoint*>(points.get());
    // Three members give two points: the degenerate one is skipped without a placeholder, so
    // positions in the result do not match member positions. Point 1 belongs to the L-shape.
    ASSERT_EQ(found->getCount(), 2u);
    EXPECT_EQ(found->getPoint(0), Point(1, 1));

    Owned<MultiPolygon> failing(GeometryFactory::createMultiPolygon());
    failing->addPolygon(polygon({{5, 5}, {6, 5}, {5, 5}}).release(), true);
    Owned<Geometry> none(Extractor::extractInteriorPoint(failing.get()));
    // A multi-polygon without any usable member gives an empty multi-point, not null; null is the
    // answer for a line, as checked below.
    ASSERT_TRUE(none);
    EXPECT_EQ(static_cast<const MultiPoint*>(none.get())->getCount(), 0u);

    // A collection holding a ring and the multi-polygon: one point, then two.
    Owned<GeometryCollection> collection(GeometryFactory::createGeometryCollection());
    collection->addGeometry(ring(square(10, 10, 2)).release(), true);
    collection->addGeometry(multi->clone(), true);
    collection->addGeometry(line({{0, 0}, {1, 1}}).release(), true);
    GeoVectorT<Point> appended;
    appended.push_back(Point(-1, -1));
    Extractor::extractInteriorPoint(collection.get(), appended);
    // The list is appended to, not cleared: the point already there, one from the ring, two from
    // the multi-polygon and none from the line.
    ASSERT_EQ(appended.size(), 4u);
    EXPECT_EQ(appended[0], Point(-1, -1));
    // The tolerance is wide because the centre of either half of the split square lies 1/3 off in
    // x and in y, about 0.47 from (11, 11).
    EXPECT_TRUE(Point::Equal(appended[1], Point(11, 11), 1.0));
    EXPECT_EQ(appended[2], Point(1, 1));

    Owned<Vel::Geometries::LineString> l = line({{0, 0}, {1, 1}});
    EXPECT_EQ(Extractor::extractInteriorPoint(l.get()), nullptr);
    EXPECT_EQ(Extractor::extractInteriorPoint(static_cast<const Geometry*>(nullptr)), nullptr);
}

TEST(GeometryInteriorPointExtractorTest, ConvexPointAndMiddlePoints)
{
    Owned<LinearRing> r = ring({{0, 0}, {4, 0}, {3, 5}, {1, 5}, {0, 0}});
    // (3, 5) and (1, 5) share the greatest y; the expected one has the larger x and is also stored
    // first.
    EXPECT_EQ(Extractor::extractLinearRingConvexPoint(r.get()), Point(3, 5));

    GeoVectorT<Point> middles;
    Owned<Polygon> area = polygon(square(0, 0, 1));
    Extractor::extractMiddlePoint(area.get(), middles);
    EXPECT_TRUE(middles.empty());

    Owned<Vel::Geometries::MultiLineString> lines(GeometryFactory::createMultiLineString());
    lines->addLineString(line({{0, 0}, {4, 0}}).release(), true);
    // The middle is measured by length, not by vertex: half of 1 + 2 is 1.5, which is the whole
    // first segment and 0.5 of the second, giving (0.5, 1).
    lines->addLineString(line({{0, 0}, {0, 1}, {2, 1}}).release(), true);
    Extractor::extractMiddlePoint(lines.get(), middles);
    ASSERT_EQ(middles.size(), 2u);
    EXPECT_TRUE(Point::Equal(middles[0], Point(2, 0), 1e-12));
    EXPECT_TRUE(Point::Equal(middles[1], Point(0.5, 1), 1e-12));

    Owned<Vel::Geometries::Point> point(GeometryFactory::createPoint(7, 8));
    // The same list is passed again, so the point lands behind the two line middles.
    Extractor::extractMiddlePoint(point.get(), middles);
    ASSERT_EQ(middles.size(), 3u);
    EXPECT_EQ(middles[2], Point(7, 8));
}
