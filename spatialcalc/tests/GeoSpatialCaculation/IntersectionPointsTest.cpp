#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
typedef SpatialCalc::GeoSpatialCaculation G;

void expectPoints(Coordinates expected, const Points& actual, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    std::size_t i = 0;
    for (const auto& c : expected) {
        EXPECT_NEAR(c.first, actual[i].getX(), 1e-9) << what << " point " << i;
        EXPECT_NEAR(c.second, actual[i].getY(), 1e-9) << what << " point " << i;
        ++i;
    }
}

TEST(GetIntersectPointTest, SegmentsAndBeelines)
{
    struct Case {
        const char* what;
        Point a, b, c, d;
        bool meets;
        Coordinates out;
    } cases[] = {
        {"crossing", Point(0, 0), Point(2, 2), Point(0, 2), Point(2, 0), true, {{1, 1}}},
        {"collinear overlap", Point(0, 0), Point(2, 0), Point(1, 0), Point(3, 0), true, {{2, 0}, {1, 0}}},
        {"touching ends", Point(0, 0), Point(1, 0), Point(1, 0), Point(1, 1), true, {{1, 0}}},
        {"disjoint", Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 2), false, {}},
    };
    for (const Case& c : cases) {
        Points out = points({{9, 9}});
        EXPECT_EQ(c.meets, G::GetIntersectPoint(c.a, c.b, c.c, c.d, out)) << c.what;
        expectPoints(c.out, out, c.what);
    }

    Points out;
    EXPECT_TRUE(G::GetIntersectPoint_Seg_Beeline(Point(0, -1), Point(0, 1), Point(-5, 0), Point(-4, 0), out));
    expectPoints({{0, 0}}, out, "segment across the beeline");
    EXPECT_FALSE(G::GetIntersectPoint_Seg_Beeline(Point(0, 1), Point(0, 2), Point(-5, 0), Point(-4, 0), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(G::GetIntersectPoint_Seg_Beeline(Point(1, 0), Point(2, 0), Point(-5, 0), Point(-4, 0), out));
    expectPoints({{1, 0}, {2, 0}}, out, "segment on the beeline");

    Point p;
    EXPECT_FALSE(G::GetIntersectPoint_Beeline_Beeline(Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1), p));
    EXPECT_TRUE(G::GetIntersectPoint_Beeline_Beeline(Point(0, 0), Point(1, 0), Point(5, 1), Point(5, 2), p));
    EXPECT_EQ(Point(5, 0), p);
}

TEST(GetIntersectPointTest, RectangleCircleEllipse)
{
    const Envelope box(0, 0, 1, 1);
    Points out;
    G::GetIntersectPoint_Seg_Rectangle(Point(-1, 0.5), Point(2, 0.5), box, out);
    expectPoints({{1, 0.5}, {0, 0.5}}, out, "across: right edge, then left");
    G::GetIntersectPoint_Seg_Rectangle(Point(-1, -1), Point(2, 2), box, out);
    expectPoints({{1, 1}, {1, 1}, {0, 0}, {0, 0}}, out, "diagonal: each corner once per edge");
    G::GetIntersectPoint_Seg_Rectangle(Point(0.2, 0.2), Point(0.8, 0.7), box, out);
    EXPECT_TRUE(out.empty());

    struct Case {
        Point a, b;
        Coordinates out;
    } circle[] = {
        {Point(-2, 0), Point(2, 0), {{-1, 0}, {1, 0}}},
        {Point(0, 0), Point(2, 0), {{1, 0}}},
        {Point(-2, 1), Point(2, 1), {{0, 1}}},
        {Point(-2, 2), Point(2, 2), {}},
    };
    for (const Case& c : circle) {
        G::GetIntersectPoint_Seg_Circle(c.a, c.b, Point(0, 0), 1, out);
        expectPoints(c.out, out, "unit circle");
    }

    G::GetIntersectPoint_Seg_Ellipse(Point(10, 10), Point(20, 10), Point(10, 10), 2, 1, out);
    expectPoints({{12, 10}}, out, "ellipse from its centre");
    G::GetIntersectPoint_Seg_Ellipse(Point(97, 100), Point(103, 100), Point(100, 100), 2, 1, out);
    expectPoints({{102, 100}, {98, 100}}, out, "ellipse crossed from outside");
    G::GetIntersectPoint_Seg_Ellipse(Point(97, 105), Point(103, 105), Point(100, 100), 2, 1, out);
    EXPECT_TRUE(out.empty());
}

// The index outputs are vectors the call clears and fills, never arrays of
// the caller's that it would release.
TEST(GetIntersectPointTest, LineAndPolygonReportIndexes)
{
    Owned<Geometries::LineString> flat = line({{-1, 0}, {0, 0}, {1, 0}});
    Points out;
    std::vector<int> segments = {7, 7, 7};
    EXPECT_TRUE(G::GetIntersectPoint_Seg_Line(Point(0, -1), Point(0, 1), flat.get(), out, segments));
    expectPoints({{0, 0}}, out, "a point on two segments");
    EXPECT_EQ(std::vector<int>({0}), segments);
    EXPECT_FALSE(G::GetIntersectPoint_Seg_Line(Point(5, -1), Point(5, 1), flat.get(), out, segments));
    EXPECT_TRUE(segments.empty());
    out = points({{9, 9}});
    EXPECT_FALSE(G::GetIntersectPoint_Seg_Line(Point(0, -1), Point(0, 1), nullptr, out));
    EXPECT_EQ(1u, out.size());

    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{4, 4, 2}});
    std::vector<int> rings = {5};
    G::GetIntersectPoint_Seg_Polygon(Point(-5, 5), Point(15, 5), holed.get(), out, rings, segments);
    expectPoints({{10, 5}, {0, 5}, {6, 5}, {4, 5}}, out, "exterior first, then the hole");
    EXPECT_EQ(std::vector<int>({-1, -1, 0, 0}), rings);
    EXPECT_EQ(std::vector<int>({1, 3, 1, 3}), segments);

    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    Owned<Geometries::Polygon> shifted = squarePolygon(5, 5, 10);
    EXPECT_TRUE(G::GetIntersectPoint_Polygon_Polygon(square.get(), shifted.get(), out));
    expectPoints({{10, 5}, {5, 10}}, out, "two squares");
    Owned<Geometries::LineString> across = line({{-5, 5}, {5, 5}, {15, 5}});
    EXPECT_TRUE(G::GetIntersectPoint_Line_Polygon(across.get(), square.get(), out));
    expectPoints({{0, 5}, {10, 5}}, out, "line across the square");
    Owned<Geometries::LineString> vertical = line({{5, -5}, {5, 15}});
    EXPECT_TRUE(G::GetIntersectPoint_Line_Line(across.get(), vertical.get(), out));
    expectPoints({{5, 5}, {5, 5}}, out, "a shared vertex once per segment");
}

TEST(GetIntersectTest, InsidePieces)
{
    Owned<Geometries::Polygon> square = squarePolygon(0, 0, 10);
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{4, 4, 2}});
    struct Case {
        const char* what;
        const Geometries::Polygon* polygon;
        Point a, b;
        bool found;
        Coordinates out;
    } cases[] = {
        {"across", square.get(), Point(-5, 5), Point(15, 5), true, {{0, 5}, {10, 5}}},
        {"across the hole", holed.get(), Point(-5, 5), Point(15, 5), true, {{0, 5}, {4, 5}, {6, 5}, {10, 5}}},
        {"along the bottom edge", square.get(), Point(-5, 0), Point(15, 0), true, {{0, 0}, {10, 0}}},
        // Touches no ring: the whole segment is the piece.
        {"wholly inside", square.get(), Point(2, 2), Point(8, 8), true, {{2, 2}, {8, 8}}},
        {"wholly in the hole", holed.get(), Point(4.5, 4.5), Point(5.5, 5.5), false, {}},
        {"wholly outside", square.get(), Point(12, 2), Point(18, 8), false, {}},
    };
    for (const Case& c : cases) {
        Points out;
        EXPECT_EQ(c.found, G::GetIntersect_Seg_Polygon(c.a, c.b, c.polygon, out)) << c.what;
        expectPoints(c.out, out, c.what);
    }

    Points out;
    Owned<Geometries::LineString> across = line({{-5, 5}, {5, 5}, {15, 5}});
    EXPECT_TRUE(G::GetIntersect_Line_Polygon(across.get(), square.get(), out));
    expectPoints({{0, 5}, {5, 5}, {5, 5}, {10, 5}}, out, "pieces of each segment, not merged");
    Owned<Geometries::LineString> inside = line({{2, 2}, {5, 8}, {8, 2}});
    EXPECT_TRUE(G::GetIntersect_Line_Polygon(inside.get(), square.get(), out));
    expectPoints({{2, 2}, {5, 8}, {5, 8}, {8, 2}}, out, "a line wholly inside");
    out = points({{9, 9}});
    EXPECT_FALSE(G::GetIntersect_Line_Polygon(nullptr, square.get(), out));
    EXPECT_EQ(1u, out.size());
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
