// The simplification operators beside GEOS; each pair runs on the same
// lines in the same run. Input: the Liechtenstein waterways and the rings of
// the land-use areas as lines, tiled 10 x 10 (about 860 000 vertices).

#include "../common/PartsExtent.h"
#include "RealLines.h"

#include <CartoOps/simplify/LineSimplifyMethods.h>
#include <CartoOps/simplify/LineStringSimplify.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyMethods;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using RealLines::Points;

constexpr double kTolerance = 5.0;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// Holds the same tiled lines in three forms: kernel lines, GEOS lines and a shapefile. The
// constructor fills them in that order, since the GEOS lines and the layer are both made from
// lines. Both vectors hold raw pointers that this struct owns and the destructor releases.
struct Inputs {
    Inputs()
    {
        const std::string liechtenstein = RealLines::dataDir() + "/liechtenstein";
        std::vector<Points> parts = RealLines::readParts(RealLines::copyLayer(liechtenstein, "waterways", folder.path));
        for (const Points& ring : RealLines::readParts(RealLines::copyLayer(liechtenstein, "landuse", folder.path)))
            parts.push_back(ring);
        // One extent is taken over waterways and land-use rings together, so both are shifted by
        // the same step and keep their position to each other in every tile.
        const Geometries::Envelope extent = BenchExtent::extentOf(parts);
        for (int tx = 0; tx < 10; ++tx) {
            for (int ty = 0; ty < 10; ++ty) {
                // Tile (2, 3) is moved by two widths and three heights, and tile (0, 0) keeps the
                // source coordinates. Stepping by the full extent sets the copies side by side, so
                // they do not lie on top of each other.
                const double dx = tx * extent.getWidth(), dy = ty * extent.getHeight();
                for (const Points& part : parts) {
                    LineString* line = GeometryFactory::createLineString();
                    for (const Point& p : part)
                        line->appendPoint(p.getX() + dx, p.getY() + dy);
                    vertices += static_cast<long>(line->getPointsCount());
                    lines.push_back(line);
                }
            }
        }
        for (const LineString* line : lines) {
            GEOSCoordSequence* sequence =
                GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(line->getPointsCount()), 2);
            for (std::size_t i = 0; i < line->getPointsCount(); ++i)
                GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), line->getPoint(i).getX(),
                    line->getPoint(i).getY());
            // The GEOS line takes over the sequence, so only the line needs destroying later.
            geosLines.push_back(GEOSGeom_createLineString_r(geos(), sequence));
        }
        // Has to come after the tiling, because it writes whatever lines holds at this moment.
        writeLayer();
    }
    ~Inputs()
    {
        for (LineString* line : lines)
            GeometryFactory::destoryGeometry(line);
        for (GEOSGeometry* line : geosLines)
            GEOSGeom_destroy_r(geos(), line);
    }

    // The tiled lines as a shapefile line layer with one field.
    void writeLayer()
    {
        StoreCore::FeatureSchema* schema = StoreCore::FeatureSchema::CreateFeatureSchema("tiled");
        // The field positions matter: 0 is the FID, 1 the code and 2 the geometry. The insert loop
        // below sets its attribute by position 1.
        schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FID");
        schema->AddField(1, StoreCore::Field::CreateField("code", "", StoreCore::DataType_Double, 16, 3, ""), true);
        schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        layerPath = folder.path + "/tiled.shp";
        StoreCore::DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            StoreCore::DatastoreType_SHP, layerPath.c_str(), "tiled", schema, "", StoreCore::SpatialReferenceType_Uknown,
            true, false);
        // The local schema is given up once the store has been created; the features below take
        // theirs from the store instead.
        StoreCore::FeatureSchema::DestroyFeatureSchema(schema);
        // If the layer cannot be created, the lines in memory remain usable. Only the store
        // benchmark depends on the file, and it skips itself when the layer does not open.
        if (store == nullptr)
            return;
        double code = 0;
        for (const LineString* line : lines) {
            StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
            // The code counts up from 0 in the order of lines, so the third line carries 2 and a
            // record can be traced back to its source line.
            feature.AddAttribute(1, StoreCore::Variant(code++));
            // The feature gets a clone, so the line in memory stays with this struct for the other
            // benchmarks.
            feature.SetGeometry(line->clone(), true);
            store->InsertFeature(&feature);
        }
        // Released here, so the store benchmark later opens the finished layer afresh by its path.
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }

    RealLines::TempDir folder;
    std::vector<LineString*> lines;
    std::vector<GEOSGeometry*> geosLines;
    std::string layerPath;
    long vertices = 0;
};

// The inputs are built on the first call and shared by all benchmarks of the run, so the tiling
// and the writing of the layer happen once.
Inputs& inputs()
{
    static Inputs all;
    return all;
}

// The input total comes from the shared inputs; kept is the total of the last pass, as the callers
// reset it in each iteration.
void report(benchmark::State& state, long kept)
{
    state.counters["input_vertices"] = static_cast<double>(inputs().vertices);
    state.counters["kept_vertices"] = static_cast<double>(kept);
}

// Mission 6's operation store to store: the tiled layer read, simplified by
// Douglas-Peucker at 5 m and written into a new shapefile, attributes kept.
void BM_Mission6Method3Store(benchmark::State& state)
{
    Inputs& in = inputs();
    // The source is opened once before the loop and released after it, so opening it is not part
    // of the measured time.
    StoreCore::DataStore* source = dynamic_cast<StoreCore::DataStore*>(
        OverlayOps::DataStoreImport::loadDataStoreFromXML(nullptr, in.layerPath.c_str(), false, false,
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII));
    if (source == nullptr) {
        state.SkipWithError("tiled layer does not open");
        return;
    }
    int run = 0;
    long kept = 0;
    for (auto _ : state) {
        // Every iteration writes to a file of its own. The counter has already moved on when the
        // layer name is built, hence run - 1 there: the first pass gives out0.shp with the name
        // out0.
        const std::string output = in.folder.path + "/out" + std::to_string(run++) + ".shp";
        StoreCore::DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(source,
            output.c_str(), ("out" + std::to_string(run - 1)).c_str(), StoreCore::DatastoreType_SHP, true, false,
            nullptr);
        StoreCore::StoreCoreVectorT<int> fids;
        // DoNotOptimize keeps the return value in use, so the compiler cannot treat it as
        // unneeded.
        benchmark::DoNotOptimize(CartoKernel::LineStringSimplify::simplifyGeneral(source, fids, result, 0, 0,
            kTolerance, 3, true, false, 1e-9, 1e-10, 4, 0));
        // Counting the kept vertices means reading the whole result back, which is no part of the
        // operation. The pause also covers the release of the result, while creating the output
        // store is timed.
        state.PauseTiming();
        kept = 0;
        // Starts the reading at the first feature, so the count does not depend on where the
        // store's cursor stands after the writing.
        result->ResetReading();
        while (StoreCore::Feature* feature = result->GetNextFeature()) {
            // A feature without geometry adds nothing. The cast relies on the layer holding lines
            // only, which is how writeLayer set it up.
            if (feature->GetGeometry() != nullptr)
                kept += static_cast<long>(static_cast<const LineString*>(feature->GetGeometry())->getPointsCount());
            StoreCore::Feature::DestroyFeature(feature);
        }
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        state.ResumeTiming();
    }
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    report(state, kept);
}

// Works on the GEOS copies in memory, so unlike the store benchmark its time holds no file access.
void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (GEOSGeometry* line : inputs().geosLines) {
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(geos(), line, kTolerance);
            // This GEOS call counts the points of a line string only, which fits here because the
            // inputs are all built as line strings.
            kept += GEOSGeomGetNumPoints_r(geos(), simplified);
            GEOSGeom_destroy_r(geos(), simplified);
        }
    }
    report(state, kept);
}

// The same loop as the topology-preserving one with only the simplify call exchanged, so the
// difference between the two times comes from the algorithm.
void BM_GeosDouglasPeucker(benchmark::State& state)
{
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (GEOSGeometry* line : inputs().geosLines) {
            GEOSGeometry* simplified = GEOSSimplify_r(geos(), line, kTolerance);
            kept += GEOSGeomGetNumPoints_r(geos(), simplified);
            GEOSGeom_destroy_r(geos(), simplified);
        }
    }
    report(state, kept);
}

// The operator's own methods on each line (rings cut in two and rejoined,
// as the store operation does).
void BM_OwnMethod(benchmark::State& state)
{
    // The method number comes from the benchmark argument, so one function serves both registered
    // methods, 12 and 13.
    const int method = static_cast<int>(state.range(0));
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const LineString* line : inputs().lines) {
            LineString* simplified =
                LineSimplifyMethods::simplifyLineExt(line, kTolerance, method, true, false, 1e-9, -1, 0.0);
            // A line without a result counts as 0 kept vertices. The release is timed along with
            // the simplification, as in the GEOS loops.
            if (simplified != nullptr)
                kept += static_cast<long>(simplified->getPointsCount());
            GeometryFactory::destoryGeometry(simplified);
        }
    }
    report(state, kept);
}

// The iteration count is fixed at 3 for all of these, in place of letting the library choose it
// from the running time. For the store benchmark this also limits a run to three output
// shapefiles.
BENCHMARK(BM_Mission6Method3Store)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OwnMethod)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosDouglasPeucker)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
