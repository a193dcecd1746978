// Parallel strokes: the relinking of the side roads of removed strokes onto
// the kept one and the post-processing that applies it to the topology.

#include "StrokeGroupTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;
using StrokeGroupTest::StrokeProbe;

std::string strokeLinkText(const Geometries::LineString* line)
{
    std::string out;
    for (std::size_t i = 0; i < line->getPointsCount(); ++i) {
        // Rounded to 1e-4 (and -0 to 0), so that computed points read plainly.
        const auto plain = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%g,%g", i == 0 ? "" : " ", plain(line->getPoint(i).getX()),
                      plain(line->getPoint(i).getY()));
        out += buffer;
    }
    return out;
}

// The link lines by the name id of their arcs.
std::map<int, std::string> strokeLinkLines(const StrokeProbe& probe)
{
    std::map<int, std::string> out;
    for (const auto& entry : probe.m_linkArcLines)
        out[entry.first->getNameID()] = strokeLinkText(entry.second);
    return out;
}

Geometries::LineString* strokeLinkLine(const std::vector<XY>& xys)
{
    return Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(xys));
}

// The arcs of the topology with the attribute bit, as text.
std::set<std::string> strokeLinkFlagged(Algorithm::Topology* t, std::uint64_t bit)
{
    std::set<std::string> out;
    for (const TopoArc* arc : t->getTopoArcs())
        if ((arc->getAttribute() & bit) != 0)
            out.insert(strokeLinkText(arc->getLineString()));
    return out;
}

// ---- Linking --------------------------------------------------------------------------------

// A kept carriageway K at y 0 (stroke 0, name 1) and a removed one R at
// y 10 (stroke 1, name 1) broken at x 50, where the side roads of a case
// leave it (names from 2 on).
TEST(PolylineStrokeGroupLinkTest, WhichSideRoadsAreLinked)
{
    struct Case {
        const char* name;
        std::vector<XY> kept;
        std::vector<std::vector<XY> > sides;
        std::vector<std::vector<std::uint64_t> > selected;
        std::vector<std::vector<std::uint64_t> > removed;
        std::map<int, std::string> links; // by name id
        // False when side roads met the removed stroke and none was linked.
        bool linked = true;
    };
    const std::vector<XY> straight = {{0, 0}, {100, 0}};
    const std::vector<Case> cases = {
        {"a side road at a right angle: on to the crossing", straight, {{{50, 10}, {50, 40}}}, {{0}}, {{1}},
         {{2, "50,0 50,10 50,40"}}},
        {"both strokes kept: no link", straight, {{{50, 10}, {50, 40}}}, {{0, 1}}, {{}}, {}},
        {"rule C, two kept: no link", straight, {{{50, 10}, {50, 40}}}, {{0, 2}}, {{1}}, {}},
        {"the probe's crossing within sqrt 2 of the nearest point", straight, {{{50, 10}, {30, 40}}}, {{0}}, {{1}},
         {{2, "56.6667,0 50,10 30,40"}}},
        {"the crossing farther: the nearest point", straight, {{{50, 10}, {10, 40}}}, {{0}}, {{1}},
         {{2, "50,0 50,10 10,40"}}},
        {"two side roads of one name, neither straight on: none", straight,
         {{{50, 10}, {40, 40}}, {{50, 10}, {60, 40}}}, {{0}}, {{1}}, {}},
        {"a side road straight through another: the pair is no branch", straight,
         {{{50, 10}, {20, 12}}, {{50, 10}, {80, 8}}}, {{0}}, {{1}}, {}},
        {"a side road whose far end is on the kept stroke: none", {{0, 0}, {70, 0}, {100, 0}},
         {{{50, 10}, {70, 0}}}, {{0}}, {{1}}, {}},
        {"the nearest point under 60 degrees from the side road: none", straight,
         {{{50, 10}, {60, 2}}, {{50, 10}, {20, 12}}, {{50, 10}, {80, 8}}}, {{0}}, {{1}}, {}, false},
        // Alone between the two removed arcs it is a dangle, linked within
        // 30 degrees and the interval.
        {"under 60 degrees but a dangle: linked", straight, {{{50, 10}, {60, 2}}}, {{0}}, {{1}},
         {{2, "50,0 50,10 60,2"}}},
        {"two side roads of other names: the one pointing away from the kept stroke", straight,
         {{{50, 10}, {60, 2}}, {{50, 10}, {50, 40}}}, {{0}}, {{1}}, {{3, "50,0 50,10 50,40"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> kept = f.chain(c.kept, 1);
        const std::vector<TopoArc*> removed = f.chain({{0, 10}, {50, 10}, {100, 10}}, 1);
        const std::vector<TopoArc*> other = {f.road({{0, 30}, {100, 30}}, 7)};
        int name = 2;
        const bool sameName = std::string(c.name).find("one name") != std::string::npos;
        for (const std::vector<XY>& side : c.sides)
            f.road(side, sameName ? 2 : name++);
        f.build();
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.setInterValDis(25);
        probe.m_parallelStrokes = {kept, removed, other};
        probe.m_selectedStrokes = c.selected;
        probe.m_removedStrokes = c.removed;
        EXPECT_EQ(probe.link(), c.linked);
        EXPECT_EQ(probe.getErrorMessage().empty(), c.linked) << probe.getErrorMessage();
        EXPECT_EQ(strokeLinkLines(probe), c.links);
        // The removed strokes go whatever the kept entry holds.
        std::set<const TopoArc*> removeArcs(probe.m_removeArcs.begin(), probe.m_removeArcs.end());
        std::set<const TopoArc*> expected;
        for (const auto& group : c.removed)
            for (std::uint64_t s : group)
                expected.insert(probe.m_parallelStrokes[s].begin(), probe.m_parallelStrokes[s].end());
        EXPECT_EQ(removeArcs, expected);
        for (const TopoArc* arc : probe.m_remainArcs)
            EXPECT_EQ(expected.count(arc), 0u);
    }
}

// A removed stroke ending on the kept one: the shared node links nothing;
// an arc linked at both its ends carries both extensions in one line.
TEST(PolylineStrokeGroupLinkTest, SharedNodesAndArcsLinkedAtBothEnds)
{
    RoadFixture f;
    const std::vector<TopoArc*> k0 = {f.road({{0, 0}, {100, 0}}, 1)};
    const std::vector<TopoArc*> r0 = f.chain({{0, 10}, {50, 10}, {100, 0}}, 1);
    const std::vector<TopoArc*> k1 = {f.road({{0, 100}, {100, 100}}, 3)};
    const std::vector<TopoArc*> r1 = f.chain({{0, 90}, {50, 90}, {100, 90}}, 3);
    f.road({{50, 10}, {50, 90}}, 2);
    f.road({{100, 0}, {120, 20}}, 4);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.setInterValDis(25);
    probe.m_parallelStrokes = {k0, r0, k1, r1};
    probe.m_selectedStrokes = {{0}, {2}};
    probe.m_removedStrokes = {{1}, {3}};
    EXPECT_TRUE(probe.link());
    EXPECT_EQ(strokeLinkLines(probe), (std::map<int, std::string>{{2, "50,0 50,10 50,90 50,100"}}));
}

// Two removed strokes of a group meeting at a node are each other's
// branches there.
TEST(PolylineStrokeGroupLinkTest, RemovedStrokesMeetingAreEachOthersBranches)
{
    RoadFixture f;
    const std::vector<TopoArc*> kept = {f.road({{0, 0}, {100, 0}}, 1)};
    TopoArc* west = f.road({{0, 10}, {50, 10}}, 1);
    TopoArc* east = f.road({{50, 10}, {100, 10}}, 5);
    TopoArc* side = f.road({{50, 10}, {50, 40}}, 2);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    StrokeProbe::NodeArcsMap links;
    probe.cacLinkNodeArcs({west}, kept, 3.14159265358979 / 6, links);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.begin()->first, f.node(50, 10));
    EXPECT_EQ(std::vector<TopoArc*>(links.begin()->second.begin(), links.begin()->second.end()),
              (std::vector<TopoArc*>{side, east}));

    probe.setInterValDis(25);
    probe.m_parallelStrokes = {kept, {west}, {east}};
    probe.m_selectedStrokes = {{0}};
    probe.m_removedStrokes = {{1, 2}};
    EXPECT_TRUE(probe.link());
    // The side road points most directly away from the link point: it is
    // the one carried on, once, whichever stroke is linked first.
    EXPECT_EQ(strokeLinkLines(probe), (std::map<int, std::string>{{2, "50,0 50,10 50,40"}}));
}

// A kept stroke bending back under the side road: the probe crosses it
// twice, and the nearer crossing is taken whatever the index gives first.
TEST(PolylineStrokeGroupLinkTest, RayCrossingNearestToTheNode)
{
    Geometries::LineString* far = strokeLinkLine({{100, -20}, {0, -20}});
    Geometries::LineString* near = strokeLinkLine({{0, 0}, {100, 0}});
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        lines.push_back(order == 0 ? far : near);
        lines.push_back(order == 0 ? near : far);
        LinesSegmentRTree tree;
        LineSegmentReferences references;
        buildLinesSegmentRTree(lines, tree, references);
        Geometries::Point x;
        ASSERT_TRUE(StrokeProbe::findRayCrossing(Geometries::Point(50, 10), Geometries::Point(50, -1000), x, tree,
                                                 references, 0.5, 1e-9));
        EXPECT_EQ(x, Geometries::Point(50, 0));
        EXPECT_FALSE(StrokeProbe::findRayCrossing(Geometries::Point(150, 10), Geometries::Point(150, -1000), x,
                                                  tree, references, 0.5, 1e-9));
    }
    Geometries::GeometryFactory::destoryGeometry(far);
    Geometries::GeometryFactory::destoryGeometry(near);
}

// ---- Post-processing --------------------------------------------------------------------------

TEST(PolylineStrokeGroupLinkTest, ChangedEndPoints)
{
    struct Case {
        const char* name;
        std::vector<XY> line;
        std::vector<XY> changed;
    };
    const std::vector<Case> cases = {
        {"both ends kept", {{0, 0}, {5, 2}, {10, 0}}, {}},
        {"both ends kept, reversed", {{10, 0}, {5, 2}, {0, 0}}, {}},
        {"the end moved", {{0, 0}, {10, 0}, {10, -5}}, {{10, -5}}},
        {"the start moved, reversed", {{20, 3}, {10, 0}, {0, 0}}, {{20, 3}}},
        {"both moved: start then end", {{-3, 1}, {0, 0}, {10, 0}, {14, 2}}, {{-3, 1}, {14, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        TopoArc* arc = f.road({{0, 0}, {10, 0}}, 1);
        f.build();
        StrokeProbe::ArcLineMap lines;
        lines.emplace(arc, strokeLinkLine(c.line));
        std::vector<Geometries::Point> points;
        StrokeProbe::collectChangedEndPoints(lines, points, 0.5);
        std::vector<Geometries::Point> expected;
        for (const XY& xy : c.changed)
            expected.emplace_back(xy.first, xy.second);
        EXPECT_EQ(points, expected);
        Geometries::GeometryFactory::destoryGeometry(lines.begin()->second);
    }
}

// Nothing removed or linked: false, but the kept strokes are flagged and a
// short foreign stub hanging on them goes.
TEST(PolylineStrokeGroupLinkTest, NothingRemovedStillFlagsAndCleans)
{
    RoadFixture f;
    const std::vector<TopoArc*> kept = f.chain({{0, 0}, {50, 0}, {100, 0}}, 1);
    TopoArc* stub = f.road({{50, 0}, {50, 10}}, 2);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.setInterValDis(25);
    probe.m_parallelStrokes = {kept};
    probe.m_selectedStrokes = {{0}};
    probe.m_removedStrokes = {{}};
    EXPECT_FALSE(probe.postProcess());
    EXPECT_FALSE(f.alive(stub));
    EXPECT_EQ(strokeLinkFlagged(f.topology(), 0x20), (std::set<std::string>{"0,0 50,0", "50,0 100,0"}));
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
}

// Which short stubs the post-processing takes away. The remaining arcs are
// those of stroke 0; stroke 1 is removed.
TEST(PolylineStrokeGroupLinkTest, ShortStubs)
{
    struct Case {
        const char* name;
        std::vector<std::vector<XY> > remaining; // stroke 0, one arc each
        std::vector<XY> removed;                 // stroke 1, empty for none
        std::vector<std::vector<XY> > foreign;
        std::vector<XY> stub;
        bool stubRemains; // the stub is an arc of stroke 0
        bool goes;
    };
    const std::vector<Case> cases = {
        {"a remaining stub at a node of three arcs", {{{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}}, {}, {},
         {{50, 0}, {50, 10}}, true, true},
        {"a remaining stub continuing one remaining arc", {{{0, 0}, {50, 0}}}, {}, {}, {{50, 0}, {60, 0}}, true,
         false},
        {"a foreign stub on a remaining arc", {{{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}}, {}, {},
         {{50, 0}, {50, 10}}, false, true},
        {"a foreign stub on foreign arcs only", {{{0, 0}, {100, 0}}}, {{0, 20}, {50, 20}},
         {{{50, 20}, {50, 60}}, {{50, 20}, {100, 60}}}, {{50, 20}, {60, 30}}, false, false},
        {"a stub longer than the interval", {{{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}}, {}, {}, {{50, 0}, {50, 30}},
         false, false},
        // Arcs flagged by an earlier run far from this run's arcs: their
        // stub is not this run's to clean up.
        {"a stub far from this run's arcs", {{{0, 0}, {100, 0}}}, {}, {{{500, 0}, {550, 0}}, {{550, 0}, {600, 0}}},
         {{550, 0}, {550, 10}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<TopoArc*> remaining;
        for (const std::vector<XY>& line : c.remaining)
            remaining.push_back(f.road(line, 1));
        std::vector<TopoArc*> removed;
        if (!c.removed.empty())
            removed.push_back(f.road(c.removed, 3));
        std::vector<TopoArc*> foreign;
        for (const std::vector<XY>& line : c.foreign)
            foreign.push_back(f.road(line, 4));
        TopoArc* stub = f.road(c.stub, 2);
        if (c.stubRemains)
            remaining.push_back(stub);
        f.build();
        if (std::string(c.name) == "a stub far from this run's arcs")
            for (TopoArc* arc : foreign)
                arc->setAttribute(0x20);
        StrokeProbe probe;
        probe.prepare(f.topology());
        probe.setInterValDis(25);
        probe.m_parallelStrokes = {remaining, removed};
        probe.m_selectedStrokes = {{0}};
        probe.m_removedStrokes = {removed.empty() ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{1}};
        EXPECT_EQ(probe.postProcess(), !removed.empty());
        for (TopoArc* arc : removed)
            EXPECT_FALSE(f.alive(arc));
        EXPECT_EQ(f.alive(stub), !c.goes);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
    }
}

// A removed arc that also has a link line is only removed; the link line
// of a branch arc replaces its geometry, bit 0x40 set.
TEST(PolylineStrokeGroupLinkTest, RemovedAndLinkedArcs)
{
    RoadFixture f;
    const std::vector<TopoArc*> kept = {f.road({{0, 0}, {100, 0}}, 1)};
    const std::vector<TopoArc*> removed = f.chain({{0, 10}, {50, 10}, {100, 10}}, 1);
    TopoArc* side = f.road({{50, 10}, {50, 40}}, 2);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.setInterValDis(25);
    probe.m_parallelStrokes = {kept, removed};
    probe.m_selectedStrokes = {{0}};
    probe.m_removedStrokes = {{1}};
    ASSERT_TRUE(probe.link());
    probe.m_linkArcLines.emplace(removed[0], strokeLinkLine({{0, 0}, {0, 10}, {50, 10}}));
    EXPECT_FALSE(probe.getRemoveArcs().empty());
    EXPECT_FALSE(probe.getRemainArcs().empty());
    EXPECT_TRUE(probe.postProcess());
    // The lines were handed over or released and the arc records emptied:
    // nothing names an arc the run removed.
    EXPECT_TRUE(probe.m_linkArcLines.empty());
    EXPECT_TRUE(probe.getRemoveArcs().empty());
    EXPECT_TRUE(probe.getRemainArcs().empty());
    Algorithm::Topology* t = f.topology();
    EXPECT_FALSE(f.alive(side));
    EXPECT_EQ(strokeLinkFlagged(t, 0x40), (std::set<std::string>{"50,0 50,10 50,40"}));
    EXPECT_EQ(strokeLinkFlagged(t, 0x20), (std::set<std::string>{"0,0 50,0", "50,0 100,0"}));
    EXPECT_EQ(t->getTopoArcsSize(), 3u);
    EXPECT_TRUE(RoadShapeTest::consistent(t));
    probe.reset();
}

// Straightening: a linked closed line moves its first and last vertex onto
// the neighbour it runs alongside into the node; a changed point near no
// node, or near a node with no linked spoke, changes nothing.
TEST(PolylineStrokeGroupLinkTest, StraighteningLinkedEnds)
{
    RoadFixture f;
    TopoArc* ring = f.road({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 2);
    TopoArc* beside = f.road({{-5, 1}, {34, -11}}, 3);
    TopoArc* lone = f.road({{200, 0}, {250, 0}}, 4);
    f.build();
    StrokeProbe probe;
    probe.prepare(f.topology());
    probe.setInterValDis(25);
    probe.m_linkArcLines.emplace(ring, strokeLinkLine({{-5, 1}, {10, 0}, {10, 10}, {0, 10}, {-5, 1}}));
    EXPECT_TRUE(probe.postProcess());
    Algorithm::Topology* t = f.topology();
    const std::set<std::string> linked = strokeLinkFlagged(t, 0x40);
    ASSERT_EQ(linked.size(), 1u);
    const TopoArc* moved = nullptr;
    for (const TopoArc* arc : t->getTopoArcs())
        if ((arc->getAttribute() & 0x40) != 0)
            moved = arc;
    ASSERT_NE(moved, nullptr);
    const Geometries::LineString* line = moved->getLineString();
    EXPECT_TRUE(line->isClosed());
    EXPECT_NE(line->getPoint(0), Geometries::Point(-5, 1));
    EXPECT_EQ(line->getPoint(1), Geometries::Point(10, 0));
    // The moved end lies on the neighbour.
    const Geometries::Point& q = line->getPoint(0);
    EXPECT_NEAR((q.getX() + 5) * -12 - (q.getY() - 1) * 39, 0.0, 1e-6);
    EXPECT_TRUE(f.alive(beside) || t->getTopoArcsSize() >= 3u);
    EXPECT_TRUE(RoadShapeTest::consistent(t));

    // Nothing near the points changes.
    const std::size_t arcs = t->getTopoArcsSize();
    const Geometries::Point loneStart = lone->getStartPoint();
    probe.straightenLinkedEnds({Geometries::Point(1000, 1000), loneStart});
    EXPECT_EQ(t->getTopoArcsSize(), arcs);
    EXPECT_TRUE(f.alive(lone));
    EXPECT_EQ(strokeLinkText(lone->getLineString()), "200,0 250,0");
}

// ---- The whole run ------------------------------------------------------------------------------

// Two carriageways of one name with a side road off one of them: process
// keeps one, carries the side road on to it, and the object survives a
// reset, a second block and destroy with nothing freed twice or leaked.
TEST(PolylineStrokeGroupLinkTest, ProcessResetSecondBlockDestroy)
{
    PolylineStrokeGroup* group = PolylineStrokeGroup::create();
    for (int block = 0; block < 2; ++block) {
        SCOPED_TRACE(block);
        RoadFixture f;
        const double x = block * 1000.0;
        f.road({{x, 0}, {x + 300, 0}}, 1);
        f.chain({{x, 12}, {x + 150, 12}, {x + 300, 12}}, 1);
        f.road({{x + 150, 12}, {x + 150, 80}}, 2);
        f.build();
        group->setTopology(f.topology());
        group->setSrsTopoArcs(StrokeGroupTest::allArcs(f.topology()));
        group->setInterValDis(25);
        EXPECT_TRUE(group->process()) << group->getErrorMessage();
        EXPECT_EQ(group->getErrorMessage(), "");
        ASSERT_EQ(group->getRemovedStrokes().size(), 1u);
        ASSERT_EQ(group->getRemovedStrokes()[0].size(), 1u);
        // One carriageway is left, and the side road still meets it at a
        // junction.
        std::size_t low = 0;
        std::size_t high = 0;
        for (const TopoArc* arc : f.topology()->getTopoArcs()) {
            low += arc->getStartPoint().getY() == 0 && arc->getEndPoint().getY() == 0 ? 1 : 0;
            high += arc->getStartPoint().getY() == 12 && arc->getEndPoint().getY() == 12 ? 1 : 0;
        }
        EXPECT_TRUE((low == 0) != (high == 0)) << low << " " << high;
        const Algorithm::TopoNode* top = f.node(x + 150, 80);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->getArcSpokeSize(), 1u);
        const TopoArc* side = top->getSpoke(0);
        const Algorithm::TopoNode* foot = side->getStartNode() == top ? side->getEndNode() : side->getStartNode();
        EXPECT_EQ(foot->getArcSpokeSize(), 3u);
        EXPECT_EQ(foot->getPoint().getY(), low > 0 ? 0.0 : 12.0);
        EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
        group->reset();
    }
    // A run that stops after link holds its lines until destroy.
    RoadFixture f;
    f.road({{0, 0}, {300, 0}}, 1);
    f.chain({{0, 12}, {150, 12}, {300, 12}}, 1);
    f.road({{150, 12}, {150, 80}}, 2);
    f.build();
    group->setTopology(f.topology());
    group->setSrsTopoArcs(StrokeGroupTest::allArcs(f.topology()));
    group->setInterValDis(25);
    if (group->recognize()) {
        group->select();
        group->link();
    }
    PolylineStrokeGroup::destroy(group);
    EXPECT_EQ(group, nullptr);
}

// Side roads at the removed carriageway that no rule lets carry on to the
// kept one: link fails, and process stops there with link's reason instead
// of removing the carriageway and cutting the side roads off.
TEST(PolylineStrokeGroupLinkTest, ProcessStopsAtALinkThatLinksNothing)
{
    RoadFixture f;
    f.chain({{0, 10}, {150, 10}, {300, 10}}, 1);
    f.road({{0, 0}, {300, 0}}, 1);
    f.road({{150, 10}, {152.5, 8}}, 2);
    f.road({{150, 10}, {142.5, 10.5}}, 3);
    f.road({{150, 10}, {157.5, 9.5}}, 4);
    f.build();
    const std::size_t arcs = f.topology()->getTopoArcsSize();
    PolylineStrokeGroup group;
    group.setTopology(f.topology());
    group.setSrsTopoArcs(StrokeGroupTest::allArcs(f.topology()));
    group.setInterValDis(25);
    EXPECT_FALSE(group.process());
    EXPECT_NE(group.getErrorMessage().find("link"), std::string::npos) << group.getErrorMessage();
    EXPECT_EQ(f.topology()->getTopoArcsSize(), arcs);
    EXPECT_TRUE(RoadShapeTest::consistent(f.topology()));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
