// The road crossing deleter of mission 173 (names from "name", 10 degrees,
// 100 m, repair on) over the Liechtenstein roads and over 2, 4 and 8 tiled
// copies, beside, in the same run, a plain GEOS baseline finding the same
// small-angle nodes: the roads noded by GEOSNode, the line ends counted at
// each node and the directions of their first segments compared.
//
// Counters: build_s (the topology build), identify_s (the small-angle test
// over every node of the built topology, the step the baseline is measured
// against) and process_s (identification, deletion and repair). Targets:
// identify_s at most 1.5 times the baseline; process_s at 8 tiles at most
// 10 times its figure at 1.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>

#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

const double kRoadCrossBenchAngle = 10 * 3.14159265358979323846 / 180;

std::string roadCrossInput(int tiles)
{
    return BenchTiles::tiledShapefile(BenchScratch::scratchFolder("roadcross-bench"), "roads", tiles);
}

double roadCrossSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RoadCrossProcess(benchmark::State& state)
{
    const std::string input = roadCrossInput(static_cast<int>(state.range(0)));
    double build = 0, identify = 0, process = 0;
    std::size_t candidates = 0;
    for (auto _ : state) {
        DataStore* source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, input.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        auto* op = Vel::RefineOps::RoadCrossIdenifyDeleter::create();
        op->addLineSourceLayer(source);
        op->setTopoFields("name");
        op->setAngleEpsilon(kRoadCrossBenchAngle);
        op->setDistanceEpsilon(100);
        op->setTopoProcessType(63);
        Clock::time_point start = Clock::now();
        op->buildTopology();
        build += roadCrossSeconds(start);
        start = Clock::now();
        candidates = 0;
        for (const Vel::Algorithm::TopoNode* node : op->getLineTopology()->getTopoNodes())
            candidates += Vel::RefineOps::RoadCrossIdenifyDeleter::isSmallAngleNode(node, kRoadCrossBenchAngle);
        identify += roadCrossSeconds(start);
        start = Clock::now();
        if (!op->process())
            state.SkipWithError("the process failed");
        process += roadCrossSeconds(start);
        Vel::RefineOps::RoadCrossIdenifyDeleter::destroy(op);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_s"] = build / n;
    state.counters["identify_s"] = identify / n;
    state.counters["process_s"] = process / n;
    state.counters["candidates"] = static_cast<double>(candidates);
}

// The GEOS baseline: noding, node degrees and first-segment angles; the
// reading of the layer is not timed.
void BM_RoadCrossGeosBaseline(benchmark::State& state)
{
    const std::string input = roadCrossInput(static_cast<int>(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    GDALDatasetH in = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    std::vector<OGRFeatureH> features;
    std::vector<GEOSGeometry*> lines;
    BenchOgrGeos::readFeatures(h, GDALDatasetGetLayer(in, 0), features, lines);
    for (OGRFeatureH feature : features)
        OGR_F_Destroy(feature);
    std::size_t candidates = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> copies;
        for (const GEOSGeometry* line : lines)
            copies.push_back(GEOSGeom_clone_r(h, line));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, copies.data(),
                                                        static_cast<unsigned>(copies.size()));
        GEOSGeometry* noded = GEOSNode_r(h, all);
        std::map<std::pair<double, double>, std::vector<double>> bearings;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, noded); ++i) {
            const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, noded, i));
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, seq, &size);
            if (size < 2)
                continue;
            double x[4], y[4];
            GEOSCoordSeq_getXY_r(h, seq, 0, &x[0], &y[0]);
            GEOSCoordSeq_getXY_r(h, seq, 1, &x[1], &y[1]);
            GEOSCoordSeq_getXY_r(h, seq, size - 1, &x[2], &y[2]);
            GEOSCoordSeq_getXY_r(h, seq, size - 2, &x[3], &y[3]);
            bearings[{x[0], y[0]}].push_back(std::atan2(y[1] - y[0], x[1] - x[0]));
            bearings[{x[2], y[2]}].push_back(std::atan2(y[3] - y[2], x[3] - x[2]));
        }
        candidates = 0;
        for (const auto& node : bearings) {
            const std::vector<double>& b = node.second;
            bool small = false;
            for (std::size_t i = 0; b.size() >= 3 && i < b.size() && !small; ++i)
                for (std::size_t j = i + 1; j < b.size() && !small; ++j) {
                    double angle = std::fabs(b[i] - b[j]);
                    if (angle > 3.14159265358979323846)
                        angle = 2 * 3.14159265358979323846 - angle;
                    small = angle < kRoadCrossBenchAngle;
                }
            candidates += small ? 1 : 0;
        }
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    GDALClose(in);
    GEOS_finish_r(h);
}

} // namespace

BENCHMARK(BM_RoadCrossProcess)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RoadCrossGeosBaseline)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
