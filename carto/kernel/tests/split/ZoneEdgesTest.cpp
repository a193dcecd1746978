// Zone tests from the edges of a zone: lines clear of the boundary are
// placed inside or outside (holes and several polygons included, the
// half-open rule at a vertex's y), lines that meet an edge's box or are
// degenerate are left open, zones that are not polygons answer nothing, and
// every answer given agrees with GEOS on a zone of many edges.

#include "split/ZoneEdges.h"

#include "reshape/ReshapeTestSupport.h"

#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::ZoneEdges;
using Side = ZoneEdges::Side;

// The square [0, 10]² with the hole [4, 6]², and the square [20, 30]².
Owned<Geometry> twoSquaresOneHole()
{
    Polygon* holed = square(0, 0, 10).release();
    holed->addInteriorRing(ring({{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}).release(), true);
    Geometries::MultiPolygon* zone = GeometryFactory::createMultiPolygon();
    zone->addPolygon(holed, true);
    zone->addPolygon(square(20, 20, 10).release(), true);
    return Owned<Geometry>(zone);
}

TEST(ZoneEdgesTest, PlacesLinesClearOfTheBoundary)
{
    const Owned<Geometry> zone = twoSquaresOneHole();
    const ZoneEdges edges(zone.get());
    ASSERT_TRUE(edges.usable());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Owned<LineString> line;
        Side side;
    };
    Case cases[] = {
        {"inside the first square", line({{1, 1}, {2, 2}}), Side::Inside},
        {"inside the second square", line({{21, 21}, {29, 28}, {22, 29}}), Side::Inside},
        {"in the hole", line({{4.5, 4.5}, {5.5, 5.5}}), Side::Outside},
        {"between the squares", line({{12, 1}, {15, 2}}), Side::Outside},
        {"left of everything", line({{-5, 5}, {-1, 5}}), Side::Outside},
        {"beside the hole at the y of its edges", line({{1, 5}, {3, 5}}), Side::Inside},
        {"from the y of the hole's bottom vertices", line({{1, 4}, {2, 4.5}}), Side::Inside},
        {"from the y of the hole's top vertices", line({{7, 6}, {9, 6}}), Side::Inside},
        {"touching the outer edge", line({{1, 1}, {10, 1}}), Side::Unknown},
        {"touching the top edge from above", line({{1, 10}, {2, 12}}), Side::Unknown},
        {"crossing the hole", line({{5, 1}, {5, 9}}), Side::Unknown},
        {"near an edge within its box", line({{3, 4.5}, {4, 5}}), Side::Unknown},
        {"one repeated vertex", line({{1, 1}, {1, 1}}), Side::Unknown},
        {"a vertex not a number", line({{1, 1}, {nan, 2}}), Side::Unknown},
        {"a single vertex", line({{1, 1}}), Side::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edges.sideOf(*c.line), c.side) << c.what;
}

TEST(ZoneEdgesTest, AnswersNothingForZonesThatAreNotPolygons)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Owned<LineString> probe = line({{1, 1}, {2, 2}});
    const Owned<Geometry> notAPolygon(line({{0, 0}, {10, 10}}).release());
    const Owned<Geometry> notANumber(polygon({{0, 0}, {10, 0}, {10, nan}, {0, 10}, {0, 0}}).release());
    const Owned<Geometry> noMembers(GeometryFactory::createMultiPolygon());
    const std::vector<const Geometry*> zones = {nullptr, notAPolygon.get(), notANumber.get(), noMembers.get()};
    for (const Geometry* zone : zones) {
        const ZoneEdges edges(zone);
        EXPECT_FALSE(edges.usable());
        EXPECT_EQ(edges.sideOf(*probe), Side::Unknown);
    }
}

TEST(ZoneEdgesTest, AgreesWithGeosOnAZoneOfManyEdges)
{
    // A ring of 400 edges round a hole of 300, so that the edges fill many
    // bands; short lines all over it, most clear of the boundary.
    const double pi = std::acos(-1.0);
    auto circle = [pi](double radius, int n, bool clockwise) {
        Geometries::GeoVectorT<Point> points;
        for (int i = 0; i <= n; ++i) {
            const double a = 2 * pi * (i % n) / n * (clockwise ? -1 : 1);
            points.push_back(Point(radius * std::cos(a), radius * std::sin(a)));
        }
        return GeometryFactory::createLinearRing(points);
    };
    Polygon* annulus = GeometryFactory::createPolygon(circle(100, 400, false), true);
    annulus->addInteriorRing(circle(40, 300, true), true);
    const Owned<Geometry> zone(annulus);
    const ZoneEdges edges(zone.get());
    ASSERT_TRUE(edges.usable());
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(zone.get());
    ASSERT_NE(prepared, nullptr);
    int inside = 0;
    int outside = 0;
    for (double x = -110; x <= 110; x += 3.7)
        for (double y = -110; y <= 110; y += 4.3) {
            const Owned<LineString> probe = line({{x, y}, {x + 2.1, y + 0.7}, {x + 0.4, y + 1.9}});
            const Side side = edges.sideOf(*probe);
            if (side == Side::Unknown)
                continue;
            const bool contained = GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, probe.get());
            EXPECT_EQ(side == Side::Inside, contained) << x << " " << y;
            ++(side == Side::Inside ? inside : outside);
        }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 500);
}

} // namespace
