// Double-line recognition: which arcs pair, the walk along a pair, and the
// chains of a group.

#include "DoubleLineTestSupport.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DoubleLineTest::chainSets;
using DoubleLineTest::groupOf;
using DoubleLineTest::pairSettings;
using DoubleLineTest::RecognizeProbe;
using DoubleLineTest::RoadFixture;
using DoubleLineTest::XY;

// Holding a chain as a set drops the order in which the walk appended its arcs, and a set of these
// drops the order of the chains too. Tests that care about order compare vectors instead.
typedef std::set<const TopoArc*> ChainArcs;

// The end of a segment that leaves (x, y) at the angle in radians from the x axis. pointAt(0, 0,
// 0.15, 100) gives about (98.9, 14.9).
XY pointAt(double x, double y, double angle, double length)
{
    return XY(x + length * std::cos(angle), y + length * std::sin(angle));
}

// ---- Pairing ----------------------------------------------------------------------------

struct PairCase {
    std::string name;
    std::vector<XY> a;
    std::vector<XY> b;
    int layerA;
    // True expects one group with a and b as two chains of one arc each. False expects no group
    // and both arcs in the added list.
    bool grouped;
    double smallArc;     // 0: the default
    int filterLayer;     // registered as a filter layer unless -2
    double simplify;
};

TEST(DoubleLinePairingTest, WhichArcsPair)
{
    // Taken plainly, the directions 0.01 and 6.27 differ by 6.26, but across the zero direction
    // they are only about 0.023 apart. The pair has to be accepted, so the angle test must wrap
    // around.
    const double east = 6.27; // 2 pi - 0.0132
    // The bent cases differ in chord over length. The rise to 18 gives 50 / 52.8, about 0.947, and
    // the rise to 12 gives 50 / 51.2, about 0.977, so the two lie on either side of 0.95.
    const std::vector<PairCase> cases = {
        {"1 apart", {{0, 0}, {100, 0}}, {{0, 1}, {100, 1}}, 1, true, 0, -2, 0},
        {"3 apart", {{0, 0}, {100, 0}}, {{0, 3}, {100, 3}}, 1, false, 0, -2, 0},
        {"opposite directions", {{0, 0}, {100, 0}}, {{100, 1}, {0, 1}}, 1, true, 0, -2, 0},
        {"19 long", {{0, 0}, {19, 0}}, {{0, 1}, {19, 1}}, 1, false, 0, -2, 0},
        {"19 long, small arcs from 10", {{0, 0}, {19, 0}}, {{0, 1}, {19, 1}}, 1, true, 10, -2, 0},
        {"bent below 0.95", {{0, 0}, {100, 0}}, {{0, 1}, {50, 18}, {100, 1}}, 1, false, 0, -2, 0},
        {"bent above 0.95", {{0, 0}, {100, 0}}, {{0, 1}, {50, 12}, {100, 1}}, 1, true, 0, -2, 0},
        {"directions 0.01 and 6.27", {{0, 0}, pointAt(0, 0, 0.01, 100)}, {{0, 1}, pointAt(0, 1, east, 100)}, 1, true, 0,
         -2, 0},
        {"turned by 0.15", {{0, 0}, {100, 0}}, {{0, 1}, pointAt(0, 1, 0.15, 100)}, 1, false, 0, -2, 0},
        {"filter layer", {{0, 0}, {100, 0}}, {{0, 1}, {100, 1}}, 5, false, 0, 5, 0},
        {"filter -1 ignored", {{0, 0}, {100, 0}}, {{0, 1}, {100, 1}}, -1, true, 0, -1, 0},
        {"straight, nothing to split", {{0, 0}, {100, 0}}, {{0, 1}, {100, 1}}, 1, true, 0, -2, 1.0},
        {"shifted by half", {{0, 0}, {100, 0}}, {{50, 1}, {150, 1}}, 1, true, 0, -2, 0},
        {"end to end", {{0, 0}, {100, 0}}, {{101, 1}, {200, 1}}, 1, false, 0, -2, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* a = f.road(c.a, -1, c.layerA);
        // Both roads share the layer except in the filter case, where the second goes to layer 1.
        // A single filtered arc must then be enough to prevent the pair.
        TopoArc* b = f.road(c.b, -1, c.layerA == 5 ? 1 : c.layerA);
        f.build();
        RecognizeProbe r;
        pairSettings(r);
        r.setSimplifyEpsilon(c.simplify);
        if (c.smallArc > 0)
            r.setSmallArcLengthEpsilon(c.smallArc);
        if (c.filterLayer != -2)
            r.addFilterLayerID(c.filterLayer);
        r.setTopology(f.topology());
        ASSERT_TRUE(r.recognize());
        // The value -1 was passed to addFilterLayerID above but must not enter the set. Otherwise
        // the two arcs, which lie on layer -1 themselves, would be filtered out and could not
        // pair.
        if (c.filterLayer == -1) {
            EXPECT_TRUE(r.m_filterLayerIDs.empty());
        }
        if (!c.grouped) {
            EXPECT_TRUE(r.getResTopoArcGroup().empty());
            EXPECT_EQ(r.getResTopoArcAdded().size(), 2u);
            continue;
        }
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        // Two sets of one arc each show that the banks form separate chains and are not strung
        // together into one.
        EXPECT_EQ(chainSets(r.getResTopoArcGroup()[0]), (std::set<ChainArcs>{{a}, {b}}));
        EXPECT_TRUE(r.getResTopoArcAdded().empty());
    }
}

TEST(DoubleLinePairingTest, RefusalsAndRecords)
{
    // Without a topology, and with one that holds no roads, recognize refuses. The same object is
    // then used for a full run, so a refusal must leave it usable.
    RecognizeProbe r;
    EXPECT_FALSE(r.recognize());
    RoadFixture empty;
    r.setTopology(empty.topology());
    EXPECT_FALSE(r.recognize());

    // A bent arc is recorded by name like every other.
    RoadFixture f;
    TopoArc* arcs0 = f.road({{0, 0}, {100, 0}}, 3);
    TopoArc* arcs1 = f.road({{0, 1}, {50, 18}, {100, 1}}, 4);
    f.build();
    pairSettings(r);
    // Unlike the filter layers, the restrict layers do keep -1.
    r.addRestrictLayerID(-1);
    r.setTopology(f.topology());
    ASSERT_TRUE(r.recognize());
    EXPECT_EQ(r.m_examinedNameIDs, (std::set<int>{3, 4}));
    EXPECT_EQ(r.m_restrictLayerIDs, (std::set<int>{-1}));
    // No group: select lists the arcs and leaves the topology as it is.
    ASSERT_TRUE(r.getResTopoArcGroup().empty());
    EXPECT_TRUE(r.select());
    EXPECT_EQ(r.getResTopoArcs().size(), 2u);
    EXPECT_TRUE(f.alive(arcs0) && f.alive(arcs1));
    // The line distance knows every arc's line once asked.
    const auto& arcs = f.topology()->getTopoArcs();
    // The bent line comes nearest at its ends, which lie straight above those of the first road at
    // a distance of 1, so the minimum is exactly 1.
    EXPECT_EQ(r.lineDistance()->calcMinDis(arcs[0]->getLineString(), arcs[1]->getLineString(), nullptr, nullptr, -1),
              1.0);
    r.reset();
    EXPECT_EQ(r.getTopology(), nullptr);
    EXPECT_TRUE(r.m_examinedNameIDs.empty());
    EXPECT_TRUE(r.m_restrictLayerIDs.empty());
}

// ---- Hit measures -------------------------------------------------------------------------

struct LineFree {
    // Lines made by the geometry factory are given back through the factory, so the smart pointer
    // needs this deleter in place of a plain delete.
    void operator()(Geometries::LineString* l) const { Geometries::GeometryFactory::destoryGeometry(l); }
};
typedef std::unique_ptr<Geometries::LineString, LineFree> BankLinePtr;

// An empty list is allowed and gives a line without points, which the tests below use as an output
// line to be filled.
BankLinePtr hitLine(const std::vector<XY>& xys)
{
    return BankLinePtr(Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(xys)));
}

TEST(DoubleLineHitTest, HitRatios)
{
    struct HitCase {
        std::string name;
        std::vector<XY> a;
        std::vector<XY> b;
        double ra;
        double rb;
    };
    // In "half over" the lines share x 50 to 100, which is 50 of 100 for each, hence 0.5. Where
    // one line lies within the other both ratios are 1, even for the longer one: b from 25 to 75
    // covers only half of a, yet ra is 1.
    const std::vector<HitCase> cases = {
        {"shared start, b along a", {{0, 0}, {100, 0}}, {{0, 0}, {50, 1}}, 1, 1},
        {"shared start, b away from a", {{0, 0}, {100, 0}}, {{0, 0}, {-50, 1}}, 0, 0},
        {"a's end on b's start", {{0, 0}, {100, 0}}, {{100, 0}, {50, 2}}, 1, 1},
        {"a's end on b's start, end to end", {{0, 0}, {100, 0}}, {{100, 0}, {200, 2}}, 0, 0},
        {"half over", {{0, 0}, {100, 0}}, {{50, 1}, {150, 1}}, 0.5, 0.5},
        {"b inside a", {{0, 0}, {100, 0}}, {{25, 1}, {75, 1}}, 1, 1},
        {"a inside b, reversed", {{25, 0}, {75, 0}}, {{100, 1}, {0, 1}}, 1, 1},
        {"apart", {{0, 0}, {100, 0}}, {{150, 1}, {250, 1}}, 0, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BankLinePtr a = hitLine(c.a);
        const BankLinePtr b = hitLine(c.b);
        // Starting from -1, which is no valid ratio, makes the check fail if pointHitRatio leaves
        // an output unwritten.
        double ra = -1;
        double rb = -1;
        DoubleLineRecognize::pointHitRatio(a.get(), b.get(), ra, rb);
        EXPECT_NEAR(ra, c.ra, 1e-12);
        EXPECT_NEAR(rb, c.rb, 1e-12);
    }
    // With a null line pointHitDis must return without writing its output, so the 7 has to
    // survive.
    double untouched = 7;
    DoubleLineRecognize::pointHitDis(nullptr, hitLine({{0, 0}, {1, 0}}).get(), untouched);
    EXPECT_EQ(untouched, 7);
}

TEST(DoubleLineHitTest, LongestLineAndFeet)
{
    RoadFixture f;
    TopoArc* a = f.road({{0, 0}, {10, 0}}, 1);
    TopoArc* b = f.road({{10, 0}, {10, 30}}, 1);
    // The ring starts and ends at (50, 50) and so brings in one node only, too few for a farthest
    // pair.
    TopoArc* loop = f.road({{50, 50}, {60, 50}, {60, 60}, {50, 50}}, 1);
    f.build();

    const BankLinePtr out = hitLine({});
    // The two arcs have nodes at (0, 0), (10, 0) and (10, 30). The farthest pair is the first and
    // the last, so the line spans sqrt(1000), about 31.6.
    EXPECT_TRUE(DoubleLineRecognize::setUpLongestLine(DoubleLineTest::arcList({a, b}), out.get()));
    ASSERT_EQ(out->getPointsCount(), 2u);
    EXPECT_EQ(Geometries::Point::Distance(out->getPoint(0), out->getPoint(1), true), std::sqrt(100.0 + 900.0));
    // Fewer than two nodes: no farthest pair, the line stays as it is.
    const BankLinePtr none = hitLine({});
    EXPECT_FALSE(DoubleLineRecognize::setUpLongestLine(DoubleLineTest::arcList({}), none.get()));
    EXPECT_FALSE(DoubleLineRecognize::setUpLongestLine(DoubleLineTest::arcList({loop}), none.get()));
    EXPECT_EQ(none->getPointsCount(), 0u);

    Geometries::Point foot(-1, -1);
    double distance = -1;
    // The perpendicular from (20, 5) meets the line of a at x 20, beyond its end at 10. An arc
    // without a foot inside it does not count, and distance keeps its -1.
    EXPECT_FALSE(DoubleLineRecognize::cacPointMinDisToLines(Geometries::Point(20, 5), DoubleLineTest::arcList({a}), foot, distance));
    EXPECT_EQ(distance, -1);
    // Arc b runs up x 10 from y 0 to 30, so the foot (10, 5) lies inside it, 10 away.
    EXPECT_TRUE(DoubleLineRecognize::cacPointMinDisToLines(Geometries::Point(20, 5), DoubleLineTest::arcList({a, b}), foot, distance));
    EXPECT_EQ(foot, Geometries::Point(10, 5));
    EXPECT_EQ(distance, 10);
}

// ---- Walk and chains ------------------------------------------------------------------------

TEST(DoubleLineWalkTest, StraightContinuations)
{
    struct WalkCase {
        std::string name;
        std::vector<XY> a2; // the continuation of the first bank
        bool taken;
    };
    // The last continuation has a chord over length of 50 / 53.1, about 0.94. The roads here are
    // unnamed, so only their geometry can carry the walk across the node.
    const std::vector<WalkCase> cases = {
        {"straight on", {{100, 0}, {200, 0}}, true},
        {"turning by 0.15", {{100, 0}, pointAt(100, 0, 0.15, 100)}, false},
        {"bent below 0.95", {{100, 0}, {150, 18}, {200, 0}}, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* a1 = f.road({{0, 0}, {100, 0}}, -1);
        TopoArc* a2 = f.road(c.a2, -1);
        TopoArc* b1 = f.road({{0, 1}, {100, 1}}, -1);
        TopoArc* b2 = f.road({{100, 1}, {200, 1}}, -1);
        f.build();
        DoubleLineRecognize r;
        pairSettings(r);
        r.setTopology(f.topology());
        ASSERT_TRUE(r.recognize());
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        const std::set<ChainArcs> chains = chainSets(r.getResTopoArcGroup()[0]);
        if (c.taken) {
            EXPECT_EQ(chains, (std::set<ChainArcs>{{a1, a2}, {b1, b2}}));
        } else {
            // The second bank goes on to b2 although the first one stops at a1: each chain is
            // continued by itself. The refused a2 ends up among the added arcs.
            EXPECT_EQ(chains, (std::set<ChainArcs>{{a1}, {b1, b2}}));
            ASSERT_EQ(r.getResTopoArcAdded().size(), 1u);
            EXPECT_EQ(r.getResTopoArcAdded()[0], a2);
        }
    }
}

TEST(DoubleLineWalkTest, SameNameGaps)
{
    struct GapCase {
        std::string name;
        int nameA;
        std::vector<XY> a2;
        double connect;
        bool jumped;
    };
    // The first gap of 1 passes both limits. With connectEpsilon at 0.5 the same gap is too wide,
    // and a gap of 3 fails on distanceEpsilon although connectEpsilon is 5.
    const std::vector<GapCase> cases = {
        {"named gap of 1", 1, {{101, 0}, {200, 0}}, 5, true},
        {"unnamed gap of 1", -1, {{101, 0}, {200, 0}}, 5, false},
        {"gap wider than connectEpsilon", 1, {{101, 0}, {200, 0}}, 0.5, false},
        {"gap wider than distanceEpsilon", 1, {{103, 0}, {200, 0}}, 5, false},
        // Touching the node: only a straight continuation goes on from it.
        {"bent arc at the node", 1, {{100, 0}, {150, 20}, {200, 0}}, 5, false},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* a1 = f.road({{0, 0}, {100, 0}}, c.nameA);
        TopoArc* a2 = f.road(c.a2, c.nameA);
        TopoArc* b1 = f.road({{0, 1}, {100, 1}}, 2);
        f.build();
        DoubleLineRecognize r;
        pairSettings(r);
        // Set after pairSettings, so that the value of the case is the one in force during the
        // run.
        r.setConnectEpsilon(c.connect);
        r.setConnectDistance(5);
        r.setTopology(f.topology());
        ASSERT_TRUE(r.recognize());
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        EXPECT_EQ(groupOf(r, a1), 0u);
        EXPECT_EQ(groupOf(r, b1), 0u);
        // There is exactly one group, with index 0, so an answer of 1 lies past the end and means
        // that a2 belongs to no group.
        EXPECT_EQ(groupOf(r, a2), c.jumped ? 0u : 1u);
        if (c.jumped) {
            // The chain goes on across the gap as well.
            EXPECT_EQ(chainSets(r.getResTopoArcGroup()[0]), (std::set<ChainArcs>{{a1, a2}, {b1}}));
        }
    }
}

TEST(DoubleLineChainTest, SeedOfTheFirstChain)
{
    struct SeedCase {
        std::string name;
        double split; // where the second bank is cut in two
        int seed;     // 0: a, 1: b1, 2: b2
    };
    // The second bank (name 2) is 120 long against the first's 100.
    const std::vector<SeedCase> cases = {
        {"equal pieces: the earliest", 60, 1},
        {"the longer piece", 50, 2},
        {"the longer piece first", 70, 1},
    };
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* a = f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* b1 = f.road({{0, 1}, {c.split, 1}}, 2);
        TopoArc* b2 = f.road({{c.split, 1}, {120, 1}}, 2);
        f.build();
        DoubleLineRecognize r;
        pairSettings(r);
        r.setTopology(f.topology());
        ASSERT_TRUE(r.recognize());
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        const DoubleLineRecognize::ChainList& chains = r.getResTopoArcGroup()[0];
        ASSERT_EQ(chains.size(), 2u);
        const TopoArc* seeds[] = {a, b1, b2};
        EXPECT_EQ(chains[0].front(), seeds[c.seed]);
        // The seed changes which chain comes first and where it starts, but not which arcs each
        // chain holds.
        EXPECT_EQ(chainSets(chains), (std::set<ChainArcs>{{a}, {b1, b2}}));
    }
}

TEST(DoubleLineChainTest, TwoSameNameContinuationsAtOneNode)
{
    RoadFixture f;
    // The longest, so the seed.
    TopoArc* p = f.road({{-1, 0}, {100, 0}}, 1);
    TopoArc* s1 = f.road({{100, 0}, {200, 0.5}}, 1);
    TopoArc* s2 = f.road({{100, 0}, {200, -0.5}}, 1);
    f.build();
    DoubleLineRecognize r;
    pairSettings(r);
    r.setTopology(f.topology());
    ASSERT_TRUE(r.recognize());
    ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
    const DoubleLineRecognize::ChainList& chains = r.getResTopoArcGroup()[0];
    ASSERT_EQ(chains.size(), 1u);
    // Both continuations go into the one chain, in the order they were made. The comparison is by
    // vector, so a change in that order fails.
    EXPECT_EQ(std::vector<TopoArc*>(chains[0].begin(), chains[0].end()), (std::vector<TopoArc*>{p, s1, s2}));
}

TEST(DoubleLineChainTest, RunsTwiceAlikeAndAccumulates)
{
    // The breaks of the two banks are not opposite each other, and the road going down meets the
    // first bank at a right angle, so it pairs with neither.
    auto build = [](RoadFixture& f) {
        f.chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 1);
        f.chain({{0, 1.5}, {150, 1.5}, {300, 1.5}}, 2);
        f.road({{100, 0}, {100, -50}}, 3);
        f.build();
    };
    RoadFixture f1;
    RoadFixture f2;
    build(f1);
    build(f2);
    DoubleLineRecognize r1;
    DoubleLineRecognize r2;
    for (DoubleLineRecognize* r : {&r1, &r2})
        pairSettings(*r);
    r1.setTopology(f1.topology());
    r2.setTopology(f2.topology());
    ASSERT_TRUE(r1.recognize());
    ASSERT_TRUE(r2.recognize());
    // The two topologies hold different arc objects, so the results are compared by arc ID. Nested
    // vectors keep the order of groups, chains and arcs, and all three have to repeat.
    auto shape = [](const DoubleLineRecognize& r) {
        std::vector<std::vector<std::vector<int> > > out;
        for (const DoubleLineRecognize::ChainList& group : r.getResTopoArcGroup()) {
            out.emplace_back();
            for (const DoubleLineRecognize::Chain& chain : group) {
                out.back().emplace_back();
                for (const TopoArc* arc : chain)
                    out.back().back().push_back(arc->getID());
            }
        }
        return out;
    };
    ASSERT_EQ(r1.getResTopoArcGroup().size(), 1u);
    EXPECT_EQ(r1.getResTopoArcGroup()[0].size(), 2u);
    EXPECT_EQ(shape(r1), shape(r2));
    ASSERT_EQ(r1.getResTopoArcAdded().size(), 1u);
    // The side road is the sixth arc made, after three and two for the banks, and has ID 5.
    EXPECT_EQ(r1.getResTopoArcAdded()[0]->getID(), 5);
    // Without reset a second run adds to the first.
    ASSERT_TRUE(r1.recognize());
    // The same side road is appended a second time, which is why a caller has to reset between
    // independent runs.
    EXPECT_EQ(r1.getResTopoArcAdded().size(), 2u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
