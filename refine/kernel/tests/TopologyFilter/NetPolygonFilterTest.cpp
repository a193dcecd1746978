#include <RefineKernel/TopologyFilter/NetPolygonFilter.h>

#include "FilterTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Vel::RefineKernel;
using namespace Vel::RefineKernel::TestSupport;
using Vel::Algorithm::IslandPolygon;
using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoPolygon;
using Vel::Algorithm::Topology;
using Vel::Geometries::GeometryFactory;

namespace {


typedef NetPolygonFilter::TopoPolygonVector Polygons;

std::vector<int> ownersOf(const NetPolygonFilter& filter, const TopoPolygon* polygon)
{
    Ints out;
    out.push_back(-7);
    const bool found = filter.searchEntityInfo(polygon, out);
    EXPECT_EQ(found, !out.empty());
    return toVector(out);
}

std::vector<TopoPolygon*> polygonsOf(const NetPolygonFilter& filter, int id, int layerId)
{
    Polygons polygons;
    filter.searchEntityInfo(id, layerId, polygons);
    return toVector(polygons);
}

// Loose polygons over loose arcs:
//   shared: two arcs both of features (4, 1) and (9, 2);
//   split:  two arcs of features 1 and 2 of layer 1 (no common owner);
//   next:   two arcs of feature 4 of layer 1 only.
struct PolygonFixture : ::testing::Test {
    PolygonFixture()
    {
        shared = polygons.make({arcs.make(4, 1, {{0, 0}, {10, 0}, {10, 10}}, {2, 9}),
                                arcs.make(4, 1, {{10, 10}, {0, 10}, {0, 0}}, {2, 9})});
        split = polygons.make(
            {arcs.make(1, 1, {{20, 0}, {30, 0}, {30, 10}}), arcs.make(2, 1, {{30, 10}, {20, 10}, {20, 0}})});
        next = polygons.make(
            {arcs.make(4, 1, {{40, 0}, {50, 0}, {50, 10}}), arcs.make(4, 1, {{50, 10}, {40, 10}, {40, 0}})});
    }
    Polygons all() const
    {
        Polygons list;
        for (TopoPolygon* p : {shared, split, next})
            list.push_back(p);
        return list;
    }

    ArcStore arcs;
    PolygonStore polygons;
    NetPolygon* shared;
    NetPolygon* split;
    NetPolygon* next;
};

} // namespace

TEST_F(PolygonFixture, OwnersFromTheBoundaryArcs)
{
    NetPolygonFilter filter;
    EXPECT_EQ(filter.getEntityCount(), 0u);
    filter.addTopoPolygon(all());
    filter.buildEntityInfo();

    EXPECT_EQ(ownersOf(filter, shared), (std::vector<int>{4, 1, 9, 2}));
    EXPECT_EQ(ownersOf(filter, split), std::vector<int>{});
    EXPECT_EQ(ownersOf(filter, next), (std::vector<int>{4, 1}));
    EXPECT_EQ(ownersOf(filter, nullptr), std::vector<int>{});
    // The polygon map is counted, owners or not.
    EXPECT_EQ(filter.getEntityCount(), 3u);
    // The entity and layer maps were not asked for.
    EXPECT_TRUE(polygonsOf(filter, 4, 1).empty());
    EXPECT_EQ(filter.getLayerCount(), 0u);

    Ints out;
    EXPECT_TRUE(filter.searchPossibleEntityInfo(split, out));
    EXPECT_EQ(toVector(out), (std::vector<int>{1, 1, 2, 1}));
    EXPECT_TRUE(filter.searchPossibleEntityInfo(shared, out));
    EXPECT_EQ(toVector(out), (std::vector<int>{4, 1, 9, 2}));
    EXPECT_FALSE(filter.searchPossibleEntityInfo(nullptr, out));

    EXPECT_TRUE(filter.searchTopoArcEntityInfo(shared->getArc(0), out));
    EXPECT_EQ(toVector(out), (std::vector<int>{4, 1, 9, 2}));
    TopoArc* stranger = arcs.make(3, 3, {{0, 0}, {1, 1}});
    EXPECT_FALSE(filter.searchTopoArcEntityInfo(stranger, out));
    EXPECT_TRUE(out.empty());

    // A polygon whose arcs the filter never saw.
    NetPolygon* unseen = polygons.make({stranger});
    EXPECT_TRUE(filter.searchPossibleEntityInfo(unseen, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(filter.searchEntityInfo(unseen, out));
}

TEST_F(PolygonFixture, EntityAndLayerMaps)
{
    NetPolygonFilter filter;
    filter.setBuildEntityTopoPolygonInfo(true);
    filter.addTopoPolygon(all());
    filter.buildEntityInfo();

    // Entities (4, 1) with two polygons and (9, 2) with one.
    EXPECT_EQ(filter.getEntityCount(), 2u);
    EXPECT_EQ(polygonsOf(filter, 4, 1), (std::vector<TopoPolygon*>{shared, next}));
    EXPECT_EQ(polygonsOf(filter, 9, 2), (std::vector<TopoPolygon*>{shared}));
    EXPECT_TRUE(polygonsOf(filter, 1, 1).empty());

    int id = -5, layerId = -5;
    Polygons out;
    out.push_back(split);
    filter.getEntityInfo(0, id, layerId, out);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(layerId, 1);
    EXPECT_EQ(toVector(out), (std::vector<TopoPolygon*>{shared, next}));
    filter.getEntityInfo(1, id, layerId, out);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(layerId, 2);
    filter.getEntityInfo(2, id, layerId, out);
    EXPECT_EQ(id, 9);

    ASSERT_EQ(filter.getLayerCount(), 2u);
    EXPECT_EQ(filter.getLayerID(0), 1);
    EXPECT_EQ(filter.getLayerID(1), 2);
    EXPECT_EQ(filter.getLayerID(2), -1);
    // An id is listed once per polygon of its entity...
    EXPECT_EQ(toVector(filter.getLayerEntityIDs(1)), (std::vector<int>{4, 4}));
    EXPECT_TRUE(filter.getLayerEntityIDs(7).empty());
    // ...but the layer's polygons come out once each.
    Polygons byLayer;
    filter.searchEntityInfo(1, byLayer);
    EXPECT_EQ(toVector(byLayer), (std::vector<TopoPolygon*>{shared, next}));
    filter.searchEntityInfo(7, byLayer);
    EXPECT_EQ(byLayer.size(), 2u);

    // A second build is a no-op.
    filter.buildEntityInfo();
    EXPECT_EQ(polygonsOf(filter, 4, 1).size(), 2u);
}

TEST_F(PolygonFixture, WithoutFlagsOnlyTheArcMapIsBuilt)
{
    NetPolygonFilter* filter = NetPolygonFilter::create();
    filter->setBuildTopoPolygonEntityInfo(false);
    filter->addTopoPolygon(all());
    filter->buildEntityInfo();
    EXPECT_EQ(filter->getEntityCount(), 6u);
    Ints out;
    EXPECT_FALSE(filter->searchEntityInfo(shared, out));
    EXPECT_TRUE(filter->searchTopoArcEntityInfo(next->getArc(1), out));
    EXPECT_EQ(toVector(out), (std::vector<int>{4, 1}));
    NetPolygonFilter::destroy(filter);
    EXPECT_EQ(filter, nullptr);
    NetPolygonFilter::destroy(filter);
}

TEST(NetPolygonFilter, SingleSharedArcLooksAtItsIslands)
{
    ArcStore arcs;
    PolygonStore polygons;
    // A ring of feature 3 that feature 8 shares, around an island of feature 8.
    TopoArc* ring = arcs.make(3, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {1, 8});
    TopoArc* inner = arcs.make(8, 1, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}});
    NetPolygon* outer = polygons.make({ring});
    NetPolygon* hole = polygons.make({inner});
    IslandPolygon* island = IslandPolygon::createIslandPolygon();
    island->addArc(inner);
    outer->addIslandPolygon(island);

    NetPolygonFilter filter;
    Polygons list;
    list.push_back(outer);
    list.push_back(hole);
    filter.addTopoPolygon(list);
    filter.buildEntityInfo();
    EXPECT_EQ(ownersOf(filter, outer), (std::vector<int>{8, 1, 3, 1}));
    EXPECT_EQ(ownersOf(filter, hole), (std::vector<int>{8, 1}));

    // Without the island the smallest pair of the arc wins.
    outer->clearIslandPolygons();
    NetPolygonFilter plain;
    plain.addTopoPolygon(list);
    plain.buildEntityInfo();
    EXPECT_EQ(ownersOf(plain, outer), (std::vector<int>{3, 1, 8, 1}));
    IslandPolygon::destroyIslandPolygon(island);
}

TEST_F(PolygonFixture, SpatialSearchNeedsIndexedPolygonsAndATopology)
{
    Topology topology;
    Owned inShared(GeometryFactory::createPoint(5, 5));
    NetPolygonFilter filter;
    Polygons found;
    filter.addTopoPolygon(all());
    filter.searchNetPolygons(inShared.get(), Within, found, true, true);
    EXPECT_TRUE(found.empty());

    filter.setTopology(&topology);
    EXPECT_EQ(filter.getTopology(), &topology);
    filter.searchNetPolygons(inShared.get(), Within, found, true, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoPolygon*>{shared}));
    filter.searchNetPolygons(inShared.get(), Contains, found, true, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoPolygon*>{shared}));
    filter.searchNetPolygons(nullptr, Within, found, true, true);
    EXPECT_TRUE(found.empty());

    // Binding a topology replaces the polygon list by its (here no) net
    // polygons; the index keeps what was added.
    filter.searchNetPolygons(inShared.get(), Disjoint, found, true, true);
    EXPECT_TRUE(found.empty());

    // Copies search on their own.
    NetPolygonFilter copy(filter);
    filter.reset();
    EXPECT_EQ(filter.getTopology(), nullptr);
    filter.setTopology(&topology);
    filter.searchNetPolygons(inShared.get(), Within, found, true, true);
    EXPECT_TRUE(found.empty());
    copy.searchNetPolygons(inShared.get(), Within, found, true, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoPolygon*>{shared}));

    // Polygons added after a search are found by the next one; a copy made
    // before any search finds what its original held.
    Owned inNext(GeometryFactory::createPoint(45, 5));
    NetPolygonFilter growing;
    growing.setTopology(&topology);
    growing.addTopoPolygon(shared);
    NetPolygonFilter unsearched(growing);
    growing.searchNetPolygons(inNext.get(), Within, found, true, true);
    EXPECT_TRUE(found.empty());
    growing.addTopoPolygon(next);
    growing.searchNetPolygons(inNext.get(), Within, found, true, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoPolygon*>{next}));
    unsearched.searchNetPolygons(inShared.get(), Within, found, true, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoPolygon*>{shared}));
    unsearched.searchNetPolygons(inNext.get(), Within, found, true, true);
    EXPECT_TRUE(found.empty());
}

TEST(NetPolygonFilter, OwnersOfABuiltTopology)
{
    std::unique_ptr<Topology> topology = buildThreeLayerTopology();
    ASSERT_EQ(topology->getNetPolygonsSize(), 6u);

    NetPolygonFilter filter;
    filter.setBuildEntityTopoPolygonInfo(true);
    filter.setTopology(topology.get());
    filter.buildEntityInfo();

    // The three pieces of the overlapping squares 1 and 2 are each bounded
    // by arcs of both squares, so no feature owns them; the others have one
    // owner each.
    std::map<std::pair<int, int>, double> ownedArea;
    std::size_t unowned = 0;
    for (NetPolygon* polygon : topology->getNetPolygons()) {
        Ints out;
        if (!filter.searchEntityInfo(polygon, out)) {
            ++unowned;
            EXPECT_TRUE(filter.searchPossibleEntityInfo(polygon, out));
            // Both squares (and square 5 along the shared edge) bound it.
            ASSERT_GE(out.size(), 4u);
            EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 4), (std::vector<int>{1, 0, 2, 0}));
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        ownedArea[std::make_pair(out[1], out[0])] += polygon->getPolygonWithIsland()->getAera();
    }
    EXPECT_EQ(unowned, 3u);
    const std::map<std::pair<int, int>, double> expected = {{{0, 5}, 100.0}, {{2, 3}, 375.0}, {{2, 4}, 25.0}};
    ASSERT_EQ(ownedArea.size(), expected.size());
    for (const auto& entry : expected)
        EXPECT_NEAR(ownedArea[entry.first], entry.second, 1e-9) << entry.first.second;

    EXPECT_EQ(filter.getEntityCount(), 3u);
    EXPECT_EQ(toVector(filter.getLayerEntityIDs(0)), (std::vector<int>{5}));
    EXPECT_EQ(toVector(filter.getLayerEntityIDs(2)), (std::vector<int>{3, 4}));

    // Without added polygons the index is empty: Disjoint gives the list.
    Owned point(GeometryFactory::createPoint(47, 7));
    Polygons found;
    filter.searchNetPolygons(point.get(), Within, found, true, true);
    EXPECT_TRUE(found.empty());
    filter.searchNetPolygons(point.get(), Disjoint, found, true, true);
    EXPECT_EQ(found.size(), 6u);
}

TEST(NetPolygonFilter, ManyPolygonsKeepTheirOwnersThroughCopyAndReset)
{
    // Enough polygons and arcs that the arc and owner maps grow well past
    // their smallest size; polygon i is bounded by two arcs of feature
    // (i, layer i % 3), the second one shared with feature i + 1000 of the
    // next layer. The first polygon is added twice.
    ArcStore arcs;
    PolygonStore polygons;
    const int count = 300;
    Polygons list;
    for (int i = 0; i < count; ++i) {
        const double x = 20.0 * i;
        list.push_back(polygons.make({arcs.make(i, i % 3, {{x, 0}, {x + 10, 0}, {x + 10, 10}}),
                                      arcs.make(i, i % 3, {{x + 10, 10}, {x, 10}, {x, 0}}, {(i + 1) % 3, i + 1000})}));
    }
    list.push_back(list[0]);

    NetPolygonFilter filter;
    filter.addTopoPolygon(list);
    filter.buildEntityInfo();
    EXPECT_EQ(filter.getEntityCount(), static_cast<std::uint64_t>(count));

    NetPolygonFilter copy(filter);
    filter.reset();
    EXPECT_EQ(filter.getEntityCount(), 0u);
    Ints out;
    EXPECT_FALSE(filter.searchEntityInfo(list[1], out));
    EXPECT_FALSE(filter.searchTopoArcEntityInfo(list[1]->getArc(0), out));

    for (int i = 0; i < count; ++i) {
        const TopoPolygon* polygon = list[static_cast<std::size_t>(i)];
        ASSERT_EQ(ownersOf(copy, polygon), (std::vector<int>{i, i % 3})) << i;
        ASSERT_TRUE(copy.searchPossibleEntityInfo(polygon, out));
        const std::vector<int> own = {i, i % 3};
        const std::vector<int> other = {i + 1000, (i + 1) % 3};
        std::vector<int> expected = (i + 1) % 3 < i % 3 ? other : own;
        const std::vector<int>& second = (i + 1) % 3 < i % 3 ? own : other;
        expected.insert(expected.end(), second.begin(), second.end());
        ASSERT_EQ(toVector(out), expected) << i;
        ASSERT_TRUE(copy.searchTopoArcEntityInfo(polygon->getArc(0), out));
        ASSERT_EQ(toVector(out), own) << i;
    }
    // An arc of no added polygon is unknown.
    TopoArc* loose = arcs.make(7, 0, {{0, 50}, {10, 50}});
    EXPECT_FALSE(copy.searchTopoArcEntityInfo(loose, out));
}
