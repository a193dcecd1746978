// River system simplification on random river trees of 10^3 to 10^5
// reaches:
//  - RiverExport/n: the reaches added as disorder reaches in random
//    directions, orderReaches from the outlet, then structureOut (depth
//    degrees, river trees, numbering and structured output);
//  - RiverImport/n: the structured reaches written by an export added,
//    structureIn, then simplifyStructuredRiver with the median reach length;
//  - GeosNode/n: GEOSNode_r of the same lines, one pass over the network.
// The random river trees are those of common/RiverTrees.h.

#include "../common/RiverTrees.h"
#include "../common/RoadTopology.h"

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using BenchRoads::Path;
using BenchRivers::RiverTree;
using Vel::CartoKernel::RiverSystemSimplifier;
using Vel::Geometries::Point;

const RiverTree& treeOf(int n)
{
    return BenchRivers::riverTreeOf(n);
}

Vel::Geometries::LineString* lineOf(const Path& path, bool reversed)
{
    Vel::Geometries::GeoVectorT<Point> points;
    for (const Point& p : path)
        points.push_back(p);
    if (reversed)
        std::reverse(points.begin(), points.end());
    return Vel::Geometries::GeometryFactory::createLineString(points);
}

void exportTree(RiverSystemSimplifier& rivers, const RiverTree& tree)
{
    std::mt19937 random(11);
    int id = 0;
    for (const Path& path : tree.reaches)
        rivers.addDisorderReach(lineOf(path, (random() & 1u) != 0), true, "", id++, 0);
    Vel::Geometries::GeoVectorT<Point> outlets;
    outlets.push_back(tree.outlet);
    rivers.orderReaches(outlets, 1.0);
    rivers.structureOut();
}

void RiverExport(benchmark::State& state)
{
    const RiverTree& tree = treeOf(static_cast<int>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        RiverSystemSimplifier rivers;
        exportTree(rivers, tree);
        written = rivers.getStructuredReachCount();
    }
    state.counters["reaches"] = static_cast<double>(tree.reaches.size());
    state.counters["written"] = static_cast<double>(written);
}

void RiverImport(benchmark::State& state)
{
    const RiverTree& tree = treeOf(static_cast<int>(state.range(0)));
    RiverSystemSimplifier source;
    exportTree(source, tree);
    std::vector<double> lengths;
    for (std::size_t i = 0; i < source.getStructuredReachCount(); ++i)
        lengths.push_back(source.getStructuredReach(i).line->getLength());
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
    const double median = lengths[lengths.size() / 2];
    std::size_t kept = 0;
    for (auto _ : state) {
        RiverSystemSimplifier rivers;
        for (std::size_t i = 0; i < source.getStructuredReachCount(); ++i) {
            const RiverSystemSimplifier::StructuredReach record = source.getStructuredReach(i);
            rivers.addStructuredReach(record.line, record.properties, false);
        }
        rivers.structureIn();
        rivers.simplifyStructuredRiver(median);
        kept = rivers.getRemainStructuredReachesCount();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

void GeosNode(benchmark::State& state)
{
    BenchRoads::runGeosNode(state, treeOf(static_cast<int>(state.range(0))).reaches);
}

} // namespace

BENCHMARK(RiverExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RiverImport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosNode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
