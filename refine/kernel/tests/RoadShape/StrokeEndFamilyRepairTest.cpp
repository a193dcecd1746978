// The stroke-end family's removal choices, the name repair at the pseudo
// nodes a removal leaves, and the removal applied to the arc index, the
// topology and the face queues.

#include "RoadShape/StrokeEndFamily.h"

#include "RoadShapeTestSupport.h"

#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::RoadFixture;

typedef std::vector<TopoArc*> RepairArcs;

const StrokeEndVariant kRepairVariants[] = {StrokeEndVariant::BackShape, StrokeEndVariant::Mesh,
                                            StrokeEndVariant::SmallShape};

// A built fixture with its arc index (by name) and length cache.
struct IndexedRoads {
    RoadFixture f;
    TopologyArcFilter filter;
    RoadArcLengths lengths;
    void index()
    {
        filter.reset();
        filter.addTopoArc(f.topology()->getTopoArcs());
        filter.setIdentityWithNameID(true);
        filter.buildEntityArcInfo();
        lengths.clear();
        for (const TopoArc* arc : f.topology()->getTopoArcs())
            lengths[arc] = arc->getLineString()->getLength();
    }
    StrokeEndFamily family(StrokeEndVariant variant)
    {
        StrokeEndOwner owner;
        owner.topology = f.topology();
        owner.arcFilter = &filter;
        owner.arcLengths = &lengths;
        return StrokeEndFamily(variant, owner);
    }
};

TopologyArcFilter::TopoArcVector repairListOf(const RepairArcs& arcs)
{
    TopologyArcFilter::TopoArcVector list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    return list;
}

std::vector<int> nameIdsOf(const RepairArcs& arcs)
{
    std::vector<int> names;
    for (const TopoArc* arc : arcs)
        names.push_back(arc->getNameID());
    return names;
}

// Whether the index holds exactly the topology's arcs, each once under its
// own name and layer.
testing::AssertionResult indexMatchesTopology(const TopologyArcFilter& filter, Algorithm::Topology& topology)
{
    std::multiset<const TopoArc*> held(filter.getTopoArcs().begin(), filter.getTopoArcs().end());
    std::multiset<const TopoArc*> live(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    if (held != live)
        return testing::AssertionFailure() << "the index holds " << held.size() << " arcs, the topology "
                                           << live.size();
    std::multiset<const TopoArc*> filed;
    for (std::uint64_t i = 0; i < filter.getEntityCount(); ++i) {
        int name = -1;
        int layer = -1;
        TopologyArcFilter::TopoArcVector arcs;
        filter.getEntityInfo(i, name, layer, arcs);
        for (const TopoArc* arc : arcs) {
            if (arc->getNameID() != name || arc->getLayerID() != layer)
                return testing::AssertionFailure() << "an arc named " << arc->getNameID() << " is filed under "
                                                   << name;
            filed.insert(arc);
        }
    }
    if (filed != live)
        return testing::AssertionFailure() << "the entities hold " << filed.size() << " arcs";
    return testing::AssertionSuccess();
}

struct RepairCase {
    const char* name;
    // Adds the roads; the arcs whose names are checked go to kept, the arcs
    // removed to removed.
    std::function<void(RoadFixture&, RepairArcs& kept, RepairArcs& removed)> build;
    std::vector<int> chainNames; // BackShape and SmallShape
    std::vector<int> meshNames;
};

TEST(StrokeEndFamilyRepairTest, NamesAtTheNodesARemovalLeavesWithTwoArcs)
{
    const RepairCase cases[] = {
        {"side road at a junction of roads 3 (longer) and 8",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept = f.chain({{-30, 0}, {-15, 0}, {0, 0}}, 3);
             kept.push_back(f.road({{0, 0}, {10, 0}}, 8));
             kept.push_back(f.road({{10, 0}, {10, 10}}, 8));
             kept.push_back(f.road({{10, 0}, {20, 0}}, 9));
             removed.push_back(f.road({{0, 0}, {0, 10}}, 5));
         },
         {3, 3, 3, 8, 9},
         {3, 3, 3, 3, 9}},
        {"equal lengths: the smaller name",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept.push_back(f.road({{0, 0}, {20, 0}}, 8));
             kept.push_back(f.road({{-20, 0}, {0, 0}}, 4));
             removed.push_back(f.road({{0, 0}, {0, 10}}, 5));
         },
         {4, 4},
         {4, 4}},
        {"the removed road's name is avoided while the chain has another",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept.push_back(f.road({{-30, 0}, {0, 0}}, 5));
             kept.push_back(f.road({{0, 0}, {10, 0}}, 3));
             removed.push_back(f.road({{0, 0}, {0, 10}}, 5));
         },
         {3, 3},
         {3, 3}},
        {"every chain name cut: all are candidates",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept.push_back(f.road({{-30, 0}, {0, 0}}, 5));
             kept.push_back(f.road({{0, 0}, {10, 0}}, 3));
             removed.push_back(f.road({{0, 0}, {0, 10}}, 5));
             removed.push_back(f.road({{0, 0}, {0, -10}}, 3));
         },
         {5, 5},
         {5, 5}},
        {"nodes left with three arcs and with one",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept.push_back(f.road({{-10, 0}, {0, 0}}, 1));
             kept.push_back(f.road({{0, 0}, {10, 0}}, 2));
             kept.push_back(f.road({{0, 0}, {0, 10}}, 3));
             removed.push_back(f.road({{0, 0}, {0, -10}}, 4));
             kept.push_back(f.road({{20, 0}, {30, 0}}, 6));
             removed.push_back(f.road({{30, 0}, {40, 0}}, 7));
         },
         {1, 2, 3, 6},
         {1, 2, 3, 6}},
        // Mesh: unnamed arcs are no road; they take the chain's name only
        // where they lie on it. The chain classes take the longest road,
        // and all unnamed arcs count as one.
        {"an unnamed arm at a junction",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept.push_back(f.road({{-30, 0}, {0, 0}}, -1));
             kept.push_back(f.road({{0, 0}, {10, 0}}, 3));
             kept.push_back(f.road({{100, 0}, {110, 0}}, -1));
             kept.push_back(f.road({{200, 0}, {210, 0}}, 3));
             removed.push_back(f.road({{0, 0}, {0, 10}}, 5));
         },
         {-1, -1, -1, 3},
         {3, 3, -1, 3}},
        {"a chain closing into a ring",
         [](RoadFixture& f, RepairArcs& kept, RepairArcs& removed) {
             kept = f.chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 3);
             kept.push_back(f.road({{0, 10}, {0, 0}}, 8));
             removed.push_back(f.road({{0, 0}, {-10, 0}}, 5));
         },
         {3, 3, 3, 3},
         {3, 3, 3, 3}},
    };
    for (const RepairCase& c : cases) {
        for (StrokeEndVariant variant : kRepairVariants) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(variant));
            IndexedRoads roads;
            RepairArcs kept;
            RepairArcs removed;
            c.build(roads.f, kept, removed);
            roads.f.build();
            roads.index();
            // As the removal applies it: the removed arcs leave the index first.
            roads.filter.updateRemoveArc(repairListOf(removed));
            const RoadArcSet removal(removed.begin(), removed.end());
            StrokeEndFamily::ArcList sources, clones;
            if (variant == StrokeEndVariant::SmallShape)
                roads.family(variant).changeNameIDAfterRemoveArc(removal);
            else
                roads.family(variant).changeNameIDAfterRemoveArc(removal, sources, clones, false);
            EXPECT_TRUE(sources.empty());
            EXPECT_TRUE(clones.empty());
            EXPECT_EQ(nameIdsOf(kept), variant == StrokeEndVariant::Mesh ? c.meshNames : c.chainNames);
        }
    }
}

// Road 3 (50 long) and 8a meet at (0, 0), 8b and road 5 (80 long) at
// (50, 0); road 8 (8a at x 0..10, 8b at x 40..50) is parted by road 6;
// the side roads 7 and 9 go.
struct TwoChains {
    IndexedRoads roads;
    TopoArc* three;
    TopoArc* eightA;
    TopoArc* eightB;
    TopoArc* five;
    // Road 7's (1 long), filed under road 8 too through its shared names.
    TopoArc* sharing;
    RoadArcSet removal;
    TwoChains()
    {
        RoadFixture& f = roads.f;
        three = f.road({{-50, 0}, {0, 0}}, 3);
        eightA = f.road({{0, 0}, {10, 0}}, 8);
        f.road({{10, 0}, {20, 0}}, 6);
        f.road({{10, 0}, {10, 10}}, 6);
        f.road({{30, 0}, {40, 0}}, 6);
        f.road({{40, 0}, {40, 10}}, 6);
        eightB = f.road({{40, 0}, {50, 0}}, 8);
        five = f.road({{50, 0}, {130, 0}}, 5);
        removal = {f.road({{0, 0}, {0, 10}}, 7), f.road({{50, 0}, {50, 10}}, 9)};
        sharing = f.road({{200, 0}, {201, 0}}, 7);
        f.build();
        sharing->getSharedNameIDs().push_back(1);
        sharing->getSharedNameIDs().push_back(8);
        roads.index();
        roads.filter.updateRemoveArc(repairListOf(RepairArcs(removal.begin(), removal.end())));
    }
};

TEST(StrokeEndFamilyRepairTest, DeferredRepairHandsOutOneCloneAnArcWithTheLaterName)
{
    // Mesh: the west chain joins road 8 into road 3 (50 against 21), the
    // east one the joined road (71) into road 5 (80), in whichever order
    // they are met: every arc of roads 3 and 8 takes 5, so both new pseudo
    // nodes join arcs of one name.
    {
        TwoChains t;
        StrokeEndFamily::ArcList sources, clones;
        t.roads.family(StrokeEndVariant::Mesh).changeNameIDAfterRemoveArc(t.removal, sources, clones, true);
        EXPECT_EQ(RepairArcs(sources.begin(), sources.end()), (RepairArcs{t.three, t.eightA, t.eightB}));
        ASSERT_EQ(clones.size(), 3u);
        for (TopoArc*& clone : clones) {
            EXPECT_EQ(clone->getNameID(), 5);
            TopoArc::destroyArc(clone);
        }
        EXPECT_EQ(nameIdsOf({t.three, t.eightA, t.eightB, t.five}), (std::vector<int>{3, 8, 8, 5}));
        // In place alike; the arc filed under road 8 through its shared
        // names keeps its own name.
        TwoChains inPlace;
        inPlace.roads.family(StrokeEndVariant::Mesh).changeNameIDAfterRemoveArc(inPlace.removal, sources, clones,
                                                                                 false);
        EXPECT_EQ(nameIdsOf({inPlace.three, inPlace.eightA, inPlace.eightB, inPlace.five, inPlace.sharing}),
                  (std::vector<int>{5, 5, 5, 5, 7}));
    }
    // The chains themselves: every arc of a chain not of one name yet is
    // handed out, in creation order.
    {
        TwoChains t;
        StrokeEndFamily::ArcList sources, clones;
        t.roads.family(StrokeEndVariant::BackShape).changeNameIDAfterRemoveArc(t.removal, sources, clones, true);
        EXPECT_EQ(RepairArcs(sources.begin(), sources.end()), (RepairArcs{t.three, t.eightA, t.eightB, t.five}));
        EXPECT_EQ(nameIdsOf(RepairArcs(clones.begin(), clones.end())), (std::vector<int>{3, 3, 5, 5}));
        for (TopoArc*& clone : clones)
            TopoArc::destroyArc(clone);
        EXPECT_EQ(t.eightA->getNameID(), 8);
    }
}

// Junction J1 (0, 0) of road 1 and a (road 4, to M (10, 0)), b (road 6)
// from M to junction J2 (20, 0) with roads 2 east and north.
struct DangleSpokes {
    RoadFixture f;
    TopoArc* a;
    TopoArc* b;
    TopoArc* east;
    DangleSpokes()
    {
        f.road({{-10, 0}, {0, 0}}, 1);
        f.road({{0, 0}, {0, -10}}, 1);
        a = f.road({{0, 0}, {10, 0}}, 4);
        b = f.road({{10, 0}, {20, 0}}, 6);
        east = f.road({{20, 0}, {30, 0}}, 2);
        f.road({{20, 0}, {20, 10}}, 2);
        f.build();
    }
};

TEST(StrokeEndFamilyRepairTest, DanglesByVariant)
{
    DangleSpokes d;
    StrokeEndOwner owner;
    owner.topology = d.f.topology();
    const StrokeEndFamily back(StrokeEndVariant::BackShape, owner);
    const StrokeEndFamily small(StrokeEndVariant::SmallShape, owner);
    // M is left bare: a dangle only where fewer than two arcs are left.
    EXPECT_TRUE(back.hasDangleRemoveArcs({d.a, d.b}, {}));
    EXPECT_FALSE(small.hasDangleRemoveArcs({d.a, d.b}, {}));
    // J2 keeps one arc once the removal set takes road 2 east.
    EXPECT_TRUE(small.hasDangleRemoveArcs({d.a, d.b}, {d.east}));
    // a alone leaves M with b: one arc.
    EXPECT_TRUE(small.hasDangleRemoveArcs({d.a}, {}));
    EXPECT_FALSE(back.hasDangleRemoveArcs({}, {}));
    EXPECT_FALSE(small.hasDangleRemoveArcs({}, {d.a}));
}

// Spur a (road 4, 10 long) and spur b1-b2 (road 6, 25 long through a
// pseudo node) at the junction (0, 0) of road 1; road 4 has a 30 m arc
// far away when withMore.
struct Spurs {
    IndexedRoads roads;
    TopoArc* a;
    TopoArc* b1;
    TopoArc* b2;
    explicit Spurs(bool withMore = false)
    {
        RoadFixture& f = roads.f;
        f.road({{-10, 0}, {0, 0}}, 1);
        f.road({{0, 0}, {0, -10}}, 1);
        a = f.road({{0, 0}, {0, 10}}, 4);
        b1 = f.road({{0, 0}, {15, 0}}, 6);
        b2 = f.road({{15, 0}, {25, 0}}, 6);
        if (withMore)
            f.road({{100, 0}, {130, 0}}, 4);
        f.build();
        roads.index();
    }
};

TEST(StrokeEndFamilyRepairTest, ChainAndNamedGroupChoices)
{
    for (StrokeEndVariant variant : {StrokeEndVariant::BackShape, StrokeEndVariant::Mesh}) {
        SCOPED_TRACE(static_cast<int>(variant));
        Spurs s;
        // Both roads would vanish: the longer group, in either order.
        for (const RepairArcs& candidates : {RepairArcs{s.a, s.b1}, RepairArcs{s.b1, s.a}}) {
            RoadArcSet removal;
            s.roads.family(variant).dealPossibleDangle(candidates, removal);
            EXPECT_EQ(removal, (RoadArcSet{s.b1, s.b2}));
        }
        RoadArcSet removal;
        s.roads.family(variant).dealPossibleDangle({s.a}, removal);
        EXPECT_EQ(removal, RoadArcSet{s.a});
        removal.clear();
        s.roads.family(variant).dealPossibleDangle({}, removal);
        EXPECT_TRUE(removal.empty());
    }

    // Named groups: road 4 is a alone, road 6 is b1 and b2; with withMore
    // road 4 keeps 30 m beyond a.
    enum class Pick { None, A, B };
    struct NamedCase {
        const char* name;
        RoadNameSet skip, names;
        bool withMore;
        bool onlyFourMapped;
        Pick back, small;
    };
    const NamedCase cases[] = {
        {"one name left: the candidates' chains", {4}, {4, 6}, false, false, Pick::A, Pick::A},
        {"two names: the longer of two vanishing roads", {}, {4, 6}, false, false, Pick::B, Pick::B},
        {"every name skipped", {4, 6}, {4, 6}, false, false, Pick::None, Pick::None},
        // The empty group of name 9 leaves nothing of its road: it wins by
        // remainder, unless the map holds one name only (SmallShape).
        {"a name the map lacks", {}, {4, 9}, true, true, Pick::None, Pick::A},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Spurs s(c.withMore);
        StrokeEndFamily::ArcsByName groups = {{4, {s.a}}};
        if (!c.onlyFourMapped)
            groups[6] = {s.b1, s.b2};
        const auto expected = [&s](Pick pick) {
            return pick == Pick::A ? RoadArcSet{s.a} : pick == Pick::B ? RoadArcSet{s.b1, s.b2} : RoadArcSet();
        };
        RoadArcSet back, small;
        s.roads.family(StrokeEndVariant::BackShape).dealNoDangle(groups, c.skip, c.names, {s.a}, back);
        s.roads.family(StrokeEndVariant::SmallShape).dealNoDangle(groups, c.skip, c.names, {s.a}, small);
        EXPECT_EQ(back, expected(c.back));
        EXPECT_EQ(small, expected(c.small));
    }
}

TEST(StrokeEndFamilyRepairTest, TheLongestRoadNamesTheChain)
{
    Spurs s(true);
    const StrokeEndFamily family = s.roads.family(StrokeEndVariant::BackShape);
    EXPECT_EQ(family.selectNameID({}), -1);
    // One name is taken as it is, known to the index or not.
    EXPECT_EQ(family.selectNameID({42}), 42);
    // Road 4: 40, road 6: 25, road 1: 20.
    EXPECT_EQ(family.selectNameID({1, 4, 6}), 4);
    EXPECT_EQ(family.selectNameID({1, 6}), 6);
    s.roads.lengths[s.a] = 0;
    s.roads.lengths.erase(s.b2);
    // 30 against 15: still 4; and 1 against 6 at 20 apiece: the smaller.
    EXPECT_EQ(family.selectNameID({4, 6}), 4);
    s.roads.lengths[s.b1] = 20;
    EXPECT_EQ(family.selectNameID({6, 1}), 1);
}

// A strip of faces 10 high, of widths 10, 20, 30 and 15 (areas 100, 200,
// 300, 150), parted by roads 7, 8 and 9 inside an outline of road 1.
struct WideStrip {
    IndexedRoads roads;
    TopoArc* seven;
    WideStrip()
    {
        RoadFixture& f = roads.f;
        f.chain({{0, 0}, {10, 0}, {30, 0}, {60, 0}, {75, 0}, {75, 10}, {60, 10}, {30, 10}, {10, 10}, {0, 10}, {0, 0}},
                1);
        seven = f.road({{10, 0}, {10, 10}}, 7);
        f.road({{30, 0}, {30, 10}}, 8);
        f.road({{60, 0}, {60, 10}}, 9);
        f.build();
        roads.index();
    }
    NetPolygon* face(double x) { return roads.f.faceAt(x, 5); }
};

TEST(StrokeEndFamilyRepairTest, TheQueuesFollowARemovalInVisitingOrder)
{
    {
        WideStrip s;
        NetPolygon* a = s.face(5);
        NetPolygon* b = s.face(20);
        NetPolygon* c = s.face(45);
        NetPolygon* d = s.face(70);
        RoadAreaQueue queue;
        for (NetPolygon* face : s.roads.f.topology()->getNetPolygons())
            queue.push(face, face->getAera());
        ASSERT_EQ(queue.entries(), (std::vector<RoadAreaQueue::Entry>{{a, 100}, {d, 150}, {b, 200}, {c, 300}}));
        s.roads.family(StrokeEndVariant::SmallShape).updateTopology({s.seven}, queue);
        NetPolygon* merged = s.face(5);
        ASSERT_NE(merged, nullptr);
        // The merged face equals C in area and came later: it waits behind C.
        EXPECT_EQ(queue.entries(), (std::vector<RoadAreaQueue::Entry>{{d, 150}, {c, 300}, {merged, 300}}));
        EXPECT_TRUE(indexMatchesTopology(s.roads.filter, *s.roads.f.topology()));
        EXPECT_TRUE(RoadShapeTest::consistent(s.roads.f.topology()));
    }
    {
        WideStrip s;
        RoadMeshQueue queue;
        for (NetPolygon* face : s.roads.f.topology()->getNetPolygons())
            queue.push(face, cacRoadMeshOrderKey(face, &s.roads.lengths));
        std::vector<NetPolygon*> order;
        for (const RoadMeshQueue::Entry& entry : queue.entries())
            order.push_back(entry.first);
        ASSERT_EQ(order, (std::vector<NetPolygon*>{s.face(5), s.face(70), s.face(20), s.face(45)}));
        NetPolygon* c = s.face(45);
        s.roads.family(StrokeEndVariant::Mesh).updateTopology({s.seven}, queue);
        NetPolygon* merged = s.face(5);
        // 80 / 300 like C; of equal density the greater minimum x first.
        const std::vector<RoadMeshQueue::Entry> entries = queue.entries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].first, s.face(70));
        EXPECT_EQ(entries[1].first, c);
        EXPECT_EQ(entries[2].first, merged);
        EXPECT_EQ(entries[2].second.density, roadMeshDensity(80, 300));
        EXPECT_EQ(entries[2].second.minX, 0);
        EXPECT_TRUE(indexMatchesTopology(s.roads.filter, *s.roads.f.topology()));
    }
}

TEST(StrokeEndFamilyRepairTest, RenamedArcsAreFiledAgainWithTheirListsUnchanged)
{
    for (StrokeEndVariant variant : kRepairVariants) {
        SCOPED_TRACE(static_cast<int>(variant));
        IndexedRoads roads;
        RoadFixture& f = roads.f;
        TopoArc* three = f.road({{-30, 0}, {0, 0}}, 3);
        TopoArc* eight = f.road({{0, 0}, {10, 0}}, 8);
        TopoArc* side = f.road({{0, 0}, {0, 10}}, 5);
        f.build();
        for (TopoArc* arc : {three, eight}) {
            arc->getCommonFIDs().push_back(1);
            arc->getCommonFIDs().push_back(40);
            arc->getLinkFIDs().push_back(1);
            arc->getLinkFIDs().push_back(41);
        }
        roads.index();
        RoadAreaQueue queue;
        // Once the side road is out, the arcs renamed are all the index holds
        // (the chain variants) or one of two (Mesh): filed again either way.
        roads.family(variant).updateTopology({side}, queue);
        EXPECT_EQ(f.arcCount(), 2u);
        EXPECT_EQ(nameIdsOf({three, eight}), (std::vector<int>{3, 3}));
        EXPECT_TRUE(indexMatchesTopology(roads.filter, *f.topology()));
        for (TopoArc* arc : {three, eight}) {
            EXPECT_EQ(std::vector<int>(arc->getCommonFIDs().begin(), arc->getCommonFIDs().end()),
                      (std::vector<int>{1, 40}));
            EXPECT_EQ(std::vector<int>(arc->getLinkFIDs().begin(), arc->getLinkFIDs().end()),
                      (std::vector<int>{1, 41}));
        }
        // An empty set changes nothing.
        roads.family(variant).updateTopology({}, queue);
        EXPECT_EQ(f.arcCount(), 2u);
    }
}

TEST(StrokeEndFamilyRepairTest, FaceQueueOrderAndUpdates)
{
    WideStrip s;
    NetPolygon* a = s.face(5);
    NetPolygon* b = s.face(20);
    NetPolygon* c = s.face(45);
    RoadAreaQueue queue;
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_TRUE(queue.push(b, 7));
    EXPECT_TRUE(queue.push(a, 7));
    EXPECT_FALSE(queue.push(a, 1));
    EXPECT_FALSE(queue.push(nullptr, 1));
    EXPECT_TRUE(queue.push(c, 3));
    // The created faces of an update skip a null entry, not the rest.
    Algorithm::TopoUpdateInfo info;
    info.removedNetPolygons->push_back(b);
    info.addedNetPolygons->push_back(nullptr);
    info.addedNetPolygons->push_back(b);
    queue.followUpdate(info, [](const NetPolygon*) { return 7.0; });
    double area = 0;
    EXPECT_EQ(queue.pop(&area), c);
    EXPECT_EQ(area, 3);
    EXPECT_EQ(queue.pop(), a);
    EXPECT_EQ(queue.pop(), b);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.erase(a));

    // Mesh order: densest, then greater minimum x, then greater minimum y.
    RoadMeshQueue meshes;
    meshes.push(a, {0.2, 5, 5});
    meshes.push(b, {0.2, 5, 9});
    meshes.push(c, {0.2, 8, 0});
    meshes.push(s.face(70), {0.3, 0, 0});
    std::vector<NetPolygon*> order;
    while (!meshes.empty())
        order.push_back(meshes.pop());
    EXPECT_EQ(order, (std::vector<NetPolygon*>{s.face(70), c, b, a}));
}

TEST(StrokeEndFamilyRepairTest, MeshDensityIsTruncatedInDouble)
{
    EXPECT_EQ(roadMeshDensity(1, 3), 0.3333333);
    EXPECT_EQ(roadMeshDensity(4, 1), 4);
    // A sliver's quotient is beyond any 64-bit integer.
    EXPECT_DOUBLE_EQ(roadMeshDensity(1e6, 1e-12), 1e18);
    // No area: the least dense of all.
    EXPECT_EQ(roadMeshDensity(5, 0), -HUGE_VAL);
    EXPECT_EQ(roadMeshDensity(5, -2), -HUGE_VAL);
    EXPECT_EQ(roadMeshDensity(NAN, 2), -HUGE_VAL);
    EXPECT_EQ(cacRoadMeshOrderKey(nullptr, nullptr).density, -HUGE_VAL);

    WideStrip s;
    // By the cache, an arc it lacks counting 0; without it by the lines.
    NetPolygon* a = s.face(5);
    EXPECT_EQ(cacRoadMeshOrderKey(a, nullptr).density, 0.4);
    s.roads.lengths.erase(s.seven);
    EXPECT_EQ(cacRoadMeshOrderKey(a, &s.roads.lengths).density, 0.3);
    EXPECT_EQ(cacRoadMeshOrderKey(a, nullptr).minY, 0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
