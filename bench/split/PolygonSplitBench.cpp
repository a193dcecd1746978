// PolygonSplit::calcSkeletonLines over every net polygon of the topology of
// the Czech cadastral parcels and of the Liechtenstein land use, with one
// object reset between polygons (its triangulation and angle repairer are
// reused), beside CGAL's interior straight skeleton of the same polygons.
// The whole split (skeleton with the joins, pieces, entity lists of lines
// and pieces) runs over the same polygons; its counter entity_share is the
// part of its time spent in the entity lists.
// WholeSplitGrowth/k splits one 1000 x 100 corridor whose long sides are
// shared with k neighbours each (about 2k + 4 arcs, 16 to 4096 neighbours):
// the time per arc shows whether the joining and the entity lists grow
// faster than the arcs. The joining (split nodes joined to the skeleton)
// has no share of its own: it runs inside calcSkeletonLines, and no public
// call makes the same skeleton without it, so it is measured by callgrind
// (toggle-collect on PolygonSplit::joinSplitNodes) instead.
// CGAL on the parcels runs only with VEL_BENCH_CGAL_PARCELS=1: it has been
// seen not to finish within 10 minutes there. Counters give the polygons
// and the skeleton lines or edges; the whole-split benches also give a
// digest of the lines, the pieces and their entity lists, from one untimed
// run after the timed ones.

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../triangle/TopologyDigest.h"
#include "CgalSkeletonRun.h"
#include "split/LayerTopology.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonSplit;

const char* kLandUse = "liechtenstein/landuse";
const char* kParcels = "cadastre-cz/parcely";

Algorithm::Topology* topologyOf(const char* relative)
{
    static std::map<std::string, SplitTest::OwnedTopology> built;
    SplitTest::OwnedTopology& topology = built[relative];
    if (!topology) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
        if (std::filesystem::exists(path + ".shp"))
            topology = SplitTest::layerTopology(path);
    }
    return topology.get();
}

void addGeometry(TopologyDigest::Fnv& hash, const Geometries::Geometry* geometry)
{
    if (geometry == nullptr) {
        hash.add(~0ULL);
        return;
    }
    hash.add(static_cast<unsigned long long>(geometry->getGeometryType()));
    if (const Geometries::Polygon* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
        addGeometry(hash, polygon->getExteriorRing());
        hash.add(static_cast<unsigned long long>(polygon->getInteriorRingsCount()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            addGeometry(hash, polygon->getInteriorRing(i));
    } else if (const Geometries::LineString* line = dynamic_cast<const Geometries::LineString*>(geometry)) {
        hash.add(static_cast<unsigned long long>(line->getPoints().size()));
        for (const Geometries::Point& point : line->getPoints()) {
            hash.add(point.getX());
            hash.add(point.getY());
        }
    } else if (const Geometries::GeometryCollection* many =
                   dynamic_cast<const Geometries::GeometryCollection*>(geometry)) {
        hash.add(static_cast<unsigned long long>(many->getCount()));
        for (std::uint64_t i = 0; i < many->getCount(); ++i)
            addGeometry(hash, many->getGeometry(i));
    }
}

void addSplit(TopologyDigest::Fnv& hash, const PolygonSplit::GeometryList& geometries,
              const PolygonSplit::EntityLists& ids)
{
    hash.add(static_cast<unsigned long long>(geometries.size()));
    for (const Geometries::Geometry* geometry : geometries)
        addGeometry(hash, geometry);
    hash.add(static_cast<unsigned long long>(ids.size()));
    for (const auto& list : ids) {
        hash.add(static_cast<unsigned long long>(list.size()));
        for (int id : list)
            hash.add(static_cast<unsigned long long>(static_cast<long long>(id)));
    }
}

// Splits the polygon whole and folds its pieces, lines and their entity
// lists into the hash.
void digestSplit(TopologyDigest::Fnv& hash, PolygonSplit& split, Algorithm::NetPolygon* polygon, int layer,
                 int feature)
{
    split.reset();
    split.setSplitEntityInfo(layer, feature);
    split.setSourcePolygon(polygon);
    split.calcSplitedPolygons();
    PolygonSplit::EntityLists pieceIds;
    const PolygonSplit::GeometryList& pieces = split.getSplitedPolygons(pieceIds);
    addSplit(hash, pieces, pieceIds);
    PolygonSplit::EntityLists lineIds;
    const PolygonSplit::GeometryList& lines = split.getSkeletonLines(lineIds);
    addSplit(hash, lines, lineIds);
}

// The hash folded to 48 bits, which a counter (a double) holds exactly.
double folded(const TopologyDigest::Fnv& hash)
{
    return static_cast<double>((hash.value() ^ (hash.value() >> 48)) & 0xFFFFFFFFFFFFULL);
}

void splitSkeletons(benchmark::State& state, const char* relative)
{
    Algorithm::Topology* topology = topologyOf(relative);
    if (topology == nullptr) {
        state.SkipWithError("no shared data");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        PolygonSplit split;
        split.setRepairSmallAngle(true);
        for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
            split.reset();
            split.setSourcePolygon(polygon);
            split.calcSkeletonLines();
            lines += split.getSkeletonLines().size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["polygons"] = static_cast<double>(topology->getNetPolygonsSize());
    state.counters["lines"] = static_cast<double>(lines);
}

void wholeSplit(benchmark::State& state, const char* relative)
{
    Algorithm::Topology* topology = topologyOf(relative);
    if (topology == nullptr) {
        state.SkipWithError("no shared data");
        return;
    }
    typedef std::chrono::steady_clock Clock;
    std::size_t lines = 0;
    std::size_t pieces = 0;
    double entitySeconds = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        lines = 0;
        pieces = 0;
        entitySeconds = 0;
        const Clock::time_point start = Clock::now();
        PolygonSplit split;
        for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
            int feature = -1;
            int layer = -1;
            Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer);
            split.reset();
            split.setSplitEntityInfo(layer, feature);
            split.setSourcePolygon(polygon);
            split.calcSplitedPolygons();
            const Clock::time_point entityStart = Clock::now();
            PolygonSplit::EntityLists pieceIds;
            pieces += split.getSplitedPolygons(pieceIds).size();
            PolygonSplit::EntityLists lineIds;
            lines += split.getSkeletonLines(lineIds).size();
            entitySeconds += std::chrono::duration<double>(Clock::now() - entityStart).count();
        }
        totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(lines);
    }
    TopologyDigest::Fnv hash;
    {
        PolygonSplit split;
        for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
            int feature = -1;
            int layer = -1;
            Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer);
            digestSplit(hash, split, polygon, layer, feature);
        }
    }
    state.counters["digest"] = folded(hash);
    state.counters["polygons"] = static_cast<double>(topology->getNetPolygonsSize());
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["entity_share"] = totalSeconds > 0 ? entitySeconds / totalSeconds : 0;
}

void cgalStraightSkeleton(benchmark::State& state, const char* relative)
{
    Algorithm::Topology* topology = topologyOf(relative);
    if (topology == nullptr) {
        state.SkipWithError("no shared data");
        return;
    }
    if (relative == kParcels && std::getenv("VEL_BENCH_CGAL_PARCELS") == nullptr) {
        state.SkipWithError("set VEL_BENCH_CGAL_PARCELS=1 to run (may not finish)");
        return;
    }
    std::vector<std::vector<std::vector<double> > > rings;
    for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
        const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
        if (shape == nullptr)
            continue;
        rings.push_back(StraightSkeletonCgal::ringsOf(shape));
    }
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

// The corridor and its 2k neighbours as a built topology; the corridor is
// feature 0.
SplitTest::OwnedTopology corridorTopology(int k)
{
    SplitTest::OwnedTopology topology(Algorithm::Topology::createTopology());
    auto addBox = [&](double x0, double y0, double x1, double y1, int id) {
        Geometries::GeoVectorT<Geometries::Point> points;
        points.push_back(Geometries::Point(x0, y0));
        points.push_back(Geometries::Point(x1, y0));
        points.push_back(Geometries::Point(x1, y1));
        points.push_back(Geometries::Point(x0, y1));
        points.push_back(Geometries::Point(x0, y0));
        Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing(points);
        topology->addGeometry(ring, id, 0, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(ring);
    };
    const double length = 1000;
    addBox(0, 0, length, 100, 0);
    const double step = length / k;
    for (int i = 0; i < k; ++i) {
        addBox(i * step, 100, (i + 1) * step, 100 + step, 1 + 2 * i);
        addBox(i * step, -step, (i + 1) * step, 0, 2 + 2 * i);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    return topology;
}

void BM_WholeSplitGrowth(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    SplitTest::OwnedTopology topology = corridorTopology(k);
    Algorithm::NetPolygon* corridor = nullptr;
    for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
        int feature = -1;
        int layer = -1;
        Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, feature, layer);
        if (feature == 0)
            corridor = polygon;
    }
    if (corridor == nullptr) {
        state.SkipWithError("no corridor face");
        return;
    }
    typedef std::chrono::steady_clock Clock;
    double entitySeconds = 0;
    double totalSeconds = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PolygonSplit split;
        split.setSplitEntityInfo(0, 0);
        split.setSourcePolygon(corridor);
        split.calcSplitedPolygons();
        const Clock::time_point entityStart = Clock::now();
        PolygonSplit::EntityLists pieceIds;
        split.getSplitedPolygons(pieceIds);
        PolygonSplit::EntityLists lineIds;
        lines = split.getSkeletonLines(lineIds).size();
        const Clock::time_point end = Clock::now();
        entitySeconds += std::chrono::duration<double>(end - entityStart).count();
        totalSeconds += std::chrono::duration<double>(end - start).count();
    }
    TopologyDigest::Fnv hash;
    {
        PolygonSplit split;
        digestSplit(hash, split, corridor, 0, 0);
    }
    state.counters["digest"] = folded(hash);
    const double arcs = static_cast<double>(corridor->getArcsSize());
    state.counters["arcs"] = arcs;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["us_per_arc"] = totalSeconds / state.iterations() / arcs * 1e6;
    state.counters["entity_share"] = totalSeconds > 0 ? entitySeconds / totalSeconds : 0;
}

void BM_SplitSkeletonLandUse(benchmark::State& state) { splitSkeletons(state, kLandUse); }
void BM_WholeSplitLandUse(benchmark::State& state) { wholeSplit(state, kLandUse); }
void BM_WholeSplitParcels(benchmark::State& state) { wholeSplit(state, kParcels); }
void BM_CgalStraightSkeletonLandUse(benchmark::State& state) { cgalStraightSkeleton(state, kLandUse); }
void BM_SplitSkeletonParcels(benchmark::State& state) { splitSkeletons(state, kParcels); }
void BM_CgalStraightSkeletonParcels(benchmark::State& state) { cgalStraightSkeleton(state, kParcels); }

} // namespace

BENCHMARK(BM_WholeSplitGrowth)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitSkeletonLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSplitLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSplitParcels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonLandUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitSkeletonParcels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeletonParcels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
