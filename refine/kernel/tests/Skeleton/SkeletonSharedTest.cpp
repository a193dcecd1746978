#include "Skeleton/SkeletonShared.h"
#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/triangle/TriangleFilter.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TriTopoPolygon;
using SkeletonShared::TriangleList;
using SkeletonTest::HandTriangulation;

constexpr unsigned char kMarkFirst = SkeletonShared::kTypeSpecialFirst;
constexpr unsigned char kMarkGap = SkeletonShared::kTypeSpecialNeighbor;
constexpr unsigned char kMarkRestored = SkeletonShared::kTypeRestoredFirst;
constexpr unsigned char kMarkChosen = SkeletonShared::kTypeChosen;

bool inTriangleList(const TriangleList& list, const TriTopoPolygon* t)
{
    for (const TriTopoPolygon* member : list) {
        if (member == t)
            return true;
    }
    return false;
}

// A gap triangle t = (A, B, C) with special first triangles across AB
// (length e0) and AC (length e1); neither has a flagged neighbour, so the
// gap's own edges are the measures.
struct PairCase {
    const char* name;
    double e0;
    double e1;
    double tShapeLength;
    bool chosenAB;
    bool chosenAC;
    bool acListedFirst;
    bool restoreAB;
    bool restoreAC;
};

TEST(SkeletonRestoreSpecialFirstTriangles, PairBesideAGapRestoresTheThinnerSideAndTheLongOtherOne)
{
    const PairCase cases[] = {
        {"no length, AC wider", 4, 7, 0, false, false, false, false, true},
        {"no length, AB wider", 7, 4, 0, false, false, false, true, false},
        {"tie goes to the second in identity order", 5, 5, 0, false, false, false, false, true},
        {"tie goes to the second, list swapped", 5, 5, 0, false, false, true, true, false},
        {"length 5, other edge 4 stays", 4, 7, 5, false, false, false, false, true},
        {"length 5, other edge 6 goes back too", 6, 7, 5, false, false, false, true, true},
        {"chosen AB alone", 4, 7, 0, true, false, false, true, false},
        {"both chosen", 4, 7, 0, true, true, false, true, true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandTriangulation hand;
        const int a = hand.node(0, 0);
        const int b = hand.node(c.e0, 0);
        const int cc = hand.node(0, c.e1);
        const int d = hand.node(c.e0 / 2, -3);
        const int e = hand.node(-3, c.e1 / 2);
        TriTopoPolygon* gap = hand.triangle(a, b, cc, false, kMarkGap);
        TriTopoPolygon* ab = nullptr;
        TriTopoPolygon* ac = nullptr;
        const unsigned char typeAB = static_cast<unsigned char>(kMarkFirst | (c.chosenAB ? kMarkChosen : 0));
        const unsigned char typeAC = static_cast<unsigned char>(kMarkFirst | (c.chosenAC ? kMarkChosen : 0));
        if (c.acListedFirst) {
            ac = hand.triangle(a, cc, e, false, typeAC);
            ab = hand.triangle(a, b, d, false, typeAB);
        } else {
            ab = hand.triangle(a, b, d, false, typeAB);
            ac = hand.triangle(a, cc, e, false, typeAC);
        }
        CartoKernel::TriangleOrder order;
        order.assign(hand.topology()->getTriTopoPolygons());
        TriangleList first;
        TriangleList neighbors;
        TriangleList restored;
        SkeletonShared::sortSpecialTriangles(*hand.topology(), true, first, neighbors, restored);
        SkeletonShared::restoreSpecialFirstTriangles(first, neighbors, restored, c.tShapeLength, order);

        EXPECT_EQ(ab->getFlag(), c.restoreAB);
        EXPECT_EQ(ac->getFlag(), c.restoreAC);
        EXPECT_EQ(inTriangleList(first, ab), !c.restoreAB);
        EXPECT_EQ(inTriangleList(first, ac), !c.restoreAC);
        EXPECT_TRUE(neighbors.empty());
        EXPECT_EQ(gap->getType() & kMarkGap, 0);
    }
}

// A gap triangle with a single special first triangle across AB and,
// optionally, a flagged triangle the triangulation restored itself across AC.
struct SingleCase {
    const char* name;
    bool chosen;
    bool restoredBeside;
    bool collectRestored;
    bool restore;
};

TEST(SkeletonRestoreSpecialFirstTriangles, SingleFirstTriangleNeedsAChoiceOrARestoredNeighbour)
{
    const SingleCase cases[] = {
        {"chosen beforehand", true, false, true, true},
        {"chosen, restored ones not collected", true, true, false, true},
        {"beside a restored first triangle", false, true, true, true},
        {"restored ones not collected (mode style 0)", false, true, false, false},
        {"alone", false, false, true, false},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandTriangulation hand;
        const int a = hand.node(0, 0);
        const int b = hand.node(4, 0);
        const int cc = hand.node(0, 4);
        const int d = hand.node(2, -3);
        const int e = hand.node(-3, 2);
        TriTopoPolygon* gap = hand.triangle(a, b, cc, false, kMarkGap);
        TriTopoPolygon* single =
            hand.triangle(a, b, d, false, static_cast<unsigned char>(kMarkFirst | (c.chosen ? kMarkChosen : 0)));
        if (c.restoredBeside)
            hand.triangle(a, cc, e, true, kMarkRestored);
        CartoKernel::TriangleOrder order;
        order.assign(hand.topology()->getTriTopoPolygons());
        TriangleList first;
        TriangleList neighbors;
        TriangleList restored;
        SkeletonShared::sortSpecialTriangles(*hand.topology(), c.collectRestored, first, neighbors, restored);
        SkeletonShared::restoreSpecialFirstTriangles(first, neighbors, restored, 0, order);

        EXPECT_EQ(single->getFlag(), c.restore);
        EXPECT_EQ(inTriangleList(first, single), !c.restore);
        // With nothing chosen at all the gap keeps its mark and its place.
        EXPECT_EQ((gap->getType() & kMarkGap) != 0, !c.restore);
        EXPECT_EQ(inTriangleList(neighbors, gap), !c.restore);
    }
}

TEST(SkeletonRestoreSpecialFirstTriangles, BoundaryEdgesOfTheFlaggedNeighboursDecideWhenBothExist)
{
    // Gap (A, B, C) between first triangles p0 across AB and p1 across AC;
    // their flagged neighbours s0 (beyond p0) and s1 (beyond p1) share an
    // edge. The free edges of s0 and s1 are the widths: p0's side is wider
    // here although the gap's own edges say the opposite.
    HandTriangulation hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(4, 0);
    const int c = hand.node(0, 7);
    const int d = hand.node(-1, -2);
    const int e = hand.node(-2, 3);
    TriTopoPolygon* gap = hand.triangle(a, b, c, false, kMarkGap);
    TriTopoPolygon* p0 = hand.triangle(a, b, d, false, kMarkFirst);
    TriTopoPolygon* p1 = hand.triangle(a, c, e, false, kMarkFirst);
    // s0 = (A, D, F) beyond p0 across AD, s1 = (A, E, F) beyond p1 across
    // AE; they share AF. The free edge of s0 (DF) is long, of s1 (EF) short.
    const int f = hand.node(-12, 0);
    TriTopoPolygon* s0 = hand.triangle(a, d, f, true, 0);
    TriTopoPolygon* s1 = hand.triangle(a, e, f, true, 0);
    ASSERT_EQ(s0->getNeighborPolygonSize(), 2u);
    ASSERT_EQ(s1->getNeighborPolygonSize(), 2u);
    CartoKernel::TriangleOrder order;
    order.assign(hand.topology()->getTriTopoPolygons());
    TriangleList first;
    TriangleList neighbors;
    TriangleList restored;
    SkeletonShared::sortSpecialTriangles(*hand.topology(), true, first, neighbors, restored);
    // |DF| = sqrt(125) > |EF| = sqrt(109): p0 goes back, p1 stays out.
    SkeletonShared::restoreSpecialFirstTriangles(first, neighbors, restored, 0, order);
    EXPECT_TRUE(p0->getFlag());
    EXPECT_FALSE(p1->getFlag());
    EXPECT_EQ(gap->getType() & kMarkGap, 0);
}

TEST(SkeletonRestoreSpecialFirstTriangles, NothingHappensWithoutGapsOrFirstTriangles)
{
    HandTriangulation hand;
    const int a = hand.node(0, 0);
    const int b = hand.node(4, 0);
    const int c = hand.node(0, 4);
    TriTopoPolygon* gap = hand.triangle(a, b, c, false, kMarkGap);
    CartoKernel::TriangleOrder order;
    order.assign(hand.topology()->getTriTopoPolygons());
    TriangleList first;
    TriangleList neighbors;
    neighbors.push_back(gap);
    TriangleList restored;
    SkeletonShared::restoreSpecialFirstTriangles(first, neighbors, restored, 5, order);
    EXPECT_EQ(gap->getType(), kMarkGap);
    EXPECT_EQ(neighbors.size(), 1u);
}

// A needle leaf (edges 1, 100.5, 100.6) beside a flagged neighbour across
// its long edge whose area is a given multiple of the leaf's.
TEST(SkeletonUnflagThinEndTriangles, NeedleLeafGoesOnlyBesideAMuchLargerNeighbour)
{
    const struct {
        double areaFactor;
        bool unflagged;
    } cases[] = {{40, true}, {20, false}, {31, true}, {29, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.areaFactor);
        HandTriangulation hand;
        const double x = (1.0 - (100.6 * 100.6 - 100.5 * 100.5)) / 2.0;
        const double y = std::sqrt(100.5 * 100.5 - x * x);
        const int p = hand.node(0, 0);
        const int q = hand.node(1, 0);
        const int r = hand.node(x, y);
        TriTopoPolygon* leaf = hand.triangle(p, q, r, true, 0);
        // The neighbour's apex lies beyond PR, away from Q, at the height
        // that gives it the wanted area.
        const double length = 100.5;
        const double height = 2.0 * c.areaFactor * leaf->getArea() / length;
        const double nx = -y / length;
        const double ny = x / length;
        const int s = hand.node(x / 2 + nx * height, y / 2 + ny * height);
        TriTopoPolygon* big = hand.triangle(p, r, s, true, 0);
        ASSERT_NEAR(big->getArea() / leaf->getArea(), c.areaFactor, 1e-6);
        SkeletonShared::unflagThinEndTriangles(hand.topology()->getFlagedTriTopoPolygons(true), 100.0, 30.0);
        EXPECT_EQ(leaf->getFlag(), !c.unflagged);
        EXPECT_TRUE(big->getFlag());
    }
}

TEST(SkeletonMarkRestrictGeometryArcs, MarkIsThePositionAndALaterGeometryOverwrites)
{
    Algorithm::Topology* topology = Algorithm::Topology::createTopology();
    topology->setFuzzyTolerance(1e-3);
    SkeletonTest::OwnedGeometry left(SkeletonTest::makeLine({{0, 0}, {10, 0}}));
    SkeletonTest::OwnedGeometry right(SkeletonTest::makeLine({{20, 10}, {30, 10}}));
    topology->addGeometry(left.get(), 0, 0, 0, -1);
    topology->addGeometry(right.get(), 1, 0, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    ASSERT_EQ(topology->getTopoArcsSize(), 2u);

    SkeletonShared::GeometryList restricts;
    restricts.push_back(SkeletonTest::makePolygon({{4, -1}, {6, -1}, {6, 1}, {4, 1}}).release());
    restricts.push_back(SkeletonTest::makePolygon({{8, -1}, {25, -1}, {25, 11}, {8, 11}}).release());
    restricts.push_back(SkeletonTest::makePolygon({{50, 50}, {51, 50}, {51, 51}}).release());
    SkeletonShared::markRestrictGeometryArcs(topology, restricts);
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        // Both arcs meet the second geometry, which came after the first.
        EXPECT_EQ(arc->getAttribute(), 2u);
    }
    SkeletonShared::destroyGeometries(restricts);
    restricts.push_back(SkeletonTest::makePolygon({{4, -1}, {6, -1}, {6, 1}, {4, 1}}).release());
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        arc->setAttribute(0);
    SkeletonShared::markRestrictGeometryArcs(topology, restricts);
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        EXPECT_EQ(arc->getAttribute(), arc->getLineString()->getPoint(0).getY() == 0 ? 1u : 0u);
    SkeletonShared::destroyGeometries(restricts);
    Algorithm::Topology::destroyTopology(topology);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
