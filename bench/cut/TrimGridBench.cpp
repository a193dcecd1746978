// The trimmed grid beside GEOS, on the same shapefile in the same run,
// alternating: Liechtenstein's buildings' extent gridded 4 by 3 and trimmed
// with the buildings as small features (buffer 10 m).
//
// - TrimGrid_Ours: the operator writing the trimmed cells into a shapefile.
// - TrimGrid_Geos: per cell, the buildings met by its outline whose pieces
//   lie within 10 m of it (STRtree, intersections, buffered outline covers),
//   the cell's difference with their union and its union with those whose
//   larger piece it holds, written with OGR.
// Reported only: the two do not draw the same lines around every building.

#include "../common/OgrGeos.h"
#include "../common/ShapefileRuns.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/cut/DataStoreTrimGrid.h>
#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace BenchShapefiles;

// Measures two ways of making a grid whose lines go round small buildings instead of through them.
// measure fetches the converted input once and then runs trimOurs or trimGeos as a whole in its
// timed loop, so reading, trimming and writing all count. Each run replaces its own output
// shapefile and returns a cell count, with a negative value meaning failure. The buffer below
// serves both sides; in trimGeos it is the margin around the extent as well as the width of the
// band along the cell outlines.
constexpr double kBuffer = 10.0;

// Registers the GDAL drivers on each call, which is harmless when repeated. trimGeos relies on
// this, as measure reaches folder through buildings before any run.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("trimgrid-bench");
    GDALAllRegister();
    return instance;
}

// The static initializer converts the buildings once per process, so later benchmarks reuse the
// same file and the returned reference stays valid.
const std::string& buildings()
{
    static const std::string path = [] {
        const std::string to = folder().path + "/bldg.shp";
        std::system(("ogr2ogr -f 'ESRI Shapefile' '" + to + "' '" + std::string(VEL_SHARED_DATA_DIR)
                     + "/liechtenstein/buildings.shp' >/dev/null 2>&1")
                        .c_str());
        return to;
    }();
    return path;
}

// Returns the number of cells in the written grid, or -1 when the input does not open or the
// operator fails.
long trimOurs(const std::string& input)
{
    auto* store = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, input.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8));
    if (store == nullptr)
        return -1;
    const std::string out = folder().path + "/ours_grid.shp";
    removeShapefile(out);
    StoreCore::DataStore* grid = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
        out.c_str(), "ours_grid", store->GetFeatureSchema(), "", StoreCore::SpatialReferenceType_Uknown, true, false);
    long cells = -1;
    {
        OverlayOps::DataStoreTrimGrid op;
        // The same store is both the source and the small features, so the buildings set the
        // extent and are also what the lines avoid.
        op.addSourceDataStore(store);
        op.addSmallDataStore(store);
        op.setGridDataStore(grid);
        op.setGridNumber(4, 3);
        op.setAmendBuffer(kBuffer);
        op.setProcessMode(1);
        if (op.process())
            cells = grid->GetFeatureCount(true);
    }
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(grid, true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return cells;
}

// Query callback that gathers the matching buildings; the tree's items are the geometries
// themselves, so no index has to be translated.
void collect(void* item, void* data) { static_cast<std::vector<GEOSGeometry*>*>(data)->push_back(static_cast<GEOSGeometry*>(item)); }

long trimGeos(const std::string& input)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> houses = BenchOgrGeos::readGeometries(h, input);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    // Starts as an inverted box, so the first building replaces all four limits.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (GEOSGeometry* house : houses) {
        GEOSSTRtree_insert_r(h, tree, house, house);
        double a, b, c, d;
        GEOSGeom_getXMin_r(h, house, &a);
        GEOSGeom_getYMin_r(h, house, &b);
        GEOSGeom_getXMax_r(h, house, &c);
        GEOSGeom_getYMax_r(h, house, &d);
        x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
    }
    // Widening the extent before dividing it keeps every building at least 10 m inside the outer
    // border, so only inner grid lines can meet one. An extent of 4000 by 3000 becomes 4020 by
    // 3020, with cells 1005 wide and about 1006.7 high.
    x0 -= kBuffer, y0 -= kBuffer, x1 += kBuffer, y1 += kBuffer;
    const double w = (x1 - x0) / 4, hgt = (y1 - y0) / 3;
    const std::string out = folder().path + "/geos_grid.shp";
    removeShapefile(out);
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "grid", nullptr, wkbPolygon, nullptr);
    long written = 0;
    std::vector<GEOSGeometry*> cells;
    // Cells are made row by row from the lower left. A cell's right edge is computed by the same
    // expression as its neighbour's left edge, so the two coincide exactly and leave no slivers.
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k)
            cells.push_back(GEOSGeom_createRectangle_r(h, x0 + k * w, y0 + j * hgt, x0 + (k + 1) * w, y0 + (j + 1) * hgt));
    std::vector<GEOSGeometry*> found;
    for (GEOSGeometry* cell : cells) {
        GEOSGeometry* outline = GEOSBoundary_r(h, cell);
        GEOSGeometry* band = GEOSBuffer_r(h, outline, kBuffer, 8);
        found.clear();
        // The bounding box of an outline is that of the whole cell, so the query also returns
        // buildings deep inside it. The intersection test in the loop leaves only those that the
        // line really meets.
        GEOSSTRtree_query_r(h, tree, outline, collect, &found);
        std::vector<GEOSGeometry*> away;
        std::vector<GEOSGeometry*> taken;
        for (GEOSGeometry* house : found) {
            // A building must lie entirely within 10 m of the outline to be treated as small. One
            // reaching 5 m and 7 m to either side of a line qualifies; one reaching 11 m beyond it
            // does not, and the line keeps cutting through it.
            if (GEOSIntersects_r(h, outline, house) != 1 || GEOSCovers_r(h, band, house) != 1)
                continue;
            // The share inside this cell decides who gets the building. With 60 of 100 square
            // metres here, 120 >= 100 puts it in taken; the neighbour holding the other 40 finds
            // 80 < 100 and puts it in away.
            GEOSGeometry* inside = GEOSIntersection_r(h, cell, house);
            double part = 0, whole = 0;
            GEOSArea_r(h, inside, &part);
            GEOSArea_r(h, house, &whole);
            GEOSGeom_destroy_r(h, inside);
            (part * 2 >= whole ? taken : away).push_back(GEOSGeom_clone_r(h, house));
        }
        GEOSGeometry* result = GEOSGeom_clone_r(h, cell);
        // The difference comes before the union, so a taken building is added whole even where it
        // overlaps one that is cut away. Each collection owns the clones handed to it and frees
        // them when destroyed.
        if (!away.empty()) {
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, away.data(), static_cast<unsigned>(away.size()));
            GEOSGeometry* rest = GEOSDifference_r(h, result, all);
            GEOSGeom_destroy_r(h, all);
            GEOSGeom_destroy_r(h, result);
            result = rest;
        }
        if (!taken.empty()) {
            // The trimmed cell joins the collection and passes into its ownership, so destroying
            // the collection frees the old result, and result then points to the union.
            taken.push_back(result);
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, taken.data(), static_cast<unsigned>(taken.size()));
            result = GEOSUnaryUnion_r(h, all);
            GEOSGeom_destroy_r(h, all);
        }
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // The feature takes over the OGR geometry, while the GEOS result remains separate and is
        // freed below.
        OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, result));
        const OGRErr status = OGR_L_CreateFeature(layer, feature);
        (void)status;
        OGR_F_Destroy(feature);
        ++written;
        GEOSGeom_destroy_r(h, result);
        GEOSGeom_destroy_r(h, band);
        GEOSGeom_destroy_r(h, outline);
    }
    // Closing the dataset flushes the shapefile. The tree goes before the houses further down
    // because it still points to them.
    GDALClose(dataset);
    for (GEOSGeometry* cell : cells)
        GEOSGeom_destroy_r(h, cell);
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* house : houses)
        GEOSGeom_destroy_r(h, house);
    GEOS_finish_r(h);
    return written;
}

// Taking the run as a template argument gives both sides the same loop and the same error
// handling. The input is fetched ahead of the loop, which keeps its conversion out of the times.
template <long (*Run)(const std::string&)>
void measure(benchmark::State& state)
{
    const std::string& input = buildings();
    long cells = 0;
    for (auto _ : state)
        cells = Run(input);
    if (cells < 0)
        state.SkipWithError("the run failed");
    state.counters["cells"] = static_cast<double>(cells);
}

void TrimGrid_Ours(benchmark::State& state) { measure<trimOurs>(state); }
void TrimGrid_Geos(benchmark::State& state) { measure<trimGeos>(state); }

} // namespace

// Benchmarks run in the order they are registered, so listing the pair twice gives the order ours,
// GEOS, ours, GEOS. Drift during the run or a cold file cache then shows up as a difference
// between the two results of one side.
BENCHMARK(TrimGrid_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TrimGrid_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TrimGrid_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TrimGrid_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
