/*
 * Checks which point is chosen for a polygon under the method bits passed with it. A coordinate
 * list becomes a polygon, extractPolygonInteriorPoint2 returns a point or null, and the tests
 * compare it with worked coordinates or ask the same polygon whether it contains it. Bits 1 and 2
 * select different methods, and 0 falls back to the ring mean, which can lie outside. The caller
 * owns the returned point.
 */
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>

#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TriTest;
using Vel::Geometries::Polygon;

namespace {

typedef GeometryInteriorPointExtractor Extractor;

// Three arms around the equilateral junction (0, 0), (2, 0), (1, 1.732): a
// long one below the side (0, 0)-(2, 0) and two short ones.
const Coords Y_SHAPE = {{0, 0},        {0, -10},    {2, -10},       {2, 0},         {3.732, 1},
                        {2.732, 2.732}, {1, 1.732}, {-0.732, 2.732}, {-1.732, 1}, {0, 0}};

const Coords U_SHAPE = {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {2, 2}, {2, 10}, {0, 10}, {0, 0}};

// The polygon is released when this returns, so the point handed back must stand on its own. Tests
// that need the polygon afterwards build it themselves.
Owned<Point> treePoint(const Coords& exterior, unsigned char bits)
{
    Owned<Polygon> p = polygon(exterior);
    return Owned<Point>(Extractor::extractPolygonInteriorPoint2(p.get(), bits));
}

} // namespace

TEST(GeometryInteriorPointExtractorTreeTest, BranchNodeMethodTakesTheSideTowardsTheLargestArm)
{
    // The junction side facing the long arm is (0, 0)-(2, 0), and its midpoint is the expected (1,
    // 0).
    Owned<Point> p = treePoint(Y_SHAPE, 1);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->getX(), 1.0, 1e-9);
    EXPECT_NEAR(p->getY(), 0.0, 1e-9);
    // Both bits run the branch-node method only.
    Owned<Point> both = treePoint(Y_SHAPE, 3);
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, *p);
}

TEST(GeometryInteriorPointExtractorTreeTest, MethodsGivePointsInsideConcaveShapes)
{
    for (unsigned char bits : {1, 2}) {
        for (const Coords& shape : {U_SHAPE, Y_SHAPE}) {
            Owned<Polygon> p = polygon(shape);
            Owned<Point> found(Extractor::extractPolygonInteriorPoint2(p.get(), bits));
            ASSERT_TRUE(found);
            EXPECT_TRUE(p->containPoint(*found)) << "bits " << int(bits) << " at " << found->getX() << ", "
                                                 << found->getY();
        }
    }
}

TEST(GeometryInteriorPointExtractorTreeTest, FallbacksAndShortcuts)
{
    {
        // The eight distinct vertices sum to (40, 44), giving (5, 5.5); the closing repeat of (0,
        // 0) is not counted. That point is in the notch, x 2..8 above y 2.
        SCOPED_TRACE("no method bit: the ring mean, outside this U");
        Owned<Point> p = treePoint(U_SHAPE, 0);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->getX(), 5.0);
        EXPECT_DOUBLE_EQ(p->getY(), 5.5);
        Owned<Polygon> u = polygon(U_SHAPE);
        EXPECT_FALSE(u->containPoint(*p));
    }
    {
        SCOPED_TRACE("triangle ring: its vertex mean");
        Owned<Point> p = treePoint({{0, 0}, {3, 0}, {0, 3}, {0, 0}}, 1);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->getX(), 1.0);
        EXPECT_DOUBLE_EQ(p->getY(), 1.0);
    }
    {
        SCOPED_TRACE("one flagged triangle: its first corner counts twice");
        Owned<Point> p = treePoint({{0, 0}, {4, 0}, {4, 0}, {0, 4}, {0, 0}}, 2);
        ASSERT_TRUE(p);
        const Point corners[3] = {Point(0, 0), Point(4, 0), Point(0, 4)};
        bool matched = false;
        // Which corner comes first is left open, so the three rotations are tried: they give (1,
        // 1), (2, 1) and (1, 2). The plain mean, (4/3, 4/3), matches none of them.
        for (int i = 0; i < 3; ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % 3];
            const Point& c = corners[(i + 2) % 3];
            matched = matched || Point::Equal(*p,
                                              Point((2 * a.getX() + b.getX() + c.getX()) / 4,
                                                    (2 * a.getY() + b.getY() + c.getY()) / 4),
                                              1e-12);
        }
        EXPECT_TRUE(matched) << p->getX() << ", " << p->getY();
    }
    {
        SCOPED_TRACE("null and degenerate input");
        EXPECT_EQ(Extractor::extractPolygonInteriorPoint2(nullptr, 1), nullptr);
        // Closed, but with two distinct vertices, so it spans no area.
        Owned<Polygon> thin = polygon({{0, 0}, {1, 0}, {0, 0}});
        EXPECT_EQ(Extractor::extractPolygonInteriorPoint2(thin.get(), 1), nullptr);
    }
}
