// Missions 31, 41 and 301 end to end beside ogr2ogr, each a fresh process
// per iteration started through LayerMissionsLaunch
// (bench/common/ChildLaunch.h), which reports a child's wall time,
// processor time and peak resident memory.
// Split: the Liechtenstein roads tiled 64 times east by their width, in one
// layer.
//  - Mission31: taskrunner with one mission 31 splitting the roads by
//    `highway` into one layer per class beside them;
//  - OgrWhere: the same layers written by one ogr2ogr -where run per class,
//    in one shell: the work an OGR user does for the same split.
// Merge: the same 64 copies as 64 layers of their own, merged into one.
//  - Mission41: one mission 41 merging them (its edge matching at its
//    defaults: ends joined only where they meet exactly);
//  - Mission301: one mission 301 in list mode appending them;
//  - OgrAppend: one ogr2ogr run making the output from the first layer and
//    one ogr2ogr -append run for each further layer, in one shell.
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
std::vector<std::string> g_layerTiles; // the 64 copies, one shapefile each

enum class LayerBenchJob { Mission31, OgrWhere, Mission41, Mission301, OgrAppend };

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

// The roads shifted east by `tile` widths into a shapefile of their own.
std::string layerBenchTile(int tile)
{
    const std::string path = g_layerFolder + "/tiles/tile" + std::to_string(tile) + ".shp";
    fs::create_directories(g_layerFolder + "/tiles");
    BenchTiles::writeShiftedTiles(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads.shp", path,
        "tile" + std::to_string(tile), tile, tile + 1);
    return path;
}

// The output folder of a merge, emptied before each run.
std::string layerBenchMergeFolder(const char* name)
{
    const std::string folder = g_layerFolder + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string layerBenchStem(const std::string& shapefile)
{
    return shapefile.substr(0, shapefile.size() - 4);
}

std::vector<std::string> layerBenchMergeCommand(LayerBenchJob job)
{
    if (job == LayerBenchJob::Mission41 || job == LayerBenchJob::Mission301) {
        const bool edgeMatch = job == LayerBenchJob::Mission41;
        const std::string folder = layerBenchMergeFolder(edgeMatch ? "merge41" : "merge301");
        const std::string missionPath = g_layerFolder + (edgeMatch ? "/mission41.xml" : "/mission301.xml");
        std::ofstream mission(missionPath);
        mission << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\""
                << (edgeMatch ? "41" : "301") << "\" note=\"merge\"><ParaIn>" << (edgeMatch ? "<Layers>" : "");
        for (const std::string& tile : g_layerTiles)
            mission << "<FilePath>" << layerBenchStem(tile) << "</FilePath>";
        mission << (edgeMatch ? "</Layers>" : "") << "</ParaIn><ParaOut><FilePath>" << folder
                << "/merged.shp</FilePath></ParaOut></Mission></CartoJobFile>\n";
        return {g_layerBin + "/taskrunner", missionPath};
    }
    const std::string folder = layerBenchMergeFolder("mergeogr");
    std::string script;
    for (std::size_t i = 0; i < g_layerTiles.size(); ++i) {
        script += "'" + g_layerOgr2ogr + "' " + (i == 0 ? "-lco ENCODING=UTF-8" : "-append") + " -nln merged '"
            + folder + "/merged.shp' '" + g_layerTiles[i] + "' || exit 1; ";
    }
    return {"/bin/sh", "-c", script};
}

std::vector<std::string> layerBenchCommand(LayerBenchJob job)
{
    if (job != LayerBenchJob::Mission31 && job != LayerBenchJob::OgrWhere)
        return layerBenchMergeCommand(job);
    if (job == LayerBenchJob::Mission31) {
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

void layerBenchRun(benchmark::State& state, LayerBenchJob job)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_layerBin + "/LayerMissionsLaunch", false,
        [&]() { return layerBenchCommand(job); }, figures);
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
    for (int tile = 0; tile < kLayerTiles; ++tile)
        g_layerTiles.push_back(layerBenchTile(tile));
    // The batch runner writes its log into the working folder.
    if (chdir(g_layerFolder.c_str()) != 0)
        layerBenchFail("cannot enter the scratch folder");
    const std::pair<const char*, std::vector<std::pair<LayerBenchJob, const char*>>> groups[] = {
        {"Split", {{LayerBenchJob::Mission31, "Mission31"}, {LayerBenchJob::OgrWhere, "OgrWhere"}}},
        {"Merge",
            {{LayerBenchJob::Mission41, "Mission41"}, {LayerBenchJob::Mission301, "Mission301"},
                {LayerBenchJob::OgrAppend, "OgrAppend"}}},
    };
    for (const auto& group : groups) {
        for (int round = 1; round <= rounds; ++round) {
            for (const auto& [job, jobName] : group.second) {
                const std::string name
                    = std::string(group.first) + "/Round" + std::to_string(round) + "/" + jobName;
                const LayerBenchJob runJob = job;
                benchmark::RegisterBenchmark(
                    name.c_str(), [runJob](benchmark::State& state) { layerBenchRun(state, runJob); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(3);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_layerFolder);
    return 0;
}
