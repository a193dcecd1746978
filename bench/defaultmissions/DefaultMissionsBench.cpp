// Missions 11 and 14 end to end beside ogr2ogr, each a fresh process per
// iteration started through DefaultMissionsLaunch (bench/common/
// ChildLaunch.h), which reports a child's wall time, processor time and
// peak resident memory. Input: the Liechtenstein roads and waterways, each
// tiled 16 times east by the roads' width so that they keep meeting.
//  - Mission11 / OgrWhere: the primary roads (taskrunner with one mission 11
//    of `highway = 'primary'`; ogr2ogr -where with the same condition);
//  - Mission14 / OgrGeosBuffer: the roads within 50 m of a waterway
//    (taskrunner with one mission 14; ogr2ogr over the SQLite dialect with
//    GEOS: the union of the 50 m buffers, then the roads intersecting it,
//    each test on the whole union).
// The variants run in alternating rounds: take the medians over the rounds.
//   DefaultMissionsBench [--rounds=N] [benchmark options]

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

constexpr int kTiles = 16;

std::string g_folder;    // the scratch folder, also the working folder
std::string g_binFolder; // where taskrunner and DefaultMissionsLaunch are
std::string g_ogr2ogr;
std::string g_roads;     // the tiled layers, without ".shp"
std::string g_waterways;

[[noreturn]] void defaultBenchFail(const std::string& why)
{
    std::fprintf(stderr, "DefaultMissionsBench: %s\n", why.c_str());
    std::exit(1);
}

void removeOutput(const std::string& stem)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(stem + ext);
}

std::string stemOf(const std::string& shapefile) { return shapefile.substr(0, shapefile.size() - 4); }

void writeMission(const std::string& file, const std::string& mission)
{
    std::ofstream(file) << "<CartoJobFile><WriteToConsole>false</WriteToConsole>" << mission << "</CartoJobFile>\n";
}

std::vector<std::string> command(int mission, bool ours)
{
    const std::string output = g_folder + "/out/" + (ours ? "ours" : "ogr") + std::to_string(mission);
    removeOutput(output);
    if (ours)
        return {g_binFolder + "/taskrunner", g_folder + "/mission" + std::to_string(mission) + ".xml"};
    const std::string layer = fs::path(g_roads).filename().string();
    if (mission == 11)
        return {g_ogr2ogr, "-where", "highway = 'primary'", output + ".shp", g_roads + ".shp"};
    const std::string water = fs::path(g_waterways).filename().string();
    return {g_ogr2ogr, "-dialect", "SQLite", "-sql",
        "WITH b AS (SELECT ST_Union(ST_Buffer(geometry, 50)) AS g FROM \"" + water + "\") SELECT r.* FROM \"" + layer
            + "\" r, b WHERE ST_Intersects(r.geometry, b.g)",
        output + ".shp", g_folder};
}

void runVariant(benchmark::State& state, int mission, bool ours)
{
    BenchChild::Figures figures;
    BenchChild::timeIterations(state, g_binFolder + "/DefaultMissionsLaunch", false,
        [&]() { return command(mission, ours); }, figures);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 5);
    g_binFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    g_ogr2ogr = BenchArguments::findOnPath("ogr2ogr");
    if (g_ogr2ogr.empty())
        defaultBenchFail("ogr2ogr (Debian package gdal-bin) is not on PATH");
    std::string pattern = (fs::temp_directory_path() / "defaultmissions-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        defaultBenchFail("cannot make a scratch folder");
    g_folder = pattern;
    GDALAllRegister();
    const double shift = BenchTiles::liechtensteinWidth("roads");
    g_roads = stemOf(BenchTiles::tiledShapefile(g_folder, "roads", kTiles));
    g_waterways = stemOf(BenchTiles::tiledShapefile(g_folder, "waterways", kTiles, shift));
    fs::create_directory(g_folder + "/out");
    writeMission(g_folder + "/mission11.xml",
        "<Mission id=\"11\" note=\"primary\"><ParaIn><FilePath>" + g_roads
            + "</FilePath><SQL>highway = 'primary'</SQL></ParaIn><ParaOut><FilePath>" + g_folder
            + "/out/ours11.shp</FilePath></ParaOut></Mission>");
    writeMission(g_folder + "/mission14.xml",
        "<Mission id=\"14\" note=\"near water\"><ParaIn><FilePath>" + g_roads
            + "</FilePath><BufferFilePath><FilePath distance=\"50\">" + g_waterways
            + "</FilePath></BufferFilePath></ParaIn><ParaOut><FilePath>" + g_folder
            + "/out/ours14.shp</FilePath></ParaOut></Mission>");
    // The batch runner writes its log into the working folder.
    if (chdir(g_folder.c_str()) != 0)
        defaultBenchFail("cannot enter the scratch folder");
    for (int round = 1; round <= rounds; ++round) {
        for (int mission : {11, 14}) {
            for (bool ours : {true, false}) {
                const std::string name = "Round" + std::to_string(round) + "/"
                    + (ours ? "Mission" + std::to_string(mission) : std::string(mission == 11 ? "OgrWhere" : "OgrGeosBuffer"));
                benchmark::RegisterBenchmark(name.c_str(),
                    [mission, ours](benchmark::State& state) { runVariant(state, mission, ours); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    // The GEOS peer intersects every road with one large
                    // union of buffers, unprepared: a minute and more a run.
                    ->Iterations(mission == 14 && !ours ? 1 : 3);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_folder);
    return 0;
}
