// Strokes of the road network processor on small hand-built networks:
// chains and closed arcs, the ranking and its main-road nodes, and the
// growth rules of the angle-driven and class-driven link modes, and side
// roads given one name id across a jog (a short arc between two
// T-junctions) or a gap (two facing T-junctions no arc joins).

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "RoadNetworkTestSupport.h"

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using namespace TestSupport;

const double kPi = 3.14159265358979323846;

StrokeList run(Algorithm::Topology* topology, unsigned char mode, bool nameIDs = false)
{
    RoadNetworkProcessor processor;
    processor.setLineTopology(topology);
    processor.setLinkMode(mode);
    EXPECT_TRUE(processor.process(nameIDs)) << processor.getErrorMessage();
    StrokeList strokes;
    processor.getStrokeResult(strokes);
    return strokes;
}

std::set<const TopoArc*> strokeArcSet(const Stroke& stroke) { return std::set<const TopoArc*>(stroke.begin(), stroke.end()); }

void releaseAll(Geometries::GeoVectorT<Geometries::Geometry*>& geometries)
{
    for (Geometries::Geometry* g : geometries)
        Geometries::GeometryFactory::destoryGeometry(g);
    geometries.clear();
}

// ---- Chains without junctions and closed arcs ---------------------------

TEST(RoadNetworkProcessorTest, SingleChainIsOneStrokeInArcOrder)
{
    for (unsigned char mode : {0, 1, 13}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RoadNet net;
        // An L-shaped chain whose arcs are added out of path order; growth
        // from the first arc would list them a, d, b, c.
        TopoArc* a = net.add({{200, 0}, {200, 100}});
        TopoArc* b = net.add({{0, 0}, {100, 0}});
        TopoArc* c = net.add({{200, 100}, {200, 200}});
        TopoArc* d = net.add({{100, 0}, {200, 0}});
        const StrokeList strokes = run(net.topology(), mode);
        ASSERT_EQ(1u, strokes.size());
        EXPECT_EQ(arcs({a, b, c, d}), arcs(strokes[0]));
    }
}

TEST(RoadNetworkProcessorTest, ChainEndsAndClosedArcs)
{
    const std::vector<XY> ringAtOrigin = {{0, 0}, {-50, 50}, {-100, 0}, {-50, -50}, {0, 0}};
    {
        SCOPED_TRACE("three chain ends or more grow per arc");
        RoadNet net;
        TopoArc* a = net.add({{100, 0}, {200, 0}});
        TopoArc* c = net.add({{200, 0}, {300, 0}});
        TopoArc* b = net.add({{0, 0}, {100, 0}});
        TopoArc* g = net.add({{0, 500}, {100, 500}});
        const StrokeList strokes = run(net.topology(), 1);
        ASSERT_EQ(2u, strokes.size());
        EXPECT_EQ(arcs({a, b, c}), arcs(strokes[0]));
        EXPECT_EQ(arcs({g}), arcs(strokes[1]));
    }
    {
        SCOPED_TRACE("an isolated closed arc counts no chain end");
        RoadNet net;
        TopoArc* ring = net.add({{0, 500}, {50, 550}, {100, 500}, {50, 450}, {0, 500}});
        TopoArc* a = net.add({{100, 0}, {200, 0}});
        TopoArc* c = net.add({{200, 0}, {300, 0}});
        TopoArc* b = net.add({{0, 0}, {100, 0}});
        const StrokeList strokes = run(net.topology(), 1);
        ASSERT_EQ(2u, strokes.size());
        EXPECT_EQ(arcs({ring}), arcs(strokes[0]));
        // One chain: topology order, not growth order (a, b, c).
        EXPECT_EQ(arcs({a, c, b}), arcs(strokes[1]));
    }
    {
        SCOPED_TRACE("a closed arc at a node of two spokes counts one chain end");
        RoadNet net;
        TopoArc* stick = net.add({{0, 0}, {100, 0}});
        TopoArc* loopA = net.add(ringAtOrigin);
        TopoArc* loopB = net.add({{100, 0}, {150, 50}, {200, 0}, {150, -50}, {100, 0}});
        TopoArc* g = net.add({{0, 500}, {100, 500}});
        // Two loop ends and two free ends: growth per arc keeps the stick
        // and the far arc apart (two ends only would join them as one chain).
        const StrokeList strokes = run(net.topology(), 1);
        ASSERT_EQ(4u, strokes.size());
        EXPECT_TRUE(eachArcOnce(net.topology(), strokes));
        EXPECT_EQ(std::set<const TopoArc*>({loopA, loopB}), std::set<const TopoArc*>({strokes[0][0], strokes[1][0]}));
        EXPECT_EQ(arcs({stick}), arcs(strokes[2]));
        EXPECT_EQ(arcs({g}), arcs(strokes[3]));
    }
}

TEST(RoadNetworkProcessorTest, TopologiesOfOneArcOrNone)
{
    {
        SCOPED_TRACE("one open arc is a stroke of its own");
        RoadNet net;
        TopoArc* only = net.add({{0, 0}, {100, 0}});
        RoadNetworkProcessor processor;
        processor.setLineTopology(net.topology());
        ASSERT_TRUE(processor.process(true));
        ASSERT_EQ(1u, processor.getStrokes().size());
        EXPECT_EQ(arcs({only}), arcs(processor.getStrokes()[0]));
        EXPECT_EQ(0, only->getNameID());
        Geometries::GeoVectorT<Geometries::Geometry*> lines;
        processor.getStrokeResult(lines);
        ASSERT_EQ(1u, lines.size());
        EXPECT_DOUBLE_EQ(100.0, static_cast<Geometries::LineString*>(lines[0])->getLength());
        releaseAll(lines);
    }
    {
        SCOPED_TRACE("one closed arc");
        RoadNet net;
        TopoArc* ring = net.add({{0, 0}, {50, 50}, {100, 0}, {50, -50}, {0, 0}});
        const StrokeList strokes = run(net.topology(), 1);
        ASSERT_EQ(1u, strokes.size());
        EXPECT_EQ(arcs({ring}), arcs(strokes[0]));
    }
    {
        SCOPED_TRACE("an empty topology gives no stroke");
        RoadNet net;
        EXPECT_TRUE(run(net.topology(), 1).empty());
    }
}

TEST(RoadNetworkProcessorTest, RefusesWithoutTopology)
{
    RoadNetworkProcessor processor;
    processor.setLinkStrokeEpsilon(5.0);
    processor.setLinkStrokeDistanceEpsilon(5.0);
    EXPECT_FALSE(processor.process(false));
    EXPECT_NE(std::string::npos, processor.getErrorMessage().find("no line topology"));

    RoadNet net;
    net.add({{0, 0}, {100, 0}});
    processor.setLineTopology(net.topology());
    EXPECT_TRUE(processor.process(true));
    EXPECT_TRUE(processor.getErrorMessage().empty());
}

// ---- Junction networks -----------------------------------------------------

// A T junction at the origin: W from the west, E to the east with a kink
// near the node, N to the north.
struct KinkedT {
    RoadNet net;
    TopoArc* w = net.add({{-100, 0}, {0, 0}});
    TopoArc* e = net.add({{0, 0}, {1, 3}, {2, 0}, {100, 0}});
    TopoArc* n = net.add({{0, 0}, {0, 100}});
};

TEST(RoadNetworkProcessorTest, SimplifiedShapesFormStrokesAndLinesComeBack)
{
    for (double simplify : {0.0, 5.0}) {
        SCOPED_TRACE(simplify);
        KinkedT t;
        const std::vector<Geometries::Point> eBefore(t.e->getLineString()->getPoints().begin(),
                                                     t.e->getLineString()->getPoints().end());
        RoadNetworkProcessor processor;
        processor.setLineTopology(t.net.topology());
        processor.setCacAngleByRoadOrRiver(false);
        processor.setSimplifyEpsilon(simplify);
        ASSERT_TRUE(processor.process(false));
        const StrokeList& strokes = processor.getStrokes();
        EXPECT_TRUE(eachArcOnce(t.net.topology(), strokes));
        // The kink turns E away by more than the angle tolerance; simplified,
        // E goes on straight from W.
        if (simplify > 0.0)
            EXPECT_EQ(std::set<const TopoArc*>({t.w, t.e}), strokeArcSet(*strokeOf(strokes, t.w)));
        else
            EXPECT_EQ(arcs({t.w}), arcs(*strokeOf(strokes, t.w)));
        const std::vector<Geometries::Point> eAfter(t.e->getLineString()->getPoints().begin(),
                                                    t.e->getLineString()->getPoints().end());
        EXPECT_EQ(eBefore, eAfter);

        // One merged line per stroke, in stroke order, from the restored arcs.
        Geometries::GeoVectorT<Geometries::Geometry*> lines;
        processor.getStrokeResult(lines);
        ASSERT_EQ(strokes.size(), lines.size());
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            double length = 0.0;
            for (const TopoArc* arc : strokes[i])
                length += arc->getLineString()->getLength();
            ASSERT_EQ(2, lines[i]->getGeometryType());
            EXPECT_NEAR(length, static_cast<Geometries::LineString*>(lines[i])->getLength(), 1e-9);
        }
        releaseAll(lines);
    }
}

// A node that is a main-road node for W: W comes from the west, A leaves
// nearly straight on (0.1 rad off), B and C leave 0.5 and 0.75 rad off.
// In angle order round the node the arm opposite W is B, not A.
struct MainRoadCross {
    RoadNet net;
    TopoArc* w = net.add({{-100, 0}, {0, 0}});
    TopoArc* a = net.add({{0, 0}, polar(0, 0, 100, 0.1)});
    TopoArc* b = net.add({{0, 0}, polar(0, 0, 100, 0.5)});
    TopoArc* c = net.add({{0, 0}, polar(0, 0, 100, 0.75)});
};

TEST(RoadNetworkProcessorTest, ExtraStrokeListsOfLinkModeZero)
{
    for (unsigned char mode : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        MainRoadCross x;
        RoadNetworkProcessor processor;
        processor.setLineTopology(x.net.topology());
        processor.setLinkMode(mode);
        ASSERT_TRUE(processor.process(false));
        EXPECT_TRUE(eachArcOnce(x.net.topology(), processor.getStrokes()));
        Geometries::GeoVectorT<Geometries::Geometry*> main, multi, single;
        processor.getStrokeResult1(main);
        processor.getStrokeResult2(multi);
        processor.getStrokeResult3(single);
        if (mode == 0) {
            // The first pass seeds W alone (the only arc at a main-road
            // node); the second pass finds A and C on their own.
            // A copy takes the main-road nodes as its own list.
            RoadNetworkProcessor copy(processor);
            copy.reset();
            EXPECT_TRUE(copy.getMainRoadNodes().empty());
            ASSERT_EQ(1u, processor.getMainRoadNodes().size());
            EXPECT_EQ(x.net.nodeAt(0, 0), processor.getMainRoadNodes()[0]);
            ASSERT_EQ(1u, processor.getMainRoadStrokes().size());
            EXPECT_EQ(arcs({x.w, x.b}), arcs(processor.getMainRoadStrokes()[0]));
            EXPECT_TRUE(processor.getMultiArcStrokes().empty());
            ASSERT_EQ(2u, processor.getSingleArcStrokes().size());
            EXPECT_EQ(1u, main.size());
            EXPECT_EQ(0u, multi.size());
            EXPECT_EQ(2u, single.size());
        } else {
            EXPECT_TRUE(processor.getMainRoadStrokes().empty());
            EXPECT_TRUE(processor.getMultiArcStrokes().empty());
            EXPECT_TRUE(processor.getSingleArcStrokes().empty());
            EXPECT_EQ(0u, main.size() + multi.size() + single.size());
        }
        releaseAll(main);
        releaseAll(multi);
        releaseAll(single);
    }
}

TEST(RoadNetworkProcessorTest, NameIDsByStrokeAndRepeatedRuns)
{
    KinkedT t;
    TopoArc* ring = t.net.add({{0, 500}, {50, 550}, {100, 500}, {50, 450}, {0, 500}});
    RoadNetworkProcessor processor;
    processor.setLineTopology(t.net.topology());
    ASSERT_TRUE(processor.process(true));
    const StrokeList first = processor.getStrokes();
    EXPECT_TRUE(eachArcOnce(t.net.topology(), first));
    for (std::size_t i = 0; i < first.size(); ++i)
        for (const TopoArc* arc : first[i]) {
            EXPECT_EQ(static_cast<int>(i), arc->getNameID());
            EXPECT_TRUE(arc->getSharedNameIDs().empty());
        }

    // A copy holds its own lists: resetting it leaves the original alone.
    RoadNetworkProcessor copy(processor);
    EXPECT_EQ(first.size(), copy.getStrokes().size());
    copy.reset();
    EXPECT_TRUE(copy.getStrokes().empty());
    EXPECT_EQ(first.size(), processor.getStrokes().size());

    // Without reset every open arc is used already: only the closed arc
    // comes again.
    ASSERT_TRUE(processor.process(false));
    ASSERT_EQ(first.size() + 1, processor.getStrokes().size());
    EXPECT_EQ(arcs({ring}), arcs(processor.getStrokes().back()));
    processor.reset();
    ASSERT_TRUE(processor.process(false));
    EXPECT_EQ(first.size(), processor.getStrokes().size());
}

// ---- Ranking ---------------------------------------------------------------------

TEST(RoadNetworkProcessorTest, MainRoadNodes)
{
    struct Case {
        const char* what;
        std::vector<double> others;  // directions of the other spokes, radians from +x
        bool expected;
    };
    const Case cases[] = {
        {"three spokes never", {0.0, 0.05}, false},
        {"straight on with two spokes leaving close together", {0.0, 0.8, -0.85}, true},
        {"a right-angled crossing", {0.0, kPi / 2, -kPi / 2}, false},
        {"the two other spokes too far apart", {0.0, 0.3, -1.0}, false},
        {"not straight on", {0.2, 0.8, -0.85}, false},
        {"five spokes all far from the arc", {0.0, 0.5, -0.5, 0.9}, true},
        {"five spokes, one too near the arc", {0.0, 0.5, -0.5, 1.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadNet net;
        TopoArc* w = net.add({{-100, 0}, {0, 0}});
        for (double phi : c.others)
            net.add({{0, 0}, polar(0, 0, 100, phi)});
        RoadNetworkProcessor processor;
        EXPECT_EQ(c.expected, processor.isMainRoadTopoNode(w, net.nodeAt(0, 0)));
    }
}

TEST(RoadNetworkProcessorTest, RankingRecords)
{
    RoadNet net;
    // A main-road node for W at the origin.
    TopoArc* w = net.add({{-100, 0}, {0, 0}});
    TopoArc* e = net.add({{0, 0}, {100, 0}});
    net.add({{0, 0}, polar(0, 0, 100, 0.8)});
    net.add({{0, 0}, polar(0, 0, 100, -0.85)});
    // E runs on through a pseudo node into a T at (200, 0).
    TopoArc* e2 = net.add({{100, 0}, {150, 10}, {200, 0}});
    net.add({{200, 0}, {200, 100}});
    net.add({{200, 0}, {200, -100}});
    // A run from (200, 100) round and back to it, and a separate ring of
    // three arcs through pseudo nodes.
    net.add({{200, 100}, {250, 150}});
    net.add({{250, 150}, {200, 200}});
    net.add({{200, 200}, {200, 100}});
    net.add({{500, 0}, {600, 0}});
    net.add({{600, 0}, {550, 80}});
    net.add({{550, 80}, {500, 0}});

    RoadNetworkProcessor processor;
    processor.setLineTopology(net.topology());
    processor.setNodeNearByBuffer(10.0);
    ASSERT_TRUE(processor.process(false));
    EXPECT_TRUE(eachArcOnce(net.topology(), processor.getStrokes()));
    const auto& ranking = processor.getArcRanking();
    ASSERT_EQ(net.topology()->getTopoArcsSize(), ranking.size());
    ASSERT_EQ(1u, processor.getMainRoadNodes().size());
    EXPECT_EQ(net.nodeAt(0, 0), processor.getMainRoadNodes()[0]);
    for (const RoadNetworkProcessor::ArcRank& rank : ranking) {
        const TopoArc* arc = rank.arc;
        if (arc == w) {
            EXPECT_FALSE(rank.noMainRoadNode);
            EXPECT_TRUE(rank.endMainRoadNode);
            // W and the three other spokes of the node.
            EXPECT_EQ(4u, rank.nearArcCount);
            EXPECT_EQ(0.0, rank.weight);
        } else {
            EXPECT_TRUE(rank.noMainRoadNode);
            EXPECT_EQ(0u, rank.nearArcCount);
            EXPECT_GT(rank.weight, 0.0);
        }
        const std::size_t s = arc->getStartNode()->getArcSpokeSize();
        const std::size_t t = arc->getEndNode()->getArcSpokeSize();
        const double expected = (s == 2 || t == 2) ? CartoKernel::TopoArcDelete::cacLengthOfDangleArc(arc)
                                                   : arc->getLineString()->getLength();
        EXPECT_NEAR(expected, rank.length, 1e-9);
        if (arc == e || arc == e2) {
            EXPECT_NEAR(100.0 + e2->getLineString()->getLength(), rank.length, 1e-9);
        }
    }
    // Arcs at the main-road node seed first in the default order.
    EXPECT_EQ(w, ranking.front().arc);
}

// ---- Growth ---------------------------------------------------------------------

TEST(RoadNetworkProcessorTest, PseudoNodesAlwaysContinue)
{
    for (unsigned char mode : {0, 1, 5, 13}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RoadNet net;
        TopoArc* w = net.add({{-100, 0}, {0, 0}});
        TopoArc* e = net.add({{0, 0}, {100, 0}});
        TopoArc* n = net.add({{0, 0}, {0, 100}});
        // A right angle at a pseudo node.
        TopoArc* e2 = net.add({{100, 0}, {100, 100}});
        const StrokeList strokes = run(net.topology(), mode);
        EXPECT_TRUE(eachArcOnce(net.topology(), strokes));
        EXPECT_EQ(std::set<const TopoArc*>({w, e, e2}), strokeArcSet(*strokeOf(strokes, e)));
        EXPECT_EQ(arcs({n}), arcs(*strokeOf(strokes, n)));
    }
}

TEST(RoadNetworkProcessorTest, MainRoadNodeTakesTheOppositeArm)
{
    {
        SCOPED_TRACE("the opposite arm, whatever its angle");
        MainRoadCross x;
        const StrokeList strokes = run(x.net.topology(), 0);
        EXPECT_EQ(arcs({x.w, x.b}), arcs(*strokeOf(strokes, x.w)));
    }
    {
        SCOPED_TRACE("a used opposite arm ends the growth, also back at the seed's node");
        MainRoadCross x;
        // W's far end leads round through two pseudo nodes to B's far end,
        // so growing W from its start comes back to the node along B.
        TopoArc* loop = x.net.add({{-100, 0}, {-100, 200}, {87.758256189037, 200}, polar(0, 0, 100, 0.5)});
        const StrokeList strokes = run(x.net.topology(), 0);
        EXPECT_TRUE(eachArcOnce(x.net.topology(), strokes));
        EXPECT_EQ(arcs({x.w, loop, x.b}), arcs(*strokeOf(strokes, x.w)));
    }
}

TEST(RoadNetworkProcessorTest, LongRoadGrowsWithoutDeepRecursion)
{
    // A road of 40,000 arcs through pseudo nodes ending in a T: one walk
    // per arc on the call stack would overflow it.
    const int kArcs = 40000;
    RoadNet net;
    net.add({{0, 0}, {0, 100}});
    net.add({{0, 0}, {0, -100}});
    for (int i = 0; i < kArcs; ++i)
        net.add({{-10.0 * i, 0}, {-10.0 * i - 5, 1}, {-10.0 * (i + 1), 0}});
    for (unsigned char mode : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const StrokeList strokes = run(net.topology(), mode);
        EXPECT_TRUE(eachArcOnce(net.topology(), strokes));
        std::size_t longest = 0;
        for (const Stroke& stroke : strokes)
            longest = std::max(longest, stroke.size());
        EXPECT_EQ(static_cast<std::size_t>(kArcs), longest);
    }
}

TEST(RoadNetworkProcessorTest, MaximumAngleLinkingTakesTheLeastDeviatingSpoke)
{
    for (bool maxAngle : {false, true}) {
        SCOPED_TRACE(maxAngle);
        RoadNet net;
        TopoArc* w = net.add({{-150, 0}, {0, 0}});
        net.add({{0, 0}, polar(0, 0, 100, 1.4)});
        TopoArc* s = net.add({{0, 0}, polar(0, 0, 100, -1.2)});
        RoadNetworkProcessor processor;
        processor.setLineTopology(net.topology());
        processor.setLinkMode(0);
        processor.setResMaxAngleLink(maxAngle);
        ASSERT_TRUE(processor.process(false));
        EXPECT_TRUE(eachArcOnce(net.topology(), processor.getStrokes()));
        const Stroke* stroke = strokeOf(processor.getStrokes(), w);
        if (maxAngle)
            EXPECT_EQ(arcs({w, s}), arcs(*stroke));
        else
            EXPECT_EQ(arcs({w}), arcs(*stroke));
    }
}

TEST(RoadNetworkProcessorTest, NearlyStraightPairPrefersTheCrossingOverARightAngledT)
{
    // W comes from far west into a T node; two arms leave 0.02 and 0.05 rad
    // off straight. One ends in a four-spoke node, the other meets a T at
    // right angles as its stem.
    for (bool firstIntoCross : {true, false}) {
        SCOPED_TRACE(firstIntoCross);
        RoadNet net;
        TopoArc* w = net.add({{-1000, 0}, {0, 0}});
        const double phiCross = firstIntoCross ? 0.02 : -0.05;
        const double phiTee = firstIntoCross ? -0.05 : 0.02;
        const XY cross = polar(0, 0, 300, phiCross);
        const XY tee = polar(0, 0, 200, phiTee);
        TopoArc* toCross = net.add({{0, 0}, cross});
        TopoArc* toTee = net.add({{0, 0}, tee});
        net.add({cross, {cross.first + 50, cross.second}});
        net.add({cross, {cross.first, cross.second + 50}});
        net.add({cross, {cross.first, cross.second - 50}});
        net.add({tee, polar(tee.first, tee.second, 5, phiTee + kPi / 2)});
        net.add({tee, polar(tee.first, tee.second, 5, phiTee - kPi / 2)});
        const StrokeList strokes = run(net.topology(), 0);
        EXPECT_TRUE(eachArcOnce(net.topology(), strokes));
        const Stroke* stroke = strokeOf(strokes, w);
        // The stroke goes on straight through the four-spoke node.
        ASSERT_GE(stroke->size(), 2u);
        EXPECT_EQ(w, (*stroke)[0]);
        EXPECT_EQ(toCross, (*stroke)[1]);
        (void)toTee;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

// ---- Side roads linked across jogs and gaps -----------------------------------

namespace Vel {
namespace RefineKernel {
namespace ProcessorLinkCases {

using Algorithm::TopoArc;
using namespace TestSupport;

const double kPi = 3.14159265358979323846;

// Runs the processor on the arcs' own name ids (process(false)).
void linkNames(Algorithm::Topology* topology, double jog, double gap, double angle, bool strokes = false)
{
    RoadNetworkProcessor processor;
    processor.setLineTopology(topology);
    processor.setLinkStrokeEpsilon(jog);
    processor.setLinkStrokeDistanceEpsilon(gap);
    processor.setTLinkAngleEpsilon(angle);
    ASSERT_TRUE(processor.process(strokes)) << processor.getErrorMessage();
}

// The main road (name 1) along y = 0 with the short arc J from S (0, 0)
// to E (10, 0); side road A (name 2) leaves S northwards, B (name 3)
// leaves E.
struct Jog {
    RoadNet net;
    TopoArc* west;
    TopoArc* j;
    TopoArc* east;
    TopoArc* a;
    TopoArc* b;

    explicit Jog(XY endOfB = XY(10, -40), int westName = 1)
    {
        west = net.add({{-50, 0}, {0, 0}}, -1, 0, 0, westName);
        j = net.add({{0, 0}, {10, 0}}, -1, 0, 0, 1);
        east = net.add({{10, 0}, {60, 0}}, -1, 0, 0, 1);
        a = net.add({{0, 0}, {0, 40}}, -1, 0, 0, 2);
        b = net.add({{10, 0}, endOfB}, -1, 0, 0, 3);
    }
};

TEST(RoadNetworkLinkingTest, SideRoadsAcrossAJog)
{
    struct Case {
        const char* what;
        XY endOfB;
        int westName;
        double jog;
        double angle;
        int nameOfB;
    };
    const Case cases[] = {
        {"linking off", {10, -40}, 1, 0.0, 0.0, 3},
        {"short arc exactly the limit", {10, -40}, 1, 10.0, 0.0, 2},
        {"short arc over the limit", {10, -40}, 1, 9.9, 0.0, 3},
        {"two spokes of other names at S", {10, -40}, 7, 10.0, 0.0, 3},
        {"same side", {10, 40}, 1, 10.0, kPi, 3},
        {"not exactly opposite, angle 0", {11, -40}, 1, 10.0, 0.0, 3},
        {"not exactly opposite, angle 0.05", {11, -40}, 1, 10.0, 0.05, 2},
    };
    for (const Case& c : cases) {
        Jog road(c.endOfB, c.westName);
        linkNames(road.net.topology(), c.jog, 0.0, c.angle);
        EXPECT_EQ(road.b->getNameID(), c.nameOfB) << c.what;
        EXPECT_EQ(road.a->getNameID(), 2) << c.what;
        EXPECT_EQ(road.j->getNameID(), 1) << c.what;
        EXPECT_EQ(road.west->getNameID(), c.westName) << c.what;
    }
}

TEST(RoadNetworkLinkingTest, ChainedJogsGiveTheSmallestName)
{
    // X (1) links to Y (2) across a jog on the road at y = 0 (name 10), Y
    // to Z (3) across one on the road at y = -100 (name 11).
    RoadNet net;
    net.add({{-50, 0}, {0, 0}}, -1, 0, 0, 10);
    net.add({{0, 0}, {10, 0}}, -1, 0, 0, 10);
    net.add({{10, 0}, {60, 0}}, -1, 0, 0, 10);
    net.add({{-50, -100}, {10, -100}}, -1, 0, 0, 11);
    net.add({{10, -100}, {20, -100}}, -1, 0, 0, 11);
    net.add({{20, -100}, {60, -100}}, -1, 0, 0, 11);
    TopoArc* x = net.add({{0, 0}, {0, 50}}, -1, 0, 0, 3);
    TopoArc* y = net.add({{10, 0}, {10, -100}}, -1, 0, 0, 2);
    TopoArc* z = net.add({{20, -100}, {20, -150}}, -1, 0, 0, 1);
    linkNames(net.topology(), 10.0, 0.0, 0.0);
    EXPECT_EQ(x->getNameID(), 1);
    EXPECT_EQ(y->getNameID(), 1);
    EXPECT_EQ(z->getNameID(), 1);
}

TEST(RoadNetworkLinkingTest, WholeStrokesOrTheArcsOwnNames)
{
    // Side road A is two arcs of different names through a node of two
    // spokes, one stroke. process(true) links A's stroke; process(false)
    // links only the name of A's arc at the jog.
    for (bool strokes : {true, false}) {
        Jog road;
        TopoArc* beyond = road.net.add({{0, 40}, {0, 90}}, -1, 0, 0, 7);
        linkNames(road.net.topology(), 10.0, 0.0, 0.0, strokes);
        EXPECT_EQ(road.a->getNameID(), road.b->getNameID()) << strokes;
        EXPECT_EQ(beyond->getNameID() == road.a->getNameID(), strokes) << strokes;
        EXPECT_NE(road.j->getNameID(), road.a->getNameID()) << strokes;
        if (!strokes) {
            EXPECT_EQ(road.b->getNameID(), 2);
            EXPECT_EQ(beyond->getNameID(), 7);
        }
    }
}

// Two parallel roads, R1 (name 1) along y = 0 and R2 (name 2) along
// y = 10, and side roads C (name 3) south from N (0, 0) and D (name 4)
// north from M (0, 10).
struct Gap {
    RoadNet net;
    TopoArc* c;
    TopoArc* d;

    explicit Gap(bool joined = false)
    {
        net.add({{-50, 0}, {0, 0}}, -1, 0, 0, 1);
        // Joined, M's road takes R1's name: M then has one spoke of another
        // name, as N has.
        net.add({{-50, 10}, {0, 10}}, -1, 0, 0, joined ? 1 : 2);
        if (joined) {
            // One arc of R1's name from N round to M.
            net.add({{0, 0}, {50, 0}, {50, 10}, {0, 10}}, -1, 0, 0, 1);
        } else {
            net.add({{0, 0}, {50, 0}}, -1, 0, 0, 1);
            net.add({{0, 10}, {50, 10}}, -1, 0, 0, 2);
        }
        c = net.add({{0, 0}, {0, -50}}, -1, 0, 0, 3);
        d = net.add({{0, 10}, {0, 60}}, -1, 0, 0, 4);
    }
};

TEST(RoadNetworkLinkingTest, SideRoadsAcrossAGap)
{
    struct Case {
        const char* what;
        bool joined;
        double gap;
        bool linked;
    };
    const Case cases[] = {
        {"linking off", false, 0.0, false},
        {"nodes exactly the distance apart", false, 10.0, true},
        {"nodes farther apart", false, 9.9, false},
        {"nodes joined by an arc", true, 10.0, false},
    };
    for (const Case& c : cases) {
        Gap road(c.joined);
        linkNames(road.net.topology(), 0.0, c.gap, 0.0);
        EXPECT_EQ(road.c->getNameID(), 3) << c.what;
        EXPECT_EQ(road.d->getNameID(), c.linked ? 3 : 4) << c.what;
    }
}

TEST(RoadNetworkLinkingTest, NodeWithMostGapPartnersLinksFirstToItsStraightest)
{
    // N (0, 0) on R1 faces M1 (0, 10) and M2 (1, 10) on R2, each with a
    // side road north; M2 and M1 are made before N, so a scan that took
    // the first node with a partner would link M2 to N.
    RoadNet net;
    net.add({{1, 10}, {50, 10}}, -1, 0, 0, 2);
    TopoArc* d2 = net.add({{1, 10}, {1, 60}}, -1, 0, 0, 5);
    net.add({{0, 10}, {1, 10}}, -1, 0, 0, 2);
    net.add({{-50, 10}, {0, 10}}, -1, 0, 0, 2);
    TopoArc* d1 = net.add({{0, 10}, {0, 60}}, -1, 0, 0, 4);
    net.add({{-50, 0}, {0, 0}}, -1, 0, 0, 1);
    net.add({{0, 0}, {50, 0}}, -1, 0, 0, 1);
    TopoArc* c = net.add({{0, 0}, {0, -50}}, -1, 0, 0, 3);
    linkNames(net.topology(), 0.0, 10.1, 0.15);
    EXPECT_EQ(c->getNameID(), 3);
    EXPECT_EQ(d1->getNameID(), 3);
    EXPECT_EQ(d2->getNameID(), 5);
}

TEST(RoadNetworkLinkingTest, GapStepPassesOverTheNodesTheJogLinked)
{
    // B's node E (10, 0) also faces M (10, 10) on a road north of the main
    // road, whose side road G (name 8) goes north: the gap alone links B
    // and G; after the jog has linked A and B at E, G stays apart.
    struct Case {
        const char* what;
        double jog;
        double gap;
        int nameOfB;
        int nameOfG;
    };
    const Case cases[] = {
        {"gap only", 0.0, 10.0, 3, 3},
        {"jog only", 10.0, 0.0, 2, 8},
        {"jog, then gap", 10.0, 10.0, 2, 8},
    };
    for (const Case& c : cases) {
        Jog road;
        road.net.add({{5, 10}, {10, 10}}, -1, 0, 0, 6);
        road.net.add({{10, 10}, {60, 10}}, -1, 0, 0, 6);
        TopoArc* g = road.net.add({{10, 10}, {10, 50}}, -1, 0, 0, 8);
        linkNames(road.net.topology(), c.jog, c.gap, 0.0);
        EXPECT_EQ(road.b->getNameID(), c.nameOfB) << c.what;
        EXPECT_EQ(g->getNameID(), c.nameOfG) << c.what;
        EXPECT_EQ(road.a->getNameID(), 2) << c.what;
    }
}

TEST(RoadNetworkLinkingTest, PublicGapStepNeedsATopologyAndADistance)
{
    Gap road;
    Algorithm::TopoSerialSet<Algorithm::TopoNode> linked;
    RoadNetworkProcessor processor;
    processor.dealTNodeLink(10.0, linked);
    processor.setLineTopology(road.net.topology());
    processor.dealTNodeLink(0.0, linked);
    EXPECT_EQ(road.d->getNameID(), 4);
    EXPECT_TRUE(linked.empty());
    processor.dealTNodeLink(10.0, linked);
    EXPECT_EQ(road.d->getNameID(), 3);
    EXPECT_EQ(linked.size(), 2u);
    // A node already linked takes part in no other link.
    Gap again;
    linked.clear();
    linked.insert(again.net.nodeAt(0, 10));
    processor.setLineTopology(again.net.topology());
    processor.dealTNodeLink(10.0, linked);
    EXPECT_EQ(again.d->getNameID(), 4);
}

} // namespace ProcessorLinkCases
} // namespace RefineKernel
} // namespace Vel
