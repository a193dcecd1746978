// Mission 22 (vertices added along every segment, ProcessMode 0) on the
// world's shorelines at full resolution, about 198,000 lines and 9.7 million
// vertices, beside GEOSDensify of the same lines at the same spacing, each
// the whole process from shapefile to shapefile in the same run:
//  - Mission22: taskrunner with one mission 22, a fresh process per
//    iteration (start-up, reading, densifying, writing, staging);
//  - GeosDensify: the shapefile read with shapelib, each line through
//    GEOSDensify, the lines and their attributes written with shapelib.
// The shorelines are not kept with the project: make them with
//     bash ../shared/data/tools/make-shorelines.sh OUT
// and run with VEL_SHORELINES=OUT/shorelines.shp; without it the program
// says so and stops. The variants alternate in rounds: take the medians.
//   ReliefMissionsBench [--rounds=N] [benchmark options]

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <shapefil.h>

#include "../common/BenchArguments.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// About 110 m at the equator.
constexpr double kReliefSpacing = 0.001;

// Set by main before any benchmark runs; the benchmark functions receive only the state, so the
// paths reach them through these.
std::string g_reliefFolder;
std::string g_reliefBin;
std::string g_reliefSource; // without ".shp"

[[noreturn]] void reliefBenchFail(const std::string& why)
{
    std::fprintf(stderr, "ReliefMissionsBench: %s\n", why.c_str());
    std::exit(1);
}

// Reads a finished shapefile back and adds up the vertices of its shapes; -1 means it could not be
// opened. Called after the loop, so it costs no measured time.
long reliefVertexCount(const std::string& shapefile)
{
    SHPHandle shp = SHPOpen(shapefile.c_str(), "rb");
    if (shp == nullptr)
        return -1;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    long vertices = 0;
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        if (object != nullptr)
            vertices += object->nVertices;
        SHPDestroyObject(object);
    }
    SHPClose(shp);
    return vertices;
}

// Times the child process by the clock, since the work is not done in this one. The vertex count
// comes from the file it wrote and can be set beside the count of the GEOS run.
void runMission22(benchmark::State& state)
{
    const std::string output = g_reliefFolder + "/ours";
    for (auto _ : state) {
        // The output of an earlier round is cleared before the clock starts; removing a file that
        // does not exist is no error.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            fs::remove(output + ext);
        const auto start = std::chrono::steady_clock::now();
        // Waits until the process has ended, so the time includes the start of the shell and of
        // taskrunner. Only standard output is dropped; error messages stay visible.
        const int status = std::system(
            ("'" + g_reliefBin + "/taskrunner' '" + g_reliefFolder + "/mission22.xml' > /dev/null").c_str());
        const auto end = std::chrono::steady_clock::now();
        if (status != 0)
            state.SkipWithError("taskrunner failed");
        // Manual timing is registered for this benchmark, so each iteration has to report its time
        // itself, in seconds.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["vertices"] = static_cast<double>(reliefVertexCount(output + ".shp"));
}

void runGeosDensify(benchmark::State& state)
{
    // Made once, outside the clock, and used by all iterations.
    GEOSContextHandle_t context = GEOS_init_r();
    const std::string output = g_reliefFolder + "/geos";
    long written = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SHPHandle in = SHPOpen((g_reliefSource + ".shp").c_str(), "rb");
        DBFHandle inDbf = DBFOpen((g_reliefSource + ".dbf").c_str(), "rb");
        SHPHandle out = SHPCreate((output + ".shp").c_str(), SHPT_ARC);
        // Takes over the field definitions without any records; the rows are added one by one
        // below.
        DBFHandle outDbf = DBFCloneEmpty(inDbf, (output + ".dbf").c_str());
        if (in == nullptr || inDbf == nullptr || out == nullptr || outDbf == nullptr)
            reliefBenchFail("cannot open the shorelines or write beside them");
        int count = 0;
        SHPGetInfo(in, &count, nullptr, nullptr, nullptr);
        const int fields = DBFGetFieldCount(inDbf);
        written = 0;
        // Kept across the lines so that their memory is reused.
        std::vector<double> xs, ys;
        for (int i = 0; i < count; ++i) {
            SHPObject* object = SHPReadObject(in, i);
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, object->nVertices, 2);
            // Runs over all vertices of the shape without looking at where parts begin, so each
            // shape is expected to be one single line.
            for (int k = 0; k < object->nVertices; ++k)
                GEOSCoordSeq_setXY_r(context, sequence, k, object->padfX[k], object->padfY[k]);
            SHPDestroyObject(object);
            // The line takes over the sequence, which is why the sequence is not destroyed
            // separately.
            GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence);
            // Keeps the old vertices and splits each longer segment into equal pieces no longer
            // than the spacing. A segment of 0.0025 becomes three pieces of about 0.00083, so two
            // vertices are added.
            GEOSGeometry* dense = GEOSDensify_r(context, line, kReliefSpacing);
            // Still owned by the dense line, so it must be read before that is destroyed.
            const GEOSCoordSequence* result = GEOSGeom_getCoordSeq_r(context, dense);
            unsigned int size = 0;
            GEOSCoordSeq_getSize_r(context, result, &size);
            xs.resize(size);
            ys.resize(size);
            for (unsigned int k = 0; k < size; ++k)
                GEOSCoordSeq_getXY_r(context, result, k, &xs[k], &ys[k]);
            // The shape gets its own copy of the coordinates, which leaves the vectors free for
            // the next line.
            SHPObject* shape = SHPCreateSimpleObject(SHPT_ARC, static_cast<int>(size), xs.data(), ys.data(), nullptr);
            // -1 appends the shape, and the returned number is used as the row of the attributes,
            // so shapes and rows stay in step.
            const int id = SHPWriteObject(out, -1, shape);
            SHPDestroyObject(shape);
            // Every field is read and written as an integer, so the source table is expected to
            // hold only integer fields.
            for (int f = 0; f < fields; ++f)
                DBFWriteIntegerAttribute(outDbf, id, f, DBFReadIntegerAttribute(inDbf, i, f));
            written += size;
            GEOSGeom_destroy_r(context, dense);
            GEOSGeom_destroy_r(context, line);
        }
        // Closed before the clock stops, because shapelib completes the file headers on closing.
        SHPClose(in);
        DBFClose(inDbf);
        SHPClose(out);
        DBFClose(outDbf);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["vertices"] = static_cast<double>(written);
    GEOS_finish_r(context);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    const int rounds = BenchArguments::takeRounds(argc, argv, rest, 3);
    const char* shorelines = std::getenv("VEL_SHORELINES");
    if (shorelines == nullptr || !fs::exists(shorelines))
        reliefBenchFail("set VEL_SHORELINES to the shorelines.shp of ../shared/data/tools/make-shorelines.sh");
    // Cuts the last four characters: /data/shorelines.shp becomes /data/shorelines, to which .shp
    // and .dbf are added as needed. The path should be absolute, since the program changes its
    // working folder before the benchmarks run.
    g_reliefSource = std::string(shorelines).substr(0, std::strlen(shorelines) - 4);
    // The folder of the running program, found through Linux's /proc; taskrunner is expected
    // beside it.
    g_reliefBin = fs::read_symlink("/proc/self/exe").parent_path().string();
    // mkdtemp replaces the six X in place and so needs a writable buffer; afterwards the string
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "reliefmissions-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        reliefBenchFail("cannot make a scratch folder");
    g_reliefFolder = pattern;
    // The temporary stream closes at the end of the statement, so the job file is complete before
    // taskrunner reads it. The spacing comes from the same constant that GEOSDensify gets.
    std::ofstream(g_reliefFolder + "/mission22.xml")
        << "<CartoJobFile><WriteToConsole>false</WriteToConsole><Mission id=\"22\" note=\"densify\"><ParaIn>"
           "<FilePath>" << g_reliefSource << ".shp</FilePath><Torlerence>" << kReliefSpacing
        << "</Torlerence></ParaIn><ParaOut><FilePath>" << g_reliefFolder
        << "/ours.shp</FilePath></ParaOut></Mission></CartoJobFile>\n";
    // The batch runner writes its log into the working folder.
    if (chdir(g_reliefFolder.c_str()) != 0)
        reliefBenchFail("cannot enter the scratch folder");
    // Registers the pair once per round, as Round1/Mission22, Round1/GeosDensify, Round2/Mission22
    // and so on. One iteration each keeps the two alternating, so a slow drift of the machine
    // touches both.
    for (int round = 1; round <= rounds; ++round) {
        benchmark::RegisterBenchmark(("Round" + std::to_string(round) + "/Mission22").c_str(), runMission22)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Round" + std::to_string(round) + "/GeosDensify").c_str(), runGeosDensify)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes away the job file, both outputs and the runner's log.
    fs::remove_all(g_reliefFolder);
    return 0;
}
