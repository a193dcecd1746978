/*
 * Fixes what containment means here, which is looser than the geometric sense. A polygon holds a
 * line when the line's vertices are inside; edges are left untested, except that a two-vertex line
 * also has its midpoint checked. Polygons are reduced to their exterior line and envelopes to
 * their corners before the same kind of test. Calls through a Geometry pointer go by the object's
 * kind, and null or ringless input gives false. A Shapes object in each test owns what the test
 * builds.
 */
#include <Algorithm/locate/Contain.h>

#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Vel::Algorithm::Contain;
using Vel::Geometries::Envelope;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::LineString;
using Vel::Geometries::MultiPolygon;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

using Coords = std::vector<std::pair<double, double>>;

GeoVectorT<Point> toPoints(const Coords& coords)
{
    GeoVectorT<Point> points;
    for (const auto& c : coords)
        points.push_back(Point(c.first, c.second));
    return points;
}

// Owns the geometries a test makes.
class Shapes
{
public:
    // Raw pointers given out by the methods below are valid until here, so Shapes must outlive
    // whatever uses them.
    ~Shapes()
    {
        for (const Geometry* g : m_owned)
            GeometryFactory::destoryGeometry(g);
    }
    LinearRing* ring(const Coords& coords) { return keep(GeometryFactory::createLinearRing(toPoints(coords))); }
    LineString* line(const Coords& coords) { return keep(GeometryFactory::createLineString(toPoints(coords))); }
    // Just the finished polygon is registered for release; its exterior and hole rings are not, so
    // they must not be destroyed separately.
    Polygon* polygon(const Coords& exterior, const std::vector<Coords>& holes = {})
    {
        GeoVectorT<LinearRing*> holeRings;
        for (const Coords& h : holes)
            holeRings.push_back(GeometryFactory::createLinearRing(toPoints(h)));
        return keep(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(toPoints(exterior)), holeRings,
                                                   true));
    }
    // The members stay registered in m_owned alongside the result, so both they and the
    // multi-polygon are released by the destructor.
    MultiPolygon* multiPolygon(const std::vector<Polygon*>& members)
    {
        MultiPolygon* result = keep(GeometryFactory::createMultiPolygon());
        for (const Polygon* p : members)
            result->addPolygon(*p);
        return result;
    }

private:
    // Stores the pointer as a Geometry but returns it with its own type, so callers get a
    // LinearRing or Polygon without a cast.
    template <class T>
    T* keep(T* g)
    {
        m_owned.push_back(g);
        return g;
    }
    std::vector<const Geometry*> m_owned;
};

const Coords square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Coords hole = {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};
// A U open at the top: the notch spans x 3..7 above y 3.
const Coords notched = {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}, {0, 0}};

}  // namespace

TEST(Contain, PolygonAndLine)
{
    Shapes shapes;
    const Polygon* u = shapes.polygon(notched);
    const Polygon* holed = shapes.polygon(square, {hole});
    struct Case
    {
        const char* name;
        const Polygon* polygon;
        Coords line;
        bool contained;
    };
    // The vertex count decides the outcome. From (2, 9) to (8, 9) the midpoint (5, 9) is in the
    // notch, so two vertices fail, but adding (2, 9.5) switches the midpoint check off and the
    // line passes. Likewise (1, 5)-(9, 5) fails on the midpoint (5, 5) in the hole, while the same
    // crossing with a third vertex passes.
    const std::vector<Case> cases = {
        {"inside one arm", u, {{1, 1}, {1, 9}, {2, 9}}, true},
        {"a vertex outside", u, {{1, 1}, {5, 8}, {9, 9}}, false},
        {"beyond the envelope", u, {{1, 1}, {11, 1}}, false},
        {"two vertices spanning the notch: midpoint outside", u, {{2, 9}, {8, 9}}, false},
        {"three vertices spanning the notch: edges are not tested", u, {{2, 9}, {2, 9.5}, {8, 9}}, true},
        {"two vertices with the midpoint inside", u, {{2, 1}, {8, 1}}, true},
        {"a vertex in a hole", holed, {{1, 1}, {5, 5}, {9, 9}}, false},
        {"crossing a hole between vertices", holed, {{1, 5}, {9, 5}, {9, 9}}, true},
        {"two vertices whose midpoint is in the hole", holed, {{1, 5}, {9, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Contain::contain(c.polygon, shapes.line(c.line)), c.contained);
    }
}

TEST(Contain, PolygonAndOtherShapes)
{
    Shapes shapes;
    const Polygon* holed = shapes.polygon(square, {hole});
    const Polygon* u = shapes.polygon(notched);

    // Envelopes: all four corners must be inside.
    EXPECT_TRUE(Contain::contain(holed, Envelope(1, 1, 3, 3)));
    EXPECT_FALSE(Contain::contain(holed, Envelope(4.5, 4.5, 5.5, 5.5)));  // in the hole
    // The corners (5, 4) and (5, 9) are both in the notch; a single corner outside is enough to
    // fail.
    EXPECT_FALSE(Contain::contain(u, Envelope(1, 4, 5, 9)));              // one corner in the notch
    EXPECT_FALSE(Contain::contain(holed, Envelope(-1, 1, 3, 3)));

    // Polygons: the second one's holes are ignored, its exterior is a line.
    const Polygon* smallWithHole = shapes.polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}},
                                                  {{{1.5, 1.5}, {2, 1.5}, {2, 2}, {1.5, 1.5}}});
    EXPECT_TRUE(Contain::contain(holed, smallWithHole));
    // The four vertices lie in the arms or the base, though the top edge from (8, 8) to (2, 8)
    // crosses the notch.
    EXPECT_TRUE(Contain::contain(u, shapes.polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}})));  // edges untested
    // Here the vertex (5, 8) itself is in the notch, so the vertex test catches it.
    EXPECT_FALSE(Contain::contain(u, shapes.polygon({{2, 2}, {8, 2}, {5, 8}, {2, 2}})));
    EXPECT_FALSE(Contain::contain(smallWithHole, holed));

    // Points, rings and multi-polygons, also through the Geometry form.
    const MultiPolygon* both = shapes.multiPolygon(
        {shapes.polygon(square, {hole}), shapes.polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}})});
    const Geometry* asGeometry = both;
    // One member holding the point is enough: (25, 5) is in the second square. Below, (5, 5) falls
    // in the first one's hole and (15, 5) between the two.
    EXPECT_TRUE(Contain::contain(asGeometry, Point(25, 5)));
    EXPECT_TRUE(Contain::contain(both, Point(1, 1)));
    EXPECT_FALSE(Contain::contain(both, Point(5, 5)));
    EXPECT_FALSE(Contain::contain(both, Point(15, 5)));
    // The cast picks the Geometry overload, which must reach the same answers as the Polygon one,
    // holes included.
    EXPECT_TRUE(Contain::contain(static_cast<const Geometry*>(holed), Point(1, 1)));
    EXPECT_FALSE(Contain::contain(static_cast<const Geometry*>(holed), Point(5, 5)));
    const LinearRing* ring = shapes.ring(square);
    // A ring counts as an area, and its own vertex (10, 10) counts as inside.
    EXPECT_TRUE(Contain::contain(static_cast<const Geometry*>(ring), Point(5, 5)));
    EXPECT_TRUE(Contain::contain(ring, Point(10, 10)));
    // Same coordinates as the ring, but a line string encloses nothing: the kind decides, not
    // whether the path is closed.
    EXPECT_FALSE(Contain::contain(static_cast<const Geometry*>(shapes.line(square)), Point(5, 5)));
}

TEST(Contain, EnvelopeTests)
{
    Shapes shapes;
    // The sides belong to the box: shapes that reach exactly 0 or 10 are held, and the box holds
    // an equal one. Going past by 0.1 or 0.5 is enough to fail.
    const Envelope box(0, 0, 10, 10);
    EXPECT_TRUE(Contain::contain(box, shapes.polygon({{1, 1}, {9, 1}, {9, 9}, {1, 1}})));
    EXPECT_TRUE(Contain::contain(box, shapes.polygon(square)));
    EXPECT_FALSE(Contain::contain(box, shapes.polygon({{1, 1}, {11, 1}, {9, 9}, {1, 1}})));
    EXPECT_TRUE(Contain::contain(box, shapes.ring(square)));
    EXPECT_TRUE(Contain::contain(box, shapes.line({{0, 5}, {10, 5}})));
    EXPECT_FALSE(Contain::contain(box, shapes.line({{0, 5}, {10.5, 5}})));
    EXPECT_TRUE(Contain::contain(box, Point(10, 0)));
    EXPECT_FALSE(Contain::contain(box, Point(10, -0.1)));
    EXPECT_TRUE(Contain::contain(box, Envelope(0, 0, 10, 10)));
    EXPECT_FALSE(Contain::contain(box, Envelope(0, 0, 10, 11)));
}

TEST(Contain, NullOrRinglessGeometriesContainNothing)
{
    Shapes shapes;
    const Polygon* polygon = shapes.polygon(square);
    // A typed null is needed to choose the Polygon overload; a bare nullptr would fit several.
    const Polygon* null = nullptr;
    Polygon* ringless = shapes.polygon(square);
    // Leaves a polygon object with no exterior ring, used below both as the container and as the
    // thing contained.
    ringless->setExteriorRing(nullptr, true);

    EXPECT_FALSE(Contain::contain(null, shapes.line({{1, 1}, {2, 2}})));
    EXPECT_FALSE(Contain::contain(polygon, static_cast<const LineString*>(nullptr)));
    EXPECT_FALSE(Contain::contain(ringless, shapes.line({{1, 1}, {2, 2}})));
    EXPECT_FALSE(Contain::contain(ringless, Point(1, 1)));
    EXPECT_FALSE(Contain::contain(polygon, ringless));
    EXPECT_FALSE(Contain::contain(static_cast<const Geometry*>(nullptr), Point(1, 1)));
    EXPECT_FALSE(Contain::contain(Envelope(0, 0, 10, 10), static_cast<const Polygon*>(nullptr)));
}
