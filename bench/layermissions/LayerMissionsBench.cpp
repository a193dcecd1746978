// Mission 31 end to end beside ogr2ogr, each a fresh process per iteration
// started through LayerMissionsLaunch (bench/common/ChildLaunch.h), which
// reports a child's wall time, processor time and peak resident memory.
// Input: the Liechtenstein roads tiled 64 times east by their width.
//  - Mission31: taskrunner with one mission 31 splitting the roads by
//    `highway` into one layer per class beside them;
//  - OgrWhere: the same layers written by one ogr2ogr -where run per class,
//    in one shell: the work an OGR user does for the same split.
// The variants run in alternating rounds: take the medians over the rounds.
//   LayerMissionsBench [--rounds=N] [benchmark options]

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/BenchArguments.h"
#include "../common/ChildLaunch.h"
#include "../common/TiledShapefile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLayerTiles = 64;

std::string g_layerFolder; // the scratch folder, also the working folder
std::string g_layerBin;    // where taskrunner and LayerMissionsLaunch are
std::string g_layerOgr2ogr;
std::string g_layerRoads;  // the tiled roads, ".shp" included
std::vector<std::string> g_layerClasses;

[[noreturn]] void layerBenchFail(const std::string& why)
{
    std::fprintf(stderr, "LayerMissionsBench: %s\n", why.c_str());
    std::exit(1);
}

// The distinct highway classes of the tiled roads, read through OGR.
std::vector<std::string> layerBenchClasses(const std::string& shapefile)
{
    GDALDatasetH data = GDALOpenEx(shapefile.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (data == nullptr)
        layerBenchFail("cannot open " + shapefile);
    OGRLayerH layer = GDALDatasetGetLayer(data, 0);
    const int field = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "highway");
    std::set<std::string> classes;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        classes.insert(OGR_F_GetFieldAsString(feature, field));
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    return std::vector<std::string>(classes.begin(), classes.end());
}

// Each variant writes into a folder of its own, emptied before each run.
std::string layerBenchFreshFolder(const char* name)
{
    const std::string folder = g_layerFolder + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(g_layerRoads, folder + "/roads.shp");
    for (const char* ext : {".shx", ".dbf", ".prj", ".cpg"}) {
        const std::string from = g_layerRoads.substr(0, g_layerRoads.size() - 4) + ext;
        if (fs::exists(from))
            fs::copy_file(from, folder + "/roads" + ext);
    }
    return folder;
}

std::vector<std::string> layerBenchCommand(bool ours)
{
    if (ours) {
        const std::string folder = layerBenchFreshFolder("ours");
        std::ofstream(g_layerFolder + "/mission31.xml")
            << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\"31\" note=\"split\"><ParaIn>"
               "<FilePath field=\"highway\">"
            << folder << "/roads</FilePath></ParaIn></Mission></CartoJobFile>\n";
        return {g_layerBin + "/taskrunner", g_layerFolder + "/mission31.xml"};
    }
    const std::string folder = layerBenchFreshFolder("ogr");
    std::string script;
    for (const std::string& value : g_layerClasses) {
        script += "'" + g_layerOgr2ogr + "' -lco ENCODING=UTF-8 -where \"highway = '" + value + "'\" '" + folder
            + "/roads_" + value + ".shp' '" + folder + "/roads.shp' || exit 1; ";
    }
    return {"/bin/sh", "-c", script};
}

void layerBenchRun(benchmark::State& state, bool ours)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_layerBin + "/LayerMissionsLaunch", false,
        [&]() { return layerBenchCommand(ours); }, figures);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 5);
    g_layerBin = fs::read_symlink("/proc/self/exe").parent_path().string();
    g_layerOgr2ogr = BenchArguments::findOnPath("ogr2ogr");
    if (g_layerOgr2ogr.empty())
        layerBenchFail("ogr2ogr (Debian package gdal-bin) is not on PATH");
    std::string pattern = (fs::temp_directory_path() / "layermissions-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        layerBenchFail("cannot make a scratch folder");
    g_layerFolder = pattern;
    GDALAllRegister();
    g_layerRoads = BenchTiles::tiledShapefile(g_layerFolder, "roads", kLayerTiles);
    g_layerClasses = layerBenchClasses(g_layerRoads);
    // The batch runner writes its log into the working folder.
    if (chdir(g_layerFolder.c_str()) != 0)
        layerBenchFail("cannot enter the scratch folder");
    for (int round = 1; round <= rounds; ++round) {
        for (bool ours : {true, false}) {
            const std::string name = "Round" + std::to_string(round) + "/" + (ours ? "Mission31" : "OgrWhere");
            benchmark::RegisterBenchmark(name.c_str(), [ours](benchmark::State& state) { layerBenchRun(state, ours); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_layerFolder);
    return 0;
}
