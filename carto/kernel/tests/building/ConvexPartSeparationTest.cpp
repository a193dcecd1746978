// Convex-part separation of buildings: splitting into convex parts, the
// caliper positions between two convex parts, and the edge weights of a
// building triangulation.

#include <CartoKernel/building/ConvexPartSeparation.h>

#include "support/OwnedGeometry.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::CartoKernel;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::makePolygon;
using KernelTest::OwnedPolygon;

// Owns the raw polygons that splitConvexParts appends to the list and destroys each when the test
// leaves its scope, also when an ASSERT returns early. It must not be copied, since two copies
// would destroy the same polygons.
struct Parts {
    std::vector<Polygon*> list;
    ~Parts()
    {
        for (Polygon* p : list)
            Geometries::GeometryFactory::destoryGeometry(p);
    }
};

// Walks the exterior ring alone, so a point that lies on an edge between two vertices, or on a
// hole, does not count.
bool hasVertex(const Polygon* polygon, const Point& p)
{
    const Geometries::LinearRing* ring = polygon->getExteriorRing();
    for (std::size_t k = 0; k < ring->getPointsCount(); ++k)
        if (ring->getPoint(k) == p)
            return true;
    return false;
}

TEST(ConvexPartSeparationTest, SplitsIntoConvexPartsCoveringThePolygon)
{
    // The part count is a range because an outline can be cut in more than one way. The L has a
    // single reflex corner, so one cut must do and both bounds are 2. The comb needs at least its
    // base strip and three teeth, which is 4 parts.
    struct Case {
        const char* name;
        OwnedPolygon polygon;
        std::size_t minParts;
        std::size_t maxParts;
    };
    Case cases[] = {
        {"rectangle", makePolygon({{0, 0}, {8, 0}, {8, 3}, {0, 3}}), 1, 1},
        {"clockwise L", makePolygon({{0, 0}, {0, 20}, {5, 20}, {5, 5}, {20, 5}, {20, 0}}), 2, 2},
        {"U", makePolygon({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}), 3, 4},
        {"comb", makePolygon({{0, 0}, {40, 0}, {40, 10}, {35, 10}, {35, 4}, {25, 4}, {25, 10}, {15, 10}, {15, 4},
                              {5, 4}, {5, 10}, {0, 10}}),
         4, 7},
    };
    for (Case& c : cases) {
        Parts parts;
        splitConvexParts(c.polygon.get(), parts.list);
        EXPECT_GE(parts.list.size(), c.minParts) << c.name;
        EXPECT_LE(parts.list.size(), c.maxParts) << c.name;
        double area = 0.0;
        for (const Polygon* part : parts.list) {
            EXPECT_TRUE(part->isConvex()) << c.name;
            area += std::fabs(part->getAera());
        }
        // Absolute values make the sum independent of winding, which the clockwise L needs. Area
        // alone would miss an overlap balanced by a gap, and the union check below alone would
        // miss parts that overlap. Together they prove a tiling: the L must give 20 * 5 + 5 * 15 =
        // 175 both ways.
        EXPECT_NEAR(std::fabs(c.polygon->getAera()), area, 1e-9) << c.name;
        // The parts tile the polygon: their union is the polygon.
        KernelTest::OwnedGeometry together(Geometries::GeometryFactory::createMultiPolygon());
        KernelTest::OwnedGeometry united;
        {
            // The parts are added with false because the Parts object still owns and destroys
            // them. It is declared before the multipolygon, so it is destroyed after it, and the
            // multipolygon never outlives the polygons it was given.
            Geometries::MultiPolygon* multi = static_cast<Geometries::MultiPolygon*>(together.get());
            for (Polygon* part : parts.list)
                multi->addPolygon(part, false);
            united.reset(GeosBridge::GeometryAlgo::unaryUnion(multi));
        }
        EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(united.get(), c.polygon.get())) << c.name;
    }
}

TEST(ConvexPartSeparationTest, RectangleIsItsOwnPartAndLSplitsAtItsReflexCorner)
{
    OwnedPolygon rectangle = makePolygon({{0, 0}, {8, 0}, {8, 3}, {0, 3}});
    Parts one;
    splitConvexParts(rectangle.get(), one.list);
    // A fatal check, as the next line reads the first element.
    ASSERT_EQ(1u, one.list.size());
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(one.list[0], rectangle.get()));

    OwnedPolygon l = makePolygon({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}});
    Parts two;
    splitConvexParts(l.get(), two.list);
    ASSERT_EQ(2u, two.list.size());
    // The cut runs from the reflex corner (5, 5) to the opposite corner.
    for (const Polygon* part : two.list) {
        // The diagonal cut is the only one that puts both of its ends in both parts. A cut that
        // prolongs an edge, such as (5, 5) to (0, 5), would also leave two convex parts, but (0,
        // 0) would then belong to just one of them.
        EXPECT_TRUE(hasVertex(part, Point(5, 5)));
        EXPECT_TRUE(hasVertex(part, Point(0, 0)));
    }
}

TEST(ConvexPartSeparationTest, CaliperPositionsBetweenTwoSquares)
{
    struct Case {
        const char* name;
        OwnedPolygon a;
        OwnedPolygon b;
        // Four quarter turns bring the calipers back to the start, so there are five records and
        // the last gap repeats the first.
        std::vector<double> gaps;
        int firstKind;
        // Not simply the mean of the gaps listed above: in the first case they average 9 / 5 while
        // 6 / 5 is expected, although in the second case both are 4 / 5. Work it out separately
        // when a case is added.
        double separation;
    };
    // From A's lowest and B's highest vertex the calipers turn around both
    // squares a quarter turn at a time, both on an edge at every position.
    Case cases[] = {
        {"B above A", makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), makePolygon({{0, 2}, {1, 2}, {1, 3}, {0, 3}}),
         {3, 1, 1, 1, 3}, CaliperRecord::kEdgeOnBoth, 6.0 / 5.0},
        {"B just below A", makePolygon({{0, 1}, {1, 1}, {1, 2}, {0, 2}}), makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
         {0, 1, 2, 1, 0}, CaliperRecord::kEdgeOnBoth, 4.0 / 5.0},
    };
    for (Case& c : cases) {
        std::vector<CaliperRecord> records;
        cacCaliperRecords(c.a.get(), c.b.get(), records);
        // Fatal, because the loop indexes the records by the expected gaps and the kind check
        // reads the first record.
        ASSERT_EQ(c.gaps.size(), records.size()) << c.name;
        for (std::size_t k = 0; k < records.size(); ++k)
            EXPECT_NEAR(c.gaps[k], records[k].gap, 1e-12) << c.name << " record " << k;
        EXPECT_EQ(c.firstKind, records[0].kind) << c.name;
        EXPECT_NEAR(c.separation, cacCaliperSeparation(c.a.get(), c.b.get()), 1e-12) << c.name;
    }
    OwnedPolygon p = makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    OwnedPolygon q = makePolygon({{0, 2}, {1, 2}, {1, 3}, {0, 3}});
    std::vector<CaliperRecord> records;
    cacCaliperRecords(p.get(), q.get(), records);
    ASSERT_FALSE(records.empty());
    // Both squares have a tie: (0, 0) and (1, 0) are equally low, (1, 3) and (0, 3) equally high.
    // These two lines pin which vertex of each pair the turn starts from.
    EXPECT_EQ(Point(0, 0), records[0].pointA);
    EXPECT_EQ(Point(1, 3), records[0].pointB);
    // The gap is the distance between the parallel lines y = 0 and y = 3, not between the two
    // points, which are sqrt(10) apart.
    EXPECT_EQ(3.0, records[0].gap);
    // The same squares as in the first case, where the kind is kEdgeOnBoth, so this fixes the
    // numeric value of that constant at 4.
    EXPECT_EQ(4, records[0].kind);
}

// Lets unique_ptr release a topology through its own destroy function instead of delete.
struct TopologyRelease {
    void operator()(Algorithm::DelaunayTopology* t) const { Algorithm::DelaunayTopology::destroy(t); }
};

// Searches the arcs one by one and accepts either direction, as the triangulation decides which
// node is the start. Returns null when the two nodes share no edge; callers do not release the
// arc.
Algorithm::TriTopoArc* edgeBetween(Algorithm::DelaunayTopology& tin, int a, int b)
{
    for (std::size_t e = 0; e < tin.getTriTopoArcSize(); ++e) {
        Algorithm::TriTopoArc* arc = tin.getTriTopoArc(e);
        const int s = arc->getStartNode()->getID();
        const int t = arc->getEndNode()->getID();
        if ((s == a && t == b) || (s == b && t == a))
            return arc;
    }
    return nullptr;
}

// A triangulation of the points whose node IDs are the points' positions,
// standing for the buildings of those indices.
std::unique_ptr<Algorithm::DelaunayTopology, TopologyRelease> buildingTin(const std::vector<Point>& nodes)
{
    std::unique_ptr<Algorithm::DelaunayTopology, TopologyRelease> tin(Algorithm::DelaunayTopology::create());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        Geometries::Geometry* point = Geometries::GeometryFactory::createPoint(nodes[k].getX(), nodes[k].getY());
        tin->addGeometry(point, static_cast<double>(k), true, false);
        // The point is gone before the triangulation is built, so this relies on addGeometry
        // having taken what it needs from it.
        Geometries::GeometryFactory::destoryGeometry(point);
    }
    tin->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    return tin;
}

TEST(ConvexPartSeparationTest, BuildingsWithoutNeighbouringPartsGetTheLargestWeightPlusTen)
{
    // Squares A, D, C, B (indices 0 to 3): A, B and C in a row, D above B.
    // The parts' triangulation has no edge A-C (B lies between them), but
    // the building triangulation below, over other points, has one.
    std::vector<OwnedPolygon> squares;
    squares.push_back(makePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));     // A
    squares.push_back(makePolygon({{10, 10}, {11, 10}, {11, 11}, {10, 11}})); // D
    squares.push_back(makePolygon({{20, 0}, {21, 0}, {21, 1}, {20, 1}})); // C
    squares.push_back(makePolygon({{10, 0}, {11, 0}, {11, 1}, {10, 1}})); // B
    // Holds plain pointers; the squares stay the owners and must outlive the weighting.
    Geometries::GeoVectorT<Geometries::Geometry*> buildings;
    for (const OwnedPolygon& s : squares)
        buildings.push_back(s.get());

    // The points form a rhombus whose diagonal 0-2 is 10 long and whose diagonal 1-3 is 20 long.
    // The Delaunay rule picks the short one, which yields the edge A-C that the test needs.
    auto tin = buildingTin({Point(0, 0), Point(5, 10), Point(10, 0), Point(5, -10)});
    ASSERT_NE(nullptr, edgeBetween(*tin, 0, 2));

    cacConvexPartWeights(*tin, buildings);
    double largest = 0.0;
    const int pairs[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& pair : pairs) {
        Algorithm::TriTopoArc* arc = edgeBetween(*tin, pair[0], pair[1]);
        ASSERT_NE(nullptr, arc);
        const Polygon* a = squares[pair[0]].get();
        const Polygon* b = squares[pair[1]].get();
        const double w = arc->getAttribute();
        // The separation can depend on which polygon comes first, so either order is accepted.
        // Exact comparison works because the weight should be the very value this function
        // returns.
        EXPECT_TRUE(w == cacCaliperSeparation(a, b) || w == cacCaliperSeparation(b, a)) << pair[0] << "-" << pair[1];
        largest = std::max(largest, w);
    }
    EXPECT_EQ(largest + 10.0, edgeBetween(*tin, 0, 2)->getAttribute());
}

TEST(ConvexPartSeparationTest, TouchingPartsKeepTheirSeparationOfZero)
{
    // Two triangles touching at (2, 0), whose mean caliper separation taken
    // from the first is exactly 0, and a square far off. The touching pair
    // is the closest, not the farthest.
    std::vector<OwnedPolygon> parts;
    parts.push_back(makePolygon({{0, 0}, {2, 0}, {1, 1}}));
    parts.push_back(makePolygon({{2, 0}, {3, -1}, {3, 0}}));
    parts.push_back(makePolygon({{0, 20}, {3, 20}, {3, 23}, {0, 23}}));
    // Zero has to come out exactly, since the test is about a weight of 0 being kept as a real
    // separation. Read as "nothing found", it would turn into the largest weight plus ten.
    ASSERT_EQ(0.0, cacCaliperSeparation(parts[0].get(), parts[1].get()));
    Geometries::GeoVectorT<Geometries::Geometry*> buildings;
    for (const OwnedPolygon& p : parts)
        buildings.push_back(p.get());
    // Each point lies inside the part of the same index. Three points make one triangle, so every
    // pair has an edge.
    auto tin = buildingTin({Point(1, 0.3), Point(2.7, -0.3), Point(1.5, 21.5)});
    cacConvexPartWeights(*tin, buildings);
    Algorithm::TriTopoArc* touching = edgeBetween(*tin, 0, 1);
    ASSERT_NE(nullptr, touching);
    const double w = touching->getAttribute();
    EXPECT_TRUE(w == 0.0 || w == cacCaliperSeparation(parts[1].get(), parts[0].get())) << w;
    EXPECT_LT(w, edgeBetween(*tin, 0, 2)->getAttribute());
    EXPECT_LT(w, edgeBetween(*tin, 1, 2)->getAttribute());
}

} // namespace
