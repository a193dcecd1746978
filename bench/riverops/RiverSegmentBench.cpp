// Branch river segmentation of CartoOps over the Liechtenstein water tiled
// 16 times: the "natural = water" land-use polygons as wide surfaces and
// 10 m buffers of the streams as narrow ones, the waterways as river lines,
// length limit 100 m, shapefile to shapefile; beside GEOS intersecting every
// river polygon with every line that meets it (one intersection per river
// feature and line), in the same run: target at most 1.5 times the GEOS run.
// Counters: segments written, river length measured.

#include <CartoOps/river/BranchRiverSegment.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// The land use and the waterways are tiled this many times alike, so each copy of the polygons has
// its copy of the lines.
constexpr int kSegmentTiles = 16;

std::string segmentScratch()
{
    return BenchScratch::scratchFolder("riversegment-bench");
}

// The features of the tiled layer that pass the filter, each geometry
// buffered by buffer when above 0, written once as a new shapefile.
std::string segmentFiltered(const std::string& tiled, const char* filter, double buffer, const char* name)
{
    // The name alone decides whether a file is reused. A changed filter or buffer needs a new name
    // or the old file deleted, or the earlier features come back.
    const std::string path = segmentScratch() + "/" + name + ".shp";
    if (std::ifstream(path).good())
        return path;
    GDALDatasetH in = GDALOpenEx(tiled.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH out = driver != nullptr ? GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (in == nullptr || out == nullptr)
        std::abort();
    OGRLayerH source = GDALDatasetGetLayer(in, 0);
    // From here on reading the layer yields only matching features. In the filter, double quotes
    // mark a field and single quotes a value.
    OGR_L_SetAttributeFilter(source, filter);
    OGRLayerH layer = GDALDatasetCreateLayer(out, name, nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger);
    OGR_L_CreateField(layer, id, TRUE);
    OGR_Fld_Destroy(id);
    int count = 0;
    OGR_L_ResetReading(source);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(source)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // Features without geometry are skipped before count moves on, so the ids run from 0
        // without gaps.
        if (geometry != nullptr) {
            // The source feature owns its geometry, while the new feature takes ownership of what
            // it is given, so an unbuffered shape has to be cloned. The 4 is the number of
            // segments per quarter circle, which makes a full round end of 8 segments.
            OGRGeometryH shape = buffer > 0 ? OGR_G_Buffer(geometry, buffer, 4) : OGR_G_Clone(geometry);
            OGRFeatureH written = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldInteger(written, 0, count++);
            OGR_F_SetGeometryDirectly(written, shape);
            if (OGR_L_CreateFeature(layer, written) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(written);
        }
        OGR_F_Destroy(feature);
    }
    // The new file is complete only once its dataset is closed, so this must happen before the
    // path is handed out.
    GDALClose(out);
    GDALClose(in);
    return path;
}

// Paths of the three shapefiles that both benchmarks read.
struct SegmentInputs {
    std::string wide;
    std::string narrow;
    std::string lines;
};

// The files are prepared on the first call, before the caller's timed loop. A filled wide path
// marks the work as done, and later calls return the same paths.
const SegmentInputs& segmentInputs()
{
    static SegmentInputs inputs;
    if (!inputs.wide.empty())
        return inputs;
    GDALAllRegister();
    // Both layers must move by the same step or their copies drift apart. With widths of 20 km and
    // 22 km, separate steps would leave them 6 km apart after three moves. The larger width also
    // keeps neighbouring copies of the wider layer from overlapping.
    const double shift =
        std::max(BenchTiles::liechtensteinWidth("landuse"), BenchTiles::liechtensteinWidth("waterways"));
    const std::string land = BenchTiles::tiledShapefile(segmentScratch(), "landuse", kSegmentTiles, shift);
    inputs.lines = BenchTiles::tiledShapefile(segmentScratch(), "waterways", kSegmentTiles, shift);
    inputs.wide = segmentFiltered(land, "\"natural\" = 'water'", 0.0, "wide");
    // Streams are buffered by 10 m to each side, giving strips 20 m wide. They come from the tiled
    // lines, so they already sit in the right tile, and lines itself keeps all the waterways.
    inputs.narrow = segmentFiltered(inputs.lines, "\"waterway\" = 'stream'", 10.0, "narrow");
    return inputs;
}

void BM_BranchRiverSegment(benchmark::State& state)
{
    const SegmentInputs& inputs = segmentInputs();
    double written = 0;
    for (auto _ : state) {
        DataStore* wide = BenchShapefiles::openStore(inputs.wide);
        DataStore* narrow = BenchShapefiles::openStore(inputs.narrow);
        DataStore* lines = BenchShapefiles::openStore(inputs.lines);
        // segments is created only if wide was opened, so the check below covers all four stores.
        DataStore* segments =
            wide != nullptr ? BenchShapefiles::createLike(wide, segmentScratch() + "/segments.shp") : nullptr;
        if (narrow == nullptr || lines == nullptr || segments == nullptr)
            std::abort();
        Vel::CartoKernel::BranchRiverSegment* op = Vel::CartoKernel::BranchRiverSegment::create();
        op->setDataStoreNarrow(narrow);
        op->setDataStoreWide(wide);
        op->setDataStoreLine(lines);
        op->setDstDataStore(segments);
        op->setLength(100.0);
        if (!op->segmentRiver())
            std::abort();
        // op goes before the stores it was given, and segments is counted while it is still open.
        Vel::CartoKernel::BranchRiverSegment::destroy(op);
        written = static_cast<double>(
            segments->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
        BenchShapefiles::release(segments);
        BenchShapefiles::release(lines);
        BenchShapefiles::release(narrow);
        BenchShapefiles::release(wide);
    }
    state.counters["written"] = written;
}

// Adds up the length of line inside each river polygon, reading the files in each iteration as the
// operator run does. An R-tree and prepared geometries limit the costly intersections to pairs
// that really meet.
void BM_GeosRiverLineIntersections(benchmark::State& state)
{
    const SegmentInputs& inputs = segmentInputs();
    double measured = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> rivers = BenchOgrGeos::readGeometries(h, inputs.wide);
        for (GEOSGeometry* narrow : BenchOgrGeos::readGeometries(h, inputs.narrow))
            rivers.push_back(narrow);
        std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, inputs.lines);
        // The tree keeps each line's envelope and the bare pointer, so the lines have to outlive
        // it. Node capacity is 10.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* line : lines)
            GEOSSTRtree_insert_r(h, tree, line, line);
        // GEOS takes a plain function pointer, so the lambda can't capture. What it needs travels
        // in this struct through the void pointer.
        struct Hits {
            GEOSContextHandle_t h;
            const GEOSPreparedGeometry* river;
            std::vector<const GEOSGeometry*> lines;
        };
        measured = 0;
        for (GEOSGeometry* river : rivers) {
            Hits hits{h, GEOSPrepare_r(h, river), {}};
            // The tree reports lines whose envelopes meet the river's, and the callback keeps
            // those that truly intersect. It compares with 1 because GEOS returns 2 on an error.
            GEOSSTRtree_query_r(
                h, tree, river,
                [](void* item, void* data) {
                    Hits& found = *static_cast<Hits*>(data);
                    if (GEOSPreparedIntersects_r(found.h, found.river, static_cast<GEOSGeometry*>(item)) == 1)
                        found.lines.push_back(static_cast<GEOSGeometry*>(item));
                },
                &hits);
            // Each pair of river and line counts by itself. A 50 m stretch lying in both a wide
            // and a narrow polygon adds 100 m to the total.
            for (const GEOSGeometry* line : hits.lines) {
                GEOSGeometry* cut = GEOSIntersection_r(h, line, river);
                double length = 0;
                // A failed intersection gives null and adds nothing to the sum.
                if (cut != nullptr && GEOSLength_r(h, cut, &length) == 1)
                    measured += length;
                GEOSGeom_destroy_r(h, cut);
            }
            // The prepared geometry refers to river, so it is destroyed while river still exists.
            GEOSPreparedGeom_destroy_r(h, hits.river);
        }
        // The tree doesn't own the lines, so they are freed separately after it, and the context
        // last.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : rivers)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : lines)
            GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
    }
    state.counters["length"] = measured;
}

} // namespace

// Two fixed iterations for both runs. The counters show the last one, since written is assigned
// and measured is reset each time.
BENCHMARK(BM_BranchRiverSegment)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GeosRiverLineIntersections)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
