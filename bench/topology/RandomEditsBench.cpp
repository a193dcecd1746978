// Incremental edits of a built topology, one at a time:
//  - 1,000 random single-arc edits (a short line inserted across an arc,
//    an arc modified, an arc removed, a cut at a point on an arc, pseudo
//    nodes joined or not at random), each completed through its record
//    (updateArcPostProcess), on the Liechtenstein roads and on a grid of
//    about 100k faces. Counters: the median, mean and slowest time per
//    edit and the median per kind, in microseconds (the median also in
//    processor time, cpu_us), and the arcs and faces left (equal for
//    builds that edit alike). Under callgrind with --collect-atstart=no,
//    only the edits are counted. The program is written against the
//    interfaces the topology has had since the point cutter came, so that
//    the same source built on an older tree gives the figures before a
//    change, for runs alternating with this one.
//  - Every arc of one layer of a built grid taken out of a topology arc
//    filter one call at a time, on grids of 10k, 20k, 100k and 200k faces:
//    the time per removal should not grow with the grid (a removal that
//    walks the filter's lists makes the whole run quadratic: run the small
//    grids alone on such a build, --benchmark_filter=FilterRemoveLayer/1).

#include <RefineKernel/PointCut/PointCutTopoArc.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "TopologyEdit/RandomArcEdits.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VEL_EDIT_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define VEL_EDIT_COLLECT()
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Algorithm::TopoUpdateInfo;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::RefineKernel::TestSupport::lineAcross;
using Vel::RefineKernel::TestSupport::movedLine;
using Vel::RefineKernel::TestSupport::pointOnArc;
using Vel::RefineKernel::TestSupport::Random;

const int kEdits = 1000;
const double kSide = 10.0;

LineString* segment(double x0, double y0, double x1, double y1)
{
    GeoVectorT<Point> points;
    points.push_back(Point(x0, y0));
    points.push_back(Point(x1, y1));
    return GeometryFactory::createLineString(points);
}

// A grid of k x k squares of side kSide from its edges: the edges of row j
// are feature j of layer 1, those of column i feature i of layer 2.
std::unique_ptr<Topology> gridTopology(int k)
{
    std::unique_ptr<Topology> topology(new Topology());
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i < k; ++i)
            topology->addLineString(segment(i * kSide, j * kSide, (i + 1) * kSide, j * kSide), true, j, 1, 0, -1);
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j < k; ++j)
            topology->addLineString(segment(i * kSide, j * kSide, i * kSide, (j + 1) * kSide), true, i, 2, 0, -1);
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

// This thread's processor time in microseconds: a loaded machine stretches
// the clock on the wall, not the time the edit itself takes.
double threadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e6 * static_cast<double>(now.tv_sec) + 1e-3 * static_cast<double>(now.tv_nsec);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The edits on the topology `build` makes; `across` is the length of the
// inserted lines.
template <class Build>
void runRandomEdits(benchmark::State& state, Build build, double across)
{
    static const char* const kKinds[] = {"insert", "modify", "remove", "cut"};
    std::vector<double> all;
    std::vector<double> cpu;
    std::vector<double> byKind[4];
    std::size_t arcs = 0;
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Topology> topology = build();
        if (!topology) {
            state.SkipWithError("no shared data");
            return;
        }
        all.clear();
        cpu.clear();
        for (std::vector<double>& times : byKind)
            times.clear();
        Random random(20261219);
        state.ResumeTiming();
        for (int step = 0; step < kEdits; ++step) {
            TopoArc* arc = topology->getTopoArc(random.below(topology->getTopoArcsSize()));
            const int kind = static_cast<int>(random.below(4));
            const bool join = random.below(2) == 0;
            // The edit's input is made before the clock starts.
            LineString* line = kind == 0 ? lineAcross(arc, random, across)
                : kind == 1              ? movedLine(arc, random)
                                         : nullptr;
            const double beside = kind == 3 && random.below(2) == 0 ? 1e-9 : 0.0;
            const Point cut = kind == 3 ? pointOnArc(arc, random, beside) : Point(0, 0);
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadMicros();
            VEL_EDIT_COLLECT();
            TopoUpdateInfo info;
            switch (kind) {
            case 0:
                info = topology->updateInsertArc(TopoArc::createArc(line, true), join);
                break;
            case 1:
                info = topology->updateModifyArc(arc, line, true, join);
                break;
            case 2:
                info = topology->updateRemoveArc(arc, join);
                break;
            default: {
                Vel::RefineKernel::PointCutTopoArc cutter;
                cutter.setTopology(topology.get());
                cutter.setDeletePsudoNode(join);
                cutter.addPoint(const_cast<Point*>(&cut), false);
                cutter.dealPtCut();
                cutter.getTopoUpdateInfo(info);
                break;
            }
            }
            topology->updateArcPostProcess(info);
            VEL_EDIT_COLLECT();
            const double stopCpu = threadMicros();
            const auto stop = std::chrono::steady_clock::now();
            const double micros = std::chrono::duration<double, std::micro>(stop - start).count();
            all.push_back(micros);
            cpu.push_back(stopCpu - startCpu);
            byKind[kind].push_back(micros);
        }
        state.PauseTiming();
        arcs = topology->getTopoArcsSize();
        faces = topology->getNetPolygonsSize();
        topology.reset();
        state.ResumeTiming();
    }
    double sum = 0.0;
    for (double micros : all)
        sum += micros;
    state.counters["us/median"] = median(all);
    state.counters["cpu_us/median"] = median(cpu);
    state.counters["us/mean"] = all.empty() ? 0.0 : sum / static_cast<double>(all.size());
    state.counters["us/slowest"] = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
    for (int kind = 0; kind < 4; ++kind)
        state.counters[std::string("us/") + kKinds[kind]] = median(byKind[kind]);
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_RandomEditsRoads(benchmark::State& state)
{
    runRandomEdits(state, Vel::RefineKernel::TestSupport::roadsTopology, 20.0);
}

void BM_RandomEditsGrid(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    runRandomEdits(state, [k] { return gridTopology(k); }, 0.8 * kSide);
}

// Every arc of layer 1 (the rows) out of a filter over the whole grid, one
// removal call an arc, in list order.
void BM_FilterRemoveLayer(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    std::unique_ptr<Topology> topology = gridTopology(k);
    AlgorithmVectorT<TopoArc*> rows;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc->getLayerID() == 1)
            rows.push_back(arc);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Vel::RefineKernel::TopologyArcFilter filter;
        filter.addTopoArc(topology->getTopoArcs());
        filter.buildEntityArcInfo();
        AlgorithmVectorT<TopoArc*> one;
        one.push_back(nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (TopoArc* arc : rows) {
            one[0] = arc;
            filter.updateRemoveArc(one);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        AlgorithmVectorT<TopoArc*> left;
        filter.searchTopoArcs(1, left);
        if (!left.empty())
            state.SkipWithError("arcs of the layer were left");
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(topology->getTopoArcsSize());
    state.counters["removals"] = static_cast<double>(rows.size());
    state.counters["ns/removal"] = rows.empty() ? 0.0 : 1e9 * seconds / static_cast<double>(rows.size());
}

} // namespace

BENCHMARK(BM_RandomEditsRoads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomEditsGrid)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRemoveLayer)->Arg(100)->Arg(141)->Arg(316)->Arg(447)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
