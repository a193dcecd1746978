/*
 * Builds small road networks from literal coordinates and checks how TopoHelper classifies arcs
 * and follows a road from one arc into the next. Roads go in through buildRoads with a feature id,
 * and the tests find the arcs again by that id, so results can be compared as ids instead of
 * pointers. Where an arc's direction or the order of a result is not part of the check, the test
 * looks up the end at the junction or sorts the ids first.
 */
#include <ArcCalc/TopoHelper.h>

#include "support/RoadTopology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ArcCalcTest {
namespace {

using Vel::ArcCalc::TopoHelper;

// An angle in radians, about 5.7 degrees: the slight bends used below, near 0.05, count as
// continuing, and a right angle does not.
const double kTol = 0.1;

TEST(TopoArcTypeTest, ClassesBySpokeCounts)
{
    // The ring closes on a node that no other road touches, which makes it IslandPure.
    TopologyPtr pure = buildRoads({{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1}});
    // The second road meets the ring at its closing point. That turns the ring into IslandLink,
    // while the road itself has a free end at (-10, 0) and is Broken.
    TopologyPtr link = buildRoads({{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1}, {{{0, 0}, {-10, 0}}, 2}});
    // Road 2 has a neighbour at both ends and is Main; roads 1 and 3 have one free end and are
    // Broken.
    TopologyPtr chain = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{10, 0}, {20, 0}}, 2}, {{{20, 0}, {30, 0}}, 3}});
    TopologyPtr single = buildRoads({{{{0, 0}, {10, 0}}, 1}});
    struct Case {
        Topology* topology;
        int id;
        TopoHelper::TopoArcType type;
    } cases[] = {
        {pure.get(), 1, TopoHelper::IslandPure}, {link.get(), 1, TopoHelper::IslandLink},
        {link.get(), 2, TopoHelper::Broken},     {chain.get(), 1, TopoHelper::Broken},
        {chain.get(), 2, TopoHelper::Main},      {chain.get(), 3, TopoHelper::Broken},
        {single.get(), 1, TopoHelper::Alone},
    };
    for (const Case& c : cases) {
        TopoArc* arc = arcOf(*c.topology, c.id);
        ASSERT_NE(nullptr, arc) << c.id;
        EXPECT_EQ(c.type, TopoHelper::GetTopoArcType(arc)) << "arc " << c.id;
    }
}

TEST(ExtendTopoArcTest, EqualContinuationsGoToTheEarlierSpoke)
{
    // Two branches bend off the road's end by the same angle.
    TopologyPtr t = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{10, 0}, {20, 0.5}}, 2}, {{{10, 0}, {20, -0.5}}, 3},
                                {{{10, 0}, {10, 10}}, 4}});
    TopoArc* road = arcOf(*t, 1);
    ASSERT_NE(nullptr, road);
    // The junction end is worked out from the coordinates, so the checks below hold whichever way
    // the arc is stored.
    const bool atStart = road->getStartPoint() == Point(10, 0);
    TopoNode* node = atStart ? road->getStartNode() : road->getEndNode();
    // Roads 2 and 3 both bend by atan(0.5 / 10), about 0.05, so the angle cannot decide between
    // them. The expected winner is whichever comes first in the node's own spoke order.
    TopoArc* first = nullptr;
    for (TopoArc* spoke : node->getArcSpokes())
        if (first == nullptr && (spoke->getID() == 2 || spoke->getID() == 3))
            first = spoke;
    EXPECT_EQ(first, TopoHelper::GetBestExtendTopoArc(road, atStart, kTol));
    std::vector<int> ids = idsOf(TopoHelper::GetExtendTopoArcs(road, atStart, kTol));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{2, 3}), ids);
    // The far end at (0, 0) has no other road, so there is nothing to continue into.
    EXPECT_EQ(nullptr, TopoHelper::GetBestExtendTopoArc(road, !atStart, kTol));
    EXPECT_EQ(atStart ? TopoHelper::AtStart : TopoHelper::AtEnd, TopoHelper::GetExtentionType(road, kTol));
    // Road 4 leaves the junction at a right angle to road 1 and within 3 degrees of one to roads 2
    // and 3, far outside the tolerance.
    EXPECT_EQ(TopoHelper::AtNone, TopoHelper::GetExtentionType(arcOf(*t, 4), kTol));
}

TEST(StrokeTest, RingChainAndLoneArc)
{
    // A regular octagon of eight arcs, each bending 45 degrees: with a
    // tolerance above that every arc continues its neighbours.
    std::vector<Road> octagon;
    // 45 degrees is 0.785 in radians, which lies between the tolerances 0.8 and 0.7 used below.
    const double step = 3.14159265358979323846 / 4;
    for (int k = 0; k < 8; ++k)
        octagon.push_back({{{10 * std::cos(k * step), 10 * std::sin(k * step)},
                            {10 * std::cos((k + 1) * step), 10 * std::sin((k + 1) * step)}},
                           k + 1});
    TopologyPtr ring = buildRoads(octagon);
    ASSERT_EQ(8u, ring->getTopoArcsSize());
    TopoArc* start = arcOf(*ring, 3);
    std::vector<int> ids = idsOf(TopoHelper::GetBestExtendTopoArcs(start, 0.8));
    // The size is checked as well as the ids: the walk has to stop when it comes round to its
    // first arc, without listing it again.
    ASSERT_EQ(8u, ids.size());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), ids);
    LinePtr closed(TopoHelper::GetBestExtendPolyline(start, 0.8));
    ASSERT_NE(nullptr, closed);
    // Each side is a chord of 2 * 10 * sin(22.5 degrees), about 7.654, so the closed line measures
    // about 61.23.
    EXPECT_NEAR(8 * 2 * 10 * std::sin(step / 2), closed->getLength(), 1e-9);
    // Below 45 degrees nothing continues.
    EXPECT_EQ((std::vector<int>{3}), idsOf(TopoHelper::GetBestExtendTopoArcs(start, 0.7)));

    // A straight chain comes out in order from one far end to the other.
    TopologyPtr chain = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{20, 0}, {10, 0}}, 2}, {{{20, 0}, {30, 0}}, 3},
                                    {{{10, 0}, {10, 5}}, 4}});
    std::vector<int> order = idsOf(TopoHelper::GetBestExtendTopoArcs(arcOf(*chain, 2), kTol));
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(2, order[1]);
    // The ends must be roads 1 and 3, in either order, since the stroke may start from either far
    // end.
    EXPECT_EQ(4, order[0] + order[2]);
    LinePtr joined(TopoHelper::GetBestExtendPolyline(arcOf(*chain, 2), kTol));
    ASSERT_NE(nullptr, joined);
    // Road 2 is drawn against its neighbours. A join that ignored this would add connecting
    // segments and come out longer than 30.
    EXPECT_DOUBLE_EQ(30, joined->getLength());

    // An arc without continuation: itself, and a copy of its line.
    TopologyPtr lone = buildRoads({{{{0, 0}, {5, 5}, {10, 0}}, 1}});
    TopoArc* arc = arcOf(*lone, 1);
    EXPECT_EQ((std::vector<int>{1}), idsOf(TopoHelper::GetBestExtendTopoArcs(arc, kTol)));
    LinePtr copy(TopoHelper::GetBestExtendPolyline(arc, kTol));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(arc->getLineString(), copy.get());
    ASSERT_EQ(arc->getPointsCount(), copy->getPointsCount());
    for (std::size_t i = 0; i < copy->getPointsCount(); ++i)
        EXPECT_EQ(arc->getPoint(i), copy->getPoint(i));
}

TEST(EffectExtentionTest, ThroughRoadAtJunction)
{
    // A stem meets a straight road at (0,0); at (10,0) the road goes on,
    // and in the second network a second road also continues it there.
    const std::vector<Road> base = {{{{-10, 0}, {0, 0}}, 1}, {{{0, 0}, {10, 0}}, 2}, {{{0, 0}, {0, -10}}, 3},
                                    {{{10, 0}, {20, 0}}, 4}};
    std::vector<Road> forked = base;
    // Seen from road 4, this road leaves (10, 0) westward, off the straight line by atan(0.9 /
    // 20), about 0.045, so it continues road 4 just as road 2 does.
    forked.push_back({{{10, 0}, {-10, 0.9}}, 5});
    TopologyPtr plain = buildRoads(base);
    TopologyPtr fork = buildRoads(forked);
    struct Case {
        Topology* topology;
        int id;
        TopoHelper::ExtentionType effect;
    } cases[] = {
        {plain.get(), 1, TopoHelper::AtEnd},  {plain.get(), 2, TopoHelper::AtBoth},
        {plain.get(), 3, TopoHelper::AtNone}, {fork.get(), 2, TopoHelper::AtStart},
        {fork.get(), 4, TopoHelper::AtStart},
    };
    // Without road 2, road 4 has no continuation at (10, 0) in the plain network, so road 2 counts
    // at both ends. In the fork road 5 still continues road 4 there, which leaves road 2 just its
    // start.
    for (const Case& c : cases) {
        TopoArc* arc = arcOf(*c.topology, c.id);
        ASSERT_NE(nullptr, arc) << c.id;
        EXPECT_EQ(c.effect, TopoHelper::EffectExtentionAfterDeleteTopoArc(arc, kTol)) << c.id;
    }
}

TEST(NeighborTreeArcsTest, OtherDanglesAtTheNode)
{
    // Three dangles hang at (0,0) on a road that is part of a loop.
    TopologyPtr t = buildRoads({{{{-10, 0}, {0, 0}}, 1}, {{{0, 0}, {10, 0}}, 2},
                                {{{10, 0}, {10, -10}, {-10, -10}, {-10, 0}}, 3}, {{{0, 0}, {-5, 5}}, 4},
                                {{{0, 0}, {0, 5}}, 5}, {{{5, 5}, {0, 0}}, 6}});
    TopoArc* dangle = arcOf(*t, 5);
    std::vector<int> expected;
    TopoNode* node = dangle->getStartPoint() == Point(0, 0) ? dangle->getStartNode() : dangle->getEndNode();
    // Collected in spoke order, because the result for road 5 is compared unsorted. Roads 1 and 2
    // also touch the node but belong to the loop closed by road 3, so they are no dangles.
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke->getID() == 4 || spoke->getID() == 6)
            expected.push_back(spoke->getID());
    // Keeps the comparison below from passing on two empty lists.
    EXPECT_EQ(2u, expected.size());
    EXPECT_EQ(expected, idsOf(TopoHelper::GetNeighborTopoTreeArcs(dangle)));
    // Seen from an arc whose dangling end is its end node: the same node.
    std::vector<int> fromSix = idsOf(TopoHelper::GetNeighborTopoTreeArcs(arcOf(*t, 6)));
    std::sort(fromSix.begin(), fromSix.end());
    EXPECT_EQ((std::vector<int>{4, 5}), fromSix);
}

} // namespace
} // namespace ArcCalcTest
