// Mission 0 end to end beside its floor, each a fresh process per
// iteration started through RoadMissionsLaunch (bench/common/ChildLaunch.h),
// which reports a child's wall time, processor time and peak resident
// memory. Input: the Liechtenstein roads tiled 16 and 64 times east by
// their width.
//  - Mission0: taskrunner with one mission 0, the roads a simplify layer at
//    1:10,000 with isolated roads up to 3 mm and dangles up to 2 mm removed;
//  - Floor: taskrunner with one mission 16 (the planar topology of the same
//    roads, written out), then ogr2ogr copying the roads mission 0 kept.
// The variants run in alternating rounds: take the medians over the rounds.
//   RoadMissionsBench [--rounds=N] [benchmark options]

#include <benchmark/benchmark.h>
#include <gdal.h>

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
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_folder;    // the scratch folder, also the working folder
std::string g_binFolder; // where taskrunner and RoadMissionsLaunch are
std::string g_ogr2ogr;

[[noreturn]] void roadBenchFail(const std::string& why)
{
    std::fprintf(stderr, "RoadMissionsBench: %s\n", why.c_str());
    std::exit(1);
}

void roadBenchRemove(const std::string& stem)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(stem + ext);
}

void roadBenchWriteMission(const std::string& file, const std::string& mission)
{
    std::ofstream(file) << "<CartoJobFile><WriteToConsole>false</WriteToConsole>" << mission << "</CartoJobFile>\n";
}

std::vector<std::string> roadBenchCommand(int tiles, bool ours)
{
    const std::string tag = std::to_string(tiles);
    if (ours) {
        roadBenchRemove(g_folder + "/out/thinned" + tag);
        return {g_binFolder + "/taskrunner", g_folder + "/mission0_" + tag + ".xml"};
    }
    roadBenchRemove(g_folder + "/out/copy" + tag);
    // Both steps in one child, so that the launcher's figures are the
    // floor's whole.
    return {"/bin/sh", "-c",
        "'" + g_binFolder + "/taskrunner' '" + g_folder + "/mission16_" + tag + ".xml' && '" + g_ogr2ogr + "' '"
            + g_folder + "/out/copy" + tag + ".shp' '" + g_folder + "/out/kept" + tag + ".shp'"};
}

void roadBenchRun(benchmark::State& state, int tiles, bool ours)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_binFolder + "/RoadMissionsLaunch", false,
        [&]() { return roadBenchCommand(tiles, ours); }, figures);
}

std::string mission0(const std::string& roads, const std::string& output)
{
    return "<Mission id=\"0\" note=\"thinning\"><ParaIn><Scale>10000</Scale><Layers><FilePath simplify=\"true\">" + roads
        + "</FilePath></Layers><AloneLineLentgh ignore=\"false\">3</AloneLineLentgh><BrokenLineLentgh ignore=\"false\">2"
          "</BrokenLineLentgh></ParaIn><ParaOut><FilePath>" + output + "</FilePath></ParaOut></Mission>";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 3);
    g_binFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    g_ogr2ogr = BenchArguments::findOnPath("ogr2ogr");
    if (g_ogr2ogr.empty())
        roadBenchFail("ogr2ogr (Debian package gdal-bin) is not on PATH");
    std::string pattern = (fs::temp_directory_path() / "roadmissions-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        roadBenchFail("cannot make a scratch folder");
    g_folder = pattern;
    GDALAllRegister();
    fs::create_directory(g_folder + "/out");
    // The batch runner writes its log into the working folder.
    if (chdir(g_folder.c_str()) != 0)
        roadBenchFail("cannot enter the scratch folder");
    const std::vector<int> tileCounts = {16, 64};
    for (int tiles : tileCounts) {
        const std::string tag = std::to_string(tiles);
        const std::string tiled = BenchTiles::tiledShapefile(g_folder, "roads", tiles);
        const std::string roads = tiled.substr(0, tiled.size() - 4);
        roadBenchWriteMission(g_folder + "/mission0_" + tag + ".xml", mission0(roads, g_folder + "/out/thinned" + tag));
        roadBenchWriteMission(g_folder + "/mission16_" + tag + ".xml",
            "<Mission id=\"16\" note=\"topology\"><ParaIn><Layers><FilePath>" + roads
                + "</FilePath></Layers><Parameter><ExportTopoConnectionString>" + g_folder + "/out/net" + tag
                + "</ExportTopoConnectionString></Parameter></ParaIn></Mission>");
        // The kept roads the floor copies: one run of mission 0 beforehand.
        roadBenchWriteMission(g_folder + "/kept" + tag + ".xml", mission0(roads, g_folder + "/out/kept" + tag));
        const std::string once = "'" + g_binFolder + "/taskrunner' '" + g_folder + "/kept" + tag + ".xml' > /dev/null";
        if (std::system(once.c_str()) != 0)
            roadBenchFail("mission 0 failed on the roads tiled " + tag + " times");
    }
    for (int round = 1; round <= rounds; ++round) {
        for (int tiles : tileCounts) {
            for (bool ours : {true, false}) {
                const std::string name =
                    "Round" + std::to_string(round) + "/" + (ours ? "Mission0" : "Floor") + "/" + std::to_string(tiles);
                benchmark::RegisterBenchmark(name.c_str(),
                    [tiles, ours](benchmark::State& state) { roadBenchRun(state, tiles, ours); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(3);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_folder);
    return 0;
}
