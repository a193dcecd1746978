#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdint>
#include <set>
#include <vector>

using namespace Vel::Algorithm;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

LineString* segment(double x0, double y0, double x1, double y1)
{
    GeoVectorT<Point> points;
    points.push_back(Point(x0, y0));
    points.push_back(Point(x1, y1));
    return GeometryFactory::createLineString(std::move(points));
}

// The sanitizer build never hands a freed slot out again while its pool
// lives, so that a stale pointer reads poisoned memory; the other builds
// reuse it at once.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlotsReused = false;
#else
constexpr bool kSlotsReused = true;
#endif

} // namespace

// A freed slot serves the next object of its size at once, slots of one
// size never serve another, and more objects than a block holds take new
// blocks, all handed back when the pool goes (the sanitizers see a leak or a
// slot handed out twice).
TEST(TopoEntityPool, SlotsAreReusedBySizeAndBlocksGrowOnDemand)
{
    TopoEntityPool pool;
    void* first = pool.allocate(100);
    void* other = pool.allocate(40);
    EXPECT_EQ(pool.blockCount(), 2u);
    TopoEntityPool::release(first);
    void* again = pool.allocate(100);
    EXPECT_EQ(again == first, kSlotsReused);
    // 97..104 bytes share the slot size of 100.
    TopoEntityPool::release(again);
    void* smaller = pool.allocate(97);
    EXPECT_EQ(smaller == again, kSlotsReused);
    TopoEntityPool::release(other);
    void* next = pool.allocate(100);
    EXPECT_NE(next, other);
    TopoEntityPool::release(next);
    TopoEntityPool::release(smaller);

    std::vector<void*> many;
    std::set<void*> distinct;
    for (int i = 0; i < 2000; ++i) {
        many.push_back(pool.allocate(160));
        distinct.insert(many.back());
        static_cast<char*>(many.back())[159] = 1;
    }
    EXPECT_EQ(distinct.size(), many.size());
    EXPECT_GT(pool.blockCount(), 4u);
    for (void* room : many)
        TopoEntityPool::release(room);
    // Too large for a slot: heap room, freed the same way.
    void* large = pool.allocate(TopoEntityPool::kLargestSlot + 1);
    TopoEntityPool::release(large);
    TopoEntityPool::release(nullptr);
}

// Sizes that round up to one slot size share its slots and no others do; a
// slot of kLargestSlot bytes (its leading word included) is the largest
// pooled, and the sizes beyond the pool's count of size classes get heap
// room while the earlier sizes stay pooled.
TEST(TopoEntityPool, EachSizeFindsTheClassOfItsSlotSize)
{
    const struct {
        std::size_t first;
        std::size_t second;
        bool shared;
    } pairs[] = {
        {0, 1, true}, {1, 8, true}, {8, 9, false}, {9, 16, true}, {16, 8, false}, {1009, 1016, true}, {1016, 1008, false},
    };
    for (const auto& pair : pairs) {
        TopoEntityPool pool;
        void* first = pool.allocate(pair.first);
        TopoEntityPool::release(first);
        void* second = pool.allocate(pair.second);
        EXPECT_EQ(second == first, pair.shared && kSlotsReused) << pair.first << " then " << pair.second;
        EXPECT_TRUE(pool.owns(second)) << pair.second;
        TopoEntityPool::release(second);
    }

    const struct {
        std::size_t size;
        bool pooled;
    } sizes[] = {
        {TopoEntityPool::kLargestSlot - 8, true}, {TopoEntityPool::kLargestSlot - 7, false}, {8, true}, {16, true},
        {24, true}, {32, false}, {TopoEntityPool::kLargestSlot - 12, true}, {8, true},
    };
    TopoEntityPool pool;
    std::vector<void*> objects;
    for (const auto& size : sizes) {
        objects.push_back(pool.allocate(size.size));
        EXPECT_EQ(pool.owns(objects.back()), size.pooled) << size.size;
        static_cast<char*>(objects.back())[size.size - 1] = 1;
    }
    for (void* object : objects)
        TopoEntityPool::release(object);
}

// A large pool goes on in blocks mapped on their own: every slot of them is
// distinct and writable to its last byte, freed slots are reused (but in the
// sanitizer build), and the entities left in a mapped block when the pool
// goes keep it until the last of them is freed (a block unmapped early, or
// one cut past its end, faults here or in the sanitizer build).
TEST(TopoEntityPool, LargePoolsGoOnInMappedBlocks)
{
    std::vector<TopoArc*> survivors;
    {
        TopoEntityPool pool;
        std::vector<char*> many;
        std::set<char*> distinct;
        // Enough 64-byte slots to fill the heap blocks and two mapped ones.
        for (int i = 0; i < 120000; ++i) {
            many.push_back(static_cast<char*>(pool.allocate(56)));
            distinct.insert(many.back());
            many.back()[0] = 1;
            many.back()[55] = 2;
        }
        EXPECT_EQ(distinct.size(), many.size());
        EXPECT_GE(pool.mappedBlockCount(), 2u);
        EXPECT_LT(pool.mappedBlockCount(), pool.blockCount());
        for (std::size_t i = 0; i < many.size(); i += 3)
            TopoEntityPool::release(many[i]);
        const std::size_t lastFreed = many.size() - 1 - (many.size() - 1) % 3;
        char* again = static_cast<char*>(pool.allocate(56));
        EXPECT_EQ(again == many[lastFreed], kSlotsReused);
        for (std::size_t i = 0; i < many.size(); ++i)
            if (i % 3 != 0)
                TopoEntityPool::release(many[i]);
        TopoEntityPool::release(again);
        for (int i = 0; i < 50000; ++i)
            survivors.push_back(new (pool) TopoArc(segment(i, 0, i, 1), true));
        EXPECT_GE(pool.mappedBlockCount(), 3u);
    }
    for (TopoArc* arc : survivors) {
        EXPECT_EQ(arc->getPointsCount(), 2u);
        delete arc;
    }
}

// The mapped blocks of a pool that is gone serve the next pool, except a
// block that an entity outliving its pool still holds: that one is kept
// only once the entity goes.
TEST(TopoEntityPool, MappedBlocksOfAGonePoolServeTheNextPoolOnceFree)
{
    const std::uintptr_t kBlock = std::uintptr_t(2) << 20;
    auto blockOf = [](const void* object) { return reinterpret_cast<std::uintptr_t>(object) / kBlock; };
    // Enough 64-byte slots to fill the heap blocks and several mapped ones.
    const int kObjects = 200000;
    std::set<std::uintptr_t> firstBlocks;
    char* survivor = nullptr;
    std::size_t firstMapped = 0;
    const std::size_t sparesBefore = TopoEntityPool::spareMappedBlockCount();
    {
        TopoEntityPool pool;
        std::vector<char*> objects;
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(static_cast<char*>(pool.allocate(56)));
        firstMapped = pool.mappedBlockCount();
        ASSERT_GE(firstMapped, 3u);
        // The newest object lies in the newest mapped block; it outlives
        // the pool.
        survivor = objects.back();
        objects.pop_back();
        for (char* object : objects) {
            firstBlocks.insert(blockOf(object));
            TopoEntityPool::release(object);
        }
        std::fill(survivor, survivor + 56, 'k');
    }
    // The pool took kept blocks before it mapped any, and kept its own
    // free ones when it went, up to the store's 64.
    const std::size_t sparesAfter = TopoEntityPool::spareMappedBlockCount();
    EXPECT_EQ(sparesAfter, std::min<std::size_t>(sparesBefore - std::min(sparesBefore, firstMapped) + firstMapped - 1, 64));
    {
        TopoEntityPool pool;
        std::vector<char*> objects;
        bool reused = false;
        for (int i = 0; i < kObjects; ++i) {
            char* object = static_cast<char*>(pool.allocate(56));
            objects.push_back(object);
            EXPECT_NE(blockOf(object), blockOf(survivor));
            reused = reused || firstBlocks.count(blockOf(object)) != 0;
            std::fill(object, object + 56, 'n');
        }
        // The blocks kept last, the first pool's, are taken first.
        if (sparesAfter > 0) {
            EXPECT_TRUE(reused);
        }
        EXPECT_EQ(std::count(survivor, survivor + 56, 'k'), 56);
        for (char* object : objects)
            TopoEntityPool::release(object);
    }
    // The survivor's block is free with it, and kept (unless the store is
    // full).
    const std::size_t sparesBeforeLast = TopoEntityPool::spareMappedBlockCount();
    TopoEntityPool::release(survivor);
    EXPECT_EQ(TopoEntityPool::spareMappedBlockCount(), std::min<std::size_t>(sparesBeforeLast + 1, 64));
}

// The heap blocks of a small pool that is gone serve the next pool: one
// that makes the same objects gets the same slots. A block that an entity
// outliving its pool still holds is kept only once the entity goes. The
// store keeps at most the 32 blocks a pool takes from the heap, and none
// of a pool that went on to mapped blocks.
TEST(TopoEntityPool, HeapBlocksOfAGonePoolServeTheNextPool)
{
    const std::size_t kKept = 32;
    const int kObjects = 3000;
    auto fill = [](TopoEntityPool& pool, int count, char mark) {
        std::vector<char*> objects;
        for (int i = 0; i < count; ++i) {
            objects.push_back(static_cast<char*>(pool.allocate(100)));
            std::fill(objects.back(), objects.back() + 100, mark);
        }
        return objects;
    };
    std::size_t firstBlocks = 0;
    std::vector<char*> firstSlots;
    const std::size_t sparesBefore = TopoEntityPool::spareHeapBlockCount();
    {
        TopoEntityPool pool;
        firstSlots = fill(pool, kObjects, 'f');
        firstBlocks = pool.blockCount();
        ASSERT_GE(firstBlocks, 3u);
        ASSERT_EQ(pool.mappedBlockCount(), 0u);
        for (char* object : firstSlots)
            TopoEntityPool::release(object);
    }
    // The pool took kept blocks before it asked the heap for any, and kept
    // its blocks when it went.
    EXPECT_EQ(TopoEntityPool::spareHeapBlockCount(),
              std::min(sparesBefore - std::min(sparesBefore, firstBlocks) + firstBlocks, kKept));
    char* survivor = nullptr;
    {
        TopoEntityPool pool;
        std::vector<char*> objects = fill(pool, kObjects, 'n');
        EXPECT_EQ(std::set<char*>(objects.begin(), objects.end()),
                  std::set<char*>(firstSlots.begin(), firstSlots.end()));
        survivor = objects.back();
        objects.pop_back();
        for (char* object : objects)
            TopoEntityPool::release(object);
    }
    // All but the survivor's block.
    const std::size_t sparesBeforeLast = TopoEntityPool::spareHeapBlockCount();
    EXPECT_EQ(sparesBeforeLast, std::min(sparesBefore - std::min(sparesBefore, firstBlocks) + firstBlocks - 1, kKept));
    EXPECT_EQ(std::count(survivor, survivor + 100, 'n'), 100);
    TopoEntityPool::release(survivor);
    EXPECT_EQ(TopoEntityPool::spareHeapBlockCount(), std::min(sparesBeforeLast + 1, kKept));

    // Two pools of more heap blocks between them than the store keeps.
    {
        TopoEntityPool first;
        TopoEntityPool second;
        for (TopoEntityPool* pool : {&first, &second})
            for (char* object : fill(*pool, 20 * 600, 'm'))
                TopoEntityPool::release(object);
        ASSERT_GT(first.blockCount() + second.blockCount(), kKept);
    }
    EXPECT_EQ(TopoEntityPool::spareHeapBlockCount(), kKept);

    // A pool that goes on to mapped blocks takes the kept blocks first, and
    // its heap blocks go back to the heap.
    {
        TopoEntityPool large;
        for (char* object : fill(large, 120000, 'l'))
            TopoEntityPool::release(object);
        ASSERT_GT(large.mappedBlockCount(), 0u);
        EXPECT_EQ(TopoEntityPool::spareHeapBlockCount(), 0u);
    }
    EXPECT_EQ(TopoEntityPool::spareHeapBlockCount(), 0u);
}

// Arcs and nodes, pooled or not, derived nodes too, are freed by delete;
// those still alive when their pool goes keep their memory until deleted.
TEST(TopoEntityPool, EntitiesOutliveTheirPool)
{
    std::vector<TopoArc*> arcs;
    std::vector<TopoNode*> nodes;
    {
        TopoEntityPool pool;
        for (int i = 0; i < 600; ++i) {
            arcs.push_back(new (pool) TopoArc(segment(i, 0, i, 1), true));
            nodes.push_back(i % 2 == 0 ? new (pool) TopoNode(Point(i, 0), i) : new (pool) SimpleTopoNode());
        }
        arcs.push_back(new TopoArc(segment(-1, 0, -1, 1), true));
        nodes.push_back(new SimpleTopoNode());
        // Half go while the pool lives, the rest after it.
        for (std::size_t i = 0; i < arcs.size(); i += 2) {
            delete arcs[i];
            arcs[i] = nullptr;
            delete nodes[i];
            nodes[i] = nullptr;
        }
        for (int i = 0; i < 100; ++i)
            arcs.push_back(new (pool) TopoArc(segment(i, 2, i, 3), true));
    }
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr)
            continue;
        EXPECT_EQ(arcs[i]->getPointsCount(), 2u);
        delete arcs[i];
    }
    for (TopoNode* node : nodes)
        delete node;
}

// An arc taken out of a built topology without being deleted stays whole
// after the topology is gone.
TEST(TopoEntityPool, ArcTakenFromATopologyOutlivesIt)
{
    TopoArc* kept = nullptr;
    {
        Topology topology;
        // Two crossing squares: the build splits both rings into pooled pieces.
        const double rings[2][10] = {{0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, {5, 5, 15, 5, 15, 15, 5, 15, 5, 5}};
        for (const auto& ring : rings) {
            GeoVectorT<Point> points;
            for (int i = 0; i < 10; i += 2)
                points.push_back(Point(ring[i], ring[i + 1]));
            topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, -1, 1, 0, -1);
        }
        topology.dealNodeArcTopology(0x3FF);
        ASSERT_EQ(topology.getNetPolygonsSize(), 3u);
        kept = topology.getTopoArcs()[0];
        ASSERT_TRUE(topology.remove_delete_Arc(kept, true, false));
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_GE(kept->getPointsCount(), 2u);
    delete kept;
}

// The short lines a full build makes again of the nodes of its split arcs
// (the shared sides of a block of squares) lie in the topology's slots: an
// arc taken out keeps its line whole after the topology is gone, and the
// line grows past its room and is freed like any.
TEST(TopoEntityPool, LinesMadeOfNodesOutliveTheTopology)
{
    struct Case {
        const char* name;
        int squares; // per side of the block
        std::uint16_t steps;
    };
    const Case cases[] = {
        {"2 x 2, all steps", 2, kStepsAll},
        {"4 x 4, all steps", 4, kStepsAll},
        {"4 x 4, no faces", 4, kStepsArcs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TopoArc*> kept;
        std::vector<std::vector<Point>> expected;
        {
            Topology topology;
            topology.setTopoProcessType(kSwitchesAll);
            topology.beginBuildInput();
            int id = 0;
            for (int i = 0; i < c.squares; ++i) {
                for (int j = 0; j < c.squares; ++j) {
                    GeoVectorT<Point> points;
                    for (const auto& corner : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(1, 1),
                                               std::make_pair(0, 1), std::make_pair(0, 0)})
                        points.push_back(Point(i + corner.first, j + corner.second));
                    topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, id++, 1, 0,
                                           -1);
                }
            }
            topology.endBuildInput();
            topology.dealNodeArcTopology(c.steps);
            std::vector<TopoArc*> arcs;
            for (TopoArc* arc : topology.getTopoArcs())
                if (arc != nullptr)
                    arcs.push_back(arc);
            ASSERT_FALSE(arcs.empty());
            for (TopoArc* arc : arcs) {
                std::vector<Point> points;
                for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
                    points.push_back(arc->getPoint(i));
                TopoArc* taken = arc;
                ASSERT_TRUE(topology.remove_delete_Arc(taken, true, false));
                kept.push_back(taken);
                expected.push_back(points);
            }
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            GeoVectorT<Point>& points = kept[k]->getLineString()->getPoints();
            ASSERT_EQ(points.size(), expected[k].size());
            for (std::size_t i = 0; i < points.size(); ++i)
                EXPECT_TRUE(points[i] == expected[k][i]) << "arc " << k << " point " << i;
            // Past any room a pool lent: the points move to a block of the
            // line's own, the first ones with them.
            for (int i = 0; i < 40; ++i)
                points.push_back(Point(100 + i, -i));
            ASSERT_EQ(points.size(), expected[k].size() + 40);
            EXPECT_TRUE(points[0] == expected[k][0]);
            EXPECT_TRUE(points[points.size() - 1] == Point(139, -39));
            delete kept[k];
        }
    }
}

// Between beginFreshBlocks and endFreshBlocks no freed slot is handed out
// again, so the objects moved meanwhile leave their old blocks; the blocks
// left with no object go back, and the free slots of the blocks that keep
// one (and of the new ones) serve the next objects.
TEST(TopoEntityPool, FreshBlocksTakeMovedObjectsAndEmptiedBlocksGoBack)
{
    TopoEntityPool pool;
    std::vector<char*> objects;
    for (int i = 0; i < 4000; ++i) {
        objects.push_back(static_cast<char*>(pool.allocate(100)));
        objects.back()[0] = static_cast<char>(i);
    }
    const std::size_t oldBlocks = pool.blockCount();
    ASSERT_GE(oldBlocks, 4u);
    // One object in every 500 stays; the first of them is not moved.
    std::vector<char*> kept;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i % 500 == 0)
            kept.push_back(objects[i]);
        else
            TopoEntityPool::release(objects[i]);
    }
    const std::set<char*> old(objects.begin(), objects.end());
    pool.beginFreshBlocks();
    std::vector<char*> moved{kept[0]};
    for (std::size_t k = 1; k < kept.size(); ++k) {
        char* fresh = static_cast<char*>(pool.allocate(100));
        EXPECT_EQ(old.count(fresh), 0u);
        fresh[0] = kept[k][0];
        TopoEntityPool::release(kept[k]);
        moved.push_back(fresh);
    }
    pool.endFreshBlocks();
    // The block of the unmoved object and the new one.
    EXPECT_EQ(pool.blockCount(), 2u);
    for (std::size_t k = 0; k < moved.size(); ++k) {
        EXPECT_TRUE(pool.owns(moved[k]));
        EXPECT_EQ(moved[k][0], static_cast<char>(500 * k));
    }
    // The freed slots of the unmoved object's block are handed out again
    // before any new block is made.
    std::vector<void*> more;
    for (int i = 0; i < 400; ++i)
        more.push_back(pool.allocate(100));
    EXPECT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(std::set<void*>(more.begin(), more.end()).size(), more.size());
    void* unpooled = TopoEntityPool::allocateUnpooled(100);
    TopoEntityPool other;
    void* foreign = other.allocate(100);
    EXPECT_FALSE(pool.owns(unpooled));
    EXPECT_FALSE(pool.owns(foreign));
    EXPECT_FALSE(pool.owns(nullptr));
    for (void* object : {unpooled, foreign})
        TopoEntityPool::release(object);
    for (void* object : more)
        TopoEntityPool::release(object);
    for (char* object : moved)
        TopoEntityPool::release(object);
}

// After a move into fresh blocks each size class hands its free slots out
// in the order one walk of its lists gives: the slots freed meanwhile,
// newest first, then those freed before, and only the slots of blocks that
// kept an object. Three classes whose blocks take turns in the heap.
TEST(TopoEntityPool, FreshBlocksKeepEachClassesFreeSlotsInOrder)
{
    const std::size_t sizes[] = {40, 100, 200};
    const std::size_t classes = 3;
    const std::size_t count = 3000;
    TopoEntityPool pool;
    std::vector<std::vector<char*>> objects(classes);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < classes; ++k)
            objects[k].push_back(static_cast<char*>(pool.allocate(sizes[k])));
    // The slots of each class's first block follow each other at one
    // stride; the next block lies elsewhere in the heap.
    std::vector<std::size_t> firstBlock(classes, 0);
    for (std::size_t k = 0; k < classes; ++k) {
        const std::ptrdiff_t stride = objects[k][1] - objects[k][0];
        std::size_t j = 1;
        while (j < count && objects[k][j] - objects[k][0] == static_cast<std::ptrdiff_t>(j) * stride)
            ++j;
        firstBlock[k] = j;
        ASSERT_LT(j, count / 2);
    }
    // The first object of each class stays; the others with odd numbers go
    // before the move, the even ones during it, in every block.
    for (std::size_t k = 0; k < classes; ++k)
        for (std::size_t j = 1; j < count; j += 2)
            TopoEntityPool::release(objects[k][j]);
    pool.beginFreshBlocks();
    for (std::size_t k = 0; k < classes; ++k)
        for (std::size_t j = 2; j < count; j += 2)
            TopoEntityPool::release(objects[k][j]);
    pool.endFreshBlocks();
    EXPECT_EQ(pool.blockCount(), classes);
    for (std::size_t k = 0; k < classes; ++k) {
        std::vector<char*> expected;
        for (std::size_t parity : {0, 1})
            for (std::size_t j = firstBlock[k]; j-- > 1;)
                if (j % 2 == parity)
                    expected.push_back(objects[k][j]);
        std::vector<char*> given;
        for (std::size_t n = 0; n < expected.size(); ++n)
            given.push_back(static_cast<char*>(pool.allocate(sizes[k])));
        if (kSlotsReused) {
            EXPECT_EQ(given, expected) << "size " << sizes[k];
            EXPECT_EQ(pool.blockCount(), classes);
        }
        for (char* object : given)
            TopoEntityPool::release(object);
        TopoEntityPool::release(objects[k][0]);
    }
}

// A move that empties the blocks of before (all of them, or all but a full
// one), with or without a slot of a new block freed meanwhile: the slots of
// the emptied blocks are never handed out again (the blocks went back), and
// a freed new slot serves the next object first.
TEST(TopoEntityPool, FreshBlocksDropTheSlotsOfEmptiedBlocksOnly)
{
    struct Case {
        const char* name;
        bool keepFirstBlock;
        int freshMade;
        bool freeFirstFresh;
    };
    const Case cases[] = {
        {"only old slots listed", false, 2, false},
        {"a new slot freed beside a live one", false, 2, true},
        {"the only new object freed", false, 1, true},
        {"a full block of before stays", true, 2, false},
        {"a full block stays and a new slot is freed", true, 2, true},
    };
    for (const Case& c : cases) {
        TopoEntityPool pool;
        std::vector<char*> objects;
        for (int i = 0; i < 2000; ++i)
            objects.push_back(static_cast<char*>(pool.allocate(100)));
        const std::ptrdiff_t stride = objects[1] - objects[0];
        std::size_t firstBlock = 1;
        while (objects[firstBlock] - objects[0] == static_cast<std::ptrdiff_t>(firstBlock) * stride)
            ++firstBlock;
        const std::size_t from = c.keepFirstBlock ? firstBlock : 0;
        for (std::size_t j = from + 1; j < objects.size(); j += 2)
            TopoEntityPool::release(objects[j]);
        pool.beginFreshBlocks();
        std::vector<char*> fresh;
        for (int i = 0; i < c.freshMade; ++i)
            fresh.push_back(static_cast<char*>(pool.allocate(100)));
        for (std::size_t j = from; j < objects.size(); j += 2)
            TopoEntityPool::release(objects[j]);
        if (c.freeFirstFresh)
            TopoEntityPool::release(fresh[0]);
        pool.endFreshBlocks();
        EXPECT_EQ(pool.blockCount(), c.keepFirstBlock ? 2u : 1u) << c.name;
        char* next = static_cast<char*>(pool.allocate(100));
        EXPECT_EQ(next, c.freeFirstFresh && kSlotsReused ? fresh[0] : fresh.back() + stride) << c.name;
        if (!c.freeFirstFresh)
            TopoEntityPool::release(fresh[0]);
        for (std::size_t i = 1; i < fresh.size(); ++i)
            TopoEntityPool::release(fresh[i]);
        TopoEntityPool::release(next);
        for (std::size_t j = 0; j < from; ++j)
            TopoEntityPool::release(objects[j]);
    }
}

// A grid of squares large enough for the build to move the pieces and
// nodes of its split into new blocks: afterwards every arc and node is
// linked both ways, and the arc and node indexes (whose entries were
// rewritten) find what a scan of the lists finds.
TEST(TopoEntityPool, BuildThatMovesItsSplitKeepsLinksAndIndexes)
{
    const int k = 200;
    Topology topology;
    topology.beginBuildInput();
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            GeoVectorT<Point> points;
            for (const auto& corner : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(1, 1),
                                       std::make_pair(0, 1), std::make_pair(0, 0)})
                points.push_back(Point(i + corner.first, j + corner.second));
            topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, i * k + j, 1, 0, -1);
        }
    }
    topology.endBuildInput();
    topology.dealNodeArcTopology(0x3FF);
    EXPECT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(k * k));
    // Every unit edge once, but for the two at each corner of the grid,
    // joined at its pseudo node.
    EXPECT_EQ(topology.getTopoArcsSize(), static_cast<std::size_t>(2 * k * (k + 1) - 4));

    std::set<const TopoArc*> arcs;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.insert(arc);
    for (const TopoArc* arc : arcs) {
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            ASSERT_NE(end, nullptr);
            const auto& spokes = end->getArcSpokes();
            EXPECT_NE(std::find(spokes.begin(), spokes.end(), arc), spokes.end());
        }
    }
    for (const TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            EXPECT_EQ(arcs.count(spoke), 1u);
            EXPECT_TRUE(spoke->getStartNode() == node || spoke->getEndNode() == node);
        }
    }
    // Boxes over the grid: the indexes against a scan.
    for (int b = 0; b < 12; ++b) {
        const double x = 13.0 * b + 0.5;
        const double y = 11.0 * b + 0.25;
        const Vel::Geometries::Envelope box(x, y, x + 3.0, y + 2.0);
        std::set<const TopoArc*> expectedArcs;
        for (const TopoArc* arc : arcs)
            if (arc->getEnvelope().intersect(box))
                expectedArcs.insert(arc);
        const AlgorithmVectorT<TopoArc*> foundArcs = topology.searchTopoArcs(box);
        EXPECT_EQ(std::set<const TopoArc*>(foundArcs.begin(), foundArcs.end()), expectedArcs) << "box " << b;
        std::set<const TopoNode*> expectedNodes;
        for (const TopoNode* node : topology.getTopoNodes())
            if (node != nullptr && box.contain(node->getPoint()))
                expectedNodes.insert(node);
        const AlgorithmVectorT<TopoNode*> foundNodes = topology.searchTopoNodes(box);
        EXPECT_EQ(std::set<const TopoNode*>(foundNodes.begin(), foundNodes.end()), expectedNodes) << "box " << b;
    }
}
