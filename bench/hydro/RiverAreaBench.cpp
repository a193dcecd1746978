// River areas on the Liechtenstein waterways tiled 20 times (5 x 4 copies
// side by side): PolygonSkeletonLine::findBoundaryIslandsAndProcess beside,
// in the same run, PolygonSplit::calcSkeletonLines alone on the same
// boundary islands (found untimed), so the ratio shows what the inner-arc
// collection, the joint-island search, the topology edits and the identity
// repair add to the skeletons.

#include <HydroKernel/RiverArea/PolygonSkeletonLine.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <CartoKernel/split/PolygonSplit.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

// A topology from createTopology goes back through destroyTopology, so the smart pointer needs
// this deleter in place of plain delete.
struct RiverAreaBenchRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, RiverAreaBenchRelease> RiverAreaBenchTopology;

// One waterway part: its vertices and the number that stands for its name, which
// riverAreaBenchTopology hands on with the geometry.
struct RiverAreaBenchLine {
    std::vector<Point> points;
    int name;
};

// The static is filled on the first call, and both benchmarks make that call before their loops,
// so reading and tiling are never timed. If the layer does not open the result is empty, and
// callers must test for that.
const std::vector<RiverAreaBenchLine>& riverAreaBenchLines()
{
    static const std::vector<RiverAreaBenchLine> lines = [] {
        std::vector<RiverAreaBenchLine> out;
        Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "waterways");
        if (!layer.isOpen())
            return out;
        std::vector<RiverAreaBenchLine> one;
        // Seeding the empty name keeps unnamed waterways at 0, the id that RiverAreaSkeletonLine
        // passes to setVoidNameIDs.
        std::map<std::string, int> names{{"", 0}};
        Vel::Geometries::Envelope extent;
        for (int i = 0; i < layer.count(); ++i) {
            // The size is taken before the insertion, so the first new name gets 1 and the next 2;
            // emplace leaves a known name with the id it has.
            const int name = names.emplace(layer.text(i, "name"), static_cast<int>(names.size())).first->second;
            for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
                const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
                RiverAreaBenchLine copy{{line->begin(), line->end()}, name};
                for (const Point& p : copy.points)
                    extent.expandToInclude(p);
                one.push_back(copy);
            }
        }
        // The extra 1000 keeps neighbouring copies apart, so they share no nodes. With a width of
        // 20000, column 1 spans 21000 to 41000 from the left edge and column 2 starts at 42000.
        const double dx = extent.getWidth() + 1000;
        const double dy = extent.getMaxY() - extent.getMinY() + 1000;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col)
                for (const RiverAreaBenchLine& line : one) {
                    // Only the coordinates shift; a name keeps its id in all 20 copies.
                    RiverAreaBenchLine moved = line;
                    for (Point& p : moved.points)
                        p = Point(p.getX() + col * dx, p.getY() + row * dy);
                    out.push_back(moved);
                }
        return out;
    }();
    return lines;
}

// Gives the caller a newly built topology on each call, with the lines numbered from 0 in their
// stored order.
RiverAreaBenchTopology riverAreaBenchTopology()
{
    RiverAreaBenchTopology topology(Topology::createTopology());
    int id = 0;
    for (const RiverAreaBenchLine& line : riverAreaBenchLines()) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : line.points)
            points.push_back(p);
        Vel::Geometries::LineString* geometry = Vel::Geometries::GeometryFactory::createLineString(points);
        topology->addGeometry(geometry, id++, 0, 0, line.name);
        Vel::Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    // Nodes and arcs are settled first, because the polygons are built from them.
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    topology->buildTopoPolygon();
    return topology;
}

// The pass edits its topology, so each iteration builds a new one; a second run on the same one
// would measure work already done.
void RiverAreaSkeletonLine(benchmark::State& state)
{
    if (riverAreaBenchLines().empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    std::size_t arcs = 0;
    std::size_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RiverAreaBenchTopology topology = riverAreaBenchTopology();
        Vel::HydroKernel::PolygonSkeletonLine liner;
        liner.setTopology(topology.get());
        Vel::Algorithm::AlgorithmVectorT<int> voidIds;
        voidIds.push_back(0);
        voidIds.push_back(0);
        liner.setVoidNameIDs(voidIds);
        state.ResumeTiming();
        liner.findBoundaryIslandsAndProcess();
        state.PauseTiming();
        // The counts are read while the topology still exists, and its release stays inside the
        // pause.
        arcs = topology->getTopoArcsSize();
        groups = liner.getLastGroups().size();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs_after"] = static_cast<double>(arcs);
    state.counters["groups"] = static_cast<double>(groups);
}

// Setup runs once ahead of the loop, and each iteration goes over the same islands.
void RiverAreaSkeletonsAlone(benchmark::State& state)
{
    if (riverAreaBenchLines().empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    RiverAreaBenchTopology topology = riverAreaBenchTopology();
    Vel::Algorithm::TopologyStandardize standardize;
    standardize.setTopology(topology.get());
    standardize.setIncludeHierarchy(true);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    // These are borrowed pointers; standardize and topology stay in scope until the loop has
    // ended.
    std::vector<Vel::Algorithm::IslandPolygon*> islands;
    // Null entries, islands without a polygon and those of zero area are left out, so the islands
    // counter tells how many were really split.
    for (Vel::Algorithm::IslandPolygon* island : standardize.getBoundaryIslands())
        if (island != nullptr && island->getPolygonWithIsland() != nullptr &&
            island->getPolygonWithIsland()->getAera() != 0.0)
            islands.push_back(island);
    std::size_t lines = 0;
    for (auto _ : state) {
        Vel::CartoKernel::PolygonSplit splitter;
        // The splitter works with the topology's own tolerances; its construction and setup fall
        // within the timed part.
        splitter.setFuzzyTolerance(topology->getFuzzyTolerance());
        splitter.setIntersectionEpsilon(topology->getIntersectionEpsilon());
        splitter.setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());
        splitter.setSplitPsudoNode(false);
        // Starting again from zero makes the counter the total of one iteration: three iterations
        // of 400 lines report 400, not 1200.
        lines = 0;
        for (Vel::Algorithm::IslandPolygon* island : islands) {
            // One splitter serves all islands, so it is reset before each and its lines are
            // counted before the next reset.
            splitter.reset();
            splitter.setSourcePolygon(island);
            splitter.calcSkeletonLines();
            lines += splitter.getSkeletonLines().size();
        }
    }
    state.counters["islands"] = static_cast<double>(islands.size());
    state.counters["lines"] = static_cast<double>(lines);
}

} // namespace

// MinTime counts measured time only, so with the paused builds this benchmark takes longer than
// 0.3 s by the clock. The ratio is not a counter here; it comes from dividing the two reported
// times.
BENCHMARK(RiverAreaSkeletonLine)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(RiverAreaSkeletonsAlone)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK_MAIN();
