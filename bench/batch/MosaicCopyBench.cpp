// Missions 192 without mosaic layers and 292 with no layer marked for
// selection (every source copied into its output, 2048 features a block)
// beside OGR copying the same shapefile feature by
// feature into a new one, on the Liechtenstein roads tiled 20 times
// (55,020 lines) and written once into a private temporary folder.

#include "../common/ScratchFolder.h"

#include <TaskRunner/FunctionsProcessing.h>

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Twenty copies fill a grid of 5 columns and 4 rows, as the offsets in TiledRoads lay them out.
constexpr int kCopies = 20;

// Moves a geometry in place. A multi-part geometry holds its points in its parts, so the first
// loop descends into them; a plain line has no parts and is handled by the second loop alone. The
// part handles point into the parent, so nothing has to be put back.
void shiftGeometry(OGRGeometryH geometry, double dx, double dy)
{
    for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
        shiftGeometry(OGR_G_GetGeometryRef(geometry, i), dx, dy);
    for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
        OGR_G_SetPoint_2D(geometry, i, OGR_G_GetX(geometry, i) + dx, OGR_G_GetY(geometry, i) + dy);
}

// A new shapefile layer with the source layer's reference and fields.
OGRLayerH createLike(GDALDatasetH& dataset, const std::string& path, OGRLayerH source)
{
    // The new dataset is handed back through the reference parameter and the caller closes it,
    // which also completes the files.
    dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    char** options = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, fs::path(path).stem().c_str(), OGR_L_GetSpatialRef(source),
        OGR_L_GetGeomType(source), options);
    CSLDestroy(options);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(source);
    // TRUE allows the driver to adapt a field definition it cannot store exactly.
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(layer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    return layer;
}

struct TiledRoads {
    BenchScratch::Folder folder{"vel-mosaic-copy"};
    std::string roads;
    TiledRoads()
    {
        GDALAllRegister();
        // An empty path would put the tiled file at the file system root.
        if (folder.path.empty())
            std::abort();
        roads = folder.path + "/tiled_roads.shp";
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads.shp";
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (in == nullptr)
            std::abort();
        OGRLayerH inLayer = GDALDatasetGetLayer(in, 0);
        OGREnvelope extent;
        // TRUE makes OGR compute the extent by a scan if the driver does not have it ready. The
        // tile spacing depends on it.
        OGR_L_GetExtent(inLayer, &extent, TRUE);
        GDALDatasetH out = nullptr;
        OGRLayerH outLayer = createLike(out, roads, inLayer);
        for (int copy = 0; copy < kCopies; ++copy) {
            // The column is the remainder and the row the quotient by 5. Copy 7 lies in column 2
            // and row 1, so it moves by 2.2 widths and 1.1 heights; copy 0 stays in place. The
            // factor 1.1 leaves a gap of a tenth of the extent, so neighbouring tiles do not
            // touch.
            const double dx = (copy % 5) * (extent.MaxX - extent.MinX) * 1.1;
            const double dy = (copy / 5) * (extent.MaxY - extent.MinY) * 1.1;
            // Each copy reads the source from the start. Without the rewind the layer would be
            // exhausted after the first tile and the other 19 would stay empty.
            OGR_L_ResetReading(inLayer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(inLayer)) {
                OGRFeatureH moved = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                // SetFrom does not carry the feature id over, so the driver appends a new record
                // for each tile instead of meeting the same ids again.
                OGR_F_SetFrom(moved, feature, TRUE);
                if (OGRGeometryH geometry = OGR_F_GetGeometryRef(moved))
                    shiftGeometry(geometry, dx, dy);
                if (OGR_L_CreateFeature(outLayer, moved) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(moved);
                OGR_F_Destroy(feature);
            }
        }
        // The tiled file must be complete on disk before a benchmark opens it by path.
        GDALClose(out);
        GDALClose(in);
    }
};

const TiledRoads& tiledRoads()
{
    // Made once on the first call and used by all three benchmarks, each of which asks for it
    // before its timed loop.
    static TiledRoads made;
    return made;
}

// One copy mission over the tiled roads into vel/roads_copy, timed run by run.
void runCopyMission(benchmark::State& state, const std::string& mission, const char* failure)
{
    // The first call may build the tiled file, so it stays ahead of the loop.
    const TiledRoads& data = tiledRoads();
    // The batch log goes to the working folder.
    if (chdir(data.folder.path.c_str()) != 0)
        std::abort();
    for (auto _ : state) {
        state.PauseTiming();
        // Both missions write to the same output name. Clearing it untimed keeps one run, or one
        // mission, from finding the other's files.
        fs::remove_all(data.folder.path + "/vel");
        state.ResumeTiming();
        // The mission text names its layers without folder or extension; the folder is passed
        // beside it.
        if (!Vel::TaskRunner::FunctionsProcessing::DoXMLNode(mission.c_str(), data.folder.path.c_str(), false))
            state.SkipWithError(failure);
    }
}

void BM_Mission192Copy(benchmark::State& state)
{
    // The input name stands for the tiled_roads.shp that TiledRoads writes, so the two must change
    // together.
    runCopyMission(state,
        "<Mission id=\"192\" note=\"道路复制：\"><ParaIn><Layers note=\"SourceDataStore\">"
        "<FilePath>tiled_roads</FilePath></Layers></ParaIn><ParaOut>"
        "<Layers note=\"DstDataStores\"><FilePath>vel/roads_copy</FilePath></Layers></ParaOut></Mission>",
        "mission 192 failed");
}

void BM_Mission292Copy(benchmark::State& state)
{
    // The same input and output names as mission 192, so that the two timings cover the same data.
    runCopyMission(state,
        "<Mission id=\"292\" note=\"道路网络层次选取：\"><ParaIn><Layers><FilePath>tiled_roads</FilePath></Layers>"
        "</ParaIn><ParaOut><Layers note=\"DstDataStores\"><FilePath>vel/roads_copy</FilePath></Layers></ParaOut>"
        "</Mission>",
        "mission 292 failed");
}

void BM_OgrCopy(benchmark::State& state)
{
    const TiledRoads& data = tiledRoads();
    const std::string out = data.folder.path + "/gdal";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directory(out);
        state.ResumeTiming();
        // Opening by path is timed, since the missions also start from a file name and not from an
        // open dataset.
        GDALDatasetH source = GDALOpenEx(data.roads.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH sourceLayer = GDALDatasetGetLayer(source, 0);
        GDALDatasetH target = nullptr;
        OGRLayerH targetLayer = createLike(target, out + "/roads_copy.shp", sourceLayer);
        // New features follow the target's definition, whose fields the driver may have adapted
        // when they were created.
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(targetLayer);
        OGR_L_ResetReading(sourceLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(sourceLayer)) {
            OGRFeatureH copy = OGR_F_Create(definition);
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGR_L_CreateFeature(targetLayer, copy) != OGRERR_NONE)
                state.SkipWithError("OGR write failed");
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        // The close is timed because the last buffered records and the headers reach the disk
        // here.
        GDALClose(target);
        GDALClose(source);
    }
}

// A fixed count gives the three benchmarks the same number of runs instead of letting the library
// choose one for each.
BENCHMARK(BM_Mission192Copy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Mission292Copy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OgrCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
