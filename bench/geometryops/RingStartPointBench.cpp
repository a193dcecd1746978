// Rings restarted at the vertex nearest a point beside GEOS and OGR doing
// the same job, on the same shapefiles in the same run, alternating:
//
// - RingStart_Ours: ChangeLinearRingStartPoint store to store, width 1 m:
//   the source and point layers opened, the destination made after the
//   source, every ring turned and every feature written, all released.
// - RingStart_Geos: the points read with OGR into a GEOS STRtree; every
//   polygon read into GEOS, each ring given the first point within 1 m of
//   it and rebuilt from its vertex nearest that point within 1 m, written
//   back through OGR into a new shapefile.
// Layers: Liechtenstein's land use tiled 16 times (2,880 polygons) and one
// point 0.5 m east of the middle vertex of every ring.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/geometry/ChangeLinearRingStartPoint.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The 2,880 polygons of the tiled layer come from 180 in each of the 16 copies.
constexpr int kRingTiles = 16;
// Shared by both benchmarks, as the buffer width of one and the search distance of the other. It
// must stay above the 0.5 by which ringPoints shifts its points, or they would no longer reach the
// vertices they were made from.
constexpr double kRingWidth = 1.0;

// The paths of both input layers are built through this call, so the GDAL drivers are registered
// before any layer is opened or created. Registering again on later calls has no further effect.
BenchScratch::Folder& ringFolder()
{
    static BenchScratch::Folder instance("ringstart-bench");
    GDALAllRegister();
    return instance;
}

// The tiled file is made once, at the first call, and the same path serves ringPoints and both
// benchmarks.
const std::string& ringSource()
{
    static const std::string path = BenchTiles::tiledShapefile(ringFolder().path, "landuse", kRingTiles);
    return path;
}

// One point 0.5 m east of the middle vertex of every ring of the source.
const std::string& ringPoints()
{
    static const std::string path = [] {
        const std::string out = ringFolder().path + "/points.shp";
        GDALDatasetH in = GDALOpenEx(ringSource().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        GDALDatasetH target =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        // Takes over the spatial reference of the source, so points and rings share one coordinate
        // system.
        OGRLayerH to = GDALDatasetCreateLayer(target, "points", OGR_L_GetSpatialRef(from), wkbPoint, nullptr);
        BenchOgrGeos::addField(to, "id", OFTInteger);
        const auto addPoint = [&](OGRGeometryH ring) {
            // The count includes the closing vertex. A square ring has 5 points, so the middle is
            // index 2, the corner opposite the start, and the ring really has to turn.
            const int middle = OGR_G_GetPointCount(ring) / 2;
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(to));
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, OGR_G_GetX(ring, middle) + 0.5, OGR_G_GetY(ring, middle));
            OGR_F_SetGeometryDirectly(feature, point);
            // A lost point would leave a ring with nothing to turn to and make the work smaller,
            // so the run stops instead.
            if (OGR_L_CreateFeature(to, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        };
        OGR_L_ResetReading(from);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(from)) {
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            // A null geometry gives zero polygons and so adds no points, a multipolygon gives its
            // members and a plain polygon counts as one.
            const bool multi = geometry != nullptr && wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiPolygon;
            const int polygons = geometry == nullptr ? 0 : multi ? OGR_G_GetGeometryCount(geometry) : 1;
            for (int p = 0; p < polygons; ++p) {
                // Polygon and rings are borrowed from the feature, which frees them when it is
                // destroyed after the loop. The children of an OGR polygon are its rings, the
                // exterior one first, so holes get a point too.
                OGRGeometryH polygon = multi ? OGR_G_GetGeometryRef(geometry, p) : geometry;
                for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r)
                    addPoint(OGR_G_GetGeometryRef(polygon, r));
            }
            OGR_F_Destroy(feature);
        }
        // Closing writes the points out, so the returned path names a finished file.
        GDALClose(target);
        GDALClose(in);
        return out;
    }();
    return path;
}

void RingStart_Ours(benchmark::State& state)
{
    using Vel::OverlayOps::DataStoreImport;
    // Asking for both paths here builds the input files before the timed loop starts.
    const std::string source = ringSource();
    const std::string points = ringPoints();
    const std::string target = ringFolder().path + "/ours.shp";
    long features = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A shapefile is a set of sibling files, and each one left by the previous iteration is
        // removed with the clock stopped. Removing a file that does not exist is no error, so the
        // first iteration passes as well.
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::remove(ringFolder().path + "/ours" + ext);
        state.ResumeTiming();
        Vel::StoreCore::DataStore* in = DataStoreImport::importDataStore(source.c_str(), "landuse",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false);
        Vel::StoreCore::DataStore* near = DataStoreImport::importDataStore(points.c_str(), "points",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false);
        // The source store serves as the model for the destination, so it has to be opened first.
        Vel::StoreCore::DataStore* out = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            in, target.c_str(), "ours", Vel::StoreCore::DatastoreType_SHP, true, false, nullptr);
        if (in == nullptr || near == nullptr || out == nullptr)
            std::abort();
        // A new object for each iteration; the three stores and the width are set before process
        // runs.
        Vel::CartoKernel::ChangeLinearRingStartPoint change;
        change.addSrsDataStore(in);
        change.addPointDataStore(near);
        change.addDstDataStore(out);
        change.setBufferWidth(kRingWidth);
        if (!change.process())
            std::abort();
        features = out->GetFeatureCount(true);
        // Released in the reverse order of opening, and inside the timed part, so the cost of
        // finishing the output is counted.
        DataStoreImport::releaseDataStoreAndConnection(out, true);
        DataStoreImport::releaseDataStoreAndConnection(near, true);
        DataStoreImport::releaseDataStoreAndConnection(in, true);
    }
    state.counters["features"] = static_cast<double>(features);
}

// Carries the state of one tree query through the callback's void pointer. The ring and the found
// point are borrowed, and a null found also means that no point has been accepted yet.
struct RingGeosQuery {
    GEOSContextHandle_t h;
    const GEOSGeometry* ring;
    const GEOSGeometry* found;
};

// The ring rebuilt from its vertex nearest the point within the width (the
// first of equals); null when no vertex is that near.
GEOSGeometry* ringRestarted(GEOSContextHandle_t h, const GEOSGeometry* ring, double px, double py)
{
    // The sequence belongs to the ring and is not freed here.
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    // The smallest closed ring is a triangle with its first vertex repeated, which makes four
    // points.
    if (size < 4)
        return nullptr;
    std::vector<double> xs(size), ys(size);
    for (unsigned int i = 0; i < size; ++i)
        GEOSCoordSeq_getXY_r(h, sequence, i, &xs[i], &ys[i]);
    // An index of size lies past the last vertex and stands for none found.
    unsigned int best = size;
    double bestDistance = 0.0;
    // Stops before the last vertex, which only repeats the first.
    for (unsigned int i = 0; i + 1 < size; ++i) {
        // The width is tested on each axis by itself, so a vertex 0.9 away in both x and y passes
        // although its distance is about 1.27. Vertices outside that square are dropped before the
        // distance is computed.
        if (std::fabs(xs[i] - px) > kRingWidth || std::fabs(ys[i] - py) > kRingWidth)
            continue;
        const double d = std::hypot(xs[i] - px, ys[i] - py);
        // The strict comparison keeps the earlier of two equally near vertices.
        if (best == size || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best == size)
        return nullptr;
    GEOSCoordSequence* turned = GEOSCoordSeq_create_r(h, size, 2);
    // The closing vertex is left out of the rotation and added again at the end. With 5 points and
    // best 2, open is 4 and the order becomes 2, 3, 0, 1 and then 2 once more; the ring's
    // direction is unchanged.
    const unsigned int open = size - 1;
    for (unsigned int k = 0; k < open; ++k)
        GEOSCoordSeq_setXY_r(h, turned, k, xs[(best + k) % open], ys[(best + k) % open]);
    GEOSCoordSeq_setXY_r(h, turned, open, xs[best], ys[best]);
    // The new ring takes ownership of the sequence.
    return GEOSGeom_createLinearRing_r(h, turned);
}

// The ring as it is or restarted at the first point of the tree within the
// width of it.
GEOSGeometry* ringTurned(GEOSContextHandle_t h, GEOSSTRtree* tree, const GEOSGeometry* ring)
{
    GEOSGeometry* window = GEOSBuffer_r(h, GEOSEnvelope_r(h, ring), kRingWidth, 1);
    RingGeosQuery query{h, ring, nullptr};
    // The tree offers points whose boxes meet the window, and the callback checks the true
    // distance to the ring. The query cannot be stopped early, so once a point is found the later
    // ones are passed over.
    GEOSSTRtree_query_r(
        h, tree, window,
        [](void* item, void* data) {
            RingGeosQuery& q = *static_cast<RingGeosQuery*>(data);
            double distance = 0.0;
            // The first point accepted is the first one the tree visits, not the nearest. The
            // distance is to the ring's line, so a point may qualify from inside or outside and
            // yet have no vertex near it.
            if (q.found == nullptr && GEOSDistance_r(q.h, q.ring, static_cast<GEOSGeometry*>(item), &distance) == 1
                && distance <= kRingWidth)
                q.found = static_cast<GEOSGeometry*>(item);
        },
        &query);
    GEOSGeom_destroy_r(h, window);
    GEOSGeometry* turned = nullptr;
    if (query.found != nullptr) {
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, query.found, &x);
        GEOSGeomGetY_r(h, query.found, &y);
        turned = ringRestarted(h, ring, x, y);
    }
    // The caller gets a new geometry in either case, because the polygon built from it takes
    // ownership and the source ring still belongs to its parent.
    return turned != nullptr ? turned : GEOSGeom_clone_r(h, ring);
}

// Treats the shell and each hole separately, so each may restart at a different point or stay as
// it is.
GEOSGeometry* polygonTurned(GEOSContextHandle_t h, GEOSSTRtree* tree, const GEOSGeometry* polygon)
{
    GEOSGeometry* shell = ringTurned(h, tree, GEOSGetExteriorRing_r(h, polygon));
    std::vector<GEOSGeometry*> holes;
    for (int i = 0; i < GEOSGetNumInteriorRings_r(h, polygon); ++i)
        holes.push_back(ringTurned(h, tree, GEOSGetInteriorRingN_r(h, polygon, i)));
    // The polygon takes over the shell and the hole geometries; the array of pointers remains with
    // the vector.
    return GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size()));
}

void RingStart_Geos(benchmark::State& state)
{
    const std::string source = ringSource();
    const std::string points = ringPoints();
    const std::string target = ringFolder().path + "/geos.shp";
    long features = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::remove(ringFolder().path + "/geos" + ext);
        state.ResumeTiming();
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> near = BenchOgrGeos::readGeometries(h, points);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The tree holds pointers only, so the points are kept until it has been destroyed.
        for (GEOSGeometry* point : near)
            GEOSSTRtree_insert_r(h, tree, point, point);
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        // Two parallel lists: entry i of geometries is the shape of feature i in read.
        std::vector<OGRFeatureH> read;
        std::vector<GEOSGeometry*> geometries;
        BenchOgrGeos::readFeatures(h, from, read, geometries);
        for (std::size_t i = 0; i < read.size(); ++i) {
            GEOSGeometry* turned = nullptr;
            // Whatever is not a plain polygon is taken apart as a collection of polygons and put
            // together again as a multipolygon, so the source must hold nothing but these two
            // kinds.
            if (GEOSGeomTypeId_r(h, geometries[i]) == GEOS_POLYGON) {
                turned = polygonTurned(h, tree, geometries[i]);
            } else {
                std::vector<GEOSGeometry*> parts;
                for (int p = 0; p < GEOSGetNumGeometries_r(h, geometries[i]); ++p)
                    parts.push_back(polygonTurned(h, tree, GEOSGetGeometryN_r(h, geometries[i], p)));
                turned = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(),
                    static_cast<unsigned>(parts.size()));
            }
            // The feature takes ownership of the OGR geometry and replaces its old one with it,
            // while both GEOS geometries are freed here.
            OGR_F_SetGeometryDirectly(read[i], BenchOgrGeos::toOgr(h, turned));
            GEOSGeom_destroy_r(h, turned);
            GEOSGeom_destroy_r(h, geometries[i]);
        }
        // The source layer is passed as the model for the output, so its dataset is closed only
        // after this call.
        features = BenchOgrGeos::writeFeaturesLike(read, from, target, "geos");
        GDALClose(in);
        // Tree, then points, then context: each one is used by what is destroyed before it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* point : near)
            GEOSGeom_destroy_r(h, point);
        GEOS_finish_r(h);
    }
    state.counters["features"] = static_cast<double>(features);
}

// Each benchmark is registered twice and appears twice in the report. The first to run also builds
// the input files, but before its loop and so outside its time.
BENCHMARK(RingStart_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RingStart_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RingStart_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RingStart_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
