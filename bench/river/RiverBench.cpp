// River system simplification on random river trees of 10^3 to 10^5
// reaches:
//  - RiverExport/n: the reaches added as disorder reaches in random
//    directions, orderReaches from the outlet, then structureOut (depth
//    degrees, river trees, numbering and structured output);
//  - RiverImport/n: the structured reaches written by an export added,
//    structureIn, then simplifyStructuredRiver with the median reach length;
//  - GeosNode/n: GEOSNode_r of the same lines, one pass over the network.
// A tree is a random binary search tree drawn with in-order x and depth y,
// so that no two reaches cross; each node drains to its parent, the root
// through the outlet reach.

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
using Vel::CartoKernel::RiverSystemSimplifier;
using Vel::Geometries::Point;

struct RiverTree {
    std::vector<Path> reaches; // flow direction, outlet reach first
    Point outlet;
};

RiverTree makeTree(int n)
{
    std::mt19937 random(7);
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(n));
    for (std::uint32_t& key : keys)
        key = static_cast<std::uint32_t>(random());
    // Insertion into a binary search tree: parent and depth of each key.
    struct Node {
        int left = -1, right = -1, parent = -1, depth = 0;
    };
    std::vector<Node> nodes(keys.size());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        int at = 0;
        for (;;) {
            int& next = keys[i] < keys[static_cast<std::size_t>(at)] ? nodes[static_cast<std::size_t>(at)].left
                                                                     : nodes[static_cast<std::size_t>(at)].right;
            if (next < 0) {
                next = static_cast<int>(i);
                nodes[i].parent = at;
                nodes[i].depth = nodes[static_cast<std::size_t>(at)].depth + 1;
                break;
            }
            at = next;
        }
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<double> x(keys.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        x[order[rank]] = 10.0 * static_cast<double>(rank);
    auto place = [&](std::size_t i) { return Point(x[i], 10.0 * nodes[i].depth); };

    RiverTree tree;
    const Point root = place(0);
    tree.outlet = Point(root.getX(), root.getY() - 10.0);
    tree.reaches.push_back(Path{root, tree.outlet});
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const Point from = place(i);
        const Point to = place(static_cast<std::size_t>(nodes[i].parent));
        // A bend halfway keeps the reaches from being straight lines only.
        const Point middle((from.getX() + to.getX()) / 2.0 + 1.0, (from.getY() + to.getY()) / 2.0);
        tree.reaches.push_back(Path{from, middle, to});
    }
    return tree;
}

const RiverTree& treeOf(int n)
{
    static std::map<int, RiverTree> trees;
    auto found = trees.find(n);
    if (found == trees.end())
        found = trees.emplace(n, makeTree(n)).first;
    return found->second;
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
