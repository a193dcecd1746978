#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::Envelope;
using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculation G;

const double kPi = ConstValue::PI;

TEST(LineOrientationTest, CounterClockwiseFromPlusX)
{
    struct Case {
        Point to;
        double angle;
    } cases[] = {
        {Point(1, 0), 0},           {Point(0, 1), kPi / 2},     {Point(-1, 0), kPi},
        {Point(0, -1), 3 * kPi / 2}, {Point(1, -1), 7 * kPi / 4}, {Point(0, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.angle, G::LineOrientation(Point(0, 0), c.to), 1e-15) << c.to.getX() << "," << c.to.getY();
        EXPECT_EQ(G::LineOrientation(Point(0, 0), c.to), G::LineOrientation(0, 0, c.to.getX(), c.to.getY()));
    }
}

TEST(LinesAngleTest, UnsignedAngles)
{
    EXPECT_DOUBLE_EQ(kPi / 2, G::LinesAngle(Point(0, 0), Point(1, 0), Point(0, 1)));
    EXPECT_DOUBLE_EQ(kPi, G::LinesAngle(Point(0, 0), Point(1, 0), Point(-1, 0)));
    EXPECT_EQ(0, G::LinesAngle(Point(0, 0), Point(0, 0), Point(0, 1)));
    EXPECT_EQ(0, G::LinesAngle(Point(0, 0), Point(1, 0), Point(5, 5), Point(7, 5)));
    EXPECT_DOUBLE_EQ(kPi, G::LinesAngle(Point(0, 0), Point(1, 0), Point(7, 5), Point(5, 5)));
    EXPECT_EQ(0, G::LinesAngle(Point(0, 0), Point(1, 0), Point(5, 5), Point(5, 5)));
}

TEST(LineLengthTest, VertexRanges)
{
    const Points list = points({{0, 0}, {3, 4}, {3, 10}});
    struct Case {
        int start, end;
        double length;
    } cases[] = {{0, -1, 11}, {-5, 99, 11}, {1, 2, 6}, {0, 1, 5}, {2, 1, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.length, G::LineLength(list, c.start, c.end)) << c.start << ".." << c.end;
    EXPECT_EQ(0, G::LineLength(static_cast<const Geometries::LineString*>(nullptr), 0, -1));
    EXPECT_EQ(0, G::LineLength(points({{1, 1}}), 0, -1));
}

TEST(PerimeterAndAreaTest, PolygonsTrianglesPointLists)
{
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 10, {{4, 4, 2}});
    EXPECT_DOUBLE_EQ(48, G::PolygonLength(holed.get()));
    Owned<Geometries::MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(*holed);
    multi->addPolygon(*squarePolygon(20, 0, 1));
    EXPECT_DOUBLE_EQ(52, G::MultiPolygonLength(multi.get()));
    EXPECT_DOUBLE_EQ(97, G::MultiPolygonArea(multi.get()));
    EXPECT_EQ(0, G::PolygonLength(nullptr));

    EXPECT_DOUBLE_EQ(6, G::TriangleAera(Point(0, 0), Point(4, 0), Point(0, 3)));
    // A sliver that PointsCross snaps has no area.
    EXPECT_EQ(0, G::TriangleAera(Point(0, 0), Point(0.5, 1e-9), Point(2, 0)));
    EXPECT_DOUBLE_EQ(6, G::PointVecAera(points({{0, 0}, {4, 0}, {0, 3}})));
    EXPECT_DOUBLE_EQ(6, G::PointVecAera(points({{0, 0}, {4, 0}, {0, 3}, {0, 0}})));
    EXPECT_EQ(0, G::PointVecAera(points({{0, 0}, {4, 0}})));
}

TEST(MakeEnvelopeTest, WidensOnlyFlatBoxes)
{
    struct Case {
        Envelope made, expected;
    } cases[] = {
        {G::MakeEnvelope(Point(0, 0), Point(10, 0), 1), Envelope(-1, -1, 11, 1)},
        {G::MakeEnvelope(Point(0, 0), Point(10, 5), 1), Envelope(0, 0, 10, 5)},
        {G::MakeEnvelope(Point(10, 5), Point(0, 0), 1), Envelope(0, 0, 10, 5)},
        {G::MakeEnvelope(Point(3, 0), Point(3, 7), 2), Envelope(1, -2, 5, 9)},
        {G::MakeEnvelope(Point(2, 3), 1), Envelope(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected.getMin(), c.made.getMin());
        EXPECT_EQ(c.expected.getMax(), c.made.getMax());
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
