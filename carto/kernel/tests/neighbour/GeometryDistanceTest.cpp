// Neighbour pairs through gap triangles, the three distance modes, the
// static triangle measures and the densifying step.

#include <CartoKernel/neighbour/GeometryDistance.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using CartoKernel::GeometryDistance;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// The squares are 10 units on a side and set 2 apart: kLeft ends at x = 10, kMiddle spans 12 to
// 22, kRight starts at 24, and kAbove starts at y = 12 over kLeft. Moving one changes the
// distances expected below.
const char* const kLeft = "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))";
const char* const kMiddle = "POLYGON ((12 0, 12 10, 22 10, 22 0, 12 0))";
const char* const kRight = "POLYGON ((24 0, 24 10, 34 10, 34 0, 24 0))";
const char* const kAbove = "POLYGON ((0 12, 0 22, 10 22, 10 12, 0 12))";
// Two wedges whose tips face each other: every triangle of the gap is obtuse.
const char* const kWedgeLeft = "POLYGON ((0 0, -10 5, -10 -5, 0 0))";
const char* const kWedgeRight = "POLYGON ((2 0, 12 5, 12 -5, 2 0))";
// These are the vertices of kWedgeRight as bare points, so the gap has the same corners but one
// side has no outline.
const char* const kWedgeRightPoints = "MULTIPOINT ((2 0), (12 5), (12 -5))";

// The tests number the sources from 0 in the order of this list and use those numbers as pair
// members and as arguments of getDistance.
void fill(GeometryDistance& distance, const std::vector<const char*>& sources, double scale)
{
    distance.setDensityScale(scale);
    for (const char* text : sources) {
        GeometryPtr geometry = wkt(text);
        distance.addSourcePolygon(geometry.get());
    }
}

// No classify call is needed first: asking for the pairs also fills the records that some tests
// read right afterwards. Plain vectors let the result be compared with literal lists.
std::vector<std::vector<std::uint64_t>> pairsOf(GeometryDistance& distance)
{
    GeometryDistance::PairList pairs;
    distance.getNeighborPairs(pairs);
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto& pair : pairs)
        out.emplace_back(pair.begin(), pair.end());
    return out;
}

typedef std::vector<std::vector<std::uint64_t>> Pairs;

// Three in a row yields no pair {0, 2}, because kMiddle stands between the outer squares. In the
// corner layout kMiddle and kAbove face each other only diagonally, from (12, 10) to (10, 12), and
// still pair up. The pairs must be the same at both density scales.
TEST(GeometryDistanceTest, PairsJoinExactlyTwoSources)
{
    struct Case {
        const char* name;
        std::vector<const char*> sources;
        Pairs pairs;
    };
    const std::vector<Case> cases = {
        {"two squares", {kLeft, kMiddle}, {{0, 1}}},
        {"three in a row", {kLeft, kMiddle, kRight}, {{0, 1}, {1, 2}}},
        {"a corner of three", {kLeft, kMiddle, kAbove}, {{0, 1}, {0, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        for (double scale : {0.0, 0.5}) {
            GeometryDistance distance;
            fill(distance, c.sources, scale);
            Pairs pairs = pairsOf(distance);
            // Only the order between pairs is left open; the two members inside a pair must
            // already come in ascending order.
            std::sort(pairs.begin(), pairs.end());
            EXPECT_EQ(pairs, c.pairs) << c.name << " scale " << scale;
            for (const auto& record : distance.getNeighbourPairRecords()) {
                for (const TriTopoPolygon* t : record.triangles) {
                    // The set drops repeats, so nodes on sources 0, 0 and 1 give {0, 1}. A
                    // triangle with all its nodes on one source, or on three, could not match a
                    // record of two.
                    std::set<double> attributes;
                    for (int i = 0; i < 3; ++i)
                        attributes.insert(t->getNode(i)->getAttribute());
                    EXPECT_EQ(attributes, record.attributes) << c.name;
                    EXPECT_TRUE(t->getFlag()) << c.name;
                }
            }
        }
    }
}

TEST(GeometryDistanceTest, ThreeObjectTriangleJoinsNoRecord)
{
    GeometryDistance distance;
    fill(distance, {kLeft, kMiddle, kAbove}, 0);
    distance.classifyTriTopoPolygon();
    std::set<const TriTopoPolygon*> recorded;
    for (const auto& record : distance.getNeighbourPairRecords())
        recorded.insert(record.triangles.begin(), record.triangles.end());
    // The count keeps the test from passing without having met such a triangle. One is expected
    // where the gaps meet, with the corners (10, 10), (12, 10) and (10, 12), one from each square.
    int threeObject = 0;
    for (const TriTopoPolygon* t : distance.getDelaunayTopology()->getTriTopoPolygons()) {
        std::set<double> attributes;
        for (int i = 0; i < 3; ++i)
            attributes.insert(t->getNode(i)->getAttribute());
        if (t->getFlag() && attributes.size() == 3) {
            ++threeObject;
            EXPECT_EQ(recorded.count(t), 0u);
        }
    }
    EXPECT_GT(threeObject, 0);
}

TEST(GeometryDistanceTest, DistanceModesOfParallelSquares)
{
    for (double scale : {0.0, 0.5}) {
        GeometryDistance distance;
        fill(distance, {kLeft, kMiddle, kRight}, scale);
        distance.classifyTriTopoPolygon();
        // Mode 1 computed on the spot equals the listed value.
        const double direct = distance.getDistance(0, 1, 1);
        distance.calcGeoDistances(1);
        EXPECT_DOUBLE_EQ(distance.getDistance(0, 1, 1), direct);
        EXPECT_DOUBLE_EQ(direct, 2);
        EXPECT_NEAR(distance.getDistance(0, 1, 0), 2, 1e-12) << "scale " << scale;
        // The sources are swapped here, so the order of the arguments must not matter. The 12
        // equals the distance between the square centres at x = 5 and x = 17, while modes 0 and 1
        // give the gap of 2.
        EXPECT_NEAR(distance.getDistance(1, 0, 2), 12, 1e-12);
        // Same source, non-neighbours, out of range, unknown mode: 0.
        EXPECT_EQ(distance.getDistance(1, 1, 0), 0);
        // Squares 0 and 2 lie 14 apart and still read 0, so a 0 can mean "no neighbour pair" and
        // not contact. A neighbour pair that cannot be measured reads -1 instead.
        EXPECT_EQ(distance.getDistance(0, 2, 0), 0);
        EXPECT_EQ(distance.getDistance(0, 2, 1), 0);
        EXPECT_EQ(distance.getDistance(0, 7, 1), 0);
        EXPECT_EQ(distance.getDistance(0, 1, 3), 0);
    }
}

TEST(GeometryDistanceTest, PairListsWithDistanceAppend)
{
    GeometryDistance distance;
    fill(distance, {kLeft, kMiddle, kRight}, 0);
    GeometryDistance::PairList pairs;
    Algorithm::AlgorithmVectorT<double> values;
    // A value already in the list must survive: the call puts its two distances behind it and does
    // not clear the list.
    values.push_back(-7);
    distance.getNeighborPairsWithDistance(pairs, values, 1);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], -7);
    EXPECT_DOUBLE_EQ(values[1], 2);
    EXPECT_DOUBLE_EQ(values[2], 2);
    distance.getNeighborPairsWithDistance(pairs, values, 9);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(pairs.size(), 2u);
}

TEST(GeometryDistanceTest, AllObtusePairFallsBackToNegativeVertexDistance)
{
    GeometryDistance distance;
    fill(distance, {kWedgeLeft, kWedgeRight}, 0);
    // The assert has to stop the test if the pair is missing, since the loop below reads record 0
    // without checking.
    ASSERT_EQ(pairsOf(distance), Pairs({{0, 1}}));
    for (const TriTopoPolygon* t : distance.getNeighbourPairRecords()[0].triangles)
        EXPECT_TRUE(GeometryDistance::isObtuseTriangle(t));
    // The size is the distance between the tips (0, 0) and (2, 0); the minus sign tells a caller
    // that it is the fallback and not a height taken from the triangles.
    EXPECT_DOUBLE_EQ(distance.getDistance(0, 1, 0), -2);
    distance.calcGeoDistances(0);
    EXPECT_DOUBLE_EQ(distance.getDistance(0, 1, 0), -2);
}

// A pair that cannot be measured reads -1 in mode 0 too, not +1.
TEST(GeometryDistanceTest, UnmeasurablePairStaysNegative)
{
    GeometryDistance distance;
    fill(distance, {kWedgeLeft, kWedgeRightPoints}, 0);
    // The bare points still form a neighbour pair, so the -1 below comes from the measuring;
    // without a pair the result would be 0.
    ASSERT_EQ(pairsOf(distance), Pairs({{0, 1}}));
    EXPECT_EQ(distance.getDistance(0, 1, 1), -1);
    EXPECT_EQ(distance.getDistance(0, 1, 0), -1);
    distance.calcGeoDistances(0);
    EXPECT_EQ(distance.getDistance(0, 1, 0), -1);
}

TEST(GeometryDistanceTest, MinDistanceByGeometryKind)
{
    struct Case {
        const char* a;
        const char* b;
        double expected;
    };
    // Distances run between vertices: (10, 10) to (13, 13) gives sqrt(9 + 9), and (6, 0) to (12,
    // 0) gives 6. For the two multi-polygons the answer is (6, 0) to (9, 0) = 3; the first part of
    // the second one alone would give 30 - 6 = 24, so later parts must be looked at too.
    const std::vector<Case> cases = {
        {kLeft, kMiddle, 2},
        {kLeft, "LINESTRING (13 13, 20 20)", std::sqrt(18.0)},
        {"LINESTRING (13 13, 20 20)", kLeft, std::sqrt(18.0)},
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 0, 5 1, 6 1, 6 0, 5 0)))", kMiddle, 6},
        {kMiddle, "MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 0, 5 1, 6 1, 6 0, 5 0)))", 6},
        // Two multi-polygons are measured part by part.
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 0, 5 1, 6 1, 6 0, 5 0)))",
         "MULTIPOLYGON (((30 0, 30 1, 31 1, 31 0, 30 0)), ((9 0, 9 1, 10 1, 10 0, 9 0)))", 3},
        {kLeft, "MULTIPOINT ((20 20), (30 30))", -1},
        {"POINT (1 1)", "POINT (2 2)", -1},
    };
    for (const Case& c : cases) {
        GeometryPtr a = wkt(c.a);
        GeometryPtr b = wkt(c.b);
        EXPECT_DOUBLE_EQ(GeometryDistance::getMinDistance(a.get(), b.get()), c.expected) << c.a << " / " << c.b;
    }
}

// The vertex distance of two rings is the smallest over all vertex pairs,
// however their vertices lie: shared x values, one ring left, right, above
// or around the other, small and large rings.
TEST(GeometryDistanceTest, MinDistanceIsTheSmallestOverAllVertexPairs)
{
    std::mt19937 random(7);
    // Whole steps in x and half steps in y make shared x values common and keep the squared
    // distances exact in a double, which is why the results can be compared with EXPECT_EQ. The
    // rings may cross themselves; only their vertices matter here.
    auto ring = [&random](int count, double x, double y, double spread) {
        std::uniform_int_distribution<int> step(0, static_cast<int>(spread));
        std::string text = "POLYGON ((";
        std::string first;
        for (int i = 0; i < count; ++i) {
            const std::string point = std::to_string(x + step(random)) + " " + std::to_string(y + step(random) * 0.5);
            if (i == 0)
                first = point;
            text += point + ", ";
        }
        return text + first + "))";
    };
    for (int trial = 0; trial < 60; ++trial) {
        // With the 2 added below, ring A has 3 to 59 vertices and ring B 3 to 47, before the
        // closing point. Trial 10 gives 1 + 1 * 7 + 2 = 10 and 1 + 0 + 2 = 3.
        const int sizeA = 1 + trial % 9 * 7;
        const int sizeB = 1 + trial % 5 * 11;
        const double offset = (trial % 7 - 3) * 6.0;
        GeometryPtr a = wkt(ring(sizeA + 2, 0, 0, 20).c_str());
        GeometryPtr b = wkt(ring(sizeB + 2, offset, (trial % 3 - 1) * 8.0, 10 + trial % 4 * 10).c_str());
        const auto* ra = static_cast<const Geometries::Polygon*>(a.get())->getExteriorRing();
        const auto* rb = static_cast<const Geometries::Polygon*>(b.get())->getExteriorRing();
        double best = std::numeric_limits<double>::infinity();
        for (std::uint64_t i = 0; i < ra->getPointsCount(); ++i) {
            for (std::uint64_t j = 0; j < rb->getPointsCount(); ++j) {
                const double dx = ra->getPoint(i).getX() - rb->getPoint(j).getX();
                const double dy = ra->getPoint(i).getY() - rb->getPoint(j).getY();
                best = std::min(best, dx * dx + dy * dy);
            }
        }
        EXPECT_EQ(GeometryDistance::getMinDistance(a.get(), b.get()), std::sqrt(best)) << "trial " << trial;
        // Swapping the rings must not change the answer, even when one has many more vertices than
        // the other.
        EXPECT_EQ(GeometryDistance::getMinDistance(b.get(), a.get()), std::sqrt(best)) << "trial " << trial;
    }
}

// One triangle through three points with the given attributes.
struct SingleTriangle {
    SingleTriangle(const std::vector<Geometries::Point>& points, const std::vector<int>& attributes)
    {
        Geometries::GeoVectorT<Geometries::Point> p;
        Algorithm::AlgorithmVectorT<int> a;
        // The attributes are read by the index of the point, so there must be at least one for
        // each point.
        for (std::size_t i = 0; i < points.size(); ++i) {
            p.push_back(points[i]);
            a.push_back(attributes[i]);
        }
        topology.addPoints(p, a);
        topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Points, true, nullptr);
    }
    // Null comes back unless the points gave exactly one triangle, so degenerate input shows up in
    // the caller's assert.
    TriTopoPolygon* triangle() { return topology.getTriTopoPolygons().size() == 1 ? topology.getTriTopoPolygon(0) : nullptr; }
    DelaunayTopology topology;
};

TEST(GeometryDistanceTest, TriangleMeasures)
{
    struct Case {
        const char* name;
        std::vector<Geometries::Point> points;
        bool obtuse;
        double height;
    };
    // The height of an isosceles triangle with legs 2 and base 3.5 is sqrt(4 - 3.0625), about
    // 0.968. It is obtuse because 3.5 squared is 12.25, more than 4 + 4.
    const double apex = std::sqrt(4 - 1.75 * 1.75);
    const std::vector<Case> cases = {
        {"sides 3 4 5", {{0, 0}, {4, 0}, {0, 3}}, false, 3},
        {"sides 2 2 3.5", {{0, 0}, {3.5, 0}, {1.75, apex}}, true, apex},
        {"acute", {{0, 0}, {4, 0}, {2, 3}}, false, 3},
    };
    for (const Case& c : cases) {
        // Nodes 0 and 1 lie on object 0, node 2 is the lone node.
        SingleTriangle single(c.points, {0, 0, 1});
        TriTopoPolygon* t = single.triangle();
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(GeometryDistance::isObtuseTriangle(t), c.obtuse) << c.name;
        // Nodes 0 and 1 lie on y = 0 in each case, so the height is the y of the lone node, not
        // the shortest height of the triangle.
        EXPECT_NEAR(GeometryDistance::getTriangleHeight(t), c.height, 1e-12) << c.name;
        // A right triangle is never obtuse, whatever the margin.
        if (!c.obtuse) {
            EXPECT_FALSE(GeometryDistance::isObtuseTriangle(t, -1)) << c.name;
        }
        double mean = -1;
        std::vector<TriTopoPolygon*> list = {t};
        EXPECT_FALSE(GeometryDistance::calcMeanHeight(list, mean));
        EXPECT_NEAR(mean, c.height, 1e-12);
        // The type bit decides, not the shape: the 2 2 3.5 triangle was averaged normally above
        // while its bit was unset. Once the only triangle carries the bit nothing is left to
        // average, and the call returns true with a mean of 0.
        t->setType(GeometryDistance::kObtuseTypeBit);
        EXPECT_TRUE(GeometryDistance::calcMeanHeight(list, mean));
        EXPECT_EQ(mean, 0);
    }
    SingleTriangle right({{0, 0}, {4, 0}, {0, 3}}, {0, 0, 1});
    // A right triangle does not count as obtuse, yet the node at its widest angle, (0, 0), is
    // still returned.
    const Algorithm::TriTopoNode* node = GeometryDistance::getObtuseNode(right.triangle());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPoint().getX(), 0);
    EXPECT_EQ(node->getPoint().getY(), 0);
}

// The cast is unchecked, so this works only for sources that are polygons. Closing points are
// counted, which makes a plain square 5.
std::uint64_t vertexCount(const GeometryDistance& distance)
{
    std::uint64_t count = 0;
    for (const Geometries::Geometry* g : distance.getSourcePolygons())
        count += static_cast<const Geometries::Polygon*>(g)->getExteriorRing()->getPointsCount();
    return count;
}

TEST(GeometryDistanceTest, DensityStep)
{
    {
        GeometryDistance distance;
        fill(distance, {kLeft, kMiddle}, 0);
        distance.classifyTriTopoPolygon();
        EXPECT_EQ(distance.getDensityStep(), 0);
        EXPECT_EQ(vertexCount(distance), 10u);
    }
    {
        GeometryDistance distance;
        distance.setDensityLength(3);
        fill(distance, {kLeft, kMiddle}, -2);
        distance.classifyTriTopoPolygon();
        // The step is the density length times the size of the scale, 3 * 2 = 6, so the minus sign
        // does not carry over into it.
        EXPECT_EQ(distance.getDensityStep(), 6);
        EXPECT_GT(vertexCount(distance), 10u);
    }
    {
        // A tiny segment would make half its length the step for every
        // outline; the step is coarsened to stay within the vertex cap.
        GeometryDistance distance;
        // Half of the 0.001 segment is 0.0005, which would cut the 400 units of this outline into
        // about 800000 pieces.
        fill(distance, {"POLYGON ((0 0, 0 100, 100 100, 100 0, 0.001 0, 0 0))", kRight}, 0.5);
        distance.classifyTriTopoPolygon();
        EXPECT_GT(distance.getDensityStep(), 0.0005);
        // The two rings start with 6 + 5 = 11 points, so at most 552 vertices are allowed. The
        // lower bound of 275 catches a step coarsened far more than the cap requires.
        EXPECT_LE(vertexCount(distance), 50u * 11u + 2u);
        EXPECT_GT(vertexCount(distance), 25u * 11u);
    }
}

} // namespace
