// The group search of the neck processor on a strip of four triangles of
// equal area: when a triangle counts as tiny (a ratio equal to the scale
// does not) and when a tiny one stays (two flagged neighbours in its
// group); groups too small to be a neck. The address set of the outline
// walks against the standard set.

#include "narrow/PolygonNeckSearch.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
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
