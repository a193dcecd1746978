// Mission 132 end to end beside ogr2ogr, each a fresh process per iteration
// started through StoreTrimLaunch (bench/common/ChildLaunch.h), which
// reports a child's wall time, processor time and peak resident memory.
// Input: the Liechtenstein roads and land use, once and tiled 8 times east
// by their width; the clip is the municipality of Vaduz from the admin layer.
//  - Mission132: taskrunner with one mission 132 trimming both layers to
//    Vaduz into one output each;
//  - OgrClipsrc: one ogr2ogr -clipsrc -clipsrcwhere run per layer, in one
//    shell: the work an OGR user does for the same trim.
// The variants run in alternating rounds: take the medians over the rounds.
//   StoreTrimBench [--rounds=N] [benchmark options]

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/BenchArguments.h"
#include "../common/ChildLaunch.h"
#include "../common/TiledShapefile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_trimFolder; // the scratch folder, also the working folder
std::string g_trimBin;    // where taskrunner and StoreTrimLaunch are
std::string g_trimOgr2ogr;
std::string g_trimAdmin;  // the admin layer, ".shp" included

[[noreturn]] void trimBenchFail(const std::string& why)
{
    std::fprintf(stderr, "StoreTrimBench: %s\n", why.c_str());
    std::exit(1);
}

// The shapefile path without its ".shp".
std::string trimBenchStem(const std::string& shapefile)
{
    return shapefile.substr(0, shapefile.size() - 4);
}

// Each variant writes into a folder of its own, emptied before each run.
std::string trimBenchFreshFolder(const std::string& name)
{
    const std::string folder = g_trimFolder + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> trimBenchCommand(bool ours, const std::vector<std::string>& layers, int tiles)
{
    const std::string tag = std::to_string(tiles);
    if (ours) {
        const std::string folder = trimBenchFreshFolder("ours" + tag);
        std::ofstream mission(g_trimFolder + "/mission132_" + tag + ".xml");
        mission << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\"132\" note=\"trim\"><ParaIn>"
                   "<Layers>";
        for (const std::string& layer : layers)
            mission << "<FilePath>" << trimBenchStem(layer) << "</FilePath>";
        mission << "<FilePath note=\"clip\" sql=\"name = 'Vaduz'\">" << trimBenchStem(g_trimAdmin)
                << "</FilePath></Layers></ParaIn><ParaOut><Layers note=\"DstDataStores\">";
        for (const std::string& layer : layers)
            mission << "<FilePath>" << folder << "/" << fs::path(layer).stem().string() << "</FilePath>";
        mission << "</Layers></ParaOut></Mission></CartoJobFile>\n";
        return {g_trimBin + "/taskrunner", g_trimFolder + "/mission132_" + tag + ".xml"};
    }
    const std::string folder = trimBenchFreshFolder("ogr" + tag);
    std::string script;
    for (const std::string& layer : layers) {
        script += "'" + g_trimOgr2ogr + "' -lco ENCODING=UTF-8 -clipsrc '" + g_trimAdmin
            + "' -clipsrcwhere \"name = 'Vaduz'\" '" + folder + "/" + fs::path(layer).filename().string() + "' '"
            + layer + "' || exit 1; ";
    }
    return {"/bin/sh", "-c", script};
}

void trimBenchRun(benchmark::State& state, bool ours, const std::vector<std::string>& layers, int tiles)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_trimBin + "/StoreTrimLaunch", false,
        [&]() { return trimBenchCommand(ours, layers, tiles); }, figures);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 5);
    g_trimBin = fs::read_symlink("/proc/self/exe").parent_path().string();
    g_trimOgr2ogr = BenchArguments::findOnPath("ogr2ogr");
    if (g_trimOgr2ogr.empty())
        trimBenchFail("ogr2ogr (Debian package gdal-bin) is not on PATH");
    std::string pattern = (fs::temp_directory_path() / "storetrim-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        trimBenchFail("cannot make a scratch folder");
    g_trimFolder = pattern;
    GDALAllRegister();
    g_trimAdmin = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/admin.shp";
    if (!fs::exists(g_trimAdmin))
        trimBenchFail("the Liechtenstein admin layer is missing: " + g_trimAdmin);
    // The batch runner writes its log into the working folder.
    if (chdir(g_trimFolder.c_str()) != 0)
        trimBenchFail("cannot enter the scratch folder");
    for (int tiles : {1, 8}) {
        const std::vector<std::string> layers{BenchTiles::tiledShapefile(g_trimFolder, "roads", tiles),
            BenchTiles::tiledShapefile(g_trimFolder, "landuse", tiles)};
        for (int round = 1; round <= rounds; ++round) {
            for (bool ours : {true, false}) {
                const std::string name = "Tiles" + std::to_string(tiles) + "/Round" + std::to_string(round) + "/"
                    + (ours ? "Mission132" : "OgrClipsrc");
                benchmark::RegisterBenchmark(name.c_str(),
                    [ours, layers, tiles](benchmark::State& state) { trimBenchRun(state, ours, layers, tiles); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(3);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_trimFolder);
    return 0;
}
