// Strokes merged across junctions and linked across staggered and facing
// T-junctions, on small hand-built networks.

#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace StrokeLinkCases {

using Algorithm::TopoArc;
using namespace TestSupport;

// The strokes as sets of arcs, whatever their order.
std::set<std::set<const TopoArc*> > strokeSets(const RoadStrokeBuilding::StrokeList& strokes)
{
    std::set<std::set<const TopoArc*> > out;
    for (const RoadArcList& stroke : strokes)
        out.insert(std::set<const TopoArc*>(stroke.begin(), stroke.end()));
    return out;
}

// ---- Merging across junctions -------------------------------------------------

TEST(RoadStrokeMergeTest, OneStrokeIsLeftAsItIs)
{
    // A chain is one stroke: the merge changes no name and no shared list.
    for (unsigned char strategy : {0x2, 0x3}) {
        RoadNet net;
        TopoArc* a = net.add({{0, 0}, {10, 0}});
        TopoArc* b = net.add({{10, 0}, {20, 0}});
        b->getSharedNameIDs().push_back(4);
        b->getSharedNameIDs().push_back(77);
        BuildingPtr building = builderOn(net.topology());
        building->setStrategyMode(strategy);
        building->setResetStartNameID(30);
        ASSERT_TRUE(building->process());
        ASSERT_EQ(building->getStrokeResult().size(), 1u);
        EXPECT_EQ(a->getNameID(), 30) << int(strategy);
        EXPECT_EQ(b->getNameID(), 30) << int(strategy);
        EXPECT_TRUE(a->getSharedNameIDs().empty());
        EXPECT_EQ(ints(b->getSharedNameIDs()), (std::vector<int>{4, 77, 0, 30})) << int(strategy);
    }
}

TEST(RoadStrokeMergeTest, PerEntityStrokesMeetingEndToEndBecomeOne)
{
    // Three features: a long arc from a dangling end, a short one after it
    // at a node of two arcs, and a road of its own. Each feature grows its
    // own stroke; the merge visits the longest first, finds nothing at its
    // dangling start, then takes the short stroke in at its end.
    RoadNet net;
    TopoArc* a = net.add({{0, 0}, {30, 0}}, 1);
    TopoArc* b = net.add({{30, 0}, {40, 0}}, 2);
    TopoArc* c = net.add({{0, 50}, {20, 50}}, 3);
    BuildingPtr building = builderOn(net.topology());
    building->setStrategyMode(0x4);
    building->setResetStartNameID(100);
    ASSERT_TRUE(building->process()) << building->getErrorMessage();
    const auto& strokes = building->getStrokeResult();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(arcs(strokes[0]), arcs({a, b}));
    EXPECT_EQ(arcs(strokes[1]), arcs({c}));
    EXPECT_EQ(a->getNameID(), 100);
    EXPECT_EQ(b->getNameID(), 100);
    EXPECT_EQ(c->getNameID(), 101);
    // The per-entity pass ends with every arc of the run.
    EXPECT_EQ(building->getTopoArcs().size(), 3u);
}

TEST(RoadStrokeMergeTest, ChainOfFeaturesMergesPassAfterPass)
{
    // Six features, one arc each, end to end through nodes of two arcs,
    // of lengths that put no two neighbours next to each other in the
    // importance order: the merges go on pass after pass until one stroke
    // holds them all, each once. A road beside them at a T stays apart.
    RoadNet net;
    const double lengths[] = {35, 10, 50, 5, 25, 40};
    double x = 0;
    std::vector<TopoArc*> chain;
    for (int i = 0; i < 6; ++i) {
        chain.push_back(net.add({{x, 0}, {x + lengths[i], 0}}, i + 1));
        x += lengths[i];
    }
    TopoArc* side = net.add({{35, 0}, {35, 30}}, 9);
    BuildingPtr building = builderOn(net.topology());
    building->setStrategyMode(0x4);
    building->setResetStartNameID(7);
    ASSERT_TRUE(building->process());
    const auto sets = strokeSets(building->getStrokeResult());
    const std::set<const TopoArc*> all(chain.begin(), chain.end());
    EXPECT_EQ(sets, (std::set<std::set<const TopoArc*> >{all, {side}}));
    for (const RoadArcList& stroke : building->getStrokeResult())
        EXPECT_EQ(std::set<const TopoArc*>(stroke.begin(), stroke.end()).size(), stroke.size());
    for (const TopoArc* arc : chain)
        EXPECT_EQ(arc->getNameID(), chain[0]->getNameID());
    EXPECT_NE(side->getNameID(), chain[0]->getNameID());
}

TEST(RoadStrokeMergeTest, StrokeEndingAtATThroughWhichAnotherPassesStaysApart)
{
    // Y runs straight through the T at the origin and ends at a junction
    // with W at (10, 0); X ends at the T. X's end arc continues into Y
    // (the angle limit lets a right angle through), but Y has no end at
    // the origin.
    RoadNet net;
    TopoArc* y1 = net.add({{-10, 0}, {0, 0}});
    TopoArc* y2 = net.add({{0, 0}, {10, 0}});
    TopoArc* x = net.add({{0, 0}, {0, 10}});
    TopoArc* w1 = net.add({{10, 0}, {5, -10}});
    TopoArc* w2 = net.add({{10, 0}, {5, 10}});
    std::set<std::set<const TopoArc*> > apart;
    for (unsigned char strategy : {0x2, 0x3}) {
        for (TopoArc* arc : net.topology()->getTopoArcs())
            arc->setNameID(-1);
        BuildingPtr building = builderOn(net.topology());
        building->setStrategyMode(strategy);
        building->setLinkMode(0);
        building->setAngleEpsilon(1.6);
        ASSERT_TRUE(building->process());
        const auto sets = strokeSets(building->getStrokeResult());
        EXPECT_EQ(sets, (std::set<std::set<const TopoArc*> >{{y1, y2}, {x}, {w1, w2}})) << int(strategy);
        EXPECT_NE(x->getNameID(), y1->getNameID());
        EXPECT_EQ(y1->getNameID(), y2->getNameID());
    }
}

TEST(RoadStrokeMergeTest, ArcOfTwoStrokesKeepsOnlyTheLastNumbering)
{
    // Features A (a1, s) and B (s, b1) share s: the per-entity pass gives
    // two strokes holding s, numbers them, merges (nothing joins) and
    // numbers them again. s keeps one pair per stroke of the last
    // numbering, none of the first.
    RoadNet net;
    TopoArc* a1 = net.add({{0, 0}, {10, 0}}, 0);
    TopoArc* s = net.add({{10, 0}, {20, 0}}, 0);
    s->getCommonFIDs().push_back(0);
    s->getCommonFIDs().push_back(1);
    TopoArc* b1 = net.add({{20, 0}, {20, 10}}, 1);
    BuildingPtr building = builderOn(net.topology());
    building->setStrategyMode(0x4);
    building->setResetStartNameID(40);
    ASSERT_TRUE(building->process());
    const auto sets = strokeSets(building->getStrokeResult());
    EXPECT_EQ(sets, (std::set<std::set<const TopoArc*> >{{a1, s}, {s, b1}}));
    const std::vector<int> shared = ints(s->getSharedNameIDs());
    ASSERT_EQ(shared.size(), 4u);
    EXPECT_EQ(std::set<int>({shared[1], shared[3]}), (std::set<int>{40, 41}));
    EXPECT_EQ(shared[0], 0);
    EXPECT_EQ(shared[2], 0);
    EXPECT_TRUE(a1->getSharedNameIDs().empty());
    EXPECT_TRUE(b1->getSharedNameIDs().empty());
    EXPECT_NE(a1->getNameID(), b1->getNameID());
}

TEST(RoadStrokeMergeTest, StrokeNamedByItsSharedFirstArcKeepsItsArcs)
{
    // x, made first, is shared by features A (x, a1) and B (x, b1): it
    // carries B's stroke number and is the first arc of both strokes, so
    // A's stroke is found under B's number. At its end (0, 0) x continues
    // into b1, of that number: taking "that stroke" in would append A's
    // stroke to itself and drop it, a1 with it.
    RoadNet net;
    TopoArc* x = net.add({{0, 0}, {10, 0}}, 0);
    x->getCommonFIDs().push_back(0);
    x->getCommonFIDs().push_back(1);
    TopoArc* a1 = net.add({{10, 0}, {20, 0}}, 0);
    TopoArc* b1 = net.add({{0, 0}, {-10, 0}}, 1);
    BuildingPtr building = builderOn(net.topology());
    building->setStrategyMode(0x4);
    ASSERT_TRUE(building->process());
    EXPECT_EQ(strokeSets(building->getStrokeResult()), (std::set<std::set<const TopoArc*> >{{x, a1}, {x, b1}}));
    EXPECT_NE(a1->getNameID(), b1->getNameID());
}

// ---- T-node links -------------------------------------------------------------

// A main road m1 - k - m2 along y = 0 with the connector k from S (0, 0)
// to E (10, 0); a side road leaves S northwards and one leaves E (south
// unless told otherwise).
struct Staggered {
    RoadNet net;
    TopoArc* m1;
    TopoArc* k;
    TopoArc* m2;
    TopoArc* atS;
    TopoArc* atE;

    explicit Staggered(const std::vector<XY>& connector = {{0, 0}, {10, 0}}, XY endOfSide = XY(10, -40))
    {
        m1 = net.add({{-50, 0}, {0, 0}});
        k = net.add(connector);
        m2 = net.add({{10, 0}, {60, 0}});
        atS = net.add({{0, 0}, {0, 40}});
        atE = net.add({{10, 0}, endOfSide});
    }
    bool sidesLinked() const { return atS->getNameID() == atE->getNameID(); }
};

BuildingPtr linking(Algorithm::Topology* topology, double connector, double distance, double angle)
{
    BuildingPtr building = builderOn(topology);
    building->setLinkMode(0);
    building->setLinkStrokeEpsilon(connector);
    building->setLinkStrokeDistanceEpsilon(distance);
    building->setHLinkAngleEpsilon(angle);
    return building;
}

TEST(RoadStrokeLinkTest, StaggeredSideRoadsLinkAcrossAConnector)
{
    struct Case {
        const char* what;
        std::vector<XY> connector;
        XY endOfSide;
        double limit;
        double angle;
        bool linked;
    };
    const double pi = 3.14159265358979323846;
    const Case cases[] = {
        {"default distances", {{0, 0}, {10, 0}}, {10, -40}, 0.0, 0.0, false},
        {"connector exactly the limit", {{0, 0}, {10, 0}}, {10, -40}, 10.0, 0.0, true},
        {"connector over the limit", {{0, 0}, {10, 0}}, {10, -40}, 9.99, 0.0, false},
        {"short chord, longer length", {{0, 0}, {5, 3}, {10, 0}}, {10, -40}, 10.0, 0.0, false},
        {"bent connector within its length", {{0, 0}, {5, 3}, {10, 0}}, {10, -40}, 11.7, 0.0, true},
        {"side arcs not exactly opposite, angle 0", {{0, 0}, {10, 0}}, {11, -40}, 10.0, 0.0, false},
        {"side arcs not exactly opposite, angle 0.05", {{0, 0}, {10, 0}}, {11, -40}, 10.0, 0.05, true},
        {"side arcs on one side", {{0, 0}, {10, 0}}, {10, 40}, 10.0, pi, false},
    };
    for (const Case& c : cases) {
        Staggered road(c.connector, c.endOfSide);
        BuildingPtr building = linking(road.net.topology(), c.limit, 0.0, c.angle);
        ASSERT_TRUE(building->process()) << c.what;
        ASSERT_EQ(building->getStrokeResult().size(), 3u) << c.what;
        EXPECT_EQ(road.sidesLinked(), c.linked) << c.what;
        EXPECT_EQ(road.m1->getNameID(), road.k->getNameID()) << c.what;
        EXPECT_NE(road.m1->getNameID(), road.atS->getNameID()) << c.what;
        if (c.linked) {
            EXPECT_EQ(road.atS->getNameID(), std::min(road.atS->getNameID(), road.atE->getNameID())) << c.what;
        }
    }
}

TEST(RoadStrokeLinkTest, OfTwoConnectorsAtOneJunctionTheShorterLinks)
{
    // Side roads A (north at x = 0), B (south at x = first) and C (north
    // at x = first + second) along one main road: either connector would
    // link, but they share B's junction.
    for (bool firstShorter : {true, false}) {
        const double first = firstShorter ? 10 : 12;
        const double second = firstShorter ? 12 : 10;
        const double c = first + second;
        RoadNet net;
        net.add({{-50, 0}, {0, 0}});
        net.add({{0, 0}, {first, 0}});
        net.add({{first, 0}, {c, 0}});
        net.add({{c, 0}, {c + 50, 0}});
        TopoArc* a = net.add({{0, 0}, {0, 40}});
        TopoArc* b = net.add({{first, 0}, {first, -40}});
        TopoArc* cc = net.add({{c, 0}, {c, 40}});
        BuildingPtr building = linking(net.topology(), 12.0, 0.0, 0.0);
        ASSERT_TRUE(building->process());
        EXPECT_EQ(a->getNameID() == b->getNameID(), firstShorter) << firstShorter;
        EXPECT_EQ(b->getNameID() == cc->getNameID(), !firstShorter) << firstShorter;
        EXPECT_NE(a->getNameID(), cc->getNameID());
    }
}

TEST(RoadStrokeLinkTest, ChainedLinksGiveTheSmallestNameToAllThreeStrokes)
{
    // X links to Y across a connector on the road at y = 0, Y to Z across
    // one on the road at y = -100.
    RoadNet net;
    TopoArc* r1[] = {net.add({{-50, 0}, {0, 0}}), net.add({{0, 0}, {10, 0}}), net.add({{10, 0}, {60, 0}})};
    TopoArc* r2[] = {net.add({{-50, -100}, {10, -100}}), net.add({{10, -100}, {20, -100}}),
                     net.add({{20, -100}, {60, -100}})};
    TopoArc* x = net.add({{0, 0}, {0, 50}});
    TopoArc* y = net.add({{10, 0}, {10, -100}});
    TopoArc* z = net.add({{20, -100}, {20, -150}});
    BuildingPtr building = linking(net.topology(), 10.0, 0.0, 0.0);
    building->setResetStartNameID(5);
    ASSERT_TRUE(building->process());
    ASSERT_EQ(building->getStrokeResult().size(), 5u);
    std::set<int> before;
    for (const RoadArcList& stroke : building->getStrokeResult())
        for (const TopoArc* arc : stroke)
            if (arc == x || arc == y || arc == z)
                before.insert(static_cast<int>(&stroke - &building->getStrokeResult()[0]) + 5);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(x->getNameID(), *before.begin());
    EXPECT_EQ(y->getNameID(), *before.begin());
    EXPECT_EQ(z->getNameID(), *before.begin());
    EXPECT_EQ(r1[0]->getNameID(), r1[2]->getNameID());
    EXPECT_NE(r1[0]->getNameID(), r2[0]->getNameID());
    EXPECT_NE(r1[0]->getNameID(), x->getNameID());
    EXPECT_NE(r2[1]->getNameID(), x->getNameID());
}

// ---- H-node links -------------------------------------------------------------

// Link mode 13 continues arcs of one feature whatever the angle and others
// only nearly straight; with the mutual test a branch never joins a road of
// one feature that turns at its junction.
BuildingPtr hLinking(Algorithm::Topology* topology, double distance, double angle)
{
    BuildingPtr building = builderOn(topology);
    building->setLinkMode(13);
    building->setStrategyMode(0x2);
    building->setAngleEpsilon(0.1);
    building->setLinkStrokeDistanceEpsilon(distance);
    building->setHLinkAngleEpsilon(angle);
    return building;
}

TEST(RoadStrokeLinkTest, BranchesFacingAcrossAnHLink)
{
    // Road 1 comes up to n (0, 0), turns east along s to m (10, 0) and goes
    // on north; branch b leaves n westwards, branch c leaves m eastwards
    // (or a little off).
    struct Case {
        const char* what;
        XY endOfC;
        double distance;
        double angle;
        bool linked;
    };
    const Case cases[] = {
        {"default distance", {60, 0}, 0.0, 0.0, false},
        {"junctions exactly the distance apart", {60, 0}, 10.0, 0.0, true},
        {"junctions farther apart", {60, 0}, 9.99, 0.0, false},
        {"branch a little off, angle 0", {60, 1}, 10.0, 0.0, false},
        {"branch a little off, angle 0.05", {60, 1}, 10.0, 0.05, true},
    };
    for (const Case& cs : cases) {
        RoadNet net;
        TopoArc* t = net.add({{0, -50}, {0, 0}}, 1);
        TopoArc* s = net.add({{0, 0}, {10, 0}}, 1);
        TopoArc* u = net.add({{10, 0}, {10, 50}}, 1);
        TopoArc* b = net.add({{-50, 0}, {0, 0}}, 2);
        TopoArc* c = net.add({{10, 0}, cs.endOfC}, 3);
        BuildingPtr building = hLinking(net.topology(), cs.distance, cs.angle);
        ASSERT_TRUE(building->process()) << cs.what;
        ASSERT_EQ(strokeSets(building->getStrokeResult()),
                  (std::set<std::set<const TopoArc*> >{{t, s, u}, {b}, {c}}))
            << cs.what;
        EXPECT_EQ(b->getNameID() == c->getNameID(), cs.linked) << cs.what;
        EXPECT_NE(s->getNameID(), b->getNameID()) << cs.what;
    }
}

TEST(RoadStrokeLinkTest, JunctionWithMostHPartnersLinksFirstToItsStraightest)
{
    // n (0, 0) has two partners on road 1, which comes in at m1 (10, 0),
    // turns back through n to m2 (10, 1) and leaves: m1 with branch c1 in
    // line with n's branch b, m2 with c2 a little off. m2, m1 and n are
    // made in that order, so a scan that took the first junction with a
    // partner would link m2 to n.
    RoadNet net;
    TopoArc* c2 = net.add({{10, 1}, {60, 1}}, 3);
    TopoArc* c1 = net.add({{10, 0}, {60, 0}}, 4);
    TopoArc* b = net.add({{-50, 0}, {0, 0}}, 2);
    net.add({{10, -50}, {10, 0}}, 1);
    net.add({{10, 0}, {0, 0}}, 1);
    net.add({{0, 0}, {10, 1}}, 1);
    net.add({{10, 1}, {10, 50}}, 1);
    BuildingPtr building = hLinking(net.topology(), 11.0, 0.15);
    ASSERT_TRUE(building->process());
    ASSERT_EQ(building->getStrokeResult().size(), 4u);
    EXPECT_EQ(b->getNameID(), c1->getNameID());
    EXPECT_NE(b->getNameID(), c2->getNameID());
}

TEST(RoadStrokeLinkTest, SecondHLinkOfABranchAlreadyLinkedIsNotRecorded)
{
    // Branch road b runs from n2 (-50, 0) to n1 (0, 0); an H at each end
    // faces c1 east of m1 (10, 0) and c2 west of m2 (-60, 0). n2 and n1
    // come first, so both links start from b: the second is dropped.
    RoadNet net;
    TopoArc* b = net.add({{-50, 0}, {0, 0}}, 2);
    net.add({{0, -50}, {0, 0}}, 1);
    net.add({{0, 0}, {10, 0}}, 1);
    net.add({{10, 0}, {10, 50}}, 1);
    TopoArc* c1 = net.add({{10, 0}, {60, 0}}, 3);
    net.add({{-50, -50}, {-50, 0}}, 5);
    net.add({{-50, 0}, {-60, 0}}, 5);
    net.add({{-60, 0}, {-60, 50}}, 5);
    TopoArc* c2 = net.add({{-60, 0}, {-110, 0}}, 6);
    BuildingPtr building = hLinking(net.topology(), 10.0, 0.0);
    ASSERT_TRUE(building->process());
    ASSERT_EQ(building->getStrokeResult().size(), 5u);
    const bool firstEnd = b->getNameID() == c1->getNameID();
    const bool secondEnd = b->getNameID() == c2->getNameID();
    EXPECT_TRUE(firstEnd != secondEnd) << firstEnd << secondEnd;
}

} // namespace StrokeLinkCases
} // namespace RefineKernel
} // namespace Vel
