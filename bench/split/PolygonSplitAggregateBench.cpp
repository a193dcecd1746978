// The deferred split aggregation (every polygon collected with
// preSplitAggregate, one postSplitAggregate, then the boundary and
// short-edge repairs applied) of every net polygon of the Czech cadastral
// parcels and of a generated land-cover mosaic, beside CGAL's interior
// straight skeleton of the same polygons. A fresh copy of the topology is
// made outside the timing for each run. The insertion of n split arcs
// (small rings inside one square) shows how the update route below 1024
// arcs and the rebuild route from 1024 on grow with n.
// CGAL on the parcels runs only with VEL_BENCH_CGAL_PARCELS=1: it has been
// seen not to finish within 10 minutes there.

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include "Mosaic.h"
#include "CgalSkeletonRun.h"
#include "split/LayerTopology.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::Topology;
using CartoKernel::PolygonSplitAggregate;

// Serves as the path below the shared data directory, without extension, and as the name that
// cgalStraightSkeleton() compares against.
const char* kParcels = "cadastre-cz/parcely";
constexpr long kMosaicPolygons = 67000;
constexpr std::uint64_t kStamp = 7;

// Builds the mosaic's topology from its rings. The rings of one polygon, holes included, are added
// under one id, and the arcs and faces are derived in a single pass once all rings are in.
SplitTest::OwnedTopology mosaicTopology(long polygons)
{
    GDALAllRegister();
    SplitTest::OwnedTopology topology(Topology::createTopology());
    const std::vector<BenchMosaic::PolygonRings> mosaic = BenchMosaic::cachedPolygonRings(polygons);
    int id = 0;
    for (const BenchMosaic::PolygonRings& rings : mosaic) {
        for (const BenchMosaic::Ring& ring : rings) {
            Geometries::GeoVectorT<Geometries::Point> points;
            // A ring is a flat list x, y, x, y. The bound i + 1 skips an unpaired last value: 5
            // numbers give 2 points.
            for (std::size_t i = 0; i + 1 < ring.size(); i += 2)
                points.push_back(Geometries::Point(ring[i], ring[i + 1]));
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString(points);
            topology->addGeometry(line, id, 0, 0, -1);
            Geometries::GeometryFactory::destoryGeometry(line);
        }
        ++id;
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    return topology;
}

// The source topologies, built once.
Topology* sourceTopology(const std::string& name)
{
    static std::map<std::string, SplitTest::OwnedTopology> built;
    // The map keeps ownership and callers get a bare pointer, so they must clone before changing
    // anything. If the shapefile is missing the entry stays null, null is returned, and the next
    // call looks for the file again.
    SplitTest::OwnedTopology& topology = built[name];
    if (!topology) {
        if (name == "mosaic") {
            topology = mosaicTopology(kMosaicPolygons);
        } else {
            const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/" + name;
            if (std::filesystem::exists(path + ".shp"))
                topology = SplitTest::layerTopology(path);
        }
    }
    return topology.get();
}

// Applies the arcs that a repair left in the split's two lists: removals first, then insertions,
// each followed by post-processing with its own update info. The lists are cleared last, since
// they are read here and the same split object goes on to the next repair.
void applyRepair(Topology& topology, PolygonSplitAggregate& split)
{
    Algorithm::TopoUpdateInfo removed = topology.updateRemoveArc(split.getRemoveArcs(), false);
    topology.updateArcPostProcess(removed);
    Algorithm::TopoUpdateInfo inserted = topology.updateInsertArc(split.getInsertArcs(), true, 0.2);
    topology.updateArcPostProcess(inserted);
    split.clearArcs();
}

// A digest of the faces, islands and arc sides of a topology, in list order
// and by list position, so that two runs that build the same topology give
// the same value.
std::uint64_t topologyDigest(Topology& topology)
{
    std::uint64_t hash = 1469598103934665603ULL;
    // Xor followed by multiplication makes the result depend on the order of the values, so the
    // same items in another list order give another digest.
    auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    // Addresses differ from run to run, so items are hashed by number instead. One counter runs
    // through arcs, polygons and islands, so no two share a number: with 3 arcs the first polygon
    // gets 4. Null entries take no number.
    std::map<const void*, std::uint64_t> position;
    std::uint64_t next = 1;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            position[arc] = next++;
    for (NetPolygon* polygon : topology.getNetPolygons())
        if (polygon != nullptr)
            position[polygon] = next++;
    for (Algorithm::IslandPolygon* island : topology.getIslandPolygons())
        if (island != nullptr)
            position[island] = next++;
    // Gives 0 for null and for items in none of the three lists; real numbers start at 1, so 0
    // cannot be mistaken for an item.
    auto at = [&](const void* item) {
        const auto found = position.find(item);
        return found == position.end() ? 0 : found->second;
    };
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Left and right are mixed one after the other, so an arc whose sides are swapped changes
        // the digest.
        mix(at(arc->getLeftPolygon()));
        mix(at(arc->getRightPolygon()));
        const Geometries::LineString* line = arc->getLineString();
        // Only the point count goes in, not the coordinates: a vertex that moves without changing
        // the count or the links leaves the digest as it was.
        mix(line == nullptr ? 0 : line->getPointsCount());
    }
    for (NetPolygon* polygon : topology.getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        for (TopoArc* arc : polygon->getTopoArcs())
            mix(at(arc));
        // This marker and the one after the islands close the two lists. Without them, polygons
        // with arcs {1, 2} and {3} would feed the same sequence as {1} and {2, 3}.
        mix(0xFACE);
        for (Algorithm::IslandPolygon* island : polygon->getIslandPolygons())
            mix(at(island));
        mix(0x15);
    }
    for (Algorithm::IslandPolygon* island : topology.getIslandPolygons()) {
        if (island == nullptr)
            continue;
        for (TopoArc* arc : island->getTopoArcs())
            mix(at(arc));
        mix(at(island->getOuterPolygon()));
    }
    return hash;
}

// Times the whole deferred split on a clone of the cached source, so each iteration starts from
// the same unsplit topology. Cloning, digest and release of the clone happen while the timer is
// paused.
void deferredSplit(benchmark::State& state, const std::string& name)
{
    Topology* source = sourceTopology(name);
    if (source == nullptr || source->getNetPolygonsSize() == 0) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t inserted = 0;
    std::size_t faces = 0;
    std::uint64_t digest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SplitTest::OwnedTopology topology(source->clone());
        state.ResumeTiming();
        PolygonSplitAggregate split;
        split.setTopology(topology.get());
        split.setInsertArcAttribute(kStamp);
        split.setDistinguishTrueSplitArc(true);
        split.addSplitLayerID(0);
        // The loop walks a copy of the pointer list, so it does not depend on the topology's own
        // list staying unchanged meanwhile.
        const std::vector<NetPolygon*> polygons(topology->getNetPolygons().begin(),
                                                topology->getNetPolygons().end());
        for (NetPolygon* polygon : polygons) {
            int feature = -1;
            int layer = -1;
            Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer);
            // Called before each polygon; the settings made above the loop are not repeated, and
            // the insert arcs are read as one total after it.
            split.reset();
            split.setSourcePolygon(polygon);
            // Takes layer before feature, the reverse of the lookup above. Both are plain ints, so
            // a swap would compile.
            split.setSplitEntityInfo(layer, feature);
            split.preSplitAggregate(false);
        }
        // Read before postSplitAggregate(), so it counts the arcs collected, not what is left of
        // the list afterwards.
        inserted = split.getInsertArcs().size();
        split.postSplitAggregate();
        // The repairs follow the aggregation and each is applied at once, so the short-edge repair
        // sees the topology the boundary repair left.
        if (split.repairBoundarySplitLine())
            applyRepair(*topology, split);
        if (split.repairShortEdgeSplitLine(1.0))
            applyRepair(*topology, split);
        faces = topology->getNetPolygonsSize();
        state.PauseTiming();
        digest = topologyDigest(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    // "digest=" and 16 hex digits take 24 characters with the terminator, so 32 suffice. The
    // digest is that of the last iteration.
    char label[32];
    std::snprintf(label, sizeof label, "digest=%016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
    state.counters["polygons"] = static_cast<double>(source->getNetPolygonsSize());
    state.counters["inserted"] = static_cast<double>(inserted);
    state.counters["faces"] = static_cast<double>(faces);
}

void cgalStraightSkeleton(benchmark::State& state, const std::string& name)
{
    // Tested before sourceTopology(), so a skipped run does not load the parcels. Only the
    // variable's presence counts: a value of 0 enables the run too.
    if (name == kParcels && std::getenv("VEL_BENCH_CGAL_PARCELS") == nullptr) {
        state.SkipWithError("set VEL_BENCH_CGAL_PARCELS=1 to run (may not finish)");
        return;
    }
    Topology* source = sourceTopology(name);
    if (source == nullptr || source->getNetPolygonsSize() == 0) {
        state.SkipWithError("no data");
        return;
    }
    std::vector<std::vector<std::vector<double> > > rings;
    for (NetPolygon* polygon : source->getNetPolygons()) {
        // Polygons are taken with their islands, so holes reach the skeleton as rings; those
        // without a shape are left out.
        const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
        if (shape != nullptr)
            rings.push_back(StraightSkeletonCgal::ringsOf(shape));
    }
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

// n small rings inserted into one square in one postSplitAggregate.
void insertSplitArcs(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::size_t side = 128;
    std::uint64_t digest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SplitTest::OwnedTopology topology(Topology::createTopology());
        Geometries::GeoVectorT<Geometries::Point> corners;
        corners.push_back(Geometries::Point(0, 0));
        corners.push_back(Geometries::Point(double(side), 0));
        corners.push_back(Geometries::Point(double(side), double(side)));
        corners.push_back(Geometries::Point(0, double(side)));
        corners.push_back(Geometries::Point(0, 0));
        Geometries::LineString* square = Geometries::GeometryFactory::createLineString(corners);
        topology->addGeometry(square, 1, 0, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(square);
        topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
        PolygonSplitAggregate split;
        split.setTopology(topology.get());
        for (std::size_t i = 0; i < n; ++i) {
            // Each ring gets its own unit cell, 126 to a row, starting at 1. Ring 8191 lands at x
            // = 2, y = 66, well inside the square of side 128. Rings span only 0.25 to 0.75 of a
            // cell, so they touch neither each other nor the square.
            const double x = double(i % (side - 2)) + 1;
            const double y = double(i / (side - 2)) + 1;
            Geometries::GeoVectorT<Geometries::Point> points;
            points.push_back(Geometries::Point(x + 0.25, y + 0.25));
            points.push_back(Geometries::Point(x + 0.75, y + 0.25));
            points.push_back(Geometries::Point(x + 0.5, y + 0.75));
            points.push_back(Geometries::Point(x + 0.25, y + 0.25));
            TopoArc* arc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
            arc->setAttribute(kStamp);
            // Arcs go straight into the insert list, bypassing preSplitAggregate(), so the timing
            // covers the insertion alone; the stamp is therefore set by hand.
            split.getInsertArcs().push_back(arc);
        }
        state.ResumeTiming();
        split.postSplitAggregate();
        benchmark::DoNotOptimize(topology->getNetPolygonsSize());
        state.PauseTiming();
        digest = topologyDigest(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    char label[32];
    std::snprintf(label, sizeof label, "digest=%016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
    state.counters["arcs"] = static_cast<double>(n);
    // The rate multiplies n by the iterations and divides by the time; inverting it gives seconds
    // per arc. For 1000 arcs, 10 iterations and 2 s that is 5000 arcs per second, so 0.0002 s per
    // arc. A steady value across sizes means linear growth.
    state.counters["per_arc"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The parcel and mosaic benchmarks share the sources cached by sourceTopology(); whichever runs
// first builds its source, before its timed loop.
void BM_DeferredSplitAggregateParcels(benchmark::State& state) { deferredSplit(state, kParcels); }
void BM_CgalStraightSkeletonParcels(benchmark::State& state) { cgalStraightSkeleton(state, kParcels); }
void BM_DeferredSplitAggregateMosaic(benchmark::State& state) { deferredSplit(state, "mosaic"); }
void BM_CgalStraightSkeletonMosaic(benchmark::State& state) { cgalStraightSkeleton(state, "mosaic"); }

BENCHMARK(BM_DeferredSplitAggregateParcels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalStraightSkeletonParcels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeferredSplitAggregateMosaic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalStraightSkeletonMosaic)->Unit(benchmark::kMillisecond)->Iterations(1);
// 1023 and 1024 are nearly the same work on either side of the route switch, so a jump between
// them comes from the route and not from the size. No iteration count is fixed here; the library
// chooses it.
BENCHMARK(insertSplitArcs)
    ->Name("BM_InsertSplitArcs")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1023)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
