// Key-matched attribute updates between two shapefiles beside GDAL's SQLite
// dialect writing the LEFT JOIN of the same two layers.
//
// Two point shapefiles s and t of n records each (10,000 and 100,000), with
// an integer key K (a permutation of 0..n-1 in each) and a text V: s holds
// "v<K>", t holds "". Each iteration works on fresh copies (not timed):
// - DataFusion: opening both layers through the shapefile provider and
//   dataUpdate keyed on K, copying s.V into t.V in place (one key query per
//   source record, answered from the provider's attribute cache).
// - GDAL: GDALVectorTranslate with the SQLite dialect and
//   "SELECT t.K, s.V FROM t LEFT JOIN s ON t.K = s.K", writing a new
//   shapefile.
// The ratio of the two and the growth from 10,000 to 100,000 records are
// read off the times. BM_DataFusionUpdateIntoKey also writes K itself (2,000
// and 20,000 records): its growth shows whether each write keeps the
// attribute cache or makes the next query fill it again.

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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// The program's scratch folder, removed at exit.
std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("fusionkeybench");
}

const char* const kExtensions[] = {".shp", ".shx", ".dbf"};

void writeLayer(const std::string& stem, int records, bool withValues, unsigned seed)
{
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, "K", FTInteger, 10, 0);
    DBFAddField(dbf, "V", FTString, 16, 0);
    std::vector<int> keys(records);
    std::iota(keys.begin(), keys.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(keys.begin(), keys.end(), random);
    for (int i = 0; i < records; ++i) {
        double x = i % 1000;
        double y = i / 1000;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        DBFWriteIntegerAttribute(dbf, id, 0, keys[i]);
        DBFWriteStringAttribute(dbf, id, 1, withValues ? ("v" + std::to_string(keys[i])).c_str() : "");
    }
    SHPClose(shp);
    DBFClose(dbf);
}

// The two layers of that many records, written once; their folder.
std::filesystem::path pair(int records)
{
    static std::map<int, std::filesystem::path> made;
    auto found = made.find(records);
    if (found != made.end())
        return found->second;
    const std::filesystem::path stem = folder() / ("pair" + std::to_string(records));
    std::filesystem::create_directories(stem);
    writeLayer((stem / "s").string(), records, true, 1);
    writeLayer((stem / "t").string(), records, false, 2);
    made[records] = stem;
    return stem;
}

std::filesystem::path workCopy(const std::filesystem::path& from, const char* name)
{
    const std::filesystem::path target = folder() / name;
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    for (const char* layer : {"s", "t"})
        for (const char* extension : kExtensions)
            std::filesystem::copy_file(from / (std::string(layer) + extension),
                                       target / (std::string(layer) + extension));
    return target;
}

ShpDataStore* open(const std::filesystem::path& path, const char* layer, ShpConnection*& connection)
{
    connection = new ShpConnection();
    connection->SetConnectionString(path.string().c_str());
    connection->SetAccessUpdate(true);
    connection->Open();
    auto* store = static_cast<ShpDataStore*>(connection->CreateDataStore());
    if (!store->SetConnectionLyrRef(connection, layer))
        std::abort();
    return store;
}

// dataUpdate keyed on K copying s.V and s.K into t: writing the key field
// itself makes it write each source record's matches before the next key
// query, so the attribute cache must follow every write.
void updateByKey(benchmark::State& state, bool intoKey)
{
    const int records = static_cast<int>(state.range(0));
    const std::filesystem::path from = pair(records);
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = workCopy(from, "ours");
        state.ResumeTiming();

        ShpConnection* sourceConnection = nullptr;
        ShpConnection* targetConnection = nullptr;
        ShpDataStore* source = open(work / "s.shp", "s", sourceConnection);
        ShpDataStore* target = open(work / "t.shp", "t", targetConnection);
        StoreCoreVectorT<const char*> keys;
        keys.push_back("K");
        StoreCoreVectorT<const char*> fields;
        fields.push_back("V");
        if (intoKey)
            fields.push_back("K");
        if (!OverlayOps::DataFusion::dataUpdate(target, source, keys, keys, fields, fields))
            state.SkipWithError("dataUpdate failed");
        target->Dispose();
        targetConnection->Dispose();
        source->Dispose();
        sourceConnection->Dispose();
    }
    state.counters["records"] = records;
}

void BM_DataFusionUpdateByKey(benchmark::State& state)
{
    updateByKey(state, false);
}
BENCHMARK(BM_DataFusionUpdateByKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DataFusionUpdateIntoKey(benchmark::State& state)
{
    updateByKey(state, true);
}
BENCHMARK(BM_DataFusionUpdateIntoKey)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEL_BENCH_GDAL
void BM_GdalSqliteLeftJoin(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::filesystem::path from = pair(records);
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = workCopy(from, "gdal");
        const std::string output = (folder() / "gdal-out.shp").string();
        std::filesystem::remove(output);
        state.ResumeTiming();

        GDALDatasetH input = GDALOpenEx(work.string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (input == nullptr)
            std::abort();
        char* arguments[] = {const_cast<char*>("-f"), const_cast<char*>("ESRI Shapefile"),
                             const_cast<char*>("-dialect"), const_cast<char*>("SQLite"),
                             const_cast<char*>("-sql"),
                             const_cast<char*>("SELECT t.K, s.V, t.geometry FROM t LEFT JOIN s ON t.K = s.K"),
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
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_GdalSqliteLeftJoin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
