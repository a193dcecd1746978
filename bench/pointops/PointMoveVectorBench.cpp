// Move vectors from building centroids to the roads within 30 m, beside
// GEOS doing the same job, on the same shapefiles in the same run,
// alternating:
//
// - Vectors_Ours: DataPointMoveVectorToLine over open stores into a new
//   shapefile made after the centroids (created and released inside the
//   timing), the vector in "dx" and "dy".
// - Vectors_Geos: the roads read with OGR into a GEOS STRtree, each
//   centroid's candidates within its 30 m box measured with
//   GEOSNearestPoints, the nearest one's vector written with OGR beside
//   the centroid's fields.
// Layers: the Liechtenstein buildings' centroids and the roads, both tiled
// 16 times with one shift so they keep meeting.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/point/DataPointMoveVectorToLine.h>
#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kVectorTiles = 16;
// Serves the GEOS run three times: as half the side of the search box, as the distance limit and,
// doubled, as the starting value of the best distance.
constexpr double kVectorEpsilon = 30.0;

BenchScratch::Folder& vectorFolder()
{
    static BenchScratch::Folder instance("movevector-bench");
    GDALAllRegister();
    return instance;
}

// One shift for both layers, read after the drivers are registered.
double vectorShift()
{
    // Called only for its side effect, the driver registration.
    vectorFolder();
    return BenchTiles::liechtensteinWidth("roads");
}

const std::string& vectorRoads()
{
    // The same shift must reach the roads and the buildings. With different ones the copies of the
    // two layers would drift apart and centroids would lose the roads near them.
    static const double shift = vectorShift();
    static const std::string path = BenchTiles::tiledShapefile(vectorFolder().path, "roads", kVectorTiles, shift);
    return path;
}

// The centroids of the tiled buildings as a point shapefile, made once.
const std::string& vectorCentroids()
{
    // Stays empty until the shapefile is complete, so a later call returns the path at once and
    // the centroids are made outside the timing.
    static std::string made;
    if (!made.empty())
        return made;
    const double shift = vectorShift();
    const std::string tiled = BenchTiles::tiledShapefile(vectorFolder().path, "buildings", kVectorTiles, shift);
    const std::string path = vectorFolder().path + "/centroids.shp";
    GDALDatasetH in = GDALOpenEx(tiled.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH out =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (in == nullptr || out == nullptr)
        std::abort();
    OGRLayerH layer = GDALDatasetGetLayer(in, 0);
    OGRLayerH outLayer = GDALDatasetCreateLayer(out, "centroids", OGR_L_GetSpatialRef(layer), wkbPoint, nullptr);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
        OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        OGRGeometryH centroid = OGR_G_CreateGeometry(wkbPoint);
        // A feature with no geometry, or whose centroid fails, is left out, so the point layer can
        // hold fewer features than the buildings. The unused point is still owned here and must be
        // destroyed.
        if (g == nullptr || OGR_G_Centroid(g, centroid) != OGRERR_NONE) {
            OGR_G_DestroyGeometry(centroid);
            OGR_F_Destroy(feature);
            continue;
        }
        OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
        // The order matters: SetFrom also copies the building's own geometry, which the next call
        // replaces with the centroid. SetGeometryDirectly takes ownership, so the centroid is not
        // destroyed here.
        OGR_F_SetFrom(copy, feature, TRUE);
        OGR_F_SetGeometryDirectly(copy, centroid);
        if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(copy);
        OGR_F_Destroy(feature);
    }
    // Closed before the path is handed out, so that readers find the flushed file.
    GDALClose(out);
    GDALClose(in);
    made = path;
    return made;
}

void Vectors_Ours(benchmark::State& state)
{
    const std::string centroids = vectorCentroids();
    const std::string roadsPath = vectorRoads();
    const std::string output = vectorFolder().path + "/ours.shp";
    // Opened once and shared by all iterations, so its import is not timed; released after the
    // loop, when the last operation using it is gone.
    Vel::StoreCore::DataStore* roads = Vel::OverlayOps::DataStoreImport::importDataStore(roadsPath.c_str(),
        std::filesystem::path(roadsPath).stem().c_str(), Vel::StoreCore::DatastoreType_SHP,
        Vel::StoreCore::Encoding_ASCII, false);
    if (roads == nullptr)
        std::abort();
    long written = 0;
    for (auto _ : state) {
        BenchShapefiles::CopyStores stores(centroids, output, "ours");
        Vel::CartoKernel::DataPointMoveVectorToLine op;
        op.addPointDataStore(stores.from);
        op.addLineDataStore(roads);
        op.addResPointDataStore(stores.to);
        op.setMoveDisEpsilon(kVectorEpsilon);
        op.setXMoveField("dx");
        op.setYMoveField("dy");
        if (!op.process())
            std::abort();
        written = stores.to->GetFeatureCount(true);
    }
    BenchShapefiles::release(roads);
    state.counters["points"] = static_cast<double>(written);
}

// Carries one centroid's search through the void pointer of the tree's callback. The geometry is
// borrowed, and dx and dy mean something only once best has dropped to the limit or below.
struct VectorQuery {
    GEOSContextHandle_t h;
    const GEOSGeometry* point;
    double best;
    double dx;
    double dy;
};

// Called by the tree for each road whose envelope meets the search box. It measures the real
// distance and keeps the shortest vector so far in the query.
void vectorVisit(void* item, void* data)
{
    VectorQuery& query = *static_cast<VectorQuery*>(data);
    GEOSCoordSequence* nearest = GEOSNearestPoints_r(query.h, query.point, static_cast<const GEOSGeometry*>(item));
    if (nearest == nullptr)
        return;
    double px = 0, py = 0, lx = 0, ly = 0;
    // The pair follows the argument order: entry 0 lies on the centroid, entry 1 on the road. The
    // differences below thus point from the centroid to the road; swapping the arguments would
    // turn their sign.
    GEOSCoordSeq_getXY_r(query.h, nearest, 0, &px, &py);
    GEOSCoordSeq_getXY_r(query.h, nearest, 1, &lx, &ly);
    GEOSCoordSeq_destroy_r(query.h, nearest);
    const double d = std::hypot(lx - px, ly - py);
    // The box reaches further than the limit at its corners: a road point 25 off in both x and y
    // is inside it but about 35.4 away, and is refused here. On equal distances the road visited
    // first stays.
    if (d <= kVectorEpsilon && d < query.best) {
        query.best = d;
        query.dx = lx - px;
        query.dy = ly - py;
    }
}

void Vectors_Geos(benchmark::State& state)
{
    const std::string centroids = vectorCentroids();
    const std::string roadsPath = vectorRoads();
    const std::string output = vectorFolder().path + "/geos.shp";
    GEOSContextHandle_t h = GEOS_init_r();
    long written = 0;
    long moved = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(h, roadsPath);
        // The tree holds the road pointers without owning them, so the roads must outlive it;
        // below it is destroyed first.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* road : roads)
            GEOSSTRtree_insert_r(h, tree, road, road);
        BenchShapefiles::OgrInput points(h, centroids);
        // Every iteration writes to the same path, so the previous output goes first.
        BenchShapefiles::removeShapefile(output);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = BenchOgrGeos::createLayerLike(out, "geos", wkbPoint, points.layer,
            OGR_L_GetSpatialRef(points.layer));
        BenchOgrGeos::addField(to, "dx", OFTReal, 64);
        BenchOgrGeos::addField(to, "dy", OFTReal, 64);
        const int dxField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(to), "dx");
        written = 0;
        moved = 0;
        for (size_t i = 0; i < points.features.size(); ++i) {
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, points.geometries[i], &x);
            GEOSGeomGetY_r(h, points.geometries[i], &y);
            GEOSGeometry* box = GEOSGeom_createRectangle_r(h, x - kVectorEpsilon, y - kVectorEpsilon,
                x + kVectorEpsilon, y + kVectorEpsilon);
            // Starts at 60, beyond the limit, so a best of 30 or less proves that a road was
            // found. Starting at 30 would make an empty search look like a hit, and the strict
            // comparison would refuse a road exactly 30 away.
            VectorQuery query{h, points.geometries[i], kVectorEpsilon * 2, 0, 0};
            GEOSSTRtree_query_r(h, tree, box, vectorVisit, &query);
            GEOSGeom_destroy_r(h, box);
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
            OGR_F_SetFrom(copy, points.features[i], TRUE);
            // A centroid with no road in reach is still written, with both fields unset. Hence
            // "points" counts all centroids and "moved" only those given a vector.
            if (query.best <= kVectorEpsilon) {
                OGR_F_SetFieldDouble(copy, dxField, query.dx);
                // Relies on "dy" having been added right after "dx".
                OGR_F_SetFieldDouble(copy, dxField + 1, query.dy);
                ++moved;
            }
            if (OGR_L_CreateFeature(to, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            ++written;
        }
        GDALClose(out);
        points.release(h);
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* road : roads)
            GEOSGeom_destroy_r(h, road);
    }
    // Comes last, since every geometry and tree above is destroyed through this context.
    GEOS_finish_r(h);
    state.counters["points"] = static_cast<double>(written);
    state.counters["moved"] = static_cast<double>(moved);
}

BENCHMARK(Vectors_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Vectors_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Vectors_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Vectors_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
