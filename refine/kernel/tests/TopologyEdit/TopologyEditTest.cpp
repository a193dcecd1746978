/*
 * Runs the topology edits on small inputs and checks both the record an edit returns and the
 * topology once that record is completed. Most edits are rows of one table, run through a common
 * sequence: build, attach the topology, edit, check the record, complete it, look at the result.
 * Separate tests cover an edit object without a topology, inserting at existing nodes, and moving
 * a node. Along the way they check who keeps the objects passed in: a foreign arc, a line held by
 * the caller, or a point handed over.
 */
#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include "EditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using Geometries::Envelope;
using Geometries::Point;
using TestSupport::box;
using TestSupport::line;

// For inputs made of open lines: the planar arc steps plus the building of faces.
constexpr std::uint16_t kLineSteps = Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces;

// The outer ring is 30 by 10 and the two 6 by 6 holes touch neither it nor each other, so the
// polygon yields three separate closed arcs. The caller has to take charge of the returned
// pointer.
Geometries::Polygon* boxWithHoles()
{
    auto ring = [](double x0, double y0, double x1, double y1) {
        return Geometries::GeometryFactory::createLinearRing(
            TestSupport::points({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}));
    };
    Geometries::Polygon* polygon = Geometries::GeometryFactory::createPolygon(ring(0, 0, 30, 10), true);
    polygon->addInteriorRing(ring(2, 2, 8, 8), true);
    polygon->addInteriorRing(ring(12, 2, 18, 8), true);
    return polygon;
}

// Gives null when no node lies within 1e-9 of the point; callers that go on to use the node should
// be sure that their coordinates are those of a node.
TopoNode* nodeAt(Topology& topology, double x, double y)
{
    const auto nodes = topology.findTopoNode(Point(x, y), 1e-9);
    return nodes.empty() ? nullptr : nodes[0];
}

// Tests the envelope, not the outline, which is enough for box-shaped faces. The comparisons are
// strict, so a point on an edge is in neither neighbour: x = 10 belongs to no face of boxes 0 to
// 10 and 10 to 20. Faces 100 or more wide are passed over, and the first match is returned.
NetPolygon* faceContaining(Topology& topology, double x, double y)
{
    for (NetPolygon* polygon : topology.getNetPolygons()) {
        const Envelope& e = polygon->getEnvelope();
        if (e.getMinX() < x && x < e.getMaxX() && e.getMinY() < y && y < e.getMaxY() &&
            e.getWidth() < 100)
            return polygon;
    }
    return nullptr;
}

// Compares addresses without reading the arcs, so it also works on a removal list after the edit
// has been completed.
std::size_t distinct(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    return std::set<TopoArc*>(arcs.begin(), arcs.end()).size();
}

// One row of the table: how to build the topology, what to do to it, and what must hold
// afterwards.
struct EditCase {
    const char* name;
    std::function<std::unique_ptr<Topology>()> build;
    // Runs the edit; may look at the topology afterwards through `after`.
    std::function<TopoUpdateInfo(TopologyEdit&, Topology&)> edit;
    // The expected length of the removal list, repeated entries included; size_t(-1) means the
    // number is not checked.
    std::size_t removedArcs;
    std::function<void(Topology&, const TopoUpdateInfo&)> after;
};

TEST(TopologyEditTest, EditsCompleteThroughOneRecord)
{
    // A foreign arc with node and face links, and a line the caller keeps.
    std::unique_ptr<Topology> donor = TestSupport::buildTopology({box(100, 100, 110, 110)});
    // The donor lives to the end of the test, so the foreign arc's node and face links can still
    // be read after the edit.
    TopoArc* foreign = donor->getTopoArc(0);
    Geometries::LineString* kept = line({{0, 5}, {10, 5}});
    // Holds the line throughout the table, as the edit that uses it is told not to take it.
    TestSupport::Owned keptOwner(kept);

    const EditCase cases[] = {
        {"removing a node with three spokes",
         [] {
             // Three lines meet at the origin; removing that node takes all three with it and
             // leaves no arc.
             return TestSupport::buildTopology(
                 {line({{0, 0}, {10, 0}}), line({{0, 0}, {-10, 5}}), line({{0, 0}, {0, -10}})}, kLineSteps);
         },
         [](TopologyEdit& edit, Topology& t) { return edit.updateRemoveNode(nodeAt(t, 0, 0), false); }, 3,
         [](Topology& t, const TopoUpdateInfo&) { EXPECT_EQ(0u, t.getTopoArcsSize()); }},
        {"removing two nodes joined by one arc",
         [] {
             // The horizontal line ends on both verticals and cuts each in two: 2 + 2 + 1 = 5
             // arcs. The joining arc touches both removed nodes, so it could be listed twice; a
             // list of five entries with five distinct arcs shows that it is not.
             return TestSupport::buildTopology(
                 {line({{0, 0}, {0, 10}}), line({{10, 0}, {10, 10}}), line({{0, 5}, {10, 5}})}, kLineSteps);
         },
         [](TopologyEdit& edit, Topology& t) {
             TopologyEdit::TopoNodeVector nodes;
             nodes.push_back(nodeAt(t, 0, 5));
             nodes.push_back(nodeAt(t, 10, 5));
             return edit.updateRemoveNode(nodes, false);
         },
         5,
         [](Topology& t, const TopoUpdateInfo& info) {
             EXPECT_EQ(5u, distinct(*info.removedArcs));
             EXPECT_EQ(0u, t.getTopoArcsSize());
         }},
        {"inserting another topology's arc as a copy",
         [] { return TestSupport::buildTopology({box(0, 0, 10, 10)}); },
         [&](TopologyEdit& edit, Topology&) {
             TopologyEdit::TopoArcVector arcs;
             arcs.push_back(foreign);
             return edit.updateInsertArc(arcs, false, false);
         },
         0,
         [&](Topology& t, const TopoUpdateInfo& info) {
             // The new arc must be a different object from the foreign one; with the box already
             // there, that makes two.
             ASSERT_EQ(1u, info.addedArcs->size());
             EXPECT_NE(foreign, (*info.addedArcs)[0]);
             EXPECT_EQ(2u, t.getTopoArcsSize());
             // The caller's arc keeps its own links.
             EXPECT_NE(nullptr, foreign->getStartNode());
             EXPECT_TRUE(foreign->getLeftPolygon() != nullptr || foreign->getRightPolygon() != nullptr);
         }},
        {"inserting a polygon with two holes into an empty topology",
         [] { return std::unique_ptr<Topology>(new Topology()); },
         [](TopologyEdit& edit, Topology&) {
             Geometries::Polygon* polygon = boxWithHoles();
             // The owner lasts until the lambda returns, while completion and the checks come
             // later, so the topology must not need the polygon by then.
             TestSupport::Owned owner(polygon);
             return edit.updateInsertNetPolygon(polygon, false);
         },
         0, [](Topology& t, const TopoUpdateInfo&) { EXPECT_EQ(3u, t.getTopoArcsSize()); }},
        {"modifying one arc, the caller keeping the line",
         [] { return TestSupport::buildTopology({line({{0, 0}, {10, 0}})}, kLineSteps); },
         [&](TopologyEdit& edit, Topology& t) { return edit.updateModifyArc(t.getTopoArc(0), kept, false, false); },
         1,
         [&](Topology& t, const TopoUpdateInfo& info) {
             ASSERT_EQ(1u, t.getTopoArcsSize());
             ASSERT_EQ(1u, info.addedArcs->size());
             EXPECT_EQ(t.getTopoArc(0), (*info.addedArcs)[0]);
             // The arc has the new geometry, starting at (0,5), but in a line object of its own,
             // and the caller's line still has its two points.
             EXPECT_NE(kept, t.getTopoArc(0)->getLineString());
             EXPECT_EQ(Point(0, 5), t.getTopoArc(0)->getStartPoint());
             EXPECT_EQ(2u, kept->getPointsCount());
         }},
        {"re-inserting two adjacent net polygons",
         [] { return TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10)}); },
         [](TopologyEdit& edit, Topology& t) {
             TopologyEdit::NetPolygonVector faces;
             faces.push_back(faceContaining(t, 5, 5));
             faces.push_back(faceContaining(t, 15, 5));
             return edit.updateInsertNetPolygon(faces, false);
         },
         // The copies coincide with the arcs held: the removals are the
         // copies the insertion dropped, whichever it keeps.
         std::size_t(-1),
         [](Topology& t, const TopoUpdateInfo&) {
             // The common edge must be held once, not once per inserted face, and a face must
             // still be found on either side of it.
             EXPECT_EQ(1u, TestSupport::arcsWithin(t, Envelope(10, 0, 10, 10)));
             EXPECT_NE(nullptr, faceContaining(t, 5, 5));
             EXPECT_NE(nullptr, faceContaining(t, 15, 5));
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Topology> topology = c.build();
        TopologyEdit edit;
        // Has to come before the edit; without a topology the edits return empty records.
        edit.setTopology(topology.get());
        TopoUpdateInfo info = c.edit(edit, *topology);
        if (c.removedArcs != std::size_t(-1)) {
            EXPECT_EQ(c.removedArcs, info.removedArcs->size());
        }
        // Copied before completion, which is given the original record; the row's last check reads
        // this copy.
        const TopoUpdateInfo listed(info);
        EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
        if (c.after)
            c.after(*topology, listed);
    }
}

TEST(TopologyEditTest, WithoutTopologyEveryEditIsEmpty)
{
    // No topology is ever set here. The donor supplies real arcs, faces and nodes as arguments, so
    // an empty record cannot be put down to null input.
    TopologyEdit edit;
    std::unique_ptr<Topology> donor = TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10)});
    TopoArc* arc = donor->getTopoArc(0);
    NetPolygon* face = donor->getNetPolygon(0);
    TopoNode* node = donor->getTopoNode(0);
    Geometries::Polygon* polygon = box(0, 0, 1, 1);
    TestSupport::Owned owner(polygon);

    const std::function<TopoUpdateInfo()> edits[] = {
        [&] {
            // Handed over: the points are released all the same.
            TopologyEdit::PointPtrVector points;
            points.push_back(Geometries::GeometryFactory::createPoint(1, 1));
            points.push_back(Geometries::GeometryFactory::createPoint(2, 2));
            return edit.updateInsertNode(points, true, false);
        },
        [&] { return edit.updateInsertNode(Geometries::GeometryFactory::createPoint(3, 3), true, false); },
        [&] { return edit.updateInsertNode(Point(1, 1), false); },
        [&] { return edit.updateInsertNode(node, true, false); },
        [&] { return edit.updateRemoveNode(node, true); },
        [&] { return edit.updateInsertArc(line({{0, 0}, {1, 1}}), true, false); },
        [&] { return edit.updateInsertArc(arc, false, false); },
        [&] { return edit.updateRemoveArc(arc, false); },
        [&] { return edit.updateModifyArc(arc, line({{0, 0}, {1, 1}}), true, false); },
        [&] { return edit.updateInsertNetPolygon(polygon, false); },
        [&] { return edit.updateInsertNetPolygon(face, false); },
        [&] { return edit.updateRemoveNetPolygon(face, false); },
        [&] { return edit.updateModifyNetPolygon(face, polygon, false); },
        [&] { return edit.updateInsertIslandPolygon(polygon, false); },
    };
    // Taken before the loop to show that edits given the donor's own entities do not add or remove
    // arcs in the donor.
    const std::size_t arcs = donor->getTopoArcsSize();
    for (const auto& run : edits) {
        TopoUpdateInfo info = run();
        // The lists are dereferenced unchecked, so even an empty record must carry all four.
        EXPECT_TRUE(info.removedArcs->empty());
        EXPECT_TRUE(info.addedArcs->empty());
        EXPECT_TRUE(info.removedNetPolygons->empty());
        EXPECT_TRUE(info.addedNetPolygons->empty());
    }
    EXPECT_EQ(arcs, donor->getTopoArcsSize());
}

// Inserting nodes at existing nodes: a cut point on a node makes no second
// node there, and the node is not changed.
TEST(TopologyEditTest, InsertingAtNodesAddsNoSecondNode)
{
    std::unique_ptr<Topology> topology = TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10)});
    const std::size_t nodes = topology->getTopoNodesSize();
    TopologyEdit edit;
    edit.setTopology(topology.get());
    // A vector of its own, so the edit is not handed the topology's list while working on that
    // topology.
    TopologyEdit::TopoNodeVector all(topology->getTopoNodes());
    // The position is noted before the edit and compared at the end; that last check also relies
    // on the first node still existing after completion.
    const Point first = all[0]->getPoint();
    TopoUpdateInfo info = edit.updateInsertNode(all, false, false);
    EXPECT_TRUE(info.removedArcs->empty());
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    EXPECT_EQ(nodes, topology->getTopoNodesSize());
    EXPECT_EQ(first, all[0]->getPoint());

}

// Moving the free end of one line onto another line's interior: the line
// goes with its node, and the other is cut at the point.
TEST(TopologyEditTest, ModifyingANodeCutsAtTheNewPoint)
{
    // The short vertical line stands clear of the horizontal one, and the third lies far from
    // both, so moving the end from (5,10) to (5,0) concerns the first two lines.
    std::unique_ptr<Topology> topology =
        TestSupport::buildTopology({line({{0, 0}, {10, 0}}), line({{5, 5}, {5, 10}}), line({{50, 50}, {60, 50}})},
                                   kLineSteps);
    TopologyEdit edit;
    edit.setTopology(topology.get());
    TopoNode* end = nodeAt(*topology, 5, 10);
    ASSERT_NE(nullptr, end);
    // Flag true: the point is handed over and released by the edit.
    TopoUpdateInfo info = edit.updateModifyNode(end, Geometries::GeometryFactory::createPoint(5, 0), true);
    // The two are the line that had the moved end and the horizontal line in its uncut form.
    EXPECT_EQ(2u, distinct(*info.removedArcs));
    // The pieces are new (the removal, joining pseudo nodes over the whole
    // topology, may list untouched arcs as new too).
    std::size_t pieces = 0;
    // The pieces are recognised by an end at (5,0): one towards (0,0), the other towards (10,0).
    for (TopoArc* arc : *info.addedArcs)
        if (arc->getStartPoint() == Point(5, 0) || arc->getEndPoint() == Point(5, 0))
            ++pieces;
    EXPECT_EQ(2u, pieces);
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    EXPECT_NE(nullptr, nodeAt(*topology, 5, 0));
    // Two pieces of the cut line and the far line; the moved line is gone.
    EXPECT_EQ(3u, topology->getTopoArcsSize());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
