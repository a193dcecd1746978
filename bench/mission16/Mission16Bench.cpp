// Mission 16 end to end on real data, beside GEOS on the same shapefiles in
// the same run. Every variant runs as a fresh process per iteration (forked
// and exec'd through Mission16Launch, a small launcher): the time is the
// process's wall time (fork to exit), the counters childCpuMs its processor
// time and maxRssMB its peak resident memory, so the figures are those of a
// whole process doing that one job, library loading included, whatever ran
// before it in the benchmark.
//  - Mission16: the mission run by the batch runner, taskrunner (read both
//    layers, build the topology with steps 1-6 and net and island polygons,
//    TopoProcessType 319, export the node, arc, net polygon and island
//    layers) to SQLite (out/topo.sqlite;topo) or to shapefiles (out/topo);
//    shp_arcs: the same steps without faces (node and arc shapefiles only);
//  - GeosPolygonize: Mission16Geos, a program linked to GEOS and shapelib
//    only: the rings of both layers read through shapelib, the union of all
//    polygon boundaries (GEOSUnaryUnion nodes the linework) and
//    GEOSPolygonize;
//  - GeosPolygonizeOgr: Mission16GeosOgr, the same read through OGR and the
//    faces written through OGR to a shapefile or to a GeoPackage (one
//    transaction);
//  - Startup: the floors, taskrunner --help and the GEOS programs' start
//    (GEOS opened; GDAL's drivers registered for Mission16GeosOgr).
//  - Paired: mission 16 with shapefile export and GeosPolygonize on one
//    input, alternating which goes first, round after round (--rounds=N,
//    default 7): the medians of both wall times and their ratio, with the
//    size of the ".dbf" files beside that of the GeoPackage the same mission
//    writes (run once more, to SQLite, after the rounds).
// Inputs: the Liechtenstein land use and buildings ("one"), 25 copies of
// both shifted on a 5 x 5 grid of offsets larger than their extent, as two
// shapefiles ("grid"), 16 copies on a 4 x 4 grid the same way, a town-sized
// coverage of about 64,000 faces ("town"), and generated land-cover mosaics (bench/common/
// Mosaic.h) of about 10k, 200k and 1M polygons as one shapefile each
// ("mosaic10k", "mosaic200k", "mosaic1m"; the last only with --large, run
// by hand: it takes minutes and several GB). For the mosaics the variants
// are the build only (shp_arcs stands for steps without faces) and the
// build with export, beside GEOS.
//
//   Mission16Bench --write-inputs=DIR
// writes the inputs and one mission file per input and store kind into DIR
// (DIR/mission_one_sqlite.xml, mission_grid_shp.xml, ...) for timing the
// batch runner from the shell:
//   /usr/bin/time -v build/bin/taskrunner DIR/mission_grid_sqlite.xml

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>

#include "../common/ChildLaunch.h"
#include "../common/Mosaic.h"

#include <ogr_api.h>

#include <fcntl.h>
#include <sys/wait.h>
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

enum Input { One = 0, Grid = 1, Mosaic10k = 2, Mosaic200k = 3, Mosaic1m = 4, Town = 5 };
// ShapefileArcs: the steps 1-6 without faces (TopoProcessType 63), node and
// arc layers only, as shapefiles: the shapefile writer on the same input
// while face arc lists may be longer than a text column.
enum Output { Sqlite = 0, Shapefile = 1, None = 2, ShapefileArcs = 3 };

const char* const kInputNames[] = {"one", "grid", "mosaic10k", "mosaic200k", "mosaic1m", "town"};
const long kMosaicPolygons[] = {0, 0, 10000, 200000, 1000000, 0};
// The copies per side of the shifted grids.
const int kGridSides[] = {1, 5, 0, 0, 0, 4};
bool g_large = false;
int g_rounds = 7;

bool isMosaic(Input input)
{
    return kMosaicPolygons[input] > 0;
}

// The layers (file stems) of an input.
std::vector<std::string> layersOf(Input input)
{
    if (isMosaic(input))
        return {"mosaic"};
    return {"landuse", "buildings"};
}

std::vector<Input> inputsToRun()
{
    std::vector<Input> inputs = {One, Grid, Town, Mosaic10k, Mosaic200k};
    if (g_large)
        inputs.push_back(Mosaic1m);
    return inputs;
}
const char* const kOutputNames[] = {"sqlite", "shp", "none", "shp_arcs"};
const char* const kLayers[] = {"landuse", "buildings"};

std::string g_folder;

void fail(const char* what)
{
    std::fprintf(stderr, "Mission16Bench: %s\n", what);
    std::exit(2);
}

std::string inputFolder(Input input)
{
    return g_folder + "/" + kInputNames[input];
}

// Moves every vertex of a geometry by (dx, dy), parts included.
void translate(OGRGeometryH geometry, double dx, double dy)
{
    const int parts = OGR_G_GetGeometryCount(geometry);
    for (int i = 0; i < parts; ++i)
        translate(OGR_G_GetGeometryRef(geometry, i), dx, dy);
    const int points = OGR_G_GetPointCount(geometry);
    for (int i = 0; i < points; ++i)
        OGR_G_SetPoint_2D(geometry, i, OGR_G_GetX(geometry, i) + dx, OGR_G_GetY(geometry, i) + dy);
}

// The layer as shifted copies on a side x side grid of offsets one extent
// (plus a margin) apart, attributes kept, in one shapefile.
void writeShiftedCopies(const std::string& source, const std::string& target, int side, double stepX, double stepY)
{
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr)
        fail("cannot open an input");
    OGRLayerH inLayer = GDALDatasetGetLayer(in, 0);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    const char* options[] = {"ENCODING=UTF-8", nullptr};
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, fs::path(target).stem().c_str(), OGR_L_GetSpatialRef(inLayer),
                                                OGR_L_GetGeomType(inLayer), const_cast<char**>(options));
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(inLayer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            OGR_L_ResetReading(inLayer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(inLayer)) {
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
                OGR_F_SetFrom(copy, feature, TRUE);
                if (OGRGeometryH geometry = OGR_F_GetGeometryRef(copy))
                    translate(geometry, column * stepX, row * stepY);
                if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                    fail("cannot write a shifted copy");
                OGR_F_Destroy(copy);
                OGR_F_Destroy(feature);
            }
        }
    }
    GDALClose(out);
    GDALClose(in);
}

std::string missionPath(Input input, Output output)
{
    return g_folder + "/mission_" + kInputNames[input] + "_" + kOutputNames[output] + ".xml";
}

void writeMission(Input input, Output output)
{
    const std::string in = inputFolder(input);
    const std::string out = g_folder + "/out_" + kInputNames[input] + "_" + kOutputNames[output];
    const std::string connection = output == Sqlite ? out + "/topo.sqlite;topo" : out + "/topo";
    std::ofstream file(missionPath(input, output));
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<CartoJobFile>\n  <WriteToConsole>false</WriteToConsole>\n  <Mission id=\"16\">\n    <ParaIn>\n"
         << "      <Layers>\n";
    for (const std::string& layer : layersOf(input))
        file << "        <FilePath>" << in << "/" << layer << "</FilePath>\n";
    file << "      </Layers>\n      <Parameter>\n"
         << "        <FuzzyTolerance>0.01</FuzzyTolerance>\n        <IntersectionEpsilon>1e-6</IntersectionEpsilon>\n"
         << "        <TopoProcessType>" << (output == ShapefileArcs ? 63 : 319) << "</TopoProcessType>\n"
         << "        <ExportTopoConnectionString>" << connection << "</ExportTopoConnectionString>\n"
         << "      </Parameter>\n    </ParaIn>\n  </Mission>\n</CartoJobFile>\n";
}

// The two inputs and the four mission files, under folder.
void writeInputs(const std::string& folder)
{
    g_folder = folder;
    const std::string data = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
    fs::create_directories(inputFolder(One));
    fs::create_directories(inputFolder(Grid));
    fs::create_directories(inputFolder(Town));
    double stepX = 0.0, stepY = 0.0;
    for (const char* layer : kLayers) {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const fs::path source = data + "/" + layer + extension;
            const fs::path target = inputFolder(One) + "/" + layer + extension;
            if (!fs::exists(source))
                fail("the Liechtenstein data is missing");
            fs::copy_file(source, target, fs::copy_options::overwrite_existing);
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        }
        GDALDatasetH dataset =
            GDALOpenEx((inputFolder(One) + "/" + layer + ".shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGREnvelope extent;
        OGR_L_GetExtent(GDALDatasetGetLayer(dataset, 0), &extent, TRUE);
        GDALClose(dataset);
        stepX = std::max(stepX, 1.1 * (extent.MaxX - extent.MinX));
        stepY = std::max(stepY, 1.1 * (extent.MaxY - extent.MinY));
    }
    for (Input copies : {Grid, Town}) {
        for (const char* layer : kLayers)
            writeShiftedCopies(inputFolder(One) + "/" + layer + ".shp", inputFolder(copies) + "/" + layer + ".shp",
                               kGridSides[copies], stepX, stepY);
    }
    for (Input input : inputsToRun()) {
        if (isMosaic(input)) {
            fs::create_directories(inputFolder(input));
            if (!BenchMosaic::writeCachedShapefile(kMosaicPolygons[input], inputFolder(input) + "/mosaic"))
                fail("cannot write a mosaic");
        }
        for (Output output : {Sqlite, Shapefile, ShapefileArcs})
            writeMission(input, output);
    }
}

std::string outputPath(Input input, Output output)
{
    return g_folder + "/out_" + kInputNames[input] + "_" + kOutputNames[output];
}

// The output folder of the variant, emptied.
std::string outputFolder(Input input, Output output)
{
    const std::string out = outputPath(input, output);
    fs::remove_all(out);
    fs::create_directories(out);
    return out;
}

// The megabytes of the files in the folder whose names end in extension.
double megabytesOf(const std::string& folder, const char* extension)
{
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == extension)
            bytes += entry.file_size(error);
    }
    return static_cast<double>(bytes) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// ---- The variants, each a fresh process -------------------------------------------------------

// The folder of this program; the batch runner and the helpers are built beside it.
std::string g_binFolder;

using ChildFigures = BenchChild::Figures;

// Runs the command (a program of the build's bin folder and its arguments)
// as a fresh process through Mission16Launch. False when it failed.
bool runCommand(const std::vector<std::string>& command, bool keepOutput, ChildFigures& figures)
{
    std::vector<std::string> program = {g_binFolder + "/" + command[0]};
    program.insert(program.end(), command.begin() + 1, command.end());
    return BenchChild::run(g_binFolder + "/Mission16Launch", program, keepOutput, figures);
}

// Runs the command of each iteration (given the iteration's fresh output
// folder) and reports the command's own wall time as the iteration's time.
template <class Command>
void runVariant(benchmark::State& state, Input input, Output output, bool keepOutput, Command command)
{
    ChildFigures figures;
    const bool ran = BenchChild::timeIterations(state, g_binFolder + "/Mission16Launch", keepOutput,
        [&]() {
            std::vector<std::string> words = command(outputFolder(input, output));
            words[0] = g_binFolder + "/" + words[0];
            return words;
        },
        figures);
    if (ran && figures.number > 0)
        state.counters["faces"] = static_cast<double>(figures.number);
}

void BM_Mission16(benchmark::State& state, Input input, Output output)
{
    const std::string mission = missionPath(input, output);
    runVariant(state, input, output, false,
               [&](const std::string&) { return std::vector<std::string>{"taskrunner", mission}; });
    // What the last run wrote: the attribute tables of the shapefiles, or
    // the whole GeoPackage.
    if (output == Sqlite)
        state.counters["gpkgMB"] = megabytesOf(outputPath(input, output), ".sqlite");
    else
        state.counters["dbfMB"] = megabytesOf(outputPath(input, output), ".dbf");
}

// GEOS union of every polygon boundary of both layers and polygonize; the
// faces written through OGR unless output is None.
std::vector<std::string> geosCommand(Input input, Output output, const std::string& out)
{
    std::vector<std::string> command = {output == None ? "Mission16Geos" : "Mission16GeosOgr",
                                        output == None ? "none" : output == Sqlite ? "gpkg" : "shp", out};
    for (const std::string& name : layersOf(input))
        command.push_back(inputFolder(input) + "/" + name + ".shp");
    return command;
}

void BM_GeosPolygonize(benchmark::State& state, Input input, Output)
{
    runVariant(state, input, None, true, [&](const std::string& out) { return geosCommand(input, None, out); });
}

void BM_GeosPolygonizeOgr(benchmark::State& state, Input input, Output output)
{
    runVariant(state, input, output, true, [&](const std::string& out) { return geosCommand(input, output, out); });
}

// Mission 16 with shapefile export and GEOS union + polygonize on the same
// input, in rounds that alternate which of the two runs first, so that both
// meet the same load on the shared machine; the medians of each and of the
// per-round ratio. Then the mission once more to SQLite, for the size of its
// GeoPackage beside the ".dbf" files of the shapefile run.
void BM_Paired(benchmark::State& state, Input input)
{
    const std::string mission = missionPath(input, Shapefile);
    std::vector<double> ours, geos, ratios, oursCpu, geosCpu;
    long oursPeak = 0, geosPeak = 0, faces = -1;
    ChildFigures figures;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (round + turn) % 2 == 0;
                const std::string out = outputFolder(input, oursNow ? Shapefile : None);
                const std::vector<std::string> command =
                    oursNow ? std::vector<std::string>{"taskrunner", mission} : geosCommand(input, None, out);
                if (!runCommand(command, !oursNow, figures)) {
                    state.SkipWithError(oursNow ? "the mission failed" : "the GEOS program failed");
                    return;
                }
                (oursNow ? ours : geos).push_back(figures.wallSeconds);
                (oursNow ? oursCpu : geosCpu).push_back(figures.cpuSeconds);
                long& peak = oursNow ? oursPeak : geosPeak;
                peak = std::max(peak, figures.peakKiB);
                if (!oursNow)
                    faces = figures.number;
            }
            ratios.push_back(ours.back() / geos.back());
        }
        state.SetIterationTime(median(ours));
    }
    state.counters["oursMs"] = 1000.0 * median(ours);
    state.counters["geosMs"] = 1000.0 * median(geos);
    state.counters["ratio"] = median(ratios);
    state.counters["oursCpuMs"] = 1000.0 * median(oursCpu);
    state.counters["geosCpuMs"] = 1000.0 * median(geosCpu);
    state.counters["oursRssMB"] = static_cast<double>(oursPeak) / 1024.0;
    state.counters["geosRssMB"] = static_cast<double>(geosPeak) / 1024.0;
    state.counters["rounds"] = g_rounds;
    if (faces > 0)
        state.counters["geosFaces"] = static_cast<double>(faces);
    const double dbf = megabytesOf(outputPath(input, Shapefile), ".dbf");
    outputFolder(input, Sqlite);
    if (!runCommand({"taskrunner", missionPath(input, Sqlite)}, false, figures)) {
        state.SkipWithError("the mission to SQLite failed");
        return;
    }
    const double gpkg = megabytesOf(outputPath(input, Sqlite), ".sqlite");
    state.counters["dbfMB"] = dbf;
    state.counters["gpkgMB"] = gpkg;
    state.counters["dbfToGpkg"] = gpkg > 0.0 ? dbf / gpkg : 0.0;
}

// The start-up floors: the batch runner printing its usage, and the GEOS
// programs opening GEOS (and GDAL's drivers).
void BM_Startup(benchmark::State& state, const char* program)
{
    const bool batchRunner = std::strcmp(program, "taskrunner") == 0;
    runVariant(state, One, None, !batchRunner, [&](const std::string&) {
        return std::vector<std::string>{program, batchRunner ? "--help" : "start"};
    });
}

} // namespace

// Each variant on every input and (where it writes) both store kinds. The small input runs three times, the
// others once.
void registerVariant(const char* name, void (*function)(benchmark::State&, Input, Output), bool withOutput,
                     bool arcsOnly = false)
{
    for (Input input : inputsToRun()) {
        for (Output output : {Sqlite, Shapefile, ShapefileArcs}) {
            if ((!withOutput && output != Sqlite) || (output == ShapefileArcs && !arcsOnly))
                continue;
            std::string full = std::string(name) + "/" + kInputNames[input];
            if (withOutput)
                full += std::string("/") + kOutputNames[output];
            benchmark::RegisterBenchmark(full.c_str(), function, input, output)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(input == One ? 3 : 1);
        }
    }
}

int main(int argc, char** argv)
{
    GDALAllRegister();
    std::vector<char*> rest;
    const char* writeTo = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-inputs=", 15) == 0)
            writeTo = argv[i] + 15;
        else if (std::strcmp(argv[i], "--large") == 0)
            g_large = true;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            rest.push_back(argv[i]);
    }
    argc = static_cast<int>(rest.size());
    argv = rest.data();
    if (writeTo != nullptr) {
        writeInputs(writeTo);
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "mission16-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        fail("cannot make a scratch folder");
    writeInputs(pattern);
    // The batch runner writes its log into the working folder.
    if (chdir(pattern.c_str()) != 0)
        fail("cannot enter the scratch folder");
    g_binFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    for (const char* program : {"taskrunner", "Mission16Geos", "Mission16GeosOgr"})
        benchmark::RegisterBenchmark((std::string("Startup/") + program).c_str(), BM_Startup, program)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    registerVariant("GeosPolygonize", BM_GeosPolygonize, false);
    registerVariant("GeosPolygonizeOgr", BM_GeosPolygonizeOgr, true);
    registerVariant("Mission16", BM_Mission16, true, true);
    for (Input input : {One, Town})
        benchmark::RegisterBenchmark((std::string("Paired/") + kInputNames[input]).c_str(), BM_Paired, input)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(pattern);
    return 0;
}
