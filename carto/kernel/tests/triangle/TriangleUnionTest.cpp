// The union of triangle groups traced from their outline edges, against
// GEOS's union of the same triangles: the same point set, valid, the same
// number of polygons and holes, shells clockwise and holes counter-clockwise.

#include <CartoKernel/triangle/TriangleUnion.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::TriangleUnion;
using Geometries::Point;
using Geometries::Polygon;
using RepairTest::GeometryPtr;

typedef TriangleUnion::IndexedTriangle Tri;

struct Case {
    std::string name;
    std::vector<Point> points;
    std::vector<Tri> triangles;
    std::size_t polygons;
    std::size_t holes;
    double area;
};

std::vector<const Polygon*> polygonsOf(const Geometries::Geometry* geometry)
{
    std::vector<const Polygon*> list;
    if (geometry == nullptr)
        return list;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        list.push_back(static_cast<const Polygon*>(geometry));
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            list.push_back(multi->getPolygon(i));
    }
    return list;
}

// Twice the signed area, positive counter-clockwise.
double signedArea(const Geometries::LinearRing* ring)
{
    double sum = 0;
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        sum += a.getX() * b.getY() - b.getX() * a.getY();
    }
    return sum;
}

GeometryPtr geosUnion(const Case& c)
{
    Geometries::GeoVectorT<Polygon*> triangles;
    for (const Tri& t : c.triangles) {
        Geometries::GeoVectorT<Point> ring;
        for (int i = 0; i < 4; ++i)
            ring.push_back(c.points[t[i % 3]]);
        triangles.push_back(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(std::move(ring)), true));
    }
    GeometryPtr all(Geometries::GeometryFactory::createMultiPolygon(triangles, true));
    return GeometryPtr(GeosBridge::GeometryAlgo::unaryUnion(all.get()));
}

void expectLikeGeos(const Case& c, const Geometries::Geometry* result, const char* form)
{
    SCOPED_TRACE(c.name + " / " + form);
    ASSERT_NE(result, nullptr);
    const GeometryPtr expected = geosUnion(c);
    EXPECT_TRUE(RepairTest::isValid(result)) << RepairTest::toWkt(result);
    EXPECT_TRUE(RepairTest::sameShape(result, expected.get()))
        << RepairTest::toWkt(result) << "\nGEOS: " << RepairTest::toWkt(expected.get());
    EXPECT_NEAR(RepairTest::area(result), c.area, 1e-12);
    const std::vector<const Polygon*> polygons = polygonsOf(result);
    EXPECT_EQ(polygons.size(), c.polygons);
    EXPECT_EQ(polygons.size(), polygonsOf(expected.get()).size());
    std::size_t holes = 0;
    for (const Polygon* polygon : polygons) {
        EXPECT_LT(signedArea(polygon->getExteriorRing()), 0);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            EXPECT_GT(signedArea(polygon->getInteriorRing(h)), 0);
        holes += polygon->getInteriorRingsCount();
    }
    EXPECT_EQ(holes, c.holes);
}

std::vector<Case> cases()
{
    // A 3 x 3 square around a 1 x 1 hole, in eight triangles.
    const std::vector<Point> frame = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const std::vector<Tri> frameTriangles = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                             {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<Point> island = frame;
    island.insert(island.end(), {{1.2, 1.2}, {1.8, 1.2}, {1.5, 1.8}});
    std::vector<Tri> islandTriangles = frameTriangles;
    islandTriangles.push_back({8, 9, 10});

    return {
        {"one triangle", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}, 1, 0, 0.5},
        {"one clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, {{0, 1, 2}}, 1, 0, 0.5},
        // The centre stays on the outline of an open fan.
        {"open fan",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}},
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}},
         1, 0, 8},
        {"closed fan",
         {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}},
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}},
         1, 0, 2},
        {"group with a hole", frame, frameTriangles, 1, 1, 8},
        {"island in the hole", island, islandTriangles, 2, 1, 8 + 0.18},
        // A square minus the triangle (0 4, 1 1, 3 2): the hole touches the
        // shell at its corner (0 4).
        {"hole touching the shell",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 2}},
         {{0, 1, 4}, {1, 5, 4}, {1, 2, 5}, {2, 3, 5}, {3, 0, 4}},
         1, 1, 12.5},
        {"two groups meeting at a vertex",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}},
         {{0, 1, 2}, {0, 2, 3}, {2, 4, 5}, {2, 5, 6}},
         2, 0, 2},
        {"bow-tie", {{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}}, {{0, 1, 2}, {0, 3, 4}}, 2, 0, 2},
        // Two opposite quarters of a diamond meet only at its centre.
        {"opposite quarters",
         {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}},
         {{0, 1, 2}, {0, 3, 4}},
         2, 0, 1},
        // A flat triangle between the upper triangle and the two lower ones
        // seals the seam instead of leaving a slit along it.
        {"flat triangle in a seam",
         {{0, 0}, {2, 0}, {1, 1}, {1, 0}, {1, -1}},
         {{0, 1, 2}, {0, 3, 1}, {0, 4, 3}, {3, 4, 1}},
         1, 0, 2},
    };
}

TEST(TriangleUnionTest, TracedOutlineEqualsTheGeneralUnion)
{
    for (const Case& c : cases()) {
        GeometryPtr indexed(TriangleUnion::unite(c.points, c.triangles));
        expectLikeGeos(c, indexed.get(), "indexed");
        std::vector<Point> corners;
        for (const Tri& t : c.triangles)
            for (std::uint32_t i : t)
                corners.push_back(c.points[i]);
        GeometryPtr cornered(TriangleUnion::unite(corners));
        expectLikeGeos(c, cornered.get(), "corners");
    }
}

// Two holes meeting at a corner stay two holes: a 4 x 4 square in sixteen
// unit cells, two cells touching at (2 2) left out.
TEST(TriangleUnionTest, HolesMeetingAtACornerStaySeparate)
{
    Case c{"holes meeting at a corner", {}, {}, 1, 2, 14};
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            c.points.push_back(Point(x, y));
    auto at = [](int x, int y) { return static_cast<std::uint32_t>(y * 5 + x); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if ((x == 1 && y == 1) || (x == 2 && y == 2))
                continue;
            c.triangles.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            c.triangles.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    GeometryPtr result(TriangleUnion::unite(c.points, c.triangles));
    expectLikeGeos(c, result.get(), "indexed");
}

TEST(TriangleUnionTest, NothingToUnite)
{
    const std::vector<Point> points = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(TriangleUnion::unite(points, {}), nullptr);
    // Only a flat triangle, or an index past the points.
    EXPECT_EQ(TriangleUnion::unite(points, {{0, 1, 2}}), nullptr);
    EXPECT_EQ(TriangleUnion::unite(points, {{0, 1, 3}}), nullptr);
    EXPECT_EQ(TriangleUnion::unite(std::vector<Point>{{0, 0}, {1, 0}}), nullptr);
    const double nan = std::nan("");
    EXPECT_EQ(TriangleUnion::unite(std::vector<Point>{{0, 0}, {1, 0}, {nan, 1}}), nullptr);
}

// Corners given one by one are one point where they are equal, -0 and 0
// alike, and are numbered by their coordinates: the outline, ring start
// included, does not depend on the order of the triangles or on the sign
// of a zero.
TEST(TriangleUnionTest, EqualCornersAreOnePointWhateverTheirOrder)
{
    const double z = -0.0;
    const std::vector<std::vector<Point> > triangles = {{{0, 0}, {1, 0}, {1, 1}},
                                                        {{z, 0}, {1, 1}, {0, 1}},
                                                        {{1, z}, {2, 0}, {2, 1}},
                                                        {{1, 0}, {2, 1}, {1, 1}}};
    auto unite = [&triangles](bool reversed, bool signedZeros) {
        std::vector<Point> corners;
        for (std::size_t k = 0; k < triangles.size(); ++k)
            for (const Point& p : triangles[reversed ? triangles.size() - 1 - k : k])
                corners.push_back(signedZeros ? p : Point(p.getX() + 0.0, p.getY() + 0.0));
        return GeometryPtr(TriangleUnion::unite(corners));
    };
    const GeometryPtr plain = unite(false, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->getGeometryType(), Geometries::GeometryType_Polygon);
    const Geometries::LinearRing* ring = static_cast<const Polygon*>(plain.get())->getExteriorRing();
    // Six corners (the two on the seam stay) and the closing point.
    ASSERT_EQ(ring->getPointsCount(), 7u);
    EXPECT_NEAR(RepairTest::area(plain.get()), 2, 1e-12);
    for (bool reversed : {false, true}) {
        const GeometryPtr other = unite(reversed, true);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->getGeometryType(), Geometries::GeometryType_Polygon);
        const Geometries::LinearRing* same = static_cast<const Polygon*>(other.get())->getExteriorRing();
        ASSERT_EQ(same->getPointsCount(), ring->getPointsCount()) << reversed;
        for (std::uint64_t k = 0; k < ring->getPointsCount(); ++k) {
            EXPECT_EQ(same->getPoint(k).getX(), ring->getPoint(k).getX()) << reversed << " " << k;
            EXPECT_EQ(same->getPoint(k).getY(), ring->getPoint(k).getY()) << reversed << " " << k;
            EXPECT_FALSE(std::signbit(same->getPoint(k).getX()) || std::signbit(same->getPoint(k).getY()));
        }
    }
}

// Only the corners the triangles use count: a large shared array, most of
// it unused, gives the union of the triangles' own corners.
TEST(TriangleUnionTest, SharedPointArray)
{
    std::vector<Point> points(1000, Point(50, 50));
    points[10] = Point(0, 0);
    points[500] = Point(1, 0);
    points[999] = Point(1, 1);
    points[3] = Point(0, 1);
    GeometryPtr square(TriangleUnion::unite(points, {{10, 500, 999}, {10, 999, 3}}));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_NEAR(RepairTest::area(square.get()), 1, 1e-12);
    EXPECT_EQ(static_cast<const Polygon*>(square.get())->getExteriorRing()->getPointsCount(), 5u);
}

} // namespace
