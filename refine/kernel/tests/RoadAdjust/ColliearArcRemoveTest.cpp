// Collinear arc removal: pairs inside one feature, duplicates between
// features, the short-arc and dangle guards, the skip list, and how arcs
// meet.

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include "RoadAdjust/ColliearArcRemove/CollinearArcDetail.h"
#include "RoadAdjustTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadAdjustTest::LineFixture;
using RoadAdjustTest::XY;

const double kBuffer = 3.0;

struct CollinearRelease {
    void operator()(ColliearArcRemove* object) const { ColliearArcRemove::destroy(object); }
};
typedef std::unique_ptr<ColliearArcRemove, CollinearRelease> CollinearPtr;

// Runs the removal on the fixture; false when process refused.
bool removeCollinear(LineFixture& lines, double buffer = kBuffer)
{
    CollinearPtr remover(ColliearArcRemove::create());
    remover->setBufferDistance(buffer);
    remover->setLineTopology(lines.topology());
    const bool done = remover->process();
    EXPECT_EQ(lines.topology(), remover->getTopology());
    if (done) {
        EXPECT_TRUE(RoadShapeTest::consistent(lines.topology()));
    }
    return done;
}

TEST(ColliearArcRemoveTest, NoBufferDistanceNoTopologyNothingDone)
{
    for (double buffer : {0.0, -1.0}) {
        LineFixture lines;
        lines.line({{0, 0}, {12.5, 0}}, 7);
        lines.line({{1, 1}, {11, 1}}, 7);
        lines.build();
        EXPECT_FALSE(removeCollinear(lines, buffer));
        EXPECT_EQ(std::vector<bool>({true, true}), lines.aliveArcs());
    }
    CollinearPtr remover(ColliearArcRemove::create());
    remover->setBufferDistance(kBuffer);
    EXPECT_FALSE(remover->process());
}

// Each scene lists which of its arcs, in the order made, stay.
struct CollinearCase {
    std::string name;
    std::function<void(LineFixture&)> make;
    std::vector<bool> alive;
};

TEST(ColliearArcRemoveTest, WithinOneFeature)
{
    const std::vector<CollinearCase> cases = {
        {"lengths 10 and 12.5, the shorter inside: it goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {12.5, 0}}, 7);
             l.line({{1, 1}, {11, 1}}, 7);
         },
         {true, false}},
        {"lengths 9.9 and 12.5: no pair",
         [](LineFixture& l) {
             l.line({{0, 0}, {12.5, 0}}, 7);
             l.line({{1, 1}, {10.9, 1}}, 7);
         },
         {true, true}},
        {"the same arcs as two features: the second phase takes the shorter",
         [](LineFixture& l) {
             l.line({{0, 0}, {12.5, 0}}, 7, 1);
             l.line({{1, 1}, {11, 1}}, 8, 1);
         },
         {true, false}},
        {"sharing a node, no third arc: the shorter goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {10, 0}}, 7);
             l.line({{0, 0}, {11.958, 1}}, 7);
         },
         {false, true}},
        {"sharing a node with a third arc: the less straight goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {10, 0}}, 7);
             l.line({{0, 0}, {11.958, 1}}, 7);
             l.line({{-20, 0}, {0, 0}}, 7);
         },
         {true, false, true}},
        {"a feature doubling back over itself: one run goes, arc by arc along it",
         [](LineFixture& l) {
             l.chain({{0, 0}, {20, 0}, {40, 0}}, 7);
             l.chain({{40, 0}, {40, 1}}, 7);
             l.chain({{40, 1}, {20, 1}, {0, 1}}, 7);
         },
         // The pairs are taken from the last found: the run back, which the
         // topology lists first, goes.
         {true, true, true, false, false}},
    };
    for (const CollinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFixture lines;
        c.make(lines);
        lines.build();
        EXPECT_TRUE(removeCollinear(lines));
        EXPECT_EQ(c.alive, lines.aliveArcs());
    }
}

TEST(ColliearArcRemoveTest, BetweenFeatures)
{
    const std::vector<CollinearCase> cases = {
        {"the lower layer stays, though shorter",
         [](LineFixture& l) {
             l.line({{0, 0}, {60, 0}}, 1, 2);
             l.line({{0, 1}, {50, 1}}, 2, 1);
         },
         {false, true}},
        {"one layer: the longer feature stays",
         [](LineFixture& l) {
             l.line({{0, 1}, {45, 1}}, 2, 1);
             l.chain({{0, 0}, {25, 0}, {50, 0}}, 1, 1);
         },
         {false, true, true}},
        {"a short arc across the kept line stays, one along it goes",
         [](LineFixture& l) {
             l.chain({{0, 0}, {50, 0}, {100, 0}}, 1, 1);
             l.line({{10, 1}, {40, 1}}, 2, 2);
             l.line({{50, 0}, {50, 2}}, 2, 2);
             l.line({{60, 1}, {65, 1}}, 2, 2);
         },
         {true, true, false, true, false}},
        {"a loop wholly inside the kept loop's buffer goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 1, 1);
             l.line({{1, 1}, {99, 1}, {99, 99}, {1, 99}, {1, 1}}, 2, 2);
         },
         {true, false}},
        {"an arc whose deletion leaves a long dangle far off stays",
         [](LineFixture& l) {
             l.line({{0, 0}, {100, 0}}, 1, 1);
             l.line({{10, 1}, {80, 1}, {85, 10}}, 2, 2);
             l.line({{85, 10}, {85, 40}}, 3, 3);
         },
         {true, true, true}},
        {"the dangle left is short: the arc goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {100, 0}}, 1, 1);
             l.line({{10, 1}, {80, 1}, {85, 10}}, 2, 2);
             l.line({{85, 10}, {85, 14}}, 3, 3);
         },
         {true, false, true}},
        {"the dangle's node is near the kept line: the arc goes",
         [](LineFixture& l) {
             l.line({{0, 0}, {100, 0}}, 1, 1);
             l.line({{10, 1}, {80, 1}, {85, 4}}, 2, 2);
             l.line({{85, 4}, {85, 40}}, 3, 3);
         },
         {true, false, true}},
    };
    for (const CollinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFixture lines;
        c.make(lines);
        lines.build();
        EXPECT_TRUE(removeCollinear(lines));
        EXPECT_EQ(c.alive, lines.aliveArcs());
    }
}

// The position of an arc in the topology's list.
std::size_t listed(const LineFixture& lines, const TopoArc* arc)
{
    const auto& arcs = lines.topology()->getTopoArcs();
    return static_cast<std::size_t>(std::find(arcs.begin(), arcs.end(), arc) - arcs.begin());
}

TEST(ColliearArcRemoveTest, EqualFeaturesKeepTheOneListedFirst)
{
    for (bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst ? "made upper first" : "made lower first");
        LineFixture lines;
        TopoArc* upper = nullptr;
        TopoArc* lower = nullptr;
        if (upperFirst)
            upper = lines.line({{0, 1}, {50, 1}}, 2, 1);
        lower = lines.line({{0, 0}, {50, 0}}, 1, 1);
        if (!upperFirst)
            upper = lines.line({{0, 1}, {50, 1}}, 2, 1);
        lines.build();
        const bool upperListedFirst = listed(lines, upper) < listed(lines, lower);
        EXPECT_TRUE(removeCollinear(lines));
        EXPECT_EQ(upperListedFirst, lines.alive(upper));
        EXPECT_EQ(!upperListedFirst, lines.alive(lower));
    }
}

TEST(ColliearArcRemoveTest, ASkippedPairIsTriedAgainAfterADeletion)
{
    // X (feature 1) is longer than Y (feature 2) at first, and Y's arc is
    // not inside X's buffer: nothing goes, and the pair is skipped. Z on
    // layer 0 then takes X's long arc; X is now the shorter, and the scan,
    // started again, takes X's last arc for Y.
    LineFixture lines;
    TopoArc* y = lines.line({{0, 1}, {30, 1}, {30, 100}}, 2, 1);
    TopoArc* x1 = lines.line({{0, 0}, {30, 0}}, 1, 1);
    TopoArc* x2 = lines.line({{30, 0}, {200, 0}}, 1, 1);
    TopoArc* z = lines.line({{30, -1}, {200, -1}}, 3, 0);
    lines.build();
    // The scan must meet Y before Z for the skip to happen first.
    ASSERT_LT(listed(lines, y), listed(lines, z));
    ASSERT_LT(listed(lines, y), listed(lines, x2));
    EXPECT_TRUE(removeCollinear(lines));
    EXPECT_TRUE(lines.alive(y));
    EXPECT_FALSE(lines.alive(x1));
    EXPECT_FALSE(lines.alive(x2));
    EXPECT_TRUE(lines.alive(z));
}

TEST(ColliearArcRemoveTest, AnArcTheDangleGuardHeldGoesOnceTheDangleHasGone)
{
    // X runs along K but would leave W dangling far off: the pair is
    // skipped. V on layer 0 then takes W, and the scan, started again, finds
    // X free to go although neither K nor X changed.
    LineFixture lines;
    TopoArc* k = lines.line({{0, 0}, {100, 0}}, 1, 1);
    TopoArc* x = lines.line({{10, -1}, {80, -1}, {85, -10}}, 2, 2);
    TopoArc* w = lines.line({{85, -10}, {85, -40}}, 3, 3);
    TopoArc* v = lines.line({{86, -11}, {86, -40}}, 4, 0);
    lines.build();
    // The scan must meet K before V and W for the skip to happen first.
    ASSERT_LT(listed(lines, k), listed(lines, w));
    ASSERT_LT(listed(lines, k), listed(lines, v));
    EXPECT_TRUE(removeCollinear(lines));
    EXPECT_TRUE(lines.alive(k));
    EXPECT_FALSE(lines.alive(x));
    EXPECT_FALSE(lines.alive(w));
    EXPECT_TRUE(lines.alive(v));
}

TEST(ColliearArcRemoveTest, ASecondTopologyWithoutReset)
{
    CollinearPtr remover(ColliearArcRemove::create());
    remover->setBufferDistance(kBuffer);
    {
        LineFixture first;
        first.line({{0, 0}, {50, 0}}, 1, 1);
        first.line({{0, 1}, {50, 1}}, 2, 2);
        first.build();
        remover->setLineTopology(first.topology());
        EXPECT_TRUE(remover->process());
        EXPECT_EQ(std::vector<bool>({true, false}), first.aliveArcs());
    }
    // The first topology and its arcs are gone; the index must not hand
    // them out.
    LineFixture second;
    second.line({{0, 10}, {50, 10}}, 1, 1);
    second.line({{0, 11}, {50, 11}}, 2, 2);
    second.line({{0, 0}, {50, 0}}, 3, 1);
    second.build();
    remover->setLineTopology(second.topology());
    EXPECT_TRUE(remover->process());
    EXPECT_EQ(std::vector<bool>({true, false, true}), second.aliveArcs());
    EXPECT_TRUE(RoadShapeTest::consistent(second.topology()));

    remover->reset();
    EXPECT_EQ(nullptr, remover->getTopology());
    EXPECT_FALSE(remover->process());
}

TEST(ColliearArcRemoveTest, HowArcsMeet)
{
    LineFixture lines;
    TopoArc* a = lines.line({{0, 0}, {10, 0}}, 1);
    TopoArc* startStart = lines.line({{0, 0}, {0, 10}}, 2);
    TopoArc* startEnd = lines.line({{-10, 0}, {0, 0}}, 3);
    TopoArc* endStart = lines.line({{10, 0}, {10, 10}}, 4);
    TopoArc* endEnd = lines.line({{20, 0}, {10, 0}}, 5);
    TopoArc* apart = lines.line({{1, 5}, {9, 5}}, 6);
    lines.build();
    using CollinearArcDetail::cacConnectType;
    using CollinearArcDetail::getConnectNode;
    EXPECT_EQ(1, cacConnectType(a, startStart));
    EXPECT_EQ(2, cacConnectType(a, startEnd));
    EXPECT_EQ(4, cacConnectType(a, endStart));
    EXPECT_EQ(8, cacConnectType(a, endEnd));
    EXPECT_EQ(0, cacConnectType(a, apart));
    EXPECT_EQ(0, cacConnectType(a, nullptr));
    EXPECT_EQ(a->getStartNode(), getConnectNode(a, startEnd));
    EXPECT_EQ(a->getEndNode(), getConnectNode(a, endStart));
    EXPECT_EQ(nullptr, getConnectNode(a, apart));
    // An arc meets itself at its start first.
    EXPECT_EQ(1, cacConnectType(a, a));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
