// The group search of the neck processor on a strip of four triangles of
// equal area: when a triangle counts as tiny (a ratio equal to the scale
// does not) and when a tiny one stays (two flagged neighbours in its
// group); groups too small to be a neck. On longer strips laid out
// triangle by triangle: the limits of the search taken exactly (the share
// of the middle run, outline turns and aligned edges at the angle
// threshold, short runs). The address set of the outline walks against the
// standard set.

#include "narrow/PolygonNeckSearch.h"

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "triangle/TriangleFilter/TriangleFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::PolygonNeckSearch;
using CartoKernel::TriangleList;
using Geometries::GeometryFactory;
using Geometries::Point;

// A 4 x 1 rectangle with vertices every 2 along its long sides: four
// triangles of area 1 in a row.
class PolygonNeckSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : {Point(0, 0), Point(2, 0), Point(4, 0), Point(4, 1), Point(2, 1), Point(0, 1), Point(0, 0)})
            points.push_back(p);
        Geometries::Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
        m_topology.addGeometry(polygon, -1, true, false);
        m_topology.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_Constrained, true);
        GeometryFactory::destoryGeometry(polygon);
        // The strip from one end to the other.
        TriangleList& all = m_topology.getTriTopoPolygons();
        ASSERT_EQ(all.size(), 4u);
        TriTopoPolygon* end = nullptr;
        for (TriTopoPolygon* t : all) {
            if (t->getNeighborPolygonSize() == 1)
                end = t;
        }
        ASSERT_NE(end, nullptr);
        const TriTopoPolygon* previous = nullptr;
        for (TriTopoPolygon* t = end; t != nullptr;) {
            m_strip.push_back(t);
            TriTopoPolygon* next = nullptr;
            for (unsigned long long k = 0; k < t->getNeighborPolygonSize(); ++k) {
                if (t->getNeighborPolygon(k) != previous)
                    next = t->getNeighborPolygon(k);
            }
            previous = t;
            t = next;
        }
        ASSERT_EQ(m_strip.size(), 4u);
    }

    PolygonNeckSearch search(double tinyScale) { return PolygonNeckSearch(m_topology, TriangleList(), 0.1, tinyScale); }

    DelaunayTopology m_topology;
    std::vector<TriTopoPolygon*> m_strip;
};

TEST_F(PolygonNeckSearchTest, TinyTrianglesArePrunedUnlessTwoFlaggedNeighboursHoldThem)
{
    // Every ratio is exactly 1. Positions are along the strip; the group
    // is visited from its last entry down.
    const double above = std::nextafter(1.0, 2.0);
    struct Case {
        const char* name;
        double scale;
        std::vector<int> order;
        std::vector<int> kept;
    } cases[] = {
        {"ratio equal to the scale is not tiny", 1.0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"each end falls, then the next one", above, {0, 1, 2, 3}, {}},
        {"the middle pair holds each other", above, {0, 3, 1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (TriTopoPolygon* t : m_strip)
            t->setFlag(true);
        TriangleList group;
        for (int i : c.order)
            group.push_back(m_strip[static_cast<std::size_t>(i)]);
        search(c.scale).pruneTinyTriangles(group);
        TriangleList expected;
        for (int i : c.kept)
            expected.push_back(m_strip[static_cast<std::size_t>(i)]);
        std::vector<TriTopoPolygon*> left(group.begin(), group.end());
        std::vector<TriTopoPolygon*> want(expected.begin(), expected.end());
        std::sort(left.begin(), left.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want);
        for (TriTopoPolygon* t : m_strip) {
            const bool inGroup = std::find(want.begin(), want.end(), t) != want.end();
            EXPECT_EQ(t->getFlag(), inGroup);
        }
    }
}

TEST_F(PolygonNeckSearchTest, GroupsOfTwoAndFansAreNeverNecks)
{
    TriangleList pair;
    pair.push_back(m_strip[1]);
    pair.push_back(m_strip[2]);
    // Three triangles around the middle node of one side form a fan.
    TriangleList fan;
    for (std::size_t i = 0; i < 3; ++i)
        fan.push_back(m_strip[i]);
    for (const TriangleList* group : {&pair, &fan}) {
        TriangleList necks;
        search(0.001).searchGroup(*group, necks);
        EXPECT_TRUE(necks.empty());
    }
}

// Strips of the triangle filter tests: triangle 2i has bottom segment i as
// its outline edge, 2i + 1 top segment i. A group taken from the middle of
// the strip meets the flagged triangles beyond it across two cut arcs.
using TriangleFilterTest::Mesh;

constexpr double kDegree = M_PI / 180;
constexpr double kAngle = 10 * kDegree;

// Segments whose rise (in degrees) is given; the others run straight.
std::unique_ptr<Mesh> strip(std::size_t segments, const std::map<std::size_t, double>& bottom,
                            const std::map<std::size_t, double>& top)
{
    std::vector<double> b(segments, 0);
    std::vector<double> t(segments, 0);
    for (const auto& rise : bottom)
        b[rise.first] = rise.second;
    for (const auto& rise : top)
        t[rise.first] = rise.second;
    return TriangleFilterTest::zigzag(b, t);
}

std::vector<TriTopoPolygon*> run(const Mesh& mesh, std::size_t first, std::size_t last)
{
    std::vector<TriTopoPolygon*> out;
    for (std::size_t i = first; i <= last; ++i)
        out.push_back(mesh[i]);
    return out;
}

TriangleList listOf(const std::vector<TriTopoPolygon*>& triangles)
{
    TriangleList out;
    for (TriTopoPolygon* t : triangles)
        out.push_back(t);
    return out;
}

// The neck triangles the search finds in the group, sorted.
std::vector<TriTopoPolygon*> necksOf(Mesh& mesh, const std::vector<TriTopoPolygon*>& group, double angle,
                                     const std::vector<TriTopoPolygon*>& corners = {})
{
    PolygonNeckSearch search(*mesh.topology, listOf(corners), angle, 0);
    TriangleList necks;
    search.searchGroup(listOf(group), necks);
    std::vector<TriTopoPolygon*> out(necks.begin(), necks.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<TriTopoPolygon*> sorted(std::vector<TriTopoPolygon*> triangles)
{
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TriTopoArc* sharedArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = a->getArc(i);
        if (arc != nullptr && (arc->getLeftPolygon() == b || arc->getRightPolygon() == b))
            return arc;
    }
    return nullptr;
}

// How far the outline turns where the group meets the rest across the
// arc: the larger of the angles at its two nodes between the outline edge
// along the group and the one beyond it.
double turnAcross(const TriTopoArc* arc, const std::vector<TriTopoPolygon*>& group)
{
    double turn = -1;
    for (const TriTopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        TriTopoArc* outer = nullptr;
        TriTopoArc* inner = CartoKernel::getNodeBoundaryTriArc(node, listOf(group), outer);
        if (inner != nullptr && outer != nullptr)
            turn = std::max(turn, CartoKernel::cacTriArcAcuteAngle(inner, outer));
    }
    return turn;
}

TEST(PolygonNeckSearchLimitsTest, OutlineTurnEqualToTheAngleCountsAsATurn)
{
    // Ten triangles between outline segments 0 and 6, which rise by 20
    // degrees: the outline turns by that much at both ends of the group.
    // Taking the smaller of the two turns as the angle threshold, the
    // group is a neck, by peeling (with a corner triangle) and by its chain
    // (without); an angle one step above it leaves no neck.
    std::unique_ptr<Mesh> mesh = strip(7, {{0, 20}, {6, 20}}, {{0, 20}, {6, 20}});
    ASSERT_TRUE(mesh->complete());
    const std::vector<TriTopoPolygon*> group = run(*mesh, 2, 11);
    const double turn = std::min(turnAcross(sharedArc((*mesh)[1], (*mesh)[2]), group),
                                 turnAcross(sharedArc((*mesh)[11], (*mesh)[12]), group));
    ASSERT_NEAR(turn, 20 * kDegree, 1e-9);
    const double above = std::nextafter(turn, 4.0);
    for (bool peeling : {true, false}) {
        SCOPED_TRACE(peeling ? "peeling" : "chain");
        const std::vector<TriTopoPolygon*> corners = peeling ? std::vector<TriTopoPolygon*>{(*mesh)[6]}
                                                             : std::vector<TriTopoPolygon*>{};
        EXPECT_EQ(necksOf(*mesh, group, turn, corners), sorted(group));
        EXPECT_TRUE(necksOf(*mesh, group, above, corners).empty());
    }
}

TEST(PolygonNeckSearchLimitsTest, BoundaryEdgeAtTheAngleToTheReferenceIsAligned)
{
    // The same group with bottom and top segment 3 rising by 5 degrees: the
    // chain's middle (positions 4 and 5 of 10, whichever way it runs) lies
    // along them. When they count as aligned with the straight reference
    // edge the whole chain is one run and a neck; when not, the middle run
    // is those two triangles alone and the group drops.
    std::unique_ptr<Mesh> mesh = strip(7, {{0, 20}, {3, 5}, {6, 20}}, {{0, 20}, {3, 5}, {6, 20}});
    ASSERT_TRUE(mesh->complete());
    const std::vector<TriTopoPolygon*> group = run(*mesh, 2, 11);
    TriangleList chain;
    CartoKernel::orderTrianglesAlongGroup(listOf(group), chain);
    ASSERT_EQ(chain.size(), group.size());
    TriTopoArc* reference = nullptr;
    ASSERT_TRUE(CartoKernel::getBoundaryTriArc(chain[0], reference));
    double smallest = 4;
    double largest = 0;
    for (std::size_t i : {6u, 7u}) {
        TriTopoArc* edge = nullptr;
        ASSERT_TRUE(CartoKernel::getBoundaryTriArc((*mesh)[i], edge));
        const double angle = CartoKernel::cacTriArcAcuteAngle(reference, edge);
        smallest = std::min(smallest, angle);
        largest = std::max(largest, angle);
    }
    ASSERT_NEAR(largest, 5 * kDegree, 1e-9);
    EXPECT_EQ(necksOf(*mesh, group, largest), sorted(group));
    EXPECT_TRUE(necksOf(*mesh, group, std::nextafter(smallest, 0.0)).empty());
}

TEST(PolygonNeckSearchLimitsTest, MiddleRunMustCoverMoreThanThirtyPercentOfItsGroup)
{
    // A strip of 12 segments a side whose bottom segments 5 to 7 and top
    // segments 4 to 6 rise by 20 degrees: the chain's middle run is the six
    // triangles 9 to 14 along them, with the outline turning at both of its
    // ends. In the group of the 20 triangles 2 to 21 it covers exactly 30
    // per cent and drops; in the group of 19 (2 to 20) it is a neck.
    const std::map<std::size_t, double> bottom = {{5, 20}, {6, 20}, {7, 20}};
    const std::map<std::size_t, double> top = {{4, 20}, {5, 20}, {6, 20}};
    std::unique_ptr<Mesh> mesh = strip(12, bottom, top);
    ASSERT_TRUE(mesh->complete());
    EXPECT_TRUE(necksOf(*mesh, run(*mesh, 2, 21), kAngle).empty());
    EXPECT_EQ(necksOf(*mesh, run(*mesh, 2, 20), kAngle), sorted(run(*mesh, 9, 14)));
}

TEST(PolygonNeckSearchLimitsTest, RunsOfFewerThanFourTrianglesAreNoNecks)
{
    // As above, with the rise along fewer segments: a middle run of three
    // triangles (9 to 11) covering a third of the group 6 to 14, and one of
    // four (9 to 12) covering four sevenths of the group 7 to 13, are no
    // necks (three triangles in a row always share a node, and the four
    // make two fans); a run of six (9 to 14, group 6 to 17) is.
    struct Case {
        const char* name;
        std::map<std::size_t, double> bottom;
        std::map<std::size_t, double> top;
        std::size_t groupFirst;
        std::size_t groupLast;
        std::size_t runLast;
        bool neck;
    } cases[] = {
        {"three", {{5, 20}}, {{4, 20}, {5, 20}}, 6, 14, 11, false},
        {"four", {{5, 20}, {6, 20}}, {{4, 20}, {5, 20}}, 7, 13, 12, false},
        {"six", {{5, 20}, {6, 20}, {7, 20}}, {{4, 20}, {5, 20}, {6, 20}}, 6, 17, 14, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Mesh> mesh = strip(12, c.bottom, c.top);
        ASSERT_TRUE(mesh->complete());
        const std::vector<TriTopoPolygon*> group = run(*mesh, c.groupFirst, c.groupLast);
        // The rising segments are the middle of the chain, whichever way
        // it runs.
        TriangleList chain;
        CartoKernel::orderTrianglesAlongGroup(listOf(group), chain);
        ASSERT_EQ(chain.size(), group.size());
        const TriTopoPolygon* middle = chain[chain.size() / 2];
        ASSERT_TRUE(middle == (*mesh)[10] || middle == (*mesh)[11]);
        const std::vector<TriTopoPolygon*> found = necksOf(*mesh, group, kAngle);
        EXPECT_EQ(found, c.neck ? sorted(run(*mesh, 9, c.runLast)) : std::vector<TriTopoPolygon*>{});
    }
}

// Walks of every size reuse one set: it must grow past many load limits,
// forget everything at each clear (a slot left filled would answer for the
// next walk) and hold null like any other address.
TEST(AddressSetTest, AgreesWithTheStandardSetAcrossGrowthAndClears)
{
    std::vector<int> cells(4096);
    std::mt19937 random(7);
    CartoKernel::neck::AddressSet set;
    for (std::size_t size : {0u, 1u, 31u, 32u, 33u, 500u, 3u, 2000u, 40u}) {
        SCOPED_TRACE(size);
        set.clear();
        std::unordered_set<const void*> expected;
        std::uniform_int_distribution<std::size_t> pick(0, size);
        for (std::size_t i = 0; i < size; ++i) {
            // Repeats and null among the addresses.
            const std::size_t k = pick(random);
            const void* address = k == size ? nullptr : &cells[k];
            EXPECT_EQ(set.insert(address), expected.insert(address).second);
        }
        for (std::size_t k = 0; k <= cells.size(); k += 3) {
            const void* address = k == cells.size() ? nullptr : &cells[k];
            ASSERT_EQ(set.count(address), expected.count(address));
        }
    }
}

} // namespace
