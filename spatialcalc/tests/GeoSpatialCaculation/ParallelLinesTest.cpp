#include <SpatialCalc/GeoSpatialCaculation.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace Vel {
namespace SpatialCalcTest {
namespace {

typedef SpatialCalc::GeoSpatialCaculation G;

void expectPoints(const Points& expected, const Points& actual, double tolerance, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(expected[k].getX(), actual[k].getX(), tolerance) << what << " point " << k;
        EXPECT_NEAR(expected[k].getY(), actual[k].getY(), tolerance) << what << " point " << k;
    }
}

TEST(ParallelLineTest, SegmentOffsetsLieLeftForPositiveDistance)
{
    Point a, b;
    G::ParrallLine(Point(0, 0), Point(10, 0), a, b, 2);
    expectPoints(points({{0, 2}, {10, 2}}), pointsOf({a, b}), 1e-12, "+2");
    G::ParrallLine(Point(0, 0), Point(10, 0), a, b, -2);
    expectPoints(points({{0, -2}, {10, -2}}), pointsOf({a, b}), 1e-12, "-2");
    G::GradientParrallLine(Point(0, 0), Point(0, 10), a, b, 1, 3);
    expectPoints(points({{-1, 0}, {-3, 10}}), pointsOf({a, b}), 1e-12, "gradient on a vertical segment");
}

TEST(ParallelLineTest, CornersOfVertexLists)
{
    struct Case {
        const char* name;
        Points line;
        double startD, endD, limit;
        Points expected;
    } cases[] = {
        {"inner side meets", points({{0, 0}, {10, 0}, {10, 10}}), 1, 1, 0, points({{0, 1}, {9, 1}, {9, 10}})},
        {"outer side mitre", points({{0, 0}, {10, 0}, {10, 10}}), -1, -1, 0, points({{0, -1}, {11, -1}, {11, 10}})},
        {"straight keeps the middle", points({{0, 0}, {5, 0}, {10, 0}}), 1, 1, 0, points({{0, 1}, {5, 1}, {10, 1}})},
        {"gradient up", points({{0, 0}, {5, 0}, {10, 0}}), 0, 2, 0, points({{0, 0}, {5, 1}, {10, 2}})},
        {"gradient down", points({{0, 0}, {5, 0}, {10, 0}}), 2, 0, 0, points({{0, 2}, {5, 1}, {10, 0}})},
        {"sharp corner cut by two points", points({{0, 0}, {10, 0}, {0, 1}}), 1, 1, 0.17453,
         points({{0, 1}, {11, 1}, {10.8955, -1.0945}, {-0.0995, 0.0050}})},
        {"repeated points", points({{0, 0}, {0, 0}, {10, 0}}), 1, 1, 0, points({{0, 1}, {10, 1}})},
        {"a single distinct point", points({{3, 3}, {3, 3}}), 1, 1, 0, Points()},
        {"one point", points({{3, 3}}), 1, 1, 0, Points()},
    };
    for (const Case& c : cases) {
        expectPoints(c.expected, G::GradientParrallLine_P(c.line, c.startD, c.endD, c.limit), 5e-5, c.name);
        Owned<Geometries::LineString> line(G::GradientParrallLine_L(c.line, c.startD, c.endD, c.limit));
        ASSERT_EQ(c.expected.empty(), line == nullptr) << c.name;
        if (line)
            expectPoints(c.expected, line->getPoints(), 5e-5, c.name);
        if (c.startD == c.endD) {
            Owned<Geometries::LineString> input(GeometryFactory::createLineString(c.line));
            expectPoints(c.expected, G::ParrallLine_P(input.get(), c.startD, c.limit), 5e-5, c.name);
        }
    }
    EXPECT_TRUE(G::ParrallLine_P(static_cast<const Geometries::LineString*>(nullptr), 1, 0).empty());
    EXPECT_EQ(nullptr, G::ParrallLine_L(static_cast<const Geometries::LineString*>(nullptr), 1, 0));
}

TEST(ParallelLineTest, LaterCornersContinueFromTheOffsetLine)
{
    // A staircase: each corner starts from the last two result points.
    const Points stairs = points({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    expectPoints(points({{0, 1}, {9, 1}, {9, 11}, {20, 11}}), G::ParrallLine_P(stairs, 1, 0), 1e-12, "stairs");
}

TEST(LineBufferTest, SquareEndedClockwiseRectangle)
{
    Owned<Geometries::LineString> line = SpatialCalcTest::line({{0, 0}, {10, 0}});
    Owned<Geometries::Polygon> buffer(G::BufferLineString(line.get(), 1));
    ASSERT_NE(nullptr, buffer);
    expectPoints(points({{-1, 1}, {0, 1}, {10, 1}, {11, 1}, {11, -1}, {10, -1}, {0, -1}, {-1, -1}, {-1, 1}}),
                 buffer->getExteriorRing()->getPoints(), 1e-12, "buffer");
    EXPECT_DOUBLE_EQ(24, buffer->getAera());
    const Points& ring = buffer->getExteriorRing()->getPoints();
    double twiceSigned = 0;
    for (std::size_t k = 0; k + 1 < ring.size(); ++k)
        twiceSigned += ring[k].getX() * ring[k + 1].getY() - ring[k + 1].getX() * ring[k].getY();
    EXPECT_DOUBLE_EQ(-48, twiceSigned) << "clockwise";
    EXPECT_EQ(0u, buffer->getInteriorRingsCount());

    EXPECT_EQ(nullptr, G::BufferLineString(nullptr, 1));
    Owned<Geometries::LineString> dot = SpatialCalcTest::line({{2, 2}, {2, 2}});
    EXPECT_EQ(nullptr, G::BufferLineString(dot.get(), 1));
}

TEST(LineBufferTest, BentLineCoversTheLine)
{
    Owned<Geometries::LineString> bent = line({{0, 0}, {10, 0}, {10, 10}});
    Owned<Geometries::Polygon> buffer(G::BufferLineString(bent.get(), 1));
    ASSERT_NE(nullptr, buffer);
    // Left side (9,1) inner corner, right side mitre (11,-1); caps 1 beyond.
    expectPoints(points({{-1, 1}, {0, 1}, {9, 1}, {9, 10}, {9, 11}, {11, 11}, {11, 10}, {11, -1}, {0, -1},
                         {-1, -1}, {-1, 1}}),
                 buffer->getExteriorRing()->getPoints(), 1e-12, "bent buffer");
    EXPECT_DOUBLE_EQ(24 + 20, buffer->getAera());
}

// Where the two parallel lines overlap (a hairpin narrower than the buffer,
// a loop), the ring of the two crosses itself: the buffer comes back as the
// valid outline of the same square ends and mitred corners instead.
TEST(LineBufferTest, AHairpinNarrowerThanTheBufferGivesOneValidOutline)
{
    struct Case {
        const char* name;
        Points line;
        double d;
        double area;
    };
    const Case cases[] = {
        // Legs 1 apart at d = 2: the box from the ends' caps (x = -2) to the
        // mitred bend (x = 12), 2 below and above the legs.
        {"hairpin", points({{0, 0}, {10, 0}, {10, 1}, {0, 1}}), 2.0, 14.0 * 5.0},
        // A square loop of side 10 closed onto its first leg: a 10 x 10 ring
        // band of width 2 (its hole 8 x 8) with the cap of each end standing
        // out of the band by 1.
        {"closed square", points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1.0, 12.0 * 12.0 - 8.0 * 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<Geometries::LineString> l(Geometries::GeometryFactory::createLineString(c.line));
        Owned<Geometries::Polygon> buffer(G::BufferLineString(l.get(), c.d));
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(1, GeosBridge::GeometryAlgo::isValid(buffer.get()));
        EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(buffer.get()), c.area, 1e-6);
        // The square ends reach d beyond the end points along the lines.
        for (const Point& end : {Point(c.line[0].getX() - c.d * 0.999, c.line[0].getY()),
                 Point(c.line[c.line.size() - 1].getX() - c.d * 0.999, c.line[c.line.size() - 1].getY())}) {
            Owned<Geometries::Point> probe(Geometries::GeometryFactory::createPoint(end.getX(), end.getY()));
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(buffer.get(), probe.get())) << end.getX() << " " << end.getY();
        }
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
