/*
 * Checks the operations of TopologyStandardize that copy or change a topology: cloning chosen
 * arcs, turning a face into a polygon of its own, and dissolving arcs that have a face on both
 * sides. Each test builds its faces from rings, lines or polygons, applies one operation and then
 * looks at counts, links and areas. Several checks run after the input has been destroyed or
 * restored, so the results have to stand on their own.
 */
#include <Algorithm/topology/TopologyStandardize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include "topology/TopologyShapesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Polygon;

TEST(TopologyDissolveTest, CloneCopiesTheChosenArcsWithTheirNodes)
{
    Topology source;
    TopoArc* lower = addLine(source, {{0, 0}, {1, 0}, {1, 1}}, 5, 2);
    TopoArc* upper = addLine(source, {{1, 1}, {0, 1}, {0, 0}}, 6, 2);
    // These two spurs are left out of the clone. They give both shared nodes a third spoke in the
    // source, so a clone that copied spoke lists unfiltered would show three spokes instead of
    // two.
    addLine(source, {{1, 1}, {2, 2}});
    addLine(source, {{0, 0}, {-1, -1}});
    AlgorithmVectorT<TopoArc*> ring;
    ring.push_back(lower);
    ring.push_back(upper);
    std::unique_ptr<Topology> copy(TopologyStandardize::clone(ring, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTopoNodesSize(), 2u);
    ASSERT_EQ(copy->getTopoArcsSize(), 2u);
    // Nothing here calls buildTopoPolygon on the copy, so the clone call itself must have built
    // the face and its island.
    EXPECT_EQ(copy->getNetPolygonsSize(), 1u);
    EXPECT_EQ(copy->getIslandPolygonsSize(), 1u);
    for (std::size_t i = 0; i < copy->getTopoNodesSize(); ++i) {
        const TopoNode* node = copy->getTopoNode(i);
        ASSERT_EQ(node->getArcSpokeSize(), 2u);
        // Spokes must point at the copied arcs; a pointer back to a source arc would tie the copy
        // to the source's lifetime.
        for (const TopoArc* spoke : node->getArcSpokes())
            EXPECT_TRUE(spoke == copy->getTopoArc(0) || spoke == copy->getTopoArc(1));
    }
    for (std::size_t i = 0; i < copy->getTopoArcsSize(); ++i) {
        const TopoArc* arc = copy->getTopoArc(i);
        EXPECT_EQ(arc->getLayerID(), 2);
        EXPECT_NE(arc, lower);
        EXPECT_NE(arc, upper);
    }
    // The source keeps its own links.
    EXPECT_EQ(lower->getStartNode()->getArcSpokeSize(), 3u);
    // With no arcs to copy the result is null, not an empty topology.
    EXPECT_EQ(TopologyStandardize::clone(AlgorithmVectorT<TopoArc*>(), true), nullptr);
}

TEST(TopologyDissolveTest, ArcsWithoutNodesAreLinkedInTheClone)
{
    // This arc was never added to a topology, so the clone has to create the node itself. The ring
    // starts and ends at the same point, hence one node.
    TopoArc* loose = TopoArc::createArc(ringOf(square(0, 0, 1)), true);
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(loose);
    std::unique_ptr<Topology> copy(TopologyStandardize::clone(arcs, true));
    // The source arc goes before the copy is examined, so the copy must not depend on it.
    TopoArc::destroyArc(loose);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTopoNodesSize(), 1u);
    EXPECT_EQ(copy->getNetPolygonsSize(), 1u);
}

TEST(TopologyDissolveTest, NormalizeKeepsFacesWhoseIslandsTouchNothing)
{
    Topology topology;
    for (const Coords& r : {square(0, 0, 10), square(2, 2, 2), square(6, 6, 2)}) {
        TopoArc* arc = new TopoArc(ringOf(r), true);
        topology.addTopoArc(arc, false, -1, -1);
    }
    topology.buildTopoPolygon();
    // The outer face has area 100 - 4 - 4 = 92 with its islands; each small square has no island
    // and keeps area 4.
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        const NetPolygon* face = topology.getNetPolygon(i);
        GeometryPtr normal = own(TopologyStandardize::normalizeNetPolygon(face));
        ASSERT_NE(normal, nullptr);
        const Polygon* p = static_cast<const Polygon*>(normal.get());
        EXPECT_EQ(p->getInteriorRingsCount(), face->getIslandPolygonSize());
        EXPECT_EQ(p->getAera(), face->getPolygonWithIsland()->getAera());
        // The result is a new geometry, not the face's cached one, which is why the test may own
        // and destroy it.
        EXPECT_NE(p, face->getPolygonWithIsland());
    }
    EXPECT_EQ(TopologyStandardize::normalizeNetPolygon(nullptr), nullptr);
}

namespace {

// Counts the arcs with a face on each side, which are the ones that dissolving has to remove.
std::size_t twoSidedArcs(Topology& topology)
{
    std::size_t count = 0;
    for (const TopoArc* arc : topology.getTopoArcs())
        count += arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr ? 1 : 0;
    return count;
}

} // namespace

TEST(TopologyDissolveTest, DissolvingMergesFacesThatShareArcs)
{
    // Neither square is an island of the other, so the outcome must be the same with and without
    // the flag: the shared edge at x = 1 goes and the areas add up to 1 + 1 = 2.
    for (bool spare : {false, true}) {
        SCOPED_TRACE(spare ? "sparing islands" : "plain");
        GeometryPtr a = own(polygon(square(0, 0, 1)));
        GeometryPtr b = own(polygon(square(1, 0, 1)));
        std::unique_ptr<Topology> topology = topologyOfPolygons({{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
        ASSERT_EQ(topology->getNetPolygonsSize(), 2u);
        TopologyStandardize s;
        s.setTopology(topology.get());
        s.removeHasLeftRightNetPolygonTopoArc(spare);
        ASSERT_EQ(topology->getNetPolygonsSize(), 1u);
        EXPECT_EQ(twoSidedArcs(*topology), 0u);
        EXPECT_DOUBLE_EQ(topology->getNetPolygon(0)->getPolygon()->getAera(), 2.0);
    }
    {
        // The inner ring has the 36 face on one side and the outer face on the other. Once it is
        // removed the hole vanishes too, so the area with islands is 100 and not 100 - 36 = 64.
        SCOPED_TRACE("a hole filled by a face");
        Topology topology;
        for (const Coords& r : {square(0, 0, 10), square(2, 2, 6)}) {
            TopoArc* arc = new TopoArc(ringOf(r), true);
            topology.addTopoArc(arc, false, -1, -1);
        }
        topology.buildTopoPolygon();
        TopologyStandardize s;
        s.setTopology(&topology);
        s.removeHasLeftRightNetPolygonTopoArc(false);
        ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
        EXPECT_EQ(topology.getNetPolygon(0)->getPolygonWithIsland()->getAera(), 100);
    }
}

TEST(TopologyDissolveTest, SquaresTouchingAtACornerStayApart)
{
    GeometryPtr a = own(polygon(square(0, 0, 1)));
    GeometryPtr b = own(polygon(square(1, 1, 1)));
    std::unique_ptr<Topology> topology = topologyOfPolygons({{a.get(), 1, 0, -1}, {b.get(), 2, 0, -1}});
    // The squares share only the node (1, 1). No arc has faces on both sides, so the arc count
    // must stay as it was.
    const std::size_t arcs = topology->getTopoArcsSize();
    TopologyStandardize s;
    s.setTopology(topology.get());
    s.removeHasLeftRightNetPolygonTopoArc(true);
    EXPECT_EQ(topology->getNetPolygonsSize(), 2u);
    EXPECT_EQ(topology->getTopoArcsSize(), arcs);
    // Without a topology nothing happens.
    TopologyStandardize none;
    // The queries must also answer without a topology: an empty list, and false for an arc that
    // belongs to some other topology.
    none.removeHasLeftRightNetPolygonTopoArc(false);
    EXPECT_TRUE(none.getNoBoundaryIslands().empty());
    EXPECT_FALSE(none.isNoBoundaryIslandsTopoArc(topology->getTopoArc(0)));
}

TEST(TopologyDissolveTest, NormalizeRebuildsAFaceWhoseIslandSharesItsArc)
{
    Topology topology;
    for (const Coords& r : {square(0, 0, 10), square(2, 2, 2)}) {
        TopoArc* arc = new TopoArc(ringOf(r), true);
        topology.addTopoArc(arc, false, -1, -1);
    }
    topology.buildTopoPolygon();
    NetPolygon* outer = nullptr;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
        if (topology.getNetPolygon(i)->getPolygon()->getAera() == 100)
            outer = topology.getNetPolygon(i);
    ASSERT_NE(outer, nullptr);
    // An island listing the face's own ring, as an edit may leave behind.
    IslandPolygon* stray = IslandPolygon::createIslandPolygon();
    // The island now shares an arc with the face's outline, so the outline and islands can't
    // simply be copied as they are in the test with separate islands.
    stray->addArc(outer->getArc(0));
    outer->addIslandPolygon(stray);
    GeometryPtr rebuilt = own(TopologyStandardize::normalizeNetPolygon(outer));
    // The stray island is detached before it is destroyed, or the face would keep a dangling
    // pointer. Both steps come before the assertions, because a failing ASSERT leaves the test at
    // once and would skip them.
    outer->removeIslandPolygon(stray);
    IslandPolygon::destroyIslandPolygon(stray);
    ASSERT_NE(rebuilt, nullptr);
    const Polygon* p = static_cast<const Polygon*>(rebuilt.get());
    ASSERT_NE(p->getExteriorRing(), nullptr);
    EXPECT_EQ(p->getExteriorRing()->getAera(), 100);
}
