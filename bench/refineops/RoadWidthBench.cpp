// Road widths from buildings (mission 267: 30 m max buffer width, widths
// passed along named roads) over the Liechtenstein roads and buildings
// tiled 16 times, beside, in the same run, a GEOS baseline: OGR reading
// the roads and buildings, the buildings in a GEOS STRtree, every road
// line buffered by the max width and the buildings meeting the buffer
// found. Three figures of ours: the whole run (topology, queries and
// buffers, the kernel's triangulation, the written arcs), the store
// queries and buffers alone over the same arcs, and so, by difference, the
// kernel and the writing. Target: the queries and buffers at most 1.5
// times the baseline.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/RoadNetwork/DataRoadWidthRefBuilding.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Number of copies of each layer laid side by side; roads and buildings must get the same number,
// or some roads would stand with no buildings around them.
constexpr int kWidthBenchTiles = 16;
// Shared by the operator, the bare buffers and the GEOS buffers, so that all three benchmarks
// search the same distance from a line.
constexpr double kWidthBenchMaxWidth = 30.0;

// Aborts rather than skipping the benchmark, so callers may use the checked pointer straight after
// the test.
[[noreturn]] void widthBenchFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

struct WidthBenchInput {
    std::string roads;
    std::string buildings;
};

// Builds the tiled layers on the first call and hands back the same paths afterwards; an empty
// roads path means they are not made yet. Every caller reaches it with the timing paused or before
// its loop, so the tiling is never measured.
const WidthBenchInput& widthBenchInput()
{
    static WidthBenchInput input;
    if (input.roads.empty()) {
        const std::string folder = BenchScratch::scratchFolder("roadwidth-bench");
        // Tiled together: the buildings keep standing beside their roads.
        const double shift = BenchTiles::liechtensteinWidth("roads");
        // Both layers move by the shift taken from the roads. A shift measured per layer would
        // differ with each layer's extent and pull the copies apart.
        input.roads = BenchTiles::tiledShapefile(folder, "roads", kWidthBenchTiles, shift);
        input.buildings = BenchTiles::tiledShapefile(folder, "buildings", kWidthBenchTiles, shift);
    }
    return input;
}

// A road width operator over the tiled layers, writing into a fresh
// shapefile; the stores are released by release().
struct WidthBenchRun {
    // The run holds these four as raw pointers from its constructor to its destructor, which gives
    // them back in a fixed order.
    DataStore* roads = nullptr;
    DataStore* buildings = nullptr;
    DataStore* output = nullptr;
    Vel::RefineOps::DataRoadWidthRefBuilding* op = nullptr;

    WidthBenchRun()
    {
        const WidthBenchInput& input = widthBenchInput();
        // The output gets a subfolder of its own, apart from the tiled inputs that later runs read
        // again.
        const std::string folder =
            BenchScratch::freshFolder(BenchScratch::scratchFolder("roadwidth-bench") + "/ours");
        roads = BenchShapefiles::openStore(input.roads);
        buildings = BenchShapefiles::openStore(input.buildings);
        if (roads == nullptr || buildings == nullptr)
            widthBenchFail("opening the tiled layers");
        // The roads layer serves as the template of the output layer.
        output = BenchShapefiles::createLike(roads, folder + "/widths.shp");
        if (output == nullptr)
            widthBenchFail("creating the output");
        op = Vel::RefineOps::DataRoadWidthRefBuilding::create();
        op->addLineSourceLayer(roads);
        op->addBuildingLayer(buildings);
        op->addOutputLayer(output);
        op->addNameFields("name");
        op->addFlagField("WIDTH");
        op->setFuzzyTolerance(0.01);
        op->setMaxBufferWidth(kWidthBenchMaxWidth);
        op->setDensityThreshold(2);
        op->setModeStyle(1);
    }
    // A copy would hold the same pointers, and the second destructor would release the stores and
    // the operator again.
    WidthBenchRun(const WidthBenchRun&) = delete;
    WidthBenchRun& operator=(const WidthBenchRun&) = delete;
    // The result layer has to be asked for while the operator still exists. If the operator
    // reports one, that store is released as the output, otherwise the one created above. The
    // operator goes before the stores it was given.
    ~WidthBenchRun()
    {
        output = op->getResultLayers().empty() ? output : op->getResultLayers()[0];
        Vel::RefineOps::DataRoadWidthRefBuilding::destroy(op);
        BenchShapefiles::release(output);
        BenchShapefiles::release(buildings);
        BenchShapefiles::release(roads);
    }
};

// Only process() is timed. Opening the stores, creating the output and releasing everything happen
// with the timing paused, so work left to the release is not in the figure.
void BM_RoadWidthWholeRun(benchmark::State& state)
{
    std::size_t widths = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* run = new WidthBenchRun();
        state.ResumeTiming();
        if (!run->op->process())
            widthBenchFail("road widths");
        state.PauseTiming();
        // Read before the delete, because the widths belong to the operator.
        widths = run->op->getArcWidths().size();
        delete run;
        state.ResumeTiming();
    }
    state.counters["arcsWithWidth"] = static_cast<double>(widths);
}

// What the operator does around each arc before the kernel: the buffer by
// the max width, the building query and fetch, the polygon clones.
void BM_RoadWidthQueriesAndBuffers(benchmark::State& state)
{
    std::size_t found = 0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* run = new WidthBenchRun();
        // The topology is built while the timing is paused and process() is not called, so neither
        // the topology nor the kernel enters this figure.
        run->op->buildTopology();
        Vel::Algorithm::Topology* topology = run->op->getLineTopology();
        if (topology == nullptr)
            widthBenchFail("the road topology");
        state.ResumeTiming();
        auto* buffer = Vel::CartoKernel::GeometryUtilBufferNormalize::create();
        // The buffer takes its three tolerances from the topology, so it treats the arcs with the
        // precision they were built with.
        buffer->setFuzzyTolerance(topology->getFuzzyTolerance());
        buffer->setIntersectionEpsilon(topology->getIntersectionEpsilon());
        buffer->setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
        // Reset in each pass, so the counters report one pass and not a sum over several.
        found = 0;
        arcs = 0;
        for (Vel::Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            // Arcs without a line are left out of the arc count too; an arc whose buffer fails
            // below is counted but finds no buildings.
            if (arc == nullptr || arc->getLineString() == nullptr)
                continue;
            ++arcs;
            Vel::Geometries::Geometry* zone = buffer->getBuffer(arc->getLineString(), kWidthBenchMaxWidth);
            if (zone == nullptr)
                continue;
            Vel::StoreCore::StoreCoreVectorT<int> fids = Vel::StoreTools::DataStoreFilter::spatialFilterQuery(
                run->buildings, zone, Vel::StoreCore::SpatialOperations_Intersects, false);
            Vel::StoreCore::StoreCoreVectorT<Vel::StoreCore::Feature*> features;
            // With no building near the arc the fetch is skipped, features stays empty and the
            // loop below does nothing.
            if (!fids.empty())
                run->buildings->GetFeature(fids, features);
            // Each fetched feature is destroyed here, also one without a geometry; the clone is
            // separate and is freed on its own.
            for (Vel::StoreCore::Feature* feature : features) {
                if (feature != nullptr && feature->GetGeometry() != nullptr) {
                    Vel::Geometries::Geometry* copy = feature->GetGeometry()->clone();
                    // Keeps the compiler from dropping a clone that nothing else reads.
                    benchmark::DoNotOptimize(copy);
                    Vel::Geometries::GeometryFactory::destoryGeometry(copy);
                    // Counts pairs of arc and building: a building within reach of three arcs adds
                    // 3.
                    ++found;
                }
                Vel::StoreCore::Feature::DestroyFeature(feature);
            }
            Vel::Geometries::GeometryFactory::destoryGeometry(zone);
        }
        Vel::CartoKernel::GeometryUtilBufferNormalize::destroy(buffer);
        state.PauseTiming();
        delete run;
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["buildingsFound"] = static_cast<double>(found);
}

// The time here covers reading both layers, building the tree, the queries and the freeing. The
// queries benchmark above leaves opening the stores and the topology outside, which matters when
// the two figures are compared.
void BM_GeosBufferStrtreeBaseline(benchmark::State& state)
{
    // Fetched before the loop, so that a first call that has to tile the layers is not timed.
    const WidthBenchInput& input = widthBenchInput();
    std::size_t found = 0;
    for (auto _ : state) {
        GEOSContextHandle_t geos = GEOS_init_r();
        std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(geos, input.roads);
        std::vector<GEOSGeometry*> buildings = BenchOgrGeos::readGeometries(geos, input.buildings);
        // 10 is the node capacity of the tree.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
        // The tree keeps the pointers and copies nothing, so the buildings must outlive it. Each
        // building is both the key, by its envelope, and the item handed to the callback.
        for (GEOSGeometry* building : buildings)
            GEOSSTRtree_insert_r(geos, tree, building, building);
        found = 0;
        // GEOS takes a plain function pointer, so the lambda can capture nothing; what it needs
        // travels through the void pointer.
        struct Query {
            GEOSContextHandle_t geos;
            const GEOSPreparedGeometry* zone;
            std::size_t* found;
        };
        for (GEOSGeometry* road : roads) {
            // 16 segments approximate each quarter circle of the buffer.
            GEOSGeometry* zone = GEOSBuffer_r(geos, road, kWidthBenchMaxWidth, 16);
            if (zone == nullptr)
                continue;
            // Preparing pays off because one zone is tested against many buildings. The prepared
            // form refers to the zone, so it is destroyed first.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos, zone);
            Query query{geos, prepared, &found};
            // The tree compares envelopes only; the callback makes the exact test. It compares
            // with 1 because GEOS returns 2 for an error, which must not count as a hit.
            GEOSSTRtree_query_r(
                geos, tree, zone,
                [](void* item, void* data) {
                    auto* q = static_cast<Query*>(data);
                    if (GEOSPreparedIntersects_r(q->geos, q->zone, static_cast<GEOSGeometry*>(item)) == 1)
                        ++*q->found;
                },
                &query);
            GEOSPreparedGeom_destroy_r(geos, prepared);
            GEOSGeom_destroy_r(geos, zone);
        }
        // The tree goes before the geometries it points to, and the context after everything made
        // with it.
        GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry* g : roads)
            GEOSGeom_destroy_r(geos, g);
        for (GEOSGeometry* g : buildings)
            GEOSGeom_destroy_r(geos, g);
        GEOS_finish_r(geos);
    }
    // Pairs are counted per road line here and per topology arc above, so the two counts need not
    // agree.
    state.counters["buildingsFound"] = static_cast<double>(found);
}

} // namespace

// One iteration each, as a single pass over the tiled layers is already long.
BENCHMARK(BM_RoadWidthWholeRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoadWidthQueriesAndBuffers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosBufferStrtreeBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // OGR can open and create shapefiles only once its drivers are registered, so this precedes
    // the benchmarks.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
