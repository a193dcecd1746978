// Points turned along the nearest of 10,000 lines beside a GEOS and OGR
// program doing the same.
//
// Two shapefiles written once per size: 10,000 lines of four segments (a
// random walk of 10-unit steps from a random start in a 1,000-unit square)
// and n points (10,000 and 100,000) spread over the same square, with a
// double ANGLE. Each iteration works on fresh copies (not timed) and writes
// into the point file in place:
// - DataFusion: opening both layers through the shapefile provider and
//   dataOrientation with search distance 20, no smoothing, points not moved.
// - GEOS and OGR: the lines read through OGR into GEOS and put into an
//   STRtree; per point the nearest line (GEOSSTRtree_nearest_generic_r with
//   GEOSDistance_r), GEOSNearestPoints_r on it, the segment holding the
//   nearest point and its direction, written with OGR_L_SetFeature when the
//   line is within 20.
// The ratio of the two and the growth from 10,000 to 100,000 points are read
// off the times.

#include "../common/ScratchFolder.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <ShapeStore/ShpConnection.h>
#include <ShapeStore/ShpDataStore.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#ifdef VEL_BENCH_GDAL
#include "../common/OgrGeos.h"
#endif

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;

// Both benchmarks use these three values, so they see the same lines and the same search distance.
const int kLines = 10000;
const double kSide = 1000.0;
const double kReach = 20.0;
const char* const kExtensions[] = {".shp", ".shx", ".dbf"};

std::filesystem::path folder()
{
    return BenchScratch::scratchFolder("fusionorientbench");
}

// Writes kLines polylines and their ID table. The seed is fixed, so the line layer is the same for
// every point count and growth in the times comes from the points alone.
void writeLines(const std::string& stem)
{
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_ARC);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, "ID", FTInteger, 10, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0.0, kSide);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * M_PI);
    for (int i = 0; i < kLines; ++i) {
        // Five vertices give the four segments. Only the start is kept inside the square: a line
        // starting at x = 995 with every turn at 0 ends at x = 1035.
        double x[5];
        double y[5];
        x[0] = where(random);
        y[0] = where(random);
        for (int k = 1; k < 5; ++k) {
            const double a = turn(random);
            x[k] = x[k - 1] + 10.0 * std::cos(a);
            y[k] = y[k - 1] + 10.0 * std::sin(a);
        }
        SHPObject* line = SHPCreateSimpleObject(SHPT_ARC, 5, x, y, nullptr);
        // Shape number -1 appends, and the returned index is used as the table row, which keeps
        // geometry and attributes paired.
        const int id = SHPWriteObject(shp, -1, line);
        SHPDestroyObject(line);
        DBFWriteIntegerAttribute(dbf, id, 0, i);
    }
    SHPClose(shp);
    DBFClose(dbf);
}

// The seed differs from the one in writeLines; with the same seed the first point would fall
// exactly on the start of the first line. As the sequence is fixed, the smaller layer holds the
// same points as the first records of the larger one.
void writePoints(const std::string& stem, int records)
{
    SHPHandle shp = SHPCreate((stem + ".shp").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((stem + ".dbf").c_str());
    if (shp == nullptr || dbf == nullptr)
        std::abort();
    DBFAddField(dbf, "ANGLE", FTDouble, 19, 9);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> where(0.0, kSide);
    for (int i = 0; i < records; ++i) {
        double x = where(random);
        double y = where(random);
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        const int id = SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        // -1 is outside the range segmentDirection returns, so a record that was never turned
        // stays recognisable.
        DBFWriteDoubleAttribute(dbf, id, 0, -1.0);
    }
    SHPClose(shp);
    DBFClose(dbf);
}

// The lines and that many points, written once; their folder.
std::filesystem::path layers(int points)
{
    // Both benchmarks ask for the same sizes, so the files are written on the first request and
    // the folder is looked up afterwards. The entry is added only once both layers are written and
    // closed.
    static std::map<int, std::filesystem::path> made;
    auto found = made.find(points);
    if (found != made.end())
        return found->second;
    const std::filesystem::path stem = folder() / ("set" + std::to_string(points));
    std::filesystem::create_directories(stem);
    writeLines((stem / "lines").string());
    writePoints((stem / "points").string(), points);
    made[points] = stem;
    return stem;
}

std::filesystem::path workCopy(const std::filesystem::path& from, const char* name)
{
    const std::filesystem::path target = folder() / name;
    // The old folder must go first: copy_file without options fails on an existing target, and
    // angles written by an earlier iteration must not carry over.
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    for (const char* layer : {"lines", "points"})
        for (const char* extension : kExtensions)
            std::filesystem::copy_file(from / (std::string(layer) + extension),
                                       target / (std::string(layer) + extension));
    return target;
}

// Opens one layer for update and hands back two objects: the store as the result, the connection
// through the reference. The caller disposes both, the store first. The layer name is the file
// name without its extension.
ShpDataStore* open(const std::filesystem::path& path, const char* layer, ShpConnection*& connection)
{
    connection = new ShpConnection();
    connection->SetConnectionString(path.string().c_str());
    connection->SetAccessUpdate(true);
    connection->Open();
    auto* store = static_cast<ShpDataStore*>(connection->CreateDataStore());
    if (!store->SetConnectionLyrRef(connection, layer))
        std::abort();
    return store;
}

// Opening and disposing are timed along with the orientation itself, matching the other benchmark,
// which times its opening, tree building and closing.
void BM_DataFusionOrientation(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const std::filesystem::path from = layers(points);
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = workCopy(from, "ours");
        state.ResumeTiming();

        ShpConnection* lineConnection = nullptr;
        ShpConnection* pointConnection = nullptr;
        ShpDataStore* lines = open(work / "lines.shp", "lines", lineConnection);
        ShpDataStore* pointStore = open(work / "points.shp", "points", pointConnection);
        // The call gets a base-class pointer of its own; pointStore remains the one used for
        // disposal.
        DataStore* target = pointStore;
        if (!OverlayOps::DataFusion::dataOrientation(lines, target, "ANGLE", kReach, false, 0, 0))
            state.SkipWithError("dataOrientation failed");
        pointStore->Dispose();
        pointConnection->Dispose();
        lines->Dispose();
        lineConnection->Dispose();
    }
    state.counters["points"] = points;
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_DataFusionOrientation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VEL_BENCH_GDAL
// Distance callback for the tree search. The context is the GEOS handle passed as the last
// argument of the search, and the result of GEOSDistance_r (1 for success, 0 for failure) is what
// the tree expects back.
int nearestByDistance(const void* item, const void* other, double* distance, void* context)
{
    auto* handle = static_cast<GEOSContextHandle_t>(context);
    return GEOSDistance_r(handle, static_cast<const GEOSGeometry*>(item), static_cast<const GEOSGeometry*>(other),
                          distance);
}

// The direction of the segment of line nearest to (x, y), in degrees
// counter-clockwise from east.
double segmentDirection(GEOSContextHandle_t h, const GEOSGeometry* line, double x, double y)
{
    // The sequence still belongs to the line and must not be destroyed here.
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, line);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    double best = -1;
    double angle = 0;
    // Written as i + 1 < size because size is unsigned: size - 1 would wrap round for an empty
    // line. With no segment the result is 0.
    for (unsigned int i = 0; i + 1 < size; ++i) {
        double x0, y0, x1, y1;
        GEOSCoordSeq_getXY_r(h, sequence, i, &x0, &y0);
        GEOSCoordSeq_getXY_r(h, sequence, i + 1, &x1, &y1);
        const double dx = x1 - x0;
        const double dy = y1 - y0;
        const double length2 = dx * dx + dy * dy;
        // Position of the foot of the perpendicular along the segment, 0 at its start and 1 at its
        // end. A segment of zero length is measured from its start, avoiding a division by zero.
        double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
        // Without the clamp, distance would be taken to the endless line. For (0,0)-(10,0) and the
        // point (12,3), t is 1.2 and becomes 1, giving 3.61 instead of 3.
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const double d = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
        // A negative best means no segment yet. The strict comparison keeps the earlier segment on
        // a tie, as when the nearest point is a shared vertex.
        if (best < 0 || d < best) {
            best = d;
            angle = std::atan2(dy, dx) * 180.0 / M_PI;
        }
    }
    // atan2 gives -180 to 180, so a segment pointing straight down comes out as -90 and is
    // returned as 270.
    return angle < 0 ? angle + 360.0 : angle;
}

void BM_GeosOgrOrientation(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const std::filesystem::path from = layers(points);
    GDALAllRegister();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = workCopy(from, "geos");
        state.ResumeTiming();

        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH lineSet =
            GDALOpenEx((work / "lines.shp").string().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        GDALDatasetH pointSet = GDALOpenEx((work / "points.shp").string().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE,
                                           nullptr, nullptr, nullptr);
        if (lineSet == nullptr || pointSet == nullptr)
            std::abort();
        std::vector<OGRFeatureH> lineFeatures;
        std::vector<GEOSGeometry*> lineGeometries;
        BenchOgrGeos::readFeatures(h, GDALDatasetGetLayer(lineSet, 0), lineFeatures, lineGeometries);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // Each geometry serves as both the envelope and the stored item. The tree keeps only the
        // pointer, so the geometries must outlive the searches.
        for (GEOSGeometry* line : lineGeometries)
            GEOSSTRtree_insert_r(h, tree, line, line);

        OGRLayerH pointLayer = GDALDatasetGetLayer(pointSet, 0);
        const int angleField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(pointLayer), "ANGLE");
        std::vector<unsigned char> wkb;
        long turned = 0;
        OGR_L_ResetReading(pointLayer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(pointLayer)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            GEOSGeometry* point = geometry != nullptr ? BenchOgrGeos::fromOgr(h, geometry, wkb) : nullptr;
            // The search has no distance limit and returns just the item, or null for an empty
            // tree; the distance is therefore computed again below and compared with kReach, 20
            // itself included.
            const void* found = point != nullptr
                                    ? GEOSSTRtree_nearest_generic_r(h, tree, point, point, nearestByDistance, h)
                                    : nullptr;
            const auto* line = static_cast<const GEOSGeometry*>(found);
            double distance = 0;
            if (line != nullptr && GEOSDistance_r(h, point, line, &distance) == 1 && distance <= kReach) {
                GEOSCoordSequence* pair = GEOSNearestPoints_r(h, point, line);
                double x = 0;
                double y = 0;
                // Index 0 is the nearest position on the first geometry, the point; index 1 is the
                // one on the line.
                GEOSCoordSeq_getXY_r(h, pair, 1, &x, &y);
                GEOSCoordSeq_destroy_r(h, pair);
                OGR_F_SetFieldDouble(feature, angleField, segmentDirection(h, line, x, y));
                if (OGR_L_SetFeature(pointLayer, feature) != OGRERR_NONE)
                    state.SkipWithError("OGR_L_SetFeature failed");
                ++turned;
            }
            if (point != nullptr)
                GEOSGeom_destroy_r(h, point);
            OGR_F_Destroy(feature);
        }
        // Teardown runs from dependents to owners: the tree before its geometries, features before
        // their datasets, and the GEOS handle last. Closing pointSet also flushes pending writes,
        // so that cost is inside the timing.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* line : lineGeometries)
            GEOSGeom_destroy_r(h, line);
        for (OGRFeatureH feature : lineFeatures)
            OGR_F_Destroy(feature);
        GDALClose(pointSet);
        GDALClose(lineSet);
        GEOS_finish_r(h);
        state.counters["turned"] = static_cast<double>(turned);
    }
    state.counters["points"] = points;
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_GeosOgrOrientation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK_MAIN();
