// The length-to-width table, the curve coefficients and the widths laid
// along a main river.

#include <HydroKernel/Level/RiverLevel.h>

#include "RiverLevelTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RiverLevelTest::ArcSpec;
using RiverLevelTest::RiverLevelProbe;
using RiverLevelTest::RiverNet;
using RiverLevelTest::riverNetOf;

// Checks how RiverLevel turns the length of a main river into widths along it. A river is a
// straight chain of arcs from the mouth at the origin, and a walk over it yields the arc and node
// lists that insertMapNodeWidth takes. The preparation test reaches the table through
// processLevel, while the profile tests write it straight into the probe. The results land in a
// node map and an arc map, which are compared with hand-computed values.
typedef RiverLevel::LengthToWidth WidthTable;

// Lengths ascend. A river between two of them is interpolated: 3000 gives 0.3 + 0.3 * 2000 / 4000
// = 0.45.
const WidthTable kWidthTable = {{1000, 0.3}, {5000, 0.6}, {10000, 1.0}};

// A straight river of arcs of the given lengths from the mouth at the
// origin eastwards.
RiverNet widthRiverOf(const std::vector<double>& lengths)
{
    std::vector<ArcSpec> specs;
    double x = 0.0;
    for (double length : lengths) {
        specs.push_back({{{x, 0}, {x + length, 0}}, 0, 1, 1});
        x += length;
    }
    return riverNetOf(specs);
}

// The arcs mouth first and their reached nodes, mouth first.
void widthWalkOf(const RiverNet& net, RiverLevel::TopoArcVector& arcs, RiverLevel::TopoNodeVector& nodes)
{
    nodes.push_back(net.nodeAt(0, 0));
    for (TopoArc* arc : net.arcs) {
        arcs.push_back(arc);
        // The end node is the upstream one because the arcs are drawn away from the mouth. The
        // list ends up one longer than the arcs: nodes[i] is the mouth side of arcs[i] and
        // nodes.back() the source.
        nodes.push_back(arc->getEndNode());
    }
}

struct WidthTableCase {
    std::string name;
    WidthTable table;
    double standardLength;
    WidthTable prepared;
};

TEST(WidthProfileTest, TablePreparationCutsTheTableAtTheStandardLength)
{
    // Pairs shorter than the standard length stay, equal or longer ones go, and (standard length,
    // toWidth) closes the table: at 3000 the pair (5000, 0.6) goes and (3000, 1.0) comes in. An
    // empty table gets no closing pair.
    const std::vector<WidthTableCase> cases = {
        {"standard length above every length: appended", {{1000, 0.3}, {5000, 0.6}}, 10000,
         {{1000, 0.3}, {5000, 0.6}, {10000, 1.0}}},
        {"between two lengths: the longer goes", {{1000, 0.3}, {5000, 0.6}}, 3000, {{1000, 0.3}, {3000, 1.0}}},
        {"below the first length: a single pair", {{1000, 0.3}, {5000, 0.6}}, 800, {{800, 1.0}}},
        {"equal to the last length: its width becomes toWidth", {{1000, 0.3}, {5000, 0.6}}, 5000,
         {{1000, 0.3}, {5000, 1.0}}},
        {"equal to an inner length: that pair is replaced", {{1000, 0.3}, {3000, 0.5}, {5000, 0.6}}, 3000,
         {{1000, 0.3}, {3000, 1.0}}},
        {"empty: stays empty", {}, 3000, {}},
    };
    for (const WidthTableCase& c : cases) {
        // Through the run on a one-arc river, which prepares the table.
        RiverNet net = widthRiverOf({100});
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        RiverLevel::TopoNodeVector mouths;
        mouths.push_back(net.nodeAt(0, 0));
        level.setToNodes(mouths);
        WidthTable table = c.table;
        level.setRiverLengthToWidth(table);
        level.setRiverStandardLength(c.standardLength);
        level.setToWidth(1.0);
        level.processLevel();
        EXPECT_EQ(level.m_riverLengthToWidth, c.prepared) << c.name;
    }
}

struct WidthCoefficientCase {
    double s1;
    double s2;
    double slope;
    double intercept;
    double s1After;
    double s2After;
};

TEST(WidthProfileTest, CurveCoefficientsJoinTheSquareRootAndTheCube)
{
    // The line runs from (s1, sqrt(s1)) to (s2, s2 cubed): for 0.1 and 0.9 the slope is (0.729 -
    // 0.316228) / 0.8 = 0.515965 and the intercept 0.729 - 0.9 * 0.515965 = 0.264631. Values
    // outside 0 to 1 are clamped first, so -2.0 and 1.5 become 0 and 1 and the line passes through
    // the origin with slope 1.
    const std::vector<WidthCoefficientCase> cases = {
        {0.1, 0.9, 0.5159652924789526, 0.26463123676894273, 0.1, 0.9},
        {0.3, 0.2, (0.008 - 0.5477225575051661) / -0.1, 0.008 - 0.2 * (0.008 - 0.5477225575051661) / -0.1, 0.3, 0.2},
        {0.0, 0.5, 0.25, 0.0, 0.0, 0.5},
        {-2.0, 1.5, 1.0, 0.0, 0.0, 1.0},
        {0.25, 1.0, 0.5 / 0.75, 1.0 - 0.5 / 0.75, 0.25, 1.0},
    };
    for (const WidthCoefficientCase& c : cases) {
        RiverLevelProbe level;
        level.setSegmentValue1(c.s1);
        level.setSegmentValue2(c.s2);
        level.cacNonLinearCoefficient();
        EXPECT_NEAR(level.m_nonLinearSlope, c.slope, 1e-12) << c.s1 << " " << c.s2;
        EXPECT_NEAR(level.m_nonLinearIntercept, c.intercept, 1e-12) << c.s1 << " " << c.s2;
        EXPECT_EQ(level.m_segmentValue1, c.s1After);
        EXPECT_EQ(level.m_segmentValue2, c.s2After);
    }
    RiverLevelProbe positive;
    positive.setSegmentValue1(0.3);
    positive.setSegmentValue2(0.2);
    positive.cacNonLinearCoefficient();
    // With s1 above s2 both differences are negative, -0.5397 over -0.1, so the slope is about
    // 5.4.
    EXPECT_GT(positive.m_nonLinearSlope, 0.0);
}

struct WidthProfileCase {
    std::string name;
    std::vector<double> lengths;
    // True puts the mouth into m_toNodeSet, which lets the river use a curve instead of the
    // straight line.
    bool trunk;
    std::uint64_t nonLinearMode;
    double lengthRate;
    WidthTable table;
    double mouthWidthBefore; // below 0: none
    std::vector<double> nodeWidths;   // mouth first, the source excluded
    // Width at the upstream end first, at the mouth end second. A row may list fewer arcs than the
    // river has.
    std::vector<std::pair<double, double> > arcPairs;
};

TEST(WidthProfileTest, ProfilesFallFromTheTableWidthToTheSourceWidth)
{
    // The river of length 3000 has 0.45 at the mouth and 0.1 at the source, a drop of 0.35. The
    // linear profile takes off one and two thirds of it, the square curve 1/9 and 4/9.
    const double third = 0.45 - 0.35 / 3.0;
    const double twoThirds = 0.45 - 0.7 / 3.0;
    const double curveOne = 0.45 - 0.35 / 9.0;
    const double curveTwo = 0.45 - 0.35 * 4.0 / 9.0;
    const WidthTable single = {{10000, 1.0}};
    // lengthRate decides whether a trunk gets the curve: 4000 of 10000 is below 0.5 and falls
    // linearly, from 0.4 to 0.25 halfway; 6000 is above it and loses only a quarter of its 0.5
    // drop, giving 0.475. Lengths below the first table entry scale from zero, hence 0.4 and 0.6
    // at the mouth.
    const std::vector<WidthProfileCase> cases = {
        {"not a trunk: linear", {1000, 1000, 1000}, false, 0, 0.0, kWidthTable, -1,
         {0.45, third, twoThirds}, {{third, 0.45}, {twoThirds, third}, {0.1, twoThirds}}},
        {"a trunk: the square curve", {1000, 1000, 1000}, true, 0, 0.0, kWidthTable, -1,
         {0.45, curveOne, curveTwo}, {{curveOne, 0.45}, {curveTwo, curveOne}, {0.1, curveTwo}}},
        {"a trunk with the piecewise curve", {1000, 1000, 1000}, true, 1, 0.0, kWidthTable, -1,
         {0.45, 0.45 - (0.5159652924789526 / 3.0 + 0.26463123676894273) * 0.35,
          0.45 - (0.5159652924789526 * 2.0 / 3.0 + 0.26463123676894273) * 0.35},
         {}},
        {"one arc: the source width and the mouth width", {3000}, false, 0, 0.0, kWidthTable, -1, {0.45},
         {{0.1, 0.45}}},
        {"longer than every length: toWidth", {6000, 6000}, false, 0, 0.0, kWidthTable, -1, {1.0, 0.55},
         {{0.55, 1.0}, {0.1, 0.55}}},
        {"a tributary: the width its mouth has", {1000, 1000, 1000}, false, 0, 0.0, kWidthTable, 0.2,
         {0.2, 0.2 - 0.1 / 3.0, 0.2 - 0.2 / 3.0}, {{0.2 - 0.1 / 3.0, 0.2}}},
        {"lengthRate 0.5, 40 percent of the standard length: linear", {2000, 2000}, true, 0, 0.5, single, -1,
         {0.4, 0.25}, {{0.25, 0.4}, {0.1, 0.25}}},
        {"lengthRate 0.5, 60 percent of the standard length: the curve", {3000, 3000}, true, 0, 0.5, single, -1,
         {0.6, 0.475}, {{0.475, 0.6}, {0.1, 0.475}}},
        {"no table: the standard length brackets", {2000, 2000}, true, 0, 0.5, {}, -1, {0.4, 0.25}, {}},
    };
    for (const WidthProfileCase& c : cases) {
        RiverNet net = widthRiverOf(c.lengths);
        RiverLevelProbe level;
        level.setTopology(net.topology.get());
        level.setFromWidth(0.1);
        level.setToWidth(1.0);
        level.setRiverStandardLength(10000);
        level.setNonLinearMode(c.nonLinearMode);
        level.setLengthRate(c.lengthRate);
        level.m_riverLengthToWidth = c.table;
        if (c.nonLinearMode == 1)
            level.cacNonLinearCoefficient();
        TopoNode* mouth = net.nodeAt(0, 0);
        if (c.trunk)
            level.m_toNodeSet.insert(mouth);
        // A width already recorded at the mouth replaces the one from the table: with 0.2 the
        // river falls from 0.2 to 0.1, although its length would give 0.45.
        if (c.mouthWidthBefore >= 0)
            level.m_mapNodeWidth[mouth] = c.mouthWidthBefore;
        RiverLevel::TopoArcVector arcs;
        RiverLevel::TopoNodeVector nodes;
        widthWalkOf(net, arcs, nodes);
        level.insertMapNodeWidth(arcs, nodes);
        for (std::size_t i = 0; i < c.nodeWidths.size(); ++i) {
            ASSERT_EQ(level.m_mapNodeWidth.count(nodes[i]), 1u) << c.name << " node " << i;
            EXPECT_NEAR(level.m_mapNodeWidth[nodes[i]], c.nodeWidths[i], 1e-9) << c.name << " node " << i;
        }
        EXPECT_EQ(level.m_mapNodeWidth.count(nodes.back()), 0u)
            << c.name << ": the source gets no width here";
        for (std::size_t i = 0; i < c.arcPairs.size(); ++i) {
            ASSERT_EQ(level.m_mapArcWidth.count(arcs[i]), 1u) << c.name << " arc " << i;
            EXPECT_NEAR(level.m_mapArcWidth[arcs[i]].first, c.arcPairs[i].first, 1e-9) << c.name << " arc " << i;
            EXPECT_NEAR(level.m_mapArcWidth[arcs[i]].second, c.arcPairs[i].second, 1e-9) << c.name << " arc " << i;
        }
        // Rows may leave arcPairs short or empty, so the count makes sure that no arc was missed.
        EXPECT_EQ(level.m_mapArcWidth.size(), arcs.size()) << c.name;
    }
}

TEST(WidthProfileTest, NodeWidthsKeepTheSmallerValueAndArcPairsTheFirst)
{
    RiverNet net = widthRiverOf({1000, 1000, 1000});
    RiverLevelProbe level;
    level.setFromWidth(0.1);
    level.m_riverLengthToWidth = kWidthTable;
    RiverLevel::TopoArcVector arcs;
    RiverLevel::TopoNodeVector nodes;
    widthWalkOf(net, arcs, nodes);
    level.insertMapNodeWidth(arcs, nodes);
    const RiverLevel::MapArcWidth first = level.getMapArcWidth();
    // A second, shorter profile over the first two arcs: smaller widths win
    // at the nodes, the arcs keep their pairs.
    RiverLevel::TopoArcVector shorter(arcs);
    shorter.pop_back();
    RiverLevel::TopoNodeVector shorterNodes(nodes);
    shorterNodes.pop_back();
    // Without the clear the mouth would still hold 0.45 and the second profile would start there.
    // Now the table gives 0.375 for length 2000, and halfway 0.2375, which loses at nodes[1] to
    // the 0.05 set next.
    level.m_mapNodeWidth.clear();
    level.m_mapNodeWidth[nodes[1]] = 0.05;
    level.insertMapNodeWidth(shorter, shorterNodes);
    // The second run computes (0.2375, 0.375) for arc 0; equality with the first map shows that an
    // existing pair is not overwritten.
    EXPECT_EQ(level.getMapArcWidth(), first);
    EXPECT_EQ(level.m_mapNodeWidth[nodes[1]], 0.05);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
