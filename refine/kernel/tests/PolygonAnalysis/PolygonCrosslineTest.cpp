// Crosses inside polygons: diagonals of convex quadrangles, diameters of a
// near-circle, spokes around a centre (straight or bent at an inner corner),
// the start at the first vertex, and the polygons that give no cross.

#include <RefineKernel/PolygonAnalysis/PolygonCrossline.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

// If the class ever becomes copyable, compilation stops here, rather than two objects releasing
// the same triangulation at run time.
static_assert(!std::is_copy_constructible<PolygonCrossline>::value, "owns its triangulation");
static_assert(!std::is_copy_assignable<PolygonCrossline>::value, "owns its triangulation");

// The factory and the GEOS bridge return raw pointers, so each one is wrapped at once and freed
// through the destroyer.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> CrossGeometryPtr;
typedef std::vector<std::pair<double, double>> CrossCorners;
typedef std::vector<std::vector<std::pair<double, double>>> CrossLines;

// Builds a one-ring polygon from the corners. Closing repeats the first corner at the end, which
// needs at least one corner; with close false, three corners stay a ring of three points, as the
// test of polygons without a cross wants it.
CrossGeometryPtr crossPolygonOf(const CrossCorners& corners, bool close = true)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    if (close)
        points.push_back(points.front());
    return CrossGeometryPtr(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true));
}

// The angle stops one step short of the full turn, because crossPolygonOf adds the closing point.
// With 64 corners the step is 5.625 degrees, so corner 8 lies at 45 degrees and corner 24 at 135,
// where the expected diameters end.
CrossGeometryPtr crossCircleOf(std::size_t count, double radius)
{
    CrossCorners corners;
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count);
        corners.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return crossPolygonOf(corners);
}

// The cross of the polygon: its lines' vertices; empty without result.
CrossLines crossRun(PolygonCrossline& crossline, const Geometry* polygon, const Geometry** result = nullptr)
{
    // Resetting first lets a test run the same crossline several times without carrying over the
    // previous polygon or its result.
    crossline.reset();
    // The cast is unchecked: the caller must pass a polygon, although the parameter is a plain
    // geometry.
    crossline.setPolygon(static_cast<const Geometries::Polygon*>(polygon));
    crossline.process();
    PolygonCrossline::GeometryList results;
    crossline.getResultCrossline(results);
    CrossLines lines;
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and this function
    // returns lines.
    EXPECT_LE(results.size(), 1u);
    if (results.empty())
        return lines;
    // The pointer is only lent: callers do not free it and use it while the crossline is alive and
    // not yet reset again.
    if (result != nullptr)
        *result = results.front();
    const Geometry* cross = results.front();
    // A single line and a multi-line are brought to one list here. Another geometry type adds no
    // member, so the lines come back empty and the size checks of the callers fail.
    std::vector<const Geometries::LineString*> members;
    if (cross->getGeometryType() == Geometries::GeometryType_LineString)
        members.push_back(static_cast<const Geometries::LineString*>(cross));
    else if (cross->getGeometryType() == Geometries::GeometryType_MultiLineString)
        for (std::uint64_t i = 0; i < static_cast<const Geometries::MultiLineString*>(cross)->getCount(); ++i)
            members.push_back(static_cast<const Geometries::MultiLineString*>(cross)->getLineString(i));
    for (const Geometries::LineString* line : members) {
        lines.emplace_back();
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            lines.back().emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    }
    return lines;
}

TEST(PolygonCrossline, ConvexQuadranglesGiveTheirDiagonals)
{
    // The flag tells whether the exact diagonals are expected. For the reflex corner (3, 3) the
    // diagonal from (10, 0) to (0, 10) runs outside the polygon, so the result must be something
    // else.
    const struct {
        const char* name;
        CrossCorners corners;
        bool diagonals;
    } cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"convex four corners", {{0, 0}, {12, 1}, {9, 8}, {-1, 6}}, true},
        {"reflex corner", {{0, 0}, {10, 0}, {3, 3}, {0, 10}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossGeometryPtr polygon = crossPolygonOf(c.corners);
        PolygonCrossline crossline;
        const CrossLines lines = crossRun(crossline, polygon.get());
        // Compared exactly, including line order and direction: corner 0 to 2, then corner 1 to 3.
        // The square must give (0, 0) to (10, 10) and then (10, 0) to (0, 10), with the
        // coordinates unchanged.
        const CrossLines diagonals = {{c.corners[0], c.corners[2]}, {c.corners[1], c.corners[3]}};
        if (c.diagonals)
            EXPECT_EQ(lines, diagonals);
        else
            EXPECT_NE(lines, diagonals);
    }
}

TEST(PolygonCrossline, NearCircleGivesDiametersAt45And135Degrees)
{
    CrossGeometryPtr circle = crossCircleOf(64, 10);
    PolygonCrossline crossline;
    const Geometry* result = nullptr;
    const CrossLines lines = crossRun(crossline, circle.get(), &result);
    ASSERT_EQ(lines.size(), 2u);
    // The order counts: the 45 degree line must come first in the result.
    const double expected[2] = {M_PI / 4, 3 * M_PI / 4};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(lines[i].size(), 2u);
        const auto& a = lines[i].front();
        const auto& b = lines[i].back();
        // Clipped to the circle: both ends on it, through the centre.
        EXPECT_NEAR(std::hypot(a.first, a.second), 10.0, 0.05);
        // The tolerance leaves room for the straight sides: a side's midpoint lies at 10 * cos(pi
        // / 64), about 9.988, from the centre.
        EXPECT_NEAR(std::hypot(b.first, b.second), 10.0, 0.05);
        EXPECT_NEAR(a.first + b.first, 0.0, 1e-6);
        // The direction of a line is free. One drawn backwards at 45 degrees gives -135, and
        // adding 180 brings it back to 45.
        double angle = std::atan2(a.second - b.second, a.first - b.first);
        if (angle < 0)
            angle += M_PI;
        EXPECT_NEAR(angle, expected[i], 1e-9);
    }
    EXPECT_TRUE(GeometryAlgo::covers(circle.get(), result));
}

TEST(PolygonCrossline, LShapeIsCentredInsideAndBentAtTheInnerCorner)
{
    CrossGeometryPtr lShape = crossPolygonOf({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}});
    PolygonCrossline crossline;
    const Geometry* result = nullptr;
    const CrossLines lines = crossRun(crossline, lShape.get(), &result);
    ASSERT_EQ(lines.size(), 2u);
    // Every line stays inside and ends on the outline.
    CrossGeometryPtr outline(GeometryAlgo::boundary(lShape.get()));
    for (const auto& line : lines) {
        CrossGeometryPtr start = CrossGeometryPtr(Geometries::GeometryFactory::createPoint(line.front().first, line.front().second));
        CrossGeometryPtr end = CrossGeometryPtr(Geometries::GeometryFactory::createPoint(line.back().first, line.back().second));
        // The end points are computed by clipping, so they are measured against the outline with a
        // tolerance instead of being tested for lying exactly on it.
        EXPECT_LT(GeometryAlgo::distance(outline.get(), start.get()), 1e-9);
        EXPECT_LT(GeometryAlgo::distance(outline.get(), end.get()), 1e-9);
    }
    EXPECT_TRUE(GeometryAlgo::covers(lShape.get(), result));
    // A line bent through the centre, which is not the vertex mean (the
    // mean (4.33, 3.17) lies outside the L's arms... inside the corner
    // region) but a point inside.
    std::size_t bent = 0;
    for (const auto& line : lines) {
        // Three vertices mean two spokes that meet at the middle vertex without forming one
        // straight line; a straight diameter has only two.
        if (line.size() == 3) {
            ++bent;
            CrossGeometryPtr centre(Geometries::GeometryFactory::createPoint(line[1].first, line[1].second));
            // In GEOS, contains is false for a point on the outline, so the centre must lie
            // strictly inside.
            EXPECT_TRUE(GeometryAlgo::contains(lShape.get(), centre.get()));
        }
    }
    EXPECT_GE(bent, 1u);
}

TEST(PolygonCrossline, StartAtTheFirstVertexOnRequest)
{
    // The first vertex is the one nearest the centre: the longest spoke
    // goes elsewhere.
    CrossGeometryPtr pentagon = crossPolygonOf({{10, 1}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    for (bool first : {false, true}) {
        SCOPED_TRACE(first);
        PolygonCrossline crossline;
        // Set before crossRun, which begins with a reset, so the request has to survive that reset
        // for the true case to pass.
        crossline.setIsBeginByFirstPoint(first);
        const CrossLines lines = crossRun(crossline, pentagon.get());
        ASSERT_EQ(lines.size(), 2u);
        // Exact comparison: the line must begin at the vertex itself. The false case shows that
        // this start comes from the request and not from the shape.
        const bool startsThere = lines[0].front() == std::make_pair(10.0, 1.0);
        EXPECT_EQ(startsThere, first);
    }
}

TEST(PolygonCrossline, PolygonsWithoutCross)
{
    const struct {
        const char* name;
        CrossGeometryPtr polygon;
    } cases[] = {
        // Closed triangle: on to the spokes, of which there are three.
        {"closed triangle", crossPolygonOf({{0, 0}, {10, 0}, {0, 10}})},
        {"ring of three points", crossPolygonOf({{0, 0}, {10, 0}, {0, 10}}, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonCrossline crossline;
        EXPECT_TRUE(crossRun(crossline, c.polygon.get()).empty());
    }
    // Processing without a polygon must be harmless and leave no result.
    PolygonCrossline crossline;
    crossline.process();
    PolygonCrossline::GeometryList none;
    crossline.getResultCrossline(none);
    EXPECT_TRUE(none.empty());
}

TEST(PolygonCrossline, ResetReleasesAndTheNextPolygonStartsAfresh)
{
    CrossGeometryPtr lShape = crossPolygonOf({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}});
    PolygonCrossline crossline;
    // The lines are copied coordinates, so they outlast the reset inside the second run and can be
    // compared with its answer.
    const CrossLines first = crossRun(crossline, lShape.get());
    const CrossLines second = crossRun(crossline, lShape.get());
    EXPECT_EQ(first, second);
    // A reset without a new polygon must drop the result that the second run left behind.
    crossline.reset();
    PolygonCrossline::GeometryList none;
    crossline.getResultCrossline(none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
