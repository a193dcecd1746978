// Road width from the triangles between a centre line and the buildings
// beside it.

#include <RefineKernel/RoadNetwork/RoadWidthRefBuilding.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

typedef std::pair<double, double> XY;
typedef std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> OwnedLine;
typedef std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> OwnedPolygon;

struct WidthRelease {
    void operator()(RoadWidthRefBuilding* object) const { RoadWidthRefBuilding::destroy(object); }
};
typedef std::unique_ptr<RoadWidthRefBuilding, WidthRelease> WidthPtr;

Geometries::LineString* widthRoad(const std::vector<XY>& xys)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : xys)
        points.push_back(Geometries::Point(p.first, p.second));
    return Geometries::GeometryFactory::createLineString(points);
}

// The polygon whose ring runs through the corners (closed here).
Geometries::Polygon* widthBuilding(const std::vector<XY>& corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const XY& p : corners)
        points.push_back(Geometries::Point(p.first, p.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true);
}

Geometries::Polygon* buildingBox(double x0, double y0, double x1, double y1)
{
    return widthBuilding({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// A road with its buildings, each handed over.
WidthPtr widthFixture(const std::vector<XY>& road, const std::vector<Geometries::Polygon*>& buildings,
                   double maxBufferWidth, double density = 0)
{
    WidthPtr width(RoadWidthRefBuilding::create());
    width->setLineString(widthRoad(road), true);
    for (Geometries::Polygon* building : buildings)
        width->addBuildingPolygon(building, true);
    width->setMaxBufferWidth(maxBufferWidth);
    width->setDensityThreshold(density);
    return width;
}

TEST(RoadWidthRefBuildingTest, RefusesWithoutBufferWidthLineOrBuildings)
{
    WidthPtr width = widthFixture({{0, 0}, {100, 0}}, {buildingBox(-10, 5, 110, 15)}, 0);
    EXPECT_FALSE(width->process());
    width->setMaxBufferWidth(-1);
    EXPECT_FALSE(width->process());

    WidthPtr noBuilding = widthFixture({{0, 0}, {100, 0}}, {}, 20);
    EXPECT_FALSE(noBuilding->process());

    WidthPtr noLine = widthFixture({{0, 0}, {100, 0}}, {buildingBox(-10, 5, 110, 15)}, 20);
    noLine->setLineString(nullptr, true);
    EXPECT_FALSE(noLine->process());

    // A refusal leaves the last width.
    WidthPtr measured = widthFixture({{0, 0}, {100, 0}}, {buildingBox(-10, 5, 110, 15)}, 20);
    ASSERT_TRUE(measured->process());
    const double first = measured->getRoadWidth();
    measured->setMaxBufferWidth(0);
    EXPECT_FALSE(measured->process());
    EXPECT_EQ(measured->getRoadWidth(), first);
}

// Every building vertex that faces the road lies on the building's near
// side: the width is twice that side's distance, whatever the densities.
TEST(RoadWidthRefBuildingTest, BuildingsOnOneSideGiveTwiceTheirDistance)
{
    struct Case {
        double gap;
        double maxBufferWidth;
        double density;
    };
    const Case cases[] = {{5, 20, 0}, {5, 20, 2}, {8, 40, 0}, {3, 12, 0}};
    for (const Case& c : cases) {
        WidthPtr width = widthFixture({{0, 0}, {50, 0}, {100, 0}}, {buildingBox(-10, c.gap, 110, c.gap + 10)},
                                   c.maxBufferWidth, c.density);
        ASSERT_TRUE(width->process()) << c.gap;
        EXPECT_NEAR(width->getRoadWidth(), 2 * c.gap, 1e-9) << c.gap << " " << c.density;
    }

    // Two buildings on the two sides at different distances: the mean lies
    // between them.
    WidthPtr both = widthFixture({{0, 0}, {100, 0}}, {buildingBox(-10, 4, 110, 14), buildingBox(-10, -18, 110, -8)}, 20);
    ASSERT_TRUE(both->process());
    EXPECT_GT(both->getRoadWidth(), 2 * 4.0 + 1e-6);
    EXPECT_LT(both->getRoadWidth(), 2 * 8.0 - 1e-6);
}

// Buildings beyond half the buffer on one side: the width stops at the
// buffer, and a nearer building still gives its own.
TEST(RoadWidthRefBuildingTest, TheWidthIsBoundedByTheBufferWidth)
{
    struct Case {
        double gap;
        double expected;
    };
    for (const Case& c : {Case{4, 8}, Case{5, 10}, Case{8, 10}, Case{60, 10}}) {
        WidthPtr width = widthFixture({{0, 0}, {50, 0}, {100, 0}}, {buildingBox(-10, c.gap, 110, c.gap + 10)}, 10, 2);
        ASSERT_TRUE(width->process()) << c.gap;
        EXPECT_NEAR(width->getRoadWidth(), c.expected, 1e-9) << c.gap;
    }
}

// One road segment of 10 and a small diamond building whose lowest corner
// stands above the segment's middle: the one triangle on the segment has
// its largest angle at that corner.
TEST(RoadWidthRefBuildingTest, ObtuseTrianglesAreLeftOut)
{
    const double pi = std::acos(-1.0);
    struct Case {
        double apexDegrees;
        bool counted;
    };
    const Case cases[] = {{90, true}, {99, true}, {101, false}, {120, false}, {157, false}};
    for (const Case& c : cases) {
        const double h = 5 / std::tan(c.apexDegrees / 2 * pi / 180);
        WidthPtr width = widthFixture({{0, 0}, {10, 0}}, {widthBuilding({{5, h}, {3, h + 2}, {5, h + 4}, {7, h + 2}})},
                                   40, 100);
        ASSERT_TRUE(width->process()) << c.apexDegrees;
        if (c.counted)
            EXPECT_NEAR(width->getRoadWidth(), 2 * h, 1e-9) << c.apexDegrees;
        else
            EXPECT_EQ(width->getRoadWidth(), 0.0) << c.apexDegrees;
    }
}

// A bent road whose two segments close one triangle with a road vertex at
// its apex; the building beyond meets the road only at the bend's far
// vertices, through triangles without a road segment. Nothing is counted,
// and the run still succeeds.
TEST(RoadWidthRefBuildingTest, TrianglesTouchingTheRoadAtAVertexAreLeftOut)
{
    WidthPtr width = widthFixture({{0, 10}, {0, 0}, {10, 0}}, {buildingBox(15, 15, 25, 25)}, 40, 100);
    ASSERT_TRUE(width->process());
    EXPECT_EQ(width->getRoadWidth(), 0.0);
}

// (x, y) turned by 23 degrees about the origin and moved far out, as map
// coordinates are: the points densified along a slanted wall are rounded
// off its line.
XY slanted(double x, double y)
{
    const double a = 23 * std::acos(-1.0) / 180;
    return XY(540000 + x * std::cos(a) - y * std::sin(a), 5232000 + x * std::sin(a) + y * std::cos(a));
}

Geometries::Polygon* slantedBox(double x0, double y0, double x1, double y1)
{
    return widthBuilding({slanted(x0, y0), slanted(x0, y1), slanted(x1, y1), slanted(x1, y0)});
}

// Two buildings with a slanted wall of 32 between them: densified at 5 from
// its two ends, the wall's two copies get their points at different places
// along it, a hair off either side. Such walls are common (terraced houses)
// and must not stall the triangulation; the pair faces the road as one.
TEST(RoadWidthRefBuildingTest, BuildingsSharingAWall)
{
    WidthPtr width = widthFixture({slanted(0, 0), slanted(100, 0)},
                                  {slantedBox(-10, 5, 50, 37), slantedBox(50, 5, 110, 37)}, 20);
    ASSERT_TRUE(width->process());
    EXPECT_NEAR(width->getRoadWidth(), 10, 1e-6);

    // Overlapping a little, and one touching the pair at a corner only.
    WidthPtr overlapping = widthFixture(
        {slanted(0, 0), slanted(100, 0)},
        {slantedBox(-10, 5, 50.5, 37), slantedBox(50, 5, 110, 37), slantedBox(110, 37, 120, 50)}, 20);
    ASSERT_TRUE(overlapping->process());
    EXPECT_NEAR(overlapping->getRoadWidth(), 10, 1e-6);
}

TEST(RoadWidthRefBuildingTest, OwnershipOfTheGivenGeometries)
{
    // Handed as copies: the caller's geometries stay as they were.
    OwnedLine road(widthRoad({{0, 0}, {100, 0}}));
    OwnedPolygon building(buildingBox(-10, 5, 110, 15));
    {
        WidthPtr width(RoadWidthRefBuilding::create());
        width->setLineString(road.get(), false);
        width->addBuildingPolygon(building.get(), false);
        width->addBuildingPolygon(nullptr, false);
        EXPECT_NE(width->getLineString(), road.get());
        ASSERT_EQ(width->getBuildingPolygons().size(), 1u);
        EXPECT_NE(width->getBuildingPolygons()[0], building.get());
        width->setMaxBufferWidth(20);
        ASSERT_TRUE(width->process());
        EXPECT_NEAR(width->getRoadWidth(), 10, 1e-9);
        width->reset();
        EXPECT_EQ(width->getLineString(), nullptr);
        EXPECT_TRUE(width->getBuildingPolygons().empty());
        EXPECT_EQ(width->getRoadWidth(), 0.0);
        EXPECT_EQ(width->getMaxBufferWidth(), 20.0);
    }
    ASSERT_EQ(road->getPointsCount(), 2u);
    EXPECT_EQ(road->getPoint(1).getX(), 100.0);
    EXPECT_EQ(building->getExteriorRing()->getPointsCount(), 5u);

    // Handed over: the object destroys them at reset (the sanitizer build
    // reports a leak otherwise) and a new line replaces the old one.
    WidthPtr width(RoadWidthRefBuilding::create());
    width->setLineString(widthRoad({{0, 0}, {10, 0}}), true);
    Geometries::LineString* second = widthRoad({{0, 0}, {100, 0}});
    width->setLineString(second, true);
    EXPECT_EQ(width->getLineString(), second);
    width->setLineString(second, true);
    EXPECT_EQ(width->getLineString(), second);
    width->addBuildingPolygon(buildingBox(-10, 5, 110, 15), true);
    width->setMaxBufferWidth(20);
    ASSERT_TRUE(width->process());
    width->reset();
    EXPECT_EQ(width->getLineString(), nullptr);
    // A run after reset has nothing to measure.
    EXPECT_FALSE(width->process());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
