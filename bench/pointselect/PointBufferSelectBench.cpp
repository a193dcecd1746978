// PointBufferSelect::process over the centroids of the Liechtenstein
// buildings (priority by building class, weight 0), the town tiled to
// about 60,000 points, in mode 1 (the fixed box of 10 x 3 m half extents)
// and mode 2 (a 20 x 6 m label at the first free of eight positions),
// beside in the same run a greedy selection over a GEOS STRtree with the
// fixed box: the points in priority order (ties in input order), each kept
// when its box meets no box kept before it (touching counts, as for ours).
// Both timings include handing the points over and releasing them.
//
// Rounds alternate ours and the peer ("--rounds=N", default 5); the
// counters are medians.

#include <RefineKernel/PointAnalysis/PointBufferSelect.h>

#include "../common/RoundTiming.h"
#include "PointAnalysis/PointAnalysisTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using Vel::Geometries::Point;
using Vel::RefineKernel::PointBufferSelect;
using Vel::RefineKernel::PointLable;
namespace Fixture = Vel::RefineKernel::PointAnalysisTest;

int g_rounds = 5;

const double kHalfWidth = 10.0;
const double kHalfHeight = 3.0;
const int kTiles = 16;
// Between tiles, so that no box of one tile reaches the next.
const double kTileGap = 1000.0;

struct TiledPoint {
    double x;
    double y;
    int priority;
};

const std::vector<TiledPoint>& tiledPoints()
{
    static std::vector<TiledPoint> points;
    if (!points.empty())
        return points;
    const std::vector<PointLable> town = Fixture::buildingLables(1.0, 1.0, 0.0);
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const PointLable& lable : town) {
        minX = std::min(minX, lable.x);
        maxX = std::max(maxX, lable.x);
        minY = std::min(minY, lable.y);
        maxY = std::max(maxY, lable.y);
    }
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kTiles))));
    for (int t = 0; t < kTiles && !town.empty(); ++t) {
        const double dx = (t % columns) * (maxX - minX + kTileGap);
        const double dy = (t / columns) * (maxY - minY + kTileGap);
        for (const PointLable& lable : town)
            points.push_back(TiledPoint{lable.x + dx, lable.y + dy, static_cast<int>(lable.prior)});
    }
    return points;
}

double runOurs(const std::vector<TiledPoint>& points, unsigned char mode, std::size_t& kept)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    PointBufferSelect* select = PointBufferSelect::create();
    select->setMinDistance(mode == PointBufferSelect::kFixedBoxMode ? kHalfWidth : 2 * kHalfWidth,
                           mode == PointBufferSelect::kFixedBoxMode ? kHalfHeight : 2 * kHalfHeight);
    select->setProceeMode(mode);
    for (const TiledPoint& p : points) {
        const unsigned long long index = select->addSrsPoint(Point(p.x, p.y));
        select->setPointInfo(index, p.priority, 0);
    }
    select->process();
    kept = select->getResIndex().size();
    PointBufferSelect::destroy(select);
    return BenchRoundTiming::millisecondsSince(start);
}

struct GreedyBoxes {
    const std::vector<char>* kept;
    bool blocked;
};

void visitKeptBox(void* item, void* data)
{
    GreedyBoxes& greedy = *static_cast<GreedyBoxes*>(data);
    if (!greedy.blocked && (*greedy.kept)[*static_cast<const std::size_t*>(item)])
        greedy.blocked = true;
}

// The tree's envelopes decide: a hit is a box whose envelope meets the
// query box, touching included, which for rectangles is the overlap test.
double runPeer(const std::vector<TiledPoint>& points, std::size_t& keptCount)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    std::vector<GEOSGeometry*> boxes(points.size());
    std::vector<std::size_t> ids(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        boxes[i] = GEOSGeom_createRectangle_r(h, points[i].x - kHalfWidth, points[i].y - kHalfHeight,
                                              points[i].x + kHalfWidth, points[i].y + kHalfHeight);
        ids[i] = i;
        GEOSSTRtree_insert_r(h, tree, boxes[i], &ids[i]);
    }
    std::vector<std::size_t> order(ids);
    std::stable_sort(order.begin(), order.end(),
                     [&points](std::size_t a, std::size_t b) { return points[a].priority < points[b].priority; });
    std::vector<char> kept(points.size(), 0);
    GreedyBoxes greedy{&kept, false};
    keptCount = 0;
    for (const std::size_t i : order) {
        greedy.blocked = false;
        GEOSSTRtree_query_r(h, tree, boxes[i], visitKeptBox, &greedy);
        if (!greedy.blocked) {
            kept[i] = 1;
            ++keptCount;
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* box : boxes)
        GEOSGeom_destroy_r(h, box);
    GEOS_finish_r(h);
    return BenchRoundTiming::millisecondsSince(start);
}

void BM_BuildingCentroids(benchmark::State& state)
{
    const std::vector<TiledPoint>& points = tiledPoints();
    if (points.empty()) {
        state.SkipWithError("the Liechtenstein buildings are not here");
        return;
    }
    const unsigned char mode = static_cast<unsigned char>(state.range(0));
    std::vector<double> ours;
    std::vector<double> peer;
    std::size_t ourKept = 0;
    std::size_t peerKept = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { ours.push_back(runOurs(points, mode, ourKept)); },
            [&] { peer.push_back(runPeer(points, peerKept)); });
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = BenchRoundTiming::median(peer);
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / BenchRoundTiming::median(peer);
    state.counters["kept"] = static_cast<double>(ourKept);
    state.counters["peerKept"] = static_cast<double>(peerKept);
    state.counters["rounds"] = g_rounds;
}
// Mode 1 (fixed box) and mode 2 (eight positions).
BENCHMARK(BM_BuildingCentroids)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
