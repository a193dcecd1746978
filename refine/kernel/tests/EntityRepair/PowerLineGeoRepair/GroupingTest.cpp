// The power-line repair's relations of pairs of ends, the splitting of
// groups by shared arcs and far nodes, and the U-shape test.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "../EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// Inside the support namespace: its names come first whatever a unity
// batch brings in from other test files.
namespace RepairTest {
namespace PowerLineGroupingTesting {
namespace {

using Algorithm::TopoArc;

// Three routes must agree on each pair: the code, the points, and the list that
// checkCollinearingLines puts the pair in. Codes 1 and 2 go to the collinear list, 3 and 4 to the
// parallel list, and 5 to neither.
TEST(PowerLineGroupingTest, RelationCodesByDirectionAndOffset)
{
    struct Case {
        std::string name;
        Path a, b;
        double d;
        char code;
    };
    // End a at (0, 0) points along +x.
    const Path a = {{-10, 0}, {0, 0}};
    // The sideways offset is held against d: ends side by side 3 apart give 3 at d = 1 but 1 at d
    // = 5. The comparison is strict, since a zero offset at d = 0 gives 4 and not 2. The last line
    // leans about 8 degrees, which the angle tolerance the probe starts with must admit.
    const std::vector<Case> cases = {
        {"facing on one line", a, {{10, 0}, {3, 0}}, 1, 2},
        {"facing with an offset", a, {{10, 2}, {3, 2}}, 1, 4},
        {"side by side with an offset", a, {{-10, 3}, {0, 3}}, 1, 3},
        {"side by side within D", a, {{-10, 3}, {0, 3}}, 5, 1},
        {"D = 0: facing on one line is not collinear", a, {{10, 0}, {3, 0}}, 0, 4},
        {"at a right angle", a, {{2, -10}, {2, -3}}, 1, 5},
        {"within A of facing", a, {{10, 1}, {3, 0}}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        scene.line(c.a);
        scene.line(c.b);
        Algorithm::Topology* topology = scene.build();
        PowerLineProbe probe;
        probe.setCollinearLineDisEpsilon(c.d);
        const DanglePairVector ends = endsAt(*topology, {c.a.back(), c.b.back()});
        ASSERT_EQ(2u, ends.size());
        EXPECT_EQ(c.code, probe.calcLineRelation(ends[0], ends[1]));
        EndPointVector points;
        probe.calcLineRelation(ends[0], ends[1], points);
        ASSERT_EQ(4u, points.size());
        EXPECT_TRUE(near(points[0], c.a.back()));
        EXPECT_TRUE(near(points[1], c.a[c.a.size() - 2]));
        TopoArcRelationList collinear, parallel;
        probe.checkCollinearingLines(ends, collinear, parallel, points);
        EXPECT_EQ(c.code == 1 || c.code == 2 ? 1u : 0u, collinear.size());
        EXPECT_EQ(c.code == 3 || c.code == 4 ? 1u : 0u, parallel.size());
        if (!parallel.empty()) {
            // The distance stays -1 although these pairs have offsets of 0, 2 or 3, so it cannot
            // be read as a measured offset.
            EXPECT_EQ(-1, parallel[0].distance);
        }
    }
}

// A direction without length has no angle, and the relation then comes out as facing, code 2,
// whichever way the other end points. Ends 0 and 1 really lie side by side, which gives 1 when
// both directions are sound and d is large.
TEST(PowerLineGroupingTest, ZeroLengthLastSegmentIsOppositeToEveryEnd)
{
    LineScene scene;
    scene.line({{-10, 0}, {0, 0}});
    scene.line({{-10, 3}, {0, 3}});
    scene.line({{10, 0}, {3, 0}});
    Algorithm::Topology* topology = scene.build();
    const DanglePairVector ends = endsAt(*topology, {{0, 0}, {0, 3}, {3, 0}});
    ASSERT_EQ(3u, ends.size());
    // The arc's last two vertices made to coincide (a build drops such a
    // vertex): the end's direction has no length.
    Geometries::LineString* line = ends[0].second->getLineString();
    // The arc may run either way, so the doubled vertex goes in beside the dangling node: after
    // the first vertex if the arc starts there, at the tail otherwise.
    if (ends[0].second->getStartNode() == ends[0].first)
        line->insert(1, Geometries::Point(0, 0));
    else
        line->appendPoint(Geometries::Point(0, 0));
    PowerLineProbe probe;
    // A limit far above the offset of 3 keeps the offset from turning the code into one for offset
    // ends.
    probe.setCollinearLineDisEpsilon(100);
    EXPECT_EQ(2, probe.calcLineRelation(ends[0], ends[1]));
    EXPECT_EQ(2, probe.calcLineRelation(ends[0], ends[2]));
    EXPECT_EQ(2, probe.calcLineRelation(ends[1], ends[0]));
}

// Ends that share an arc or a far node must not be linked to each other even within the connect
// distance of 5: the single arcs have their ends 3 apart, the fork's branches 4.
TEST(PowerLineGroupingTest, SplitsKeepEndsThatBelongTogetherApart)
{
    struct Case {
        std::string name;
        std::vector<Path> lines;
        std::vector<Path> links;
    };
    // Two branches fork from one far node at (0, -20) and end at (-2, 0)
    // and (2, 0) pointing up; a stem makes the fork a junction.
    const std::vector<Path> fork = {{{0, -50}, {0, -20}}, {{0, -20}, {2, -10}, {2, 0}}, {{0, -20}, {-2, -10}, {-2, 0}}};
    auto withThird = [&](Path third) {
        std::vector<Path> lines = fork;
        lines.push_back(third);
        return lines;
    };
    // The end at (2, 3) is 3 from the right branch and 5 from the left, so the one link drops to
    // (2, 0); the last case mirrors it. Splitting the fork's ends must still leave the third end
    // its partner.
    const std::vector<Case> cases = {
        {"the two ends of one short arc", {{{0, 0}, {3, 0}}}, {}},
        {"the two ends of one short bent arc", {{{0, 0}, {0, -2}, {3, -2}, {3, 0}}}, {}},
        {"ends forking from one far node", fork, {}},
        {"a third end beside the right branch", withThird({{2, 20}, {2, 3}}), {{{2, 0}, {2, 3}}}},
        {"a third end beside the left branch", withThird({{-2, 20}, {-2, 3}}), {{{-2, 0}, {-2, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        for (const Path& line : c.lines)
            scene.line(line);
        Algorithm::Topology* topology = scene.build();
        PowerLineGeoRepair repair;
        repair.setTopology(topology);
        repair.setConnectDisEpsilon(5);
        repair.setCollinearLineDisEpsilon(1);
        repair.setProMode(2);
        repair.process();
        EXPECT_TRUE(samePaths(c.links, repair.getInsertArcs()));
    }
}

TEST(PowerLineGroupingTest, SharedArcAndFarNodeFinders)
{
    LineScene scene;
    scene.line({{0, 0}, {3, 0}});
    scene.line({{10, 0}, {10, 10}});
    scene.line({{10, 0}, {20, 0}, {20, 10}});
    // Like the stem of the fork above, this third line makes (10, 0) a junction, so the arcs of
    // ends 1 and 3 stay separate and meet there as their far node.
    scene.line({{10, 0}, {10, -10}});
    scene.line({{30, 0}, {30, 10}});
    Algorithm::Topology* topology = scene.build();
    // The finders answer with positions in this list: 0 and 2 are the two ends of the arc of
    // length 3, 1 and 3 share the far node (10, 0), and 4 is unrelated to the rest.
    const DanglePairVector ends = endsAt(*topology, {{0, 0}, {10, 10}, {3, 0}, {20, 10}, {30, 10}});
    EndIndexList out;
    ASSERT_TRUE(findSharedArcInGroup(ends, out, false));
    EXPECT_EQ((EndIndexList{0, 2}), out);
    ASSERT_TRUE(findSharedFarNode(ends, out));
    EXPECT_EQ((EndIndexList{1, 3}), out);
    std::vector<DanglePairVector> parts;
    ArcIndexMap map;
    EntityGeoRepair::TopoNodeGroup group;
    for (const DanglePair& end : ends)
        group.push_back(end.first);
    DanglePairVector rebuilt;
    buildDanglePairs(group, map, rebuilt);
    // Five ends lie on four arcs, because ends 0 and 2 have one arc between them.
    EXPECT_EQ(4u, map.size());
    splitGroupBySharedArcs(rebuilt, map, parts, false);
    ASSERT_EQ(2u, parts.size());
    for (const DanglePairVector& part : parts) {
        EndIndexList shared;
        EXPECT_FALSE(findSharedArcInGroup(part, shared, false));
    }
    // The split must neither lose an end nor put one in both parts.
    EXPECT_EQ(5u, parts[0].size() + parts[1].size());
    std::vector<DanglePairVector> farParts;
    EXPECT_TRUE(splitGroupBySharedFarNodes(ends, farParts));
    for (const DanglePairVector& part : farParts) {
        EndIndexList shared;
        EXPECT_FALSE(findSharedFarNode(part, shared));
    }
    // Ends 0 and 4 have the far nodes (3, 0) and (30, 0), so there is nothing to separate and the
    // result is false.
    EXPECT_FALSE(splitGroupBySharedFarNodes(DanglePairVector{ends[0], ends[4]}, farParts));
}

TEST(PowerLineGroupingTest, UShapedArcs)
{
    OwnedArcs arcs;
    auto arcOf = [&](const Path& path) {
        TopoArc* arc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(pointsOf(path)), true);
        arcs.arcs.push_back(arc);
        return arc;
    };
    const Path u = {{0, 0}, {0, -10}, {10, -10}, {10, 0}};
    // Here the last segment runs down while the first end points up, so the ends are opposite and
    // no angle makes it a U.
    const Path s = {{0, 0}, {0, -10}, {10, -10}, {10, -20}};
    // The ends of a wide U lean apart by 40 degrees.
    const Path wide = {{0, 0}, {-3.6397, -10}, {13.6397, -10}, {10, 0}};
    // An angle of 0 is not a zero tolerance: the wide U passes with it, yet fails at 30 degrees
    // because its ends differ by 40.
    const struct {
        const Path* path;
        double angle;
        bool uShaped;
    } cases[] = {{&u, 0, true}, {&u, M_PI / 6, true}, {&s, 0, false}, {&s, M_PI / 6, false},
                 {&wide, M_PI / 6, false}, {&wide, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.uShaped, isUShapedArc(arcOf(*c.path), c.angle)) << c.angle;
    EXPECT_FALSE(isUShapedArc(nullptr, 0));
}

} // namespace
} // namespace PowerLineGroupingTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
