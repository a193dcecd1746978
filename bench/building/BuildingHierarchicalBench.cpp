// The hierarchical building kernels over the Liechtenstein buildings tiled
// 10 x 10 (372,300 outlines), each beside its peer in the same run:
// - clusterPolygons (edge lengths, 1,000 clusters) beside CGAL's Delaunay
//   triangulation of the same interior points; the steps before the
//   spanning tree (interior points, the triangle topology, the weights) are
//   timed on their own as well, so that the spanning-tree step is the
//   difference of the two;
// - mergeGeometry (merge threshold 5 m, no densification) beside the GEOS
//   aggregation by buffer +5 m, unary union and buffer -5 m, over the
//   buildings tiled 2 x 2 and 10 x 10 (the argument).

#include <CartoKernel/building/BuildingHierarchicalCluster.h>
#include <CartoKernel/building/BuildingHierarchicalMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix3T.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"
#include "../triangulation/DirectCgal.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdio>
#include <map>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedPolygon;

// The default of tiled() and also the larger argument of the merge benchmarks, so one set of tiles
// can serve both.
constexpr int kTiles = 10;
constexpr int kClusterCount = 1000;
// Used as the merge threshold on one side and as the buffer distance on the other, so the two
// aggregations change together.
constexpr double kMergeThreshold = 5.0;
// The quarter circles of both the growing and the shrinking buffer are drawn with this many
// segments; more would make the GEOS side slower.
constexpr int kQuadrantSegments = 8;

// The buildings tiled tiles x tiles, made once per count.
const std::vector<OwnedPolygon>& tiled(int tiles = kTiles)
{
    // Callers keep references to the entries. A map leaves them valid when another count is added,
    // so the tiles for 2 stay in place when those for 10 are made.
    static std::map<int, std::vector<OwnedPolygon>> cache;
    std::vector<OwnedPolygon>& made = cache[tiles];
    // An entry with polygons in it is finished and is returned as it is. If the layer gave no
    // polygons, the entry stays empty and the next call reads the layer again.
    if (!made.empty())
        return made;
    made = [tiles] {
        std::vector<OwnedPolygon> source;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
        for (auto& part : layer.polygons())
            source.push_back(std::move(part.second));
        std::vector<OwnedPolygon> out;
        // The box below starts from the first polygon, so an empty layer has to leave before it.
        if (source.empty())
            return out;
        Geometries::Envelope box = source[0]->getEnvelope();
        for (const OwnedPolygon& b : source)
            box.expandToInclude(b->getEnvelope());
        // The grid step is the width and height of the joint box, so tiles meet at most along
        // their box edges. With tiles = 2 the 3,723 buildings become 14,892.
        for (int tx = 0; tx < tiles; ++tx) {
            for (int ty = 0; ty < tiles; ++ty) {
                const auto shift = Mathematics::Matrix3T<double>::Translation(tx * box.getWidth(), ty * box.getHeight());
                for (const OwnedPolygon& b : source) {
                    // The transform works in place, so it gets a clone; the source has to stay
                    // unmoved for the next tile. The list then owns the clone.
                    Geometries::Polygon* copy = b->clone();
                    Algorithm::GeometryAlgorithm::transformGeometry(shift, copy);
                    out.emplace_back(copy);
                }
            }
        }
        return out;
    }();
    return made;
}

// The interior points clusterPolygons triangulates, as x, y pairs.
const std::vector<double>& centres()
{
    // Made once, from the full default tiling, so that the extraction stays out of the
    // triangulation time. The ratios 0.65 and 0.85 are also those of
    // BM_ClusterStepsBeforeTreeTiled and must match for both to use the same points.
    static std::vector<double> made = [] {
        std::vector<double> xy;
        for (const OwnedPolygon& b : tiled()) {
            double noAngle = -1.0;
            Geometries::Point* p =
                Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(b.get(), noAngle, 0.65, 0.85);
            // A building without an interior point adds nothing, so there can be fewer points than
            // buildings.
            if (p == nullptr)
                continue;
            // The coordinates are copied out first, because the extracted point belongs to this
            // code and is destroyed right after.
            xy.push_back(p->getX());
            xy.push_back(p->getY());
            Geometries::GeometryFactory::destoryGeometry(p);
        }
        return xy;
    }();
    return made;
}

void BM_ClusterPolygonsTiled(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& buildings = tiled(); // made outside the timed loop
    std::size_t clusters = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so adding the buildings, clustering, fetching the result
        // and freeing it all count towards the time.
        CartoKernel::BuildingHierarchicalCluster cluster;
        for (const OwnedPolygon& b : buildings)
            cluster.addGeometry(b.get());
        cluster.clusterPolygons(CartoKernel::BuildingHierarchicalCluster::kWeightLength, kClusterCount);
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> out;
        cluster.getClusterResult(out);
        // The number of clusters really returned, to be read beside the number asked for,
        // kClusterCount.
        clusters = out.size();
    }
    state.counters["buildings"] = static_cast<double>(tiled().size());
    state.counters["clusters"] = static_cast<double>(clusters);
}
BENCHMARK(BM_ClusterPolygonsTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

// clusterPolygons up to the spanning tree: copies, interior points, the
// triangle topology and the edge lengths.
void BM_ClusterStepsBeforeTreeTiled(benchmark::State& state)
{
    // Fetched before the loop, so only the cloning below is timed and not the making of the tiles.
    const std::vector<OwnedPolygon>& buildings = tiled();
    for (auto _ : state) {
        std::vector<Geometries::Geometry*> copies;
        for (const OwnedPolygon& b : buildings)
            copies.push_back(b->clone());
        Algorithm::DelaunayTopology tin;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            double noAngle = -1.0;
            Geometries::Point* p = Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
                static_cast<const Geometries::Polygon*>(copies[i]), noAngle, 0.65, 0.85);
            if (p == nullptr)
                continue;
            // The building's own index goes with the point, not a running count of points. When a
            // building is skipped the later numbers still match their places in copies.
            tin.addGeometry(p, static_cast<double>(i), true, false);
            // Freed at once, which relies on the topology not holding on to the pointer it was
            // given.
            Geometries::GeometryFactory::destoryGeometry(p);
        }
        tin.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
        // Writes each edge's length into its attribute, matching the length weighting that
        // BM_ClusterPolygonsTiled asks for.
        for (std::size_t e = 0; e < tin.getTriTopoArcSize(); ++e)
            tin.getTriTopoArc(e)->setAttribute(tin.getTriTopoArc(e)->getArcLength());
        // Nothing else reads the result, so this keeps the compiler from treating the work as
        // unused.
        benchmark::DoNotOptimize(tin.getTriTopoArcSize());
        // The clones are freed inside the loop, so their release is part of this time.
        for (Geometries::Geometry* g : copies)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
}
BENCHMARK(BM_ClusterStepsBeforeTreeTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CgalDelaunayOfCentresTiled(benchmark::State& state)
{
    // Building the points takes the tiling and the extraction, so it is done before the loop.
    const std::vector<double>& xy = centres();
    std::size_t triangles = 0;
    for (auto _ : state) {
        DirectCgal::Result result;
        DirectCgal::delaunay(xy, result);
        // The list holds three entries for each triangle: 12 entries mean 4 triangles.
        triangles = result.triangles.size() / 3;
    }
    state.counters["points"] = static_cast<double>(xy.size() / 2);
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_CgalDelaunayOfCentresTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MergeGeometryTiled(benchmark::State& state)
{
    // The argument is the number of tiles per side, not the number of buildings: 2 gives 14,892 of
    // them and 10 gives 372,300.
    const std::vector<OwnedPolygon>& buildings = tiled(static_cast<int>(state.range(0)));
    std::size_t results = 0;
    // The progress lines of the merge would flood the report: standard
    // output goes to /dev/null while it runs.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output, since dup2 below replaces the first. The
    // flush before it sends out text already waiting in the buffer, which would otherwise end up
    // in /dev/null.
    const int saved = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, STDOUT_FILENO);
    for (auto _ : state) {
        // The merge object is made in the loop, so adding the buildings and collecting the results
        // are timed together with the merge itself.
        CartoKernel::BuildingHierarchicalMerge merge;
        merge.setMergeThreshold(kMergeThreshold);
        merge.setDensityScale(0.0);
        merge.setRectlizeTriangleFlag(false);
        for (const OwnedPolygon& b : buildings)
            merge.addGeometry(b.get());
        merge.mergeGeometry();
        CartoKernel::BuildingHierarchicalMerge::GeometryList out;
        merge.getMergeResult(out);
        results = out.size();
    }
    // Has to come before the output is switched back: progress text still in the buffer would
    // otherwise appear in the report.
    std::fflush(stdout);
    // Standard output points to its old target again, after which both extra descriptors are
    // closed, so repeated runs leave none open.
    dup2(saved, STDOUT_FILENO);
    close(sink);
    close(saved);
    state.counters["buildings"] = static_cast<double>(buildings.size());
    state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_MergeGeometryTiled)->Arg(2)->Arg(kTiles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosBufferAggregationTiled(benchmark::State& state)
{
    // The conversion to GEOS happens before the loop and is not timed.
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> outlines;
    for (const OwnedPolygon& b : tiled(static_cast<int>(state.range(0))))
        outlines.push_back(BenchGeos::polygon(h, b.get()));
    std::size_t parts = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> grown;
        for (GEOSGeometry* g : outlines)
            grown.push_back(GEOSBuffer_r(h, g, kMergeThreshold, kQuadrantSegments));
        // The collection takes over the grown polygons, so destroying it later frees them and they
        // must not be freed one by one.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, grown.data(),
                                                        static_cast<unsigned>(grown.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
        // Growing closes gaps narrower than twice the threshold. Two long facing walls 8 m apart
        // grow into each other and stay joined after shrinking; at 12 m a gap of 2 m is left and
        // they stay apart. A failed union gives a null result here.
        GEOSGeometry* shrunk = united == nullptr ? nullptr : GEOSBuffer_r(h, united, -kMergeThreshold, kQuadrantSegments);
        // Counted while the shrunk geometry still exists; it is destroyed a few steps below.
        parts = BenchGeos::areaMembers(h, shrunk);
        GEOSGeom_destroy_r(h, all);
        if (united != nullptr)
            GEOSGeom_destroy_r(h, united);
        if (shrunk != nullptr)
            GEOSGeom_destroy_r(h, shrunk);
    }
    state.counters["buildings"] = static_cast<double>(outlines.size());
    state.counters["parts"] = static_cast<double>(parts);
    // The converted outlines serve every iteration, so they are freed only after the loop.
    for (GEOSGeometry* g : outlines)
        GEOSGeom_destroy_r(h, g);
}
// Takes the same arguments as BM_MergeGeometryTiled, so each tile count has a time on both sides.
BENCHMARK(BM_GeosBufferAggregationTiled)->Arg(2)->Arg(kTiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
