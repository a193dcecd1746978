// Selection of double lines: the kept chain, the removal of the other
// banks, the prolongation of side roads and the repair of the slivers.

#include "DoubleLineTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DoubleLineTest::RoadFixture;
using DoubleLineTest::XY;

// The using-declarations make single steps of the selection and its working lists public here, so
// that a test can fill in groups by hand and call one step without the rest of select.
struct SelectionProbe : DoubleLineRecognize {
    using DoubleLineRecognize::ConnectorLines;
    using DoubleLineRecognize::emptyPossGroupProcess;
    using DoubleLineRecognize::ExtensionLines;
    using DoubleLineRecognize::findLargeSpaceLine;
    using DoubleLineRecognize::foldOrientation;
    using DoubleLineRecognize::m_resTopoArcAdded;
    using DoubleLineRecognize::m_resTopoArcGroup;
    using DoubleLineRecognize::m_selectedNameFirst;
    using DoubleLineRecognize::mulityPossGroupProcess;
    using DoubleLineRecognize::repairExtendArc;

    // When a test calls a step directly, the lines the step creates stay in this map and are freed
    // here. Each line must therefore be in the map only once and must not be freed by the test.
    ~SelectionProbe()
    {
        for (auto& entry : lines)
            for (Geometries::LineString* line : entry.second)
                Geometries::GeometryFactory::destoryGeometry(line);
    }
    ExtensionLines lines;
    // Holds pointers to lines that are also in the map above, so the destructor leaves it alone.
    // Freeing from both would release a connector twice.
    ConnectorLines connectors;
};

DoubleLineRecognize::Chain selChain(const std::vector<TopoArc*>& arcs)
{
    return DoubleLineTest::arcList(arcs);
}

std::vector<TopoArc*> selArcs(const DoubleLineRecognize::Chain& chain)
{
    return std::vector<TopoArc*>(chain.begin(), chain.end());
}

// The arcs whose every vertex lies on the horizontal y, and their length.
std::size_t selArcsOnY(Algorithm::Topology* t, double y, double* length = nullptr)
{
    std::size_t count = 0;
    double sum = 0.0;
    for (const TopoArc* arc : t->getTopoArcs()) {
        bool on = true;
        // The comparison is exact. This works because the roads are laid at the very y that is
        // asked for, and one vertex off it rules the arc out.
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            on = on && arc->getPoint(i).getY() == y;
        if (on) {
            ++count;
            sum += arc->getLineString()->getLength();
        }
    }
    if (length != nullptr)
        *length = sum;
    return count;
}

// The arcs of the attribute, each as "x0,y0-x1,y1".
std::vector<std::string> selArcsOfAttribute(Algorithm::Topology* t, std::uint64_t attribute)
{
    std::vector<std::string> out;
    for (const TopoArc* arc : t->getTopoArcs()) {
        if (arc->getAttribute() != attribute)
            continue;
        const Geometries::Point& a = arc->getStartPoint();
        const Geometries::Point& b = arc->getEndPoint();
        // The end with the smaller x comes first, and on equal x the one with the smaller y. The
        // text then does not depend on the direction in which the arc was drawn: a prolongation
        // from (50, 4) down to (50, 0) reads "50,0-50,4".
        const bool swap = b.getX() < a.getX() || (b.getX() == a.getX() && b.getY() < a.getY());
        const Geometries::Point& p = swap ? b : a;
        const Geometries::Point& q = swap ? a : b;
        // The cast cuts off the fraction and does not round, so the expected texts suit
        // coordinates that come out whole.
        out.push_back(std::to_string(static_cast<int>(p.getX())) + "," + std::to_string(static_cast<int>(p.getY())) +
                      "-" + std::to_string(static_cast<int>(q.getX())) + "," +
                      std::to_string(static_cast<int>(q.getY())));
    }
    // Sorted so that the result does not depend on the order of arcs in the topology. Expected
    // lists have to be written in the same text order.
    std::sort(out.begin(), out.end());
    return out;
}

// The tests build on these values: banks 4 apart are within the distance of 5, a chain of 8 is
// shorter than the 10 of paralineMaxDisEpsilon, and an overlap under half the distance, 2.5, does
// not count.
void selSettings(DoubleLineRecognize& r)
{
    r.setDistanceEpsilon(5.0);
    r.setAngleEpsilon(0.1);
    r.setParalineMaxDisEpsilon(10.0);
    r.setExtendAngle(0.2);
    r.setConnectEpsilon(10.0);
    r.setDangleConnectEpsilon(10.0);
    r.setExtendLengthRatio(3.0);
}

// A carriageway of 100 at y 0, another of 98 at y 4 broken at x 50, where
// a side road leaves it at a right angle, away from the first.
struct SelDualRoad {
    RoadFixture f;
    TopoArc* lower = nullptr;
    std::vector<TopoArc*> upper;
    TopoArc* side = nullptr;
    // The upper bank spans x 1 to 99 and is thus the shorter one, which makes it the bank to go.
    // The side road shares the node (50, 4) with both of its halves, so three arcs meet there.
    SelDualRoad()
    {
        lower = f.road({{0, 0}, {100, 0}}, 1);
        upper = f.chain({{1, 4}, {50, 4}, {99, 4}}, 2);
        side = f.road({{50, 4}, {50, 30}}, 3);
        f.build();
    }
};

TEST(DoubleLineSelectTest, KeepsOneCarriagewayAndProlongsTheSideRoad)
{
    for (const bool extend : {true, false}) {
        SCOPED_TRACE(extend ? "extended" : "not extended");
        SelDualRoad d;
        SelectionProbe r;
        selSettings(r);
        r.setExtentToDelLine(extend);
        r.setTopology(d.f.topology());
        ASSERT_TRUE(r.recognize());
        ASSERT_EQ(r.getResTopoArcGroup().size(), 1u);
        ASSERT_EQ(r.getResTopoArcGroup()[0].size(), 2u);
        ASSERT_TRUE(r.select());

        Algorithm::Topology* t = d.f.topology();
        // Both halves of the upper bank must go, including the parts on either side of the node
        // where the side road was attached.
        EXPECT_EQ(selArcsOnY(t, 4.0), 0u);
        double length = 0.0;
        selArcsOnY(t, 0.0, &length);
        // The total is checked and not the number of arcs, because the kept carriageway may be in
        // one piece or cut at x 50.
        EXPECT_NEAR(length, 100.0, 1e-9);
        if (extend) {
            // The prolongation, carrying the side road's name, split the kept
            // carriageway where it meets it.
            EXPECT_EQ(selArcsOfAttribute(t, 32), (std::vector<std::string>{"50,0-50,4"}));
            for (const TopoArc* arc : t->getTopoArcs()) {
                if (arc->getAttribute() == 32) {
                    EXPECT_EQ(arc->getNameID(), 3);
                }
            }
            // The four are the two halves of the lower carriageway, the prolongation and the side
            // road.
            EXPECT_EQ(t->getTopoArcsSize(), 4u);
        } else {
            EXPECT_TRUE(selArcsOfAttribute(t, 32).empty());
            // Without prolongation the lower carriageway stays whole, and the side road is left
            // ending at (50, 4).
            EXPECT_EQ(t->getTopoArcsSize(), 2u);
        }
        EXPECT_EQ(r.getResTopoArcs().size(), t->getTopoArcsSize());
        // The groups named arcs the rebuild freed.
        EXPECT_TRUE(r.getResTopoArcGroup().empty());
        EXPECT_TRUE(r.getResTopoArcAdded().empty());
        EXPECT_TRUE(RoadShapeTest::consistent(t));
    }
}

// Groups given by hand: which lines are left after select.
TEST(DoubleLineSelectTest, WhichChainsAreLeft)
{
    struct Case {
        const char* name;
        bool restrict;
        bool thirdChain;
        bool ringGroupFirst;
        // Also tells which bank must survive: 4 means that the one at y 0 stays, and 0 the
        // reverse.
        double gone; // the y of the bank that goes
    };
    const std::vector<Case> cases = {
        {"100 and 98: the shorter goes", false, false, false, 4.0},
        {"the restrict layer's chain stays", true, false, false, 0.0},
        {"a crossing third chain stays a single line", false, true, false, 4.0},
        {"a group without a span before does not cost the next its arcs", false, false, true, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* lower = f.road({{0, 0}, {100, 0}}, 1, 1);
        // On layer 9, so the restrict case can protect it. There it stays although it is 98 long
        // against 100, which shows that the layer outranks the length.
        TopoArc* upper = f.road({{1, 4}, {99, 4}}, 2, 9);
        // It climbs 30 over 60, a direction of about 0.46, far beyond the angle limit of 0.1 from
        // the two banks, so it cannot be thinned as one of them.
        TopoArc* third = c.thirdChain ? f.road({{20, 10}, {80, 40}}, 4) : nullptr;
        // A closed ring begins and ends at one node and has no span to measure. Its group must be
        // passed over whole, with the ring and its mate still there afterwards.
        TopoArc* ring = c.ringGroupFirst ? f.road({{0, 100}, {25, 100}, {25, 125}, {0, 125}, {0, 100}}, 5) : nullptr;
        TopoArc* ringMate = c.ringGroupFirst ? f.road({{0, 140}, {50, 140}}, 6) : nullptr;
        f.build();
        SelectionProbe r;
        selSettings(r);
        if (c.restrict)
            r.addRestrictLayerID(9);
        r.setTopology(f.topology());
        // This group has to be in the list before the dual one, since the case is about what it
        // does to the group that follows.
        if (c.ringGroupFirst)
            r.m_resTopoArcGroup.push_back({selChain({ring}), selChain({ringMate})});
        DoubleLineRecognize::ChainList dual = {selChain({lower}), selChain({upper})};
        if (third != nullptr)
            dual.push_back(selChain({third}));
        r.m_resTopoArcGroup.push_back(dual);
        ASSERT_TRUE(r.select());

        Algorithm::Topology* t = f.topology();
        EXPECT_EQ(selArcsOnY(t, c.gone), 0u);
        // The surviving bank must still be a single arc, neither cut nor doubled.
        EXPECT_EQ(selArcsOnY(t, c.gone == 0.0 ? 4.0 : 0.0), 1u);
        EXPECT_EQ(selArcsOnY(t, 140.0), c.ringGroupFirst ? 1u : 0u);
        // One bank, plus the third chain where there is one, plus the ring and its mate where
        // their group is present.
        EXPECT_EQ(t->getTopoArcsSize(), 1u + (c.thirdChain ? 1u : 0u) + (c.ringGroupFirst ? 2u : 0u));
    }
}

// Groups that are no double line to thin: select leaves every arc as it
// is and lists them all.
TEST(DoubleLineSelectTest, GroupsThatKeepEverything)
{
    struct Case {
        const char* name;
        int chains;        // chains in the group given by hand, 0 no group
        // A start of 40 leaves a bank of 8, under the limit of 10. From 1 the bank is 47 long, so
        // in the other cases its length is no reason to keep everything.
        double upperStart; // the upper bank runs from here to 48 at y 4
    };
    const std::vector<Case> cases = {
        {"no group", 0, 1},
        {"one chain", 1, 1},
        {"a second chain shorter than paralineMaxDisEpsilon", 2, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* lower = f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* upper = f.road({{c.upperStart, 4}, {48, 4}}, 2);
        f.build();
        SelectionProbe r;
        selSettings(r);
        // Prolongation and repair are both switched on, so the test also shows that they change
        // nothing when no bank is removed.
        r.setExtentToDelLine(true);
        r.setRepairExtendArc(true);
        r.setTopology(f.topology());
        if (c.chains == 1) {
            r.m_resTopoArcGroup.push_back({selChain({lower})});
            r.m_resTopoArcAdded = selChain({upper});
        } else if (c.chains == 2) {
            r.m_resTopoArcGroup.push_back({selChain({lower}), selChain({upper})});
        }
        ASSERT_TRUE(r.select());
        EXPECT_EQ(f.arcCount(), 2u);
        EXPECT_TRUE(f.alive(lower));
        EXPECT_TRUE(f.alive(upper));
        // Two points each mean that no vertex was added to either line.
        EXPECT_EQ(lower->getLineString()->getPointsCount(), 2u);
        EXPECT_EQ(upper->getLineString()->getPointsCount(), 2u);
        const DoubleLineRecognize::ArcList& res = r.getResTopoArcs();
        // The result list covers every arc, including those that were neither in a group nor in
        // the added list, as in the case without a group.
        EXPECT_EQ(std::set<const TopoArc*>(res.begin(), res.end()), (std::set<const TopoArc*>{lower, upper}));
        EXPECT_TRUE(r.getResTopoArcGroup().empty());
    }
}

// Two restrict-layer chains of one group are merged into the kept chain:
// both stay, the other bank goes.
TEST(DoubleLineSelectTest, RestrictChainsMergedAndKept)
{
    RoadFixture f;
    // The returned pointer is not kept. The group below fetches this arc as the first of the
    // topology, which relies on arcs staying in the order they were made.
    f.road({{0, 0}, {100, 0}}, 1, 1);
    TopoArc* west = f.road({{1, 4}, {50, 4}}, 2, 9);
    TopoArc* east = f.road({{50, 4}, {99, 4}}, 2, 9);
    f.build();
    SelectionProbe r;
    selSettings(r);
    r.addRestrictLayerID(9);
    r.setTopology(f.topology());
    r.m_resTopoArcGroup.push_back({selChain({f.topology()->getTopoArcs()[0]}), selChain({west}), selChain({east})});
    ASSERT_TRUE(r.select());
    // The bank at y 0 is the longest chain of the three and goes all the same, because the other
    // two lie on the restrict layer.
    EXPECT_EQ(selArcsOnY(f.topology(), 0.0), 0u);
    double length = 0.0;
    // Merging joins the chains and not the arcs: the two pieces of 49 are still separate, 98 in
    // total.
    EXPECT_EQ(selArcsOnY(f.topology(), 4.0, &length), 2u);
    EXPECT_NEAR(length, 98.0, 1e-9);
    EXPECT_EQ(f.arcCount(), 2u);
}

// The connector that joins an overhang to the kept chain is no
// prolongation: it does not carry the prolongations' attribute.
TEST(DoubleLineSelectTest, ConnectorsCarryNoExtensionAttribute)
{
    RoadFixture f;
    TopoArc* first = f.road({{0, 0}, {100, 0}}, 1);
    // The first road ends at x 100, inside the third piece from 90 to 110. That piece goes with
    // the two before it, and only the last one, from 110 to 125, counts as overhang.
    std::vector<TopoArc*> beside = f.chain({{30, 4}, {60, 4}, {90, 4}, {110, 4}, {125, 4}}, 2);
    f.build();
    SelectionProbe r;
    selSettings(r);
    r.setExtentToDelLine(true);
    r.setTopology(f.topology());
    r.m_resTopoArcGroup.push_back({selChain({first}), selChain(beside)});
    ASSERT_TRUE(r.select());
    Algorithm::Topology* t = f.topology();
    // The overhang from 110 on and the connector 100,0-100,4-110,4 stay.
    std::size_t connectors = 0;
    for (const TopoArc* arc : t->getTopoArcs()) {
        bool onConnector = arc->getPointsCount() >= 2;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
            const Geometries::Point& p = arc->getPoint(i);
            // Every vertex has to lie on the bent path of the connector, either on x 100 between y
            // 0 and 4 or on y 4 between x 100 and 110.
            onConnector = onConnector && ((p.getX() == 100 && p.getY() >= 0 && p.getY() <= 4) ||
                                          (p.getY() == 4 && p.getX() >= 100 && p.getX() <= 110));
        }
        // The connector has one end at y 0. An arc with both ends at y 4 merely runs along the
        // removed bank and is not counted.
        if (onConnector && !(arc->getStartPoint().getY() == 4 && arc->getEndPoint().getY() == 4)) {
            ++connectors;
            EXPECT_NE(arc->getAttribute(), 32u);
        }
    }
    EXPECT_EQ(connectors, 1u);
    EXPECT_TRUE(selArcsOfAttribute(t, 32).empty());
    EXPECT_EQ(selArcsOnY(t, 4.0), 1u) << "the overhang 110-125";
    EXPECT_TRUE(RoadShapeTest::consistent(t));
}

// Two chains turning one way from the first chain and two the other way
// leave as two groups of their own, appended while the group is being
// examined (the appends move the groups: under the sanitizers a held
// reference would be seen). Each new group is thinned in turn.
TEST(DoubleLineSelectTest, ChainsTurningBothWaysSplitOff)
{
    RoadFixture f;
    // The other roads rise or fall 30 over 100, a direction of about 0.29 to either side of this
    // one. That is beyond the limit of 0.1, while the two of each pair are parallel and within 5
    // of each other.
    TopoArc* base = f.road({{0, 0}, {120, 0}}, 1);
    TopoArc* up1 = f.road({{0, 10}, {100, 40}}, 2);
    TopoArc* up2 = f.road({{0, 14}, {100, 44}}, 3);
    TopoArc* down1 = f.road({{0, -10}, {100, -40}}, 4);
    TopoArc* down2 = f.road({{0, -14}, {100, -44}}, 5);
    f.build();
    SelectionProbe r;
    selSettings(r);
    r.setTopology(f.topology());
    r.m_resTopoArcGroup.push_back(
        {selChain({base}), selChain({up1}), selChain({up2}), selChain({down1}), selChain({down2})});
    // A capacity of 1 makes sure that the first appended group forces the vector to reallocate.
    // With spare room the groups would not move, and the test would miss what it is for.
    ASSERT_EQ(r.m_resTopoArcGroup.capacity(), 1u);
    ASSERT_TRUE(r.select());
    // The first chain stays, and one chain of each pair.
    EXPECT_TRUE(f.alive(base));
    // The sum is 1 only if exactly one of the two is left. Which one is left open.
    EXPECT_EQ(f.alive(up1) + f.alive(up2), 1);
    EXPECT_EQ(f.alive(down1) + f.alive(down2), 1);
    EXPECT_EQ(f.arcCount(), 3u);
}

// The fold takes off 3.14 and not pi: 3.1405 is below pi and still becomes 0.0005. The limit
// itself is not folded, as 3.14 comes back unchanged.
TEST(DoubleLineSelectTest, HalfTurnsFoldOnThreePointOneFour)
{
    EXPECT_NEAR(SelectionProbe::foldOrientation(3.1405), 0.0005, 1e-12);
    EXPECT_EQ(SelectionProbe::foldOrientation(3.139), 3.139);
    EXPECT_EQ(SelectionProbe::foldOrientation(3.14), 3.14);
}

TEST(DoubleLineChainChoiceTest, MultipleCandidates)
{
    // Two banks of 100; the second is joined to side arcs at both ends.
    RoadFixture f;
    // Both banks are 100 long, so length cannot decide. The difference is that this one has loose
    // ends, while the other meets a side arc at each end.
    TopoArc* free = f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* joined = f.road({{0, 4}, {100, 4}}, 2);
    f.road({{0, 4}, {-10, 20}}, 3);
    f.road({{100, 4}, {110, 20}}, 3);
    f.build();
    for (const bool restricted : {true, false}) {
        SCOPED_TRACE(restricted ? "restricted" : "free");
        SelectionProbe r;
        selSettings(r);
        r.setTopology(f.topology());
        DoubleLineRecognize::ChainList group = {selChain({free}), selChain({joined})};
        r.mulityPossGroupProcess(group, restricted);
        ASSERT_EQ(group.size(), 2u);
        // Unrestricted, the bank joined at its ends moves to the front. With the flag set the
        // order given by the caller stands, although the same bank would win on its connections.
        EXPECT_EQ(group[0][0], restricted ? free : joined);
    }
}

TEST(DoubleLineChainChoiceTest, NamedChainChosen)
{
    // A bank of 100 named 1 and a shorter one named 2 beside it; name 2 may
    // run on far away (its length counts whole) or be a name kept before.
    struct Case {
        const char* what;
        double upperLength;
        double elsewhere; // name 2 far away, 0 none
        bool ranked;      // name 2 kept by an earlier group
        bool upperKept;
    };
    // Two measures have to agree. Name 2 counts whole, 90 + 100 against 100, which is 1.9 times,
    // while 90 + 30 gives just 1.2. The chain itself must also come close to the longer one: 0.9
    // is enough and 0.7 is not, even where the name is 170 long or was kept before.
    const Case cases[] = {
        {"name 2 1.9 times as long: its chain goes first", 90, 100, false, true},
        {"name 2 only 1.2 times as long: the longer chain stays first", 90, 30, false, false},
        {"chain only 0.7 of the longer: the longer stays first", 70, 100, false, false},
        {"name 2 kept before: its chain goes first though shorter named", 90, 0, true, true},
        {"name 2 kept before, chain only 0.7: the longer stays first", 70, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoadFixture f;
        TopoArc* lower = f.road({{0, 0}, {100, 0}}, 1);
        TopoArc* upper = f.road({{0, 4}, {c.upperLength, 4}}, 2);
        // Far off at y 500, this road adds to the length of name 2 without becoming a bank beside
        // the others.
        if (c.elsewhere > 0)
            f.road({{0, 500}, {c.elsewhere, 500}}, 2);
        f.build();
        SelectionProbe r;
        selSettings(r);
        r.setTopology(f.topology());
        // The recognition run indexes the names and notes them as examined.
        ASSERT_TRUE(r.recognize());
        if (c.ranked)
            r.m_selectedNameFirst[2] = 0;
        DoubleLineRecognize::ChainList group = {selChain({lower}), selChain({upper})};
        r.mulityPossGroupProcess(group, false);
        ASSERT_EQ(group.size(), 2u);
        // The step only reorders the group. The chain at the front is the one chosen, and the
        // other stays in the list behind it.
        EXPECT_EQ(group[0][0], c.upperKept ? upper : lower);
    }
}

TEST(DoubleLineChainChoiceTest, PartialChainsMergedOrCut)
{
    // The three blocks below share this topology and its arcs, each with a fresh probe. That works
    // as long as the step changes only the lists it is given and leaves the arcs in place.
    RoadFixture f;
    TopoArc* first = f.road({{0, 0}, {100, 0}}, 1);
    // It begins exactly where the first road ends and goes straight on, so the two overlap nowhere
    // and nothing has to be cut.
    TopoArc* onward = f.road({{100, 0}, {140, 0}}, 1);
    std::vector<TopoArc*> beside = f.chain({{30, 4}, {60, 4}, {90, 4}, {110, 4}, {125, 4}}, 2);
    TopoArc* slight = f.road({{98, -4}, {150, -4}}, 3);
    f.build();

    {
        SCOPED_TRACE("a continuation is merged whole");
        SelectionProbe r;
        selSettings(r);
        r.setTopology(f.topology());
        DoubleLineRecognize::ChainList group = {selChain({first}), selChain({onward})};
        DoubleLineRecognize::ChainList removed;
        DoubleLineRecognize::ArcList removedArcs;
        r.emptyPossGroupProcess(group, removedArcs, removed, r.lines, r.connectors, false);
        ASSERT_EQ(group.size(), 1u);
        EXPECT_EQ(group[0].size(), 2u);
        // An entry is added to the removed chains even when nothing was removed, so a reader of
        // this list has to cope with an empty chain.
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_TRUE(removed[0].empty());
        EXPECT_TRUE(r.lines.empty());
    }
    {
        SCOPED_TRACE("an overhang is cut off and joined by a connector");
        SelectionProbe r;
        selSettings(r);
        r.setTopology(f.topology());
        DoubleLineRecognize::ChainList group = {selChain({first}), selChain(beside)};
        DoubleLineRecognize::ChainList removed;
        DoubleLineRecognize::ArcList removedArcs;
        r.emptyPossGroupProcess(group, removedArcs, removed, r.lines, r.connectors, false);
        ASSERT_EQ(group.size(), 1u);
        // The chain that is kept takes in the overhang behind its own arc, and the group shrinks
        // to that single chain.
        EXPECT_EQ(selArcs(group[0]), (std::vector<TopoArc*>{first, beside[3]}));
        ASSERT_EQ(removed.size(), 1u);
        // The piece from 90 to 110 reaches past the end of the first road at 100 and is still
        // removed whole. The gap this leaves up to 110 is what the connector closes.
        EXPECT_EQ(selArcs(removed[0]), (std::vector<TopoArc*>{beside[0], beside[1], beside[2]}));
        EXPECT_EQ(removedArcs.size(), 3u);
        ASSERT_EQ(r.lines.size(), 1u);
        // The connector is filed under the arc of the kept chain from which it starts.
        ASSERT_EQ(r.lines.begin()->first, first);
        ASSERT_EQ(r.lines.begin()->second.size(), 1u);
        const Geometries::LineString* connector = r.lines.begin()->second[0];
        // The connector is noted in the second container by its pointer as well, which sets it
        // apart from the other lines in the map.
        EXPECT_EQ(r.connectors.count(connector), 1u);
        ASSERT_EQ(connector->getPointsCount(), 3u);
        EXPECT_EQ(connector->getPoint(0), Geometries::Point(100, 0));
        // The corner lies straight across from the end of the first road, at the level of the
        // overhang. From there the connector follows the course of the removed piece.
        EXPECT_EQ(connector->getPoint(1), Geometries::Point(100, 4));
        EXPECT_EQ(connector->getPoint(2), Geometries::Point(110, 4));
    }
    {
        SCOPED_TRACE("an overlap of 2 (under 0.5 x 5) leaves the chain");
        SelectionProbe r;
        selSettings(r);
        r.setTopology(f.topology());
        DoubleLineRecognize::ChainList group = {selChain({first}), selChain({slight})};
        DoubleLineRecognize::ChainList removed;
        DoubleLineRecognize::ArcList removedArcs;
        r.emptyPossGroupProcess(group, removedArcs, removed, r.lines, r.connectors, false);
        // Neither merged nor cut: the slight road shares only x 98 to 100 with the first, and both
        // chains stay in the group as they were.
        EXPECT_EQ(group.size(), 2u);
        EXPECT_TRUE(r.lines.empty());
    }
}

TEST(DoubleLineChainChoiceTest, WideSpacedChainsGivenBack)
{
    RoadFixture f;
    TopoArc* kept = f.road({{0, 0}, {100, 0}}, 1);
    // At 15 from the kept road it overlaps it in full but is too widely spaced to stand for the
    // same line, so it is given back.
    TopoArc* far = f.road({{0, 15}, {100, 15}}, 2);
    TopoArc* elsewhere = f.road({{200, 15}, {300, 15}}, 3);
    TopoArc* near = f.road({{0, 4}, {100, 4}}, 4);
    f.build();
    SelectionProbe r;
    selSettings(r);
    r.setTopology(f.topology());
    DoubleLineRecognize::ChainList group = {selChain({kept})};
    DoubleLineRecognize::ChainList removed = {selChain({far}), selChain({elsewhere}), selChain({near})};
    r.findLargeSpaceLine(group, removed, r.lines);
    // The chain given back is appended to the kept chain and not made a chain of its own.
    EXPECT_EQ(selArcs(group[0]), (std::vector<TopoArc*>{kept, far}));
    // It also leaves the removed list, where the others keep their order. The one at 200 lies
    // beside nothing that was kept, and the one at 4 is close enough to stay removed.
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0][0], elsewhere);
    EXPECT_EQ(removed[1][0], near);
}

// Which prolongations select makes, on groups of a kept chain and a removed
// bank given by hand.
TEST(DoubleLineExtensionTest, WhichSideRoadsAreProlonged)
{
    struct Case {
        const char* name;
        std::vector<XY> kept;
        std::vector<XY> removed;
        std::vector<std::vector<XY> > roads;
        // A set of bits. The value 4 within 7 turns on the check against the rest of the network,
        // which is why 7 refuses the arc in the way and 3 does not.
        std::uint64_t mode;
        std::vector<std::string> prolongations;
        std::size_t bankArcsLeft; // arcs of the removed bank still there
        // Lowered to 3 for the lone arc. Prolonged, that road would meet y 0 at x 52, the node
        // where the bank itself begins. This node is passed over, and the next nearest is (58, 0),
        // about 8.9 away and within the dangle limit of 10.
        double connect = 10.0;
    };
    const std::vector<XY> kept = {{0, 0}, {100, 0}};
    const std::vector<XY> bank = {{1, 4}, {50, 4}, {99, 4}};
    // In the crossing case the road at 40 would reach y 0 at about 43.1 and the one at 44 at about
    // 40.9, so they change sides on the way and the whole bank is kept. The side road at 95 would
    // reach y 0 at 103.75, past the end at 100. The nearest point is then (95, 0), and without
    // that fallback the end joins (100, 0), about 6.4 away.
    const std::vector<Case> cases = {
        {"a right angle: prolonged", kept, bank, {{{50, 4}, {50, 30}}}, 7, {"50,0-50,4"}, 0},
        {"mode 0 takes the crossing too", kept, bank, {{{50, 4}, {50, 30}}}, 0, {"50,0-50,4"}, 0},
        {"straight on from the bank: not", kept, {{1, 4}, {50, 4}}, {{{50, 4}, {99, 4}}}, 7, {}, 0},
        {"four arcs at the node: not", kept, bank, {{{50, 4}, {50, 30}}, {{50, 4}, {70, 30}}}, 7, {}, 0},
        {"an arc in the way, network checked: not", kept, bank, {{{50, 4}, {50, 30}}, {{45, 2}, {55, 2}}}, 7, {}, 0},
        {"an arc in the way, unchecked: prolonged (and noded there)", kept, bank,
         {{{50, 4}, {50, 30}}, {{45, 2}, {55, 2}}}, 3, {"50,0-50,2", "50,2-50,4"}, 0},
        {"prolongations crossing: the bank stays", kept, {{1, 4}, {40, 4}, {44, 4}, {99, 4}},
         {{{40, 4}, {20, 30}}, {{44, 4}, {64, 30}}}, 7, {}, 3},
        {"a lone arc joins the nearest kept node but the bank's own", {{0, 0}, {52, 0}, {58, 0}, {100, 0}},
         {{52, 0}, {50, 4}, {1, 4}}, {{{50, 4}, {40, 24}}}, 7, {"50,4-58,0"}, 0, 3.0},
        // Prolonged, the side road at 95 passes the kept chain's end: with
        // bit 4 the nearest point is taken instead; mode 0 has no fallback,
        // and the end left with one arc joins the nearest kept node.
        {"past the kept chain, network checked: the nearest point", kept, {{1, 4}, {95, 4}, {99, 4}},
         {{{95, 4}, {60, 20}}}, 7, {"95,0-95,4"}, 0},
        {"past the kept chain, mode 0: no fallback", kept, {{1, 4}, {95, 4}, {99, 4}}, {{{95, 4}, {60, 20}}}, 0,
         {"95,4-100,0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        // The names keep the roles apart afterwards: 1 for the kept chain, 2 for the bank and 3
        // for the side roads. The count at the end finds what is left of the bank by its name,
        // since its arcs may have been freed.
        const std::vector<TopoArc*> keptArcs = f.chain(c.kept, 1);
        const std::vector<TopoArc*> bankArcs = f.chain(c.removed, 2);
        std::vector<TopoArc*> others;
        for (const std::vector<XY>& road : c.roads)
            others.push_back(f.road(road, 3));
        f.build();
        SelectionProbe r;
        selSettings(r);
        r.setExtendProcessMode(c.mode);
        r.setConnectEpsilon(c.connect);
        r.setTopology(f.topology());
        r.m_resTopoArcGroup.push_back({selChain(keptArcs), selChain(bankArcs)});
        // The recognition is not run here, so the roads outside the group are listed by hand.
        r.m_resTopoArcAdded = selChain(others);
        ASSERT_TRUE(r.select());
        // A prolongation cut by an arc in its way appears as two pieces, and both carry the
        // attribute.
        EXPECT_EQ(selArcsOfAttribute(f.topology(), 32), c.prolongations);
        std::size_t left = 0;
        for (const TopoArc* arc : f.topology()->getTopoArcs())
            left += arc->getNameID() == 2 ? 1 : 0;
        EXPECT_EQ(left, c.bankArcsLeft);
    }
}

// A kept line at y 0 broken at x 50 and 52; from there two arcs up to y 4,
// a top arc between them, roads going on up from the top corners.
struct SelSliver {
    RoadFixture f;
    TopoArc* left = nullptr;
    TopoArc* right = nullptr;
    TopoArc* top = nullptr;
    SelSliver(bool roadsOnTop, bool slantedRight)
    {
        f.chain({{0, 0}, {50, 0}, {52, 0}, {100, 0}}, 1);
        // Leaning to x 53 makes the right arc about 4.12 long against 4 for the left, so that "the
        // longer" is clear. The enclosed face grows from 8 to 10.
        const double rx = slantedRight ? 53 : 52;
        left = f.road({{50, 0}, {50, 4}}, 2);
        right = f.road({{52, 0}, {rx, 4}}, 3);
        top = f.road({{50, 4}, {rx, 4}}, 4);
        // With a third arc each, the top corners are real junctions. Without these roads only two
        // arcs meet there, and left, top and right run through as one stroke.
        if (roadsOnTop) {
            f.road({{50, 4}, {50, 30}}, 2);
            f.road({{rx, 4}, {rx, 30}}, 3);
        }
        f.build();
    }
};

TEST(DoubleLineRepairTest, SliversOpened)
{
    struct Case {
        const char* name;
        bool roadsOnTop;
        bool slanted;
        std::vector<int> marked; // 0 left, 1 right, 2 top
        std::uint64_t minCount;
        bool deletes;
        int gone; // -1 none
    };
    // Strokes are counted and not arcs. In the fourth case all three arcs carry the attribute but
    // hang together, so they count as one, which is below the minimum of 2, and nothing goes.
    const std::vector<Case> cases = {
        {"two strokes: the longer goes", true, true, {0, 1}, 2, true, 1},
        {"one stroke, minCount 2: stays", true, false, {0}, 2, false, -1},
        {"one stroke, minCount 1: goes", true, false, {0}, 1, true, 0},
        {"joined through two-arc nodes: one group", false, false, {0, 1, 2}, 2, false, -1},
        {"other attributes stay", true, false, {}, 1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelSliver s(c.roadsOnTop, c.slanted);
        TopoArc* arcs[3] = {s.left, s.right, s.top};
        // The same attribute that select gives its prolongations. Arcs left unmarked must not be
        // deleted, however small the face is.
        for (int m : c.marked)
            arcs[m]->setAttribute(32);
        SelectionProbe r;
        r.setTopology(s.f.topology());
        const std::size_t before = s.f.arcCount();
        // The face measures 8 or 10, over this limit of 1. The call must also leave everything in
        // place, because the next one works on the same topology.
        EXPECT_FALSE(r.repairExtendArc(1.0, c.minCount, 32)) << "no face of at most 1";
        EXPECT_EQ(r.repairExtendArc(25.0, c.minCount, 32), c.deletes);
        // At most one arc goes per face, which is enough to open it. The count drops by exactly
        // one, so the remaining arcs are not merged at the nodes this frees.
        EXPECT_EQ(s.f.arcCount(), before - (c.gone >= 0 ? 1u : 0u));
        for (int i = 0; i < 3; ++i) {
            if (i != c.gone) {
                EXPECT_TRUE(s.f.alive(arcs[i])) << i;
            }
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
