/*
 * Checks TopologyArcFilter, which groups topology arcs into entities keyed by feature id and layer
 * id and answers lookups by entity, layer, shared arc and geometry. A test makes arcs in an
 * ArcStore, hands them to a filter with addTopoArc, calls buildEntityArcInfo once, and then
 * queries the filter or edits it through the update calls. Results are compared as arc pointers,
 * mostly in exact order, because the order of entities, ids and arcs is part of what is tested.
 * The randomised tests have no fixed answers; they compare an edited filter with a new one built
 * from the same arc list. The last tests cover the static helpers, the key text and the copying
 * and destruction of filters.
 */
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vel::RefineKernel;
using namespace Vel::RefineKernel::TestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Geometries::GeometryFactory;

namespace {


// One entity as the filter reports it. Equality compares the arc pointers in sequence, so the same
// arcs in another order count as a difference.
struct Entity {
    int id;
    int layerId;
    std::vector<TopoArc*> arcs;
    bool operator==(const Entity& o) const { return id == o.id && layerId == o.layerId && arcs == o.arcs; }
};

// Reads the entities out by position, which keeps the filter's own order. Entities that lost their
// arcs are still counted by the filter and come back here with an empty list.
std::vector<Entity> entitiesOf(const TopologyArcFilter& filter)
{
    std::vector<Entity> out;
    for (std::uint64_t i = 0; i < filter.getEntityCount(); ++i) {
        // The -99 values stand for "not written": an entry that getEntityInfo left alone would
        // show up as an entity no fixture arc has.
        Entity e{-99, -99, {}};
        // Declared inside the loop so that each entity starts from an empty list and no arcs carry
        // over from the one before.
        Arcs arcs;
        filter.getEntityInfo(i, e.id, e.layerId, arcs);
        e.arcs = toVector(arcs);
        out.push_back(e);
    }
    return out;
}

// Arcs of exactly one entity, in the filter's order. An entity that is unknown or has been emptied
// gives an empty vector.
std::vector<TopoArc*> arcsOf(const TopologyArcFilter& filter, int id, int layerId)
{
    Arcs arcs;
    filter.searchTopoArcs(id, layerId, arcs);
    return toVector(arcs);
}

// Layer 1: features 5 (two arcs, the second shared with feature 7), 2 and
// 10; layer 2: feature 3, linked to feature 5 of layer 1; layer 3: feature 4.
struct ArcFixture : ::testing::Test {
    // The arguments of make are id, layer, points, common pairs and link pairs. The pairs are flat
    // lists with the layer first, the reverse of the id and layer arguments before them.
    ArcFixture()
    {
        a5 = store.make(5, 1, {{0, 0}, {10, 0}});
        // The common pair {1, 7} reads as layer 1, id 7, so this arc belongs to both 5+1 and 7+1.
        a5shared = store.make(5, 1, {{10, 0}, {20, 0}}, {1, 7});
        a2 = store.make(2, 1, {{0, 10}, {10, 10}});
        a10 = store.make(10, 1, {{0, 20}, {10, 20}});
        // The empty braces are the common list and {1, 5} is a link pair: the arc is 3+2 itself
        // and joins 5+1 only while links are counted.
        a3 = store.make(3, 2, {{30, 0}, {40, 0}}, {}, {1, 5});
        a4 = store.make(4, 3, {{100, 100}, {110, 100}});
    }
    // The sequence here matters. Arcs of an entity and the results of Disjoint searches are
    // expected in the order in which the arcs were added.
    Arcs all() const { return arcList({a5, a5shared, a2, a10, a3, a4}); }

    // The tests hold their filters as locals of the test body, so the filters that refer to these
    // arcs are gone before the fixture and its store are destroyed.
    ArcStore store;
    TopoArc* a5;
    TopoArc* a5shared;
    TopoArc* a2;
    TopoArc* a10;
    TopoArc* a3;
    TopoArc* a4;
};

} // namespace

TEST_F(ArcFixture, BuildGroupsArcsByEntityInKeyTextOrder)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();

    // Link pairs count by default: arc a3 also belongs to 5+1. Keys sort as
    // text: 10+1, 2+1, 3+2, 4+3, 5+1, 7+1.
    const std::vector<Entity> expected = {{10, 1, {a10}},       {2, 1, {a2}}, {3, 2, {a3}}, {4, 3, {a4}},
                                          {5, 1, {a5, a5shared, a3}}, {7, 1, {a5shared}}};
    EXPECT_EQ(entitiesOf(filter), expected);

    // The layers are 1, 2 and 3, so index 3 is the first one out of range and yields -1 instead of
    // a layer id.
    ASSERT_EQ(filter.getLayerCount(), 3u);
    EXPECT_EQ(filter.getLayerID(0), 1);
    EXPECT_EQ(filter.getLayerID(2), 3);
    EXPECT_EQ(filter.getLayerID(3), -1);
    // Within a layer the ids are in numeric order after a build, 2 before 10, unlike the entity
    // list, where the text "10+1" comes before "2+1".
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 5, 7, 10}));
    EXPECT_TRUE(filter.getLayerArcIDs(9).empty());

    Arcs byLayer;
    filter.searchTopoArcs(1, byLayer);
    // A layer search walks the layer's ids and appends each entity's arcs without removing
    // repeats. So a5shared comes once for id 5 and once for id 7, and a3 of layer 2 comes in
    // through its link to 5+1.
    EXPECT_EQ(toVector(byLayer), (std::vector<TopoArc*>{a2, a5, a5shared, a3, a5shared, a10}));
    Arcs none;
    // One list serves both the unknown layer and the unknown entity, so it stays empty only if
    // neither call adds anything.
    filter.searchTopoArcs(8, none);
    filter.searchTopoArcs(8, 1, none);
    EXPECT_TRUE(none.empty());

    // A position beyond the count leaves the outputs alone.
    int id = 42, layerId = 43;
    // The position equal to the count is the first invalid one. The values 42 and 43 show that the
    // call did not write to its outputs.
    filter.getEntityInfo(filter.getEntityCount(), id, layerId, none);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(layerId, 43);
    EXPECT_TRUE(none.empty());
}

TEST_F(ArcFixture, CommonArcsAndTheirEntities)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();

    // Only arcs with a common pair count as shared. Arc a3 belongs to two entities as well, but
    // through a link pair, and is not listed.
    EXPECT_EQ(toVector(filter.getCommonArcs()), (std::vector<TopoArc*>{a5shared}));
    Ints ids, layers;
    // The two lists run in parallel: position i of both together names one entity, here 5+1 and
    // 7+1.
    filter.getCommonArcInfos(a5shared, ids, layers);
    EXPECT_EQ(toVector(ids), (std::vector<int>{5, 7}));
    EXPECT_EQ(toVector(layers), (std::vector<int>{1, 1}));
    // Arc a5 is not shared, so the call leaves the lists as they were: the two entries from the
    // call before are still there, neither cleared nor added to.
    filter.getCommonArcInfos(a5, ids, layers);
    EXPECT_EQ(ids.size(), 2u);

    EXPECT_TRUE(filter.isCommonArc(7, 1));
    EXPECT_TRUE(filter.isCommonArc(5, 1));
    EXPECT_FALSE(filter.isCommonArc(8, 1));
    EXPECT_FALSE(filter.isCommonArc(3, 2));

    // Entities of a common arc come in key text order: 10+1 before 2+1.
    TopoArc* tenAndTwo = store.make(10, 1, {{0, 30}, {5, 30}}, {1, 2});
    ASSERT_TRUE(filter.updateInsertArc(arcList({tenAndTwo})));
    // Both lists still hold the entities of a5shared and are emptied so that the comparison sees
    // those of tenAndTwo alone.
    ids.clear();
    layers.clear();
    filter.getCommonArcInfos(tenAndTwo, ids, layers);
    EXPECT_EQ(toVector(ids), (std::vector<int>{10, 2}));
    EXPECT_EQ(toVector(filter.getCommonArcs()), (std::vector<TopoArc*>{a5shared, tenAndTwo}));
    // Entity 2+1 was not common after the build. It becomes so through the common pair {1, 2} of
    // the inserted arc, although a2 itself is still unshared.
    EXPECT_TRUE(filter.isCommonArc(2, 1));
}

TEST_F(ArcFixture, LinkPairsFormEntitiesOnlyWhenAsked)
{
    TopologyArcFilter filter;
    // Set before the arcs are added and the entities built, so that the build already ignores the
    // link of a3 to 5+1.
    filter.setLinkIDInArcIdentityInfo(false);
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();
    EXPECT_EQ(arcsOf(filter, 5, 1), (std::vector<TopoArc*>{a5, a5shared}));

    // Link pairs reach the common-arc map only through arcs with common pairs.
    TopoArc* linkedCommon = store.make(8, 4, {{0, 50}, {5, 50}}, {4, 9}, {1, 2});
    // linkedCommon belongs to 8+4 itself, to 9+4 by its common pair and to 2+1 by its link pair,
    // while a3 has a link pair only. That is why 2+1 below is common and 5+1 is not, though 5+1
    // exists as an entity.
    TopologyArcFilter withLinks;
    withLinks.addTopoArc(arcList({a3, linkedCommon}));
    withLinks.buildEntityArcInfo();
    EXPECT_TRUE(withLinks.isCommonArc(2, 1));
    EXPECT_FALSE(withLinks.isCommonArc(5, 1));
    EXPECT_EQ(arcsOf(withLinks, 5, 1), (std::vector<TopoArc*>{a3}));
}

TEST(TopologyArcFilter, NameIdModeWithLayerDropping)
{
    ArcStore store;
    TopoArc* road2 = store.make(1, 2, {{0, 0}, {10, 0}}, {}, {}, 9);
    TopoArc* road3 = store.make(2, 3, {{10, 0}, {20, 0}}, {}, {}, 9);
    TopoArc* other = store.make(3, 3, {{20, 0}, {30, 0}}, {}, {}, 4);
    // Shared names are flat pairs too, layer first: (2, 9) puts this arc of layer 3, whose own
    // name id is 4, into entity 9+2 as well.
    other->getSharedNameIDs().push_back(2);
    other->getSharedNameIDs().push_back(9);

    TopologyArcFilter byName;
    byName.setIdentityWithNameID(true);
    byName.addTopoArc(arcList({road2, road3, other}));
    byName.buildEntityArcInfo();
    // In this mode the name id takes the place of the feature id, so road2 with id 1 and the arc
    // with id 3 meet in one entity.
    EXPECT_EQ(arcsOf(byName, 9, 2), (std::vector<TopoArc*>{road2, other}));
    EXPECT_EQ(arcsOf(byName, 9, 3), (std::vector<TopoArc*>{road3}));
    EXPECT_EQ(byName.getLayerCount(), 2u);

    TopologyArcFilter dropped;
    dropped.setIdentityWithNameID(true);
    // With the layer dropped, entities are formed under layer 0 whatever layer the arcs have. The
    // former 9+2 and 9+3 fall together into 9+0, and one layer is left.
    dropped.setIdentityWithNameIDRefLayerID(true);
    dropped.addTopoArc(arcList({road2, road3, other}));
    dropped.buildEntityArcInfo();
    ASSERT_EQ(dropped.getLayerCount(), 1u);
    EXPECT_EQ(dropped.getLayerID(0), 0);
    EXPECT_EQ(arcsOf(dropped, 9, 0), (std::vector<TopoArc*>{road2, road3, other}));

    // The entity search compares the arcs' own layer ids: 0 matches none.
    Owned query(box(-1, -1, 31, 1));
    Arcs found;
    dropped.searchTopoArcsWithGeo(query.get(), Intersects, 9, 0, found, false);
    EXPECT_TRUE(found.empty());
    // Arc "other" also lies on layer 3, but its own name there is 4 and its shared name 9 refers
    // to layer 2, so only road3 matches.
    dropped.searchTopoArcsWithGeo(query.get(), Intersects, 9, 3, found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{road3}));
}

TEST_F(ArcFixture, SecondBuildAndInsertBatches)
{
    TopologyArcFilter filter;
    filter.addTopoArc(arcList({a5, a2}));
    filter.buildEntityArcInfo();
    // Snapshot for the comparison after the second build. Building again leaves the entities
    // untouched, so an arc added in between does not reach them; later arcs have to come through
    // updateInsertArc.
    const std::vector<Entity> before = entitiesOf(filter);
    filter.addTopoArc(a10);
    filter.buildEntityArcInfo();
    EXPECT_EQ(entitiesOf(filter), before);

    // A second arc of entity 5+1 in a new batch lists the id again.
    EXPECT_FALSE(filter.updateInsertArc(Arcs()));
    ASSERT_TRUE(filter.updateInsertArc(arcList({a5shared})));
    // The new batch's ids 5 and 7 are appended to the existing 2 and 5. They are neither merged
    // nor sorted in, so an id can stand in a layer's list twice.
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 5, 5, 7}));
    Arcs byLayer;
    filter.searchTopoArcs(1, byLayer);
    // Each listing of id 5 yields the whole entity, not just the arcs of its batch: a2 for 2, two
    // arcs for the first 5, the same two again, then a5shared for 7.
    EXPECT_EQ(toVector(byLayer), (std::vector<TopoArc*>{a2, a5, a5shared, a5, a5shared, a5shared}));
    EXPECT_EQ(toVector(filter.getCommonArcs()), (std::vector<TopoArc*>{a5shared}));
    EXPECT_TRUE(filter.isCommonArc(7, 1));
    filter.buildEntityArcInfo();
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 5, 5, 7}));
}

TEST_F(ArcFixture, RemoveTakesArcsOutOfEveryStructure)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();
    const std::uint64_t count = filter.getEntityCount();

    EXPECT_FALSE(filter.updateRemoveArc(Arcs()));
    ASSERT_TRUE(filter.updateRemoveArc(arcList({a5shared, a2})));
    // Entities 7+1 and 2+1 have lost their last arc but keep their place, so the count and the
    // positions used by getEntityInfo do not shift.
    EXPECT_EQ(filter.getEntityCount(), count);
    EXPECT_TRUE(arcsOf(filter, 7, 1).empty());
    EXPECT_TRUE(arcsOf(filter, 2, 1).empty());
    EXPECT_EQ(arcsOf(filter, 5, 1), (std::vector<TopoArc*>{a5, a3}));
    // An id leaves its layer's list with its entity's last arc: 5+1 keeps two.
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{5, 10}));
    EXPECT_TRUE(filter.getCommonArcs().empty());
    EXPECT_FALSE(filter.isCommonArc(7, 1));
    // The arcs that remain keep their relative order; closing the gaps must not reorder the list.
    EXPECT_EQ(toVector(filter.getTopoArcs()), (std::vector<TopoArc*>{a5, a10, a3, a4}));

    // The spatial index lost them too.
    Owned everything(box(-1000, -1000, 1000, 1000));
    Arcs found;
    filter.searchTopoArcsWithGeo(everything.get(), Intersects, found, false);
    EXPECT_EQ(found.size(), 4u);

    // An arc the filter does not hold changes nothing.
    TopoArc* stranger = store.make(10, 1, {{0, 0}, {1, 1}});
    // The stranger has the same id and layer as a10 but is another object. Arcs are matched by
    // identity, so a10 stays, and the call still returns true.
    ASSERT_TRUE(filter.updateRemoveArc(arcList({stranger})));
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{5, 10}));
    EXPECT_EQ(arcsOf(filter, 10, 1), (std::vector<TopoArc*>{a10}));

    // Removing the last arcs reports false and hands out nothing afterwards.
    EXPECT_FALSE(filter.updateRemoveArc(filter.getTopoArcs()));
    EXPECT_TRUE(filter.getTopoArcs().empty());
    EXPECT_TRUE(arcsOf(filter, 5, 1).empty());
    filter.searchTopoArcsWithGeo(everything.get(), Intersects, found, false);
    EXPECT_TRUE(found.empty());
}

// A layer search after removing arcs of an entity one call at a time finds
// the entity, with the arcs it keeps, while any of them remains. Entity 5+1
// holds a5, a5shared and a3 (by its link pair); with a3 inserted in a batch
// of its own, its id is listed a second time.
TEST_F(ArcFixture, LayerSearchFindsAnEntityWhileItKeepsAnArc)
{
    // Runs the same steps with id 5 listed once and listed twice, since removal has to keep the
    // layer list right in both cases.
    for (bool secondBatch : {false, true}) {
        SCOPED_TRACE(secondBatch ? "listed twice" : "listed once");
        TopologyArcFilter filter;
        filter.addTopoArc(secondBatch ? arcList({a5, a5shared, a2, a10, a4}) : all());
        filter.buildEntityArcInfo();
        if (secondBatch) {
            ASSERT_TRUE(filter.updateInsertArc(arcList({a3})));
        }
        // Adds the second listing of 5 at the end, where an inserted batch puts it: {2, 5, 7, 10}
        // becomes {2, 5, 7, 10, 5}.
        auto withSecond = [secondBatch](std::vector<int> ids) {
            if (secondBatch)
                ids.push_back(5);
            return ids;
        };
        EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), withSecond({2, 5, 7, 10}));

        // Two calls with one arc each, so that the entity is looked at after each removal; one
        // batch would skip the state in between.
        ASSERT_TRUE(filter.updateRemoveArc(arcList({a5})));
        ASSERT_TRUE(filter.updateRemoveArc(arcList({a5shared})));
        Arcs byLayer;
        filter.searchTopoArcs(1, byLayer);
        // The layer search goes through ids 2, 5 and 10 and finds a2, a3 and a10. With the second
        // listing of 5, a3 comes once more at the end.
        std::vector<TopoArc*> kept{a2, a3, a10};
        if (secondBatch)
            kept.push_back(a3);
        EXPECT_EQ(toVector(byLayer), kept);
        EXPECT_EQ(arcsOf(filter, 5, 1), (std::vector<TopoArc*>{a3}));
        // Entity 7+1 had only a5shared.
        EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), withSecond({2, 5, 10}));

        // This takes the last arc of 5+1, and with it both listings of the id must go.
        ASSERT_TRUE(filter.updateRemoveArc(arcList({a3})));
        EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 10}));
        EXPECT_TRUE(arcsOf(filter, 5, 1).empty());
        // Back with an arc, listed once again.
        ASSERT_TRUE(filter.updateInsertArc(arcList({a3})));
        // The id returns at the end of the list, after 10, because insertion appends. It must not
        // come back twice even where it was listed twice before.
        EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 10, 5}));
    }
}

// What a filter answers, against a filter built afresh from its arc list:
// the arcs of every entity that has any, in order; the ids each layer lists
// (each once); the common arcs and their keys; what a search finds.
void expectAsBuiltAfresh(const TopologyArcFilter& filter)
{
    TopologyArcFilter fresh;
    // Takes the arcs in the order the filter lists them, which makes the order inside each entity
    // comparable without sorting.
    fresh.addTopoArc(filter.getTopoArcs());
    fresh.buildEntityArcInfo();
    std::vector<Entity> kept;
    for (const Entity& e : entitiesOf(filter))
        if (!e.arcs.empty())
            kept.push_back(e);
    // Compares order as well as content, once the emptied entities are left out; a fresh build has
    // no such entries.
    EXPECT_EQ(kept, entitiesOf(fresh));
    // Walks the layers of the fresh filter, so a layer the edited filter may still know without
    // any arcs is not compared.
    for (std::size_t i = 0; i < fresh.getLayerCount(); ++i) {
        const int layer = fresh.getLayerID(i);
        std::vector<int> listed = toVector(filter.getLayerArcIDs(layer));
        // Insertions append ids and may repeat them, as in {2, 10, 5}, while a fresh build lists
        // each once in rising order. Sorting and dropping repeats brings both to the same form.
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        EXPECT_EQ(listed, toVector(fresh.getLayerArcIDs(layer))) << "layer " << layer;
        Arcs byLayer;
        filter.searchTopoArcs(layer, byLayer);
        std::vector<TopoArc*> found = toVector(byLayer);
        // Sorting by address serves only to compare the two results as sets; the order in which
        // the ids were listed differs between the filters.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        Arcs freshByLayer;
        fresh.searchTopoArcs(layer, freshByLayer);
        std::vector<TopoArc*> expected = toVector(freshByLayer);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(found, expected) << "layer " << layer;
    }
    // Not sorted: the common arcs are expected in the same sequence as after a fresh build.
    EXPECT_EQ(toVector(filter.getCommonArcs()), toVector(fresh.getCommonArcs()));
    for (TopoArc* arc : fresh.getCommonArcs()) {
        Ints ids, layers, freshIds, freshLayers;
        filter.getCommonArcInfos(arc, ids, layers);
        fresh.getCommonArcInfos(arc, freshIds, freshLayers);
        EXPECT_EQ(toVector(ids), toVector(freshIds));
        EXPECT_EQ(toVector(layers), toVector(freshLayers));
    }
    // Covers the arcs of the random tests: their coordinates start between 0 and 999 and end one
    // further, at most at 1000.
    Owned everything(box(-1, -1, 1001, 1001));
    Arcs found;
    Arcs freshFound;
    // The geometry search needs a filter that is not const, hence the cast on the reference passed
    // in.
    const_cast<TopologyArcFilter&>(filter).searchTopoArcsWithGeo(everything.get(), EnvIntersects, found, false);
    fresh.searchTopoArcsWithGeo(everything.get(), EnvIntersects, freshFound, false);
    std::vector<TopoArc*> a = toVector(found);
    std::vector<TopoArc*> b = toVector(freshFound);
    // The order of the hits is left open here, but repeats are not removed, so an arc left in the
    // index twice would make the lists differ.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// Removals one arc at a time and in batches, insertions and updates in
// between, and a copy taken half way: every step leaves the filter
// answering as one built afresh from the arcs it holds.
TEST(TopologyArcFilterTest, RandomRemovalsAnswerAsAFreshBuild)
{
    ArcStore store;
    // The fixed seed, with plain remainders instead of library distributions, gives the same
    // sequence of edits on every run and platform, so a failing step can be repeated.
    std::mt19937 random(154);
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 300; ++i) {
        const double x = static_cast<double>(random() % 1000);
        const double y = static_cast<double>(random() % 1000);
        const int id = static_cast<int>(random() % 40);
        const int layer = static_cast<int>(random() % 3);
        TopoArc* arc = store.make(id, layer, {{x, y}, {x + 1, y + 1}});
        // About one arc in four gets a common pair, layer first and then id. The pair is drawn
        // from the same ranges as the arc's own, so it may name the arc's own entity.
        if (random() % 4 == 0) {
            arc->getCommonFIDs().push_back(static_cast<int>(random() % 3));
            arc->getCommonFIDs().push_back(static_cast<int>(random() % 40));
        }
        arcs.push_back(arc);
    }
    TopologyArcFilter filter;
    Arcs all;
    for (TopoArc* arc : arcs)
        all.push_back(arc);
    filter.addTopoArc(all);
    filter.buildEntityArcInfo();
    // held mirrors the filter's arc list, order included, and out holds the removed arcs that may
    // come back. An edit of the filter has to be matched in these two, or the comparison at the
    // end of the step fails.
    std::vector<TopoArc*> held(arcs);
    std::vector<TopoArc*> out;
    std::unique_ptr<TopologyArcFilter> copy;
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        // Once the copy exists, edits go to it alone, which shows that a copied filter can still
        // be changed correctly.
        TopologyArcFilter& edited = copy ? *copy : filter;
        const unsigned kind = random() % 6;
        // The lower limit keeps the removal from emptying the filter, which would return false:
        // with at least 11 arcs held and at most 8 removed, 3 or more remain.
        if (kind < 3 && held.size() > 10) {
            // One arc, or a batch of up to 8.
            Arcs gone;
            const std::size_t n = kind == 0 ? 1 + random() % 8 : 1;
            for (std::size_t k = 0; k < n; ++k) {
                // Drawn from what is still held after the previous pick, so a batch does not name
                // an arc twice.
                const std::size_t at = random() % held.size();
                gone.push_back(held[at]);
                out.push_back(held[at]);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
            }
            ASSERT_TRUE(edited.updateRemoveArc(gone));
        } else if (kind < 5 && !out.empty()) {
            const std::size_t at = random() % out.size();
            held.push_back(out[at]);
            ASSERT_TRUE(edited.updateInsertArc(arcList({out[at]})));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (!held.empty()) {
            TopoArc* arc = held[random() % held.size()];
            const int id = static_cast<int>(random() % 40);
            const int layer = static_cast<int>(random() % 3);
            // The source supplies the new identity. Its line lies inside the box searched by
            // expectAsBuiltAfresh, as does the arc's old one.
            TopoArc* source = store.make(id, layer, {{0, 0}, {1, 1}});
            ASSERT_TRUE(edited.updateUpdateArc(arcList({arc}), arcList({source})));
            // The arc went to the end of the list.
            held.erase(std::find(held.begin(), held.end(), arc));
            held.push_back(arc);
        }
        // Taken after the edit of step 100, so the checks of that same step already look at the
        // copy; the first edit of the copy itself is in step 101.
        if (step == 100)
            copy.reset(new TopologyArcFilter(filter));
        expectAsBuiltAfresh(copy ? *copy : filter);
        std::vector<TopoArc*> listed = toVector((copy ? *copy : filter).getTopoArcs());
        // Compared unsorted: removals must close up in place, and inserted or updated arcs must
        // stand at the end.
        EXPECT_EQ(listed, held);
    }
}

// A filter of many arcs emptied down to a few and reset, then filled again
// with the few and others, answers as one built afresh, also once the
// arcs it held at the reset go again: the reset forgot where they stood.
TEST(TopologyArcFilterTest, RefillAfterRemovalsAndResetAnswersAsAFreshBuild)
{
    const auto asArcs = [](const std::vector<TopoArc*>& list) {
        Arcs out;
        for (TopoArc* arc : list)
            out.push_back(arc);
        return out;
    };
    ArcStore store;
    std::mt19937 random(2027);
    std::vector<TopoArc*> arcs;
    for (int i = 0; i < 600; ++i) {
        const double x = static_cast<double>(random() % 1000);
        const double y = static_cast<double>(random() % 1000);
        const int id = static_cast<int>(random() % 50);
        TopoArc* arc = store.make(id, i % 2, {{x, y}, {x + 1, y + 1}});
        // Every seventh arc is shared with an entity of the other layer. With i = 7 the arc is on
        // layer 1 and the pair names layer 0 and id + 1, so it never points back at the arc's own
        // entity.
        if (i % 7 == 0) {
            arc->getCommonFIDs().push_back(1 - i % 2);
            arc->getCommonFIDs().push_back(id + 1);
        }
        arcs.push_back(arc);
    }
    TopologyArcFilter filter;
    filter.addTopoArc(asArcs(arcs));
    filter.buildEntityArcInfo();
    // All but every fortieth arc go, in batches of nine.
    std::vector<TopoArc*> kept;
    Arcs batch;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // Keeps arcs 0, 40, 80 and so on up to 560, which is 15 of 600.
        if (i % 40 == 0) {
            kept.push_back(arcs[i]);
            continue;
        }
        batch.push_back(arcs[i]);
        if (batch.size() == 9) {
            ASSERT_TRUE(filter.updateRemoveArc(batch));
            batch.clear();
        }
    }
    // An empty batch would be reported as false. The 585 removed arcs make exactly 65 batches of
    // nine, so nothing is left over here, but other counts would leave a rest.
    if (!batch.empty()) {
        ASSERT_TRUE(filter.updateRemoveArc(batch));
    }
    ASSERT_EQ(toVector(filter.getTopoArcs()), kept);
    // After a reset the filter accepts arcs and a build again, whereas a second build without it
    // changes nothing.
    filter.reset();
    // The kept arcs come back among a third of the others, in a new order.
    std::vector<TopoArc*> refill;
    // Counts down with an unsigned index: the test comes before the decrement, so the body sees
    // 599 down to 0 and the loop ends without using a wrapped value.
    for (std::size_t i = arcs.size(); i-- > 0;)
        if (i % 40 == 0 || i % 3 == 1)
            refill.push_back(arcs[i]);
    filter.addTopoArc(asArcs(refill));
    filter.buildEntityArcInfo();
    expectAsBuiltAfresh(filter);
    EXPECT_EQ(toVector(filter.getTopoArcs()), refill);
    // Removes the arcs that were also held before the reset. Positions remembered from that time
    // would now point at other arcs, because the refill runs in reverse. The 195 other arcs
    // remain, so the call returns true.
    ASSERT_TRUE(filter.updateRemoveArc(asArcs(kept)));
    std::vector<TopoArc*> left;
    for (TopoArc* arc : refill)
        if (std::find(kept.begin(), kept.end(), arc) == kept.end())
            left.push_back(arc);
    expectAsBuiltAfresh(filter);
    EXPECT_EQ(toVector(filter.getTopoArcs()), left);
}

TEST_F(ArcFixture, RemoveTakesAnArcOutOfTheIndexWhenItMovedMeanwhile)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();
    // The caller changed the geometry before telling the filter.
    a2->getLineString()->getPoint(1) = Vel::Geometries::Point(500, 500);
    // The index took in a2 with its old line from (0, 10) to (10, 10). Looking it up by the
    // present envelope, which now reaches (500, 500), must not leave the old entry behind.
    ASSERT_TRUE(filter.updateRemoveArc(arcList({a2})));
    Owned everything(box(-1000, -1000, 1000, 1000));
    Arcs found;
    filter.searchTopoArcsWithGeo(everything.get(), EnvIntersects, found, false);
    // Five of the six arcs are left. The search box contains both the old and the new line, so a
    // leftover entry would be found in either place.
    EXPECT_EQ(found.size(), 5u);
    for (TopoArc* arc : found)
        EXPECT_NE(arc, a2);
}

TEST_F(ArcFixture, UpdateMovesArcsToTheirNewEntity)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();

    TopoArc* source = store.make(11, 1, {{0, 0}, {1, 0}});
    // One arc against two sources: lists of unequal length are refused, and the valid call that
    // follows finds a10 still under its old entity.
    EXPECT_FALSE(filter.updateUpdateArc(arcList({a10}), arcList({source, source})));
    ASSERT_TRUE(filter.updateUpdateArc(arcList({a10}), arcList({source})));
    // The update writes the source's id into the caller's arc; a10 remains the same object and
    // source does not enter the filter.
    EXPECT_EQ(a10->getID(), 11);
    EXPECT_TRUE(arcsOf(filter, 10, 1).empty());
    EXPECT_EQ(arcsOf(filter, 11, 1), (std::vector<TopoArc*>{a10}));
    EXPECT_EQ(toVector(filter.getLayerArcIDs(1)), (std::vector<int>{2, 5, 7, 11}));

    // Updating every arc of the filter keeps them all.
    TopologyArcFilter small;
    small.addTopoArc(arcList({a4}));
    small.buildEntityArcInfo();
    TopoArc* renamed = store.make(40, 3, {{0, 0}, {1, 0}});
    // Every arc leaves its old entity on the way to the new one, yet the call returns true. This
    // differs from updateRemoveArc, which returns false when it takes the last arc.
    ASSERT_TRUE(small.updateUpdateArc(arcList({a4}), arcList({renamed})));
    EXPECT_EQ(toVector(small.getTopoArcs()), (std::vector<TopoArc*>{a4}));
    EXPECT_EQ(arcsOf(small, 40, 3), (std::vector<TopoArc*>{a4}));
}

TEST_F(ArcFixture, GeometrySearches)
{
    TopologyArcFilter filter;
    Arcs found;
    Owned query(box(-1, -1, 12, 1));
    // Searching before any arc has been added or built must simply find nothing.
    filter.searchTopoArcsWithGeo(query.get(), Intersects, found, false);
    EXPECT_TRUE(found.empty());

    filter.addTopoArc(all());
    filter.buildEntityArcInfo();
    filter.searchTopoArcsWithGeo(nullptr, Intersects, found, false);
    EXPECT_TRUE(found.empty());

    // The box holds a5 and meets a5shared.
    filter.searchTopoArcsWithGeo(query.get(), Intersects, found, false);
    EXPECT_EQ(found.size(), 2u);
    // Drops the a5shared found before, since a geometry search replaces the contents of found.
    // That arc runs from x = 10 to 20 and leaves the box at x = 12, so it is not within it.
    filter.searchTopoArcsWithGeo(query.get(), Within, found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));
    // The last argument says which side comes first in the relation. With true the query does: the
    // box contains a5. With false, as above, the arc does: a5 is within the box.
    filter.searchTopoArcsWithGeo(query.get(), Contains, found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));
    filter.searchTopoArcsWithGeo(query.get(), Inside, found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));

    // Disjoint: far arcs and arcs whose envelope meets the query's but whose
    // line does not, in list order.
    // a5shared's envelope meets the hook's, its line does not.
    Owned hook(line({{2, 5}, {2, -5}, {12, -5}}));
    // The hook meets a5 at (2, 0) and no other arc. The index alone cannot answer Disjoint,
    // because arcs far from the query belong in the result too.
    filter.searchTopoArcsWithGeo(hook.get(), Disjoint, found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5shared, a2, a10, a3, a4}));
    filter.searchTopoArcsWithGeo(hook.get(), Disjoint, found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5shared, a2, a10, a3, a4}));
    filter.searchTopoArcsWithGeo(hook.get(), Crosses, found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));

    // Equals and EnvelopeIntersects with the query first have no prepared
    // test; they are answered unprepared.
    Owned copy(line({{0, 10}, {10, 10}}));
    // The query is a separate line with the same points as a2, so the match rests on the geometry
    // and not on the object.
    filter.searchTopoArcsWithGeo(copy.get(), Equals, found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a2}));
    filter.searchTopoArcsWithGeo(copy.get(), EnvIntersects, found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a2}));
    // An operation number that is not known finds nothing and still clears the earlier hit from
    // the list.
    filter.searchTopoArcsWithGeo(copy.get(), 99, found, true);
    EXPECT_TRUE(found.empty());

    // Entity form: the arcs of 5+1 among those found (a3 by its link).
    Owned wide(box(-1, -1, 41, 1));
    // The box reaches x = 41 along y = 0 and meets a5, a5shared and a3, which all belong to 5+1.
    // For 7+1 only the shared arc is left.
    filter.searchTopoArcsWithGeo(wide.get(), Intersects, 5, 1, found, false);
    EXPECT_EQ(found.size(), 3u);
    filter.searchTopoArcsWithGeo(wide.get(), Intersects, 7, 1, found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5shared}));
}

TEST_F(ArcFixture, PatternSearch)
{
    TopologyArcFilter filter;
    filter.addTopoArc(all());
    filter.buildEntityArcInfo();
    Owned query(box(-1, -1, 12, 1));
    Arcs found;
    // Interior of the line inside the interior of the box, nothing outside.
    filter.searchTopoArcsWithPattern(query.get(), "T*F**F***", found, false);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));
    // The same question with the query first. The places for the outside of the query move from
    // third and sixth to seventh and eighth, so those now carry the F.
    filter.searchTopoArcsWithPattern(query.get(), "T*****FF*", found, true);
    EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));
    // A pattern must have exactly nine characters. These have eight, ten and none, and each finds
    // nothing instead of being cut or padded.
    for (const char* bad : {"T*F**F**", "T*F**F****", ""}) {
        filter.searchTopoArcsWithPattern(query.get(), bad, found, false);
        EXPECT_TRUE(found.empty()) << bad;
    }
    filter.searchTopoArcsWithPattern(query.get(), nullptr, found, false);
    EXPECT_TRUE(found.empty());
    // Arcs outside the query envelope are never candidates, whatever the pattern.
    filter.searchTopoArcsWithPattern(query.get(), "*********", found, false);
    // Nine wildcards accept any pair, so the result is the candidate set itself: a5 and a5shared,
    // whose envelopes meet the box, out of six arcs.
    EXPECT_EQ(found.size(), 2u);
}

TEST(TopologyArcFilter, SpatialRelationTable)
{
    Owned square(box(0, 0, 10, 10));
    Owned inner(line({{2, 2}, {8, 8}}));
    // Starts at (0, 5) on the edge of the square and runs inward. It separates Within and
    // CoveredBy, which allow contact with the boundary, from Inside, which does not.
    Owned touching(line({{0, 5}, {5, 5}}));
    Owned outside(line({{20, 20}, {30, 30}}));
    // One unit to the right of the square's edge at x = 10, so even the envelopes do not meet.
    Owned nearby(line({{11, 0}, {11, 10}}));
    // Each row reads as a, operation, b. The numbers 11 and -1 are not known operations and give
    // false, and so does a missing geometry, even for Disjoint.
    struct Case {
        const Vel::Geometries::Geometry* a;
        const Vel::Geometries::Geometry* b;
        int operation;
        bool expected;
    } cases[] = {
        {square.get(), inner.get(), Contains, true},    {inner.get(), square.get(), Within, true},
        {inner.get(), square.get(), Inside, true},      {touching.get(), square.get(), Inside, false},
        {touching.get(), square.get(), Within, true},   {touching.get(), square.get(), CoveredBy, true},
        {outside.get(), square.get(), Disjoint, true},  {outside.get(), square.get(), Intersects, false},
        {nearby.get(), square.get(), EnvIntersects, false}, {touching.get(), square.get(), EnvIntersects, true},
        {inner.get(), inner.get(), Equals, true},       {inner.get(), square.get(), 11, false},
        {inner.get(), square.get(), -1, false},         {nullptr, square.get(), Intersects, false},
        {square.get(), nullptr, Disjoint, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopologyArcFilter::spatialRelation(c.a, c.b, c.operation), c.expected) << "operation " << c.operation;

    EXPECT_TRUE(TopologyArcFilter::spatialRelation(inner.get(), square.get(), "TFF*FFTTT"));
    // The fifth place of the pattern demands that the two boundaries do not meet. The line's end
    // at (0, 5) lies on the edge of the square, so the match fails there.
    EXPECT_FALSE(TopologyArcFilter::spatialRelation(touching.get(), square.get(), "TFF*FFTTT"));
    EXPECT_FALSE(TopologyArcFilter::spatialRelation(inner.get(), square.get(), "TFF*FFTT"));
    EXPECT_FALSE(TopologyArcFilter::spatialRelation(inner.get(), nullptr, "TFF*FFTTT"));
}

TEST(TopologyArcFilter, StaticIdentityHelpers)
{
    ArcStore store;
    // Common list with an odd trailing element, which is ignored.
    TopoArc* arc = store.make(5, 2, {{0, 0}, {1, 0}}, {1, 9, 3}, {0, 4}, 77);
    arc->getSharedNameIDs().push_back(1);
    arc->getSharedNameIDs().push_back(66);
    TopoArc* other = store.make(4, 0, {{0, 0}, {1, 0}}, {}, {}, 77);

    // Pairs hold the layer first, and the identity lists below come sorted by it: the link (0, 4)
    // stands before (1, 9) and the arc's own (2, 5), though it was given last.
    typedef TopologyArcFilter::LayerIdPair P;
    EXPECT_EQ(TopologyArcFilter::getTopoArcInfo(arc, false), (TopologyArcFilter::ArcIdentity{P(1, 9), P(2, 5)}));
    EXPECT_EQ(TopologyArcFilter::getTopoArcInfo(arc, true),
              (TopologyArcFilter::ArcIdentity{P(0, 4), P(1, 9), P(2, 5)}));
    // By name, the arc's own entry is its layer with name id 77, next to the shared pair (1, 66).
    // The common and link pairs play no part.
    EXPECT_EQ(TopologyArcFilter::getTopoArcNameIDInfo(arc), (TopologyArcFilter::ArcIdentity{P(1, 66), P(2, 77)}));
    EXPECT_TRUE(TopologyArcFilter::getTopoArcInfo(nullptr, true).empty());

    Ints ids, layers;
    TopologyArcFilter::searchArcEntityInfo(arc, ids, layers, true);
    EXPECT_EQ(toVector(ids), (std::vector<int>{4, 9, 5}));
    EXPECT_EQ(toVector(layers), (std::vector<int>{0, 1, 2}));
    ids.clear();
    layers.clear();
    // Entity 4+0 occurs twice, as the arc "other" itself and as the link of arc, and is listed
    // once. The null entry is skipped.
    TopologyArcFilter::searchArcEntityInfo(arcList({other, nullptr, arc}), ids, layers, true);
    EXPECT_EQ(toVector(ids), (std::vector<int>{4, 9, 5}));
    EXPECT_EQ(toVector(layers), (std::vector<int>{0, 1, 2}));
    // The cast picks the overload for a single arc. A null arc leaves the three entries from
    // before in place.
    TopologyArcFilter::searchArcEntityInfo(static_cast<const TopoArc*>(nullptr), ids, layers, true);
    EXPECT_EQ(ids.size(), 3u);

    Arcs out;
    TopologyArcFilter::filterTopoArcs(arcList({other, nullptr, arc}), 4, 0, out, false);
    EXPECT_EQ(toVector(out), (std::vector<TopoArc*>{other}));
    // The result is appended to out, which still holds "other" from the call before. With links
    // counted, both arcs match 4+0, hence other, other, arc.
    TopologyArcFilter::filterTopoArcs(arcList({other, nullptr, arc}), 4, 0, out, true);
    EXPECT_EQ(toVector(out), (std::vector<TopoArc*>{other, other, arc}));
    out.clear();
    // Both arcs have name id 77, but "other" is on layer 0, so the layer decides.
    TopologyArcFilter::filterTopoArcsWithNameID(arcList({other, arc}), 77, 2, out);
    EXPECT_EQ(toVector(out), (std::vector<TopoArc*>{arc}));
    TopologyArcFilter::filterTopoArcsWithNameID(arcList({other, arc}), 66, 1, out);
    EXPECT_EQ(out.size(), 1u);
}

namespace {
// The using declaration makes both overloads of getArcIdentityInfo public here, the one that
// writes a key and the one that reads it, so that the test can call them directly.
struct KeyProbe : TopologyArcFilter {
    using TopologyArcFilter::getArcIdentityInfo;
};
} // namespace

TEST(TopologyArcFilter, EntityKeysRoundTrip)
{
    EXPECT_EQ(KeyProbe::getArcIdentityInfo(12, 3), "12+3");
    // A sign belongs to its number and the plus is the separator, so a negative layer gives "+-"
    // in the middle.
    EXPECT_EQ(KeyProbe::getArcIdentityInfo(-5, -2), "-5+-2");
    // Text that is not exactly two integers joined by one plus counts as no key and gives 0 and 0:
    // a lone number, three parts, letters, or the separator alone.
    struct Case {
        const char* key;
        int id;
        int layerId;
    } cases[] = {{"12+3", 12, 3}, {"-5+-2", -5, -2}, {"7", 0, 0}, {"1+2+3", 0, 0}, {"x+1", 0, 0}, {"+", 0, 0}};
    for (const Case& c : cases) {
        int id = 0, layerId = 0;
        KeyProbe::getArcIdentityInfo(std::string(c.key), id, layerId);
        EXPECT_EQ(id, c.id) << c.key;
        EXPECT_EQ(layerId, c.layerId) << c.key;
    }
}

// Entities keyed by their integer pair come in the byte order of their
// key texts: ids that are prefixes of others, signs, equal ids on several
// layers, the extremes of int, in random draws as well.
TEST(TopologyArcFilter, EntityOrderIsTheKeyTextOrder)
{
    // In byte order "+" comes before "-" and both before the digits, so the keys of ids 1 and 10
    // sort as 1+1, 1+10, 1+2, 10+1. The smallest int is written as a subtraction because
    // 2147483648 alone does not fit an int.
    std::vector<std::pair<int, int>> fixed = {
        {1, 1},   {10, 1},  {1, 10},  {1, 2},   {12, 1},      {-1, 1},      {-12, 3},     {-1, -1},
        {0, 0},   {0, -1},  {2, 1},   {19, 9},  {190, 0},     {2147483647, 1}, {-2147483647 - 1, 1},
        {7, 100}, {7, 11},  {7, -11}, {70, 7},  {-7, 0}};
    std::mt19937 draws(263);
    std::uniform_int_distribution<int> anyId(-2000, 2000);
    std::uniform_int_distribution<int> anyLayer(-30, 30);
    std::vector<std::pair<int, int>> drawn;
    for (int i = 0; i < 400; ++i) {
        // Drawn into named values first: the order in which function arguments are evaluated is
        // not fixed, and id and layer could otherwise swap their draws.
        const int id = anyId(draws);
        const int layer = anyLayer(draws);
        drawn.emplace_back(id, layer);
    }
    // Values of every length, from one digit to ten, of either sign, and
    // the prefixes of some of them.
    std::uniform_int_distribution<int> anyLength(0, 9);
    std::uniform_int_distribution<long long> anyFraction(0, 2147483647);
    // Draws a number of random length. With length 0 the bound is 1 and the value has one digit;
    // with length 9 the limit would be 10^10 and is cut to 2147483648, so the largest value is
    // 2147483647.
    auto wide = [&]() {
        const int length = anyLength(draws);
        // Needs the wider type, since bound * 10 can reach 10^10, which is beyond a 32-bit
        // integer.
        long long bound = 1;
        for (int k = 0; k < length; ++k)
            bound *= 10;
        const long long value = anyFraction(draws) % std::min<long long>(bound * 10, 2147483648ll);
        const bool negative = anyLength(draws) < 3;
        return static_cast<int>(negative ? -value : value);
    };
    std::vector<std::pair<int, int>> wideDrawn;
    for (int i = 0; i < 600; ++i) {
        const int id = wide();
        const int layer = wide();
        wideDrawn.emplace_back(id, layer);
        // Dividing by 10 cuts the last digit, so 1234 also yields 123, whose text is a prefix of
        // the longer one. Such pairs show whether the separator is sorted before the next digit.
        if (i % 4 == 0)
            wideDrawn.emplace_back(id / 10, layer);
        if (i % 4 == 1)
            wideDrawn.emplace_back(id, layer / 100);
    }
    for (const std::vector<std::pair<int, int>>* keys : {&fixed, &drawn, &wideDrawn}) {
        ArcStore store;
        Arcs arcs;
        for (const std::pair<int, int>& key : *keys)
            arcs.push_back(store.make(key.first, key.second, {{0, 0}, {1, 1}}));
        TopologyArcFilter filter;
        filter.setLinkIDInArcIdentityInfo(false);
        filter.addTopoArc(arcs);
        filter.buildEntityArcInfo();
        // The reference order is made from the texts themselves with a plain string sort,
        // independent of how the filter compares its integer pairs.
        std::vector<std::string> expected;
        for (const std::pair<int, int>& key : *keys)
            expected.push_back(std::to_string(key.first) + "+" + std::to_string(key.second));
        std::sort(expected.begin(), expected.end());
        // Several arcs may have drawn the same pair. They form one entity, so the text is expected
        // once.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::vector<std::string> listed;
        for (const Entity& e : entitiesOf(filter))
            listed.push_back(std::to_string(e.id) + "+" + std::to_string(e.layerId));
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(ArcFixture, OrderFollowsInputNotAddresses)
{
    // The arcs of one entity keep the order they were given in, whatever
    // their addresses.
    TopoArc* late = store.make(5, 1, {{50, 0}, {60, 0}});
    // The arc "late" is made after the fixture's arcs but given first here. The second filter
    // takes the same three in the opposite order, so sorting by address could satisfy at most one
    // of the two.
    TopologyArcFilter forward;
    forward.addTopoArc(arcList({late, a5shared, a5}));
    forward.buildEntityArcInfo();
    EXPECT_EQ(arcsOf(forward, 5, 1), (std::vector<TopoArc*>{late, a5shared, a5}));
    TopologyArcFilter backward;
    backward.addTopoArc(arcList({a5, a5shared, late}));
    backward.buildEntityArcInfo();
    EXPECT_EQ(arcsOf(backward, 5, 1), (std::vector<TopoArc*>{a5, a5shared, late}));

    // Repeated searches give the same sequence.
    Owned everything(box(-1000, -1000, 1000, 1000));
    Arcs first, second;
    backward.searchTopoArcsWithGeo(everything.get(), Intersects, first, false);
    backward.searchTopoArcsWithGeo(everything.get(), Intersects, second, false);
    // Compared without sorting, since the sequence itself must be repeatable.
    EXPECT_EQ(toVector(first), toVector(second));
}

TEST_F(ArcFixture, CopiesAndLifeCycle)
{
    TopologyArcFilter* source = TopologyArcFilter::create();
    source->setIdentityWithNameID(false);
    source->addTopoArc(all());
    // A null arc is dropped on entry; the copies below hold six arcs.
    source->addTopoArc(static_cast<TopoArc*>(nullptr));
    source->buildEntityArcInfo();
    TopologyArcFilter copy(*source);
    TopologyArcFilter assigned;
    assigned = *source;
    // The pointer is passed by reference and set to null, so the second call below gets null and
    // must do nothing.
    TopologyArcFilter::destroy(source);
    EXPECT_EQ(source, nullptr);
    TopologyArcFilter::destroy(source);

    // The source is gone by now, so the copies must have entity lists, common arcs and a spatial
    // index of their own. The arcs are not duplicated: the search returns the fixture's a5 itself.
    for (TopologyArcFilter* filter : {&copy, &assigned}) {
        EXPECT_EQ(filter->getTopoArcs().size(), 6u);
        EXPECT_EQ(arcsOf(*filter, 5, 1).size(), 3u);
        EXPECT_TRUE(filter->isCommonArc(7, 1));
        Owned query(box(-1, -1, 12, 1));
        Arcs found;
        filter->searchTopoArcsWithGeo(query.get(), Within, found, false);
        EXPECT_EQ(toVector(found), (std::vector<TopoArc*>{a5}));
    }

    copy.setLinkIDInArcIdentityInfo(false);
    copy.reset();
    EXPECT_EQ(copy.getEntityCount(), 0u);
    EXPECT_TRUE(copy.getTopoArcs().empty());
    EXPECT_TRUE(copy.getCommonArcs().empty());
    // The reset clears the data and keeps the settings: the link option turned off before it is
    // still off.
    EXPECT_FALSE(copy.getLinkIDInArcIdentityInfo());

    TopologyArcFilter* disposed = TopologyArcFilter::create();
    // A filter from create can also end itself through dispose. The pointer is not used after
    // this, nor passed to destroy.
    disposed->dispose();
}
