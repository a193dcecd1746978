// The polygon repair family over the Liechtenstein buildings:
// - the nearest points of two rings over every pair of buildings within
//   5 m of each other (not touching), the pairs tiled to over 100,000,
//   each ring densified at 5 m beforehand as the pair matching does,
//   beside GEOSNearestPoints and GEOSDistance on the same pairs of
//   (undensified) rings; target at most 2 times GEOS. Counter: the largest
//   difference of the two distances, which stays within the densify step;
// - the outline repair with the U, V and acute corner steps on, shapefile
//   to shapefile, beside OGR reading the same buildings, simplifying each
//   with GEOSSimplify (1 m) and writing them; target at most 3 times GEOS.

#include <CartoOps/polygonrepair/DoubleLinearRingDistance.h>
#include <CartoOps/polygonrepair/PolygonRepair.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// One value used in three places: the search for close buildings, the step used to densify the
// rings, and the buffer given to DoubleLinearRingDistance. Changing it moves all three together,
// so the pairs picked stay matched to the distance the operator looks for.
constexpr double kRepairBenchBuffer = 5.0;
constexpr std::size_t kRepairBenchPairs = 100000;
constexpr int kRepairBenchTiles = 8;

using RepairBenchRing = std::unique_ptr<Vel::Geometries::LineString, Vel::Geometries::GeometryDestroyer>;

std::string repairBenchScratch()
{
    return BenchScratch::scratchFolder("polygonrepair-bench");
}

using RepairBenchCoords = std::vector<std::pair<double, double>>;

// The pairs of building outlines, tiled: each side's vertices.
struct RepairBenchPairs {
    std::vector<std::pair<RepairBenchCoords, RepairBenchCoords>> rings;
};

// Copies the outer ring's vertices, closing point included, and adds dx to each x. Holes are left
// out. The ring and its coordinate sequence belong to the polygon, so neither is freed here. If
// GEOS gives no ring or no size, the result is empty.
RepairBenchCoords repairBenchExterior(GEOSContextHandle_t h, const GEOSGeometry* polygon, double dx)
{
    RepairBenchCoords coords;
    const GEOSGeometry* ring = GEOSGetExteriorRing_r(h, polygon);
    const GEOSCoordSequence* sequence = ring != nullptr ? GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    unsigned int size = 0;
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(h, sequence, &size) == 0)
        return coords;
    for (unsigned int k = 0; k < size; ++k) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, sequence, k, &x, &y);
        coords.push_back({x + dx, y});
    }
    return coords;
}

// Both ring benchmarks read this one list, built on the first call and kept until the program
// ends, so pair p is the same pair in each of them. It holds plain coordinates rather than GEOS
// geometries because the GEOS context used to build it is finished before the function returns.
const RepairBenchPairs& repairBenchPairs()
{
    static RepairBenchPairs pairs = [] {
        RepairBenchPairs made;
        GDALAllRegister();
        const std::string path = BenchTiles::tiledShapefile(repairBenchScratch(), "buildings", 1);
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> buildings = BenchOgrGeos::readGeometries(h, path);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The index is stored as i + 1 so that building 0 does not become a null item pointer; the
        // query callback takes the 1 off again. Anything that is not a simple polygon stays out of
        // the tree, and the loop below skips it as well.
        for (std::size_t i = 0; i < buildings.size(); ++i)
            if (GEOSGeomTypeId_r(h, buildings[i]) == GEOS_POLYGON)
                GEOSSTRtree_insert_r(h, tree, buildings[i], reinterpret_cast<void*>(i + 1));
        std::vector<std::pair<std::size_t, std::size_t>> near;
        for (std::size_t i = 0; i < buildings.size(); ++i) {
            if (GEOSGeomTypeId_r(h, buildings[i]) != GEOS_POLYGON)
                continue;
            // The tree compares bounding boxes, so what counts is the box of this window: the
            // building's own box grown by 5 m on each side. A building within 5 m must have a box
            // that meets it, so the query can return too many candidates but does not lose a close
            // one.
            GEOSGeometry* window = GEOSBuffer_r(h, GEOSEnvelope_r(h, buildings[i]), kRepairBenchBuffer, 1);
            struct Found {
                std::vector<std::size_t> ids;
            } found;
            GEOSSTRtree_query_r(
                h, tree, window,
                [](void* item, void* data) {
                    static_cast<Found*>(data)->ids.push_back(reinterpret_cast<std::size_t>(item) - 1);
                },
                &found);
            // Sorting removes the tree's own visiting order, so the list of pairs comes out
            // ordered by i and then by j.
            std::sort(found.ids.begin(), found.ids.end());
            for (std::size_t j : found.ids) {
                double distance = 0;
                // j > i keeps each pair once and drops the building itself, which its own window
                // also finds. distance > 0 drops buildings that touch or overlap. The distance is
                // between whole polygons, holes included, while the pairs keep the outer rings.
                if (j > i && GEOSDistance_r(h, buildings[i], buildings[j], &distance) == 1 && distance > 0 &&
                    distance <= kRepairBenchBuffer)
                    near.push_back({i, j});
            }
            GEOSGeom_destroy_r(h, window);
        }
        double width = BenchTiles::liechtensteinWidth("buildings");
        // Whole tiles are added until the target is reached, so the total is a multiple of
        // near.size(). With 3,000 close pairs, 33 tiles give 99,000, one more tile is added and
        // the list ends at 102,000. Both rings of a pair get the same shift, which keeps their
        // distance up to rounding. The test for an empty list prevents an endless loop when no
        // pair was found.
        for (int tile = 0; !near.empty() && made.rings.size() < kRepairBenchPairs; ++tile)
            for (const auto& pair : near)
                made.rings.push_back({repairBenchExterior(h, buildings[pair.first], tile * width),
                    repairBenchExterior(h, buildings[pair.second], tile * width)});
        // The tree only refers to the buildings, so it goes first, then the buildings, and the
        // context last because the other calls need it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* building : buildings)
            GEOSGeom_destroy_r(h, building);
        GEOS_finish_r(h);
        return made;
    }();
    return pairs;
}

// Builds a ring and a densified version of it, each owned by its unique_ptr. When the densifying
// returns null, the plain ring is handed back instead. The std::move on both branches is needed: a
// conditional between two named unique_ptrs would try to copy one, which does not compile.
RepairBenchRing repairBenchDenseRing(const RepairBenchCoords& coords)
{
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
    for (const auto& xy : coords)
        points.push_back(Vel::Geometries::Point(xy.first, xy.second));
    RepairBenchRing ring(Vel::Geometries::GeometryFactory::createLinearRing(points));
    RepairBenchRing dense(Vel::Algorithm::GeometryAlgorithm::densityLineString(ring.get(), kRepairBenchBuffer, 1.2, 2));
    return dense != nullptr ? std::move(dense) : std::move(ring);
}

// The linear ring takes over the coordinate sequence, so only the ring has to be destroyed, by the
// caller. GEOS wants a closed ring here; the coordinates meet that because they were copied from
// an existing ring with its last point.
GEOSGeometry* repairBenchGeosRing(GEOSContextHandle_t h, const RepairBenchCoords& coords)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(coords.size()), 2);
    for (std::size_t k = 0; k < coords.size(); ++k)
        GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(k), coords[k].first, coords[k].second);
    return GEOSGeom_createLinearRing_r(h, sequence);
}

// Everything that is not the operator's own work is done before the timed loop: the rings are
// densified and the GEOS distances of the plain rings are computed. rings and geosDistances run
// parallel to pairs.rings, so index p must mean the same pair in all three.
void BM_DoubleLinearRingDistance(benchmark::State& state)
{
    const RepairBenchPairs& pairs = repairBenchPairs();
    std::vector<std::pair<RepairBenchRing, RepairBenchRing>> rings;
    for (const auto& pair : pairs.rings)
        rings.push_back({repairBenchDenseRing(pair.first), repairBenchDenseRing(pair.second)});
    // The GEOS distances, to compare.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<double> geosDistances;
    for (const auto& pair : pairs.rings) {
        GEOSGeometry* a = repairBenchGeosRing(h, pair.first);
        GEOSGeometry* b = repairBenchGeosRing(h, pair.second);
        // The start value of -1 cannot be mistaken for a real distance if GEOS does not fill it
        // in.
        double distance = -1;
        GEOSDistance_r(h, a, b, &distance);
        geosDistances.push_back(distance);
        GEOSGeom_destroy_r(h, a);
        GEOSGeom_destroy_r(h, b);
    }
    GEOS_finish_r(h);
    double found = 0, largestDifference = 0;
    Vel::CartoKernel::DoubleLinearRingDistance distance;
    // One operator object serves all pairs, with reset() called before each new pair of rings. It
    // gets bare pointers; the rings stay owned by the vector, which is declared earlier and so
    // outlives the operator.
    distance.setBufferDis(kRepairBenchBuffer);
    for (auto _ : state) {
        // Zeroed in each iteration, so the counters describe one pass over the pairs and not the
        // sum of three.
        found = 0;
        largestDifference = 0;
        for (std::size_t p = 0; p < rings.size(); ++p) {
            distance.reset();
            distance.setLinearRingA(rings[p].first.get());
            distance.setLinearRingB(rings[p].second.get());
            Vel::Geometries::Point a, b;
            std::uint64_t indexA = 0, indexB = 0;
            // A pair for which process() returns false is left out of both the count and the
            // largest difference, so found can be lower than the pairs counter.
            if (!distance.process(a, b, indexA, indexB))
                continue;
            ++found;
            largestDifference = std::max(
                largestDifference, std::fabs(Vel::Geometries::Point::Distance(a, b, true) - geosDistances[p]));
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["pairs"] = static_cast<double>(rings.size());
    state.counters["found"] = found;
    state.counters["largestDifference"] = largestDifference;
}

// Each pair costs two GEOS calls, one for the points and one for the distance, because the
// operator beside it also yields the points from which the distance is taken. The rings are built
// before the loop, so only the two calls and the freeing of the returned sequence are timed.
void BM_GeosNearestPointsAndDistance(benchmark::State& state)
{
    const RepairBenchPairs& pairs = repairBenchPairs();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<std::pair<GEOSGeometry*, GEOSGeometry*>> rings;
    for (const auto& pair : pairs.rings)
        rings.push_back({repairBenchGeosRing(h, pair.first), repairBenchGeosRing(h, pair.second)});
    double found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& pair : rings) {
            GEOSCoordSequence* nearest = GEOSNearestPoints_r(h, pair.first, pair.second);
            double distance = 0;
            // The distance is asked for only when the nearest points were found, and a pair counts
            // only when both calls succeed.
            if (nearest != nullptr && GEOSDistance_r(h, pair.first, pair.second, &distance) == 1)
                ++found;
            if (nearest != nullptr)
                GEOSCoordSeq_destroy_r(h, nearest);
        }
        benchmark::DoNotOptimize(found);
    }
    for (auto& pair : rings) {
        GEOSGeom_destroy_r(h, pair.first);
        GEOSGeom_destroy_r(h, pair.second);
    }
    GEOS_finish_r(h);
    state.counters["pairs"] = static_cast<double>(rings.size());
    state.counters["found"] = found;
}

// Shared by the two repair benchmarks, which both call it before their timed loop, so they read
// the same eight tiles and the tiling is not part of their times.
std::string repairBenchBuildings()
{
    GDALAllRegister();
    return BenchTiles::tiledShapefile(
        repairBenchScratch(), "buildings", kRepairBenchTiles, BenchTiles::liechtensteinWidth("buildings"));
}

// An iteration covers the full path from opening the store to releasing it, including the query
// that counts the output. A store that cannot be opened or created ends the program, so no time is
// reported for a run that did no work.
void BM_PolygonRepairBendsAndAcute(benchmark::State& state)
{
    const std::string path = repairBenchBuildings();
    double written = 0;
    for (auto _ : state) {
        DataStore* buildings = BenchShapefiles::openStore(path);
        DataStore* result = BenchShapefiles::createLike(buildings, repairBenchScratch() + "/repaired.shp");
        if (buildings == nullptr || result == nullptr)
            std::abort();
        {
            // The inner block ends the repair object's life before the result is counted and
            // before the two stores it was given are released.
            Vel::CartoKernel::PolygonRepair repair;
            repair.setUSunkunLimitArea(20);
            repair.setUConvaxLimitArea(20);
            repair.setVSunkunLimitArea(20);
            repair.setVConvaxLimitArea(20);
            repair.setAcuteAngleLimit(0.5);
            repair.setAcuteCutLenLimit(1);
            repair.setSourcePolygonDataStore(buildings);
            repair.outPutToDstPolygonDataStore(result);
        }
        written = static_cast<double>(
            result->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
        BenchShapefiles::release(result);
        BenchShapefiles::release(buildings);
    }
    state.counters["written"] = written;
}

// The baseline does the same round trip with OGR and GEOS: open, read, convert, simplify, convert
// back and write. Opening and closing both datasets lies inside the loop, as it does for the
// repair.
void BM_GeosSimplifyPass(benchmark::State& state)
{
    const std::string path = repairBenchBuildings();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        const std::string outPath = repairBenchScratch() + "/simplified.shp";
        BenchShapefiles::removeShapefile(outPath);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), outPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = BenchOgrGeos::createLayerLike(
            out, "simplified", OGR_L_GetGeomType(layer), layer, OGR_L_GetSpatialRef(layer));
        // One byte buffer is passed to each conversion of the pass, which lets its memory be used
        // again from feature to feature.
        std::vector<unsigned char> wkb;
        written = 0;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                GEOSGeometry* read = BenchOgrGeos::fromOgr(h, geometry, wkb);
                GEOSGeometry* simplified = read != nullptr ? GEOSSimplify_r(h, read, 1.0) : nullptr;
                OGRGeometryH back = simplified != nullptr ? BenchOgrGeos::toOgr(h, simplified) : nullptr;
                if (back != nullptr) {
                    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
                    // SetFrom brings the attributes and the old geometry; the next call replaces
                    // that geometry and takes ownership of back, which is why back is not freed
                    // here. CreateFeature leaves copy with the caller, so it is destroyed in
                    // either case.
                    OGR_F_SetFrom(copy, feature, TRUE);
                    OGR_F_SetGeometryDirectly(copy, back);
                    if (OGR_L_CreateFeature(to, copy) == OGRERR_NONE)
                        ++written;
                    OGR_F_Destroy(copy);
                }
                if (simplified != nullptr)
                    GEOSGeom_destroy_r(h, simplified);
                if (read != nullptr)
                    GEOSGeom_destroy_r(h, read);
            }
            OGR_F_Destroy(feature);
        }
        // Closing the output writes out what the driver still holds, so it has to stay inside the
        // timed loop.
        GDALClose(out);
        GDALClose(in);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

} // namespace

// The iteration counts are fixed, because the library would otherwise choose its own number of
// repeats for each benchmark. Each operator is registered just before its baseline so that their
// results stand next to each other.
BENCHMARK(BM_DoubleLinearRingDistance)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosNearestPointsAndDistance)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonRepairBendsAndAcute)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GeosSimplifyPass)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
