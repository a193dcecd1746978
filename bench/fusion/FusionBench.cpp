// Field arithmetic over a shapefile beside GDAL on the same records.
//
// A point shapefile with the real fields A, B and R is written once with
// shapelib into a temporary folder (250,000 and 1,000,000 records). Each
// iteration works on a fresh copy of it (the copy is not timed):
// - DataFusion: opening the layer through the shapefile provider,
//   dataArithmetic into R with method 1 and the constant "1" (R = A + B + 1
//   for every record, written in place), closing the layer.
// - GDAL: GDALVectorTranslate (the library form of ogr2ogr) with
//   -sql "SELECT A, B, A + B + 1 AS R FROM t", reading the same records and
//   writing them, with the computed R, to a new shapefile.
// The memory figures are growths of the process's peak resident memory:
// open_MB while the provider opens the layer (it loads the layer's spatial
// index), walk_MB during dataArithmetic, which holds one feature at a time
// and should not grow with the number of records, and peak_MB during GDAL's
// whole run.

#include "../common/PeakMemory.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_BENCH_GDAL
#include <gdal.h>
#include <gdal_utils.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// The program's scratch folder, removed at exit.
std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("fusionbench");
}

const char* const kExtensions[] = {".shp", ".shx", ".dbf"};

// The source layer of that many records, written once.
std::string source(int records)
{
    static std::map<int, std::string> made;
    auto found = made.find(records);
    if (found != made.end())
        return found->second;
    const std::string stem = (folder() / ("source" + std::to_string(records))).string();
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, "A", FTDouble, 19, 6);
    DBFAddField(dbf, "B", FTDouble, 19, 6);
    DBFAddField(dbf, "R", FTDouble, 19, 6);
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> position(0.0, 100000.0);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    for (int i = 0; i < records; ++i) {
        double x = position(random);
        double y = position(random);
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        DBFWriteDoubleAttribute(dbf, id, 0, value(random));
        DBFWriteDoubleAttribute(dbf, id, 1, value(random));
        DBFWriteDoubleAttribute(dbf, id, 2, 0.0);
    }
    SHPClose(shp);
    DBFClose(dbf);
    made[records] = stem;
    return stem;
}

// A fresh copy of the source as t.shp in a folder of its own.
std::string workCopy(const std::string& stem, const char* name)
{
    const std::filesystem::path target = folder() / name;
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    for (const char* extension : kExtensions)
        std::filesystem::copy_file(stem + extension, target / (std::string("t") + extension));
    return (target / "t.shp").string();
}

void BM_DataFusionArithmetic(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string stem = source(records);
    double openPeak = 0.0;
    double walkPeak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = workCopy(stem, "ours");
        BenchPeakMemory::reset();
        double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();

        ShpConnection* connection = new ShpConnection();
        connection->SetConnectionString(path.c_str());
        connection->SetAccessUpdate(true);
        connection->Open();
        auto* store = static_cast<ShpDataStore*>(connection->CreateDataStore());
        if (!store->SetConnectionLyrRef(connection, "t"))
            std::abort();

        state.PauseTiming();
        openPeak = BenchPeakMemory::peakMB() - before;
        BenchPeakMemory::reset();
        before = BenchPeakMemory::peakMB();
        state.ResumeTiming();

        StoreCoreVectorT<const char*> fields;
        fields.push_back("A");
        fields.push_back("B");
        StoreCoreVectorT<const char*> constants;
        constants.push_back("1");
        if (!OverlayOps::DataFusion::dataArithmetic(store, fields, "R", constants, 1, true))
            state.SkipWithError("dataArithmetic failed");

        state.PauseTiming();
        walkPeak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();

        store->Dispose();
        connection->Dispose();
    }
    state.counters["records"] = records;
    // Growth of the peak while the layer opens (the provider loads its
    // spatial index) and during the walk itself.
    state.counters["open_MB"] = openPeak;
    state.counters["walk_MB"] = walkPeak;
}
BENCHMARK(BM_DataFusionArithmetic)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef VEL_BENCH_GDAL
void BM_GdalVectorTranslateSql(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::string stem = source(records);
    GDALAllRegister();
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = workCopy(stem, "gdal");
        const std::string output = (folder() / "gdal" / "out.shp").string();
        BenchPeakMemory::reset();
        const double before = BenchPeakMemory::peakMB();
        state.ResumeTiming();

        GDALDatasetH input = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (input == nullptr)
            std::abort();
        char* arguments[] = {const_cast<char*>("-f"), const_cast<char*>("ESRI Shapefile"),
                             const_cast<char*>("-sql"), const_cast<char*>("SELECT A, B, A + B + 1 AS R FROM t"),
                             nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(arguments, nullptr);
        int usageError = 0;
        GDALDatasetH result = GDALVectorTranslate(output.c_str(), nullptr, 1, &input, options, &usageError);
        GDALVectorTranslateOptionsFree(options);
        if (result == nullptr || usageError != 0)
            state.SkipWithError("GDALVectorTranslate failed");
        else
            GDALClose(result);
        GDALClose(input);

        state.PauseTiming();
        peak = BenchPeakMemory::peakMB() - before;
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_GdalVectorTranslateSql)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace

BENCHMARK_MAIN();
