// The overpass flag run of CartoOps over the Liechtenstein roads tiled 73
// times (over 200,000 lines) with the points where two roads of a tile
// cross without a shared vertex, shapefile to shapefile; beside GEOS doing
// the same job (an STRtree of the lines, GEOSIntersects of each point's
// square with the candidate lines, the vertex test), in the same run.
// Target: at most 2 times the GEOS run. Counters: links found.

#include <CartoOps/roadfeature/DataOverpassRecognize.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

constexpr int kRoadFeatureBenchTiles = 73;
// Half the side of the square around each point. The GEOS side also derives its vertex tolerance
// from it, as twice this value.
constexpr double kRoadFeatureBenchWidth = 0.5;

// Prints the store's last error and aborts. Being noreturn, it lets callers use their pointers
// after the check without another branch.
[[noreturn]] void roadFeatureFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

std::string roadFeatureScratch()
{
    return BenchScratch::scratchFolder("roadfeature-bench");
}

std::string roadFeatureRoads()
{
    // The static lambda makes the tiled file on first use and both benchmarks then share it.
    // Drivers are registered here because BENCHMARK_MAIN leaves no place in main for it.
    static const std::string path = [] {
        GDALAllRegister();
        return BenchTiles::tiledShapefile(roadFeatureScratch(), "roads", kRoadFeatureBenchTiles,
                                          BenchTiles::liechtensteinWidth("roads"));
    }();
    return path;
}

// The crossings of one tile's roads, repeated on every tile, as a point
// shapefile made once.
std::string roadFeaturePoints()
{
    static const std::string path = [] {
        GDALAllRegister();
        GEOSContextHandle_t h = GEOS_init_r();
        const std::vector<GEOSGeometry*> lines =
            BenchOgrGeos::readGeometries(h, std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/roads.shp");
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The item is the line's position cast to a pointer, not an address, so the pair test
        // below can compare positions.
        for (std::size_t i = 0; i < lines.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i));
        std::vector<std::pair<double, double>> crossings;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::vector<std::size_t> candidates;
            // The tree reports lines whose envelopes meet, including the line itself. The lambda
            // captures nothing, as a C callback requires, and gets the list through the data
            // pointer.
            GEOSSTRtree_query_r(
                h, tree, lines[i],
                [](void* item, void* data) {
                    static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
                },
                &candidates);
            for (std::size_t j : candidates) {
                // j <= i drops the line itself and the second sighting of each pair. Comparing
                // with 1 also skips the value 2, which GEOS returns on an exception.
                if (j <= i || GEOSCrosses_r(h, lines[i], lines[j]) != 1)
                    continue;
                GEOSGeometry* meet = GEOSIntersection_r(h, lines[i], lines[j]);
                // A single point counts as one geometry, so the same loop serves a point and a
                // multipoint: two roads crossing twice give two entries. The parts belong to meet,
                // which is destroyed only after the loop.
                for (int k = 0; meet != nullptr && k < GEOSGetNumGeometries_r(h, meet); ++k) {
                    const GEOSGeometry* part = GEOSGetGeometryN_r(h, meet, k);
                    double x = 0.0;
                    double y = 0.0;
                    if (GEOSGeomTypeId_r(h, part) == GEOS_POINT && GEOSGeomGetX_r(h, part, &x) == 1
                        && GEOSGeomGetY_r(h, part, &y) == 1)
                        crossings.emplace_back(x, y);
                }
                if (meet != nullptr)
                    GEOSGeom_destroy_r(h, meet);
            }
        }
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(h, line);
        GEOS_finish_r(h);

        // Must be the tile width used in roadFeatureRoads, or the points would drift off the
        // roads. A crossing at x lands at x + 2 * width on tile 2.
        const double width = BenchTiles::liechtensteinWidth("roads");
        const std::string out = roadFeatureScratch() + "/overpasses.shp";
        BenchShapefiles::removeShapefile(out);
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "overpasses", nullptr, wkbPoint, nullptr);
        BenchOgrGeos::addField(layer, "ID", OFTInteger);
        // Runs on across the tiles so that each point has its own ID: three crossings on 73 tiles
        // would give 0 to 218.
        int id = 0;
        for (int tile = 0; tile < kRoadFeatureBenchTiles; ++tile) {
            for (const auto& at : crossings) {
                OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
                OGR_F_SetFieldInteger(feature, 0, id++);
                OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
                OGR_G_SetPoint_2D(point, 0, at.first + tile * width, at.second);
                // The feature takes ownership of the point here, so destroying the feature frees
                // both.
                OGR_F_SetGeometryDirectly(feature, point);
                if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                    std::abort();
                OGR_F_Destroy(feature);
            }
        }
        // Closing writes out what is still buffered, so it has to come before the path is handed
        // to a reader.
        GDALClose(dataset);
        return out;
    }();
    return path;
}

void BM_OverpassFlag(benchmark::State& state)
{
    const std::string roadsPath = roadFeatureRoads();
    const std::string pointsPath = roadFeaturePoints();
    double links = 0;
    for (auto _ : state) {
        // Copying the roads and opening the three stores stay off the clock; timing resumes just
        // before the operator is made.
        state.PauseTiming();
        // The flag run writes keys into the lines: a fresh copy each time.
        const std::string work = roadFeatureScratch() + "/flagRoads.shp";
        BenchShapefiles::removeShapefile(work);
        // A copy of zero features is treated as a failure too, since a run over no roads would
        // measure nothing.
        if (BenchOgrGeos::copyShapefile(roadsPath, work, "flagRoads") <= 0)
            roadFeatureFail("copying the roads");
        DataStore* roads = dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, work.c_str(), true, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
        DataStore* points = BenchShapefiles::openStore(pointsPath);
        const std::string outPath = roadFeatureScratch() + "/flagged.shp";
        // Stays null when the points did not open, so the one check below covers the points as
        // well as the result. A failed cast of the roads also ends there.
        DataStore* result = points != nullptr ? BenchShapefiles::createLike(points, outPath) : nullptr;
        if (roads == nullptr || result == nullptr)
            roadFeatureFail("opening the stores");
        state.ResumeTiming();
        {
            // The inner scope destroys the operator before the stores it was given are released.
            Vel::CartoKernel::DataOverpassRecognize op;
            op.addSrcLineDataStore(roads);
            op.addPointDataStore(points);
            op.setResPointDataStore(result);
            op.setFlagField("OVERPASS");
            op.setBufferWidth(kRoadFeatureBenchWidth);
            if (!op.process())
                roadFeatureFail("the flag run");
            // The pointers are taken back from the operator while it still lives, so the stores
            // queried and released below are the ones it holds after the run.
            roads = op.getSrcLineDataStores()[0];
            result = op.getResPointDataStore();
        }
        links = static_cast<double>(
            result->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
        BenchShapefiles::release(result);
        BenchShapefiles::release(points);
        BenchShapefiles::release(roads);
    }
    state.counters["links"] = links;
}

// State for the C callback of the tree query. square, x and y change with each point, while links
// adds up over all of them.
struct RoadFeatureGeosQuery {
    GEOSContextHandle_t h;
    const GEOSGeometry* square;
    double x;
    double y;
    long links;
};

// Tests a box, not a circle, of 2 * 0.5 = 1 m each way: a vertex off by (0.9, 0.9) is near, one
// off by (1.1, 0) is not. A geometry without a coordinate sequence of its own, such as a
// multiline, gives false.
bool roadFeatureGeosNearVertex(GEOSContextHandle_t h, const GEOSGeometry* line, double x, double y)
{
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, line);
    unsigned int size = 0;
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(h, sequence, &size) != 1)
        return false;
    for (unsigned int i = 0; i < size; ++i) {
        double vx = 0.0;
        double vy = 0.0;
        GEOSCoordSeq_getXY_r(h, sequence, i, &vx, &vy);
        if (std::fabs(vx - x) <= 2 * kRoadFeatureBenchWidth && std::fabs(vy - y) <= 2 * kRoadFeatureBenchWidth)
            return true;
    }
    return false;
}

// Does the whole job within the timed loop, from reading both shapefiles to freeing the
// geometries. Only making the input files, on first use, lies before it.
void BM_GeosOverpassFlag(benchmark::State& state)
{
    const std::string roadsPath = roadFeatureRoads();
    const std::string pointsPath = roadFeaturePoints();
    double links = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        const std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, roadsPath);
        const std::vector<GEOSGeometry*> points = BenchOgrGeos::readGeometries(h, pointsPath);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // Here the item is the geometry itself, since the callback needs the line and no pair
        // order.
        for (GEOSGeometry* line : lines)
            GEOSSTRtree_insert_r(h, tree, line, line);
        RoadFeatureGeosQuery query{h, nullptr, 0.0, 0.0, 0};
        for (GEOSGeometry* point : points) {
            GEOSGeomGetX_r(h, point, &query.x);
            GEOSGeomGetY_r(h, point, &query.y);
            // For a point, the square cap style yields an axis-parallel square reaching 0.5 m each
            // way, so its side is 1 m; the 16 segments and the join style play no part.
            GEOSGeometry* square =
                GEOSBufferWithStyle_r(h, point, kRoadFeatureBenchWidth, 16, GEOSBUF_CAP_SQUARE, GEOSBUF_JOIN_ROUND, 0.0);
            query.square = square;
            GEOSSTRtree_query_r(
                h, tree, square,
                [](void* item, void* data) {
                    RoadFeatureGeosQuery& q = *static_cast<RoadFeatureGeosQuery*>(data);
                    const auto* line = static_cast<const GEOSGeometry*>(item);
                    // The envelope hit is confirmed exactly first, so vertices are walked only for
                    // lines that really meet the square. A crossing of two roads with no vertex
                    // near adds two links, one per road.
                    if (GEOSIntersects_r(q.h, line, q.square) == 1 && !roadFeatureGeosNearVertex(q.h, line, q.x, q.y))
                        ++q.links;
                },
                &query);
            GEOSGeom_destroy_r(h, square);
        }
        links = static_cast<double>(query.links);
        // The tree holds pointers to the lines, so it goes first, and the context goes last
        // because each destroy call needs it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(h, g);
        for (GEOSGeometry* g : points)
            GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
    }
    state.counters["links"] = links;
}

} // namespace

BENCHMARK(BM_GeosOverpassFlag)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OverpassFlag)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
