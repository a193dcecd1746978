// Breaking source arcs at the width limits: where they break, the widths of
// the pieces, the arcs left whole, and the bookkeeping of deleted arcs.

#include <HydroKernel/Level/RiverLevelUniqueValue.h>

#include "UniqueValueTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using RiverLevelTest::Path;
using RiverLevelTest::riverNetOf;
using UniqueValueTest::UniqueValueProbe;
using UniqueValueTest::uniqueValueArcLives;
using UniqueValueTest::uniqueValueArcsOf;
using UniqueValueTest::uniqueValueWidthsOf;

// Drives RiverLevelUniqueValue on small nets and checks how an arc whose width grows across a
// limit is replaced by pieces. The topology, the arcs and the parallel from and to width lists are
// set before breakArc or process; afterwards the getters return the new lists, and the pieces are
// entered in the broken-arc set. Breaking removes the old arc from the topology, so its pointer
// must not be used after the run. The last test calls cacBreakPoint alone, without topology or
// limits.
struct UniqueBreakRow {
    std::string name;
    Path path;
    double a, b;
    std::vector<double> limits;
    bool mainRiver;
    bool nonLinear;
    // The x where each piece starts and its widths; one entry: left whole.
    std::vector<double> starts;
    std::vector<std::pair<double, double> > widths;
    // Vertex count of each piece; empty: not checked.
    std::vector<std::size_t> pointCounts;
};

TEST(UniqueValueBreakTest, ArcsBreakWhereTheirWidthReachesALimit)
{
    const Path straight = {{0, 0}, {100, 0}};
    // The break fraction is (limit - a) / (b - a): 4 between 2 and 10 gives 0.25 and x = 25, 8
    // gives 0.75 and x = 75. On a main river the fraction is squared to 0.0625 and 0.5625, so the
    // breaks move to 6.25 and 56.25. Only limits strictly between two growing widths count. On the
    // bent arc the second break lies 75 along, at (50, 25), which is why its x is 50.
    const std::vector<UniqueBreakRow> rows = {
        {"linear", straight, 2, 10, {4, 8}, false, true, {0, 25, 75}, {{2, 4}, {4, 8}, {8, 10}}, {2, 2, 2}},
        {"main river, squared fractions", straight, 2, 10, {4, 8}, true, true, {0, 6.25, 56.25},
         {{2, 4}, {4, 8}, {8, 10}}, {}},
        {"main river without the flag: linear", straight, 2, 10, {4, 8}, true, false, {0, 25, 75},
         {{2, 4}, {4, 8}, {8, 10}}, {}},
        {"limits outside the widths are passed over", straight, 2, 10, {1, 4, 12}, false, true, {0, 25},
         {{2, 4}, {4, 10}}, {}},
        {"a bent arc keeps its vertices", {{0, 0}, {50, 0}, {50, 50}}, 2, 10, {4, 8}, false, true, {0, 25, 50},
         {{2, 4}, {4, 8}, {8, 10}}, {2, 3, 2}},
        {"a break point on a vertex reuses it", {{0, 0}, {25, 0}, {100, 0}}, 2, 10, {4}, false, true, {0, 25},
         {{2, 4}, {4, 10}}, {2, 2}},
        {"a falling width", straight, 10, 2, {4, 8}, false, true, {0}, {{10, 2}}, {}},
        {"equal widths", straight, 5, 5, {4, 8}, false, true, {0}, {{5, 5}}, {}},
        {"limits equal to the end widths", straight, 2, 10, {2, 10}, false, true, {0}, {{2, 10}}, {}},
        {"a single piece: the break point on the first vertex", straight, 2, 10, {2 + 1e-12}, false, true, {0},
         {{2, 10}}, {}},
    };
    for (const UniqueBreakRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto net = riverNetOf({{row.path, 3, 7, 9}});
        // Read now, since the arc is gone once it has been broken; the summed length of the pieces
        // is held against it below.
        const double length = net.arcs[0]->getLineString()->getLength();
        UniqueValueProbe level;
        for (double v : row.limits)
            level.addUniqueValue(v);
        level.setIsNonLinearofMainRiverGradient(row.nonLinear);
        if (row.mainRiver)
            level.addMainRiverInfo({3, 7});
        // Same layer as the arc but another ID. Rows with mainRiver false still expect linear
        // breaks, so both parts of the pair have to match.
        level.addMainRiverInfo({3, 8});
        auto arcs = uniqueValueArcsOf(net.arcs);
        auto from = uniqueValueWidthsOf({row.a});
        auto to = uniqueValueWidthsOf({row.b});
        level.setTopology(net.topology.get());
        level.setSrsArcs(arcs);
        level.setFromWidths(from);
        level.setToWidths(to);
        ASSERT_TRUE(level.breakArc());

        const auto& pieces = level.getSrsArcs();
        ASSERT_EQ(pieces.size(), row.starts.size());
        ASSERT_EQ(level.getFromWidths().size(), pieces.size());
        // An arc left whole keeps its pointer and stays out of the broken set, so the piece checks
        // below do not apply to it.
        if (row.starts.size() == 1) {
            EXPECT_EQ(pieces[0], net.arcs[0]) << "left whole";
            EXPECT_TRUE(level.getBrokenArcs().empty());
            continue;
        }
        double total = 0.0;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            const TopoArc* piece = pieces[j];
            EXPECT_NEAR(piece->getStartPoint().getX(), row.starts[j], 1e-9) << "piece " << j;
            // The limit itself is the width at a break: the to width of one piece equals the from
            // width of the next, and the river shows no step there.
            EXPECT_DOUBLE_EQ(level.getFromWidths()[j], row.widths[j].first) << "piece " << j;
            EXPECT_DOUBLE_EQ(level.getToWidths()[j], row.widths[j].second) << "piece " << j;
            if (!row.pointCounts.empty()) {
                EXPECT_EQ(piece->getPointsCount(), row.pointCounts[j]) << "piece " << j;
            }
            EXPECT_EQ(piece->getLayerID(), 3);
            EXPECT_EQ(piece->getID(), 7);
            EXPECT_EQ(piece->getNameID(), 9);
            EXPECT_EQ(level.getBrokenArcs().count(const_cast<TopoArc*>(piece)), 1u);
            total += piece->getLineString()->getLength();
        }
        EXPECT_NEAR(total, length, 1e-9 * length);
        EXPECT_EQ(net.topology->getTopoArcsSize(), pieces.size()) << "the broken arc left the topology";
        RefineKernel::TopologyCheck check;
        check.setTopology(net.topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();

        // A second run breaks nothing more.
        const std::vector<TopoArc*> before(level.getSrsArcs().begin(), level.getSrsArcs().end());
        // The limits now sit on the ends of the pieces, such as 4 on (2, 4) and (4, 8), and a
        // limit equal to an end width breaks nothing.
        ASSERT_TRUE(level.breakArc());
        EXPECT_EQ(std::vector<TopoArc*>(level.getSrsArcs().begin(), level.getSrsArcs().end()), before);
    }
}

// Arcs are walked from the last; the pieces of each come after the arcs left
// whole, the arc with the highest index first.
TEST(UniqueValueBreakTest, PiecesFollowTheWholeArcsHighestIndexFirst)
{
    auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1},
                           {{{0, 10}, {100, 10}}, 0, 2, 1},
                           {{{0, 20}, {100, 20}}, 0, 3, 1}});
    RiverLevelUniqueValue level;
    level.addUniqueValue(4.0);
    auto arcs = uniqueValueArcsOf(net.arcs);
    // Arcs 0 and 2 grow across 4 and break halfway, at x = 50; arc 1 stays at 5 and whole. That
    // makes 1 + 2 * 2 = 5 entries.
    auto from = uniqueValueWidthsOf({2.0, 5.0, 2.0});
    auto to = uniqueValueWidthsOf({6.0, 5.0, 6.0});
    level.setTopology(net.topology.get());
    level.setSrsArcs(arcs);
    level.setFromWidths(from);
    level.setToWidths(to);
    ASSERT_TRUE(level.breakArc());
    const auto& list = level.getSrsArcs();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], net.arcs[1]);
    std::vector<int> ids;
    for (std::size_t i = 1; i < list.size(); ++i)
        ids.push_back(list[i]->getID());
    EXPECT_EQ(ids, (std::vector<int>{3, 3, 1, 1}));
    EXPECT_EQ(level.getFromWidths()[0], 5.0);
}

// A piece broken again by a later run is deleted by the topology: its width
// pair and its broken-arc entry go with it, so that the map hands out live
// arcs only (an entry left behind named freed memory).
TEST(UniqueValueBreakTest, ALaterBreakForgetsTheArcsItDeletes)
{
    auto net = riverNetOf({{{{0, 0}, {100, 0}}, 0, 1, 1}});
    UniqueValueProbe level;
    level.addUniqueValue(4.0);
    level.addUniqueValue(8.0);
    // process needs one level more than there are limits, here three for 4 and 8; breakArc alone
    // gets by without levels.
    level.addUniqueLevel(1);
    level.addUniqueLevel(2);
    level.addUniqueLevel(3);
    auto arcs = uniqueValueArcsOf(net.arcs);
    auto from = uniqueValueWidthsOf({2.0});
    // Only 4 lies between 2 and 6, so the first run leaves the pieces (2, 4) and (4, 6).
    auto to = uniqueValueWidthsOf({6.0});
    level.setTopology(net.topology.get());
    level.setSrsArcs(arcs);
    level.setFromWidths(from);
    level.setToWidths(to);
    ASSERT_TRUE(level.process());
    ASSERT_EQ(level.getSrsArcs().size(), 2u);
    ASSERT_EQ(level.m_mapArcWidth.size(), 2u);

    // The second piece now grows across 8.
    RiverLevelUniqueValue::TopoArcVector pieces = level.getSrsArcs();
    auto from2 = uniqueValueWidthsOf({2.0, 4.0});
    // The first piece stays whole, as 4 is its end width; the second, now 4 to 12, reaches 8
    // halfway and is replaced by (4, 8) and (8, 12).
    auto to2 = uniqueValueWidthsOf({4.0, 12.0});
    level.setSrsArcs(pieces);
    level.setFromWidths(from2);
    level.setToWidths(to2);
    ASSERT_TRUE(level.process());
    ASSERT_EQ(level.getSrsArcs().size(), 3u);

    RiverLevelUniqueValue::TopoArcVector mapped;
    RiverLevelUniqueValue::DoubleVector widths;
    level.getMapArcWidth(mapped, widths);
    EXPECT_EQ(mapped.size(), 3u);
    for (const TopoArc* arc : mapped)
        EXPECT_TRUE(uniqueValueArcLives(*net.topology, arc));
    // One piece from the first run plus the two new ones; a leftover entry for the deleted piece
    // would make it four.
    EXPECT_EQ(level.getBrokenArcs().size(), 3u);
    for (const TopoArc* arc : level.getBrokenArcs())
        EXPECT_TRUE(uniqueValueArcLives(*net.topology, arc));
    ASSERT_EQ(widths.size(), 6u);
}

TEST(UniqueValueBreakTest, BreakPointsAtTheirFractions)
{
    auto net = riverNetOf({{{{0, 0}, {30, 40}, {30, 90}}, 2, 5, 1}});
    RiverLevelUniqueValue level;
    // The arc is 50 + 50 long, and 4 falls at 0.25 of it, 25 along the first leg, which is (15,
    // 20). This call has to come before addMainRiverInfo, since afterwards the fraction is
    // squared.
    const auto linear = level.cacBreakPoint(net.arcs[0], 2, 10, 4);
    EXPECT_NEAR(linear.getX(), 15.0, 1e-9);
    EXPECT_NEAR(linear.getY(), 20.0, 1e-9);
    level.addMainRiverInfo({2, 5});
    // Squared, 0.75 becomes 0.5625, so the point lies 56.25 along: the first leg uses up 50 and
    // 6.25 remain on the second. The test does not set the gradient flag and leans on its default,
    // true.
    const auto squared = level.cacBreakPoint(net.arcs[0], 2, 10, 8);
    EXPECT_NEAR(squared.getX(), 30.0, 1e-9);
    EXPECT_NEAR(squared.getY(), 40.0 + 6.25, 1e-9);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
