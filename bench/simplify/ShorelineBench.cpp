// Mission 6's Douglas-Peucker beside plain GEOS Douglas-Peucker
// (GEOSSimplify) on real shorelines: every tenth line of the world's
// shorelines at full resolution, about 975,000 vertices of which 17,600
// closed lines (islands and lakes) hold 370,000. The shorelines are not
// kept with the project: make them with
//     bash ../shared/data/tools/make-shorelines.sh OUT
// and run with VEL_SHORELINES=OUT/shorelines.shp; without it every
// benchmark is skipped.
//
// Pairs, each on the same lines in the same run:
//  - Kernel_Vel / Kernel_GeosSimplify: method 3 of the line simplifier on
//    every line in memory (closed lines cut in two along their main
//    skeleton and joined again) beside GEOSSimplify on the same lines;
//  - Store_Vel / Store_Geos: mission 6's store-to-store operation (the
//    shapefile read through the shapefile provider, simplified, written
//    with its attributes) beside the same road for GEOS (the shapefile read
//    and written with shapelib, each line through GEOSSimplify).
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N to alternate the pairs.

#include "RealLines.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoOps/simplify/LineStringSimplify.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <shapefil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

// About 110 m at the equator: a shoreline for a 1:500 000 map.
constexpr double kTolerance = 0.001;
// Every tenth line of the full set.
constexpr int kEvery = 10;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

struct Deleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

struct Inputs {
    Inputs()
    {
        const char* source = std::getenv("VEL_SHORELINES");
        if (source == nullptr || folder.path.empty())
            return;
        SHPHandle shp = SHPOpen(source, "rb");
        DBFHandle dbf = DBFOpen(source, "rb");
        if (shp == nullptr || dbf == nullptr) {
            if (shp != nullptr)
                SHPClose(shp);
            if (dbf != nullptr)
                DBFClose(dbf);
            return;
        }
        layerPath = folder.path + "/shore.shp";
        SHPHandle outShp = SHPCreate(layerPath.c_str(), SHPT_ARC);
        DBFHandle outDbf = DBFCreate(layerPath.c_str());
        DBFAddField(outDbf, "SEG", FTInteger, 9, 0);
        int count = 0;
        SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
        for (int record = 0; record < count; record += kEvery) {
            SHPObject* shape = SHPReadObject(shp, record);
            if (shape == nullptr)
                continue;
            const int written = SHPWriteObject(outShp, -1, shape);
            DBFWriteIntegerAttribute(outDbf, written, 0, DBFReadIntegerAttribute(dbf, record, 0));
            Geometries::GeoVectorT<Point> points;
            for (int v = 0; v < shape->nVertices; ++v)
                points.push_back(Point(shape->padfX[v], shape->padfY[v]));
            vertices += shape->nVertices;
            if (points.size() > 1 && points.front() == points.back()) {
                ++closed;
                closedVertices += shape->nVertices;
            }
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
            for (std::size_t i = 0; i < points.size(); ++i)
                GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
            geosLines.push_back(GEOSGeom_createLineString_r(geos(), sequence));
            lines.emplace_back(GeometryFactory::createLineString(std::move(points)));
            SHPDestroyObject(shape);
        }
        SHPClose(outShp);
        DBFClose(outDbf);
        SHPClose(shp);
        DBFClose(dbf);
        // The provider takes the reference system from the .prj.
        const std::string prj = std::string(source).substr(0, std::string(source).size() - 4) + ".prj";
        std::error_code ignored;
        RealLines::fs::copy_file(prj, folder.path + "/shore.prj", ignored);
    }
    ~Inputs()
    {
        for (GEOSGeometry* line : geosLines)
            GEOSGeom_destroy_r(geos(), line);
    }

    RealLines::TempDir folder;
    std::string layerPath;
    std::vector<GeometryPtr> lines;
    std::vector<GEOSGeometry*> geosLines;
    long vertices = 0;
    long closed = 0;
    long closedVertices = 0;
};

Inputs& inputs()
{
    static Inputs all;
    return all;
}

bool ready(benchmark::State& state)
{
    if (inputs().lines.empty()) {
        state.SkipWithError("no shorelines: set VEL_SHORELINES to make-shorelines.sh's shorelines.shp");
        return false;
    }
    return true;
}

void report(benchmark::State& state, long kept)
{
    state.counters["input_vertices"] = static_cast<double>(inputs().vertices);
    state.counters["closed_lines"] = static_cast<double>(inputs().closed);
    state.counters["closed_vertices"] = static_cast<double>(inputs().closedVertices);
    state.counters["kept_vertices"] = static_cast<double>(kept);
}

long pointsOf(const Geometry* g)
{
    if (g == nullptr)
        return 0;
    if (g->getGeometryType() == Geometries::GeometryType_LineString ||
        g->getGeometryType() == Geometries::GeometryType_LinearRing)
        return static_cast<long>(static_cast<const LineString*>(g)->getPointsCount());
    return 0;
}

// Every vertex of every result in order (no result counts too), so that
// two builds can be compared exactly.
void hashResult(std::uint64_t& hash, const Geometry* g)
{
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    const long count = pointsOf(g);
    mix(g == nullptr ? 0 : static_cast<std::uint64_t>(count) + 1);
    for (long i = 0; i < count; ++i) {
        const Point& p = static_cast<const LineString*>(g)->getPoint(static_cast<std::uint64_t>(i));
        double xy[2] = {p.getX(), p.getY()};
        std::uint64_t bits[2];
        std::memcpy(bits, xy, sizeof bits);
        mix(bits[0]);
        mix(bits[1]);
    }
}

void Kernel_Vel(benchmark::State& state)
{
    if (!ready(state))
        return;
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const GeometryPtr& line : inputs().lines) {
            GeometryPtr result(LineStringSimplifier::simplifyGeometryGeneral(line.get(), kTolerance, 3, true, false,
                                                                             false, 1e-9, 1e-10));
            kept += pointsOf(result.get());
        }
    }
    report(state, kept);
    // Untimed: the fingerprint of the results.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const GeometryPtr& line : inputs().lines) {
        GeometryPtr result(
            LineStringSimplifier::simplifyGeometryGeneral(line.get(), kTolerance, 3, true, false, false, 1e-9, 1e-10));
        hashResult(hash, result.get());
    }
    state.counters["hashResult"] = static_cast<double>(hash % 1000000007ULL);
}

void Kernel_GeosSimplify(benchmark::State& state)
{
    if (!ready(state))
        return;
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (GEOSGeometry* line : inputs().geosLines) {
            GEOSGeometry* result = GEOSSimplify_r(geos(), line, kTolerance);
            kept += GEOSGeomGetNumPoints_r(geos(), result);
            GEOSGeom_destroy_r(geos(), result);
        }
    }
    report(state, kept);
}

// Mission 6's operation store to store, at the tolerance as a plain SOV
// (no scales).
void Store_Vel(benchmark::State& state)
{
    if (!ready(state))
        return;
    Inputs& in = inputs();
    StoreCore::DataStore* source = dynamic_cast<StoreCore::DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, in.layerPath.c_str(), false, false, StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII));
    if (source == nullptr) {
        state.SkipWithError("the shoreline layer does not open");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const std::string name = "vel" + std::to_string(run++);
        const std::string output = in.folder.path + "/" + name + ".shp";
        StoreCore::DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, output.c_str(), name.c_str(), StoreCore::DatastoreType_SHP, true, false, nullptr);
        StoreCore::StoreCoreVectorT<int> fids;
        benchmark::DoNotOptimize(CartoKernel::LineStringSimplify::simplifyGeneral(
            source, fids, result, 0, 0, kTolerance, 3, true, false, 1e-9, 1e-10, 4, 0));
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    }
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    report(state, 0);
}

// The same road for GEOS: each shape read with shapelib, simplified by
// GEOSSimplify and written with its field into a new shapefile.
void Store_Geos(benchmark::State& state)
{
    if (!ready(state))
        return;
    Inputs& in = inputs();
    int run = 0;
    for (auto _ : state) {
        const std::string output = in.folder.path + "/geos" + std::to_string(run++) + ".shp";
        SHPHandle shp = SHPOpen(in.layerPath.c_str(), "rb");
        DBFHandle dbf = DBFOpen(in.layerPath.c_str(), "rb");
        SHPHandle outShp = SHPCreate(output.c_str(), SHPT_ARC);
        DBFHandle outDbf = DBFCreate(output.c_str());
        DBFAddField(outDbf, "SEG", FTInteger, 9, 0);
        int count = 0;
        SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
        std::vector<double> xs, ys;
        for (int record = 0; record < count; ++record) {
            SHPObject* shape = SHPReadObject(shp, record);
            if (shape == nullptr)
                continue;
            GEOSCoordSequence* sequence =
                GEOSCoordSeq_copyFromArrays_r(geos(), shape->padfX, shape->padfY, nullptr, nullptr,
                                              static_cast<unsigned>(shape->nVertices));
            SHPDestroyObject(shape);
            GEOSGeometry* line = GEOSGeom_createLineString_r(geos(), sequence);
            GEOSGeometry* simplified = GEOSSimplify_r(geos(), line, kTolerance);
            GEOSGeom_destroy_r(geos(), line);
            const GEOSCoordSequence* kept = GEOSGeom_getCoordSeq_r(geos(), simplified);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(geos(), kept, &size);
            xs.resize(size);
            ys.resize(size);
            GEOSCoordSeq_copyToArrays_r(geos(), kept, xs.data(), ys.data(), nullptr, nullptr);
            GEOSGeom_destroy_r(geos(), simplified);
            SHPObject* out = SHPCreateSimpleObject(SHPT_ARC, static_cast<int>(size), xs.data(), ys.data(), nullptr);
            const int written = SHPWriteObject(outShp, -1, out);
            SHPDestroyObject(out);
            DBFWriteIntegerAttribute(outDbf, written, 0, DBFReadIntegerAttribute(dbf, record, 0));
        }
        SHPClose(outShp);
        DBFClose(outDbf);
        SHPClose(shp);
        DBFClose(dbf);
    }
    report(state, 0);
}

BENCHMARK(Kernel_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(Kernel_GeosSimplify)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_Vel)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_Geos)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
