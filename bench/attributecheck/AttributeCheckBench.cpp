// The attribute check of DataAttributeCheck beside ogr2ogr -where writing
// the same selection, on the same data in the same run, in rounds that
// alternate which side goes first:
//
// - Range_*: VALUE (a double, 0 to 100) in 20,40 (about a fifth).
// - List_*: KIND (ten texts) in k1,k3,k7 (about three tenths).
//
// Over 200,000 generated points, as a shapefile and as a GeoPackage layer.
//
// - Inter_3x100k: DataAttributeCheckInter over three point shapefiles of
//   100,000 features each (KEY: one of 150,000 texts), every value taken
//   with CheckNext, beside ogrinfo's SQLite dialect grouping the distinct
//   values of the three layers (counter "shared": values in two or more).
// Both sides open the input and write a new layer every round (ours into
// an empty layer of the input's layout made outside the timing). Counters:
// the medians oursMs and ogrMs, their ratio (target: at most 1.5) and the
// features copied.

#include "../common/OgrGeos.h"
#include "../common/RoundTiming.h"
#include "../common/ScratchFolder.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/rules/DataAttributeCheck.h>
#include <OverlayOps/rules/DataAttributeCheckInter.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace Vel;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;

// Rounds passed to alternate in each benchmark. The registrations below fix one iteration, so
// repetition comes from this count and the medians are taken over it.
int g_rounds = 3;

BenchScratch::Folder& checkFolder()
{
    // Built on the first call and shared by all benchmarks of the process, so input made for one
    // is found by the next.
    static BenchScratch::Folder instance("attributecheck-bench");
    return instance;
}

// Plain joining with a slash: a name with a subfolder, such as "inter/a.shp", needs that folder
// created first.
std::string checkPath(const std::string& name) { return checkFolder().path + "/" + name; }

// Blocks until the shell command has ended, so a clock read after it also covers starting the
// shell and the tool.
void run(const std::string& command) { [[maybe_unused]] const int status = std::system(command.c_str()); }

// points.shp and points.gpkg (layer "points").
void makeInput()
{
    // The four Range and List benchmarks each call this, but the points are generated once per
    // process, outside their timed sections.
    static bool made = false;
    if (made)
        return;
    made = true;
    GDALAllRegister();
    const std::string shp = checkPath("points.shp");
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr);
    BenchOgrGeos::addField(layer, "VALUE", OFTReal, 12, 4);
    BenchOgrGeos::addField(layer, "KIND", OFTString, 8);
    // The fixed seed repeats the same values from run to run with the same standard library, which
    // keeps the copied counts comparable.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(0, 100);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < 200000; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldDouble(feature, 0, value(random));
        // Both ends of the distribution are included, giving k0 to k9; a list of three kinds
        // therefore selects about 60,000 of the 200,000 points.
        OGR_F_SetFieldString(feature, 1, ("k" + std::to_string(kind(random))).c_str());
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        // Points fill a grid 1000 wide and 200 high: i = 1234 lands at (234, 1).
        OGR_G_SetPoint_2D(point, 0, i % 1000, i / 1000);
        // The feature takes ownership of the point here, so destroying the feature below frees
        // both.
        OGR_F_SetGeometryDirectly(feature, point);
        const OGRErr written = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (written != OGRERR_NONE)
            break;
    }
    // Closing flushes the shapefile to disk, and has to come before ogr2ogr reads it from another
    // process.
    GDALClose(dataset);
    // Converted from the shapefile rather than generated again, so both formats hold the same
    // rows. The layer name must stay "points", since openLayer asks for it by that name.
    run("ogr2ogr -f GPKG -nln points -lco GEOMETRY_NAME=geometry '" + checkPath("points.gpkg") + "' '" + shp
        + "' >/dev/null 2>&1");
}

// A GeoPackage is addressed as "path;layer", a shapefile by its path alone. The cast gives null
// when the loaded object is not a DataStore.
StoreCore::DataStore* openLayer(const std::string& path, bool gpkg, bool update)
{
    const std::string name = gpkg ? path + ";points" : path;
    return dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, name.c_str(), update, false, gpkg ? StoreCore::DatastoreType_Sqlite : StoreCore::DatastoreType_SHP,
        StoreCore::Encoding_UTF8));
}

// Both `range` and `where` must describe the same selection, one in the syntax of the check and
// one in SQL, or the two sides do different work. `where` is placed between double quotes in a
// shell command, so its own texts take single quotes.
void compare(benchmark::State& state, bool gpkg, const char* field, const char* range, const std::string& where)
{
    makeInput();
    const std::string input = checkPath(gpkg ? "points.gpkg" : "points.shp");
    const std::string ours = checkPath(gpkg ? "ours.gpkg" : "ours.shp");
    const std::string theirs = checkPath(gpkg ? "ogr.gpkg" : "ogr.shp");
    const std::string format = gpkg ? "GPKG" : "'ESRI Shapefile'";
    std::vector<double> oursMs;
    std::vector<double> ogrMs;
    size_t copied = 0;
    bool failed = false;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                std::filesystem::remove(ours);
                // The condition 0 is false for each row, so ogr2ogr creates the fields and layer
                // but copies no features.
                run("ogr2ogr -f " + format + " -nln points -where 0 '" + ours + "' '" + input + "' >/dev/null 2>&1");
                const auto start = BenchRoundTiming::Clock::now();
                StoreCore::DataStore* in = openLayer(input, gpkg, false);
                StoreCore::DataStore* out = openLayer(ours, gpkg, true);
                if (in == nullptr || out == nullptr) {
                    // Returns from this round only, leaving no time for it; the failure is
                    // reported after the loop.
                    failed = true;
                    return;
                }
                OverlayOps::DataAttributeCheck check;
                check.addOriginDataStore(in);
                check.addResultDataStore(out);
                check.setFieldName(field);
                check.setAttributeRange(range);
                // Once a round has failed, the short circuit skips the check in later rounds and
                // the flag stays set.
                failed = failed || !check.check();
                // Both stores are released before the clock is read, so closing them counts for
                // this side as it does for ogr2ogr, which closes its output before it exits.
                OverlayOps::DataStoreImport::releaseDataStoreAndConnection(in, true);
                OverlayOps::DataStoreImport::releaseDataStoreAndConnection(out, true);
                oursMs.push_back(millisecondsSince(start));
            },
            [&] {
                std::filesystem::remove(theirs);
                const auto start = BenchRoundTiming::Clock::now();
                run("ogr2ogr -f " + format + " -nln points -where \"" + where + "\" '" + theirs + "' '" + input
                    + "' >/dev/null 2>&1");
                ogrMs.push_back(millisecondsSince(start));
            });
    }
    if (failed)
        state.SkipWithError("the check failed");
    // The count comes from reopening the output of the last round with GDAL, independently of the
    // store that wrote it. If it can't be opened, the counter stays 0.
    GDALDatasetH written = GDALOpenEx(ours.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (written != nullptr) {
        copied = static_cast<size_t>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(written, 0), 1));
        GDALClose(written);
    }
    state.counters["oursMs"] = median(oursMs);
    state.counters["ogrMs"] = median(ogrMs);
    // A ratio of medians, not a median of ratios: rounds of 90, 100 and 130 ms against 50, 80 and
    // 100 ms give 100 / 80 = 1.25.
    state.counters["ratio"] = median(oursMs) / median(ogrMs);
    state.counters["copied"] = static_cast<double>(copied);
}

void Range_Shapefile(benchmark::State& state) { compare(state, false, "VALUE", "20,40", "VALUE >= 20 AND VALUE <= 40"); }
void List_Shapefile(benchmark::State& state) { compare(state, false, "KIND", "k1,k3,k7", "KIND IN ('k1','k3','k7')"); }
void Range_GeoPackage(benchmark::State& state) { compare(state, true, "VALUE", "20,40", "VALUE >= 20 AND VALUE <= 40"); }
void List_GeoPackage(benchmark::State& state) { compare(state, true, "KIND", "k1,k3,k7", "KIND IN ('k1','k3','k7')"); }

// inter/a.shp, b.shp and c.shp.
void makeInterLayers()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    GDALAllRegister();
    // The folder must exist before the shapefiles are created in it. ogrinfo later opens it as one
    // data source, with the layers as tables a, b and c.
    std::filesystem::create_directories(checkPath("inter"));
    std::mt19937 random(9);
    // One generator runs on through the three layers, so their keys differ but overlap. A key
    // misses a layer with a chance of about 0.51, so roughly 72,000 of the 150,000 are expected in
    // two or more.
    std::uniform_int_distribution<int> key(0, 149999);
    for (const char* name : {"a", "b", "c"}) {
        const std::string path = checkPath(std::string("inter/") + name + ".shp");
        GDALDatasetH dataset
            = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbPoint, nullptr);
        BenchOgrGeos::addField(layer, "KEY", OFTString, 10);
        for (int i = 0; i < 100000; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldString(feature, 0, ("v" + std::to_string(key(random))).c_str());
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, i % 1000, i / 1000);
            OGR_F_SetGeometryDirectly(feature, point);
            const OGRErr written = OGR_L_CreateFeature(layer, feature);
            OGR_F_Destroy(feature);
            if (written != OGRERR_NONE)
                break;
        }
        GDALClose(dataset);
    }
}

void Inter_3x100k(benchmark::State& state)
{
    makeInterLayers();
    std::vector<double> oursMs;
    std::vector<double> ogrMs;
    size_t shared = 0;
    // DISTINCT leaves one row per key and layer, and UNION ALL keeps equal rows of different
    // layers, so COUNT(*) is the number of layers. A key twice in a and once in c counts 2 and is
    // kept; a plain UNION would merge its rows to 1.
    const std::string sql = "SELECT v FROM (SELECT DISTINCT KEY AS v FROM a UNION ALL SELECT DISTINCT KEY FROM b "
                            "UNION ALL SELECT DISTINCT KEY FROM c) GROUP BY v HAVING COUNT(*) >= 2";
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                OverlayOps::DataAttributeCheckInter check;
                std::vector<StoreCore::DataStore*> stores;
                for (const char* name : {"a", "b", "c"}) {
                    stores.push_back(openLayer(checkPath(std::string("inter/") + name + ".shp"), false, false));
                    check.AddDataStore(stores.back(), "KEY");
                }
                check.SartCheck();
                char* value = nullptr;
                OverlayOps::DataAttributeCheckInter::IndexList layers;
                // Reset in each round, or three rounds would report three times the count.
                shared = 0;
                while (check.CheckNext(value, layers)) {
                    // The same bound as HAVING COUNT(*) >= 2 in the query.
                    shared += layers.size() >= 2 ? 1 : 0;
                    // Each value handed out by CheckNext is given back before the next call
                    // overwrites the pointer.
                    OverlayOps::DataAttributeCheckInter::freeString(value);
                }
                for (StoreCore::DataStore*& store : stores)
                    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
                oursMs.push_back(millisecondsSince(start));
            },
            [&] {
                const auto start = BenchRoundTiming::Clock::now();
                // The rows found are still formatted and printed, though discarded, and that is
                // part of the time.
                run("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + checkPath("inter") + "' >/dev/null 2>&1");
                ogrMs.push_back(millisecondsSince(start));
            });
    }
    state.counters["oursMs"] = median(oursMs);
    state.counters["ogrMs"] = median(ogrMs);
    state.counters["ratio"] = median(oursMs) / median(ogrMs);
    state.counters["shared"] = static_cast<double>(shared);
}

} // namespace

BENCHMARK(Inter_3x100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Range_Shapefile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(List_Shapefile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Range_GeoPackage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(List_GeoPackage)->Unit(benchmark::kMillisecond)->Iterations(1);

// Replaces BENCHMARK_MAIN so that the round count can be passed along with the arguments.
int main(int argc, char** argv) { return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds); }
