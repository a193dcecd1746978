// The scattered-point selections over the Liechtenstein building centroids
// (priority by building class, 1 to 4) and road vertices (priority 5),
// the town tiled:
//
// - PointsGridSelector::select, 100 x 100 cells, one point per cell, over
//   about 500,000 points, beside a plain grid in the same run: one point
//   per cell (cells found by a hash of their column and row), the one
//   nearest the cell's mean;
// - the convex-hull style at rate 0.3 over about 100,000 points, beside
//   CGAL's convex hull peeled layer by layer (CGAL::convex_hull_2
//   repeated, every point at a hull vertex leaving with it);
// - spatial rate (rate 50) and gravity (rate 0.02) over about 20,000
//   points, timed alone.
//
// Timings include handing the points over and releasing them. Rounds
// alternate ours and the peer ("--rounds=N", default 3); the counters are
// medians.

#include <RefineKernel/PointAnalysis/PointsGridSelector.h>
#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>

#include "../common/RoundTiming.h"
#include "CgalHullPeel.h"
#include "PointAnalysis/PointAnalysisTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Geometries::Point;
using Vel::RefineKernel::PointsGridSelector;
using Vel::RefineKernel::ScatteredPoint;
using Vel::RefineKernel::ScatteredPointsSelect;
namespace Fixture = Vel::RefineKernel::PointAnalysisTest;

// The benchmark bodies read this when they run, both as the loop count and as the "rounds"
// counter, so a value set in main before the run reaches them all.
int g_rounds = 3;

// Both runGrid and runPlainGrid cut the extent by this number, so the two sides keep the same cell
// layout when it changes. With one point per cell at most 100 x 100 = 10,000 points can be kept.
const int kGridSide = 100;
// Between tiles, so that the tiles stay apart.
const double kTileGap = 1000.0;

// Buildings come first, then road vertices. The result is empty when either layer is absent, and
// the benchmarks test for that before they time anything.
const std::vector<ScatteredPoint>& townPoints()
{
    // Filled by the first successful call and returned as it stands afterwards. After a failed
    // load it is empty again, so the next call tries to read the layers once more.
    static std::vector<ScatteredPoint> points;
    if (!points.empty())
        return points;
    // The size is taken before the element is added, so each id equals the point's index: the
    // first building gets 0. The added 1.0 moves building classes 0 to 3 to priorities 1 to 4,
    // leaving 5 to the roads.
    for (const Vel::RefineKernel::PointLable& lable : Fixture::buildingLables(1.0, 1.0, 0.0))
        points.emplace_back(lable.x, lable.y, lable.prior + 1.0, static_cast<int>(points.size()), 0);
    Vel::KernelTest::ShapeLayerReader roads(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    // Buildings alone would be a different mix of points under the same counters, so they are
    // thrown away when the roads cannot be opened.
    if (points.empty() || !roads.isOpen()) {
        points.clear();
        return points;
    }
    // The cast is unchecked and relies on lines() giving line strings only. Every vertex counts,
    // so a junction shared by two roads adds a point for each of them at the same place.
    for (const Vel::KernelTest::OwnedGeometry& g : roads.lines()) {
        const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
        for (const Point& p : line->getPoints())
            points.emplace_back(p.getX(), p.getY(), 5.0, static_cast<int>(points.size()), 1);
    }
    return points;
}

// The town repeated on a grid of tiles, cut at about the count.
const std::vector<ScatteredPoint>& tiledPoints(std::size_t count)
{
    // One vector per requested count. References to std::map elements survive later insertions, so
    // a caller's reference stays valid when another benchmark asks for a different count.
    static std::map<std::size_t, std::vector<ScatteredPoint> > made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    const std::vector<ScatteredPoint>& town = townPoints();
    std::vector<ScatteredPoint> points;
    if (!town.empty()) {
        double minX = std::numeric_limits<double>::max();
        double minY = minX;
        double maxX = -minX;
        double maxY = -minX;
        for (const ScatteredPoint& p : town) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // Rounded up, so that the tiles hold at least the wanted count: for a town of 30,000
        // points and a count of 100,000 it is 129,999 / 30,000 = 4 tiles, laid out in 2 columns.
        const std::size_t tiles = (count + town.size() - 1) / town.size();
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tiles))));
        for (std::size_t t = 0; t < tiles; ++t) {
            // Tiles fill row by row: with 3 columns, tile 4 stands in column 1 (4 % 3) of row 1 (4
            // / 3).
            const double dx = static_cast<double>(t % columns) * (maxX - minX + kTileGap);
            const double dy = static_cast<double>(t / columns) * (maxY - minY + kTileGap);
            for (const ScatteredPoint& p : town) {
                // This leaves the inner loop only. Because the tile count was rounded up just far
                // enough, the cut falls in the last tile, and the outer loop ends there too.
                if (points.size() >= count)
                    break;
                // Ids are numbered afresh over all tiles, since the town's own ids would repeat in
                // every copy. Priority and layer are carried over.
                points.emplace_back(p.x + dx, p.y + dy, p.prior, static_cast<int>(points.size()), p.layer);
            }
        }
    }
    // An empty vector is stored as well, so a count asked for while the town could not be read
    // stays empty for the rest of the process.
    return made.emplace(count, std::move(points)).first->second;
}

// The clock covers creation, the handing over of the points, the selection and the destruction,
// matching what runPlainGrid does with its clones.
double runGrid(const std::vector<ScatteredPoint>& points, std::size_t& kept)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    PointsGridSelector* selector = PointsGridSelector::create();
    for (const ScatteredPoint& p : points) {
        // The selector takes a pointer to a non-const point while the input is const and shared by
        // all rounds, so a local copy is passed. It dies with the iteration, which works only as
        // long as the selector does not keep the address.
        ScatteredPoint copy(p);
        selector->addScatteredPoint(&copy, false);
    }
    selector->setGridWidthNum(kGridSide);
    selector->setGridHeightNum(kGridSide);
    selector->setGridSelNum(1);
    selector->select();
    kept = selector->getSelectedCount();
    PointsGridSelector::destroy(selector);
    return BenchRoundTiming::millisecondsSince(start);
}

// The same cells: one pass for the means, one for the nearest point.
double runPlainGrid(const std::vector<ScatteredPoint>& points, std::size_t& kept)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    // Cloning every point on the heap inside the timing, and destroying the clones at the end,
    // gives the plain grid the same kind of hand-over cost as the selector.
    std::vector<ScatteredPoint*> owned;
    owned.reserve(points.size());
    for (const ScatteredPoint& p : points)
        owned.push_back(p.clone());
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const ScatteredPoint* p : owned) {
        minX = std::min(minX, p->x);
        maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y);
        maxY = std::max(maxY, p->y);
    }
    const double w = (maxX - minX) / kGridSide;
    const double h = (maxY - minY) / kGridSide;
    const auto cellOf = [&](const ScatteredPoint& p) {
        // A point on the far edge divides to exactly one cell too many: with minX 0, maxX 1000 and
        // w 10, x = 1000 gives 100, which the minimum brings back to the last column, 99.
        const long long i = std::min<long long>(kGridSide - 1, static_cast<long long>((p.x - minX) / w));
        const long long j = std::min<long long>(kGridSide - 1, static_cast<long long>((p.y - minY) / h));
        // Unique for each cell because j stays below kGridSide: column 3, row 7 gives 307.
        return i * kGridSide + j;
    };
    struct Cell {
        double sx = 0.0;
        double sy = 0.0;
        std::size_t count = 0;
        std::size_t best = 0;
        double bestDistance = std::numeric_limits<double>::max();
    };
    std::unordered_map<long long, Cell> cells;
    // The sums must be complete before any distance is measured, because a cell's mean moves with
    // each point added. That is why the nearest point needs a second pass.
    for (const ScatteredPoint* p : owned) {
        Cell& cell = cells[cellOf(*p)];
        cell.sx += p->x;
        cell.sy += p->y;
        ++cell.count;
    }
    for (std::size_t i = 0; i < owned.size(); ++i) {
        Cell& cell = cells[cellOf(*owned[i])];
        const double dx = owned[i]->x - cell.sx / cell.count;
        const double dy = owned[i]->y - cell.sy / cell.count;
        const double d = dx * dx + dy * dy;
        // Squared distances order the points just as distances do. The strict comparison keeps the
        // earlier point on a tie, and the huge starting value lets the first point of a cell win.
        if (d < cell.bestDistance) {
            cell.bestDistance = d;
            cell.best = i;
        }
    }
    // Entries exist only for cells that hold a point, and each of these picks one, so the number
    // of cells is the number of points kept.
    kept = cells.size();
    for (ScatteredPoint*& p : owned)
        ScatteredPoint::destroy(p);
    return BenchRoundTiming::millisecondsSince(start);
}

// Points must be added and the style and rate set before process(), and the count is read before
// the object is deleted. What the rate means depends on the style, so the caller chooses the two
// together.
double runStyle(const std::vector<ScatteredPoint>& points, Vel::RefineKernel::ScatteredPointsSelectStyle style,
                double rate, std::size_t& selected)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    ScatteredPointsSelect* select = new ScatteredPointsSelect();
    for (const ScatteredPoint& p : points)
        select->addPoint(Point(p.x, p.y), p.prior, p.id, p.layer);
    select->setSelectStyle(style);
    select->setSelectRate(rate);
    select->process();
    selected = select->getSelectCount();
    delete select;
    return BenchRoundTiming::millisecondsSince(start);
}

// Passes positions only, without priorities or a rate. Copying the coordinates into the flat array
// is part of the timing.
double runCgalPeel(const std::vector<ScatteredPoint>& points, std::size_t& layers)
{
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    std::vector<double> xy;
    xy.reserve(points.size() * 2);
    for (const ScatteredPoint& p : points) {
        // Point i ends up at positions 2i and 2i + 1.
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    std::size_t vertices = 0;
    layers = CgalHullPeel::peel(xy, vertices);
    return BenchRoundTiming::millisecondsSince(start);
}

void BM_Grid(benchmark::State& state)
{
    const std::vector<ScatteredPoint>& points = tiledPoints(static_cast<std::size_t>(state.range(0)));
    if (points.empty()) {
        state.SkipWithError("the Liechtenstein layers are not here");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peer;
    std::size_t ourKept = 0;
    std::size_t peerKept = 0;
    // The benchmark is registered with one iteration, so the repetition comes from the rounds
    // inside. Each side collects its own samples, and the kept counts are those of the last round.
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds, [&] { ours.push_back(runGrid(points, ourKept)); },
            [&] { peer.push_back(runPlainGrid(points, peerKept)); });
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = BenchRoundTiming::median(peer);
    // A ratio of medians, not a median of ratios: 200 ms against 160 ms gives 1.25, and a value
    // above 1 means that ours is slower.
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / BenchRoundTiming::median(peer);
    state.counters["kept"] = static_cast<double>(ourKept);
    state.counters["peerKept"] = static_cast<double>(peerKept);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_Grid)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConvexHull(benchmark::State& state)
{
    const std::vector<ScatteredPoint>& points = tiledPoints(static_cast<std::size_t>(state.range(0)));
    if (points.empty()) {
        state.SkipWithError("the Liechtenstein layers are not here");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peer;
    std::size_t selected = 0;
    std::size_t layers = 0;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                ours.push_back(runStyle(points, Vel::RefineKernel::ScatteredPointsSelectStyle_ConvexHull, 0.3,
                                        selected));
            },
            [&] { peer.push_back(runCgalPeel(points, layers)); });
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["peerMs"] = BenchRoundTiming::median(peer);
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / BenchRoundTiming::median(peer);
    // This counts points while "peerLayers" counts hull layers, so unlike "kept" and "peerKept" in
    // BM_Grid the two cannot be compared with each other.
    state.counters["selected"] = static_cast<double>(selected);
    state.counters["peerLayers"] = static_cast<double>(layers);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_ConvexHull)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PriorityStyle(benchmark::State& state)
{
    const std::vector<ScatteredPoint>& points = tiledPoints(20000);
    if (points.empty()) {
        state.SkipWithError("the Liechtenstein layers are not here");
        return;
    }
    const auto style = static_cast<Vel::RefineKernel::ScatteredPointsSelectStyle>(state.range(0));
    // The rates of the two styles are on different scales. Any style other than spatial rate gets
    // 0.02 here, so another Arg in the registration needs its own rate.
    const double rate = style == Vel::RefineKernel::ScatteredPointsSelectStyle_SpatialRate ? 50.0 : 0.02;
    std::vector<double> ours;
    std::size_t selected = 0;
    // With no peer to alternate with, the rounds simply follow one another within the single
    // iteration.
    for (auto _ : state)
        for (int round = 0; round < g_rounds; ++round)
            ours.push_back(runStyle(points, style, rate, selected));
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["selected"] = static_cast<double>(selected);
    state.counters["rounds"] = g_rounds;
}
// Styles 2 (spatial rate) and 4 (gravity).
BENCHMARK(BM_PriorityStyle)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// BENCHMARK_MAIN() would stop with an error at the unknown option "--rounds", so this program has
// a main of its own.
int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
