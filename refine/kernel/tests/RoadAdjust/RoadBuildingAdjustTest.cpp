// Roads cut where they run between buildings: the zone, the side test, the
// joining of kept stretches, the length filter and the object's lists.

#include <RefineKernel/RoadAdjust/RoadBuildingAdjust.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadBuildingAdjustTest {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using Geometries::Polygon;

typedef std::pair<double, double> XY;
typedef std::unique_ptr<LineString, Geometries::GeometryDestroyer> OwnedLine;
typedef std::unique_ptr<Polygon, Geometries::GeometryDestroyer> OwnedPolygon;

OwnedLine road(const std::vector<XY>& xys)
{
    Geometries::GeoVectorT<Point> points;
    for (const XY& p : xys)
        points.push_back(Point(p.first, p.second));
    return OwnedLine(Geometries::GeometryFactory::createLineString(points));
}

// The straight road from (x0, 0) to (x1, 0) with a vertex every step.
OwnedLine straightRoad(double x0, double x1, double step)
{
    std::vector<XY> xys;
    for (double x = x0; x < x1; x += step)
        xys.emplace_back(x, 0);
    xys.emplace_back(x1, 0);
    return road(xys);
}

OwnedPolygon box(double x0, double y0, double x1, double y1)
{
    Geometries::GeoVectorT<Point> points;
    for (const XY& p : std::vector<XY>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
        points.push_back(Point(p.first, p.second));
    return OwnedPolygon(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(points), true));
}

// The lines of a result: itself or the parts of a multi-line.
std::vector<const LineString*> linesOf(const Geometry* geometry)
{
    std::vector<const LineString*> lines;
    if (geometry == nullptr)
        return lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
        lines.push_back(static_cast<const LineString*>(geometry));
    if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            lines.push_back(multi->getLineString(i));
    }
    return lines;
}

// The x ranges covered by the lines of a result, in order, for roads along
// the x axis.
std::vector<XY> xRanges(const Geometry* geometry)
{
    std::vector<XY> ranges;
    for (const LineString* line : linesOf(geometry)) {
        double low = INFINITY;
        double high = -INFINITY;
        for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
            low = std::fmin(low, line->getPoint(i).getX());
            high = std::fmax(high, line->getPoint(i).getX());
        }
        ranges.emplace_back(low, high);
    }
    return ranges;
}

struct Building {
    double x0, y0, x1, y1;
};

struct AdjustRun {
    RoadBuildingAdjust adjust;

    AdjustRun(double bufferDis, double filterDistance)
    {
        adjust.setBufferDis(bufferDis);
        adjust.setFilterDistance(filterDistance);
    }
    void buildings(const std::vector<Building>& boxes)
    {
        for (const Building& b : boxes)
            adjust.addBuilding(box(b.x0, b.y0, b.x1, b.y1).get());
    }
    std::size_t results() const { return adjust.getResultRoads().size(); }
    const Geometry* result(std::size_t i) const { return adjust.getResultRoads()[i]; }
    std::uint64_t index(std::size_t i) const { return adjust.getResultRoadIndices()[i]; }
};

// ---- The zone and the side test -------------------------------------------------

struct CutCase {
    const char* name;
    std::vector<Building> buildings;
    double roadStart;
    double roadStep;
    // The x ranges of the result's lines, to 0.01; none for no result.
    std::vector<XY> expected;
    bool multi;
};

// A road from roadStart to 100 along the x axis, buffer 5, filter 1. The
// cut ends where the road leaves a building's buffer: 4 m beside a corner
// 3 m off the road (3-4-5), a little less on the buffer's chords.
TEST(RoadBuildingAdjust, TheStretchBetweenBuildingsOnBothSidesGoes)
{
    const std::vector<CutCase> cases = {
        // Road vertices every 10 m, near the buildings' corners.
        {"vertices near the corners", {{40, 3, 60, 13}, {40, -13, 60, -3}}, 0, 10, {{0, 36}, {64, 100}}, true},
        // The cut reaches the start: one line.
        {"cut through the start", {{40, 3, 60, 13}, {40, -13, 60, -3}}, 45, 5, {{64, 100}}, false},
        // A straight two-point road: only the walls come near, the stretch
        // ends are 5 m from the corners of the long building and farther
        // from those of the short one.
        {"walls only, two-point road", {{30, 3, 70, 13}, {40, -13, 60, -3}}, 0, 100, {{0, 26}, {74, 100}}, true},
        // The same buildings and a vertex every 3 m: cut alike.
        {"walls only, dense road", {{30, 3, 70, 13}, {40, -13, 60, -3}}, 0, 3, {{0, 26}, {74, 100}}, true},
        // Buildings more than the distance off the road on one side: the
        // near ones are all on the other side.
        {"far side beyond the distance", {{40, 3, 60, 13}, {40, -20, 60, -6}}, 0, 10, {{0, 100}}, false},
        // Both sides, in two separate stretches: each goes.
        {"two gates", {{10, 3, 20, 13}, {10, -13, 20, -3}, {70, 3, 80, 13}, {70, -13, 80, -3}}, 0, 10,
         {{0, 6}, {24, 66}, {84, 100}}, true},
        // A building over the road stands on neither side: alone it keeps
        // the stretch, beside another building it differs from it.
        {"a building across the road", {{45, -5, 55, 2}}, 0, 10, {{0, 100}}, false},
        {"across the road and beside it", {{45, -5, 55, 2}, {30, 3, 70, 13}}, 0, 10, {{0, 26}, {74, 100}}, true},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustRun run(5, 1);
        run.buildings(c.buildings);
        run.adjust.addRoad(straightRoad(c.roadStart, 100, c.roadStep).get());
        run.adjust.process();
        if (c.expected.empty()) {
            EXPECT_EQ(run.results(), 0u);
            continue;
        }
        ASSERT_EQ(run.results(), 1u);
        EXPECT_EQ(run.index(0), 0u);
        EXPECT_EQ(run.result(0)->getGeometryType(),
                  c.multi ? Geometries::GeometryType_MultiLineString : Geometries::GeometryType_LineString);
        const std::vector<XY> ranges = xRanges(run.result(0));
        ASSERT_EQ(ranges.size(), c.expected.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_NEAR(ranges[i].first, c.expected[i].first, 0.01) << "line " << i;
            EXPECT_NEAR(ranges[i].second, c.expected[i].second, 0.01) << "line " << i;
        }
    }
}

// Buildings on one side only: the stretches in their buffers are kept and
// joined again to the rest, so the road comes back as one line, vertex for
// vertex where it had them. A mismatch between the points where the two
// overlays cut the road would leave a multi-line.
TEST(RoadBuildingAdjust, ARowOfBuildingsOnOneSideLeavesTheRoadWhole)
{
    const std::vector<Building> row = {{10, 3, 20, 10}, {30, 4, 40, 9}, {50, 2, 60, 10}, {70, 3.5, 80, 12}};
    struct RowCase {
        const char* name;
        OwnedLine line;
    };
    std::vector<RowCase> cases;
    cases.push_back({"two points", straightRoad(0, 100, 100)});
    cases.push_back({"a vertex every 7 m", straightRoad(0, 100, 7)});
    cases.push_back({"slanted and bent",
                     road({{0, -1}, {23.7, 0.4}, {51.3, -0.6}, {77.7, 0.2}, {100, -0.9}})});
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustRun run(5, 1);
        run.buildings(row);
        run.adjust.addRoad(c.line.get());
        run.adjust.process();
        ASSERT_EQ(run.results(), 1u);
        ASSERT_EQ(run.result(0)->getGeometryType(), Geometries::GeometryType_LineString);
        const auto* line = static_cast<const LineString*>(run.result(0));
        EXPECT_NEAR(line->getLength(), c.line->getLength(), 1e-9);
        // Every vertex of the road is still there, in order.
        std::size_t next = 0;
        for (std::size_t i = 0; i < line->getPointsCount() && next < c.line->getPointsCount(); ++i)
            if (Point::Equal(line->getPoint(i), c.line->getPoint(next), 0))
                ++next;
        EXPECT_EQ(next, c.line->getPointsCount());
    }
}

// A ring road round a block, the buildings inside it: the kept stretches
// close the ring again.
TEST(RoadBuildingAdjust, ARingRoadAroundItsBlockStaysOneRing)
{
    AdjustRun run(5, 1);
    run.buildings({{3, 3, 20, 20}, {30, 3, 47, 12}, {30, 25, 47, 47}});
    const OwnedLine ring = road({{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}});
    run.adjust.addRoad(ring.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 1u);
    ASSERT_EQ(run.result(0)->getGeometryType(), Geometries::GeometryType_LineString);
    const auto* line = static_cast<const LineString*>(run.result(0));
    EXPECT_NEAR(line->getLength(), 200, 1e-9);
    EXPECT_TRUE(Point::Equal(line->getPoint(0), line->getEnd(), 0));
}

// The road touches the zone at one vertex, where it meets the straight edge
// of the building's buffer from below, and runs through the zone under the
// building's arm: the overlay gives the stretch and the point together.
// The stretch has the building on one side only and stays.
TEST(RoadBuildingAdjust, AStretchBesideATouchingPointIsJudgedToo)
{
    Geometries::GeoVectorT<Point> corners;
    for (const XY& p : std::vector<XY>{{5, 10}, {35, 10}, {35, 1}, {40, 1}, {40, 14}, {5, 14}, {5, 10}})
        corners.push_back(Point(p.first, p.second));
    const OwnedPolygon building(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(corners), true));
    AdjustRun run(2, 1);
    run.adjust.addBuilding(building.get());
    const OwnedLine line = road({{0, 0}, {10, 8}, {20, 0}, {50, 0}});
    run.adjust.addRoad(line.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 1u);
    ASSERT_EQ(run.result(0)->getGeometryType(), Geometries::GeometryType_LineString);
    EXPECT_NEAR(static_cast<const LineString*>(run.result(0))->getLength(), line->getLength(), 1e-9);
}

// ---- The length filter and the road distances ------------------------------------

TEST(RoadBuildingAdjust, WithoutBuildingsRoadsComeBackUnlessShorterThanTheFilter)
{
    AdjustRun run(5, 10);
    const OwnedLine longRoad = straightRoad(0, 30, 7);
    const OwnedLine shortRoad = straightRoad(0, 9.5, 10);
    const OwnedLine exactRoad = road({{0, 0}, {6, 8}});
    run.adjust.addRoad(longRoad.get());
    run.adjust.addRoad(shortRoad.get());
    run.adjust.addRoad(exactRoad.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 2u);
    EXPECT_EQ(run.index(0), 0u);
    EXPECT_EQ(run.index(1), 2u);
    const auto* first = static_cast<const LineString*>(run.result(0));
    ASSERT_EQ(first->getPointsCount(), longRoad->getPointsCount());
    for (std::size_t i = 0; i < first->getPointsCount(); ++i)
        EXPECT_TRUE(Point::Equal(first->getPoint(i), longRoad->getPoint(i), 0));
    // A line exactly the filter distance long is kept.
    EXPECT_EQ(static_cast<const LineString*>(run.result(1))->getLength(), 10.0);
}

// A part of a multi-line exactly the filter distance long is dropped; the
// one part left is the result as a line.
TEST(RoadBuildingAdjust, APartExactlyTheFilterDistanceLongIsDropped)
{
    const std::vector<Building> gate = {{40, 3, 60, 13}, {40, -13, 60, -3}};
    const OwnedLine line = straightRoad(-10, 100, 10);
    double shorter = 0;
    double longer = 0;
    {
        AdjustRun unfiltered(5, 0);
        unfiltered.buildings(gate);
        unfiltered.adjust.addRoad(line.get());
        unfiltered.adjust.process();
        ASSERT_EQ(unfiltered.results(), 1u);
        const std::vector<const LineString*> parts = linesOf(unfiltered.result(0));
        ASSERT_EQ(parts.size(), 2u);
        longer = parts[0]->getLength();
        shorter = parts[1]->getLength();
        ASSERT_LT(shorter, longer);
    }
    AdjustRun run(5, shorter);
    run.buildings(gate);
    run.adjust.addRoad(line.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 1u);
    ASSERT_EQ(run.result(0)->getGeometryType(), Geometries::GeometryType_LineString);
    EXPECT_EQ(static_cast<const LineString*>(run.result(0))->getLength(), longer);

    AdjustRun none(5, longer);
    none.buildings(gate);
    none.adjust.addRoad(line.get());
    none.adjust.process();
    EXPECT_EQ(none.results(), 0u);
}

// The buildings stand 3 m off the road on both sides: a road distance of 2
// reaches none of them, the buffer distance of 5 cuts.
TEST(RoadBuildingAdjust, OwnDistancesCountOnlyWhenEveryRoadHasOne)
{
    const std::vector<Building> gate = {{40, 3, 60, 13}, {40, -13, 60, -3}};
    const OwnedLine line = straightRoad(0, 100, 10);
    struct DistanceCase {
        const char* name;
        bool secondHasDistance;
        std::vector<std::size_t> expectedParts;
    };
    const std::vector<DistanceCase> cases = {
        {"only the first has one: both use the buffer distance", false, {2, 2}},
        {"both have one: each uses its own", true, {1, 2}},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustRun run(5, 1);
        run.buildings(gate);
        run.adjust.addRoad(line.get(), 2);
        // A null road adds no distance.
        run.adjust.addRoad(nullptr, 2);
        if (c.secondHasDistance)
            run.adjust.addRoad(line.get(), 5);
        else
            run.adjust.addRoad(line.get());
        run.adjust.process();
        ASSERT_EQ(run.results(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(run.index(i), i);
            EXPECT_EQ(linesOf(run.result(i)).size(), c.expectedParts[i]) << "road " << i;
        }
    }
}

// ---- The object's lists ---------------------------------------------------------

TEST(RoadBuildingAdjust, ProcessAppendsAndResetKeepsTheDistances)
{
    AdjustRun run(5, 1);
    run.buildings({{40, 3, 60, 13}, {40, -13, 60, -3}});
    run.adjust.addBuilding(nullptr);
    const OwnedLine through = straightRoad(0, 100, 10);
    const OwnedLine away = road({{0, 50}, {100, 50}});
    const OwnedLine tiny = road({{0, 60}, {0.5, 60}});
    run.adjust.addRoad(through.get());
    run.adjust.addRoad(nullptr);
    run.adjust.addRoad(tiny.get());
    run.adjust.addRoad(away.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 2u);
    EXPECT_EQ(run.index(0), 0u);
    EXPECT_EQ(run.index(1), 2u);
    EXPECT_EQ(linesOf(run.result(0)).size(), 2u);

    // A second run appends the same results again.
    run.adjust.process();
    ASSERT_EQ(run.results(), 4u);
    EXPECT_EQ(run.index(2), 0u);
    EXPECT_EQ(run.index(3), 2u);

    run.adjust.reset();
    EXPECT_EQ(run.results(), 0u);
    EXPECT_TRUE(run.adjust.getResultRoadIndices().empty());
    EXPECT_EQ(run.adjust.getBufferDis(), 5.0);
    EXPECT_EQ(run.adjust.getFilterDistance(), 1.0);
    // The buildings went too: the same road comes back whole.
    run.adjust.addRoad(through.get());
    run.adjust.process();
    ASSERT_EQ(run.results(), 1u);
    EXPECT_EQ(linesOf(run.result(0)).size(), 1u);
    EXPECT_NEAR(static_cast<const LineString*>(run.result(0))->getLength(), 100, 1e-12);
}

TEST(RoadBuildingAdjust, CreateAndDestroy)
{
    RoadBuildingAdjust* adjust = RoadBuildingAdjust::create();
    ASSERT_NE(adjust, nullptr);
    adjust->setBufferDis(5);
    adjust->addBuilding(box(40, 3, 60, 13).get());
    adjust->addRoad(straightRoad(0, 100, 10).get());
    adjust->process();
    EXPECT_EQ(adjust->getResultRoads().size(), 1u);
    RoadBuildingAdjust::destroy(adjust);
    EXPECT_EQ(adjust, nullptr);
    RoadBuildingAdjust::destroy(adjust);
}

} // namespace RoadBuildingAdjustTest
} // namespace RefineKernel
} // namespace Vel
