// The Liechtenstein roads tiled 4 x 4 (16 copies, 44,016 lines) burnt at
// 1 m into cell chains by RasterVectorConvert, beside GDALRasterize with
// "-at -burn 1" (gdal_rasterize burning every touched cell) of the same
// lines on the same grid, in the same run. GDAL burns each copy into a
// Byte raster of its own extent snapped to the common grid (one raster over
// all 16 copies would take 7 GB); its figure includes making and filling
// those rasters, which is how it works. Indicative only: at cell corners
// the two differ (a 4-connected chain against every touched cell).
// Times are wall-clock milliseconds; the lines are read and the OGR layers
// made once, outside the timed runs.

#include "../common/TiledRoads.h"

#include <PixelTrace/RasterVectorConvert.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Geometries::Envelope;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;

constexpr int kSide = 4;
constexpr double kCell = 1.0;

struct Roads {
    std::vector<std::unique_ptr<LineString, Vel::Geometries::GeometryDestroyer> > lines;
    std::vector<Envelope> tileExtents; // each copy's extent, snapped outward to the grid
    Envelope extent;
    GDALDatasetH layers = nullptr; // one OGR memory layer per copy
};

const Roads& roads()
{
    static Roads* made = nullptr;
    if (made != nullptr)
        return *made;
    made = new Roads;
    const std::vector<BenchRoads::Path> paths = BenchRoads::tiledRoads(kSide);
    if (paths.empty())
        std::abort();
    const std::size_t perTile = paths.size() / (kSide * kSide);
    std::vector<Envelope> tiles(kSide * kSide);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        for (const auto& p : paths[i])
            points.push_back(p);
        made->lines.emplace_back(GeometryFactory::createLineString(points));
        tiles[i / perTile].expandToInclude(made->lines.back()->getEnvelope());
        made->extent.expandToInclude(made->lines.back()->getEnvelope());
    }
    const double minX = made->extent.getMinX();
    const double minY = made->extent.getMinY();
    for (const Envelope& tile : tiles)
        made->tileExtents.emplace_back(minX + std::floor((tile.getMinX() - minX) / kCell) * kCell,
                                       minY + std::floor((tile.getMinY() - minY) / kCell) * kCell,
                                       minX + (std::floor((tile.getMaxX() - minX) / kCell) + 1) * kCell,
                                       minY + (std::floor((tile.getMaxY() - minY) / kCell) + 1) * kCell);

    GDALAllRegister();
    made->layers = GDALCreate(GDALGetDriverByName("Memory"), "roads", 0, 0, 0, GDT_Unknown, nullptr);
    for (int t = 0; t < kSide * kSide; ++t) {
        const std::string name = "tile" + std::to_string(t);
        OGRLayerH layer = GDALDatasetCreateLayer(made->layers, name.c_str(), nullptr, wkbLineString, nullptr);
        for (std::size_t i = t * perTile; i < (t + 1) * perTile; ++i) {
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            for (const auto& p : paths[i])
                OGR_G_AddPoint_2D(line, p.getX(), p.getY());
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetGeometryDirectly(feature, line);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        }
    }
    return *made;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_BurnRoads_Ours(benchmark::State& state)
{
    const Roads& input = roads();
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Vel::PixelTrace::RasterVectorConvert convert;
        convert.setGridSize(kCell);
        convert.setEnvelope(input.extent.getMinX(), input.extent.getMinY(), input.extent.getMaxX(),
                            input.extent.getMaxY());
        for (std::size_t i = 0; i < input.lines.size(); ++i) {
            convert.setFeatureID(i);
            convert.setRasterGeometry(input.lines[i].get(), false);
            convert.createRaster();
        }
        state.SetIterationTime(millisecondsSince(start) / 1000);
        cells = 0;
        for (const auto& grid : convert.getGrids())
            cells += grid.cells.size();
    }
    state.counters["lines"] = static_cast<double>(input.lines.size());
    state.counters["cells"] = static_cast<double>(cells);
}

// Rasterizes every copy into a raster of its own; counts the burnt pixels
// when asked (outside the timed part).
double gdalRun(const Roads& input, std::size_t* burnt)
{
    double milliseconds = 0;
    for (int t = 0; t < kSide * kSide; ++t) {
        const Envelope& e = input.tileExtents[t];
        const std::string layer = "tile" + std::to_string(t);
        const std::string te[4] = {std::to_string(e.getMinX()), std::to_string(e.getMinY()),
                                   std::to_string(e.getMaxX()), std::to_string(e.getMaxY())};
        const std::string cell = std::to_string(kCell);
        const char* args[] = {"-at", "-burn", "1", "-ot", "Byte", "-of", "MEM", "-l", layer.c_str(),
                              "-tr", cell.c_str(), cell.c_str(), "-te", te[0].c_str(), te[1].c_str(),
                              te[2].c_str(), te[3].c_str(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        GDALRasterizeOptions* options = GDALRasterizeOptionsNew(const_cast<char**>(args), nullptr);
        int usageError = 0;
        GDALDatasetH raster = GDALRasterize("", nullptr, input.layers, options, &usageError);
        GDALRasterizeOptionsFree(options);
        if (raster == nullptr)
            std::abort();
        milliseconds += millisecondsSince(start);
        if (burnt != nullptr) {
            GDALRasterBandH band = GDALGetRasterBand(raster, 1);
            const int width = GDALGetRasterXSize(raster);
            std::vector<unsigned char> row(static_cast<std::size_t>(width));
            for (int y = 0; y < GDALGetRasterYSize(raster); ++y) {
                if (GDALRasterIO(band, GF_Read, 0, y, width, 1, row.data(), width, 1, GDT_Byte, 0, 0) != CE_None)
                    std::abort();
                for (unsigned char v : row)
                    *burnt += v;
            }
        }
        const auto close = std::chrono::steady_clock::now();
        GDALClose(raster);
        milliseconds += millisecondsSince(close);
    }
    return milliseconds;
}

void BM_BurnRoads_Gdal(benchmark::State& state)
{
    const Roads& input = roads();
    std::size_t burnt = 0;
    gdalRun(input, &burnt);
    for (auto _ : state)
        state.SetIterationTime(gdalRun(input, nullptr) / 1000);
    state.counters["lines"] = static_cast<double>(input.lines.size());
    state.counters["cells"] = static_cast<double>(burnt);
}

BENCHMARK(BM_BurnRoads_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BurnRoads_Gdal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
