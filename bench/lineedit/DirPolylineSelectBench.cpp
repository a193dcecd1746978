// The side-based line selection of mission 276 over the Liechtenstein roads
// against the buildings (20 m, association type 1, either side) and over 8
// tiled copies of both, beside, in the same run, GEOS doing the same job:
// an STRtree of the building parts, each road part's 20 m buffer (square
// ends, round joins) as the query, the exact intersection test, the
// nearest points of each candidate (GEOSNearestPoints_r) and the side by
// the cross product of the nearest segment. The reading is not timed on
// either side; the selection's process_s includes its reads and writes.
//
// Counters: process_s against the baseline's time (target at most 1.5
// times); selected parts on both sides.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/LineEdit/DataDirPolylineSelect.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;
using DirSelectClock = std::chrono::steady_clock;

// The roads or the buildings tiled by the roads' width, so that the copies
// keep the buildings beside the same roads.
std::string dirSelectInput(const char* layer, int tiles)
{
    static double shift = 0;
    if (shift == 0) {
        const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads.shp";
        GDALDatasetH in = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (in == nullptr)
            std::abort();
        OGREnvelope extent;
        OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &extent, TRUE);
        shift = (extent.MaxX - extent.MinX) * 1.05;
        GDALClose(in);
    }
    return BenchTiles::tiledShapefile(BenchScratch::scratchFolder("dirselect-bench"), layer, tiles, shift);
}

DataStore* dirSelectOpen(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

void BM_DirPolylineSelect(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    const std::string roads = dirSelectInput("roads", tiles);
    const std::string buildings = dirSelectInput("buildings", tiles);
    const std::string folder = BenchScratch::scratchFolder("dirselect-bench") + "/select" + std::to_string(tiles);
    double process = 0;
    int selected = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string out = folder + "-" + std::to_string(round++);
        std::filesystem::create_directories(out);
        DataStore* lines = dirSelectOpen(roads);
        DataStore* references = dirSelectOpen(buildings);
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, (out + "/selected.shp").c_str(), "selected", lines->GetFeatureSchema(),
            lines->GetSpatialRef(), lines->GetRefFrameType(), true, false);
        auto* op = Vel::RefineOps::DataDirPolylineSelect::create();
        op->addLineLayer(lines);
        op->addPolygonLayer(references);
        op->addResultLayer(result);
        op->setBufferDistance(20);
        op->setAssociationType(1);
        op->setProcessMode(3);
        const DirSelectClock::time_point start = DirSelectClock::now();
        if (!op->process())
            state.SkipWithError("the selection failed");
        process += std::chrono::duration<double>(DirSelectClock::now() - start).count();
        selected = result->GetFeatureCount(true);
        Vel::RefineOps::DataDirPolylineSelect::destroy(op);
        for (DataStore* store : {result, references, lines})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        std::filesystem::remove_all(out);
    }
    state.counters["process_s"] = process / static_cast<double>(state.iterations());
    state.counters["selected"] = selected;
}

// 1 left, 2 right, 0 on the line, of point (bx, by) against the segment of
// the line nearest to (lx, ly).
int dirSelectBaselineSide(GEOSContextHandle_t h, const GEOSGeometry* line, double lx, double ly, double bx, double by)
{
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, line);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(h, seq, &size);
    double best = std::numeric_limits<double>::max();
    int side = 0;
    for (unsigned s = 0; s + 1 < size; ++s) {
        double ax, ay, cx, cy;
        GEOSCoordSeq_getXY_r(h, seq, s, &ax, &ay);
        GEOSCoordSeq_getXY_r(h, seq, s + 1, &cx, &cy);
        const double dx = cx - ax, dy = cy - ay, length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::max(0.0, std::min(1.0, ((lx - ax) * dx + (ly - ay) * dy) / length2)) : 0;
        const double ex = ax + t * dx - lx, ey = ay + t * dy - ly, distance = ex * ex + ey * ey;
        if (distance < best) {
            best = distance;
            const double cross = dx * (by - ay) - dy * (bx - ax);
            side = cross > 0 ? 1 : cross < 0 ? 2 : 0;
        }
    }
    return side;
}

void BM_DirPolylineSelectGeosBaseline(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(h, dirSelectInput("roads", tiles));
    std::vector<GEOSGeometry*> buildings = BenchOgrGeos::readGeometries(h, dirSelectInput("buildings", tiles));
    int selected = 0;
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* building : buildings)
            for (int k = 0; k < GEOSGetNumGeometries_r(h, building); ++k) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(h, building, k);
                GEOSSTRtree_insert_r(h, tree, part, const_cast<GEOSGeometry*>(part));
            }
        selected = 0;
        std::vector<const GEOSGeometry*> candidates;
        for (GEOSGeometry* road : roads) {
            for (int p = 0; p < GEOSGetNumGeometries_r(h, road); ++p) {
                const GEOSGeometry* line = GEOSGetGeometryN_r(h, road, p);
                GEOSGeometry* area = GEOSBufferWithStyle_r(h, line, 20, 16, GEOSBUF_CAP_SQUARE, GEOSBUF_JOIN_ROUND, 5);
                candidates.clear();
                GEOSSTRtree_query_r(
                    h, tree, area,
                    [](void* item, void* data) {
                        static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(
                            static_cast<const GEOSGeometry*>(item));
                    },
                    &candidates);
                bool chosen = false;
                for (const GEOSGeometry* candidate : candidates) {
                    if (chosen || GEOSIntersects_r(h, candidate, area) != 1)
                        continue;
                    GEOSCoordSequence* pair = GEOSNearestPoints_r(h, candidate, line);
                    double bx, by, lx, ly;
                    GEOSCoordSeq_getXY_r(h, pair, 0, &bx, &by);
                    GEOSCoordSeq_getXY_r(h, pair, 1, &lx, &ly);
                    GEOSCoordSeq_destroy_r(h, pair);
                    if ((bx - lx) * (bx - lx) + (by - ly) * (by - ly) <= 1e-6)
                        continue;
                    chosen = dirSelectBaselineSide(h, line, lx, ly, bx, by) != 0;
                }
                GEOSGeom_destroy_r(h, area);
                selected += chosen ? 1 : 0;
            }
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    state.counters["selected"] = selected;
    for (auto* list : {&roads, &buildings})
        for (GEOSGeometry* g : *list)
            GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}

} // namespace

BENCHMARK(BM_DirPolylineSelect)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DirPolylineSelectGeosBaseline)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);
