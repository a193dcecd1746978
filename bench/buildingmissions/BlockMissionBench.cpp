// Mission 68 (city blocks from roads) end to end beside GEOS, each a fresh
// process per iteration started through BuildingMissionsLaunch
// (bench/common/ChildLaunch.h), which reports a child's wall time,
// processor time and peak resident memory. Input: the Liechtenstein roads
// and buildings tiled 16 times east by the roads' width, so that each copy
// of the buildings stays among its copy of the roads.
//  - Mission68: taskrunner with one mission 68, the buildings the block
//    layer's template and its cover filter (blocks less than 1 % built go);
//  - Geos: BuildingMissionsBlockGeos, the road lines noded by their unary
//    union and polygonized, the faces written as a shapefile.
// The variants run in alternating rounds: take the medians over the rounds.
//   BuildingMissionsBench --benchmark_filter=Block [benchmark options]

#include <benchmark/benchmark.h>
#include <gdal.h>

#include "../common/ChildLaunch.h"
#include "../common/TiledShapefile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kBlockBenchTiles = 16;
constexpr int kBlockBenchRounds = 3;

[[noreturn]] void blockBenchFail(const std::string& why)
{
    std::fprintf(stderr, "BlockMissionBench: %s\n", why.c_str());
    std::exit(1);
}

// The scratch folder with the tiled layers and the mission file, made on
// the first run and removed when the program ends.
struct BlockBenchInputs {
    std::string folder;
    std::string binFolder;
    std::string roads; // without ".shp"
    std::string buildings;

    BlockBenchInputs()
    {
        binFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
        std::string pattern = (fs::temp_directory_path() / "blockmission-bench-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr)
            blockBenchFail("cannot make a scratch folder");
        folder = pattern;
        // The batch runner writes its log into its working folder, which the
        // children take from this process.
        if (chdir(folder.c_str()) != 0)
            blockBenchFail("cannot enter the scratch folder");
        GDALAllRegister();
        fs::create_directory(folder + "/out");
        const double width = BenchTiles::liechtensteinWidth("roads");
        roads = BenchTiles::tiledShapefile(folder, "roads", kBlockBenchTiles, width);
        buildings = BenchTiles::tiledShapefile(folder, "buildings", kBlockBenchTiles, width);
        roads.resize(roads.size() - 4);
        buildings.resize(buildings.size() - 4);
        std::ofstream(folder + "/mission68.xml")
            << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\"68\" note=\"blocks\"><ParaIn>"
               "<Layers><FilePath>" << roads << "</FilePath></Layers><FilePath note=\"BuildingLayer\">" << buildings
            << "</FilePath><Parameter><BuildingFilterEpsilon>0.01</BuildingFilterEpsilon>"
               "<FuzzyTolerance>0.001</FuzzyTolerance><IntersectionTolerance>1e-9</IntersectionTolerance>"
               "</Parameter></ParaIn><ParaOut><FilePath>" << folder << "/out/blocks</FilePath></ParaOut></Mission>"
               "</CartoJobFile>\n";
    }
    ~BlockBenchInputs()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    BlockBenchInputs(const BlockBenchInputs&) = delete;
    BlockBenchInputs& operator=(const BlockBenchInputs&) = delete;
};

const BlockBenchInputs& blockBenchInputs()
{
    static const BlockBenchInputs inputs;
    return inputs;
}

void blockBenchRemove(const std::string& stem)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(stem + ext);
}

std::vector<std::string> blockBenchCommand(bool ours)
{
    const BlockBenchInputs& inputs = blockBenchInputs();
    if (ours) {
        blockBenchRemove(inputs.folder + "/out/blocks");
        return {inputs.binFolder + "/taskrunner", inputs.folder + "/mission68.xml"};
    }
    blockBenchRemove(inputs.folder + "/out/faces");
    return {inputs.binFolder + "/BuildingMissionsBlockGeos", inputs.roads + ".shp", inputs.folder + "/out/faces.shp"};
}

void blockBenchRun(benchmark::State& state, bool ours)
{
    BenchChild::Figures figures;
    const std::string launcher = blockBenchInputs().binFolder + "/BuildingMissionsLaunch";
    if (BenchChild::timeIterations(state, launcher, !ours, [ours]() { return blockBenchCommand(ours); }, figures)
        && !ours)
        state.counters["faces"] = static_cast<double>(figures.number);
}

// Alternating rounds, registered before main runs them.
const bool kBlockBenchRegistered = [] {
    for (int round = 1; round <= kBlockBenchRounds; ++round) {
        for (bool ours : {true, false}) {
            const std::string name = "Block/Round" + std::to_string(round) + "/" + (ours ? "Mission68" : "Geos") + "/"
                + std::to_string(kBlockBenchTiles);
            benchmark::RegisterBenchmark(name.c_str(), [ours](benchmark::State& state) { blockBenchRun(state, ours); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    return true;
}();

} // namespace
