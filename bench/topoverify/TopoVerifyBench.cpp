// The topology verifiers on grids of squares, each beside a GEOS peer in the
// same run.
//
// - TopologyCheck::getTopoCheckResult on the topology of a 100 x 100 and a
//   316 x 316 grid, beside GEOSisValid of every net polygon with its islands
//   (the polygons are converted once, outside the timed region).
// - The same on full builds of the shared real layers (roads, land use and
//   waterways of Liechtenstein, the Czech parcels) when shapelib is found.
// - calcDiffTopoArc in mode 2 and calcComTopoArc on two grids of about 100k
//   arcs that differ in 1% of them (a bump in the middle of every 100th
//   unit edge), beside pairing the same arcs with a GEOS STRtree query and
//   GEOSEqualsExact; the pair counts are reported as counters and must
//   agree.

#include "common/GeosPolygon.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <RefineKernel/TopologyVerify/TopologyIdentify.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"
#endif

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopologyCheck;
using Vel::RefineKernel::TopologyIdentify;

// The topology of an n x n grid of unit squares of side 10, built from its
// unit edges; every bumpEvery-th edge (0: none) gets a middle vertex moved
// off the edge by 2.
std::unique_ptr<Topology> grid(int n, int bumpEvery)
{
    // The caller owns the finished topology. Edges are fed one at a time and connected only by the
    // dealNodeArcTopology call at the end, so a topology returned before that call would hold
    // loose lines.
    std::unique_ptr<Topology> topology(new Topology());
    int count = 0;
    // Builds one unit edge and numbers it. The running count starts at 1 and serves both as the
    // second argument of addGeometry and as the bump selector, so changing the order of the calls
    // below moves the bumps to other edges.
    const auto edge = [&](double x0, double y0, double x1, double y1) {
        GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        ++count;
        // The test on bumpEvery > 0 must come first, since count % 0 is undefined. The middle
        // vertex is shifted by a fifth of the edge length, at right angles to the edge. With
        // bumpEvery 100, the 100th edge runs from (0, 490) to (0, 500) and gets the vertex (2,
        // 495).
        if (bumpEvery > 0 && count % bumpEvery == 0)
            points.push_back(Point((x0 + x1) / 2 + (y1 - y0) * 0.2, (y0 + y1) / 2 + (x1 - x0) * 0.2));
        points.push_back(Point(x1, y1));
        Vel::Geometries::LineString* line = GeometryFactory::createLineString(points);
        topology->addGeometry(line, count, 0, 0, -1);
        // The line stays with this lambda after addGeometry and is released here, once for each
        // edge.
        GeometryFactory::destoryGeometry(line);
    };
    // The outer index runs to n inclusive because n cells need n + 1 grid lines. Each pass adds
    // one horizontal and one vertical edge, which gives 2 * n * (n + 1) in total: 20,200 for n =
    // 100 and 200,344 for n = 316. Vertical edges get the even counts, so with bumpEvery 100 only
    // vertical edges are bumped.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            edge(j * 10.0, i * 10.0, (j + 1) * 10.0, i * 10.0);
            edge(i * 10.0, j * 10.0, i * 10.0, (j + 1) * 10.0);
        }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

// Hands out one shared topology per pair of arguments, built on first use and kept until the
// program ends. The benchmark library may call a benchmark function several times while it settles
// the iteration count, and the cache keeps those calls from rebuilding the grid. Callers get the
// same object, so a benchmark that changed it would change the input of the ones that follow.
Topology& cachedGrid(int n, int bumpEvery)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Topology>> made;
    // A missing key creates an empty pointer in the map, which the test below then fills.
    // References to map elements stay valid when later keys are added, so two grids can be held at
    // the same time.
    std::unique_ptr<Topology>& slot = made[{n, bumpEvery}];
    if (!slot)
        slot = grid(n, bumpEvery);
    return *slot;
}

// The grid is fetched and attached before the loop, so only the check itself is timed. The same
// TopologyCheck object serves all iterations.
void BM_TopologyCheck(benchmark::State& state)
{
    Topology& topology = cachedGrid(static_cast<int>(state.range(0)), 0);
    TopologyCheck check;
    check.setTopology(&topology);
    for (auto _ : state)
        if (!check.getTopoCheckResult())
            state.SkipWithError("check failed");
    state.counters["arcs"] = static_cast<double>(topology.getTopoArcsSize());
}
BENCHMARK(BM_TopologyCheck)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

void BM_GeosIsValidFaces(benchmark::State& state)
{
    Topology& topology = cachedGrid(static_cast<int>(state.range(0)), 0);
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> faces;
    // Each face is converted to a GEOS geometry owned by this function, which destroys it after
    // the loop. The timed part therefore holds validity tests and no conversion.
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
        faces.push_back(BenchGeos::polygon(h, topology.getNetPolygon(i)->getPolygonWithIsland()));
    for (auto _ : state) {
        int valid = 0;
        // GEOSisValid_r returns 1 for valid, 0 for invalid and 2 for an exception. Comparing with
        // 1 keeps an exception from being counted as two valid faces.
        for (const GEOSGeometry* face : faces)
            valid += GEOSisValid_r(h, face) == 1;
        if (valid != static_cast<int>(faces.size()))
            state.SkipWithError("invalid face");
    }
    for (GEOSGeometry* face : faces)
        GEOSGeom_destroy_r(h, face);
}
BENCHMARK(BM_GeosIsValidFaces)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

#if defined(VEL_TEST_HAVE_SHAPELIB)
// The full build of a shared layer, made once; empty when the data is missing.
const char* const kLayers[] = {"liechtenstein/roads", "liechtenstein/landuse", "liechtenstein/waterways",
                               "cadastre-cz/parcely"};

// Works like cachedGrid, keyed by the index into kLayers, so which must be between 0 and 3. A
// layer that does not open still leaves a built topology without geometries in the cache, and
// later calls return it without trying the file again.
Topology& cachedLayer(int which)
{
    static std::map<int, std::unique_ptr<Topology>> made;
    std::unique_ptr<Topology>& slot = made[which];
    if (slot)
        return *slot;
    slot.reset(new Topology());
    Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder(kLayers[which]));
    // Indices 1 and 3 are the land use and the parcels, read as polygons; roads and waterways are
    // read as lines. This test has to follow any change in the order of kLayers.
    const bool polygons = which == 1 || which == 3;
    for (int i = 0; layer.isOpen() && i < layer.count(); ++i) {
        if (polygons) {
            Vel::KernelTest::OwnedGeometry g = layer.polygon(i);
            if (g)
                slot->addGeometry(g.get(), i, 0, 0, -1);
        } else {
            // One record may yield several lines. They all get the record index i as their number,
            // so that number does not identify a single line.
            for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i))
                slot->addGeometry(g.get(), i, 0, 0, -1);
        }
    }
    slot->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return *slot;
}

void BM_TopologyCheckRealLayer(benchmark::State& state)
{
    Topology& topology = cachedLayer(static_cast<int>(state.range(0)));
    state.SetLabel(kLayers[state.range(0)]);
    TopologyCheck check;
    check.setTopology(&topology);
    for (auto _ : state)
        if (!check.getTopoCheckResult())
            state.SkipWithError("check failed");
    state.counters["arcs"] = static_cast<double>(topology.getTopoArcsSize());
}
BENCHMARK(BM_TopologyCheckRealLayer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Unlike the grid version, this one does not compare the number of valid faces with the number of
// faces, so an invalid face in the data does not stop the run.
void BM_GeosIsValidFacesRealLayer(benchmark::State& state)
{
    Topology& topology = cachedLayer(static_cast<int>(state.range(0)));
    state.SetLabel(kLayers[state.range(0)]);
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> faces;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
        faces.push_back(BenchGeos::polygon(h, topology.getNetPolygon(i)->getPolygonWithIsland()));
    for (auto _ : state) {
        int valid = 0;
        for (const GEOSGeometry* face : faces)
            valid += GEOSisValid_r(h, face) == 1;
        // The count is used nowhere else, so this keeps the compiler from treating the work behind
        // it as dead.
        benchmark::DoNotOptimize(valid);
    }
    for (GEOSGeometry* face : faces)
        GEOSGeom_destroy_r(h, face);
}
BENCHMARK(BM_GeosIsValidFacesRealLayer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

const int kDiffSide = 224; // 2 * 224 * 225 = 100,800 unit edges

// Both topologies come from cachedGrid and differ only in the bumps: 100,800 / 100 = 1,008 edges
// have a middle vertex in the update grid.
void BM_CalcDiffTopoArcMode2(benchmark::State& state)
{
    Topology& base = cachedGrid(kDiffSide, 0);
    Topology& update = cachedGrid(kDiffSide, 100);
    std::size_t listed = 0;
    for (auto _ : state) {
        // A new TopologyIdentify in each iteration means that no result carries over from the one
        // before; its setup and destruction are part of the measured time.
        TopologyIdentify identify;
        identify.setOriginalTopology(&base);
        identify.setUpdateTopology(&update);
        TopologyIdentify::TopoArcVector arcs;
        identify.calcDiffTopoArc(arcs, 2);
        listed = arcs.size();
    }
    state.counters["arcs"] = static_cast<double>(base.getTopoArcsSize());
    // Derives the pairs from the list of differences: an arc that has a partner is missing from
    // the list on both sides, so the arcs not listed are halved. If the 1,008 bumped edges and
    // their straight counterparts are listed, 2,016 in all, then (201,600 - 2,016) / 2 = 99,792
    // pairs remain.
    state.counters["pairs"] = static_cast<double>(base.getTopoArcsSize() + update.getTopoArcsSize() - listed) / 2.0;
}
BENCHMARK(BM_CalcDiffTopoArcMode2)->Unit(benchmark::kMillisecond);

// Counts the pairs directly from the length of the first list, where the mode 2 benchmark has to
// derive them from what is left over.
void BM_CalcComTopoArc(benchmark::State& state)
{
    Topology& base = cachedGrid(kDiffSide, 0);
    Topology& update = cachedGrid(kDiffSide, 100);
    std::size_t pairs = 0;
    for (auto _ : state) {
        TopologyIdentify identify;
        identify.setOriginalTopology(&base);
        identify.setUpdateTopology(&update);
        TopologyIdentify::TopoArcVector arcs;
        TopologyIdentify::TopoArcVector counterparts;
        identify.calcComTopoArc(arcs, counterparts);
        pairs = arcs.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_CalcComTopoArc)->Unit(benchmark::kMillisecond);

// Carries the inputs and the result of one tree query through the void pointer of the GEOS
// callback. The callback is a plain C function pointer, so its lambda cannot capture anything.
// found stays null until a match turns up.
struct QueryState {
    GEOSContextHandle_t h;
    const GEOSGeometry* line;
    const GEOSGeometry* found;
};

void BM_GeosStrTreeEqualsExact(benchmark::State& state)
{
    Topology& base = cachedGrid(kDiffSide, 0);
    Topology& update = cachedGrid(kDiffSide, 100);
    GEOSContextHandle_t h = BenchGeos::context();
    // These lines must outlive the tree of every iteration, because the tree stores pointers to
    // them and does not own them.
    std::vector<GEOSGeometry*> baseLines;
    std::vector<GEOSGeometry*> updateLines;
    for (const TopoArc* arc : base.getTopoArcs())
        baseLines.push_back(BenchGeos::line(h, arc->getLineString()));
    for (const TopoArc* arc : update.getTopoArcs())
        updateLines.push_back(BenchGeos::line(h, arc->getLineString()));
    const double tolerance = base.getFuzzyTolerance();
    std::size_t pairs = 0;
    for (auto _ : state) {
        // The tree is created, filled and destroyed in each iteration, so the cost of the index
        // counts towards the GEOS time. The 10 is the node capacity.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* line : updateLines)
            GEOSSTRtree_insert_r(h, tree, line, line);
        pairs = 0;
        for (const GEOSGeometry* line : baseLines) {
            QueryState query{h, line, nullptr};
            GEOSSTRtree_query_r(
                h, tree, line,
                [](void* item, void* data) {
                    QueryState* q = static_cast<QueryState*>(data);
                    const GEOSGeometry* candidate = static_cast<const GEOSGeometry*>(item);
                    // The tree proposes lines whose envelopes meet that of the query line, which
                    // includes neighbours that only share an end point. With tolerance 0.0 the
                    // vertices must agree exactly and in the same order, so a bumped edge with
                    // three points never equals a straight one with two. The query goes on after a
                    // match, and the null test then skips further comparisons.
                    if (q->found == nullptr && GEOSEqualsExact_r(q->h, q->line, candidate, 0.0) == 1)
                        q->found = candidate;
                },
                &query);
            // Adds at most 1 for each base line, however many candidates the query visits.
            pairs += query.found != nullptr;
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    (void)tolerance;
    state.counters["pairs"] = static_cast<double>(pairs);
    for (GEOSGeometry* line : baseLines)
        GEOSGeom_destroy_r(h, line);
    for (GEOSGeometry* line : updateLines)
        GEOSGeom_destroy_r(h, line);
}
BENCHMARK(BM_GeosStrTreeEqualsExact)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
