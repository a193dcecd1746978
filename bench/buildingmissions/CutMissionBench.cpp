// Mission 87 end to end beside a GEOS buffer-difference, each a fresh
// process per iteration started through BuildingMissionsLaunch (bench/
// common/ChildLaunch.h), which reports a child's wall time, processor time
// and peak resident memory. Input: the Liechtenstein buildings and roads,
// each tiled 16 times east by the roads' width so that they keep meeting.
//  - Mission87: taskrunner with one mission 87 cutting the buildings by
//    every road within reach, each road 2 m wide (0.2 mm at 1:10000);
//  - GeosBufferDifference: CutMissionGeos, the same cut with GEOS (flat
//    ended 1 m buffers of the roads in an STRtree, each building minus the
//    union of the buffers meeting it), read and written through OGR.
// The variants run in alternating rounds: take the medians over the rounds.
//   CutMissionBench [--rounds=N] [benchmark options]

#include <benchmark/benchmark.h>
#include <gdal.h>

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

constexpr int kCutBenchTiles = 16;

std::string g_cutFolder;    // the scratch folder, also the working folder
std::string g_cutBinFolder; // where taskrunner, the launcher and the peer are
std::string g_cutBuildings; // the tiled layers, with ".shp"
std::string g_cutRoads;

[[noreturn]] void cutBenchFail(const std::string& why)
{
    std::fprintf(stderr, "CutMissionBench: %s\n", why.c_str());
    std::exit(1);
}

void cutBenchRemove(const std::string& stem)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(stem + ext);
}

std::vector<std::string> cutBenchCommand(bool ours)
{
    const std::string output = g_cutFolder + "/out/" + (ours ? "ours87" : "geos87");
    cutBenchRemove(output);
    if (ours)
        return {g_cutBinFolder + "/taskrunner", g_cutFolder + "/mission87.xml"};
    return {g_cutBinFolder + "/CutMissionGeos", g_cutBuildings, g_cutRoads, "2", output + ".shp"};
}

void cutBenchVariant(benchmark::State& state, bool ours)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_cutBinFolder + "/BuildingMissionsLaunch", false,
        [&]() { return cutBenchCommand(ours); }, figures);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 5);
    g_cutBinFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    std::string pattern = (fs::temp_directory_path() / "cutmission-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        cutBenchFail("cannot make a scratch folder");
    g_cutFolder = pattern;
    GDALAllRegister();
    const double shift = BenchTiles::liechtensteinWidth("roads");
    g_cutRoads = BenchTiles::tiledShapefile(g_cutFolder, "roads", kCutBenchTiles);
    g_cutBuildings = BenchTiles::tiledShapefile(g_cutFolder, "buildings", kCutBenchTiles, shift);
    fs::create_directory(g_cutFolder + "/out");
    std::ofstream(g_cutFolder + "/mission87.xml")
        << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\"87\" note=\"cut\"><ParaIn>"
           "<FilePath note=\"srsDataStore\">"
        << g_cutBuildings << "</FilePath><FilePath note=\"obstacleDataStore\">" << g_cutRoads
        << "</FilePath><Parameter><Scale>10000</Scale><BufferWidth>0.2</BufferWidth>"
           "<OnlyCutWithCrossLine>false</OnlyCutWithCrossLine><BufferPolygonForSearch>true"
           "</BufferPolygonForSearch></Parameter></ParaIn><ParaOut><FilePath>"
        << g_cutFolder << "/out/ours87.shp</FilePath></ParaOut></Mission></CartoJobFile>\n";
    // The batch runner writes its log into the working folder.
    if (chdir(g_cutFolder.c_str()) != 0)
        cutBenchFail("cannot enter the scratch folder");
    for (int round = 1; round <= rounds; ++round) {
        for (bool ours : {true, false}) {
            const std::string name = "Round" + std::to_string(round) + "/"
                + (ours ? std::string("Mission87") : std::string("GeosBufferDifference"));
            benchmark::RegisterBenchmark(name.c_str(), [ours](benchmark::State& state) { cutBenchVariant(state, ours); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_cutFolder);
    return 0;
}
