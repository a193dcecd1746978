#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(pool.allocate(100), first);
    // 97..104 bytes share the slot size of 100.
    TopoEntityPool::release(first);
    EXPECT_EQ(pool.allocate(97), first);
    TopoEntityPool::release(other);
    void* next = pool.allocate(100);
    EXPECT_NE(next, other);
    TopoEntityPool::release(next);
    TopoEntityPool::release(first);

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

// A large pool goes on in blocks mapped on their own: every slot of them is
// distinct and writable to its last byte, freed slots are reused, and the
// entities left in a mapped block when the pool goes keep it until the last
// of them is freed (a block unmapped early, or one cut past its end, faults
// here or in the sanitizer build).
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
        EXPECT_EQ(static_cast<char*>(pool.allocate(56)), many[many.size() - 1 - (many.size() - 1) % 3]);
        for (std::size_t i = 0; i < many.size(); ++i)
            if (i % 3 != 0 || i == many.size() - 1 - (many.size() - 1) % 3)
                TopoEntityPool::release(many[i]);
        for (int i = 0; i < 50000; ++i)
            survivors.push_back(new (pool) TopoArc(segment(i, 0, i, 1), true));
        EXPECT_GE(pool.mappedBlockCount(), 3u);
    }
    for (TopoArc* arc : survivors) {
        EXPECT_EQ(arc->getPointsCount(), 2u);
        delete arc;
    }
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
