// Line distances, the Frechet distance of parallel runs and line adjacency
// beside their peers; each pair runs on the same input in the same run.
// Inputs: the Liechtenstein roads and generated long wavy lines.

#include "CgalLines.h"
#include "GeosPolygon.h"
#include "PeakMemory.h"
#include "RealLines.h"

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/line/LineStringNeighbour.h>
#include <CartoKernel/line/PartLineParallel.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineStringDistance;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using RealLines::Points;

constexpr std::size_t kRoadPairs = 100000;
// Every road's box is expanded by this before the overlap test, so both boxes of a pair carry the
// reach.
constexpr double kNeighbourReach = 50;

// Lets unique_ptr return lines to the factory that made them instead of calling delete.
struct LineRelease {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<LineString, LineRelease> LinePtr;

// The single context is created on first use and kept for the whole run, because the shared line
// sets hold GEOS geometries that outlive any one benchmark.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* geosLine(const LineString* line) { return BenchGeos::line(geos(), line); }

// A set of lines in both forms and the pairs to measure.
struct LineSet {
    // The LinePtr members free themselves, but geosLines holds raw pointers that the user of a set
    // must destroy. The unique_ptrs also make a set movable but not copyable, so two sets cannot
    // own the same lines.
    std::vector<LinePtr> lines;
    std::vector<GEOSGeometry*> geosLines;
    std::vector<std::pair<std::size_t, std::size_t> > pairs;

    // Call this once, after the last line is added. It appends in the order of lines, so
    // geosLines[i] is the GEOS form of lines[i] and one index pair addresses both; a second call
    // would append duplicates.
    void finish()
    {
        for (const LinePtr& line : lines)
            geosLines.push_back(geosLine(line.get()));
    }
};

// The roads, and pairs of roads whose boxes come within 50 m, repeated up
// to 100,000 pairs.
const LineSet& roads()
{
    // The lambda runs on the first call only. Later benchmarks reuse the same roads and pairs, so
    // both sides measure identical work.
    static LineSet set = [] {
        LineSet s;
        RealLines::TempDir folder;
        const std::string path =
            RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "roads", folder.path);
        for (const Points& p : RealLines::readParts(path))
            if (p.size() >= 2)
                s.lines.emplace_back(GeometryFactory::createLineString(p));
        // boxes[i] belongs to s.lines[i]. It is filled from the kept lines and not from the parts
        // read, because parts with fewer than two points were dropped.
        std::vector<Geometries::Envelope> boxes;
        for (const LinePtr& line : s.lines) {
            Geometries::Envelope box = line->getEnvelope();
            box.expandBy(kNeighbourReach);
            boxes.push_back(box);
        }
        std::vector<std::pair<std::size_t, std::size_t> > near;
        // Starting j at i + 1 visits each unordered pair once and never pairs a road with itself.
        // The cost is quadratic: 1,000 roads need 499,500 box tests.
        for (std::size_t i = 0; i < s.lines.size(); ++i)
            for (std::size_t j = i + 1; j < s.lines.size(); ++j)
                if (boxes[i].intersect(boxes[j]))
                    near.emplace_back(i, j);
        // The near pairs are repeated in order until the target is reached; three pairs give the
        // indices 0, 1, 2, 0, 1 and so on. More than 100,000 near pairs are cut off there. The
        // empty test prevents a remainder by zero and leaves the pair list empty.
        for (std::size_t k = 0; !near.empty() && s.pairs.size() < kRoadPairs; ++k)
            s.pairs.push_back(near[k % near.size()]);
        s.finish();
        return s;
    }();
    return set;
}

// Two wavy lines of n vertices 3 units apart, with different waves.
LineSet wavyPair(int n)
{
    LineSet s;
    for (int k = 0; k < 2; ++k) {
        Geometries::GeoVectorT<Point> points;
        for (int i = 0; i < n; ++i) {
            const double x = i * 1.0;
            points.push_back(Point(x, 3 * k + std::sin(x * (0.05 + 0.03 * k)) * 4));
        }
        s.lines.emplace_back(GeometryFactory::createLineString(points));
    }
    s.pairs.emplace_back(0, 1);
    s.finish();
    return s;
}

void measureOurs(benchmark::State& state, const LineSet& set)
{
    double sum = 0;
    for (auto _ : state) {
        // The index is built inside the timed loop: a cold start per run.
        LineStringDistance measure;
        // All lines of the set are registered before the first query, including roads that occur
        // in no pair, so their cost is part of the time.
        for (const LinePtr& line : set.lines)
            measure.addLine(line.get());
        for (const auto& pair : set.pairs) {
            const LineString* a = set.lines[pair.first].get();
            const LineString* b = set.lines[pair.second].get();
            // This call is set against the Hausdorff distance in measureGeos, and the next one
            // against the plain minimum distance.
            sum += measure.calcMaxMinDis(a, b, nullptr, nullptr, -1);
            sum += measure.calcMinDis(a, b, nullptr, nullptr, -1);
        }
    }
    // Using the sum after the loop keeps the compiler from discarding the distance calls as unused
    // work.
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(set.pairs.size());
}

void measureGeos(benchmark::State& state, const LineSet& set)
{
    double sum = 0;
    for (auto _ : state) {
        for (const auto& pair : set.pairs) {
            // Both values start at 0 because GEOS reports through output parameters, so the sum
            // never reads an uninitialised value if a call fails.
            double hausdorff = 0;
            double distance = 0;
            GEOSHausdorffDistance_r(geos(), set.geosLines[pair.first], set.geosLines[pair.second], &hausdorff);
            GEOSDistance_r(geos(), set.geosLines[pair.first], set.geosLines[pair.second], &distance);
            sum += hausdorff + distance;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(set.pairs.size());
}

void BM_RoadPairs_LineStringDistance(benchmark::State& state)
{
    // roads() is evaluated as an argument, before the timed loop starts, so reading the layer and
    // finding the pairs are not measured.
    measureOurs(state, roads());
}
BENCHMARK(BM_RoadPairs_LineStringDistance)->Unit(benchmark::kMillisecond);

void BM_RoadPairs_Geos(benchmark::State& state)
{
    measureGeos(state, roads());
}
BENCHMARK(BM_RoadPairs_Geos)->Unit(benchmark::kMillisecond);

void BM_LongLines_LineStringDistance(benchmark::State& state)
{
    const LineSet set = wavyPair(static_cast<int>(state.range(0)));
    measureOurs(state, set);
    // The pair belongs to this run alone. Its LineString objects are freed with the set, but the
    // GEOS copies need this explicit release.
    for (GEOSGeometry* g : set.geosLines)
        GEOSGeom_destroy_r(geos(), g);
}
BENCHMARK(BM_LongLines_LineStringDistance)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LongLines_Geos(benchmark::State& state)
{
    const LineSet set = wavyPair(static_cast<int>(state.range(0)));
    measureGeos(state, set);
    for (GEOSGeometry* g : set.geosLines)
        GEOSGeom_destroy_r(geos(), g);
}
BENCHMARK(BM_LongLines_Geos)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The Frechet distance of two 5,000-vertex runs.
const LineSet& frechetRuns()
{
    // Both Frechet benchmarks share this set, so its GEOS lines must not be destroyed by either of
    // them.
    static LineSet set = wavyPair(5000);
    return set;
}

void BM_Frechet_PartLineParallel(benchmark::State& state)
{
    const LineSet& set = frechetRuns();
    const Geometries::GeoVectorT<Point>& p = set.lines[0]->getPoints();
    const Geometries::GeoVectorT<Point>& q = set.lines[1]->getPoints();
    // The order matters: the runs are built first, then the peak is reset and read as the base.
    // The difference reported at the end therefore leaves out the memory of the input lines.
    BenchPeakMemory::reset();
    const double before = BenchPeakMemory::peakMB();
    double value = 0;
    for (auto _ : state) {
        // The mean and its flag are output parameters, declared anew each round so that no round
        // starts from the previous result.
        double mean = 0;
        bool hasMean = false;
        value = CartoKernel::PartLineParallel::cacFrechetDistance(p, q, 0, mean, hasMean);
        benchmark::DoNotOptimize(mean);
    }
    state.counters["distance"] = value;
    state.counters["peakMB_added"] = BenchPeakMemory::peakMB() - before;
}
BENCHMARK(BM_Frechet_PartLineParallel)->Unit(benchmark::kMillisecond);

void BM_Frechet_Geos(benchmark::State& state)
{
    const LineSet& set = frechetRuns();
    BenchPeakMemory::reset();
    const double before = BenchPeakMemory::peakMB();
    double value = 0;
    // The same two runs go to GEOS as in the benchmark above, so the distance counters can be
    // compared as well as the times.
    for (auto _ : state)
        GEOSFrechetDistance_r(geos(), set.geosLines[0], set.geosLines[1], &value);
    state.counters["distance"] = value;
    state.counters["peakMB_added"] = BenchPeakMemory::peakMB() - before;
}
BENCHMARK(BM_Frechet_Geos)->Unit(benchmark::kMillisecond);

void BM_RoadAdjacency_LineStringNeighbour(benchmark::State& state)
{
    const LineSet& set = roads();
    std::size_t adjacent = 0;
    for (auto _ : state) {
        CartoKernel::LineStringNeighbour finder;
        for (const LinePtr& line : set.lines)
            finder.addLineString(line.get());
        // The topology has to be built before cacAdjacentInfo can derive neighbours from it, and
        // the lines have to be added before that. A new finder per round means all three steps are
        // timed.
        finder.buildDelaunayTopo();
        finder.cacAdjacentInfo();
        adjacent = finder.getAdjacentInfo().size();
    }
    state.counters["lines_with_neighbours"] = static_cast<double>(adjacent);
}
BENCHMARK(BM_RoadAdjacency_LineStringNeighbour)->Unit(benchmark::kMillisecond);

// The triangle topology that LineStringNeighbour reads, built alone.
void BM_RoadAdjacency_DelaunayTopologyAlone(benchmark::State& state)
{
    const LineSet& set = roads();
    std::size_t triangles = 0;
    for (auto _ : state) {
        Algorithm::DelaunayTopology* topology = Algorithm::DelaunayTopology::create();
        // The index is passed along as a number for each line, so it follows the order of the set.
        for (std::size_t i = 0; i < set.lines.size(); ++i)
            topology->addGeometry(set.lines[i].get(), static_cast<double>(i), true, false);
        topology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
        // The count is read before destroy, since the topology is gone afterwards.
        triangles = topology->getTriTopoPolygonSize();
        Algorithm::DelaunayTopology::destroy(topology);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_RoadAdjacency_DelaunayTopologyAlone)->Unit(benchmark::kMillisecond);

void BM_RoadAdjacency_CgalTriangulationAlone(benchmark::State& state)
{
    const LineSet& set = roads();
    // Flattening happens before the timed loop. The points (1, 2) and (3, 4) become 1, 2, 3, 4,
    // the form that CgalLines::triangulate expects.
    std::vector<std::vector<double> > lines;
    for (const LinePtr& line : set.lines) {
        std::vector<double> xy;
        // The cast makes the call go through the const form of getPoints, although the LinePtr
        // gives access to a mutable line.
        for (const Point& p : static_cast<const LineString*>(line.get())->getPoints()) {
            xy.push_back(p.getX());
            xy.push_back(p.getY());
        }
        lines.push_back(xy);
    }
    std::size_t faces = 0;
    // The time includes turning the numbers back into CGAL points, which triangulate does for each
    // polyline.
    for (auto _ : state)
        faces = CgalLines::triangulate(lines);
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_RoadAdjacency_CgalTriangulationAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
