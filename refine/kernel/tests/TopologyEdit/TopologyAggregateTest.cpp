/*
 * Checks merging of adjacent faces, the choice of a face's owner by its arcs, and the listing of
 * entity faces, on small topologies built from axis-parallel boxes. In the merge tests the faces
 * come from smallFaces, mergeNetPolygons returns a record of what it removed, and completeEdit
 * then takes that record together with the topology, so the record is examined before completion
 * and the topology after it. The owner test builds a bare polygon from arcs and needs no topology.
 * The last test runs the standardizer itself to get its expected list.
 */
#include <RefineKernel/TopologyEdit/TopologyAggregate.h>

#include "EditTestSupport.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopologyStandardize.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;
using TestSupport::box;

// The faces of the topology bounded by fewer than ten units across.
TopologyAggregate::NetPolygonVector smallFaces(Topology& topology)
{
    TopologyAggregate::NetPolygonVector faces;
    // Exactly 10 still counts as small, so a 10 by 10 box is taken while two of them merged, 20 by
    // 10, are not.
    for (NetPolygon* polygon : topology.getNetPolygons())
        if (polygon->getEnvelope().getWidth() <= 10 && polygon->getEnvelope().getHeight() <= 10)
            faces.push_back(polygon);
    return faces;
}

TEST(TopologyAggregateTest, AdjacentFacesMergeAcrossTheirSharedArc)
{
    std::unique_ptr<Topology> topology = TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10)});
    TopologyAggregate::NetPolygonVector faces = smallFaces(*topology);
    ASSERT_EQ(2u, faces.size());
    TopologyAggregate::TopoArcVector shared;
    ASSERT_TRUE(TopologyAggregate::getSharedArcs(faces, shared));
    // The one common arc is listed once for each of the two faces holding it, hence two entries
    // with the same pointer.
    ASSERT_EQ(2u, shared.size());
    EXPECT_EQ(shared[0], shared[1]);
    // Both x limits at 10 show that the arc is the vertical edge between the boxes.
    EXPECT_EQ(10, shared[0]->getEnvelope().getMinX());
    EXPECT_EQ(10, shared[0]->getEnvelope().getMaxX());

    TopologyAggregate aggregate;
    aggregate.setTopology(topology.get());
    TopoArc* separating = shared[0];
    TopoUpdateInfo info = aggregate.mergeNetPolygons(faces);
    // Although the shared list names the arc twice, the record must name it once.
    ASSERT_EQ(1u, std::count(info.removedArcs->begin(), info.removedArcs->end(), separating));
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    // The envelope has no width: it covers just the former common edge from (10,0) to (10,10).
    EXPECT_EQ(0u, TestSupport::arcsWithin(*topology, Geometries::Envelope(10, 0, 10, 10)));
    EXPECT_TRUE(smallFaces(*topology).empty());
}

// The boxes meet at the corner (10,10) alone, so there is no arc to dissolve and the merge must
// give an empty record that still completes.
TEST(TopologyAggregateTest, FacesTouchingAtANodeShareNothing)
{
    std::unique_ptr<Topology> topology = TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 10, 20, 20)});
    TopologyAggregate::NetPolygonVector faces = smallFaces(*topology);
    ASSERT_EQ(2u, faces.size());
    const std::size_t arcs = topology->getTopoArcsSize();
    TopologyAggregate aggregate;
    aggregate.setTopology(topology.get());
    TopoUpdateInfo info = aggregate.mergeNetPolygons(faces);
    EXPECT_TRUE(info.removedArcs->empty());
    EXPECT_TRUE(info.removedNetPolygons->empty());
    EXPECT_TRUE(TestSupport::completeEdit(*topology, info));
    EXPECT_EQ(arcs, topology->getTopoArcsSize());

    // A single face has no partner to share with: the call returns false and adds nothing.
    TopologyAggregate::NetPolygonVector one;
    one.push_back(faces[0]);
    TopologyAggregate::TopoArcVector shared;
    EXPECT_FALSE(TopologyAggregate::getSharedArcs(one, shared));
    EXPECT_TRUE(shared.empty());
}

struct OwnerCase {
    const char* name;
    // Per arc: feature id (layer 1) and length.
    std::vector<std::pair<int, double> > arcs;
    // The expected owner; -1 for both values when the polygon has no arcs.
    int id;
    int layerId;
};

// The feature with the most arcs wins; a tie goes to the greater total length, and equal totals to
// the last in order. In the second case 7 and 8 have two arcs each, but 5 + 5 = 10 beats 1 + 1 =
// 2, so 7 owns the face.
TEST(TopologyAggregateTest, MajorityOwner)
{
    const OwnerCase cases[] = {
        {"three arcs against two", {{7, 1}, {8, 1}, {7, 1}, {8, 1}, {7, 1}}, 7, 1},
        {"tie, the earlier feature longer", {{7, 5}, {8, 1}, {7, 5}, {8, 1}}, 7, 1},
        {"tie, the later feature longer", {{7, 1}, {8, 5}, {7, 1}, {8, 5}}, 8, 1},
        {"three tied, the middle one longest", {{6, 1}, {7, 9}, {8, 2}}, 7, 1},
        {"tie of equal totals: the last in order", {{7, 2}, {8, 2}}, 8, 1},
        {"no arcs", {}, -1, -1},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ArcStore arcs;
        TestSupport::PolygonStore polygons;
        NetPolygon* polygon = polygons.make({});
        // Arcs are laid end to end along the x axis, so the second number of a pair is the arc's
        // length: {7, 5}, {8, 1} run from 0 to 5 and from 5 to 6.
        double x = 0;
        for (const auto& a : c.arcs) {
            polygon->addArc(arcs.make(a.first, 1, {{x, 0}, {x + a.second, 0}}));
            x += a.second;
        }
        // Starting from 0 shows that the -1 expected without arcs is written by the call.
        int id = 0;
        int layerId = 0;
        TopologyAggregate::getEntityInfoWithMaxNum(polygon, id, layerId);
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(c.layerId, layerId);
    }
}

TEST(TopologyAggregateTest, EntityPolygonsFollowTheStandardizer)
{
    // Two adjacent boxes, and a third with a smaller box lying inside it, so that a face with an
    // island is covered too; four faces are expected.
    std::unique_ptr<Topology> topology =
        TestSupport::buildTopology({box(0, 0, 10, 10), box(10, 0, 20, 10), box(40, 0, 60, 20), box(45, 5, 50, 10)});
    TopologyAggregate aggregate;
    EXPECT_TRUE(aggregate.getEntityNetPolygons().empty());
    aggregate.setTopology(topology.get());
    const TopologyAggregate::NetPolygonVector found = aggregate.getEntityNetPolygons();

    // The same topology goes through the standardizer step by step; the comparison includes the
    // order of the faces, and the second list is left out of it.
    Algorithm::TopologyStandardize standardizer;
    standardizer.setTopology(topology.get());
    standardizer.setIncludeHierarchy(true);
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    TopologyAggregate::NetPolygonVector valid;
    TopologyAggregate::NetPolygonVector second;
    standardizer.getValidNetPolygons(valid, second);
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ(TestSupport::toVector(valid), TestSupport::toVector(found));

    // The same vector serves both calls: its final equality with found also proves that the failed
    // call on null left nothing in it.
    TopologyAggregate::NetPolygonVector appended;
    EXPECT_FALSE(TopologyAggregate::getEntityNetPolygons(nullptr, appended));
    EXPECT_TRUE(TopologyAggregate::getEntityNetPolygons(topology.get(), appended));
    EXPECT_EQ(TestSupport::toVector(found), TestSupport::toVector(appended));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
