// Mission 197 (contours from a DEM every 25 m) end to end beside
// gdal_contour at the same levels, each a fresh process per iteration
// started through Mission197Launch, the mission 16 benchmark's launcher
// under a name of its own (bench/common/ChildLaunch.h), which reports a
// child's wall time, processor time and peak resident memory.
// The figures are those of a whole process doing that one job: library
// loading, reading the DEM, tracing and writing a line shapefile.
//  - Mission197: taskrunner running a mission file of one mission 197
//    (Interval 25, the levels from the DEM's statistics);
//  - GdalContour: gdal_contour -a height -fl with the levels mission 197
//    traces (found on PATH; the benchmark stops without it).
// Inputs: srtm1.tif of the shared data (600 x 600 Int16) and a 6000 x 6000
// resample of it made in the set-up exactly as `gdalwarp -ts 6000 6000`
// makes it (nearest neighbour, Int16), never kept.
// The variants run in alternating rounds (Round1/Mission197/srtm1,
// Round1/GdalContour/srtm1, Round2/...): take the medians over the rounds.
//   ContourMission197Bench [--rounds=N] [benchmark options]

#include <CartoOps/contour/GetContourFromDem.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>

#include "../common/BenchArguments.h"
#include "../common/ChildLaunch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kInterval = 25.0;
constexpr int kLargeSize = 6000;

std::string g_folder;     // the scratch folder, also the working folder
std::string g_binFolder;  // where taskrunner and Mission197Launch are
std::string g_gdalContour;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "ContourMission197Bench: %s\n", why.c_str());
    std::exit(1);
}

struct Input {
    std::string name;
    std::string dem;
    std::vector<double> levels;
};

std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::string();
}

// The levels mission 197 traces on the DEM every kInterval metres.
std::vector<double> levelsOf(const std::string& dem)
{
    Vel::CartoKernel::GetContourFromDem* contour = Vel::CartoKernel::GetContourFromDem::create();
    contour->setInterval(kInterval);
    std::vector<double> levels;
    if (contour->setDemFile(dem.c_str()) && contour->preReadDem() && contour->setContourval())
        levels = contour->getContourValues();
    Vel::CartoKernel::GetContourFromDem::destroy(contour);
    if (levels.empty())
        fail("no levels for " + dem);
    return levels;
}

void writeMission(const Input& input)
{
    std::ofstream file(g_folder + "/mission_" + input.name + ".xml");
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CartoJobFile>\n"
         << "  <Mission id=\"197\" note=\"contours\">\n"
         << "    <ParaIn><Layers note=\"DemDataStore\"><FilePath>" << input.dem << "</FilePath></Layers>\n"
         << "      <Parameter><Interval>" << kInterval << "</Interval><HeightFeildName>height</HeightFeildName>"
         << "</Parameter></ParaIn>\n"
         << "    <ParaOut><Layers note=\"DstDataStore\"><FilePath>" << g_folder << "/out/ours_" << input.name
         << "</FilePath></Layers></ParaOut>\n  </Mission>\n</CartoJobFile>\n";
}

std::vector<Input> makeInputs()
{
    GDALAllRegister();
    const fs::path shared = fs::path(VEL_SHARED_DATA_DIR) / "dem" / "srtm1.tif";
    if (!fs::exists(shared))
        fail("the shared DEM srtm1.tif is missing");
    Input small{"srtm1", g_folder + "/srtm1.tif", {}};
    fs::copy_file(shared, small.dem);
    fs::permissions(small.dem, fs::perms::owner_read | fs::perms::owner_write);
    Input large{"srtm1_6000", g_folder + "/srtm1_6000.tif", {}};
    GDALDatasetH source = GDALOpen(small.dem.c_str(), GA_ReadOnly);
    const std::string size = std::to_string(kLargeSize);
    const char* arguments[] = {"-ts", size.c_str(), size.c_str(), "-q", nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH result = GDALWarp(large.dem.c_str(), nullptr, 1, &source, options, nullptr);
    GDALWarpAppOptionsFree(options);
    if (result == nullptr)
        fail("cannot resample srtm1.tif");
    GDALClose(result);
    GDALClose(source);
    std::vector<Input> inputs{small, large};
    fs::create_directories(g_folder + "/out");
    for (Input& input : inputs) {
        // Reading the statistics once leaves them beside the DEM for every
        // run of the mission, as a user's second run finds them.
        input.levels = levelsOf(input.dem);
        writeMission(input);
    }
    return inputs;
}

void removeShapefile(const std::string& stem)
{
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(stem + extension);
}

std::vector<std::string> missionCommand(const Input& input)
{
    removeShapefile(g_folder + "/out/ours_" + input.name);
    return {g_binFolder + "/taskrunner", g_folder + "/mission_" + input.name + ".xml"};
}

std::vector<std::string> gdalCommand(const Input& input)
{
    const std::string output = g_folder + "/out/gdal_" + input.name;
    removeShapefile(output);
    std::vector<std::string> command = {g_gdalContour, "-q", "-a", "height", "-fl"};
    for (double level : input.levels) {
        std::ostringstream text;
        text.precision(17);
        text << level;
        command.push_back(text.str());
    }
    command.push_back(input.dem);
    command.push_back(output + ".shp");
    return command;
}

void runVariant(benchmark::State& state, const Input& input, bool ours)
{
    BenchChild::Figures figures;
    if (BenchChild::timeIterations(state, g_binFolder + "/Mission197Launch", false,
            [&]() { return ours ? missionCommand(input) : gdalCommand(input); }, figures))
        state.counters["levels"] = static_cast<double>(input.levels.size());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 5);
    g_binFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    g_gdalContour = findOnPath("gdal_contour");
    if (g_gdalContour.empty())
        fail("gdal_contour (Debian package gdal-bin) is not on PATH");
    std::string pattern = (fs::temp_directory_path() / "contour197-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        fail("cannot make a scratch folder");
    g_folder = pattern;
    static const std::vector<Input> inputs = makeInputs();
    // The batch runner writes its log into the working folder.
    if (chdir(g_folder.c_str()) != 0)
        fail("cannot enter the scratch folder");
    for (int round = 1; round <= rounds; ++round) {
        for (const Input& input : inputs) {
            for (bool ours : {true, false}) {
                const std::string name = "Round" + std::to_string(round) + (ours ? "/Mission197/" : "/GdalContour/")
                    + input.name;
                benchmark::RegisterBenchmark(name.c_str(),
                    [&input, ours](benchmark::State& state) { runVariant(state, input, ours); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(input.name == "srtm1" ? 5 : 1);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_folder);
    return 0;
}
