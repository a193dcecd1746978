// The point aggregation (buffer 1, squares meeting within 2 in x and y) and
// the point sampling (by "kind", buffer 2, point number 5) over 1,000,000
// generated points in a 10 km square, store to store through the shapefile
// provider: Arg 0 uniform points, Arg 1 clusters of about ten points around
// 100,000 centres. Beside them in the same run: a baseline that reads the
// points with OGR, finds the same clusters with a grid of cells of the
// relation's width and a union-find, and writes one point per cluster
// through OGR (per kind for the sampling). Target: at most 1.5 times the
// baseline with identical partitions (counter "clusters": the points the
// aggregation writes, the clusters the baseline finds).

#include <CartoOps/settlement/PointAggregation.h>
#include <CartoOps/settlement/PointSample.h>

#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// PointSample also receives this number as its point number, so a change here alters that setting
// as well as the size of the generated layers.
const int kPointBenchCount = 1000000;
const double kPointBenchSide = 10000.0;
// The draw of 0 to 3 in pointBenchSource indexes this array, so its length and the bounds of that
// distribution have to change together.
const char* const kPointBenchKinds[] = {"house", "farm", "shed", "church"};

std::string pointBenchScratch() { return BenchScratch::scratchFolder("point-operators-bench"); }

// The generated points of the layout, written once per run.
std::string pointBenchSource(int clustered)
{
    const std::string path = pointBenchScratch() + (clustered != 0 ? "/clustered.shp" : "/uniform.shp");
    // The four benchmarks share the two layouts, and the first to ask for one pays for writing it,
    // before its timing loop starts. A file already at this path is returned as it is, even if the
    // generator below has changed since.
    if (std::filesystem::exists(path))
        return path;
    GDALAllRegister();
    GDALDatasetH data = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(data, clustered != 0 ? "clustered" : "uniform", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH kind = OGR_Fld_Create("kind", OFTString);
    OGR_Fld_SetWidth(kind, 16);
    OGR_L_CreateField(layer, kind, TRUE);
    OGR_Fld_Destroy(kind);
    // The fixed seed repeats the same sequence of draws, so runs of the same build work on the
    // same points and their cluster counts can be compared.
    std::mt19937 random(118);
    std::uniform_real_distribution<double> across(0.0, kPointBenchSide);
    std::normal_distribution<double> spread(0.0, 1.0);
    std::uniform_int_distribution<int> kinds(0, 3);
    double cx = 0.0;
    double cy = 0.0;
    int kindOfCentre = 0;
    for (int i = 0; i < kPointBenchCount; ++i) {
        // Position and kind are drawn for each point in both layouts. With clusters the draw is
        // used just at i = 0, 10, 20 and so on: i = 20 sets a new centre and kind, and 21 to 29
        // drop their own draws and reuse them.
        double x = across(random);
        double y = across(random);
        int k = kinds(random);
        if (clustered != 0) {
            if (i % 10 == 0) {
                cx = x;
                cy = y;
                kindOfCentre = k;
            }
            // The offset has a standard deviation of 1, so a centre close to the border can send
            // points outside the square, and the grid must cope with negative coordinates.
            x = cx + spread(random);
            y = cy + spread(random);
            k = kindOfCentre;
        }
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, kPointBenchKinds[k]);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, x, y);
        // The feature takes ownership of the point here, so destroying the feature frees both and
        // the point must not be destroyed separately.
        OGR_F_SetGeometryDirectly(feature, point);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    return path;
}

// Components of "within width in x and in y" over a grid of cells of that
// width: each point meets only points of its own and the eight next cells.
std::vector<std::size_t> pointBenchComponents(const std::vector<double>& xs, const std::vector<double>& ys,
                                              const std::vector<std::size_t>& members, double width)
{
    // The union-find works on positions within members, not on indices into xs and ys. The
    // returned roots are positions too, so a caller has to go through members again to reach a
    // point.
    std::vector<std::size_t> parent(members.size());
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    auto root = [&parent](std::size_t i) {
        // Each step links a node to its grandparent and moves there, which shortens later
        // searches. With the chain 3, 2, 1, 0, a search from 3 links 3 to 1, moves to 1 and then
        // ends at 0.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
    // Cells get distinct keys while cy spans fewer than 4000003 values; 10,000 over a width of 2
    // gives about 5,000. If two cells did share a key, their points would share a list, but the
    // coordinate test below would still keep distant points apart.
    auto key = [](std::int64_t cx, std::int64_t cy) { return cx * 4000003 + cy; };
    // Rounding down keeps the cells equally wide below zero: with a width of 2, x = -0.5 falls in
    // cell -1, where a plain cast would give 0.
    for (std::size_t i = 0; i < members.size(); ++i)
        cells[key(static_cast<std::int64_t>(std::floor(xs[members[i]] / width)),
                  static_cast<std::int64_t>(std::floor(ys[members[i]] / width)))]
            .push_back(i);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const double x = xs[members[i]];
        const double y = ys[members[i]];
        const std::int64_t cx = static_cast<std::int64_t>(std::floor(x / width));
        const std::int64_t cy = static_cast<std::int64_t>(std::floor(y / width));
        // Two points at most one width apart differ by at most one cell in each direction, so
        // these nine cells hold every candidate. With a width of 2, x = 3.9 lies in cell 1 and x =
        // 5.9 in cell 2.
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells.find(key(cx + dx, cy + dy));
                if (found == cells.end())
                    continue;
                // A distance of exactly width still joins. The point also meets itself and each
                // pair comes up from both ends, which changes nothing once the roots are equal.
                // Joining is transitive: x = 0, 1.5 and 3 at the same y form one component at
                // width 2, although the outer two are 3 apart.
                for (std::size_t j : found->second)
                    if (std::fabs(xs[members[j]] - x) <= width && std::fabs(ys[members[j]] - y) <= width)
                        parent[root(j)] = root(i);
            }
    }
    // Resolving each position to its final root leaves exactly one position per component with
    // roots[i] == i, which pointBenchBaseline uses to pick the point it writes.
    std::vector<std::size_t> roots(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        roots[i] = root(i);
    return roots;
}

// The baseline: OGR read, grid components (per kind when asked), one point
// per component written through OGR; the number of components.
std::size_t pointBenchBaseline(const std::string& source, const std::string& target, double width, bool byKind)
{
    GDALDatasetH data = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(data, 0);
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<GIntBig> fids;
    std::unordered_map<std::string, std::vector<std::size_t>> kinds;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry != nullptr) {
            // The stored index is the size of xs before the push, so this line must come before
            // the coordinates are added. Without byKind all points share one key and form a single
            // group.
            kinds[byKind ? OGR_F_GetFieldAsString(feature, 0) : ""].push_back(xs.size());
            xs.push_back(OGR_G_GetX(geometry, 0));
            ys.push_back(OGR_G_GetY(geometry, 0));
            // Features without geometry are skipped, so a position in xs need not match a FID;
            // this list leads back to the source feature.
            fids.push_back(OGR_F_GetFID(feature));
        }
        OGR_F_Destroy(feature);
    }
    BenchShapefiles::removeShapefile(target);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, "baseline", nullptr, wkbPoint, nullptr);
    OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(OGR_L_GetLayerDefn(layer), 0), TRUE);
    std::size_t clusters = 0;
    for (const auto& entry : kinds) {
        const std::vector<std::size_t> roots = pointBenchComponents(xs, ys, entry.second, width);
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (roots[i] != i)
                continue;
            ++clusters;
            // The root member stands for its component. It is read again by FID because the first
            // pass kept just its coordinates, and the copy needs its attributes as well.
            OGRFeatureH carrier = OGR_L_GetFeature(layer, fids[entry.second[i]]);
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            OGR_F_SetFrom(copy, carrier, TRUE);
            // A failed write takes the count back, so the returned number is that of the points
            // written.
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                --clusters;
            OGR_F_Destroy(copy);
            OGR_F_Destroy(carrier);
        }
    }
    GDALClose(out);
    GDALClose(data);
    return clusters;
}

// Reopens a finished shapefile and counts its features, giving 0 if it does not open. The writer
// must have released the file first.
std::size_t pointBenchCount(const std::string& path)
{
    GDALDatasetH check = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    const std::size_t count =
        check != nullptr ? static_cast<std::size_t>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(check, 0), TRUE)) : 0;
    if (check != nullptr)
        GDALClose(check);
    return count;
}

void BM_PointAggregation(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = pointBenchSource(static_cast<int>(state.range(0)));
    const std::string target = pointBenchScratch() + "/aggregated.shp";
    for (auto _ : state) {
        state.PauseTiming();
        Vel::StoreCore::DataStore* points = BenchShapefiles::openStore(source);
        Vel::StoreCore::DataStore* result = BenchShapefiles::createLike(points, target);
        state.ResumeTiming();
        Vel::CartoKernel::PointAggregation op;
        op.setSourceDataStore(points);
        op.setDstDataStore(result);
        op.setBufferDistance(1.0);
        if (!op.exportResultPoint())
            state.SkipWithError("the aggregation failed");
        // The result is released while the clock runs, so work done on closing the output counts
        // towards the aggregation; releasing the source does not.
        BenchShapefiles::release(op.getDstDataStore());
        state.PauseTiming();
        BenchShapefiles::release(points);
        state.ResumeTiming();
    }
    state.counters["clusters"] = static_cast<double>(pointBenchCount(target));
}

void BM_PointSample(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = pointBenchSource(static_cast<int>(state.range(0)));
    const std::string target = pointBenchScratch() + "/sampled.shp";
    for (auto _ : state) {
        state.PauseTiming();
        Vel::StoreCore::DataStore* points = BenchShapefiles::openStore(source);
        Vel::StoreCore::DataStore* result = BenchShapefiles::createLike(points, target);
        state.ResumeTiming();
        Vel::CartoKernel::PointSample op;
        op.addSrcDataStore(points);
        op.addDstDataStore(result);
        op.addField("kind");
        op.setBufferDis(2.0);
        // Every cluster writes one point: the same partition as the baseline's.
        op.setPointNum(kPointBenchCount);
        if (!op.process())
            state.SkipWithError("the sampling failed");
        BenchShapefiles::release(result);
        state.PauseTiming();
        BenchShapefiles::release(points);
        state.ResumeTiming();
    }
    state.counters["clusters"] = static_cast<double>(pointBenchCount(target));
}

void BM_GridBaselineAggregation(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = pointBenchSource(static_cast<int>(state.range(0)));
    std::size_t clusters = 0;
    // The width of 2.0 is twice the buffer distance given to PointAggregation, since two squares
    // reaching 1.0 from their centres touch at 2.0. Reading, clustering and writing are all inside
    // the timed call.
    for (auto _ : state)
        clusters = pointBenchBaseline(source, pointBenchScratch() + "/baseline_aggregated.shp", 2.0, false);
    state.counters["clusters"] = static_cast<double>(clusters);
}

void BM_GridBaselineSample(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = pointBenchSource(static_cast<int>(state.range(0)));
    std::size_t clusters = 0;
    for (auto _ : state)
        clusters = pointBenchBaseline(source, pointBenchScratch() + "/baseline_sampled.shp", 2.0, true);
    state.counters["clusters"] = static_cast<double>(clusters);
}

// One iteration per layout is enough at this size, and each operator is registered next to its
// baseline so that their results appear together.
BENCHMARK(BM_PointAggregation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridBaselineAggregation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PointSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridBaselineSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
