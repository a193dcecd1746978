// Feature measures and summary statistics over shapefiles beside GDAL's
// SQLite dialect on the same records.
//
// Shapefiles are written once with shapelib into a temporary folder; each
// iteration works on fresh copies (copying is not timed).
// - dataMeasure: 100,000 octagons with the fields LEN, AREA, RX, RY (real)
//   and N (integer); DataFusion writes length, area, the box sides and the
//   vertex count of every feature, in place. GDAL: "SELECT *, ST_Area(
//   geometry), ST_Perimeter(geometry), ST_NPoints(geometry) FROM t" read to
//   its end.
// - dataStatistics with mask 0x0F (minimum, maximum, mean, deviation) over
//   a real field of 1,000,000 points. GDAL: "SELECT MIN(V), MAX(V), AVG(V)
//   FROM t".
// The time of ours is the operation on layers already open; open_s is what
// opening them took.

#include "../common/ScratchFolder.h"
#include "../common/ShapeWorkCopy.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_BENCH_GDAL
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// Both sizes also feed the counters, and kPolygons is the row count that the GDAL measure query
// must return.
constexpr int kPolygons = 100000;
constexpr int kValues = 1000000;

// The layer writers and the work copies all start from this path, and the existence checks below
// find earlier files only while its name stays the same.
std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("measurestatsbench");
}

// Returns the path without an extension, since the .shp and .dbf files share it. Existing files
// are reused as they are, so a change to the generator shows only after the old files are removed.
std::string polygonLayer()
{
    const std::string stem = (folder() / "shapes").string();
    if (std::filesystem::exists(stem + ".shp"))
        return stem;
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    // There is no benchmark state here to report an error to, so a file that cannot be created
    // ends the program.
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    // The order of creation fixes the field indexes: LEN, AREA, RX and RY become 0 to 3 and N
    // becomes 4, which the attribute writes below rely on.
    for (const char* name : {"LEN", "AREA", "RX", "RY"})
        DBFAddField(dbf, name, FTDouble, 24, 6);
    DBFAddField(dbf, "N", FTInteger, 9, 0);
    // The fixed seed makes the generator repeat its sequence whenever the layer is written again.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> position(0.0, 100000.0);
    std::uniform_real_distribution<double> radius(5.0, 50.0);
    for (int i = 0; i < kPolygons; ++i) {
        const double cx = position(random);
        const double cy = position(random);
        const double r = radius(random);
        double xs[9];
        double ys[9];
        // Clockwise, as shapefile outer rings are.
        for (int k = 0; k < 8; ++k) {
            // The minus sign gives the clockwise order: k = 0 is the right end (cx + r, cy), and k
            // = 2 is the lowest point (cx, cy - r / 2).
            const double angle = -k * M_PI / 4.0;
            xs[k] = cx + r * std::cos(angle);
            // Halving the y radius makes the two box sides differ: r = 20 gives a box 40 wide and
            // 20 high, so swapped RX and RY values would be visible.
            ys[k] = cy + r * 0.5 * std::sin(angle);
        }
        // The first vertex is copied, not computed from a full turn, because rounding could leave
        // the ring open by a tiny gap.
        xs[8] = xs[0];
        ys[8] = ys[0];
        SHPObject* shape = SHPCreateSimpleObject(SHPT_POLYGON, 9, xs, ys, nullptr);
        // Index -1 appends the shape. The returned number is then used as the DBF record, which
        // keeps geometry and attributes paired.
        const int id = SHPWriteObject(shp, -1, shape);
        SHPDestroyObject(shape);
        // No length, area, box side or vertex count can be -1, so a record that was not measured
        // stays recognisable.
        for (int field = 0; field < 4; ++field)
            DBFWriteDoubleAttribute(dbf, id, field, -1.0);
        DBFWriteIntegerAttribute(dbf, id, 4, -1);
    }
    // Closing completes the headers on disk, so it must come before anyone copies or opens the
    // files.
    SHPClose(shp);
    DBFClose(dbf);
    return stem;
}

// Follows the same reuse rule as polygonLayer. The values are drawn around 500 with a deviation of
// 120, which the mean and deviation of the field should come close to.
std::string valueLayer()
{
    const std::string stem = (folder() / "values").string();
    if (std::filesystem::exists(stem + ".shp"))
        return stem;
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, "V", FTDouble, 19, 6);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> position(0.0, 100000.0);
    std::normal_distribution<double> value(500.0, 120.0);
    for (int i = 0; i < kValues; ++i) {
        double x = position(random);
        double y = position(random);
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        // The field keeps six decimals, so the statistics run over rounded values, not the exact
        // draws.
        DBFWriteDoubleAttribute(dbf, id, 0, value(random));
    }
    SHPClose(shp);
    DBFClose(dbf);
    return stem;
}

// The operation writes into the layer it measures, so it gets a fresh copy and the generated
// original keeps its -1 values.
void BM_DataFusionMeasure(benchmark::State& state)
{
    const std::string stem = polygonLayer();
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "ours");
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer layer((work / "shapes.shp").string(), "shapes");
        // Assigned, not summed: the counter reports the last opening, which is the only one
        // because the iteration count is fixed at 1.
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        state.ResumeTiming();
        DataStore* store = layer.store;
        // The field names must match those created in polygonLayer.
        if (!OverlayOps::DataFusion::dataMeasure(store, "LEN", "AREA", nullptr, "RX", "RY", nullptr, "N", false)) {
            state.SkipWithError("dataMeasure failed");
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed.
            break;
        }
    }
    state.counters["polygons"] = kPolygons;
    state.counters["open_s"] = openSeconds;
}
// A fixed count of one stops the library from repeating the costly copy and open until its minimum
// time is reached.
BENCHMARK(BM_DataFusionMeasure)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataFusionSummaryStatistics(benchmark::State& state)
{
    const std::string stem = valueLayer();
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "ours");
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer layer((work / "values.shp").string(), "values");
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        state.ResumeTiming();
        StoreCoreVectorT<double> out;
        // Mask 0x0F has four bits set, one for each requested statistic, so any other result size
        // counts as a failure.
        if (!OverlayOps::DataFusion::dataStatistics(layer.store, "V", 0x0F, out) || out.size() != 4) {
            state.SkipWithError("dataStatistics failed");
            break;
        }
        benchmark::DoNotOptimize(out[2]);
    }
    state.counters["records"] = kValues;
    state.counters["open_s"] = openSeconds;
}
BENCHMARK(BM_DataFusionSummaryStatistics)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEL_BENCH_GDAL
// Opens the shapefile, runs the SQLite-dialect query and reads every row.
size_t gdalQuery(const std::filesystem::path& path, const char* sql)
{
    // A failed open or a failed query ends in 0 rows. The callers compare the count with the
    // number they expect, so both cases surface as an error there.
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return 0;
    size_t rows = 0;
    OGRLayerH result = GDALDatasetExecuteSQL(dataset, sql, nullptr, "SQLite");
    if (result != nullptr) {
        while (OGRFeatureH feature = OGR_L_GetNextFeature(result)) {
            // Reading a column of each row keeps the fetched result in use.
            benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(feature, 0));
            // The caller owns each feature it fetches and must destroy it.
            OGR_F_Destroy(feature);
            ++rows;
        }
        // The result set belongs to the dataset and has to be released before the dataset is
        // closed.
        GDALDatasetReleaseResultSet(dataset, result);
    }
    GDALClose(dataset);
    return rows;
}

// Opening and closing the dataset happen inside gdalQuery and are therefore timed, whereas the
// DataFusion runs report their opening apart as open_s.
void BM_GdalSqliteMeasures(benchmark::State& state)
{
    const std::string stem = polygonLayer();
    // The drivers must be registered before GDALOpenEx can recognise a shapefile.
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "gdal");
        state.ResumeTiming();
        if (gdalQuery(work / "shapes.shp",
                      "SELECT *, ST_Area(geometry), ST_Perimeter(geometry), ST_NPoints(geometry) FROM shapes") !=
            static_cast<size_t>(kPolygons)) {
            state.SkipWithError("the measure query failed");
            break;
        }
    }
    state.counters["polygons"] = kPolygons;
}
BENCHMARK(BM_GdalSqliteMeasures)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GdalSqliteMinMaxAvg(benchmark::State& state)
{
    const std::string stem = valueLayer();
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "gdal");
        state.ResumeTiming();
        // An aggregate without grouping yields one row however many records it reads, hence the
        // comparison with 1. The table name is quoted because VALUES is an SQL keyword.
        if (gdalQuery(work / "values.shp", "SELECT MIN(V), MAX(V), AVG(V) FROM \"values\"") != 1) {
            state.SkipWithError("the summary query failed");
            break;
        }
    }
    state.counters["records"] = kValues;
}
BENCHMARK(BM_GdalSqliteMinMaxAvg)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
