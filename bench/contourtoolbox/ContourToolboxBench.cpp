// The contour toolbox and the connection step beside GEOS, in one process.
//
// Inputs, made once per process in a private folder (removed at exit):
// - sheet: the 10 m contours (gdal_contour) of a 900 x 450 cell window over
//   both SRTM tiles merged, in UTM 33N;
// - ring20k, ring100k, ring1M: closed wiggly rings (radius 1000 + 40 sin(60 t)
//   + 3 sin(997 t)); the 1M ring only for the simplifiers, to show how their
//   time grows.
//
// - SelfIntersect / GeosIsSimple: every line; "same" counts the lines on
//   which the two verdicts differ (must be 0).
// - Gradual / GeosSimplify: the triangle-area simplifier at an area
//   threshold, GEOS Douglas-Peucker at a distance tolerance found so that it
//   keeps about as many vertices ("kept" reports each side's count).
// - Connection / GeosLineMerge: every open sheet contour cut into three
//   pieces; the connection step (reading and writing shapefiles) beside
//   GEOSLineMerge of the same pieces in memory; "lines" must agree.
//   ConnectionStoreIO times the step's reading and writing alone (every
//   piece read, the connected lines written): Connection less StoreIO is
//   the joining, the figure to set beside GeosLineMerge.
// - "hash" counters (32-bit FNV-1a) fingerprint the results: the simplified
//   vertex lists of Gradual, the .shp and .dbf bytes of Connection's output;
//   they must not change when the code behind them is made faster.

#include "../common/ScratchFolder.h"
#include "../common/SrtmSheet.h"

#include <IsolineKernel/kernel/IsolineKernel.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/StagedOutput.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using IsolineKernel::Contour_Algorithm;
using LinePtr = std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer>;
using Points = std::vector<Point>;

// Made on first use and shared by the drawn sheet, the cut sheet and all connection outputs, which
// therefore need distinct file names.
BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("contourtoolbox-bench");
    return instance;
}

using BenchSrtmSheet::run;

// 32-bit FNV-1a, small enough to be shown exactly as a counter.
struct Fnv {
    std::uint32_t value = 2166136261u;
    // Continues from the current value, so data added in several calls hashes like the same bytes
    // in one run, and the order of the calls matters. The product wraps at 32 bits, which is part
    // of the hash's definition.
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 16777619u;
    }
};

// Reads the file in binary mode, so every byte counts. A file that is missing or empty adds
// nothing and yields the start value 2166136261, which is how such a case shows up in a counter.
double fileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Fnv hash;
    hash.add(bytes.data(), bytes.size());
    // A double holds every 32-bit integer exactly, so no two hashes merge in the counter.
    return static_cast<double>(hash.value);
}

// One context for the whole process, made on first use. The cached lines in input() belong to it,
// so it has to stay open as long as they are used.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t handle = GEOS_init_r();
    return handle;
}

// The same line stands at the same index in both lists, once for each library; BM_SelfIntersect
// pairs the verdicts by that index. Lines are entered through add(), which keeps the lists and the
// vertex total in step.
struct Lines {
    std::vector<LinePtr> ours;
    std::vector<GEOSGeometry*> theirs;
    std::size_t vertices = 0;
};

// The line string takes over the coordinate sequence, so the caller has only the returned geometry
// to release or to hand on.
GEOSGeometry* geosLine(const Points& points)
{
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), s, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
    return GEOSGeom_createLineString_r(geos(), s);
}

void add(Lines& lines, const Points& points)
{
    Geometries::GeoVectorT<Point> vertices;
    for (const Point& p : points)
        vertices.push_back(p);
    lines.ours.emplace_back(Geometries::GeometryFactory::createLineString(vertices));
    lines.theirs.push_back(geosLine(points));
    lines.vertices += points.size();
}

// The contours as plain points, so that both libraries' lines and the cut pieces can be built from
// the same coordinates. The frame is the bounding box of the accepted contours, not of the raster
// window.
struct Sheet {
    std::vector<Points> contours;
    std::vector<double> elevations;
    Geometries::Envelope frame;
};

// Runs the mosaic, the window cut and the contour tool, then reads the resulting shapefile into
// memory. The outcome is kept for the process: after a failure every later call returns null
// without starting the tools again.
Sheet* drawnSheet()
{
    static std::unique_ptr<Sheet> sheet;
    static bool tried = false;
    if (tried)
        return sheet.get();
    tried = true;
    const std::string dir = folder().path;
    BenchSrtmSheet::registerShapeProvider(dir);
    // Each step reads the file written by the one before, so the chain stops at the first that
    // fails.
    if (!BenchSrtmSheet::makeUtmMosaic(dir)
        || !run(std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin 100 150 900 450 " + dir + "/utm.tif " + dir + "/window.tif")
        || !run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + dir + "/window.tif " + dir + "/drawn.shp"))
        return nullptr;
    StoreCore::DataStore* store = StoreTools::DataStoreImport::importDataStore(
        (dir + "/drawn.shp").c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
    if (store == nullptr)
        return nullptr;
    auto made = std::make_unique<Sheet>();
    const int key = store->GetFeatureSchema()->GetFieldIndex("ELEV");
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
            // A line needs two points to be valid for GEOS, so shorter ones are left out here,
            // before either library sees them.
            if (line->getPointsCount() >= 2) {
                // The points are copied because the geometry belongs to the feature, which is
                // destroyed at the end of this pass.
                made->contours.emplace_back(line->begin(), line->end());
                made->elevations.push_back(feature->Attributemap().at(key).toDouble());
                for (const Point& p : made->contours.back())
                    made->frame.expandToInclude(p);
            }
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
    // Published only when it is completely read, so callers get either the full sheet or null.
    sheet = std::move(made);
    return sheet.get();
}

// Gives count + 1 points, as the first is repeated at the end. The radius depends only on the
// angle and stays between 957 and 1043, so the ring does not cross itself. The fine wave repeats
// 997 times: with 20000 points each wave has about 20, with a million about 1000.
Points wigglyRing(int count)
{
    Points points;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * pi * i / count;
        const double r = 1000.0 + 40.0 * std::sin(60.0 * t) + 3.0 * std::sin(997.0 * t);
        points.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    // Copying the first point closes the ring exactly; computing it at the full angle would leave
    // a tiny gap through rounding.
    points.push_back(points.front());
    return points;
}

// 0 sheet, 1 ring20k, 2 ring100k, 3 ring1M.
Lines* input(int which)
{
    // Each input is built on first request and then shared by the benchmarks that name it, so both
    // sides of a pair see identical data. A failed sheet is not stored here, but drawnSheet
    // remembers the failure itself.
    static std::map<int, std::unique_ptr<Lines>> made;
    auto found = made.find(which);
    if (found != made.end())
        return found->second.get();
    auto lines = std::make_unique<Lines>();
    if (which == 0) {
        const Sheet* sheet = drawnSheet();
        if (sheet == nullptr)
            return nullptr;
        for (const Points& contour : sheet->contours)
            add(*lines, contour);
    } else {
        add(*lines, wigglyRing(which == 1 ? 20000 : (which == 2 ? 100000 : 1000000)));
    }
    return (made[which] = std::move(lines)).get();
}

// The order must match the numbers input() takes, and the argument must be from 0 to 3, as there
// is no range check.
const char* inputName(int which)
{
    static const char* const names[] = {"sheet", "ring20k", "ring100k", "ring1M"};
    return names[which];
}

// The verdicts are compared once before the loop, so the GEOS calls do not enter the measured
// time.
void BM_SelfIntersect(benchmark::State& state)
{
    Lines* lines = input(static_cast<int>(state.range(0)));
    if (lines == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    std::size_t differing = 0, crossing = 0;
    for (std::size_t i = 0; i < lines->ours.size(); ++i) {
        // The two functions answer opposite questions: a crossing line should give true here and
        // false from GEOS. The verdicts agree when one is the negation of the other. An error
        // result from GEOS is not 1 and so counts as "not simple".
        const bool ours = Contour_Algorithm::isSelfIntersect(lines->ours[i].get(), 1e-9);
        const bool simple = GEOSisSimple_r(geos(), lines->theirs[i]) == 1;
        // A closed ring is simple for GEOS although its ends meet; the
        // toolbox does not count that touch either.
        differing += ours == !simple ? 0 : 1;
        crossing += ours ? 1 : 0;
    }
    for (auto _ : state) {
        for (const LinePtr& line : lines->ours)
            benchmark::DoNotOptimize(Contour_Algorithm::isSelfIntersect(line.get(), 1e-9));
    }
    state.SetLabel(inputName(static_cast<int>(state.range(0))));
    state.counters["lines"] = static_cast<double>(lines->ours.size());
    state.counters["vertices"] = static_cast<double>(lines->vertices);
    state.counters["differing"] = static_cast<double>(differing);
    state.counters["crossing"] = static_cast<double>(crossing);
}

// Times the GEOS test alone over the same lines; the agreement of the verdicts is reported by
// BM_SelfIntersect.
void BM_GeosIsSimple(benchmark::State& state)
{
    Lines* lines = input(static_cast<int>(state.range(0)));
    if (lines == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    for (auto _ : state) {
        for (GEOSGeometry* line : lines->theirs)
            benchmark::DoNotOptimize(GEOSisSimple_r(geos(), line));
    }
    state.SetLabel(inputName(static_cast<int>(state.range(0))));
}

// The area threshold of the gradual simplifier, per input.
double areaThreshold(int which) { return which == 0 ? 200.0 : 50.0; }

// Simplifies every line once and adds up the vertices left. The hash runs over all lines in order,
// so it changes when a single coordinate differs in one bit or the vertices come in another order.
// Without a hash pointer only the count is returned, which is all BM_GeosSimplify needs for its
// target.
std::size_t gradualKept(const Lines& lines, double threshold, double* hash = nullptr)
{
    std::size_t kept = 0;
    Fnv fnv;
    for (const LinePtr& line : lines.ours) {
        const LinePtr simplified(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line.get(), threshold));
        kept += simplified->getPointsCount();
        for (const Point& p : simplified->getPoints()) {
            // The pair is packed into an array so that just the 16 bytes of the two coordinates
            // are hashed, not the layout of the point class.
            const double xy[2] = {p.getX(), p.getY()};
            fnv.add(xy, sizeof xy);
        }
    }
    if (hash != nullptr)
        *hash = static_cast<double>(fnv.value);
    return kept;
}

// Same count as gradualKept but for Douglas-Peucker, so the two totals can be matched. Each
// simplified line is a new geometry and is released after counting.
std::size_t geosKept(const Lines& lines, double tolerance)
{
    std::size_t kept = 0;
    for (GEOSGeometry* line : lines.theirs) {
        GEOSGeometry* simplified = GEOSSimplify_r(geos(), line, tolerance);
        kept += static_cast<std::size_t>(GEOSGetNumCoordinates_r(geos(), simplified));
        GEOSGeom_destroy_r(geos(), simplified);
    }
    return kept;
}

// The Douglas-Peucker tolerance that keeps about as many vertices as the
// gradual simplifier at its threshold (bisection on a log scale).
double matchingTolerance(const Lines& lines, std::size_t target)
{
    // The search relies on a larger tolerance keeping fewer vertices. The first middle is 1; when
    // that keeps too many, the range becomes 1 to 1000 and the next middle is about 31.6. After 30
    // halvings on the log scale the two limits agree to about eight digits. A target that cannot
    // be reached within the range ends at one of its limits.
    double low = 1e-3, high = 1e3;
    for (int step = 0; step < 30; ++step) {
        const double middle = std::sqrt(low * high);
        if (geosKept(lines, middle) > target)
            low = middle;
        else
            high = middle;
    }
    return std::sqrt(low * high);
}

// Each result is held by a temporary owner and freed at once, so the release is timed, as it is in
// BM_GeosSimplify. The count and the hash come from one more run after the loop.
void BM_Gradual(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    Lines* lines = input(which);
    if (lines == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    for (auto _ : state) {
        for (const LinePtr& line : lines->ours)
            LinePtr(Contour_Algorithm::simplifyLineUsingGradualAlgorithm(line.get(), areaThreshold(which)));
    }
    state.SetLabel(inputName(which));
    state.counters["vertices"] = static_cast<double>(lines->vertices);
    double hash = 0.0;
    state.counters["kept"] = static_cast<double>(gradualKept(*lines, areaThreshold(which), &hash));
    state.counters["hash"] = hash;
}

void BM_GeosSimplify(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    Lines* lines = input(which);
    if (lines == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    const double tolerance = matchingTolerance(*lines, gradualKept(*lines, areaThreshold(which)));
    for (auto _ : state) {
        for (GEOSGeometry* line : lines->theirs)
            GEOSGeom_destroy_r(geos(), GEOSSimplify_r(geos(), line, tolerance));
    }
    state.SetLabel(inputName(which));
    state.counters["tolerance"] = tolerance;
    state.counters["kept"] = static_cast<double>(geosKept(*lines, tolerance));
}

// The cut sheet: every open contour in three pieces, as a shapefile with
// the frame sides last, and the same pieces for GEOS.
struct CutSheet {
    std::string path;
    std::vector<Points> pieces;
    // Counts all contours of the sheet, closed and short ones included. It is the number of lines
    // to expect if every cut is joined again and nothing else is.
    std::size_t contours = 0;
};

// Builds the pieces in memory and writes them to a shapefile, once per process. BM_Connection and
// BM_ConnectionStoreIO read the file, BM_GeosLineMerge takes the pieces from memory. As in
// drawnSheet, a failure is remembered and gives null from then on.
CutSheet* cutSheet()
{
    static std::unique_ptr<CutSheet> cut;
    static bool tried = false;
    if (tried)
        return cut.get();
    tried = true;
    const Sheet* sheet = drawnSheet();
    if (sheet == nullptr)
        return nullptr;
    auto made = std::make_unique<CutSheet>();
    made->contours = sheet->contours.size();
    for (const Points& p : sheet->contours) {
        // Closed contours stay whole, and so do those with fewer than 4 points: with 3 points the
        // last piece would be a single point. With 4 the cuts fall at 1 and 2, and every piece has
        // two points.
        if (p.front() == p.back() || p.size() < 4) {
            made->pieces.push_back(p);
            continue;
        }
        // Neighbouring pieces share the cut vertex, which is what lets them be joined again. Of 10
        // points the cuts are at 3 and 6, giving points 0 to 3, 3 to 6 and 6 to 9; the extra 1
        // below is there because the end of an iterator range is excluded.
        const std::size_t a = p.size() / 3, b = 2 * p.size() / 3;
        made->pieces.emplace_back(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(a) + 1);
        made->pieces.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(a), p.begin() + static_cast<std::ptrdiff_t>(b) + 1);
        made->pieces.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(b), p.end());
    }
    using namespace StoreCore;
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    // The numbers passed to AddField are the field positions; the attribute set at position 1 in
    // the insert step below is ELEV.
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("ELEV", "", DataType_Double, 18, 6, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_LineString);
    made->path = folder().path + "/cut.shp";
    DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, made->path.c_str(), "cut", schema.get(), "", SpatialReferenceType_Uknown, true, false);
    if (store == nullptr)
        return nullptr;
    auto insert = [&](const Points& points) {
        Feature feature(-1, "", store->GetFeatureSchema());
        // Every piece and every frame side gets the same elevation 0, so the field does not tell
        // which pieces belong together.
        feature.AddAttribute(1, Variant(0.0));
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        feature.SetGeometry(Geometries::GeometryFactory::createLineString(vertices), true);
        store->InsertFeature(&feature);
    };
    for (const Points& piece : made->pieces)
        insert(piece);
    const Geometries::Envelope& f = sheet->frame;
    // The corners run counterclockwise from the lower left, and each side is a line of two points
    // ending where the next begins. These four features are the ones BM_Connection takes off its
    // line count.
    const Point c0(f.getMinX(), f.getMinY()), c1(f.getMaxX(), f.getMinY()), c2(f.getMaxX(), f.getMaxY()),
        c3(f.getMinX(), f.getMaxY());
    for (const Points& side : {Points{c0, c1}, Points{c1, c2}, Points{c2, c3}, Points{c3, c0}})
        insert(side);
    // The store is released before the cut sheet is handed out, because the benchmarks open the
    // file again by its path.
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
    cut = std::move(made);
    return cut.get();
}

// Returns -1 when the layer cannot be opened. BM_Connection subtracts the four frame sides from
// it, so a "lines" value of -5 means there was no readable output.
int layerCount(const std::string& path)
{
    StoreCore::DataStore* store = StoreTools::DataStoreImport::importDataStore(
        path.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
    const int count = store != nullptr ? store->GetFeatureCount(true) : -1;
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
    return count;
}

// Every iteration makes a new kernel and writes to the same output path. The counters and hashes
// are read from the files after the loop, so they describe the last iteration's output.
void BM_Connection(benchmark::State& state)
{
    CutSheet* cut = cutSheet();
    if (cut == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    const std::string output = folder().path + "/connected.shp";
    for (auto _ : state) {
        IsolineKernel::IsolineKernel kernel;
        benchmark::DoNotOptimize(kernel.connnectContoursUsingTopo(cut->path.c_str(), output.c_str()));
    }
    state.counters["pieces"] = static_cast<double>(cut->pieces.size());
    state.counters["contours"] = static_cast<double>(cut->contours);
    // The frame sides are in the shapefile but not among the pieces given to GEOS, so they are
    // taken off before the two line counts are compared.
    state.counters["lines"] = static_cast<double>(layerCount(output) - 4);
    // Drops the four characters of ".shp" to reach the files that share the base name.
    const std::string base = output.substr(0, output.size() - 4);
    state.counters["shp_hash"] = fileHash(base + ".shp");
    state.counters["dbf_hash"] = fileHash(base + ".dbf");
}

// The store work of the connection step alone: reading every piece of the
// cut sheet, and writing the connected lines (read once, before timing) to a
// new shapefile made like the input, staged and moved into place as the
// step's output is. The connection's time less this one is its joining.
void BM_ConnectionStoreIO(benchmark::State& state)
{
    CutSheet* cut = cutSheet();
    if (cut == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    // A name of its own, so this benchmark does not overwrite the output that BM_Connection
    // hashes.
    const std::string connected = folder().path + "/connected-io.shp";
    {
        IsolineKernel::IsolineKernel kernel;
        if (!kernel.connnectContoursUsingTopo(cut->path.c_str(), connected.c_str())) {
            state.SkipWithError("no connected layer");
            return;
        }
    }
    using namespace StoreCore;
    // Holds the connected features in memory for all iterations and frees each through the store's
    // own destroy function. The lambda below captures nothing and so converts to the plain
    // function pointer used as deleter.
    std::vector<std::unique_ptr<Feature, void (*)(Feature*)>> lines;
    {
        DataStore* store = StoreTools::DataStoreImport::importDataStore(connected.c_str(), nullptr,
                                                                         DatastoreType_SHP, Encoding_ASCII, false);
        if (store == nullptr) {
            state.SkipWithError("connected layer unreadable");
            return;
        }
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature())
            lines.emplace_back(feature, [](Feature* f) { Feature::DestroyFeature(f); });
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    const std::string output = folder().path + "/copied.shp";
    std::size_t read = 0;
    for (auto _ : state) {
        // Written under a staged name and moved into place, as the step does.
        StoreTools::StagedOutput staging;
        const std::string staged = staging.stageShapefile(output);
        DataStore* source = StoreTools::DataStoreImport::importDataStore(cut->path.c_str(), nullptr,
                                                                          DatastoreType_SHP, Encoding_ASCII, false);
        // The target is created from the source store, so it is only attempted when the source
        // opened. One null test then covers the failure of either.
        DataStore* target = source == nullptr ? nullptr
                                              : StoreTools::DataStoreSetup::createConnectionAndDataStore(
                                                    source, staged.c_str(), "", DatastoreType_SHP, true, false, nullptr);
        if (target == nullptr) {
            StoreTools::DataStoreImport::releaseDataStoreAndConnection(source, true);
            state.SkipWithError("stores cannot be opened");
            break;
        }
        read = 0;
        // Reads and discards everything in the cut sheet, the four frame sides included, so "read"
        // is four more than the "pieces" of BM_Connection.
        source->ResetReading();
        while (Feature* feature = source->GetNextFeature()) {
            ++read;
            Feature::DestroyFeature(feature);
        }
        for (const auto& line : lines) {
            Feature feature(-1, "", target->GetFeatureSchema());
            feature.SetAttributeMap(line->Attributemap());
            // The geometry is cloned because the same features are written again in the next
            // iteration.
            feature.SetGeometry(line->GetGeometry()->clone(), true);
            target->InsertFeature(&feature);
        }
        // Both stores are released before the commit, so the staged files are completely written
        // and closed when they are moved.
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(target, true);
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(source, true);
        if (!staging.commit()) {
            // SkipWithError only records the error; the break is what leaves the timing loop. The
            // failure branch above does the same.
            state.SkipWithError("copy cannot be moved into place");
            break;
        }
    }
    state.counters["read"] = static_cast<double>(read);
    state.counters["written"] = static_cast<double>(lines.size());
}

// Joins the same pieces in memory without any file work. Its "lines" counter is set beside that of
// BM_Connection.
void BM_GeosLineMerge(benchmark::State& state)
{
    CutSheet* cut = cutSheet();
    if (cut == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        // The pieces are built anew in each iteration because the collection takes them over and
        // destroys them with itself. Their construction is therefore part of the measured time.
        std::vector<GEOSGeometry*> pieces;
        for (const Points& piece : cut->pieces)
            pieces.push_back(geosLine(piece));
        GEOSGeometry* all = GEOSGeom_createCollection_r(geos(), GEOS_MULTILINESTRING, pieces.data(),
                                                        static_cast<unsigned>(pieces.size()));
        GEOSGeometry* merged = GEOSLineMerge_r(geos(), all);
        // The merged lines come as one collection, so its number of parts is the number of lines.
        // Contours that were not cut are counted as well.
        lines = GEOSGetNumGeometries_r(geos(), merged);
        GEOSGeom_destroy_r(geos(), merged);
        GEOSGeom_destroy_r(geos(), all);
    }
    state.counters["lines"] = lines;
}

// The arguments are the input numbers of input() and inputName(). The connection benchmarks take
// none, as they always work on the cut sheet.
BENCHMARK(BM_SelfIntersect)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosIsSimple)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gradual)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosSimplify)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Connection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectionStoreIO)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosLineMerge)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
