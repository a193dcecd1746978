// The seam round trip of the Czech cadastral parcels cut by a 4 x 4 grid
// into one layer per cell: the topology of the pieces built and the seam
// split run with the grid lines (buffered by 1 cm) as boundary zone, beside
// two GEOS peers: unary union of the pieces of each parcel (it knows which
// pieces belong together, which the seam split does not), and the same job
// done from the geometry alone as the seam split does it: the boundaries of
// all pieces noded by unary union, the noded edges lying in the seam zone
// dropped, the rest polygonized. The GEOS inputs are converted before the
// timing. Counters: the polygons of the result, their area in m², the part
// of our time spent building the topology and the part spent in the seam
// split itself (preProcess and postProcess). One iteration each.

#include <CartoKernel/split/BoundarySplitSeam.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Polygon.h>

#include "split/GriddedParcels.h"

#include "../common/GeosWkb.h"
#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <map>
#include <vector>

namespace {

using namespace Vel;

constexpr int kCells = 4;
constexpr double kSeamWidth = 0.01;

const SplitTest::GriddedParcels& grid()
{
    static SplitTest::GriddedParcels made = SplitTest::griddedParcels(kCells, kSeamWidth);
    return made;
}

void BM_BoundarySplitSeam(benchmark::State& state)
{
    const SplitTest::GriddedParcels& data = grid();
    std::size_t polygons = 0;
    double area = 0;
    double buildSeconds = 0;
    double seamSeconds = 0;
    double hash = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Algorithm::Topology* topology = Algorithm::Topology::createTopology();
        topology->beginBuildInput();
        for (const SplitTest::GridPiece& piece : data.pieces)
            SplitTest::addPolygons(*topology, piece.geometry.get(), piece.id, piece.layer);
        topology->endBuildInput();
        topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
        const auto built = std::chrono::steady_clock::now();
        buildSeconds = std::chrono::duration<double>(built - start).count();
        CartoKernel::BoundarySplitSeam seam;
        seam.setTopology(topology);
        seam.setBoudaryBuffer(data.zone.get());
        CartoKernel::BoundarySplitSeam::ArcList pulled;
        seam.preProcess(pulled);
        seam.postProcess();
        seamSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
        polygons = 0;
        area = 0;
        for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
            const double faceArea = face->getPolygonWithIsland()->getAera();
            if (faceArea > 0) {
                ++polygons;
                area += faceArea;
            }
        }
        state.PauseTiming();
        hash = BenchRoads::topologyHash(*topology);
        state.ResumeTiming();
        Algorithm::Topology::destroyTopology(topology);
    }
    state.counters["hash"] = hash;
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["m2"] = area;
    state.counters["build_ms"] = buildSeconds * 1e3;
    state.counters["seam_ms"] = seamSeconds * 1e3;
}

GEOSGeometry* toGeos(GEOSContextHandle_t h, const Geometries::Geometry* geometry)
{
    return BenchGeos::fromWkb(h, geometry);
}

// A collection of copies of the geometries, for an operation that takes its
// input over.
GEOSGeometry* collectionOfCopies(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& members)
{
    std::vector<GEOSGeometry*> copies;
    for (GEOSGeometry* g : members)
        copies.push_back(GEOSGeom_clone_r(h, g));
    return GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, copies.data(),
                                       static_cast<unsigned>(copies.size()));
}

// Counts the members of a GEOS result that have an area, and adds it up.
void addFaces(GEOSContextHandle_t h, const GEOSGeometry* result, std::size_t& polygons, double& area)
{
    for (int i = 0; i < GEOSGetNumGeometries_r(h, result); ++i) {
        double faceArea = 0;
        GEOSArea_r(h, GEOSGetGeometryN_r(h, result, i), &faceArea);
        if (faceArea > 0) {
            ++polygons;
            area += faceArea;
        }
    }
}

void BM_GeosUnionPerParcel(benchmark::State& state)
{
    const SplitTest::GriddedParcels& data = grid();
    GEOSContextHandle_t h = GEOS_init_r();
    std::map<int, std::vector<GEOSGeometry*>> pieces;
    for (const SplitTest::GridPiece& piece : data.pieces)
        pieces[piece.id].push_back(toGeos(h, piece.geometry.get()));
    std::size_t polygons = 0;
    double area = 0;
    for (auto _ : state) {
        polygons = 0;
        area = 0;
        for (auto& entry : pieces) {
            GEOSGeometry* all = collectionOfCopies(h, entry.second);
            GEOSGeometry* joined = GEOSUnaryUnion_r(h, all);
            addFaces(h, joined, polygons, area);
            GEOSGeom_destroy_r(h, joined);
            GEOSGeom_destroy_r(h, all);
        }
    }
    for (auto& entry : pieces)
        for (GEOSGeometry* g : entry.second)
            GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["m2"] = area;
}

void BM_GeosNodeDropPolygonize(benchmark::State& state)
{
    const SplitTest::GriddedParcels& data = grid();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> boundaries;
    for (const SplitTest::GridPiece& piece : data.pieces) {
        GEOSGeometry* g = toGeos(h, piece.geometry.get());
        boundaries.push_back(GEOSBoundary_r(h, g));
        GEOSGeom_destroy_r(h, g);
    }
    GEOSGeometry* zone = toGeos(h, data.zone.get());
    std::size_t polygons = 0;
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry* all = collectionOfCopies(h, boundaries);
        GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
        const GEOSPreparedGeometry* inZone = GEOSPrepare_r(h, zone);
        std::vector<const GEOSGeometry*> kept;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, noded); ++i) {
            const GEOSGeometry* edge = GEOSGetGeometryN_r(h, noded, i);
            if (GEOSPreparedCovers_r(h, inZone, edge) != 1)
                kept.push_back(edge);
        }
        GEOSGeometry* faces = GEOSPolygonize_r(h, kept.data(), static_cast<unsigned>(kept.size()));
        polygons = 0;
        area = 0;
        addFaces(h, faces, polygons, area);
        GEOSGeom_destroy_r(h, faces);
        GEOSPreparedGeom_destroy_r(h, inZone);
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
    }
    for (GEOSGeometry* g : boundaries)
        GEOSGeom_destroy_r(h, g);
    GEOSGeom_destroy_r(h, zone);
    GEOS_finish_r(h);
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["m2"] = area;
}

BENCHMARK(BM_BoundarySplitSeam)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosUnionPerParcel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNodeDropPolygonize)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
