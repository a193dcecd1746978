/*
 * Checks that a point is pushed away from a polygon's exterior ring when the box around it crosses
 * that ring, and left alone otherwise. Coordinate lists become polygons through the ring and
 * polygon helpers. The solver then gets the polygon, the address of a local point and the two box
 * sizes, and process() moves that point in place and returns whether it did. The polygon and the
 * point are only borrowed, so both have to outlive the process() call.
 */
#include <RefineKernel/PointAnalysis/PointPolygonConflictSolve.h>

#include <Geometries/GeometryFactory.h>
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

using Geometries::Point;

typedef std::vector<std::pair<double, double> > PolygonSolveRing;

struct PolygonSolveRelease {
    void operator()(Geometries::Polygon* polygon) const { Geometries::GeometryFactory::destoryGeometry(polygon); }
};
typedef std::unique_ptr<Geometries::Polygon, PolygonSolveRelease> PolygonSolvePtr;

Geometries::LinearRing* polygonSolveRingOf(const PolygonSolveRing& ring)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& xy : ring)
        points.push_back(Point(xy.first, xy.second));
    return Geometries::GeometryFactory::createLinearRing(points);
}

// Builds the holes first, then the exterior, and hands the raw ring pointers to createPolygon.
// Afterwards only the polygon is released, through the returned pointer.
PolygonSolvePtr polygonSolvePolygon(const PolygonSolveRing& exterior, const std::vector<PolygonSolveRing>& holes = {})
{
    Geometries::GeoVectorT<Geometries::LinearRing*> rings;
    for (const PolygonSolveRing& hole : holes)
        rings.push_back(polygonSolveRingOf(hole));
    return PolygonSolvePtr(Geometries::GeometryFactory::createPolygon(polygonSolveRingOf(exterior), rings, true));
}

const PolygonSolveRing kPolygonSolveSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

struct PolygonSolveCase {
    const char* name;
    PolygonSolveRing exterior;
    std::vector<PolygonSolveRing> holes;
    Point start;
    // Both sizes reach from the point to a side of the box, so they are half extents: 2 and 2
    // around (1, 50) span x from -1 to 3.
    double xEnvelope;
    double yEnvelope;
    // The expected return value of process(); where it is false, end repeats start because the
    // point must stay put.
    bool moved;
    Point end;
};

TEST(PointPolygonConflictSolveTest, MovesTheBoxOffTheBoundary)
{
    // A moved point ends at the length of the box's half diagonal from the edge, sqrt(2 * 2 + 2 *
    // 2) = 2.83, on the side where it started: x = 1 goes to 2.83 and x = -1 to -2.83. The last
    // case has sizes 1 and 2, hence sqrt(5).
    const double r = std::sqrt(8.0);
    const PolygonSolveCase cases[] = {
        {"inside across the left edge", kPolygonSolveSquare, {}, Point(1, 50), 2, 2, true, Point(r, 50)},
        {"outside across the left edge", kPolygonSolveSquare, {}, Point(-1, 50), 2, 2, true, Point(-r, 50)},
        {"outside, the box clear", kPolygonSolveSquare, {}, Point(-5, 50), 2, 2, false, Point(-5, 50)},
        {"inside, the box clear", kPolygonSolveSquare, {}, Point(50, 50), 2, 2, false, Point(50, 50)},
        {"inside across a hole, the ring farther than r",
         kPolygonSolveSquare,
         {{{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}},
         Point(39, 50),
         2,
         2,
         false,
         Point(39, 50)},
        {"the moved box still crosses (a strip 3 high)",
         {{0, 0}, {100, 0}, {100, 3}, {0, 3}, {0, 0}},
         {},
         Point(1, 1.5),
         2,
         2,
         false,
         Point(1, 1.5)},
        {"on the ring: no direction to move", kPolygonSolveSquare, {}, Point(0, 50), 2, 2, false, Point(0, 50)},
        {"on a corner", kPolygonSolveSquare, {}, Point(100, 100), 2, 2, false, Point(100, 100)},
        {"an open exterior ring is closed first",
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
         {},
         Point(50, 99),
         1,
         2,
         true,
         Point(50, 100 - std::sqrt(5.0))},
    };
    for (const PolygonSolveCase& c : cases) {
        PolygonSolvePtr polygon = polygonSolvePolygon(c.exterior, c.holes);
        Point point = c.start;
        // The factory keeps an open ring open, so the last case really reaches the solver
        // unclosed; process() then closes the ring in the caller's polygon, as checked after the
        // run.
        ASSERT_EQ(c.exterior.front() == c.exterior.back(), polygon->getExteriorRing()->isClosed()) << c.name;
        PointPolygonConflictSolve* solve = PointPolygonConflictSolve::create();
        solve->setPolygon(polygon.get());
        solve->setPoint(&point);
        solve->setXEnvelope(c.xEnvelope);
        solve->setYEnvelope(c.yEnvelope);
        EXPECT_EQ(c.moved, solve->process()) << c.name;
        EXPECT_NEAR(c.end.getX(), point.getX(), 1e-12) << c.name;
        EXPECT_NEAR(c.end.getY(), point.getY(), 1e-12) << c.name;
        // On the ring the distance is zero, and scaling a direction by it would give NaN or
        // infinity.
        EXPECT_TRUE(std::isfinite(point.getX()) && std::isfinite(point.getY())) << c.name;
        EXPECT_TRUE(polygon->getExteriorRing()->isClosed()) << c.name;
        // destroy also clears the caller's pointer.
        PointPolygonConflictSolve::destroy(solve);
        EXPECT_EQ(nullptr, solve);
    }
}

// Without a polygon or a point nothing happens; a copy keeps the four
// fields and moves the same point.
TEST(PointPolygonConflictSolveTest, FieldsAndCopies)
{
    PolygonSolvePtr polygon = polygonSolvePolygon(kPolygonSolveSquare);
    Point point(1, 50);
    PointPolygonConflictSolve solve;
    EXPECT_FALSE(solve.process());
    solve.setPoint(&point);
    EXPECT_FALSE(solve.process());
    // The point is taken away again so that the next run has a polygon but no point.
    solve.setPoint(nullptr);
    solve.setPolygon(polygon.get());
    EXPECT_FALSE(solve.process());
    solve.setPoint(&point);
    solve.setXEnvelope(2);
    solve.setYEnvelope(2);
    PointPolygonConflictSolve copy(solve);
    // reset leaves the polygon, the point and the sizes in place, otherwise the copy's run below
    // would return false.
    copy.reset();
    // The copy moves the shared point from x = 1 to 2.83. Its box then starts at x = 0.83, clear
    // of the edge, which is why the original finds nothing to do.
    EXPECT_TRUE(copy.process());
    EXPECT_NEAR(std::sqrt(8.0), point.getX(), 1e-12);
    // Settled: a second run finds no conflict.
    EXPECT_FALSE(solve.process());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
