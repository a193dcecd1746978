// Attribute editing and key statistics over shapefiles beside GDAL on the
// same records.
//
// Point shapefiles are written once with shapelib into a temporary folder;
// each iteration works on fresh copies (copying is not timed).
// - updateAtrribute: a layer of 250,000 or 1,000,000 records with the fields A (real)
//   and G (text); DataStoreEdit sets G to "x" over a selection of every
//   feature, in place. GDAL: GDALVectorTranslate (ogr2ogr) with
//   -sql "SELECT *, 'x' AS f FROM t" into a new shapefile.
// - dataSumStatistics: a source of 250,000 or 1,000,000 records with KEY (integer,
//   100,000 distinct) and VAL (real), a target of 100,000 records with KEY
//   and SUM; DataStoreEdit writes the sum of VAL per key into SUM, in place.
//   GDAL: its SQLite dialect joining the grouped sums to the targets,
//   written into a new shapefile.
// The time of ours is the operation on layers already open; open_s is what
// opening them took (the shapefile provider builds its spatial index
// then), to be added for a comparison of whole runs, since GDAL's time
// includes its (lazy) opening.
// Memory figures are growths of the process's peak resident memory during
// the timed run (walk_MB for ours, peak_MB for GDAL's); the selection that
// updateAtrribute is given is the caller's, made before the measure starts.
// Two record counts show whether the memory grows with them.

#include "../common/PeakMemory.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapeWorkCopy.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_BENCH_GDAL
#include <gdal.h>
#include <gdal_utils.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

constexpr int kTargets = 100000;

// The program's scratch folder, removed at exit.
std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("editbench");
}

// A point shapefile of that many records; fill(dbf, record, random) writes
// a record's fields, which addFields(dbf) declared.
template <typename AddFields, typename Fill>
std::string pointLayer(const std::string& name, int records, AddFields addFields, Fill fill)
{
    const std::string stem = (folder() / name).string();
    if (std::filesystem::exists(stem + ".shp"))
        return stem;
    std::filesystem::create_directories(std::filesystem::path(stem).parent_path());
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    addFields(dbf);
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> position(0.0, 100000.0);
    for (int i = 0; i < records; ++i) {
        double x = position(random);
        double y = position(random);
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        fill(dbf, id, random);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return stem;
}

std::string editLayer(int records)
{
    return pointLayer(
        "n" + std::to_string(records) + "/edit", records,
        [](DBFHandle dbf) {
            DBFAddField(dbf, "A", FTDouble, 19, 6);
            DBFAddField(dbf, "G", FTString, 16, 0);
        },
        [](DBFHandle dbf, int id, std::mt19937_64& random) {
            DBFWriteDoubleAttribute(dbf, id, 0, std::uniform_real_distribution<double>(-1000.0, 1000.0)(random));
            DBFWriteStringAttribute(dbf, id, 1, "old");
        });
}

std::string sourceLayer(int records)
{
    return pointLayer(
        "n" + std::to_string(records) + "/source", records,
        [](DBFHandle dbf) {
            DBFAddField(dbf, "KEY", FTInteger, 9, 0);
            DBFAddField(dbf, "VAL", FTDouble, 19, 6);
        },
        [](DBFHandle dbf, int id, std::mt19937_64& random) {
            DBFWriteIntegerAttribute(dbf, id, 0, std::uniform_int_distribution<int>(0, kTargets - 1)(random));
            DBFWriteDoubleAttribute(dbf, id, 1, std::uniform_real_distribution<double>(0.0, 100.0)(random));
        });
}

std::string targetLayer()
{
    return pointLayer(
        "target", kTargets,
        [](DBFHandle dbf) {
            DBFAddField(dbf, "KEY", FTInteger, 9, 0);
            DBFAddField(dbf, "SUM", FTDouble, 24, 6);
        },
        [](DBFHandle dbf, int id, std::mt19937_64&) {
            DBFWriteIntegerAttribute(dbf, id, 0, id);
            DBFWriteDoubleAttribute(dbf, id, 1, 0.0);
        });
}

void BM_DataStoreEditUpdateAttribute(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string stem = editLayer(records);
    double walkPeak = 0.0;
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "ours");
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer layer((work / "edit.shp").string(), "edit");
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        StoreCoreVectorT<int> all = layer.store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects);
        BenchPeakMemory::reset();
        const double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();
        if (!OverlayOps::DataStoreEdit::updateAtrribute(layer.store, all, "G", "x")) {
            state.SkipWithError("updateAtrribute failed");
            break;
        }
        state.PauseTiming();
        walkPeak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["walk_MB"] = walkPeak;
    state.counters["open_s"] = openSeconds;
}
BENCHMARK(BM_DataStoreEditUpdateAttribute)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataStoreEditSumStatistics(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string source = sourceLayer(records);
    const std::string target = targetLayer();
    double walkPeak = 0.0;
    double openSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {source, target}, "ours");
        const auto opening = std::chrono::steady_clock::now();
        BenchShapes::OpenLayer sources((work / "source.shp").string(), "source");
        BenchShapes::OpenLayer targets((work / "target.shp").string(), "target");
        openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
        BenchPeakMemory::reset();
        const double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();
        if (!OverlayOps::DataStoreEdit::dataSumStatistics(sources.store, "KEY", "VAL", targets.store, "KEY", "SUM")) {
            state.SkipWithError("dataSumStatistics failed");
            break;
        }
        state.PauseTiming();
        walkPeak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();
    }
    state.counters["targets"] = kTargets;
    state.counters["sources"] = records;
    state.counters["walk_MB"] = walkPeak;
    state.counters["open_s"] = openSeconds;
}
BENCHMARK(BM_DataStoreEditSumStatistics)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEL_BENCH_GDAL
// GDALVectorTranslate of the dataset in folder with the SQL into out.shp.
bool gdalTranslate(const std::filesystem::path& input, const char* sql, const char* dialect)
{
    GDALDatasetH dataset = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return false;
    const std::string output = (input.parent_path() / "out.shp").string();
    std::vector<char*> arguments = {const_cast<char*>("-f"), const_cast<char*>("ESRI Shapefile"),
                                    const_cast<char*>("-sql"), const_cast<char*>(sql)};
    if (dialect != nullptr) {
        arguments.push_back(const_cast<char*>("-dialect"));
        arguments.push_back(const_cast<char*>(dialect));
    }
    arguments.push_back(nullptr);
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(arguments.data(), nullptr);
    int usageError = 0;
    GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &dataset, options, &usageError);
    GDALVectorTranslateOptionsFree(options);
    const bool done = result != nullptr && usageError == 0;
    if (result != nullptr)
        GDALClose(result);
    GDALClose(dataset);
    return done;
}

void BM_GdalSelectConstantField(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string stem = editLayer(records);
    GDALAllRegister();
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {stem}, "gdal");
        BenchPeakMemory::reset();
        const double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();
        if (!gdalTranslate(work / "edit.shp", "SELECT *, 'x' AS f FROM edit", nullptr)) {
            state.SkipWithError("GDALVectorTranslate failed");
            break;
        }
        state.PauseTiming();
        peak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_GdalSelectConstantField)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GdalSqliteGroupedSumsJoined(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string source = sourceLayer(records);
    const std::string target = targetLayer();
    GDALAllRegister();
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = BenchShapes::workCopy(folder(), {source, target}, "gdal");
        BenchPeakMemory::reset();
        const double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();
        // The folder is the dataset: both layers in one SQL statement.
        // (GDAL's dialect cuts a joined subquery short; a WITH clause
        // names the grouped sums instead.)
        if (!gdalTranslate(work / "",
                           "WITH s AS (SELECT KEY AS k, SUM(VAL) AS total FROM source GROUP BY KEY) "
                           "SELECT t.KEY, s.total AS SUM, t.GEOMETRY FROM target t LEFT JOIN s ON t.KEY = s.k",
                           "SQLite")) {
            state.SkipWithError("GDALVectorTranslate failed");
            break;
        }
        state.PauseTiming();
        peak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();
    }
    state.counters["targets"] = kTargets;
    state.counters["sources"] = records;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_GdalSqliteGroupedSumsJoined)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
