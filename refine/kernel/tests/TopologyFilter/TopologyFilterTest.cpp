/*
 * Runs the arc index, the spatial searches and the entity rebuilding of the two topology filters
 * against a small three-layer topology. A fixture builds that topology anew for a test and owns
 * it, while the filters just borrow it through setTopology. Entity and layer lookups are asked
 * after buildEntityArcInfo has filled the index; the node and polygon searches run on the bound
 * topology without that step. Expected arcs are worked out from the arcs' own info, not from the
 * index under test. Geometries built by the entity filter belong to the caller, who wraps them in
 * Owned or destroys them by hand.
 */
#include <RefineKernel/TopologyFilter/TopologyEntityFilter.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include "FilterTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace Vel::RefineKernel;
using namespace Vel::RefineKernel::TestSupport;
using Vel::Algorithm::IslandPolygon;
using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;

namespace {


// Negative results mark what has no area, -1 for null and -2 for a geometry that is not a polygon,
// so a wrong result fails the comparison with a telling number instead of crashing. Taking the
// absolute value drops the sign, so ring direction cannot matter.
double areaOf(const Geometry* geometry)
{
    if (geometry == nullptr)
        return -1;
    if (geometry->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
        return std::fabs(static_cast<const Vel::Geometries::Polygon*>(geometry)->getAera());
    return -2;
}

// gtest constructs a new fixture object for every test, so a test may bind, reset or unbind
// without affecting the next. The topology outlives the filters declared inside a test body.
struct TopologyFixture : ::testing::Test {
    TopologyFixture() : topology(buildThreeLayerTopology()) {}

    // The arcs of the topology that the entity (id, layer id) made, from the
    // arcs' own lists.
    std::set<TopoArc*> arcsOfFeature(int id, int layerId) const
    {
        std::set<TopoArc*> arcs;
        for (TopoArc* arc : topology->getTopoArcs()) {
            // The pair takes the layer first, the reverse of this method's parameters: entity 7 of
            // layer 1 is looked up as (1, 7).
            if (TopologyArcFilter::getTopoArcInfo(arc, true).count(TopologyArcFilter::LayerIdPair(layerId, id)))
                arcs.insert(arc);
        }
        return arcs;
    }

    std::unique_ptr<Topology> topology;
};

// Turning the list into a set drops its order and hides repeated arcs, so these comparisons check
// membership alone.
std::set<TopoArc*> asSet(const Arcs& arcs) { return std::set<TopoArc*>(arcs.begin(), arcs.end()); }

} // namespace

TEST_F(TopologyFixture, IndexCoversEveryArcOfTheTopology)
{
    ASSERT_EQ(topology->getNetPolygonsSize(), 6u);
    TopologyFilter filter;
    filter.setTopology(topology.get());
    filter.buildEntityArcInfo();
    // The filter's own arc list stays empty on the bound path; the index is built from the
    // topology's arcs.
    EXPECT_TRUE(filter.getTopoArcs().empty());

    ASSERT_EQ(filter.getLayerCount(), 3u);
    // getLayerID takes a position below getLayerCount, not a layer id. The fatal count check above
    // keeps position 2 in range.
    EXPECT_EQ(filter.getLayerID(0), 0);
    EXPECT_EQ(filter.getLayerID(2), 2);
    EXPECT_EQ(toVector(filter.getLayerArcIDs(0)), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(toVector(filter.getLayerArcIDs(2)), (std::vector<int>{3, 4}));
    for (auto entity : {std::make_pair(1, 0), std::make_pair(2, 0), std::make_pair(5, 0), std::make_pair(7, 1),
                        std::make_pair(3, 2), std::make_pair(4, 2)}) {
        Arcs arcs;
        filter.searchTopoArcs(entity.first, entity.second, arcs);
        // Without this check two empty sets would compare equal and a failed lookup would pass.
        EXPECT_FALSE(arcs.empty());
        EXPECT_EQ(asSet(arcs), arcsOfFeature(entity.first, entity.second)) << entity.first;
    }
    // Squares 1 and 5 share the edge x = 0.
    ASSERT_EQ(filter.getCommonArcs().size(), 1u);
    EXPECT_TRUE(filter.isCommonArc(1, 0));
    EXPECT_TRUE(filter.isCommonArc(5, 0));
    EXPECT_FALSE(filter.isCommonArc(2, 0));

    // A second build changes nothing; reset unbinds.
    const std::uint64_t count = filter.getEntityCount();
    filter.buildEntityArcInfo();
    EXPECT_EQ(filter.getEntityCount(), count);
    // After reset the filter has neither topology nor index, but the fixture still owns the
    // topology and destroys it later.
    filter.reset();
    EXPECT_EQ(filter.getTopology(), nullptr);
    EXPECT_EQ(filter.getEntityCount(), 0u);
}

TEST_F(TopologyFixture, UnboundFilterIndexesItsOwnArcs)
{
    TopologyFilter filter;
    Arcs lineArcs;
    for (TopoArc* arc : topology->getTopoArcs()) {
        // Layer 1 holds the line entity 7, so the filter is given that entity's arcs and nothing
        // else.
        if (arc->getLayerID() == 1)
            lineArcs.push_back(arc);
    }
    filter.addTopoArc(lineArcs);
    filter.buildEntityArcInfo();
    // With nothing bound the index comes from the added arcs, hence one layer here instead of the
    // three of the whole topology.
    EXPECT_EQ(filter.getLayerCount(), 1u);
    Arcs arcs;
    filter.searchTopoArcs(7, 1, arcs);
    EXPECT_EQ(arcs.size(), lineArcs.size());

    // Searches look at the bound topology only.
    Owned everything(box(-100, -100, 100, 100));
    // The list still holds the line's arcs from the lookup above, so an empty result also shows
    // that the search clears its output.
    filter.searchTopoArcsWithGeo(everything.get(), Intersects, arcs, false);
    EXPECT_TRUE(arcs.empty());
}

TEST_F(TopologyFixture, NameIdModeKeepsRealLayersOnTheBoundPath)
{
    TopologyFilter filter;
    // Entities are now looked up by name id, while the layers are still counted as three. Feature
    // 7 answers to 107 below, and its arcs are checked against the plain id 7.
    filter.setIdentityWithNameID(true);
    filter.setIdentityWithNameIDRefLayerID(true);
    filter.setTopology(topology.get());
    filter.buildEntityArcInfo();
    EXPECT_EQ(filter.getLayerCount(), 3u);
    Arcs arcs;
    filter.searchTopoArcs(107, 1, arcs);
    EXPECT_EQ(asSet(arcs), arcsOfFeature(7, 1));
}

TEST_F(TopologyFixture, ArcSearches)
{
    TopologyFilter filter;
    Owned probe(box(-1, 4, 1, 6));
    Arcs arcs;
    // Searching before a topology is bound gives an empty list and no failure; a null geometry is
    // treated the same way further down.
    filter.searchTopoArcsWithGeo(probe.get(), Intersects, arcs, false);
    EXPECT_TRUE(arcs.empty());

    filter.setTopology(topology.get());
    filter.buildEntityArcInfo();
    filter.searchTopoArcsWithGeo(nullptr, Intersects, arcs, false);
    EXPECT_TRUE(arcs.empty());

    // The probe meets only the shared edge x = 0.
    filter.searchTopoArcsWithGeo(probe.get(), Intersects, arcs, false);
    ASSERT_EQ(arcs.size(), 1u);
    TopoArc* shared = arcs[0];
    EXPECT_EQ(toVector(filter.getCommonArcs()), (std::vector<TopoArc*>{shared}));
    // This overload narrows the search to one entity, id before layer. Square 5 owns the shared
    // edge and gets it; square 2 does not and gets nothing, although the probe is the same.
    filter.searchTopoArcsWithGeo(probe.get(), Intersects, 5, 0, arcs, false);
    EXPECT_EQ(toVector(arcs), (std::vector<TopoArc*>{shared}));
    filter.searchTopoArcsWithGeo(probe.get(), Intersects, 2, 0, arcs, false);
    EXPECT_TRUE(arcs.empty());
    // The edge runs through the probe and on beyond it, down to the node at (0, 0), which is what
    // Crosses asks for.
    filter.searchTopoArcsWithGeo(probe.get(), Crosses, arcs, true);
    EXPECT_EQ(toVector(arcs), (std::vector<TopoArc*>{shared}));

    // Disjoint: every other arc of the topology, in list order.
    filter.searchTopoArcsWithGeo(probe.get(), Disjoint, arcs, false);
    Arcs expected;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc != shared)
            expected.push_back(arc);
    }
    // Both sides are compared as vectors, so an arc out of order fails just as a missing one does.
    EXPECT_EQ(toVector(arcs), toVector(expected));

    // The pattern search looks at added arcs only: none here.
    filter.searchTopoArcsWithPattern(probe.get(), "T********", arcs, true);
    EXPECT_TRUE(arcs.empty());
}

TEST_F(TopologyFixture, NodeAndPolygonSearches)
{
    TopologyFilter filter;
    filter.setTopology(topology.get());

    Owned nearOrigin(box(-1, -1, 1, 1));
    TopologyFilter::TopoNodeVector nodes;
    filter.searchTopoNodes(nearOrigin.get(), Contains, nodes, true);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->getPoint().getX(), 0);
    EXPECT_EQ(nodes[0]->getPoint().getY(), 0);
    // Disjoint must give the complement of the search before it: one node lies in the box, so the
    // count is one less than the total.
    filter.searchTopoNodes(nearOrigin.get(), Disjoint, nodes, true);
    EXPECT_EQ(nodes.size(), topology->getTopoNodesSize() - 1);

    // A point in the island square 4, inside square 3.
    Owned inIsland(GeometryFactory::createPoint(47, 7));
    TopologyFilter::NetPolygonVector polygons;
    filter.searchNetPolygons(inIsland.get(), Within, polygons, false, true);
    ASSERT_EQ(polygons.size(), 2u);
    // The fourth argument changes which faces count: with false two faces hold the point, with
    // true just the island square's own face of area 25.
    filter.searchNetPolygons(inIsland.get(), Within, polygons, true, true);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_NEAR(areaOf(polygons[0]->getPolygon()), 25.0, 1e-9);
    // Within with a true last argument and Contains with a false one ask the same question with
    // the operands swapped, so both find one face.
    filter.searchNetPolygons(inIsland.get(), Contains, polygons, true, false);
    EXPECT_EQ(polygons.size(), 1u);
    filter.searchNetPolygons(inIsland.get(), Disjoint, polygons, true, true);
    EXPECT_EQ(polygons.size(), topology->getNetPolygonsSize() - 1);

    TopologyFilter::IslandPolygonVector islands;
    // The outlines of square 3's piece and of square 4 both hold the point.
    filter.searchIslandPolygons(inIsland.get(), Within, islands, false, true);
    ASSERT_EQ(islands.size(), 2u);
    // Rounding makes the areas exact enough to compare as doubles, and a multiset ignores the
    // order of the islands while keeping equal areas apart.
    std::multiset<double> areas;
    for (IslandPolygon* island : islands)
        areas.insert(std::round(areaOf(island->getPolygon())));
    EXPECT_EQ(areas, (std::multiset<double>{25.0, 400.0}));
    filter.searchIslandPolygons(inIsland.get(), Disjoint, islands, true, true);
    EXPECT_EQ(islands.size(), topology->getIslandPolygonsSize() - 2);

    filter.setTopology(nullptr);
    // Unbinding must empty the results. Disjoint matched nearly everything a moment ago, so
    // leftovers or a stale topology would show at once.
    filter.searchNetPolygons(inIsland.get(), Disjoint, polygons, true, true);
    EXPECT_TRUE(polygons.empty());
    filter.searchTopoNodes(inIsland.get(), Disjoint, nodes, true);
    EXPECT_TRUE(nodes.empty());
}

TEST_F(TopologyFixture, CloneCopiesArcsIntoANewTopology)
{
    EXPECT_EQ(TopologyFilter::clone(Arcs(), true), nullptr);
    TopologyFilter filter;
    filter.setTopology(topology.get());
    filter.buildEntityArcInfo();
    Arcs arcs;
    filter.searchTopoArcs(1, 0, arcs);
    // The clone is a topology of its own that the caller must release. destroyTopology also sets
    // the caller's pointer to null, which the last line checks.
    Topology* copy = TopologyFilter::clone(arcs, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTopoArcsSize(), arcs.size());
    EXPECT_GE(copy->getNetPolygonsSize(), 1u);
    Topology::destroyTopology(copy);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(TopologyFixture, EntityFilterRebuildsEntities)
{
    TopologyEntityFilter* filter = TopologyEntityFilter::create();
    filter->setTopology(topology.get());
    filter->buildEntityArcInfo();
    // The flag decides what a rebuilt entity is: polygons while it is true, a line string once it
    // is false. It has to be set before the search it is meant for.
    filter->setPolygonEntity(true);

    // Square 3 is expected at its full 20 by 20 = 400 although square 4 lies inside it, so its 25
    // is not subtracted.
    struct Case {
        int id;
        int layerId;
        double area;
    } cases[] = {{1, 0, 100}, {2, 0, 100}, {5, 0, 100}, {3, 2, 400}, {4, 2, 25}};
    for (const Case& c : cases) {
        Owned entity(filter->searchEntity(c.id, c.layerId));
        EXPECT_NEAR(areaOf(entity.get()), c.area, 1e-9) << c.id;
    }
    EXPECT_EQ(filter->searchEntity(99, 0), nullptr);
    EXPECT_EQ(filter->buildEntity(Arcs()), nullptr);

    // reset touches the builder only: the index still answers.
    filter->reset();
    filter->setPolygonEntity(false);
    Owned road(filter->searchEntity(7, 1));
    ASSERT_NE(road.get(), nullptr);
    EXPECT_EQ(road.get()->getGeometryType(), Vel::Geometries::GeometryType_LineString);

    // A query on the shared edge finds both its features, with geometries.
    filter->setPolygonEntity(true);
    Owned probe(box(-1, 4, 1, 6));
    Ints ids, layers;
    TopologyEntityFilter::GeometryVector geometries;
    // The three outputs run in parallel: ids[i], layers[i] and geometries[i] describe one entity.
    // The geometries are the caller's to destroy.
    filter->searchEntity(probe.get(), Intersects, ids, layers, geometries, false);
    EXPECT_EQ(toVector(ids), (std::vector<int>{1, 5}));
    EXPECT_EQ(toVector(layers), (std::vector<int>{0, 0}));
    ASSERT_EQ(geometries.size(), 2u);
    for (Geometry* g : geometries) {
        EXPECT_NEAR(areaOf(g), 100, 1e-9);
        GeometryFactory::destoryGeometry(g);
    }

    ids.clear();
    layers.clear();
    geometries.clear();
    filter->buildEntities(ids, layers, geometries);
    EXPECT_EQ(ids.size(), filter->getEntityCount());
    EXPECT_EQ(geometries.size(), filter->getEntityCount());
    for (Geometry* g : geometries)
        GeometryFactory::destoryGeometry(g);

    ids.clear();
    geometries.clear();
    // Entities of a layer come in ascending id order, so geometries[0] is square 3 with area 400.
    filter->buildLayerEntities(2, ids, geometries);
    EXPECT_EQ(toVector(ids), (std::vector<int>{3, 4}));
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_NEAR(areaOf(geometries[0]), 400, 1e-9);
    for (Geometry* g : geometries)
        GeometryFactory::destoryGeometry(g);
    // The pointers were destroyed just above and must leave the list. Layer 9 does not exist, and
    // asking for it adds nothing.
    geometries.clear();
    filter->buildLayerEntities(9, ids, geometries);
    EXPECT_TRUE(geometries.empty());

    // The copy is made while the original lives and must keep answering after the original is
    // destroyed, so it may not lean on the original's index.
    TopologyEntityFilter copy(*filter);
    TopologyEntityFilter::destroy(filter);
    EXPECT_EQ(filter, nullptr);
    Owned again(copy.searchEntity(4, 2));
    EXPECT_NEAR(areaOf(again.get()), 25, 1e-9);
}
