/*
 * Runs small lines and one polygon through the line simplification methods and compares the
 * vertices that come back with expected lists. A table drives simplifyLineExt by method number: 11
 * removes spikes, 12 is Douglas-Peucker with a limit on its splits, 13 walks a circle along the
 * line. Later tests call single steps directly and end with a polygon whose hole vanishes. Smart
 * pointers own the inputs and results.
 */
#include <CartoOps/simplify/LineSimplifyMethods.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyMethods;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Points = std::vector<std::pair<double, double>>;

// Geometries go back to the factory that made them instead of through delete. Taking the base type
// lets one deleter serve lines and polygons, and unique_ptr does not call it for null.
struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using LinePtr = std::unique_ptr<LineString, GeometryDeleter>;

LinePtr line(const Points& points)
{
    LinePtr result(GeometryFactory::createLineString());
    for (const auto& point : points)
        result->appendPoint(point.first, point.second);
    return result;
}

// A null line gives an empty list, so a caller that must tell null from empty has to check the
// pointer first.
Points pointsOf(const LineString* line)
{
    Points points;
    if (line != nullptr) {
        for (size_t i = 0; i < line->getPointsCount(); ++i)
            points.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    }
    return points;
}

constexpr double kPi = 3.14159265358979323846;

// One line through one method: what comes back, by vertices; "null" when
// nothing does.
struct MethodCase {
    const char* name;
    Points input;
    int method;
    // The offset limit for method 12, the reach of a spike for 11 and the radius for 13.
    double tolerance;
    // For method 12, -1 sets no limit and 0 allows no split, which leaves the ends.
    int stepCount;
    double acuteAngle;
    bool isNull;
    Points expected;
};

TEST(LineSimplifyMethodsTest, MethodsOnSmallLines)
{
    // A zig-zag of teeth 1 high and 1 apart: every tooth is within 3 and
    // sharper than 120 degrees.
    const Points zigzag{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}};
    // Douglas-Peucker: offsets 3 at vertex 2 (first split), 1.5 at 1 and 4.
    const Points bumps{{0, 0}, {1, 1.5}, {2, 3}, {3, 0}, {4, 1.5}, {5, 0}};
    // Bumps split first at vertex 2. On the chord from (2, 3) to (5, 0), vertex 3 lies 1.41 off
    // and vertex 4 only 0.35, so vertex 3 is the second split; vertex 4, then 1.5 off the chord
    // from (3, 0) to (5, 0), is the third. Vertex 1 lies on the chord from (0, 0) to (2, 3) and
    // drops out. At tolerance 1.6 the 1.41 no longer splits. Zig-zag teeth have 90 degrees; with
    // (1, 1) gone, the angle at (2, 0) is 135, over the limit of 120, so that vertex stays.
    const std::vector<MethodCase> cases{
        {"step count 0 keeps the ends", bumps, 12, 0.5, 0, 0, false, {{0, 0}, {5, 0}}},
        {"step count 1 keeps the first split", bumps, 12, 0.5, 1, 0, false, {{0, 0}, {2, 3}, {5, 0}}},
        {"step count -1 is plain Douglas-Peucker", bumps, 12, 0.5, -1, 0, false,
            {{0, 0}, {2, 3}, {3, 0}, {4, 1.5}, {5, 0}}},
        {"plain Douglas-Peucker at a larger tolerance", bumps, 12, 1.6, -1, 0, false, {{0, 0}, {2, 3}, {5, 0}}},
        {"step count 2 stops after the second split", bumps, 12, 0.5, 2, 0, false, {{0, 0}, {2, 3}, {3, 0}, {5, 0}}},
        {"tolerance 0 keeps the ends", bumps, 12, 0.0, -1, 0, false, {{0, 0}, {5, 0}}},
        {"one coincident point gives nothing", {{1, 1}, {1, 1}}, 12, 1.0, -1, 0, true, {}},
        {"spikes go one at a time from the start", zigzag, 11, 3.0, 0, 2 * kPi / 3, false,
            {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
        {"blunt teeth stay", zigzag, 11, 3.0, 0, kPi / 4, false, zigzag},
        {"teeth longer than the tolerance stay", zigzag, 11, 1.0, 0, 2 * kPi / 3, false, zigzag},
        {"a line without inflection is unchanged", {{0, 0}, {10, 1}, {20, 4}, {30, 9}, {40, 16}}, 13, 3.0, 0, 0,
            false, {{0, 0}, {10, 1}, {20, 4}, {30, 9}, {40, 16}}},
        {"a flat three-vertex line becomes its chord", {{0, 0}, {5, 0.5}, {10, 0}}, 13, 2.0, 0, 0, false,
            {{0, 0}, {10, 0}}},
        {"a flat three-vertex line within the radius vanishes", {{0, 0}, {5, 0.5}, {10, 0}}, 13, 11.0, 0, 0, true,
            {}},
        {"a bent three-vertex line is kept", {{0, 0}, {5, 4}, {10, 0}}, 13, 2.0, 0, 0, false,
            {{0, 0}, {5, 4}, {10, 0}}},
        {"a radius of 0 gives a copy", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, 13, 0.0, 0, 0, false,
            {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}},
        {"a negative radius gives a copy", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, 13, -1.0, 0, 0, false,
            {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}},
        // Ends 0.5 apart, envelope 10: cut at vertex 1 (the first of the two
        // farthest from the chord), each half down to its ends, rejoined
        // open; simplified whole it would keep only the ends.
        {"a nearly closed line is cut at its farthest vertex", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.5}}, 12,
            1.0, 0, 0, false, {{0, 0}, {10, 0}, {0, 0.5}}},
        // The same cut leaves a first half of length 1, which the circle walk
        // with radius 2 drops: the line is simplified whole instead (no
        // inflection: unchanged).
        {"a half that vanishes: the line is simplified whole", {{0, 0}, {1, 0}, {1, 10}, {0, 10}, {0, 0.5}}, 13,
            2.0, 0, 0, false, {{0, 0}, {1, 0}, {1, 10}, {0, 10}, {0, 0.5}}},
        {"an unknown method gives nothing", bumps, 14, 1.0, 0, 0, true, {}},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr input = line(c.input);
        LinePtr result(LineSimplifyMethods::simplifyLineExt(
            input.get(), c.tolerance, c.method, false, false, 1e-9, c.stepCount, c.acuteAngle));
        if (c.isNull) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        // Doubles can be compared exactly because each expected vertex is an input vertex taken
        // over unchanged.
        EXPECT_EQ(pointsOf(result.get()), c.expected);
    }
}

TEST(LineSimplifyMethodsTest, LimitedDouglasPeuckerOpensAClosedLineGivenWhole)
{
    // Tolerance 0 keeps only the ends. The last vertex repeats the first, so (0, 4) before it
    // serves as the far end; a result from (0, 0) to (0, 0) would have no length.
    LinePtr closed = line({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    LinePtr result(LineSimplifyMethods::simplifyDPLimited(closed.get(), 0.0, 1e-9, -1));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pointsOf(result.get()), (Points{{0, 0}, {0, 4}}));
}

TEST(LineSimplifyMethodsTest, ClosedStateTellsRingsFromNearRings)
{
    // State 1 is a true ring; 2 has its ends 0.5 apart, within the tolerance of 1. The third line
    // has the same gap but is itself no larger than the tolerance, and the fourth has its ends 3
    // apart.
    const std::vector<std::pair<Points, int>> cases{
        {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 1},
        {{{0, 0}, {4, 0}, {4, 4}, {0, 0.5}}, 2},
        {{{0, 0}, {0.4, 0}, {0.4, 0.4}, {0, 0.5}}, 0},  // envelope within the tolerance
        {{{0, 0}, {4, 0}, {4, 4}, {0, 3}}, 0},
    };
    for (const auto& c : cases) {
        LinePtr input = line(c.first);
        EXPECT_EQ(LineSimplifyMethods::getClosedState(input.get(), 1.0), c.second);
    }
}

TEST(LineSimplifyMethodsTest, SpikeRemovalOnClosedLinesWrapsAndStaysClosed)
{
    // The spike is vertex 0: its neighbours are the last and the second
    // vertex of the ring.
    LinePtr spiky = line({{0, 0}, {0.5, 0.1}, {10, 0.1}, {10, 10}, {0.1, 10}, {0.1, 0.5}, {0, 0}});
    // At vertex 0 both sides are 0.51 long and meet at 67 degrees, within the limits of 1 and 90
    // degrees. With it gone the ring starts at (0.5, 0.1), which is repeated at the end to keep it
    // closed.
    LinePtr result(LineSimplifyMethods::removeSharpSpikes(spiky.get(), 1.0, kPi / 2));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pointsOf(result.get()), (Points{{0.5, 0.1}, {10, 0.1}, {10, 10}, {0.1, 10}, {0.1, 0.5}, {0.5, 0.1}}));
}

TEST(LineSimplifyMethodsTest, PolygonKeepsClosedRingsAndDropsVanishedHoles)
{
    LinePtr outer = line({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    LinePtr hole = line({{10, 10}, {10.5, 10}, {10.5, 10.5}, {10, 10}});
    std::unique_ptr<Geometries::Polygon, GeometryDeleter> polygon(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(outer->getPoints()), true));
    polygon->addInteriorRing(GeometryFactory::createLinearRing(hole->getPoints()), true);
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> result(
        LineSimplifyMethods::simplifyGeometryExt(polygon.get(), 5.0, 12, true, false, 1e-9, -1, 0));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
    const auto* simplified = static_cast<const Geometries::Polygon*>(result.get());
    EXPECT_TRUE(simplified->getExteriorRing()->isClosed());
    // Three distinct vertices and the repeated first are the least a ring with an area can have;
    // the exact number is left open.
    EXPECT_GE(simplified->getExteriorRing()->getPointsCount(), 4u);
    EXPECT_EQ(simplified->getInteriorRingsCount(), 0u);
}

} // namespace
