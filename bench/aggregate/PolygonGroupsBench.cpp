// Bridges between the buildings of each 5 m group beside GEOS (closing of
// the group minus the union of its buildings), and neighbour clustering of
// the buildings (intersects; the layer repeated 25 and 100 times) and of the
// cadastral parcels (shared edge or overlap) beside a GEOS STRtree with
// prepared predicates and union-find, all in the same run. Each run reports
// what it found, so that the partitions can be compared.

#include <CartoKernel/aggregate/PolygonBufferBridge.h>
#include <CartoKernel/aggregate/PolygonNeighborCluster.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../common/GeosPolygon.h"
#include "../common/TiledPolygons.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonBufferBridge;
using CartoKernel::PolygonNeighborCluster;
using Geometries::Geometry;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;

// Times two ways of bridging the gaps inside building groups and two ways of clustering
// neighbouring polygons. The layers are read once into function-level statics, so both sides of a
// comparison see the same polygons in the same order, and indices into those vectors serve as
// identities throughout. The groups come from clustering the buildings grown by kHalfGap; each
// bridging run then works group by group. The clustering runs leave their partitions in a shared
// table, where the GEOS run compares its own with the one stored earlier. The kernel run therefore
// has to come first for each layer size.
constexpr double kHalfGap = 2.5;

std::vector<OwnedPolygon> readPolygons(const char* name)
{
    std::vector<OwnedPolygon> out;
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder(name));
    for (auto& part : layer.polygons())
        out.push_back(std::move(part.second));
    return out;
}

const std::vector<OwnedPolygon>& buildings()
{
    // Loaded on the first call and kept until the program ends, so the raw pointers and indices
    // taken from it stay valid across benchmarks.
    static std::vector<OwnedPolygon> loaded = readPolygons("liechtenstein/buildings");
    return loaded;
}

const std::vector<OwnedPolygon>& parcels()
{
    static std::vector<OwnedPolygon> loaded = readPolygons("cadastre-cz/parcely");
    return loaded;
}

// The layer repeated on a side x side grid of shifted copies.
const std::vector<OwnedPolygon>& tiled(int side)
{
    // An empty vector marks a side not built yet. Map nodes do not move when another side is
    // added, so references handed out earlier stay good.
    static std::map<int, std::vector<OwnedPolygon>> made;
    std::vector<OwnedPolygon>& out = made[side];
    if (out.empty())
        out = BenchTiles::grid(buildings(), side);
    return out;
}

// Groups of two or more buildings chained by gaps under 5 m.
const std::vector<std::vector<std::uint64_t>>& groups()
{
    // Two buildings less than 5 m apart overlap once each is grown by 2.5 m: at a gap of 4 m the
    // grown shapes share a strip 1 m wide. Intersecting buffers thus stand for the distance test,
    // and clustering chains them, so the two ends of a group may lie much further apart.
    static std::vector<std::vector<std::uint64_t>> made = [] {
        std::vector<OwnedGeometry> grown;
        PolygonNeighborCluster cluster;
        cluster.setNeighborMode(PolygonNeighborCluster::kIntersects);
        for (const OwnedPolygon& building : buildings()) {
            // One buffer is added per building, in layer order, so an index returned by the
            // cluster is also an index into buildings(). The vector keeps the buffers alive until
            // the lists have been read.
            grown.emplace_back(GeometryAlgo::buffer(building.get(), kHalfGap, 8));
            cluster.addGeometry(grown.back().get());
        }
        PolygonNeighborCluster::IndexLists lists;
        cluster.getClusterIndices(lists);
        std::vector<std::vector<std::uint64_t>> out;
        for (const auto& list : lists)
            if (list.size() > 1)
                out.emplace_back(list.begin(), list.end());
        return out;
    }();
    return made;
}

// An order-sensitive hash of the vertices of polygons, to tell whether two
// builds give the same bridges (FNV-1a over the coordinates' bits).
void hashRing(const Geometries::LineString* ring, std::uint64_t& hash)
{
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
        for (double value : {ring->getPoint(i).getX(), ring->getPoint(i).getY()}) {
            // The bits are hashed rather than the value, so even a difference in the last place,
            // or between 0.0 and -0.0, changes the result. The unsigned product wraps modulo 2^64.
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        }
    // A mark after each ring, so that the same vertices divided differently among rings do not
    // fold to the same sequence.
    hash = (hash ^ 0xFFu) * 1099511628211ull;
}

void hashPolygon(const Geometry* geometry, std::uint64_t& hash)
{
    // A null or a geometry of another type leaves the hash as it was; such a face still counts in
    // the bridges counter.
    if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Polygon)
        return;
    const auto* polygon = static_cast<const Polygon*>(geometry);
    hashRing(polygon->getExteriorRing(), hash);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        hashRing(polygon->getInteriorRing(i), hash);
}

// Times the kernel's bridging of all groups, then hashes and checks the faces once the loop is
// over. Groups and faces are visited in a fixed order, which the order-sensitive hash relies on.
void BM_BridgesOfGroups(benchmark::State& state)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto& input = groups();
    std::size_t bridges = 0;
    std::size_t overlapping = 0;
    // The bridges of each group, taken over from the bridge objects, so that
    // they are checked after the timed loop instead of between pauses of
    // the timer (two clock reads per group).
    std::vector<std::vector<Geometry*>> found(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Faces kept from a previous iteration are destroyed with the timer stopped, so only the
        // last iteration's faces reach the checks below.
        for (auto& faces : found) {
            for (Geometry* face : faces)
                Geometries::GeometryFactory::destoryGeometry(face);
            faces.clear();
        }
        state.ResumeTiming();
        // One object for all groups, as a caller working through a layer
        // would hold it: reset between groups, it keeps its topology and
        // working lists instead of building them anew for every group.
        PolygonBufferBridge bridge;
        bridge.setBufferWidth(kHalfGap);
        // The projected tolerance set.
        bridge.setFuzzyTolerance(1e-6);
        bridge.setIntersectionEpsilon(1e-9);
        bridge.setRedundancyVertexTolerance(1e-6);
        for (std::size_t g = 0; g < input.size(); ++g) {
            bridge.reset();
            for (std::uint64_t index : input[g])
                bridge.addSourcePolygon(buildings()[index].get(), false);
            bridge.cacOutLinePolygon();
            bridge.cacGapPolygon();
            // A group whose topology or bridges cannot be built keeps an empty list: it counts in
            // groups but adds no bridges.
            if (!bridge.buildSourceGapTopo() || !bridge.cacBridgePolygon())
                continue;
            PolygonBufferBridge::GeometryList& results = bridge.getResPolygons();
            // The pointers move to found and the bridge's list is emptied, so the next reset no
            // longer meets them there. This function destroys them after the checks.
            found[g].assign(results.begin(), results.end());
            results.clear();
        }
    }
    for (std::size_t g = 0; g < input.size(); ++g) {
        bridges += found[g].size();
        for (const Geometry* face : found[g])
            hashPolygon(face, hash);
        // A gap bridge (not a building's own face) must not overlap a
        // building.
        for (const Geometry* face : found[g])
            for (std::uint64_t index : input[g]) {
                OwnedGeometry common(GeometryAlgo::intersection(face, buildings()[index].get()));
                const double area = common ? GeometryAlgo::getArea(common.get()) : 0;
                // A face of 40 square metres lying wholly on a building has a common area of about
                // 40, above the limit of 39.99996, and passes as the building's own face. A common
                // area of 3 is counted, while slivers up to 1e-6 are ignored. A face that cuts
                // into two buildings counts twice.
                if (area > 1e-6 && area < GeometryAlgo::getArea(face) * (1 - 1e-6))
                    ++overlapping;
            }
        for (Geometry* face : found[g])
            Geometries::GeometryFactory::destoryGeometry(face);
    }
    state.counters["groups"] = static_cast<double>(input.size());
    state.counters["bridges"] = static_cast<double>(bridges);
    state.counters["overlapping"] = static_cast<double>(overlapping);
    // 48 bits, exact in a counter.
    state.counters["hash"] = static_cast<double>(hash & 0xFFFFFFFFFFFFull);
}
// One pass over the groups is one iteration of about a tenth of a second,
// too short a sample on a shared machine: both sides run five times and
// report their spread.
BENCHMARK(BM_BridgesOfGroups)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Closes each group by growing its union 2.5 m and shrinking it again, then subtracts the union.
// Buildings 4 m apart fuse when grown and the strip between them survives the shrinking; at 6 m
// the grown shapes stay 1 m apart and nothing is left to bridge.
void BM_GeosGapsOfGroups(benchmark::State& state)
{
    const auto& input = groups();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> converted;
    for (const OwnedPolygon& building : buildings())
        converted.push_back(BenchGeos::polygon(h, building.get()));
    std::size_t gaps = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter describes one pass over the groups and not their
        // sum.
        gaps = 0;
        for (const auto& group : input) {
            std::vector<GEOSGeometry*> members;
            // The collection takes ownership of its members, so it gets clones and the converted
            // buildings remain usable for the next pass. Destroying the bundle frees the clones
            // with it.
            for (std::uint64_t index : group)
                members.push_back(GEOSGeom_clone_r(h, converted[index]));
            GEOSGeometry* bundle = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(),
                                                              static_cast<unsigned>(members.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(h, bundle);
            GEOSGeometry* out = GEOSBufferWithStyle_r(h, united, kHalfGap, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 2);
            GEOSGeometry* closing = GEOSBufferWithStyle_r(h, out, -kHalfGap, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 2);
            GEOSGeometry* gap = GEOSDifference_r(h, closing, united);
            gaps += gap ? static_cast<std::size_t>(GEOSGetNumGeometries_r(h, gap)) : 0;
            for (GEOSGeometry* g : {bundle, united, out, closing, gap})
                if (g)
                    GEOSGeom_destroy_r(h, g);
        }
    }
    for (GEOSGeometry* g : converted)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    state.counters["groups"] = static_cast<double>(input.size());
    state.counters["gaps"] = static_cast<double>(gaps);
}
BENCHMARK(BM_GeosGapsOfGroups)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Side 0 selects the parcels; another value is the number of tiles along each side of the repeated
// building layer. Both clustering runs go through here, so equal arguments mean equal input.
const std::vector<OwnedPolygon>& clusterInput(int side)
{
    return side == 0 ? parcels() : tiled(side);
}

// A partition as the smallest member of each index's cluster.
std::vector<std::size_t>& partition(int side, bool ours)
{
    // Keyed by side and by which implementation made it. Asking for an entry not yet stored
    // creates an empty one, which the comparison reads as not run.
    static std::map<std::pair<int, bool>, std::vector<std::size_t>> made;
    return made[std::make_pair(side, ours)];
}

// Times adding, clustering and listing separately within one run, then stores the partition for
// the GEOS run to compare with.
void BM_NeighborCluster(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const auto& input = clusterInput(side);
    PolygonNeighborCluster::IndexLists lists;
    double addSeconds = 0, clusterSeconds = 0, listSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PolygonNeighborCluster cluster;
        cluster.setNeighborMode(side == 0 ? PolygonNeighborCluster::kEdgeOrOverlap
                                          : PolygonNeighborCluster::kIntersects);
        for (const OwnedPolygon& polygon : input)
            cluster.addGeometry(polygon.get());
        auto t1 = std::chrono::steady_clock::now();
        cluster.clusterPolygons();
        auto t2 = std::chrono::steady_clock::now();
        cluster.getClusterIndices(lists);
        auto t3 = std::chrono::steady_clock::now();
        // The stage times are overwritten and not summed, which suits the single iteration
        // registered below.
        addSeconds = std::chrono::duration<double>(t1 - t0).count();
        clusterSeconds = std::chrono::duration<double>(t2 - t1).count();
        listSeconds = std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["add_s"] = addSeconds;
    state.counters["cluster_s"] = clusterSeconds;
    state.counters["list_s"] = listSeconds;
    // Each polygon is labelled with the first index of its list. The GEOS run labels by smallest
    // index, so the two vectors match only where the list starts with its smallest member.
    std::vector<std::size_t>& first = partition(side, true);
    first.assign(input.size(), 0);
    for (const auto& list : lists)
        for (std::uint64_t index : list)
            first[index] = list[0];
    state.counters["polygons"] = static_cast<double>(input.size());
    state.counters["clusters"] = static_cast<double>(lists.size());
}
// Arguments 5 and 10 give 25 and 100 copies of the buildings; 0 runs the parcels with the
// edge-or-overlap mode.
BENCHMARK(BM_NeighborCluster)->Arg(5)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Passed through the tree query as user data. The hits must be cleared before each query, since
// the callback only appends.
struct QueryContext {
    GEOSContextHandle_t handle;
    std::vector<std::size_t> hits;
};

// The item is a polygon's index carried in a pointer-sized value, never an address to follow.
void collectHit(void* item, void* data)
{
    static_cast<QueryContext*>(data)->hits.push_back(reinterpret_cast<std::size_t>(item));
}

// DE-9IM patterns; a pair is a neighbour if one matches. The first asks for boundaries meeting
// along a line, the others for an interior meeting the other's interior or boundary. Parcels
// sharing an edge give FF2F11212 and match the first; touching at a corner gives FF2F01212 and
// matches none.
const char* const kEdgeOrOverlap[] = {"****1****", "T********", "*T*******", "***T*****"};

void BM_GeosNeighborCluster(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const auto& input = clusterInput(side);
    QueryContext context{GEOS_init_r(), {}};
    GEOSContextHandle_t h = context.handle;
    std::vector<GEOSGeometry*> converted;
    for (const OwnedPolygon& polygon : input)
        converted.push_back(BenchGeos::polygon(h, polygon.get()));
    std::vector<std::size_t> parent(input.size());
    for (auto _ : state) {
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](std::size_t i) {
            // Path halving: each step links a node to its grandparent. With 3 to 2 to 1 to 0, a
            // search from 3 sets parent[3] to 1, moves there and ends at 0, leaving a shorter
            // chain.
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < converted.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, converted[i], reinterpret_cast<void*>(i));
        // The query returns polygons whose envelopes meet, the polygon itself included; the exact
        // predicate below decides.
        for (std::size_t i = 0; i < converted.size(); ++i) {
            context.hits.clear();
            GEOSSTRtree_query_r(h, tree, converted[i], collectHit, &context);
            const GEOSPreparedGeometry* prepared = side == 0 ? nullptr : GEOSPrepare_r(h, converted[i]);
            for (std::size_t j : context.hits) {
                // Both relations are symmetric, so a pair is tested once, from its lower index.
                // Pairs already in one cluster skip the costly predicate, as it could not change
                // the partition.
                if (j <= i || find(i) == find(j))
                    continue;
                bool neighbour = false;
                if (prepared != nullptr) {
                    // GEOS returns 2 on an exception, so comparing with 1 treats a failed test as
                    // no neighbour.
                    neighbour = GEOSPreparedIntersects_r(h, prepared, converted[j]) == 1;
                } else {
                    char* matrix = GEOSRelate_r(h, converted[i], converted[j]);
                    for (const char* pattern : kEdgeOrOverlap)
                        neighbour = neighbour || (matrix && GEOSRelatePatternMatch_r(h, matrix, pattern) == 1);
                    GEOSFree_r(h, matrix);
                }
                if (neighbour) {
                    const std::size_t a = find(i), b = find(j);
                    // The smaller root becomes the parent, so a root is always the smallest index
                    // of its cluster: joining roots 4 and 9 sets parent[9] to 4.
                    parent[std::max(a, b)] = std::min(a, b);
                }
            }
            if (prepared != nullptr)
                GEOSPreparedGeom_destroy_r(h, prepared);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    std::vector<std::size_t>& peer = partition(side, false);
    peer.assign(input.size(), 0);
    std::size_t clusters = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        std::size_t r = i;
        while (parent[r] != r)
            r = parent[r];
        peer[i] = r;
        clusters += r == i ? 1 : 0;
    }
    for (GEOSGeometry* g : converted)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    state.counters["polygons"] = static_cast<double>(input.size());
    state.counters["clusters"] = static_cast<double>(clusters);
    const std::vector<std::size_t>& ours = partition(side, true);
    // 1 when every polygon has the same label in both runs, 0 when one differs, and -1 when the
    // kernel run for this side has stored nothing, for example because a filter left it out.
    state.counters["same_partition"] = ours.empty() ? -1 : (ours == peer ? 1 : 0);
}
BENCHMARK(BM_GeosNeighborCluster)->Arg(5)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
