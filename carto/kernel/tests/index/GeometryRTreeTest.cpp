#include <CartoKernel/index/GeometryRTree.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>

#include "repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryRTree;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;
using Geometries::Envelope;

typedef GeometryRTree::GeometryList List;
typedef std::vector<const Geometry*> Expected;

struct IndexRelease {
    void operator()(GeometryRTree* index) const { GeometryRTree::destroy(index); }
};
typedef std::unique_ptr<GeometryRTree, IndexRelease> IndexPtr;

IndexPtr makeIndex()
{
    return IndexPtr(GeometryRTree::create());
}

Expected asVector(const List& list)
{
    return Expected(list.begin(), list.end());
}

GeometryPtr square(double x, double y, double size)
{
    const std::string a = std::to_string(x), b = std::to_string(y), c = std::to_string(x + size),
                      d = std::to_string(y + size);
    return wkt("POLYGON((" + a + " " + b + "," + c + " " + b + "," + c + " " + d + "," + a + " " + d + "," + a + " " +
               b + "))");
}

// Three squares on a row: A and B overlap, B and C touch along an edge, C
// lies right of A without meeting it; D is far away.
class RowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = square(0, 0, 2);
        b = square(1, 0, 2);
        c = square(3, 0, 2);
        d = square(100, 100, 1);
    }
    GeometryPtr a, b, c, d;
};

TEST_F(RowFixture, DisjointSearchIsTheComplementOfTheIntersectingItems)
{
    IndexPtr index = makeIndex();
    List out;
    const GeometryPtr far = square(500, 500, 1);
    EXPECT_FALSE(index->search(far.get(), StoreCore::SpatialOperations_Disjoint, out, false));

    // Inserted in an order unrelated to their addresses: results follow the
    // order of first insertion.
    index->insert(c.get(), 1, 7);
    index->insert(a.get(), 2, 8);
    index->insert(d.get());
    index->insert(b.get(), 3, 7);

    EXPECT_TRUE(index->search(far.get(), StoreCore::SpatialOperations_Disjoint, out, false));
    EXPECT_EQ(asVector(out), (Expected{c.get(), a.get(), d.get(), b.get()}));

    GeometryRTree::LayerList layer7;
    layer7.push_back(7);
    EXPECT_TRUE(index->search(layer7, far.get(), StoreCore::SpatialOperations_Disjoint, out, false));
    EXPECT_EQ(asVector(out), (Expected{c.get(), b.get()}));

    // A meets A and B only.
    EXPECT_TRUE(index->search(a.get(), StoreCore::SpatialOperations_Disjoint, out, true));
    EXPECT_EQ(asVector(out), (Expected{c.get(), d.get()}));

    // With one result only, the first intersecting candidate met is the
    // only one left out of the complement.
    index->setOneResultBreak(true);
    EXPECT_TRUE(index->search(a.get(), StoreCore::SpatialOperations_Intersects, out, true));
    ASSERT_EQ(out.size(), 1u);
    const Geometry* first = out[0];
    EXPECT_TRUE(index->search(a.get(), StoreCore::SpatialOperations_Disjoint, out, true));
    EXPECT_EQ(out.size(), 3u);
    for (const Geometry* g : out)
        EXPECT_NE(g, first);
}

TEST_F(RowFixture, LayerListsSelectItems)
{
    IndexPtr index = makeIndex();
    index->insert(a.get(), 1, 3);
    index->insert(b.get());
    index->insert(c.get(), 2, 4);
    const Envelope all(-10, -10, 10, 10);
    List out;

    GeometryRTree::LayerList none;
    EXPECT_TRUE(index->search(none, all, out));
    EXPECT_EQ(out.size(), 3u);

    GeometryRTree::LayerList withoutIds;
    withoutIds.push_back(-1);
    EXPECT_TRUE(index->search(withoutIds, all, out));
    EXPECT_EQ(asVector(out), (Expected{b.get()}));

    GeometryRTree::LayerList two;
    two.push_back(4);
    two.push_back(3);
    EXPECT_TRUE(index->search(two, out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(index->search(9, all, out));

    // The list filter appends and keeps list order.
    List given;
    given.push_back(c.get());
    given.push_back(b.get());
    given.push_back(a.get());
    List kept;
    kept.push_back(d.get());
    EXPECT_TRUE(index->search(two, given, kept));
    EXPECT_EQ(asVector(kept), (Expected{d.get(), c.get(), a.get()}));
}

TEST_F(RowFixture, IdRecordsFollowTheEntriesOfAPointer)
{
    IndexPtr index = makeIndex();
    index->insert(a.get(), 5, 2);
    index->insert(a.get(), 7, 3);
    int fid = 0, lid = 0;
    EXPECT_TRUE(index->search(a.get(), fid, lid));
    EXPECT_EQ(fid, 5);
    EXPECT_EQ(lid, 2);
    List out;
    EXPECT_TRUE(index->search(a->getEnvelope(), out));
    EXPECT_EQ(asVector(out), (Expected{a.get(), a.get()}));

    // One entry is left: the record stays.
    index->remove(a.get());
    EXPECT_TRUE(index->search(a.get(), fid, lid));
    EXPECT_EQ(fid, 5);

    // The last entry gone, the pointer starts afresh: a geometry made at
    // the same address answers its own IDs, not the old ones.
    index->remove(a.get());
    EXPECT_FALSE(index->search(a.get(), fid, lid));
    index->insert(a.get(), 9, 4);
    EXPECT_TRUE(index->search(a.get(), fid, lid));
    EXPECT_EQ(fid, 9);
    EXPECT_EQ(lid, 4);

    // Removing what is not indexed changes nothing.
    index->remove(b.get());
    EXPECT_TRUE(index->search(a.get(), fid, lid));

    index->clear();
    EXPECT_FALSE(index->search(a.get(), fid, lid));
    EXPECT_EQ(fid, -1);
    EXPECT_EQ(lid, -1);
    EXPECT_FALSE(index->search(out));
}

TEST(GeometryRTree, RelationTests)
{
    const GeometryPtr big = square(0, 0, 10);
    const GeometryPtr small = square(2, 2, 2);
    const GeometryPtr rim = square(0, 0, 2);       // within big, on its boundary
    const GeometryPtr touching = square(10, 0, 2); // envelopes and shapes touch
    struct Case {
        const Geometry* a;
        const Geometry* b;
        StoreCore::SpatialOperations relation;
        bool holds;
    } cases[] = {
        {big.get(), small.get(), StoreCore::SpatialOperations_Contains, true},
        {small.get(), big.get(), StoreCore::SpatialOperations_Within, true},
        {small.get(), big.get(), StoreCore::SpatialOperations_Inside, true},
        {rim.get(), big.get(), StoreCore::SpatialOperations_Inside, false},
        {rim.get(), big.get(), StoreCore::SpatialOperations_CoveredBy, true},
        {big.get(), touching.get(), StoreCore::SpatialOperations_Touches, true},
        {big.get(), touching.get(), StoreCore::SpatialOperations_EnvelopeIntersects, true},
        {small.get(), touching.get(), StoreCore::SpatialOperations_Disjoint, true},
        {big.get(), big.get(), StoreCore::SpatialOperations_Equals, true},
        {big.get(), big.get(), static_cast<StoreCore::SpatialOperations>(11), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryRTree::spatialRelation(c.a, c.b, c.relation), c.holds) << c.relation;

    EXPECT_TRUE(GeometryRTree::spatialRelation(small.get(), big.get(), "TFF*FFTTT"));
    EXPECT_FALSE(GeometryRTree::spatialRelation(small.get(), big.get(), "TFF*FFTT"));
    EXPECT_FALSE(GeometryRTree::spatialRelation(small.get(), big.get(), static_cast<const char*>(nullptr)));
}

TEST(GeometryRTree, OperandOrderOfRelationSearches)
{
    const GeometryPtr big = square(0, 0, 10);
    const GeometryPtr small = square(2, 2, 2);
    const GeometryPtr outside = square(20, 20, 2);
    IndexPtr index = makeIndex();
    index->insert(big.get());
    index->insert(small.get());
    index->insert(outside.get());
    List out;
    // The query first: what the query contains.
    EXPECT_TRUE(index->search(big.get(), StoreCore::SpatialOperations_Contains, out, true));
    EXPECT_EQ(asVector(out), (Expected{big.get(), small.get()}));
    // The candidate first: what contains the query.
    EXPECT_TRUE(index->search(small.get(), StoreCore::SpatialOperations_Contains, out, false));
    EXPECT_EQ(asVector(out), (Expected{big.get(), small.get()}));
    EXPECT_TRUE(index->search(small.get(), StoreCore::SpatialOperations_Inside, out, true));
    EXPECT_EQ(asVector(out), (Expected{big.get()}));
    // Equals and EnvelopeIntersects have no prepared form; with the query
    // first they are still tested.
    EXPECT_TRUE(index->search(small.get(), StoreCore::SpatialOperations_Equals, out, true));
    EXPECT_EQ(asVector(out), (Expected{small.get()}));
    EXPECT_TRUE(index->search(small.get(), StoreCore::SpatialOperations_EnvelopeIntersects, out, true));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(index->search(static_cast<const Geometry*>(nullptr), StoreCore::SpatialOperations_Disjoint,
                               out, true));
}

TEST(GeometryRTree, PatternAndCompoundSearches)
{
    const GeometryPtr query = square(0, 0, 10);
    const GeometryPtr inner = square(2, 2, 2);    // inside the query
    const GeometryPtr rim = square(0, 0, 2);      // inside, on the boundary
    const GeometryPtr across = square(9, 2, 2);   // overlaps
    const GeometryPtr edge = square(10, 5, 2);    // touches
    IndexPtr index = makeIndex();
    for (Geometry* g : {inner.get(), rim.get(), across.get(), edge.get()})
        index->insert(g);
    List out;

    // Interiors meet.
    const char* interiors = "T********";
    // The query covers the candidate.
    const char* covers = "T*****FF*";
    // Boundaries meet.
    const char* boundaries = "****T****";
    EXPECT_TRUE(index->search(query.get(), interiors, out, true));
    EXPECT_EQ(asVector(out), (Expected{inner.get(), rim.get(), across.get()}));
    EXPECT_FALSE(index->search(query.get(), "TFF*FFTT", out, true));

    List compound;
    EXPECT_FALSE(index->searchCompound(query.get(), "-", compound, true));
    EXPECT_FALSE(index->searchCompound(query.get(), static_cast<const char*>(nullptr), compound, true));
    EXPECT_TRUE(index->searchCompound(query.get(), interiors, compound, true));
    EXPECT_TRUE(index->search(query.get(), interiors, out, true));
    EXPECT_EQ(asVector(compound), asVector(out));
    // Separators at the ends give no parts.
    EXPECT_TRUE(index->searchCompound(query.get(), "--T********-", compound, true));
    EXPECT_EQ(asVector(compound), asVector(out));

    const std::string all3 = std::string(interiors) + "&" + covers + "&&" + boundaries;
    EXPECT_TRUE(index->searchCompound(query.get(), all3.c_str(), compound, true));
    EXPECT_EQ(asVector(compound), (Expected{rim.get()}));
    const std::string minus = std::string(interiors) + "-" + boundaries;
    EXPECT_TRUE(index->searchCompound(query.get(), minus.c_str(), compound, true));
    EXPECT_EQ(asVector(compound), (Expected{inner.get()}));
    const std::string plus = std::string(covers) + "+" + "FF*FT****";
    EXPECT_TRUE(index->searchCompound(query.get(), plus.c_str(), compound, true));
    EXPECT_EQ(asVector(compound), (Expected{inner.get(), rim.get(), edge.get()}));

    // A list of queries gives the union, in insertion order.
    List queries;
    queries.push_back(edge.get());
    queries.push_back(nullptr);
    queries.push_back(inner.get());
    EXPECT_TRUE(index->search(queries, StoreCore::SpatialOperations_Equals, out, false));
    EXPECT_EQ(asVector(out), (Expected{inner.get(), edge.get()}));
}

TEST(GeometryRTree, AggregateOperateKeepsItsInputs)
{
    const GeometryPtr g1 = square(0, 0, 1), g2 = square(1, 0, 1), g3 = square(2, 0, 1);
    Geometry* p1 = g1.get();
    Geometry* p2 = g2.get();
    Geometry* p3 = g3.get();
    List a, b, out;
    a.push_back(p3);
    a.push_back(p1);
    b.push_back(p2);
    out.push_back(p1);

    EXPECT_TRUE(GeometryRTree::aggregateOperate(a, List(), out, 4));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(GeometryRTree::aggregateOperate(a, b, out, 4));
    out.push_back(p1);
    EXPECT_TRUE(GeometryRTree::aggregateOperate(a, b, out, 7));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(GeometryRTree::aggregateOperate(a, b, out, 1));
    EXPECT_EQ(asVector(out), (Expected{p3, p1, p2}));
    EXPECT_EQ(asVector(a), (Expected{p3, p1}));
    EXPECT_EQ(asVector(b), (Expected{p2}));

    // Multisets: a pointer counts as often as it occurs.
    List twice;
    twice.push_back(p1);
    twice.push_back(p3);
    twice.push_back(p1);
    EXPECT_TRUE(GeometryRTree::aggregateOperate(twice, a, out, 2));
    EXPECT_EQ(asVector(out), (Expected{p1}));
    EXPECT_TRUE(GeometryRTree::aggregateOperate(twice, a, out, 0));
    EXPECT_EQ(asVector(out), (Expected{p1, p3}));
    EXPECT_TRUE(GeometryRTree::aggregateOperate(a, b, out, 3));
    EXPECT_EQ(asVector(out), (Expected{p3, p1, p2}));
}

TEST_F(RowFixture, OverlayTest)
{
    IndexPtr index = makeIndex();
    EXPECT_FALSE(index->isOverlay());
    index->insert(a.get());
    index->insert(a.get());
    EXPECT_TRUE(index->isOverlay()); // its own entries do not count
    index->insert(c.get());
    EXPECT_TRUE(index->isOverlay());
    index->insert(b.get(), 1, 5);
    EXPECT_FALSE(index->isOverlay());
    // B is on layer 5; it still meets items of every layer.
    GeometryRTree::LayerList layer5;
    layer5.push_back(5);
    EXPECT_FALSE(index->isOverlay(layer5));

    // Touching counts as meeting.
    IndexPtr touching = makeIndex();
    touching->insert(b.get());
    touching->insert(c.get());
    EXPECT_FALSE(touching->isOverlay());
}

std::vector<Expected> asGroups(const GeometryRTree::GroupList& groups)
{
    std::vector<Expected> out;
    for (const List& group : groups)
        out.push_back(asVector(group));
    return out;
}

TEST_F(RowFixture, GroupingFollowsChainsOfRelatedItems)
{
    IndexPtr index = makeIndex();
    GeometryRTree::GroupList groups;
    EXPECT_FALSE(index->searchOverlayGroup(groups));
    EXPECT_TRUE(groups.empty());

    index->insert(d.get());
    EXPECT_FALSE(index->searchOverlayGroup(groups));
    EXPECT_EQ(asGroups(groups), (std::vector<Expected>{{d.get()}}));

    // A meets B and B meets C, A misses C.
    index->insert(c.get());
    index->insert(a.get());
    index->insert(b.get());
    groups.clear();
    EXPECT_TRUE(index->searchOverlayGroup(groups));
    ASSERT_EQ(groups.size(), 2u);
    std::vector<Expected> found = asGroups(groups);
    const Expected chain{c.get(), a.get(), b.get()};
    EXPECT_TRUE(found[0] == chain || found[1] == chain);

    // Under Overlaps, B and C (which only touch) are not related.
    index->setOverlayMode(StoreCore::SpatialOperations_Overlaps, nullptr);
    groups.clear();
    EXPECT_TRUE(index->searchOverlayGroup(groups));
    EXPECT_EQ(groups.size(), 3u);
    // A pattern replaces the mode: interiors meet.
    index->setOverlayMode(StoreCore::SpatialOperations_Touches, "T********");
    groups.clear();
    EXPECT_TRUE(index->searchOverlayGroup(groups));
    EXPECT_EQ(groups.size(), 3u);
}

// Under a relation that is not symmetric a member reached from the seed
// can have no neighbour of its own; the fill still expands what is left on
// its stack. The pattern relates c to i when c's interior meets both the
// interior and the exterior of i: everything relates to the seed S except
// Z, and Y (which covers all) is related to nothing, so Z is reached only
// through X, after Y has been taken from the stack.
TEST(GeometryRTree, GroupFillExpandsEveryStackedMember)
{
    const GeometryPtr s = square(0, 0, 2);
    const GeometryPtr x = wkt("POLYGON((1 0, 4 0, 4 2, 1 2, 1 0))");
    const GeometryPtr y = square(-10, -10, 30);
    const GeometryPtr z = wkt("POLYGON((3 0, 6 0, 6 2, 3 2, 3 0))");
    IndexPtr index = makeIndex();
    for (Geometry* g : {s.get(), x.get(), y.get(), z.get()})
        index->insert(g);
    index->setOverlayMode(StoreCore::SpatialOperations_Intersects, "T*T******");
    GeometryRTree::GroupList groups;
    EXPECT_TRUE(index->searchOverlayGroup(groups));
    EXPECT_EQ(asGroups(groups), (std::vector<Expected>{{s.get(), x.get(), y.get(), z.get()}}));
}

TEST(GeometryRTree, GroupingWithinATolerance)
{
    // Gaps between neighbours: 0.5, 1.0 and 3.0.
    const GeometryPtr s0 = square(0, 0, 1);
    const GeometryPtr s1 = square(1.5, 0, 1);
    const GeometryPtr s2 = square(3.5, 0, 1);
    const GeometryPtr s3 = square(7.5, 0, 1);
    const GeometryPtr line = wkt("LINESTRING(1 0, 1.5 0)"); // meets s0 and s1
    struct Case {
        double tolerance;
        std::size_t groups;
    } cases[] = {{0.0, 4}, {0.5, 3}, {1.0, 2}, {2.99, 2}, {3.0, 1}, {NAN, 4}};
    for (const Case& c : cases) {
        IndexPtr index = makeIndex();
        for (Geometry* g : {s0.get(), s1.get(), s2.get(), s3.get()})
            index->insert(g);
        GeometryRTree::GroupList groups;
        EXPECT_EQ(index->searchOverlayGroup(groups, c.tolerance), c.groups < 4) << c.tolerance;
        EXPECT_EQ(groups.size(), c.groups) << c.tolerance;
    }

    // With 0 only meeting geometries group; the neighbour outputs run in
    // parallel with the items.
    IndexPtr index = makeIndex();
    for (Geometry* g : {s0.get(), s1.get(), line.get()})
        index->insert(g);
    GeometryRTree::GroupList groups;
    GeometryRTree::GroupList neighbours;
    List items;
    EXPECT_TRUE(index->searchOverlayGroup(groups, 0.0, items, neighbours, 1));
    EXPECT_EQ(asGroups(groups), (std::vector<Expected>{{s0.get(), s1.get(), line.get()}}));
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(neighbours.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == s0.get()) {
            EXPECT_EQ(asVector(neighbours[i]), (Expected{s0.get(), line.get()}));
        }
    }

    // Without bit 0 the extra outputs stay as they are; null entries are
    // passed over; a list that is not the whole index relates within itself.
    List some;
    some.push_back(s0.get());
    some.push_back(nullptr);
    some.push_back(s1.get());
    groups.clear();
    items.clear();
    neighbours.clear();
    EXPECT_FALSE(index->searchOverlayGroup(some, groups, 0.0, items, neighbours, 0));
    EXPECT_EQ(asGroups(groups), (std::vector<Expected>{{s0.get()}, {s1.get()}}));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(index->searchOverlayGroup(List(), groups, 1.0, items, neighbours, 1));
}

// Under Intersects, two polygons are neighbours within a tolerance exactly
// when they lie that close: boundaries near each other, boundaries that
// cross far from every vertex, one inside the other far from its boundary,
// or inside a hole; and a line stays tested against the polygon's buffer.
TEST(GeometryRTree, GroupingWithinAToleranceFollowsTheDistance)
{
    const double d = 10.0 / std::sqrt(2.0); // corner gaps below are 10 along the diagonal
    struct Case {
        const char* name;
        GeometryPtr a;
        GeometryPtr b;
        double tolerance;
        bool linked;
    };
    Case cases[] = {
        {"corner gap just under", square(0, 0, 1), square(1 + d * 0.9999, 1 + d * 0.9999, 1), 10.0, true},
        {"corner gap just over", square(0, 0, 1), square(1 + d * 1.0001, 1 + d * 1.0001, 1), 10.0, false},
        {"inside, far from the edge", square(0, 0, 100), square(40, 40, 2), 1.0, true},
        {"in a hole, beyond the tolerance",
         wkt("POLYGON((0 0,20 0,20 20,0 20,0 0),(5 5,15 5,15 15,5 15,5 5))"), square(8, 8, 4), 2.0, false},
        {"in a hole, within the tolerance",
         wkt("POLYGON((0 0,20 0,20 20,0 20,0 0),(5 5,15 5,15 15,5 15,5 5))"), square(8, 8, 4), 3.0, true},
        {"crossing bars", wkt("POLYGON((-50 -1,50 -1,50 1,-50 1,-50 -1))"),
         wkt("POLYGON((-1 -50,1 -50,1 50,-1 50,-1 -50))"), 0.1, true},
        {"second part near", wkt("MULTIPOLYGON(((0 0,1 0,1 1,0 1,0 0)),((30 0,31 0,31 1,30 1,30 0)))"),
         square(32.5, 0, 1), 2.0, true},
        {"no part near", wkt("MULTIPOLYGON(((0 0,1 0,1 1,0 1,0 0)),((30 0,31 0,31 1,30 1,30 0)))"),
         square(34.5, 0, 1), 2.0, false},
        {"line near", square(0, 0, 1), wkt("LINESTRING(1.5 -3,1.5 3)"), 1.0, true},
        {"line far", square(0, 0, 1), wkt("LINESTRING(2.5 -3,2.5 3)"), 1.0, false},
    };
    for (const Case& c : cases) {
        IndexPtr index = makeIndex();
        index->insert(c.a.get());
        index->insert(c.b.get());
        GeometryRTree::GroupList groups;
        GeometryRTree::GroupList neighbours;
        List items;
        EXPECT_EQ(index->searchOverlayGroup(groups, c.tolerance, items, neighbours, 1), c.linked) << c.name;
        EXPECT_EQ(groups.size(), c.linked ? 1u : 2u) << c.name;
        // Each side finds the other.
        ASSERT_EQ(neighbours.size(), 2u) << c.name;
        for (const List& set : neighbours)
            EXPECT_EQ(set.size(), c.linked ? 2u : 1u) << c.name;
    }
}

// A packed load must leave exactly the records that one insert per item in
// list order leaves: the same hits for every window, the same IDs (the
// first pair of a pointer listed twice), the same item order, and a tree
// that still takes inserts and removals.
// 300 squares scattered over 200 x 200 as load items (IDs i, layer i % 3),
// with one pointer listed again under other IDs and a null entry; owned
// receives the squares.
std::vector<GeometryRTree::LoadItem> scatteredItems(std::mt19937& random, std::vector<GeometryPtr>& owned)
{
    std::uniform_real_distribution<double> place(0.0, 200.0);
    std::uniform_real_distribution<double> size(0.5, 12.0);
    for (int i = 0; i < 300; ++i)
        owned.push_back(square(place(random), place(random), size(random)));
    std::vector<GeometryRTree::LoadItem> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(GeometryRTree::LoadItem{owned[i].get(), i, i % 3});
    items.push_back(GeometryRTree::LoadItem{owned[17].get(), 900, 9});
    items.insert(items.begin() + 40, GeometryRTree::LoadItem{nullptr, 1, 1});
    return items;
}

TEST(GeometryRTree, BulkLoadAnswersAsInsertsInListOrder)
{
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> place(0.0, 200.0);
    std::uniform_real_distribution<double> size(0.5, 12.0);
    std::vector<GeometryPtr> owned;
    const std::vector<GeometryRTree::LoadItem> items = scatteredItems(random, owned);
    const GeometryPtr stale = square(1000, 1000, 1);

    IndexPtr inserted = makeIndex();
    for (const GeometryRTree::LoadItem& item : items)
        inserted->insert(item.geometry, item.featureId, item.layerId);
    IndexPtr loaded = makeIndex();
    loaded->insert(stale.get(), 1, 1);
    loaded->bulkLoad(items);

    const auto sorted = [](const List& list) {
        Expected out = asVector(list);
        std::sort(out.begin(), out.end());
        return out;
    };
    List a, b;
    for (int q = 0; q < 200; ++q) {
        const double x = place(random), y = place(random), w = size(random) * 2.0, h = size(random) * 2.0;
        const Envelope window(x, y, x + w, y + h);
        EXPECT_EQ(inserted->search(window, a), loaded->search(window, b));
        EXPECT_EQ(sorted(a), sorted(b)) << "window " << q;
        GeometryRTree::LayerList layer;
        layer.push_back(q % 3);
        inserted->search(layer, window, a);
        loaded->search(layer, window, b);
        EXPECT_EQ(sorted(a), sorted(b)) << "window " << q << " on one layer";
    }
    for (const GeometryPtr& g : owned) {
        int fidA = 0, layerA = 0, fidB = 0, layerB = 0;
        EXPECT_EQ(inserted->search(g.get(), fidA, layerA), loaded->search(g.get(), fidB, layerB));
        EXPECT_EQ(fidA, fidB);
        EXPECT_EQ(layerA, layerB);
    }
    int fid = 0, layer = 0;
    EXPECT_FALSE(loaded->search(stale.get(), fid, layer));
    // Item order (here the complement of a far query) is the list order.
    const GeometryPtr far = square(5000, 5000, 1);
    inserted->search(far.get(), StoreCore::SpatialOperations_Disjoint, a, false);
    loaded->search(far.get(), StoreCore::SpatialOperations_Disjoint, b, false);
    EXPECT_EQ(asVector(a), asVector(b));
    EXPECT_EQ(b.size(), 301u); // every entry: the pointer listed twice counts twice
    inserted->search(owned[5].get(), StoreCore::SpatialOperations_Intersects, a, true);
    loaded->search(owned[5].get(), StoreCore::SpatialOperations_Intersects, b, true);
    EXPECT_EQ(sorted(a), sorted(b));

    // Still editable: a removed item is gone, an inserted one is found.
    loaded->remove(owned[3].get());
    loaded->insert(stale.get(), 2, 2);
    EXPECT_TRUE(loaded->search(stale->getEnvelope(), b));
    EXPECT_EQ(asVector(b), (Expected{stale.get()}));
    loaded->search(owned[3]->getEnvelope(), b);
    EXPECT_EQ(std::count(b.begin(), b.end(), owned[3].get()), 0);
}

// The load over items in a given order with their envelopes given is the
// load of the list put in that order: the same hits in the same order, the
// same IDs (or none) and the same item order; the boxes and the order are
// used up.
TEST(GeometryRTree, OrderedLoadWithGivenEnvelopesIsTheLoadOfTheReorderedList)
{
    std::mt19937 random(11u);
    std::uniform_real_distribution<double> place(0.0, 200.0);
    std::uniform_real_distribution<double> size(0.5, 12.0);
    std::vector<GeometryPtr> owned;
    const std::vector<GeometryRTree::LoadItem> items = scatteredItems(random, owned);
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);

    for (const bool recordIds : {true, false}) {
        std::vector<GeometryRTree::LoadItem> reordered;
        List geometries;
        for (std::size_t k : order) {
            reordered.push_back(items[k]);
            geometries.push_back(items[k].geometry);
        }
        std::vector<GeometryRTree::LoadBox> boxes;
        for (const GeometryRTree::LoadItem& item : items) {
            const Envelope e = item.geometry != nullptr ? item.geometry->getEnvelope() : Envelope();
            boxes.push_back(GeometryRTree::LoadBox{e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()});
        }
        IndexPtr listed = makeIndex();
        if (recordIds)
            listed->bulkLoad(reordered);
        else
            listed->bulkLoad(geometries);
        IndexPtr given = makeIndex();
        std::vector<std::size_t> takenOrder = order;
        given->bulkLoad(items, boxes, takenOrder, recordIds);
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(takenOrder.empty());

        List a, b;
        for (int q = 0; q < 200; ++q) {
            const double x = place(random), y = place(random), w = size(random) * 2.0, h = size(random) * 2.0;
            const Envelope window(x, y, x + w, y + h);
            listed->search(window, a);
            given->search(window, b);
            EXPECT_EQ(asVector(a), asVector(b)) << "window " << q << (recordIds ? "" : " without IDs");
        }
        for (const GeometryPtr& g : owned) {
            int fidA = 0, layerA = 0, fidB = 0, layerB = 0;
            EXPECT_EQ(listed->search(g.get(), fidA, layerA), given->search(g.get(), fidB, layerB));
            EXPECT_EQ(fidA, fidB);
            EXPECT_EQ(layerA, layerB);
        }
        const GeometryPtr far = square(5000, 5000, 1);
        listed->search(far.get(), StoreCore::SpatialOperations_Disjoint, a, false);
        given->search(far.get(), StoreCore::SpatialOperations_Disjoint, b, false);
        EXPECT_EQ(asVector(a), asVector(b));
        EXPECT_EQ(b.size(), 301u);
    }
}

// Many pointers inserted (some twice) and removed in random rounds: after
// every round each pointer answers the IDs of its first live insertion, a
// removed one none, and the item order follows first insertions, with a
// pointer whose last entry went starting afresh.
TEST(GeometryRTree, RecordsFollowRoundsOfInsertsAndRemoves)
{
    std::mt19937 random(13u);
    std::vector<GeometryPtr> owned;
    for (int i = 0; i < 400; ++i)
        owned.push_back(square(i % 20 * 3.0, i / 20 * 3.0, 1.0));
    struct Expect {
        int entries = 0;
        int fid = -1;
        uint64_t serial = 0;
    };
    std::vector<Expect> expected(owned.size());
    uint64_t serial = 0;
    IndexPtr index = makeIndex();
    const GeometryPtr far = square(5000, 5000, 1);
    for (int round = 0; round < 6; ++round) {
        for (size_t i = 0; i < owned.size(); ++i) {
            if (random() % 3 != 0)
                continue;
            const int fid = round * 1000 + static_cast<int>(i);
            index->insert(owned[i].get(), fid, round);
            Expect& e = expected[i];
            if (e.entries++ == 0) {
                e.fid = fid;
                e.serial = serial++;
            }
        }
        for (size_t i = 0; i < owned.size(); ++i) {
            if (expected[i].entries == 0 || random() % 2 != 0)
                continue;
            index->remove(owned[i].get());
            --expected[i].entries;
        }
        std::vector<std::pair<uint64_t, const Geometry*>> order;
        for (size_t i = 0; i < owned.size(); ++i) {
            int fid = 0, layer = 0;
            const bool found = index->search(owned[i].get(), fid, layer);
            ASSERT_EQ(found, expected[i].entries > 0) << "round " << round << " item " << i;
            if (!found)
                continue;
            EXPECT_EQ(fid, expected[i].fid) << "round " << round << " item " << i;
            for (int k = 0; k < expected[i].entries; ++k)
                order.emplace_back(expected[i].serial, owned[i].get());
        }
        std::sort(order.begin(), order.end());
        Expected inOrder;
        for (const auto& item : order)
            inOrder.push_back(item.second);
        List out;
        index->search(far.get(), StoreCore::SpatialOperations_Disjoint, out, false);
        EXPECT_EQ(asVector(out), inOrder) << "round " << round;
    }
}

TEST(GeometryRTree, BulkLoadOfNoneOrOneItem)
{
    const GeometryPtr only = square(3, 4, 2);
    IndexPtr index = makeIndex();
    index->insert(only.get(), 1, 1);
    index->bulkLoad(std::vector<GeometryRTree::LoadItem>());
    List out;
    EXPECT_FALSE(index->search(out));
    EXPECT_FALSE(index->search(Envelope(-100, -100, 100, 100), out));
    EXPECT_FALSE(index->isOverlay());

    // Without IDs the item is on layer -1 and has no record to look up.
    List one;
    one.push_back(only.get());
    index->bulkLoad(one);
    EXPECT_TRUE(index->search(Envelope(4, 5, 4, 5), out));
    EXPECT_EQ(asVector(out), (Expected{only.get()}));
    EXPECT_TRUE(index->search(-1, out));
    int fid = 0, layer = 0;
    EXPECT_FALSE(index->search(only.get(), fid, layer));
    EXPECT_TRUE(index->isOverlay());
}

} // namespace
