#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryCollection;
using Vel::Geometries::GeometryType_MultiPoint;
using Vel::Geometries::MultiPoint;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Polygon;

namespace {

typedef GeometryInteriorPointExtractor Extractor;

Point quickPoint(const Coords& exterior, std::initializer_list<Coords> holes = {})
{
    Owned<Polygon> p = polygon(exterior, holes);
    Owned<Point> found(Extractor::extractPolygonInteriorPointQuickly(p.get()));
    EXPECT_TRUE(found);
    return found ? *found : Point(1e300, 1e300);
}

} // namespace

TEST(GeometryInteriorPointExtractorQuickTest, DelegateTriangleCases)
{
    struct Case {
        const char* name;
        Coords exterior;
        Point expected;
    } cases[] = {
        // (2 P0 + P1 + P2) / 4: the first corner counts twice.
        {"triangle ring", {{0, 0}, {4, 0}, {0, 4}, {0, 0}}, Point(1, 1)},
        // Apex (4, 4), neighbours (4, 0) and (0, 4): no vertex inside.
        {"convex", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, Point(8.0 / 3.0, 8.0 / 3.0)},
        {"convex, started at the apex", {{4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}}, Point(8.0 / 3.0, 8.0 / 3.0)},
        // Apex (6, 6), neighbours (6, 0) and (1, 6); the notch vertex (4, 3)
        // lies in that triangle.
        {"notched", {{0, 0}, {6, 0}, {6, 6}, {1, 6}, {4, 3}, {0, 3}, {0, 0}}, Point(5, 4.5)},
        // Of two notch vertices inside, the one nearer the apex.
        {"notched twice", {{0, 0}, {6, 0}, {6, 6}, {1, 6}, {4, 3}, {5, 1.5}, {0, 3}, {0, 0}}, Point(5, 4.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point p = quickPoint(c.exterior);
        EXPECT_NEAR(p.getX(), c.expected.getX(), 1e-12);
        EXPECT_NEAR(p.getY(), c.expected.getY(), 1e-12);
    }
}

TEST(GeometryInteriorPointExtractorQuickTest, LongRingsGiveTheSameAnswer)
{
    // The notched ring with 200 more vertices along its bottom side, so that
    // the candidates go through the spatial index.
    Coords notched = {{0, 0}};
    for (int i = 1; i <= 200; ++i)
        notched.push_back({6.0 * i / 201.0, 0.0});
    for (const XY& p : Coords{{6, 0}, {6, 6}, {1, 6}, {4, 3}, {0, 3}, {0, 0}})
        notched.push_back(p);
    const Point p = quickPoint(notched);
    EXPECT_NEAR(p.getX(), 5.0, 1e-12);
    EXPECT_NEAR(p.getY(), 4.5, 1e-12);
}

TEST(GeometryInteriorPointExtractorQuickTest, RepeatedCornerIsNoCandidate)
{
    // The apex (4, 4) is stored twice. Taken as a candidate inside the
    // triangle, its midpoint with the apex would be the corner itself.
    const Coords repeatedApex = {{0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}};
    const Point p = quickPoint(repeatedApex);
    EXPECT_NE(p, Point(4, 4));
    EXPECT_NEAR(p.getX(), 8.0 / 3.0, 1e-12);
    Owned<Polygon> shape = polygon(repeatedApex);
    EXPECT_TRUE(shape->containPoint(p));
    EXPECT_FALSE(shape->containNode(p));

    // A repeated neighbour would give the midpoint of a boundary edge.
    const Point q = quickPoint({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}, {0, 0}});
    EXPECT_NEAR(q.getX(), 8.0 / 3.0, 1e-12);
    EXPECT_NEAR(q.getY(), 8.0 / 3.0, 1e-12);
}

TEST(GeometryInteriorPointExtractorQuickTest, HolesTakePartAsCandidates)
{
    {
        SCOPED_TRACE("a hole vertex inside the triangle counts like an exterior one");
        const Point p = quickPoint(square(0, 0, 10), {{{7, 7}, {8, 7}, {8, 8}, {7, 7}}});
        EXPECT_NEAR(p.getX(), 9.0, 1e-12);
        EXPECT_NEAR(p.getY(), 9.0, 1e-12);
    }
    {
        SCOPED_TRACE("a triangle whose quarter point falls into a hole");
        Owned<Polygon> t = polygon({{0, 0}, {12, 0}, {0, 12}, {0, 0}}, {square(2, 2, 3)});
        Owned<Point> p(Extractor::extractPolygonInteriorPointQuickly(t.get()));
        ASSERT_TRUE(p);
        EXPECT_TRUE(t->containPoint(*p));
        EXPECT_FALSE(t->getInteriorRing(0)->containPoint(*p));
    }
    {
        SCOPED_TRACE("a hole touching the apex: the walk between the rings");
        Owned<Polygon> touching = polygon(square(0, 0, 10), {{{10, 10}, {9, 5}, {5, 9}, {10, 10}}});
        Owned<Point> p(Extractor::extractPolygonInteriorPointQuickly(touching.get()));
        ASSERT_TRUE(p);
        // (9, 5) connects to its nearest exterior vertex (10, 0).
        EXPECT_NEAR(p->getX(), 9.5, 1e-12);
        EXPECT_NEAR(p->getY(), 2.5, 1e-12);
    }
    {
        SCOPED_TRACE("the walk stops at the first hole side it crosses");
        // The second hole touches the apex. The first hole's first point
        // (6, 0.5) reaches its nearest exterior vertex (10, 0) only across
        // the third hole, whose bottom side it meets first at (8.4, 0.2).
        Owned<Polygon> crossing = polygon(square(0, 0, 10), {{{6, 0.5}, {6.5, 0.5}, {6.5, 1.5}, {6, 0.5}},
                                                             {{10, 10}, {4, 9}, {9, 4}, {10, 10}},
                                                             {{7, 0.2}, {9, 0.2}, {9, 3}, {7, 3}, {7, 0.2}}});
        Owned<Point> p(Extractor::extractPolygonInteriorPointQuickly(crossing.get()));
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->getX(), 9.2, 1e-12);
        EXPECT_NEAR(p->getY(), 0.1, 1e-12);
        EXPECT_TRUE(crossing->containPoint(*p));
    }
}

TEST(GeometryInteriorPointExtractorQuickTest, GeometryDispatch)
{
    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(polygon(square(0, 0, 4)).release(), true);
    multi->addPolygon(polygon({{0, 0}, {1, 0}, {0, 0}}).release(), true); // no point
    multi->addPolygon(polygon(square(10, 0, 4)).release(), true);
    Owned<GeometryCollection> nested(GeometryFactory::createGeometryCollection());
    nested->addGeometry(multi->clone(), true);
    nested->addGeometry(ring(square(20, 0, 4)).release(), true);
    Owned<Geometry> result(Extractor::extractGeometryInteriorPointQuickly(nested.get()));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->getGeometryType(), GeometryType_MultiPoint);
    EXPECT_EQ(static_cast<const MultiPoint*>(result.get())->getCount(), 3u);

    Owned<MultiPolygon> failing(GeometryFactory::createMultiPolygon());
    failing->addPolygon(polygon({{0, 0}, {1, 0}, {0, 0}}).release(), true);
    EXPECT_EQ(Extractor::extractGeometryInteriorPointQuickly(failing.get()), nullptr);
    EXPECT_EQ(Extractor::extractGeometryInteriorPointQuickly(nullptr), nullptr);
    Owned<Vel::Geometries::LineString> l = line({{0, 0}, {1, 1}});
    EXPECT_EQ(Extractor::extractGeometryInteriorPointQuickly(l.get()), nullptr);
}
