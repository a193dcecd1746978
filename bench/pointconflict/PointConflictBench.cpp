// PointConflictSolve::process over a 12 x 4 m label at the centroid of every
// Liechtenstein building (priority by building class, removal radius 10 m),
// the town tiled to about 30,000 and about 120,000 labels, beside a greedy
// placement over a GEOS STRtree in the same run: the labels in priority
// order (ties in input order), each shown at its start when its box
// overlaps no box shown before it (edge contact allowed, as for ours),
// otherwise hidden. Both timings include handing the labels over (our
// records, the peer's rectangles and tree) and releasing them.
//
// Rounds alternate ours and the peer ("--rounds=N", default 5); the
// counters are medians.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>

#include "../common/RoundTiming.h"
#include "PointAnalysis/PointAnalysisTestSupport.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <vector>

namespace {

using Vel::RefineKernel::PointConflictSolve;
using Vel::RefineKernel::PointLable;
namespace Fixture = Vel::RefineKernel::PointAnalysisTest;

int g_rounds = 5;

const double kWidth = 12.0;
const double kHeight = 4.0;
const double kRadius = 10.0;
// Between tiles, so that no label of one tile reaches the next.
const double kTileGap = 1000.0;

// The town's labels repeated on a grid of tiles.
const std::vector<PointLable>& tiledLables(int tiles)
{
    static std::map<int, std::vector<PointLable> > made;
    auto found = made.find(tiles);
    if (found != made.end())
        return found->second;
    const std::vector<PointLable> town = Fixture::buildingLables(kWidth, kHeight, kRadius);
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
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tiles))));
    std::vector<PointLable> lables;
    for (int t = 0; t < tiles && !town.empty(); ++t) {
        const double dx = (t % columns) * (maxX - minX + kTileGap);
        const double dy = (t / columns) * (maxY - minY + kTileGap);
        for (PointLable lable : town) {
            lable.x += dx;
            lable.y += dy;
            lables.push_back(lable);
        }
    }
    return made.emplace(tiles, std::move(lables)).first->second;
}

double runOurs(const std::vector<PointLable>& lables, std::size_t& visible)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    PointConflictSolve* solver = PointConflictSolve::create();
    for (const PointLable& lable : lables)
        solver->addPointLable(lable.clone());
    solver->process();
    visible = 0;
    for (std::uint64_t i = 0; i < solver->getPointLableCount(); ++i)
        visible += solver->getPointLable(i)->visible ? 1 : 0;
    PointConflictSolve::destroy(solver);
    return BenchRoundTiming::millisecondsSince(start);
}

struct Greedy {
    const std::vector<PointLable>* lables;
    const std::vector<char>* shown;
    std::size_t current;
    bool blocked;
};

void visitCandidate(void* item, void* data)
{
    Greedy& greedy = *static_cast<Greedy*>(data);
    const std::size_t other = *static_cast<const std::size_t*>(item);
    if (greedy.blocked || !(*greedy.shown)[other])
        return;
    greedy.blocked = Fixture::boxesOverlap((*greedy.lables)[greedy.current], (*greedy.lables)[other]);
}

double runPeer(const std::vector<PointLable>& lables, std::size_t& visible)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    std::vector<GEOSGeometry*> boxes(lables.size());
    std::vector<std::size_t> ids(lables.size());
    for (std::size_t i = 0; i < lables.size(); ++i) {
        const Vel::Geometries::Envelope box = Vel::RefineKernel::getLableEnvelope(lables[i]);
        boxes[i] = GEOSGeom_createRectangle_r(h, box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY());
        ids[i] = i;
        GEOSSTRtree_insert_r(h, tree, boxes[i], &ids[i]);
    }
    std::vector<std::size_t> order(ids);
    std::stable_sort(order.begin(), order.end(),
                     [&lables](std::size_t a, std::size_t b) { return lables[a].prior < lables[b].prior; });
    std::vector<char> shown(lables.size(), 0);
    Greedy greedy{&lables, &shown, 0, false};
    visible = 0;
    for (const std::size_t i : order) {
        greedy.current = i;
        greedy.blocked = false;
        GEOSSTRtree_query_r(h, tree, boxes[i], visitCandidate, &greedy);
        if (!greedy.blocked) {
            shown[i] = 1;
            ++visible;
        }
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* box : boxes)
        GEOSGeom_destroy_r(h, box);
    GEOS_finish_r(h);
    return BenchRoundTiming::millisecondsSince(start);
}

void BM_BuildingLabels(benchmark::State& state)
{
    const std::vector<PointLable>& lables = tiledLables(static_cast<int>(state.range(0)));
    if (lables.empty()) {
        state.SkipWithError("the Liechtenstein buildings are not here");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peer;
    std::size_t ourVisible = 0;
    std::size_t peerVisible = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { ours.push_back(runOurs(lables, ourVisible)); },
            [&] { peer.push_back(runPeer(lables, peerVisible)); });
    state.counters["lables"] = static_cast<double>(lables.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = BenchRoundTiming::median(peer);
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / BenchRoundTiming::median(peer);
    state.counters["visible"] = static_cast<double>(ourVisible);
    state.counters["peerVisible"] = static_cast<double>(peerVisible);
    state.counters["rounds"] = g_rounds;
}
// 8 and 32 tiles of the town's 3,723 buildings.
BENCHMARK(BM_BuildingLabels)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
