// Terrain segments of one contour against its neighbours.

#include <IsolineKernel/terrain/TerrainTracer.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using Vel::IsolineKernel::TerrainTracer;
using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;
using Points = std::vector<Point>;

// The returned pointer owns the new geometry and frees it through GeometryDestroyer, so callers
// keep it alive for as long as they use a raw pointer taken from it.
LinePtr line(const Points& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    return LinePtr(Geometries::GeometryFactory::createLineString(vertices));
}

// An eastward contour at height y with a valley notch pushed up by 100 at x.
Points notched(double y, double x = 500)
{
    // The peak stands at y + 100: notched(300) runs through (450,300), (500,400) and (550,300). An
    // x between 50 and 950 keeps the vertices in eastward order.
    return {{0, y}, {x - 50, y}, {x, y + 100}, {x + 50, y}, {1000, y}};
}

// One traced segment: `from` is a vertex of the traced contour, `to` a vertex of a neighbour.
// `neighbour` is a position in the case's neighbour list, not an id.
struct Expected {
    Point from, to;
    int neighbour;
};

TEST(TerrainTracerTest, TracingTable)
{
    struct Case {
        const char* name;
        Points contour;
        std::vector<Points> neighbours;
        std::vector<Expected> segments;
    };
    // In the tie within one neighbour, (400,600) and (600,600) both lie about 223.6 from
    // (500,400), the root of 100² + 200², and the vertex that comes first along the line is
    // expected.
    const std::vector<Case> cases = {
        // (500,400) lies 200 from both neighbours' valley points.
        {"tie goes to the earlier neighbour", notched(300), {notched(500), notched(100)},
         {{{500, 400}, {500, 600}, 0}}},
        {"tie, the other order", notched(300), {notched(100), notched(500)}, {{{500, 400}, {500, 200}, 0}}},
        // Two valley points of one neighbour at the same distance.
        {"tie within one neighbour", notched(300),
         {{{0, 500}, {350, 500}, {400, 600}, {450, 500}, {550, 500}, {600, 600}, {650, 500}, {1000, 500}}},
         {{{500, 400}, {400, 600}, 0}}},
        // The nearest point (500,600) lies behind a wall crossing the way;
        // the farther (500,100) is not tried.
        {"blocked nearest point", notched(300), {notched(500), notched(0), {{400, 500}, {600, 500}}}, {}},
        {"segment ending on the neighbour's vertex survives", notched(300), {notched(500)},
         {{{500, 400}, {500, 600}, 0}}},
        {"no neighbours", notched(300), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr contour = line(c.contour);
        // Holds the geometries that `neighbours` points to, so it has to outlive the trace call.
        std::vector<LinePtr> owned;
        std::vector<const Geometries::LineString*> neighbours;
        std::vector<int> ids;
        for (std::size_t k = 0; k < c.neighbours.size(); ++k) {
            owned.push_back(line(c.neighbours[k]));
            neighbours.push_back(owned.back().get());
            // Ids start at 10 so that they cannot be mistaken for positions: the first neighbour
            // has id 10 but is expected back as 0.
            ids.push_back(static_cast<int>(10 + k));
        }
        TerrainTracer tracer(80.0, true);
        const auto segments = tracer.trace(1, contour.get(), ids, neighbours);
        // A wrong count ends the test here, before the loop could index past the end of the
        // expected list.
        ASSERT_EQ(segments.size(), c.segments.size());
        for (std::size_t k = 0; k < segments.size(); ++k) {
            EXPECT_EQ(segments[k].from, c.segments[k].from);
            EXPECT_EQ(segments[k].to, c.segments[k].to);
            EXPECT_EQ(segments[k].neighbour, c.segments[k].neighbour);
        }
    }
}

// The crossing test of a traced segment agrees with the GEOS predicate,
// also where the segment meets the line at vertices, ends or along it.
TEST(TerrainTracerTest, SegmentCrossingAgreesWithGeos)
{
    const Points zigzag = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    // The repeated first vertex closes the ring, so (0,0) is no longer an end of the line and
    // passing through it counts as a crossing.
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        const char* name;
        Point p, q;
        Points line;
        bool crosses;
    };
    // A crossing needs a meeting point inside both lines: (5,0)-(5,10) meets the zigzag at (5,5),
    // while (5,10)-(5,5) merely ends there. A shared stretch, as from (0,0) to (10,10), is no
    // crossing.
    const std::vector<Case> cases = {
        {"through a segment", {5, 0}, {5, 10}, zigzag, true},
        {"ending on a vertex", {10, 20}, {10, 10}, zigzag, false},
        {"ending inside a segment", {5, 10}, {5, 5}, zigzag, false},
        {"through an inner vertex", {5, 10}, {15, 10}, zigzag, true},
        {"through the first vertex of an open line", {-5, 0}, {5, 0}, zigzag, false},
        {"through the first vertex of a ring", {-5, -5}, {5, 5}, square, true},
        {"along a segment and across another", {0, 0}, {40, 40}, zigzag, false},
        {"touching at an inner vertex from one side", {0, 10}, {20, 10}, {{0, 0}, {10, 10}, {20, 0}}, true},
        {"apart", {100, 100}, {110, 100}, zigzag, false},
        {"within rounding of a vertex", {10 - 1e-13, 20}, {10 + 1e-13, 0}, zigzag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinePtr l = line(c.line);
        LinePtr segment = line({c.p, c.q});
        // Both predicates are checked against the same literal, so a failure shows which of the
        // two departs from it.
        EXPECT_EQ(Vel::GeosBridge::GeometryAlgo::crosses(segment.get(), l.get()), c.crosses);
        EXPECT_EQ(TerrainTracer::segmentCrosses(c.p, c.q, l.get()), c.crosses);
    }
}

} // namespace
