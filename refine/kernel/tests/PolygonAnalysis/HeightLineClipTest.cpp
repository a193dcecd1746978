// The height line whose foot falls beyond its triangle's bottom edge ends
// where it first leaves the source: it never crosses a gap or a hole into
// another part of the source.

#include "PolygonAnalysis/HeightLineClip.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::GeoVectorT;
using Geometries::Point;
using Geometries::Polygon;

typedef std::vector<std::pair<double, double> > HlcOutline;

Geometries::LinearRing* hlcRing(const HlcOutline& outline)
{
    GeoVectorT<Point> points;
    for (const auto& p : outline)
        points.push_back(Point(p.first, p.second));
    points.push_back(points.front());
    return Geometries::GeometryFactory::createLinearRing(points);
}

Algorithm::OwnedGeometry<Polygon> hlcPolygon(const HlcOutline& outline, const std::vector<HlcOutline>& holes = {})
{
    Algorithm::OwnedGeometry<Polygon> polygon(Geometries::GeometryFactory::createPolygon(hlcRing(outline), true));
    for (const HlcOutline& hole : holes)
        polygon->addInteriorRing(hlcRing(hole), true);
    return polygon;
}

TEST(HeightLineClipTest, TheLineEndsWhereItFirstLeavesTheSource)
{
    // A U: two arms 10 wide over a gap x in (10, 20), y in (4, 10).
    const auto u = hlcPolygon({{0, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 4}, {10, 4}, {10, 10}, {0, 10}});
    // A square with a square hole in its middle.
    const auto holed = hlcPolygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
    struct Case {
        const char* name;
        const Polygon* source;
        Point apex;
        Point foot;
        bool line;
        Point end;
    };
    const std::vector<Case> cases = {
        {"across the gap into the other arm", u.get(), Point(0, 8), Point(30, 8), true, Point(10, 8)},
        {"foot in the gap", u.get(), Point(0, 8), Point(15, 8), true, Point(10, 8)},
        {"foot inside, nothing met", u.get(), Point(0, 8), Point(5, 8), true, Point(5, 8)},
        {"foot on the far side, met there", u.get(), Point(0, 2), Point(30, 2), true, Point(30, 2)},
        {"across a hole", holed.get(), Point(0, 15), Point(30, 15), true, Point(10, 15)},
        {"leaves the source at the apex", u.get(), Point(10, 8), Point(15, 8), false, Point()},
        {"along the boundary", u.get(), Point(0, 0), Point(30, 0), false, Point()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point end;
        ASSERT_EQ(PolygonSplit::clipHeightLine(c.apex, c.foot, c.source, end), c.line);
        if (c.line) {
            EXPECT_NEAR(end.getX(), c.end.getX(), 1e-9);
            EXPECT_NEAR(end.getY(), c.end.getY(), 1e-9);
        }
    }
    Point end;
    EXPECT_FALSE(PolygonSplit::clipHeightLine(Point(0, 8), Point(30, 8), nullptr, end));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
