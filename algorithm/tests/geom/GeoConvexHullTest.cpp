/*
 * Checks convex hulls built from point lists, lines, polygons and multipolygons, along with the
 * Graham scan run directly on values and on pointers. Hull rings come back closed, while the
 * scan's own output does not repeat its first point. A null result means that there is no hull;
 * non-null results are held in Owned so that they are released when the test ends.
 */
#include <Algorithm/geom/GeoConvexHull.h>
#include <Algorithm/geom/GrahamScanConvexHull.h>
#include <Geometries/MultiPolygon.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::LinearRing;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

Coords coordsOf(const GeoVectorT<Point>& points)
{
    Coords out;
    for (std::size_t i = 0; i < points.size(); ++i)
        out.push_back({points[i].getX(), points[i].getY()});
    return out;
}

// Turns a null hull into an empty list, which is how the case table spells "no hull".
Coords hullOf(const Coords& input)
{
    Owned<LinearRing> hull(GeoConvexHull::ConvexHull(points(input)));
    return hull ? coordsOf(hull->getPoints()) : Coords();
}

} // namespace

TEST(GeoConvexHullTest, HullRingsOfPointLists)
{
    // The cases separate three paths by input size. Fewer than three points give nothing. Exactly
    // three are closed and returned in input order, even when clockwise or collinear. Four or more
    // are scanned: the ring starts at the lowest point, runs counterclockwise and drops duplicates
    // and points on an edge, and a fully collinear input gives no hull.
    struct Case {
        const char* name;
        Coords input;
        Coords hull; // empty: no hull
    } cases[] = {
        {"square corners and centre", {{1, 1}, {0.5, 0.5}, {0, 1}, {0, 0}, {1, 0}},
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"four points on a line", {{0, 0}, {1, 1}, {3, 3}, {2, 2}}, {}},
        {"three points in input order, clockwise", {{0, 0}, {0, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 0}, {0, 0}}},
        {"three collinear points in input order", {{2, 2}, {0, 0}, {1, 1}}, {{2, 2}, {0, 0}, {1, 1}, {2, 2}}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        {"empty", {}, {}},
        {"point on an edge and a duplicate corner", {{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {2, 2}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"lowest y shared: the smaller x is the pivot", {{3, 0}, {1, 0}, {2, 2}, {0, 1}},
         {{1, 0}, {3, 0}, {2, 2}, {0, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works because hull corners are input coordinates carried over, not
        // computed ones.
        EXPECT_EQ(hullOf(c.input), c.hull);
    }
}

TEST(GeoConvexHullTest, BothScanFormsAgree)
{
    const Coords input = {{0, 0}, {5, 1}, {3, 3}, {6, 6}, {1, 5}, {2, 2}, {-1, 3}, {5, 1}};
    const GeoVectorT<Point> values = points(input);
    // These pointers refer to the elements of values, which therefore must not grow or go away
    // before the second scan.
    GeoVectorT<const Point*> pointers;
    for (std::size_t i = 0; i < values.size(); ++i)
        pointers.push_back(&values[i]);
    GeoVectorT<Point> a;
    GeoVectorT<Point> b;
    a.push_back(Point(9, 9)); // emptied first
    EXPECT_TRUE(GrahamScanConvexHull()(values, a));
    EXPECT_TRUE(GrahamScanConvexHull()(pointers, b));
    EXPECT_EQ(coordsOf(a), coordsOf(b));
    // (2, 2) and (3, 3) fall inside the hull and the second (5, 1) is a duplicate, so five of the
    // eight inputs remain.
    EXPECT_EQ(coordsOf(a), (Coords{{0, 0}, {5, 1}, {6, 6}, {1, 5}, {-1, 3}}));
}

TEST(GeoConvexHullTest, GeometryHullsUseEveryVertex)
{
    Owned<Vel::Geometries::LineString> zigzag = line({{0, 0}, {4, 1}, {1, 2}, {3, 4}});
    Owned<LinearRing> ring(GeoConvexHull::ConvexHull(zigzag.get()));
    ASSERT_TRUE(ring);
    // The line visits (1, 2) before (3, 4); the hull reorders them by angle around (0, 0). The
    // shoelace sum of this ring is 15, hence the area 7.5 below.
    EXPECT_EQ(coordsOf(ring->getPoints()), (Coords{{0, 0}, {4, 1}, {3, 4}, {1, 2}, {0, 0}}));
    Owned<Polygon> polygon(GeoConvexHull::GeometryConvexHull(zigzag.get()));
    ASSERT_TRUE(polygon);
    EXPECT_DOUBLE_EQ(polygon->getAera(), 7.5);
    EXPECT_EQ(GeoConvexHull::ConvexHull(static_cast<const Vel::Geometries::Geometry*>(nullptr)), nullptr);
    EXPECT_EQ(GeoConvexHull::PointsConvexHull(points({{0, 0}, {1, 1}, {2, 2}, {3, 3}})), nullptr);
}

TEST(GeoConvexHullTest, PolygonHulls)
{
    Owned<Polygon> triangle = polygon({{0, 0}, {2, 0}, {0, 2}, {0, 0}});
    Owned<Polygon> hull(GeoConvexHull::PolygonConvexHull(triangle.get()));
    ASSERT_TRUE(hull);
    EXPECT_DOUBLE_EQ(hull->getAera(), 2.0);

    // Three stored points, the closing one included, make only two distinct corners, too few for a
    // hull.
    Owned<Polygon> threeStored = polygon({{0, 0}, {2, 0}, {0, 0}});
    EXPECT_EQ(GeoConvexHull::PolygonConvexHull(threeStored.get()), nullptr);

    Owned<Polygon> framed = polygon(square(0, 0, 10), {square(2, 2, 2)});
    Owned<Polygon> copy(GeoConvexHull::PolygonConvexHull(framed.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getInteriorRingsCount(), 1u);
    // The hole survives here: 100 - 4 = 96, where a hull of the outer ring alone would have area
    // 100.
    EXPECT_DOUBLE_EQ(copy->getAera(), 96.0);

    // The notch at (2, 1) cuts a triangle of area 6 out of the 4 by 4 square; the hull drops that
    // vertex and regains the full 16.
    Owned<Polygon> notched = polygon({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}, {0, 0}});
    Owned<Polygon> filled(GeoConvexHull::PolygonConvexHull(notched.get()));
    ASSERT_TRUE(filled);
    EXPECT_DOUBLE_EQ(filled->getAera(), 16.0);
}

TEST(GeoConvexHullTest, MultiPolygonHulls)
{
    Owned<MultiPolygon> two(Vel::Geometries::GeometryFactory::createMultiPolygon());
    two->addPolygon(polygon(square(0, 0, 1)).release(), true);
    two->addPolygon(polygon(square(3, 0, 1)).release(), true);
    Owned<Polygon> hull(GeoConvexHull::MultiPolygonConvexHull(two.get()));
    ASSERT_TRUE(hull);
    EXPECT_DOUBLE_EQ(hull->getAera(), 4.0);
    // One hull spans both squares and the gap between them, 4 by 1. The inner corners at x = 1 and
    // x = 3 lie on its edges and are dropped, leaving four corners plus the closing point.
    EXPECT_EQ(hull->getExteriorRing()->getPointsCount(), 5u);

    Owned<MultiPolygon> thin(Vel::Geometries::GeometryFactory::createMultiPolygon());
    thin->addPolygon(polygon({{0, 0}, {1, 1}, {0, 0}}).release(), true);
    EXPECT_EQ(GeoConvexHull::MultiPolygonConvexHull(thin.get()), nullptr);
}
