// Out lines remade onto the arc they run along, with and without cutting
// the stretch out of the network.

#include <RefineKernel/LineShape/LineStringRemake.h>

#include "LineNetworkTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using LineNetworkTest::NetOfArcs;
using LineShapeTest::XYList;

struct RemakeCase {
    const char* name;
    std::vector<XYList> arcs;
    XYList outLine;
    double buffer;
    char mode;
    // When false, no line may come out and the result column is not compared.
    bool made;
    XYList result;
};

// In the two mode rows the ends (18, 1) and (2, 1) project to x = 18 and x = 2. Mode 1 gives the
// stretch in the arc's order with the arc's vertex (10, 0) in between; mode 2 gives just the two
// projected ends, in the out line's order. In the last row the crossing road is added first, but
// both ends lie 8 from it and 1 from the long arc, which takes the line.
const RemakeCase kRemakeCases[] = {
    {"buffer 0 makes nothing", {{{0, 0}, {10, 0}, {20, 0}}}, {{18, 1}, {2, 1}}, 0, 1, false, {}},
    {"mode 1 against the arc runs with the arc",
     {{{0, 0}, {10, 0}, {20, 0}}}, {{18, 1}, {2, 1}}, 2, 1, true, {{2, 0}, {10, 0}, {18, 0}}},
    {"mode 2 keeps the out line's direction",
     {{{0, 0}, {10, 0}, {20, 0}}}, {{18, 1}, {2, 1}}, 2, 2, true, {{18, 0}, {2, 0}}},
    {"both ends on one segment, ordered along the arc",
     {{{0, 0}, {10, 0}, {20, 0}}}, {{8, 1}, {3, 1}}, 2, 1, true, {{3, 0}, {8, 0}}},
    {"another mode makes nothing", {{{0, 0}, {10, 0}, {20, 0}}}, {{18, 1}, {2, 1}}, 2, 3, false, {}},
    {"far from every arc", {{{0, 0}, {10, 0}, {20, 0}}}, {{2, 10}, {18, 10}}, 2, 1, false, {}},
    {"a road crossing inside the buffer does not take the line",
     {{{10, -5}, {10, 5}}, {{0, 0}, {20, 0}}}, {{2, 1}, {18, 1}}, 2, 1, true, {{2, 0}, {18, 0}}},
};

TEST(LineStringRemake, RemadeLinesByTable)
{
    for (const RemakeCase& c : kRemakeCases) {
        SCOPED_TRACE(c.name);
        NetOfArcs net;
        for (std::size_t i = 0; i < c.arcs.size(); ++i)
            net.add(c.arcs[i], static_cast<int>(i));
        LineStringRemake remake;
        remake.setTopology(net.topology());
        remake.setBufferDis(c.buffer);
        remake.setProcessMode(c.mode);
        // The temporary line is gone after this statement, so process() has to work from what
        // addOutLine took from it.
        remake.addOutLine(LineShapeTest::lineOf(c.outLine).get());
        // A null line is accepted and adds no result, as the count below shows.
        remake.addOutLine(nullptr);
        remake.process();
        ASSERT_EQ(remake.getResLines().size(), c.made ? 1u : 0u);
        if (c.made) {
            EXPECT_EQ(LineShapeTest::coordinatesOf(remake.getResLines()[0]), c.result);
        }
    }
}

TEST(LineStringRemake, ChangeTopoCutsTheStretchOutForLaterLines)
{
    // Both modes must leave the same network. No arc vertex lies between x = 12 and x = 16, so the
    // second line's result is the same for both too.
    for (const char mode : {LineStringRemake::kFollowArc, LineStringRemake::kStraightSegment}) {
        SCOPED_TRACE(static_cast<int>(mode));
        NetOfArcs net;
        net.add({{0, 0}, {10, 0}, {20, 0}}, 1);
        LineStringRemake remake;
        remake.setTopology(net.topology());
        remake.setBufferDis(2);
        remake.setProcessMode(mode);
        remake.setChangeTopo(true);
        // The first runs against the arc: head and tail still come in the
        // arc's order and do not overlap.
        remake.addOutLine(LineShapeTest::lineOf({{6, 1}, {2, 1}}).get());
        // This line has to find the arc left over from the first cut, which runs from x = 6 to x =
        // 20, since the original arc has been cut by then.
        remake.addOutLine(LineShapeTest::lineOf({{12, 1}, {16, 1}}).get());
        remake.process();
        ASSERT_EQ(remake.getResLines().size(), 2u);
        EXPECT_EQ(net.arcCoordinates(),
                  (std::vector<XYList>{{{0, 0}, {2, 0}}, {{6, 0}, {10, 0}, {12, 0}}, {{16, 0}, {20, 0}}}));
        // Results come in the order the out lines were added, so index 1 is the line from 12 to
        // 16.
        EXPECT_EQ(LineShapeTest::coordinatesOf(remake.getResLines()[1]), (XYList{{12, 0}, {16, 0}}));
    }
}

TEST(LineStringRemake, ClosedTargetMakesNothingAndStays)
{
    NetOfArcs net;
    const XYList ring = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    net.add(ring, 1);
    LineStringRemake* remake = LineStringRemake::create();
    remake->setTopology(net.topology());
    remake->setBufferDis(2);
    remake->setChangeTopo(true);
    // The out line runs 1 away from the ring's bottom side, inside the buffer of 2, so the
    // distance is not what rules it out.
    remake->addOutLine(LineShapeTest::lineOf({{2, 1}, {8, 1}}).get());
    remake->process();
    EXPECT_TRUE(remake->getResLines().empty());
    EXPECT_EQ(net.arcCoordinates(), std::vector<XYList>{ring});
    remake->reset();
    EXPECT_EQ(remake->getTopology(), nullptr);
    LineStringRemake::destroy(remake);
    EXPECT_EQ(remake, nullptr);
}

TEST(LineStringRemake, OutLineEndingAtTheArcEndLeavesNoEmptyPiece)
{
    NetOfArcs net;
    net.add({{0, 0}, {20, 0}}, 1);
    LineStringRemake remake;
    remake.setTopology(net.topology());
    remake.setBufferDis(2);
    remake.setChangeTopo(true);
    // The start lies about 3.16 from the arc's end (0, 0), more than the buffer of 2, and still
    // lands on that end. The other end projects to x = 8.
    remake.addOutLine(LineShapeTest::lineOf({{-3, 1}, {8, 1}}).get());
    remake.process();
    ASSERT_EQ(remake.getResLines().size(), 1u);
    EXPECT_EQ(LineShapeTest::coordinatesOf(remake.getResLines()[0]), (XYList{{0, 0}, {8, 0}}));
    // The cut starts right at the arc's first node, so one remaining arc is expected and no
    // zero-length head before it.
    EXPECT_EQ(net.arcCoordinates(), (std::vector<XYList>{{{8, 0}, {20, 0}}}));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
