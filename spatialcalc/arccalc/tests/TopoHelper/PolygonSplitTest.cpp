/*
 * Cuts polygons by lines, and builds the face between the side lines of a road crossing, through
 * TopoHelper. Results are checked mainly by area: partAreas reduces a polygon, a collection or
 * null to a sorted list, so the order of the parts does not matter. Geometries made here or
 * returned by the calls are held in Owned, which releases them through GeometryFactory. The
 * crossing tests also check that the topology passed in keeps its arcs as they were.
 */
#include <ArcCalc/TopoHelper.h>

#include "support/RoadTopology.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ArcCalcTest {
namespace {

using Vel::ArcCalc::TopoHelper;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::Polygon;

// Takes a const pointer, so one deleter serves whatever kind of geometry an Owned holds. A
// unique_ptr does not call it for null, so a call that returns null can be stored directly.
struct Release {
    void operator()(const Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Release> Owned;

// The caller owns the result. With x0 < x1 and y0 < y1 the ring runs counterclockwise, and the
// first point is repeated at the end to close it.
Polygon* rectangle(double x0, double y0, double x1, double y1)
{
    Vel::Geometries::GeoVectorT<Point> ring;
    for (const Point& p : {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)})
        ring.push_back(p);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true);
}

// Areas of the parts, ascending; a Polygon is one part.
std::vector<double> partAreas(const Geometry* g)
{
    std::vector<double> areas;
    // Null gives an empty list, so a refused split compares equal to an expected list of no areas.
    if (g == nullptr)
        return areas;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        areas.push_back(static_cast<const Polygon*>(g)->getAera());
    } else {
        // Whatever is not a Polygon is cast to a collection of polygons without a check, so other
        // geometry types must not be passed in.
        for (const Geometry* member : *static_cast<const Vel::Geometries::GeometryCollection*>(g))
            areas.push_back(static_cast<const Polygon*>(member)->getAera());
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

TEST(SplitPolygonByTopoTest, PartsInsideThePolygon)
{
    Owned shape(rectangle(0, 0, 20, 10));
    const Polygon* polygon = static_cast<const Polygon*>(shape.get());
    // Cuts the 20 x 10 rectangle at x = 10 into two halves of 100.
    Owned across(makeLine({{10, -5}, {10, 15}}));
    Owned away(makeLine({{30, 0}, {40, 0}}));
    // This ring encloses an area of 25 by itself, which must not turn up among the parts of the
    // polygon.
    Owned ringOutside(makeLine({{30, 0}, {35, 0}, {35, 5}, {30, 5}, {30, 0}}));
    Owned point(new Point(5, 5));
    Owned square(rectangle(2, 2, 4, 4));
    Vel::Geometries::GeometryCollection* bag = GeometryFactory::createGeometryCollection();
    Owned collection(bag);
    // The bag gets a clone because across stays with its own holder and is also used as a splitter
    // by itself.
    bag->addGeometry(across->clone(), true);
    struct Case {
        const char* name;
        const Geometry* splitter;
        int type; // 0 for null
        std::vector<double> areas;
    } cases[] = {
        {"across", across.get(), Vel::Geometries::GeometryType_MultiPolygon, {100, 100}},
        {"away", away.get(), Vel::Geometries::GeometryType_Polygon, {200}},
        {"closed ring outside", ringOutside.get(), Vel::Geometries::GeometryType_Polygon, {200}},
        {"collection", collection.get(), Vel::Geometries::GeometryType_MultiPolygon, {100, 100}},
        {"point", point.get(), 0, {}},
        {"polygon", square.get(), 0, {}},
    };
    for (const Case& c : cases) {
        Owned parts(TopoHelper::SplitPolygonByTopo(polygon, c.splitter, 1e-6, 1e-12));
        // The type tells an uncut polygon, returned as a plain Polygon, from a MultiPolygon of
        // several parts; areas alone would not show that difference.
        EXPECT_EQ(c.type, parts ? static_cast<int>(parts->getGeometryType()) : 0) << c.name;
        const std::vector<double> areas = partAreas(parts.get());
        ASSERT_EQ(c.areas.size(), areas.size()) << c.name;
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(c.areas[i], areas[i], 1e-9) << c.name;

        Vel::Geometries::GeoVectorT<Geometry*> list;
        // The list overload takes non-const pointers, hence the cast. A list of one splitter must
        // give exactly the areas of the single call, with no tolerance.
        list.push_back(const_cast<Geometry*>(c.splitter));
        Owned fromList(TopoHelper::SplitPolygonByTopo(polygon, list, 1e-6, 1e-12));
        EXPECT_EQ(areas, partAreas(fromList.get())) << c.name;
    }
    // An empty list gives null, unlike a line that misses the polygon, which gives the whole
    // polygon back.
    EXPECT_EQ(nullptr, TopoHelper::SplitPolygonByTopo(polygon, Vel::Geometries::GeoVectorT<Geometry*>(), 1e-6, 1e-12));
    EXPECT_EQ(nullptr, TopoHelper::SplitPolygonByTopo(nullptr, across.get(), 1e-6, 1e-12));
}

// A 100 x 100 square with a 20 x 20 hole in the middle, its outer ring
// densely noded so that the rings span many cells of any index over them.
Polygon* squareWithHole()
{
    Vel::Geometries::GeoVectorT<Point> outer;
    const Point corners[] = {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)};
    // Each side runs from its corner to one step before the next, so no corner is added twice:
    // side 0 ends at (99, 0) and side 1 starts at (100, 0). That makes 400 points, and the push
    // after the loops closes the ring with the 401st.
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 100; ++k) {
            const Point& a = corners[side];
            const Point& b = corners[(side + 1) % 4];
            outer.push_back(Point(a.getX() + (b.getX() - a.getX()) * k / 100, a.getY() + (b.getY() - a.getY()) * k / 100));
        }
    outer.push_back(outer.front());
    Vel::Geometries::GeoVectorT<Point> hole;
    // The hole runs clockwise, opposite to the outer ring.
    for (const Point& p : {Point(40, 40), Point(40, 60), Point(60, 60), Point(60, 40), Point(40, 40)})
        hole.push_back(p);
    Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(outer), true);
    polygon->addInteriorRing(GeometryFactory::createLinearRing(hole), true);
    return polygon;
}

// Lines whose vertices all lie outside the polygon, lines wholly or partly
// inside it away from its rings, and lines inside its hole each shape the
// parts as they should.
TEST(SplitPolygonByTopoTest, LinesAwayFromTheRings)
{
    Owned shape(squareWithHole());
    const Polygon* polygon = static_cast<const Polygon*>(shape.get());
    // Confirms the fixture before any split: 10000 less the hole's 400.
    ASSERT_NEAR(9600, polygon->getAera(), 1e-9);
    // Below y = 30 lie 100 * 30 = 3000. The hole starts at y = 40, so its 400 come off the upper
    // part: 7000 - 400 = 6600.
    Owned longSegment(makeLine({{-1000, 30}, {1000, 30}}));
    // Runs along x + y = 30 and cuts off a corner triangle of 30 * 30 / 2 = 450.
    Owned diagonal(makeLine({{-1000, 1030}, {1030, -1000}}));
    // The part at y = 50 passes through the hole, so each half loses 200 of its 5000.
    Owned throughHole(makeLine({{-10, -10}, {-10, 50}, {110, 50}, {110, -10}}));
    Owned loopInside(makeLine({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}));
    // Together they cut off x < 20, y > 20: the inner end of each lies away
    // from the rings.
    Owned stub(makeLine({{-10, 20}, {30, 20}}));
    // Meets the stub at (20, 20), so the corner cut off is 20 * 80 = 1600. The stub runs on to x =
    // 30, and that loose end must not change the areas.
    Owned upFromInside(makeLine({{20, 20}, {20, 60}, {20, 110}}));
    // The same path drawn the other way, so that the inner end is the last vertex instead of the
    // first.
    Owned downToInside(makeLine({{20, 110}, {20, 60}, {20, 20}}));
    Owned inHole(makeLine({{45, 45}, {55, 55}}));
    Owned farAway(makeLine({{500, 500}, {600, 500}}));
    // In the last case the long segment cuts off 3000 below y = 30, and the loop, which lies
    // inside that part, takes 100 of it; 2900, 100 and 6600 remain. The lines far away and in the
    // hole change nothing.
    struct Case {
        const char* name;
        std::vector<const Geometry*> lines;
        std::vector<double> areas;
    } cases[] = {
        {"one long segment across", {longSegment.get()}, {3000, 6600}},
        {"one long diagonal cutting a corner", {diagonal.get()}, {450, 9150}},
        {"across the hole, vertices outside", {throughHole.get()}, {4800, 4800}},
        {"line starting inside", {stub.get(), upFromInside.get()}, {1600, 8000}},
        {"line ending inside", {downToInside.get(), stub.get()}, {1600, 8000}},
        {"closed loop inside", {loopInside.get()}, {100, 9500}},
        {"inside the hole", {inHole.get()}, {9600}},
        {"together", {farAway.get(), inHole.get(), loopInside.get(), longSegment.get()}, {100, 2900, 6600}},
    };
    for (const Case& c : cases) {
        Vel::Geometries::GeoVectorT<Geometry*> list;
        for (const Geometry* line : c.lines)
            list.push_back(const_cast<Geometry*>(line));
        Owned parts(TopoHelper::SplitPolygonByTopo(polygon, list, 1e-6, 1e-12));
        const std::vector<double> areas = partAreas(parts.get());
        ASSERT_EQ(c.areas.size(), areas.size()) << c.name;
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(c.areas[i], areas[i], 1e-9) << c.name;
    }
}

TEST(SplitPolygonByTopoTest, CallersTopologyAlwaysGivesAMultiPolygon)
{
    Owned shape(rectangle(0, 0, 20, 10));
    const Polygon* polygon = static_cast<const Polygon*>(shape.get());
    Owned across(makeLine({{10, -5}, {10, 15}}));
    Owned away(makeLine({{30, 0}, {40, 0}}));
    Owned point(new Point(5, 5));
    // A line that misses the polygon still gives a MultiPolygon here, with one part, where
    // SplitPolygonByTopo returns a plain Polygon. Point and polygon splitters give null.
    struct Case {
        const Geometry* splitter;
        bool made;
        std::size_t parts;
    } cases[] = {{across.get(), true, 2}, {away.get(), true, 1}, {point.get(), false, 0}, {shape.get(), false, 0}};
    for (const Case& c : cases) {
        // A new topology for each case, so the arcs counted below come from that case alone.
        TopologyPtr kept(Topology::createTopology());
        Topology* topology = kept.get();
        Owned parts(TopoHelper::SplitPolygonByTopoTest(polygon, c.splitter, topology));
        ASSERT_EQ(c.made, parts != nullptr);
        if (!parts) {
            // A refused splitter must leave the caller's topology without arcs.
            EXPECT_EQ(0u, topology->getTopoArcsSize());
            continue;
        }
        EXPECT_EQ(Vel::Geometries::GeometryType_MultiPolygon, parts->getGeometryType());
        EXPECT_EQ(c.parts, static_cast<Vel::Geometries::GeometryCollection*>(parts.get())->getCount());
        EXPECT_LT(0u, topology->getTopoArcsSize());
    }
}

// A four-way crossing at the origin: a long road east-west, arms north and
// south of the given lengths ending on side lines of layer 9.
std::vector<Road> crossing(double north, double south, bool flipSouthSide)
{
    // The north arm is drawn towards the origin and the south arm away from it, so the face cannot
    // depend on the arms sharing a direction. Side lines reach 15 to either side, which makes the
    // strip 30 wide.
    std::vector<Road> roads = {{{{-50, 0}, {0, 0}}, 1}, {{{0, 0}, {50, 0}}, 2},
                               {{{0, north}, {0, 0}}, 3},  {{{0, 0}, {0, -south}}, 4},
                               {{{-15, north}, {0, north}}, 5, 9}, {{{0, north}, {15, north}}, 6, 9}};
    if (flipSouthSide) {
        // Reverses the south side lines and the order in which they are added; the geometry stays
        // the same, and so must the face.
        roads.push_back({{{15, -south}, {0, -south}}, 7, 9});
        roads.push_back({{{0, -south}, {-15, -south}}, 8, 9});
    } else {
        roads.push_back({{{-15, -south}, {0, -south}}, 7, 9});
        roads.push_back({{{0, -south}, {15, -south}}, 8, 9});
    }
    return roads;
}

TopoNode* origin(Topology& t)
{
    for (TopoNode* node : t.getTopoNodes())
        if (node->getPoint() == Point(0, 0))
            return node;
    // Callers assert on null before they use the node.
    return nullptr;
}

TEST(GenerHindRoadFaceTest, StripBetweenTheSideLines)
{
    // The arms together must fit maxCross: 20 passes at 25 and fails at 19. Arms of 10 and 31 fail
    // although 41 is below 45, so there it is the unevenness that counts. The difference of 20
    // between 10 and 30 is twice the shorter arm and passes; 21 is more and fails, which fits the
    // 2 passed to the call.
    struct Case {
        double north, south, maxCross;
        bool flip;
        bool made;
    } cases[] = {
        {10, 10, 25, false, true}, {10, 10, 25, true, true},  {10, 10, 19, false, false},
        {10, 30, 45, false, true}, {10, 31, 45, false, false}, {31, 10, 45, true, false},
    };
    for (const Case& c : cases) {
        TopologyPtr t = buildRoads(crossing(c.north, c.south, c.flip));
        TopoNode* node = origin(*t);
        ASSERT_NE(nullptr, node);
        ASSERT_EQ(4u, node->getArcSpokeSize());
        // Noted before the call, because a closed face needs some arcs taken against their
        // direction and the topology's own arcs must not be turned for it.
        std::vector<Point> starts;
        for (TopoArc* arc : t->getTopoArcs())
            starts.push_back(arc->getStartPoint());
        Owned face(TopoHelper::GenerHindRoadFace(t.get(), node, c.maxCross, 2, 9));
        ASSERT_EQ(c.made, face != nullptr) << c.north << " " << c.south << " " << c.maxCross;
        // The topology's arcs keep their direction.
        for (std::size_t i = 0; i < starts.size(); ++i) {
            TopoArc* arc = t->getTopoArcs()[i];
            EXPECT_EQ(starts[i], arc->getStartPoint());
            // Also catches an arc whose line and nodes no longer agree on which end is the start.
            EXPECT_EQ(arc->getStartPoint(), arc->getStartNode()->getPoint());
        }
        if (!face)
            continue;
        const Polygon* polygon = static_cast<const Polygon*>(face.get());
        // The sign of the area may depend on which way the ring runs, so the size alone is
        // compared: arms of 10 and 30 give 30 * 40 = 1200.
        EXPECT_NEAR(30 * (c.north + c.south), std::fabs(polygon->getAera()), 1e-9);
        EXPECT_TRUE(polygon->getExteriorRing()->isClosed());
    }
}

TEST(GenerHindRoadFaceTest, WrongNodesGiveNull)
{
    // Three spokes, five spokes, and three side-layer arcs at a far node.
    std::vector<Road> three = crossing(10, 10, false);
    // Index 3 is the south arm, road 4, so three spokes remain at the origin.
    three.erase(three.begin() + 3);
    std::vector<Road> five = crossing(10, 10, false);
    five.push_back({{{0, 0}, {30, 30}}, 20});
    std::vector<Road> crowded = crossing(10, 10, false);
    // A third arc of layer 9 at (0, 10), besides roads 5 and 6, so the side line there is no
    // longer a plain pair.
    crowded.push_back({{{0, 10}, {0, 25}}, 21, 9});
    // The limits of 100 and 10 are wide enough for these arms of 10, so a null result comes from
    // the shape of the network and not from its size.
    for (const std::vector<Road>* roads : {&three, &five, &crowded}) {
        TopologyPtr t = buildRoads(*roads);
        ASSERT_NE(nullptr, origin(*t));
        EXPECT_EQ(nullptr, TopoHelper::GenerHindRoadFace(t.get(), origin(*t), 100, 10, 9)) << roads->size();
    }
    EXPECT_EQ(nullptr, TopoHelper::GenerHindRoadFace(nullptr, nullptr, 100, 10, 9));
}

} // namespace
} // namespace ArcCalcTest
