// TopoArcNeighbour over the arcs of the Liechtenstein road topology (the
// whole adjacency: triangulation, line adjacency and node filtering) beside
// CGAL's constrained triangulation of the same arc lines in the same run.

#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include "CgalLines.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Vel;

// The entries of arcs point into topology, so they are usable only while it exists. Entry i of
// lines holds the coordinates of arcs[i].
struct RoadArcs {
    Algorithm::Topology* topology = nullptr;
    std::vector<const Algorithm::TopoArc*> arcs;
    std::vector<std::vector<double> > lines;
};

const RoadArcs& roadArcs()
{
    // Built once, on the first call. Both benchmarks call roadArcs() before their timed loop, so
    // reading the layer and building the topology count in neither figure.
    static RoadArcs made = [] {
        RoadArcs r;
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
        const auto roads = reader.lines();
        r.topology = Algorithm::Topology::createTopology();
        r.topology->setFuzzyTolerance(0.001);
        for (std::size_t i = 0; i < roads.size(); ++i)
            r.topology->addGeometry(roads[i].get(), static_cast<int>(i), 0, 0, -1);
        r.topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        for (const Algorithm::TopoArc* arc : r.topology->getTopoArcs()) {
            // An arc without a line is left out of both lists, which keeps them parallel and gives
            // both benchmarks the same input.
            if (!arc || !arc->getLineString())
                continue;
            r.arcs.push_back(arc);
            // Flat x, y pairs: an arc of 3 points gives 6 numbers.
            std::vector<double> xy;
            for (const Geometries::Point& p : arc->getLineString()->getPoints()) {
                xy.push_back(p.getX());
                xy.push_back(p.getY());
            }
            r.lines.push_back(xy);
        }
        return r;
    }();
    return made;
}

void BM_TopoArcNeighbour(benchmark::State& state)
{
    const RoadArcs& r = roadArcs();
    std::size_t listed = 0;
    for (auto _ : state) {
        // A fresh object for each iteration, so each one pays for adding the arcs, the
        // triangulation, the adjacency and the queries.
        CartoKernel::TopoArcNeighbour neighbours;
        for (const Algorithm::TopoArc* arc : r.arcs)
            neighbours.addTopoArc(arc);
        neighbours.buildDelaunayTopo();
        neighbours.cacAdjacentInfo();
        // Reset here so that the counter shows the total of one pass, whatever the number of
        // iterations.
        listed = 0;
        CartoKernel::TopoArcNeighbour::ArcList out;
        for (const Algorithm::TopoArc* arc : r.arcs) {
            neighbours.getTopoArcAdjacentInfo(arc, out);
            listed += out.size();
        }
    }
    state.counters["arcs"] = static_cast<double>(r.arcs.size());
    // Counts list entries, not distinct arcs: an arc that stands in the lists of three others adds
    // 3.
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_TopoArcNeighbour)->Unit(benchmark::kMillisecond);

void BM_CgalConstrainedTriangulation(benchmark::State& state)
{
    const RoadArcs& r = roadArcs();
    std::size_t faces = 0;
    for (auto _ : state)
        faces = CgalLines::triangulate(r.lines);
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_CgalConstrainedTriangulation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
