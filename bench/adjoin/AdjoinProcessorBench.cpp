// AdjoinProcessor::dealSimpleAdjoinProcess over every Liechtenstein
// residential block with the buildings whose centroids lie in it, the
// blocks tiled 2 x 2 (each copy of a block shifted with its buildings),
// beside, in the same run and in rounds that alternate which goes first, a
// GEOS baseline: the Voronoi diagram of the block's building vertices
// (GEOSVoronoiDiagram) clipped to the block. Every input (our copies, the
// GEOS blocks and vertex sets) is made before timing. Target: ours within
// 2 times the baseline per block. Counters: the medians (ms), the ratio,
// the blocks, the pieces of the last run and the rounds.
//
// --rounds=N sets the rounds (default 5).

#include <RefineKernel/PolygonAnalysis/AdjoinProcessor.h>

#include "../common/GeosWkb.h"
#include "../common/RoundTiming.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Mathematics/Matrix3T.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <vector>

namespace {

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::OwnedPolygon;
using Vel::RefineKernel::AdjoinProcessor;

// Times AdjoinProcessor and a GEOS baseline over the same list of blocks. readBlocks builds the
// owned polygons, and the benchmark turns them into GEOS outlines and vertex sets that share the
// blocks' indices. Two lambdas then each walk the complete list and append one elapsed time per
// call to their own vector. BenchRoundTiming::alternate drives them with g_rounds, and the medians
// of the vectors become the counters. The processor gets raw pointers into the blocks, which stay
// alive and unchanged through all rounds.
const int kTileSide = 2;

int g_rounds = 5;

// Swallows GEOS notices and errors, so a failed GEOS call shows only as a null result, which the
// callers test for.
void quiet(const char*, ...) {}

// Owns its geometries: the buildings are clones, so shifting one block leaves the others alone.
struct BenchBlock {
    OwnedPolygon outline;
    std::vector<OwnedPolygon> buildings;
};

// The residential blocks with their buildings, in kTileSide x kTileSide
// shifted copies.
std::vector<BenchBlock> readBlocks()
{
    std::vector<BenchBlock> blocks;
    Vel::KernelTest::ShapeLayerReader lands(Vel::KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    Vel::KernelTest::ShapeLayerReader houses(Vel::KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    // The empty list makes the benchmark stop with "no data".
    if (!lands.isOpen() || !houses.isOpen())
        return blocks;
    std::vector<OwnedPolygon> buildings;
    std::vector<OwnedGeometry> centroids;
    for (auto& entry : houses.polygons()) {
        // The centroid is taken before the polygon is moved out of the entry. Both vectors grow
        // together, so centroids[j] belongs to buildings[j].
        centroids.emplace_back(Vel::GeosBridge::GeometryAlgo::getCentroid(entry.second.get()));
        buildings.push_back(std::move(entry.second));
    }
    std::vector<BenchBlock> own;
    for (auto& entry : lands.polygons()) {
        if (lands.text(entry.first, "landuse") != "residential")
            continue;
        BenchBlock block;
        block.outline = std::move(entry.second);
        const Vel::Geometries::Envelope envelope = block.outline->getEnvelope();
        // The envelope test cheaply rules out most far buildings before the exact containment
        // test. Buildings are cloned rather than moved, since overlapping blocks may both hold the
        // same centroid and because the list is searched again for the next block.
        for (std::size_t j = 0; j < buildings.size(); ++j)
            if (centroids[j] && envelope.intersect(centroids[j]->getEnvelope()) &&
                Vel::GeosBridge::GeometryAlgo::contains(block.outline.get(), centroids[j].get()))
                block.buildings.emplace_back(buildings[j]->clone());
        // A block without buildings is kept as well.
        own.push_back(std::move(block));
    }
    // own.front() below needs at least one block.
    if (own.empty())
        return blocks;
    Vel::Geometries::Envelope box = own.front().outline->getEnvelope();
    for (const BenchBlock& block : own)
        box.expandToInclude(block.outline->getEnvelope());
    for (int tx = 0; tx < kTileSide; ++tx) {
        for (int ty = 0; ty < kTileSide; ++ty) {
            // One step is the extent of all outlines plus 100 units. With a box 1000 wide, tx = 1
            // shifts by 1100 and leaves a gap of 100 between the copies; tx = 0 and ty = 0 give
            // the unshifted copy.
            const auto shift = Vel::Mathematics::Matrix3T<double>::Translation(tx * (box.getWidth() + 100),
                                                                               ty * (box.getHeight() + 100));
            for (const BenchBlock& block : own) {
                BenchBlock copy;
                copy.outline.reset(block.outline->clone());
                Vel::Algorithm::GeometryAlgorithm::transformGeometry(shift, copy.outline.get());
                // The buildings get the same shift as their outline, so their position within the
                // block is kept.
                for (const OwnedPolygon& building : block.buildings) {
                    copy.buildings.emplace_back(building->clone());
                    Vel::Algorithm::GeometryAlgorithm::transformGeometry(shift, copy.buildings.back().get());
                }
                blocks.push_back(std::move(copy));
            }
        }
    }
    return blocks;
}

// The exterior vertices of the block's buildings as one GEOS multipoint.
GEOSGeometry* vertexSet(GEOSContextHandle_t h, const BenchBlock& block)
{
    std::vector<GEOSGeometry*> points;
    for (const OwnedPolygon& building : block.buildings) {
        const Vel::Geometries::LinearRing* ring = building->getExteriorRing();
        if (ring == nullptr)
            continue;
        // A closed ring repeats its first point at the end, and the bound leaves that one out: a
        // square stored as 5 points gives 4. Writing i + 1 < count instead of i < count - 1 also
        // keeps an unsigned count of 0 from wrapping around.
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i)
            points.push_back(GEOSGeom_createPointFromXY_r(h, ring->getPoint(i).getX(), ring->getPoint(i).getY()));
    }
    // The collection takes over the points, so only the collection is destroyed later; the vector
    // merely lends its array of pointers.
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, points.data(), static_cast<unsigned>(points.size()));
}

void BM_ResidentialBlocks(benchmark::State& state)
{
    const std::vector<BenchBlock> blocks = readBlocks();
    if (blocks.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, quiet);
    GEOSContext_setErrorHandler_r(h, quiet);
    std::vector<GEOSGeometry*> outlines;
    std::vector<GEOSGeometry*> vertices;
    // A failed conversion is stored as null rather than left out, so that index i means the same
    // block in all three vectors.
    for (const BenchBlock& block : blocks) {
        outlines.push_back(BenchGeos::fromWkb(h, block.outline.get()));
        vertices.push_back(vertexSet(h, block));
    }

    AdjoinProcessor* processor = AdjoinProcessor::create();
    processor->setTShapeLength(10);
    processor->setCrossLength(5);
    processor->setFuzzyTolerance(1e-6);
    processor->setIntersectionEpsilon(1e-9);

    std::vector<double> oursMs;
    std::vector<double> geosMs;
    std::size_t pieces = 0;
    for (auto _ : state) {
        auto ours = [&] {
            // Starting from 0 on each call makes the counter hold one pass over the blocks, not
            // the sum of all rounds.
            pieces = 0;
            const Clock::time_point start = Clock::now();
            for (const BenchBlock& block : blocks) {
                // Resetting and loading the block is part of the measured time.
                processor->reset();
                processor->setOutLinePolygon(block.outline.get());
                for (const OwnedPolygon& building : block.buildings)
                    processor->addSrsGeometry(building.get());
                processor->dealSimpleAdjoinProcess();
                pieces += processor->getResGeometries().size();
            }
            oursMs.push_back(millisecondsSince(start));
        };
        auto baseline = [&] {
            const Clock::time_point start = Clock::now();
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                if (outlines[i] == nullptr || vertices[i] == nullptr)
                    continue;
                // Tolerance 0.0 snaps no vertices together, and the last 0 asks for polygon cells
                // instead of edges only. The outline passed here only widens the diagram's extent
                // to cover the block; the cut along its real border is the intersection below.
                GEOSGeometry* cells = GEOSVoronoiDiagram_r(h, vertices[i], outlines[i], 0.0, 0);
                GEOSGeometry* clipped = cells != nullptr ? GEOSIntersection_r(h, cells, outlines[i]) : nullptr;
                // Keeps the otherwise unused result from being optimised away.
                benchmark::DoNotOptimize(clipped);
                if (clipped != nullptr)
                    GEOSGeom_destroy_r(h, clipped);
                if (cells != nullptr)
                    GEOSGeom_destroy_r(h, cells);
            }
            geosMs.push_back(millisecondsSince(start));
        };
        BenchRoundTiming::alternate(g_rounds, ours, baseline);
    }
    AdjoinProcessor::destroy(processor);
    // The geometries were made with this context, so they are destroyed before it is finished.
    for (GEOSGeometry* g : outlines)
        if (g != nullptr)
            GEOSGeom_destroy_r(h, g);
    for (GEOSGeometry* g : vertices)
        if (g != nullptr)
            GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);

    state.counters["blocks"] = static_cast<double>(blocks.size());
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["oursMs"] = median(oursMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["oursPerBlockMs"] = median(oursMs) / static_cast<double>(blocks.size());
    state.counters["geosPerBlockMs"] = median(geosMs) / static_cast<double>(blocks.size());
    // With medians of 30 ms and 15 ms this is 2, just at the target.
    state.counters["ratioGeos"] = median(oursMs) / median(geosMs);
    state.counters["rounds"] = g_rounds;
}

} // namespace

// One iteration is enough, because the rounds repeat inside it.
BENCHMARK(BM_ResidentialBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
