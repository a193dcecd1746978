// Arc classes, dangling chains, restriction filters, the dangle choice at a
// junction and dangling-arc deletion on small topologies.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "arcedit/ArcEditTestSupport.h"
#include "arcedit/TopoArcDelete/TopoArcDeleteDetail.h"
#include "repair/RepairTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using namespace ArcEditTest;
using namespace Vel::CartoKernel::ArcDeleteDetail;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::TopoArcDelete;

const double kPi = Vel::Mathematics::MathT<double>::PI;

// Cleaning and faces, without the builder's own dangle steps.
constexpr std::uint16_t kSteps = Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces;

double len(const TopoArc* arc)
{
    return arc->getLineString()->getLength();
}

TopoNode* nodeAt(Topology& topology, XY p)
{
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getPoint() == Point(p.x, p.y))
            return node;
    return nullptr;
}

// --- Arc classes and chains ---------------------------------------------

TEST(TopoArcDeleteChains, ClosedArcsAndNullInput)
{
    TopologyPtr lone = buildTopology({{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1, 0}}, kSteps);
    ASSERT_EQ(liveArcs(*lone).size(), 1u);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(liveArcs(*lone)[0]), 0);

    TopologyPtr attached =
        buildTopology({{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1, 0}, {{{0, 0}, {-10, 0}}, 2, 0}}, kSteps);
    TopoArc* loop = arcOf(*attached, 0, 1);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(loop), 3);
    AlgorithmVectorT<TopoArc*> chain;
    TopoArcDelete::getFalseDangleArc(loop, loop->getStartNode(), chain);
    EXPECT_EQ(std::vector<TopoArc*>(chain.begin(), chain.end()), std::vector<TopoArc*>{loop});

    EXPECT_EQ(TopoArcDelete::getTopoArcType(nullptr), 0xFF);
    EXPECT_EQ(TopoArcDelete::getDangleNode(nullptr), nullptr);
    EXPECT_EQ(TopoArcDelete::getNoDangleNode(nullptr), nullptr);
    EXPECT_EQ(TopoArcDelete::cacLengthOfDangleArc(nullptr), 0.0);
    TopoArc free(1, 0, 0, -1);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(&free), 0xFF);
}

TEST(TopoArcDeleteChains, LineThroughPseudoNodes)
{
    TopologyPtr t = buildTopology(
        {{{{0, 0}, {10, 0}}, 1, 0}, {{{10, 0}, {20, 0}}, 2, 0}, {{{20, 0}, {30, 0}}, 3, 0}}, kSteps);
    TopoArc* a = arcOf(*t, 0, 1);
    TopoArc* b = arcOf(*t, 0, 2);
    TopoArc* c = arcOf(*t, 0, 3);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(a), 2);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(b), 4);
    EXPECT_EQ(TopoArcDelete::getTopoArcType(c), 2);
    TopoNode* pseudo = nodeAt(*t, {10, 0});
    AlgorithmVectorT<TopoArc*> chain;
    TopoNode* end = TopoArcDelete::cacFalseLinkNode(a, pseudo, chain);
    EXPECT_EQ(std::vector<TopoArc*>(chain.begin(), chain.end()), (std::vector<TopoArc*>{a, b, c}));
    EXPECT_EQ(end, nodeAt(*t, {30, 0}));
    EXPECT_DOUBLE_EQ(TopoArcDelete::cacLengthOfDangleArc(b), 30.0);

    AlgorithmVectorT<TopoArc*> stopped;
    TopoArcDelete::getDoubleSideFalseDangleArc(a, pseudo, pseudo, stopped);
    EXPECT_EQ(std::vector<TopoArc*>(stopped.begin(), stopped.end()), std::vector<TopoArc*>{a});
}

TEST(TopoArcDeleteChains, DangleAtJunctionAndRing)
{
    // A road with a two-arc dangle at (0,0), and a separate triangle of
    // three features (three pseudo nodes).
    TopologyPtr t = buildTopology({{{{-50, 0}, {0, 0}, {50, 0}}, 10, 0},
                                   {{{0, 0}, {0, 10}}, 1, 0},
                                   {{{0, 10}, {0, 25}}, 2, 0},
                                   {{{100, 0}, {130, 0}}, 21, 0},
                                   {{{130, 0}, {130, 40}}, 22, 0},
                                   {{{130, 40}, {100, 0}}, 23, 0}},
                                  kSteps);
    TopoArc* inner = arcOf(*t, 0, 1);
    TopoArc* outer = arcOf(*t, 0, 2);
    ASSERT_TRUE(inner && outer);
    EXPECT_DOUBLE_EQ(TopoArcDelete::cacLengthOfDangleArc(inner), 25.0);
    EXPECT_DOUBLE_EQ(TopoArcDelete::cacLengthOfDangleArc(outer), 25.0);
    EXPECT_TRUE(TopoArcDelete::isFalseDangleArc(inner));
    AlgorithmVectorT<TopoArc*> chain;
    EXPECT_EQ(TopoArcDelete::cacFalseLinkNode(outer, nodeAt(*t, {0, 10}), chain), nodeAt(*t, {0, 0}));

    // The two road halves are the other dangles at the junction.
    AlgorithmVectorT<TopoArc*> others;
    TopoArcDelete::cacLinkDangleArcs(nodeAt(*t, {0, 0}), inner, others);
    EXPECT_EQ(others.size(), 2u);
    for (TopoArc* arc : others)
        EXPECT_EQ(arc->getID(), 10);

    TopoArc* side = arcOf(*t, 0, 21);
    ASSERT_NE(side, nullptr);
    AlgorithmVectorT<TopoArc*> ring;
    TopoArcDelete::getFalseDangleArc(side, side->getEndNode(), ring);
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_DOUBLE_EQ(TopoArcDelete::cacLengthOfDangleArc(side), 2 * 120.0 - 30.0);

    TopoNode* junction = nodeAt(*t, {0, 0});
    std::vector<TopoArc*> road = arcsOf(*t, 0, 10);
    ASSERT_EQ(road.size(), 2u);
    EXPECT_NEAR(cacAngleAtNode(road[0], junction, road[1]), kPi, 1e-12);
    EXPECT_NEAR(cacAngleAtNode(road[0], junction, road[0]), 0.0, 1e-12);
}

// --- Restriction filters ------------------------------------------------

TEST(TopoArcDeleteFilters, LayersAndFeatureLists)
{
    AlgorithmVectorT<int> layers;
    layers.push_back(5);
    layers.push_back(3);
    AlgorithmVectorT<AlgorithmVectorT<int> > lists(2);
    lists[0].push_back(10);
    lists[1].push_back(20);
    const RestrictionContext context = buildRestrictionContext(layers, &lists);
    struct Case {
        int layer;
        int id;
        bool passes;
    };
    for (const Case& c : {Case{3, 20, true}, Case{3, 10, false}, Case{5, 10, true}, Case{5, 20, false}}) {
        TopoArc arc(c.id, c.layer, 0, -1);
        const int matched = matchRestrictLayer(&arc, context.layers);
        EXPECT_EQ(matched, c.layer);
        EXPECT_EQ(passFeatureWhitelist(&arc, matched, context), c.passes) << c.layer << "/" << c.id;
    }

    // Layer 7 matched through its common pair; the whitelist reads its own
    // and its linked feature ids only.
    AlgorithmVectorT<int> three;
    three.push_back(3);
    AlgorithmVectorT<AlgorithmVectorT<int> > list44(1);
    list44[0].push_back(44);
    const RestrictionContext context3 = buildRestrictionContext(three, &list44);
    TopoArc common(1, 7, 0, -1);
    setCommon(&common, {{3, 44}});
    EXPECT_EQ(matchRestrictLayer(&common, context3.layers), 3);
    EXPECT_FALSE(passFeatureWhitelist(&common, 3, context3));
    common.getLinkFIDs().push_back(9);
    common.getLinkFIDs().push_back(44);
    EXPECT_TRUE(passFeatureWhitelist(&common, 3, context3));
    TopoArc own(44, 7, 0, -1);
    setCommon(&own, {{3, 1}});
    EXPECT_TRUE(passFeatureWhitelist(&own, 3, context3));
    TopoArc other(44, 7, 0, -1);
    EXPECT_EQ(matchRestrictLayer(&other, context3.layers), -1);
    EXPECT_EQ(matchRestrictLayer(&other, std::set<int>()), 0);
}

TEST(TopoArcDeleteFilters, RestrictedLengthNamesAndPointsOfInterest)
{
    // A three-arc chain from a free end to a junction, its middle arc on
    // layer 1.
    TopologyPtr t = buildTopology({{{{-50, 0}, {0, 0}, {50, 0}}, 10, 0},
                                   {{{0, 30}, {0, 20}}, 1, 0},
                                   {{{0, 20}, {0, 10}}, 2, 1},
                                   {{{0, 10}, {0, 0}}, 3, 0}},
                                  kSteps);
    TopoArc* tip = arcOf(*t, 0, 1);
    ASSERT_NE(tip, nullptr);
    const std::set<int> zero{0};
    EXPECT_DOUBLE_EQ(cacRestrictedLengthOfDangleArc(tip, zero), 10.0);
    EXPECT_DOUBLE_EQ(cacRestrictedLengthOfDangleArc(tip, std::set<int>()), 30.0);

    EXPECT_TRUE(buildNameTotals(t.get()).empty());
    for (TopoArc* arc : liveArcs(*t))
        EXPECT_FALSE(isOnLongStroke(arc, buildNameTotals(t.get()), 0.0));
    arcsOf(*t, 0, 10)[0]->setNameID(4);
    const NameTotals totals = buildNameTotals(t.get());
    EXPECT_TRUE(isOnLongStroke(tip, totals, 70.0));  // unnamed: 50 + 30
    EXPECT_FALSE(isOnLongStroke(tip, totals, 80.0));

    // A point of interest on the free end.
    PointIndex index;
    const double at[2] = {0, 30};
    index.insertRect(at, at, 1);
    const TopoNode* freeEnd = TopoArcDelete::getDangleNode(tip);
    EXPECT_EQ(passDanglePOITest(tip, freeEnd, zero, &index, 0.0, false, 0.0), nullptr);
    EXPECT_EQ(passDanglePOITest(tip, freeEnd, zero, &index, 10.0, false, 0.0), nullptr);
    EXPECT_EQ(passDanglePOITest(tip, freeEnd, zero, &index, 10.5, false, 0.0), tip);
    PointIndex empty;
    EXPECT_EQ(passDanglePOITest(tip, freeEnd, zero, &empty, 0.0, false, 0.0), tip);
}

// --- Dangle choice at a junction ------------------------------------------

// The arc chosen for the candidate, or null.
TopoArc* choose(TopoArc* candidate, double limit, std::uint64_t style, double angleEps = 0.0)
{
    TopoArc* arc = nullptr;
    double length = 0.0;
    AlgorithmVectorT<int> layers;
    TopoArcDelete::selectMinDangleArc(arc, length, layers, candidate, limit, angleEps, style, nullptr, 0.0);
    return arc;
}

TEST(TopoArcDeleteJunction, PerpendicularStubs)
{
    TopologyPtr straight = buildTopology({{{{-100, 0}, {0, 0}, {100, 0}}, 10, 0}, {{{0, 0}, {0, -10}}, 1, 0}}, kSteps);
    TopoArc* stub = arcOf(*straight, 0, 1);
    EXPECT_EQ(choose(stub, 20, 0x1, 0.1), stub);

    TopologyPtr corner = buildTopology({{{{0, 100}, {0, 0}, {100, 0}}, 10, 0}, {{{0, 0}, {-7, -7}}, 1, 0}}, kSteps);
    TopoArc* diagonal = arcOf(*corner, 0, 1);
    EXPECT_EQ(choose(diagonal, 20, 0x0, 0.1), diagonal);
    EXPECT_EQ(choose(diagonal, 20, 0x1, 0.0), diagonal);
    EXPECT_EQ(choose(diagonal, 20, 0x1, 0.1), nullptr);
}

// A square road with a long spur at (50,100): the corner (100,0) is a
// junction with two through branches, the main one leaving to the left.
std::vector<LineSpec> squareWith(std::vector<LineSpec> dangles, int roadName = -1)
{
    std::vector<LineSpec> lines{{{{100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}}, 10, 0, 0, roadName},
                                {{{50, 100}, {50, 300}}, 11, 0}};
    lines.insert(lines.end(), dangles.begin(), dangles.end());
    return lines;
}

TEST(TopoArcDeleteJunction, BesideTheMainBranch)
{
    struct Case {
        double straightLength;
        double downLength;
        double limit;
        int expected;
    };
    for (const Case& c : {Case{10, 15, 20, 2}, Case{10, 25, 30, 1}, Case{15, 10, 20, 2}}) {
        TopologyPtr t = buildTopology(squareWith({{{{100, 0}, {100 + c.straightLength, 0}}, 1, 0},
                                                  {{{100, 0}, {100, -c.downLength}}, 2, 0}}),
                                      kSteps);
        TopoArc* straight = arcOf(*t, 0, 1);
        TopoArc* down = arcOf(*t, 0, 2);
        ASSERT_TRUE(straight && down);
        TopoArc* picked = choose(straight, c.limit, 0);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->getID(), c.expected) << c.straightLength << " / " << c.downLength;
        EXPECT_EQ(choose(down, c.limit, 0), picked);
    }
}

TEST(TopoArcDeleteJunction, NameProtection)
{
    // The shorter dangle carries the road's name: without protection it
    // goes; with it the other goes, unless both carry the name.
    TopologyPtr t = buildTopology(
        squareWith({{{{100, 0}, {110, 0}}, 1, 0, 0, -1}, {{{100, 0}, {100, -5}}, 2, 0, 0, 7}}, 7), kSteps);
    TopoArc* straight = arcOf(*t, 0, 1);
    TopoArc* named = arcOf(*t, 0, 2);
    EXPECT_EQ(choose(straight, 20, 0), named);
    EXPECT_EQ(choose(straight, 20, 0x2), straight);
    EXPECT_EQ(choose(straight, 20, 0x4), straight);
    straight->setNameID(7);
    EXPECT_EQ(choose(straight, 20, 0x2), named);
}

TEST(TopoArcDeleteJunction, StarOfDangles)
{
    struct Arm {
        double degrees;
        double length;
    };
    auto star = [](std::vector<Arm> arms) {
        std::vector<LineSpec> lines;
        int id = 1;
        for (const Arm& arm : arms) {
            const double r = arm.degrees * kPi / 180.0;
            lines.push_back({{{0, 0}, {arm.length * std::cos(r), arm.length * std::sin(r)}}, id++, 0});
        }
        return buildTopology(lines, kSteps);
    };
    struct Case {
        std::vector<Arm> arms;
        double limit;
        int expected;
    };
    const std::vector<Case> cases{
        // Widest gap (140 degrees) between the arms at 220 and 0: the arm
        // at 100 goes, though it is not the shortest.
        {{{0, 10}, {100, 12}, {220, 14}}, 30, 2},
        // The 20 one at the limit: the arm continuing it straight stays.
        {{{0, 20}, {180, 12}, {90, 10}}, 20, 3},
        {{{0, 20}, {90, 12}, {180, 10}}, 20, 2},
    };
    for (const Case& c : cases) {
        TopologyPtr t = star(c.arms);
        TopoArc* first = arcOf(*t, 0, 1);
        ASSERT_NE(first, nullptr);
        TopoArc* picked = choose(first, c.limit, 0);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->getID(), c.expected);
    }

    // Lists of different sizes, and an isolated line.
    TopologyPtr t = star({{0, 10}, {100, 12}, {220, 14}});
    TopoArc* arc = nullptr;
    double length = 5.0;
    AlgorithmVectorT<int> layers;
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(arcOf(*t, 0, 1));
    AlgorithmVectorT<double> lengths;
    TopoArcDelete::selectMinDangleArc(arc, length, layers, arcs, lengths, 30, 0, 0, nullptr, 0);
    EXPECT_EQ(arc, nullptr);
    EXPECT_EQ(length, 0.0);
    TopologyPtr lone = buildTopology({{{{0, 0}, {5, 0}}, 1, 0}}, kSteps);
    EXPECT_EQ(choose(arcOf(*lone, 0, 1), 30, 0), nullptr);
}

// --- Deletion -------------------------------------------------------------

struct Restricted {
    AlgorithmVectorT<int> layers;
    AlgorithmVectorT<AlgorithmVectorT<int> > features;
    AlgorithmVectorT<TopoArc*> removed;
    bool removePseudo = true;
    std::uint64_t style = 0;
    double angleEpsilon = 0.0;
    ~Restricted()
    {
        for (TopoArc*& arc : removed)
            TopoArc::destroyArc(arc);
    }
    bool run(Topology* t, double limit, bool record = true)
    {
        return TopoArcDelete::dangleArcDelete(removed, t, limit, layers, features, nullptr, removePseudo, 0.0,
                                              angleEpsilon, style, 0.0, record);
    }
};

TEST(TopoArcDeleteDeletion, LimitAndMerge)
{
    AlgorithmVectorT<int> none;
    TopologyPtr t = buildTopology({{{{-100, 0}, {0, 0}, {100, 0}}, 10, 0}, {{{0, 0}, {0, -10}}, 1, 0}}, kSteps);
    EXPECT_TRUE(TopoArcDelete::dangleArcDelete(t.get(), 10.0, none));
    EXPECT_EQ(liveArcs(*t).size(), 3u);
    EXPECT_TRUE(TopoArcDelete::dangleArcDelete(t.get(), 10.5, none));
    ASSERT_EQ(liveArcs(*t).size(), 1u);
    EXPECT_DOUBLE_EQ(len(liveArcs(*t)[0]), 200.0);
    expectConsistent(*t);

    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(nullptr, 10.0, none));
    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(t.get(), 0.0, none));
    TopologyPtr empty(Topology::createTopology());
    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(empty.get(), 10.0, none));
    Restricted r;
    EXPECT_FALSE(r.run(nullptr, 10.0));
    EXPECT_FALSE(r.run(t.get(), -1.0));
    EXPECT_EQ(liveArcs(*t).size(), 1u);
}

// A stub (2) and a dangle (3) at J = (0,0), J joined by a 10 m arc to H,
// where three long dangles hang. The 3 m and 10 m arcs are one feature:
// removing the stub merges them into a 13 m dangle, which goes next.
std::vector<LineSpec> mergeFixture()
{
    return {{{{0, 0}, {0, -2}}, 1, 0},
            {{{0, 0}, {3, 0}}, 2, 0},
            {{{-10, 0}, {0, 0}}, 2, 0},
            {{{-10, 0}, {-110, 0}}, 4, 0},
            {{{-10, 0}, {-10, 100}}, 5, 0},
            {{{-10, 0}, {-10, -100}}, 6, 0}};
}

TEST(TopoArcDeleteDeletion, MergedArcIsExaminedAndRecorded)
{
    AlgorithmVectorT<TopoArc*> kept;
    {
        TopologyPtr t = buildTopology(mergeFixture(), kSteps);
        Restricted r;
        ASSERT_TRUE(r.run(t.get(), 20.0));
        const std::vector<TopoArc*> arcs = liveArcs(*t);
        ASSERT_EQ(arcs.size(), 3u);
        for (TopoArc* arc : arcs)
            EXPECT_DOUBLE_EQ(len(arc), 100.0);
        expectConsistent(*t);
        kept = r.removed;
        r.removed.clear();
    }
    // The record outlives the topology: the stub, the arc absorbed in the
    // merge and the merged dangle, without links.
    std::multiset<double> lengths;
    for (TopoArc* arc : kept) {
        EXPECT_EQ(arc->getStartNode(), nullptr);
        EXPECT_EQ(arc->getEndNode(), nullptr);
        EXPECT_EQ(arc->getLeftPolygon(), nullptr);
        EXPECT_EQ(arc->getRightPolygon(), nullptr);
        lengths.insert(len(arc));
    }
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(lengths.count(2.0), 1u);
    EXPECT_EQ(lengths.count(13.0), 1u);
    for (TopoArc*& arc : kept)
        TopoArc::destroyArc(arc);
}

TEST(TopoArcDeleteDeletion, CandidateRules)
{
    // A restricted dangle whose chain runs through a layer-1 arc stays.
    {
        TopologyPtr t = buildTopology({{{{-50, 0}, {0, 0}, {50, 0}}, 10, 0},
                                       {{{0, 20}, {0, 10}}, 1, 0},
                                       {{{0, 10}, {0, 0}}, 2, 1}},
                                      kSteps);
        Restricted r;
        r.layers.push_back(0);
        ASSERT_TRUE(r.run(t.get(), 30.0));
        EXPECT_EQ(liveArcs(*t).size(), 4u);
        EXPECT_TRUE(r.removed.empty());
    }
    // Style 0x10 admits only dangles whose start node is the free end.
    for (std::uint64_t style : {std::uint64_t(0x10), std::uint64_t(0x20)}) {
        TopologyPtr t = buildTopology(
            {{{{-100, 0}, {0, 0}, {100, 0}}, 10, 0}, {{{0, 0}, {0, -10}}, 1, 0}}, kSteps);
        TopoArc* stub = arcOf(*t, 0, 1);
        ASSERT_NE(stub, nullptr);
        ASSERT_EQ(stub->getEndNode()->getArcSpokeSize(), 1u);
        Restricted r;
        r.style = style;
        ASSERT_TRUE(r.run(t.get(), 30.0));
        EXPECT_EQ(arcOf(*t, 0, 1) != nullptr, style == 0x10);
    }
}

TEST(TopoArcDeleteDeletion, ConsistentAfterEveryStep)
{
    // A comb: a spine with teeth of growing length on both sides; each run
    // with a growing limit removes a few more.
    std::vector<LineSpec> lines{{{{0, 0}, {200, 0}}, 100, 0}};
    for (int i = 1; i < 10; ++i) {
        const double x = 20.0 * i;
        lines.push_back({{{x, 0}, {x, 2.0 * i}}, i, 0});
        lines.push_back({{{x, 0}, {x + 1, -3.0 * i}}, 50 + i, 0});
    }
    TopologyPtr t = buildTopology(lines, kSteps);
    std::size_t before = liveArcs(*t).size();
    for (double limit = 3; limit < 40; limit += 4) {
        Restricted r;
        ASSERT_TRUE(r.run(t.get(), limit));
        for (TopoArc* arc : r.removed)
            EXPECT_GT(arc->getPointsCount(), 1u);
        expectConsistent(*t);
        EXPECT_LE(liveArcs(*t).size(), before);
        before = liveArcs(*t).size();
    }
    EXPECT_LT(before, lines.size() * 2);
}

// A dangle its junction spares is examined again, in its place by length,
// once an update reaches that junction. At J = (0,0) a 2.1 m stub (1)
// leaves the corner of roads west (2, to K where two long arms hang) and
// south (3, 10 m to H): alone at J and perpendicular to the corner, angle
// protection spares it. At H the 3 m dangle (4) goes, road 3 joins its 4 m
// end into a 14 m dangle, and J now has two dangles beside the west road:
// the stub goes as the shorter one, before the 8 m dangle (7) at K. Left
// aside until the 14 m dangle came up, it would go after that one.
TEST(TopoArcDeleteDeletion, SparedDangleIsTakenInItsTurnAfterItsJunctionChanges)
{
    auto run = [](bool southDangle, Restricted& r) {
        std::vector<LineSpec> lines{{{{0, 0}, {1.5, 1.5}}, 1, 0},
                                    {{{0, 0}, {-100, 0}}, 2, 0},
                                    {{{-100, 0}, {-200, 0}}, 5, 0},
                                    {{{-100, 0}, {-100, 100}}, 6, 0},
                                    {{{-100, 0}, {-100, -8}}, 7, 0}};
        if (southDangle) {
            lines.push_back({{{0, 0}, {0, -10}, {0, -14}}, 3, 0});
            lines.push_back({{{0, -10}, {-3, -10}}, 4, 0});
        } else {
            lines.push_back({{{0, 0}, {0, -100}}, 3, 0});
        }
        TopologyPtr t = buildTopology(lines, kSteps);
        r.style = TopoArcDelete::kStyleAngleProtection;
        r.angleEpsilon = 0.1;
        EXPECT_TRUE(r.run(t.get(), 20.0));
        expectConsistent(*t);
        std::set<int> left;
        for (TopoArc* arc : liveArcs(*t))
            left.insert(arc->getID());
        return left;
    };
    Restricted r;
    EXPECT_EQ(run(true, r), (std::set<int>{2, 3, 5, 6}));
    std::vector<int> order;
    for (const TopoArc* arc : r.removed)
        if (arc->getID() != 3)
            order.push_back(arc->getID());
    EXPECT_EQ(order, (std::vector<int>{4, 1, 7}));

    // Without a change at J the stub stays.
    Restricted alone;
    EXPECT_EQ(run(false, alone), (std::set<int>{1, 2, 3, 5, 6}));
}

// A road with three stubs: 1 (5 m) at x = -50 and 2 (6 m) at x = 50 on
// layer 0, 3 (4 m) at x = 0 on layer 1. The road ends are 150 m dangles.
std::vector<LineSpec> stubsFixture()
{
    return {{{{-200, 0}, {-50, 0}, {0, 0}, {50, 0}, {200, 0}}, 10, 0},
            {{{-50, 0}, {-50, -5}}, 1, 0},
            {{{50, 0}, {50, -6}}, 2, 0},
            {{{0, 0}, {0, 4}}, 3, 1}};
}

// The stubs (by feature id) still in the topology.
std::set<int> stubsLeft(Topology& topology)
{
    std::set<int> left;
    for (int id : {1, 2, 3})
        if (!arcsOf(topology, id == 3 ? 1 : 0, id).empty())
            left.insert(id);
    return left;
}

const char* const kBoxAt1 = "POLYGON((-60 -20,-40 -20,-40 10,-60 10,-60 -20))";
const char* const kBoxAt2 = "POLYGON((40 -20,60 -20,60 10,40 10,40 -20))";
const char* const kBoxAt3 = "POLYGON((-5 1,5 1,5 10,-5 10,-5 1))";
const char* const kFarBox = "POLYGON((500 500,510 500,510 510,500 510,500 500))";

TEST(TopoArcDeleteDeletion, GeometryOverloadWithoutGeometriesIsTheBasicOne)
{
    for (const std::vector<int>& layerIds : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{1}}) {
        AlgorithmVectorT<int> layers;
        for (int id : layerIds)
            layers.push_back(id);
        TopologyPtr basic = buildTopology(stubsFixture(), kSteps);
        TopologyPtr byGeometry = buildTopology(stubsFixture(), kSteps);
        Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> none;
        ASSERT_TRUE(TopoArcDelete::dangleArcDelete(basic.get(), 10.0, layers));
        ASSERT_TRUE(TopoArcDelete::dangleArcDelete(byGeometry.get(), 10.0, layers, none, 4));
        EXPECT_EQ(stubsLeft(*byGeometry), stubsLeft(*basic));
        EXPECT_EQ(liveArcs(*byGeometry).size(), liveArcs(*basic).size());
        expectConsistent(*byGeometry);
    }
    // All layers: every stub goes and the road is one arc again.
    TopologyPtr t = buildTopology(stubsFixture(), kSteps);
    AlgorithmVectorT<int> all;
    Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> none;
    ASSERT_TRUE(TopoArcDelete::dangleArcDelete(t.get(), 10.0, all, none, 4));
    EXPECT_TRUE(stubsLeft(*t).empty());
    ASSERT_EQ(liveArcs(*t).size(), 1u);
    EXPECT_DOUBLE_EQ(len(liveArcs(*t)[0]), 400.0);
}

TEST(TopoArcDeleteDeletion, GeometryOverloadTakesRelatedDanglesOnly)
{
    struct Case {
        std::vector<const char*> boxes;
        int relation;
        std::vector<int> layers;
        std::set<int> left;
    };
    const std::vector<Case> cases{
        {{kBoxAt1}, 4, {}, {2, 3}},            // intersects
        {{kBoxAt1}, 0, {}, {2, 3}},            // the box contains stub 1 only
        {{kBoxAt1}, 7, {}, {1, 2, 3}},         // a box is never within a line
        {{kBoxAt1}, 10, {}, {2, 3}},           // envelopes meet
        {{kBoxAt1}, 99, {}, {1, 2, 3}},        // unknown relation
        {{kBoxAt2, kBoxAt1}, 4, {}, {3}},      // either box
        {{kBoxAt1, kBoxAt2}, 4, {}, {3}},      // the order of the boxes does not matter
        {{kBoxAt3}, 4, {0}, {1, 2, 3}},        // stub 3 is of another layer
        {{kBoxAt3}, 4, {1}, {1, 2}},
        {{kFarBox}, 2, {}, {1, 2, 3}},         // disjoint, but only arcs near a box are looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.boxes.front()) + " relation " + std::to_string(c.relation));
        TopologyPtr t = buildTopology(stubsFixture(), kSteps);
        std::vector<Vel::RepairTest::GeometryPtr> owned;
        Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> boxes;
        for (const char* text : c.boxes) {
            owned.push_back(Vel::RepairTest::wkt(text));
            ASSERT_NE(owned.back(), nullptr);
            boxes.push_back(owned.back().get());
        }
        AlgorithmVectorT<int> layers;
        for (int id : c.layers)
            layers.push_back(id);
        ASSERT_TRUE(TopoArcDelete::dangleArcDelete(t.get(), 10.0, layers, boxes, c.relation));
        EXPECT_EQ(stubsLeft(*t), c.left);
        expectConsistent(*t);
    }

    // Candidates come out once each, in creation order, whatever the order
    // of the geometries; only dangles are taken.
    TopologyPtr t = buildTopology(stubsFixture(), kSteps);
    Vel::RepairTest::GeometryPtr all = Vel::RepairTest::wkt("POLYGON((-300 -50,300 -50,300 50,-300 50,-300 -50))");
    Vel::RepairTest::GeometryPtr one = Vel::RepairTest::wkt(kBoxAt2);
    Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> boxes;
    boxes.push_back(one.get());
    boxes.push_back(all.get());
    std::vector<TopoArc*> found;
    const RestrictionContext none;
    collectDangleArcsByGeometries(t.get(), found, none, boxes, 4);
    ASSERT_EQ(found.size(), 5u);  // three stubs and the two road ends
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        EXPECT_LT(found[i]->getSerial(), found[i + 1]->getSerial());
    for (TopoArc* arc : found)
        EXPECT_EQ(TopoArcDelete::getTopoArcType(arc), 2);

    // Unusable input changes nothing.
    AlgorithmVectorT<int> noLayers;
    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(nullptr, 10.0, noLayers, boxes, 4));
    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(t.get(), 0.0, noLayers, boxes, 4));
    TopologyPtr empty(Topology::createTopology());
    EXPECT_FALSE(TopoArcDelete::dangleArcDelete(empty.get(), 10.0, noLayers, boxes, 4));
    EXPECT_EQ(stubsLeft(*t), (std::set<int>{1, 2, 3}));
}

} // namespace
