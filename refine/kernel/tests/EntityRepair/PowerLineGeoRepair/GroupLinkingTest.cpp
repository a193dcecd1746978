// The links the power-line repair makes for one prepared group, by its
// number of ends, and the two-pair matching of four ends.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "../EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// Inside the support namespace: its names come first whatever a unity
// batch brings in from other test files.
namespace RepairTest {
namespace PowerLineGroupLinkingTesting {
namespace {

using Algorithm::TopoArc;

enum class Step { Group, Mode7 };

struct LinkCase {
    std::string name;
    std::vector<Path> lines;
    // The ends in the group's order.
    std::vector<XY> ends;
    double d;
    std::vector<Path> links;
    Step step = Step::Group;
};

// A line reaching the end point from 10 farther out along the ray at the
// angle, so that the end points at the centre.
Path spoke(double degrees)
{
    return {onRay(degrees, 12), onRay(degrees, 2)};
}

XY centroidOf(const std::vector<XY>& points)
{
    XY c(0, 0);
    for (const XY& p : points) {
        c.first += p.first / points.size();
        c.second += p.second / points.size();
    }
    return c;
}

std::vector<LinkCase> linkCases()
{
    // End 0 at (0, 0) points along +x.
    const Path east = {{-10, 0}, {0, 0}};
    std::vector<LinkCase> cases = {
        {"two facing ends", {east, {{10, 0}, {3, 0}}}, {{0, 0}, {3, 0}}, 1, {{{0, 0}, {3, 0}}}},
        {"two ends pointing apart",
         {{{0, 0}, {1, 0}, {1, -10}, {-20, -30}}, {{3, 0}, {2, 0}, {2, -10}, {25, -30}}},
         {{0, 0}, {3, 0}},
         1,
         {}},
        {"two ends whose lines cross ahead of both",
         {east, {{3, -13}, {3, -3}}},
         {{0, 0}, {3, -3}},
         1,
         {{{0, 0}, {3, 0}, {3, -3}}}},
        {"a crossing behind end 0 within D of P0",
         {east, {{-0.5, -13}, {-0.5, -3}}},
         {{0, 0}, {-0.5, -3}},
         1,
         {{{0, 0}, {-0.5, 0}, {-0.5, -3}}}},
        {"a crossing behind end 0 farther than D",
         {east, {{-3, -13}, {-3, -3}}},
         {{0, 0}, {-3, -3}},
         1,
         {}},
        {"two parallel ends side by side", {east, {{-10, 2}, {0, 2}}}, {{0, 0}, {0, 2}}, 1, {}},
        {"a facing pair and a third end to the side",
         {east, {{14, 0}, {4, 0}}, {{2, 13}, {2, 3}}},
         {{0, 0}, {4, 0}, {2, 3}},
         1,
         {{{0, 0}, {4, 0}}, {{2, 3}, {2, 0}}}},
        {"three pairwise parallel ends",
         {east, {{-10, 2}, {0, 2}}, {{-10, 4}, {0, 4}}},
         {{0, 0}, {0, 2}, {0, 4}},
         1,
         {}},
        {"four ends with two facing relations matched by offset",
         {east, {{14, 0.2}, {4, 0.2}}, {{14, -0.5}, {4, -0.5}}, {{-10, -0.8}, {0, -0.8}}},
         {{0, 0}, {4, 0.2}, {4, -0.5}, {0, -0.8}},
         1,
         {{{0, 0}, {4, 0.2}}, {{4, -0.5}, {0, -0.8}}}},
    };
    // Four ends round a crossing, no two of them within A of one line.
    const std::vector<double> four = {0, 45, 110, 200};
    LinkCase star4{"four ends at a crossing led to their centroid", {}, {}, 1, {}};
    for (double a : four) {
        star4.lines.push_back(spoke(a));
        star4.ends.push_back(onRay(a, 2));
    }
    for (const XY& p : star4.ends)
        star4.links.push_back({p, centroidOf(star4.ends)});
    cases.push_back(star4);
    LinkCase star5{"five ends without a collinear relation", {}, {}, 1, {}};
    for (double a : {0.0, 36.0, 72.0, 108.0, 144.0}) {
        star5.lines.push_back(spoke(a));
        star5.ends.push_back(onRay(a, 2));
    }
    cases.push_back(star5);
    // Five ends: two facing pairs and a fifth end above them, led to the
    // middle of the nearer link whose side its arc keeps.
    cases.push_back({"five ends: the fifth led to the nearer link",
                     {east, {{14, 0}, {4, 0}}, {{-10, -3}, {0, -3}}, {{14, -3}, {4, -3}}, {{2, 12}, {2, 2}}},
                     {{0, 0}, {4, 0}, {0, -3}, {4, -3}, {2, 2}},
                     1,
                     {{{0, 0}, {4, 0}}, {{0, -3}, {4, -3}}, {{2, 2}, {2, 0}}}});
    // End 1 lies straight ahead of end 0, but the link of ends 2 and 3
    // would cross that one: end 0 takes end 2 instead.
    cases.push_back({"two pairs: the next partner when the first links cross",
                     {east, {{4, 10}, {4, 0}}, {{2, 12}, {2, 2}}, {{2, -12}, {2, -2}}},
                     {{0, 0}, {4, 0}, {2, 2}, {2, -2}},
                     1,
                     {{{0, 0}, {2, 2}}, {{4, 0}, {2, -2}}},
                     Step::Mode7});
    cases.push_back({"two pairs: the first choice when its links do not cross",
                     {east, {{14, 0}, {4, 0}}, {{0, 12}, {0, 3}}, {{4, 12}, {4, 3}}},
                     {{0, 0}, {4, 0}, {0, 3}, {4, 3}},
                     1,
                     {{{0, 0}, {4, 0}}, {{0, 3}, {4, 3}}},
                     Step::Mode7});
    return cases;
}

TEST(PowerLineGroupLinkingTest, LinksByNumberOfEnds)
{
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        int layer = 5;
        for (const Path& line : c.lines)
            scene.line(line, layer--);
        Algorithm::Topology* topology = scene.build();
        PowerLineProbe probe;
        probe.setTopology(topology);
        probe.setCollinearLineDisEpsilon(c.d);
        const DanglePairVector ends = endsAt(*topology, c.ends);
        ASSERT_EQ(c.ends.size(), ends.size());
        OwnedArcs out;
        EntityGeoRepair::TopoNodeSet visited;
        if (c.step == Step::Mode7)
            probe.processMode7(ends, out.arcs);
        else
            probe.processArcsNoCommonArc(ends, out.arcs, visited);
        EXPECT_TRUE(samePaths(c.links, out.arcs));
    }
}

TEST(PowerLineGroupLinkingTest, LinksTakeTheRuledIdentity)
{
    // Facing ends of layers 4 and 3: the lower layer's identity. Ends led to
    // a centroid: each its own.
    LineScene scene;
    scene.line({{-10, 0}, {0, 0}}, 4, 40);
    scene.line({{10, 0}, {3, 0}}, 3, 30);
    Algorithm::Topology* topology = scene.build();
    PowerLineProbe probe;
    probe.setTopology(topology);
    probe.setCollinearLineDisEpsilon(1);
    OwnedArcs out;
    probe.processTwoArcs(endsAt(*topology, {{0, 0}, {3, 0}}), out.arcs);
    ASSERT_EQ(1u, out.arcs.size());
    EXPECT_EQ(3, out.arcs[0]->getLayerID());
    EXPECT_EQ(30, out.arcs[0]->getID());

    LineScene star;
    std::vector<XY> ends;
    int id = 100;
    for (double a : {0.0, 45.0, 110.0, 200.0}) {
        star.line(spoke(a), 1, id++);
        ends.push_back(onRay(a, 2));
    }
    Algorithm::Topology* starTopology = star.build();
    probe.setTopology(starTopology);
    OwnedArcs led;
    probe.processFourArcs(endsAt(*starTopology, ends), led.arcs);
    ASSERT_EQ(4u, led.arcs.size());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(100 + static_cast<int>(i), led.arcs[i]->getID());
}

TEST(PowerLineGroupLinkingTest, NoLinkThroughTheCrossingOfParallelLines)
{
    // With A at 0 two parallel ends are neither same nor facing (code 5),
    // and their lines have no crossing to run the link through.
    LineScene scene;
    scene.line({{-10, 0}, {0, 0}});
    scene.line({{-10, 2}, {0, 2}});
    Algorithm::Topology* topology = scene.build();
    PowerLineProbe probe;
    probe.setTopology(topology);
    probe.setCollinearAngleEpsilon(0);
    probe.setCollinearLineDisEpsilon(1);
    OwnedArcs out;
    probe.processTwoArcs(endsAt(*topology, {{0, 0}, {0, 2}}), out.arcs);
    EXPECT_TRUE(out.arcs.empty());
}

} // namespace
} // namespace PowerLineGroupLinkingTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
