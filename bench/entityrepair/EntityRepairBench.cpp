// The power-line, road and contour repairs beside a plain baseline on the
// same lines, in the same run.
//
// Input: the Liechtenstein roads tiled 2 x 2 and 4 x 4, built with the arc
// clean-up steps, and a 3 m stretch cut out of the middle of every tenth
// arc longer than 50 m; the lines are built again (with faces) for every
// round, outside the timing. Ours: PowerLineGeoRepair::process with pro
// mode 6 (links and extensions), e = 5 m, A = 10 degrees, D = 1 m, its
// commit into the topology included. The baseline: the dangling ends (end
// points no other line ends at) indexed in a GEOS STRtree, each joined to
// its nearest unused dangling end within e. The "links" counters give the
// arcs each made.
//
// The road repair: RoadGeoRepair::processRoad (trimming and linking, both
// commits included) on the same cut roads, e = 5 m, A = 10 degrees, D = 1 m.
// The contour repair: ContourGeoRepair::process at e = 5 m over the 20 m
// contours of srtm1.tif in UTM 33N (drawn at build time) with 2 m cut out
// of the middle of every fifth open line, beside the baseline on the same
// contour ends.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// for medians of alternating rounds.

#include <RefineKernel/EntityRepair/ContourGeoRepair.h>
#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>
#include <RefineKernel/EntityRepair/RoadGeoRepair.h>

#include "../common/NearestEndJoin.h"
#include "../common/RoadTopology.h"
#include "EntityRepair/MiddleCut.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#if defined(VEL_BENCH_SRTM_CONTOURS)
#include "support/ShapeLayerReader.h"
#endif

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

using BenchEndJoin::runGeosNearestEndJoin;
using BenchRoads::Path;
using Vel::Algorithm::TopoArc;
using Vel::Geometries::Point;
using Vel::RefineKernel::PowerLineGeoRepair;

const double kEpsilon = 5;

// The tiled roads' arcs with every tenth arc longer than 50 m cut.
const std::vector<Path>& cutRoads(int side)
{
    static std::map<int, std::vector<Path>> cache;
    std::vector<Path>& lines = cache[side];
    if (!lines.empty())
        return lines;
    const std::vector<Path> tiled = BenchRoads::tiledRoads(side);
    if (tiled.empty())
        return lines;
    BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(tiled, false);
    std::size_t index = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        Vel::RefineKernel::RepairTest::Path path;
        for (const Point& p : arc->getLineString()->getPoints())
            path.emplace_back(p.getX(), p.getY());
        Vel::RefineKernel::RepairTest::MiddleCut cut;
        const bool cutThis = index++ % 10 == 0 && arc->getLineString()->getLength() > 50 &&
            arc->getStartNode() != arc->getEndNode() && Vel::RefineKernel::RepairTest::cutMiddle(path, 3, 0, cut);
        for (const auto* part : cutThis ? std::vector<const Vel::RefineKernel::RepairTest::Path*>{&cut.first, &cut.second}
                                        : std::vector<const Vel::RefineKernel::RepairTest::Path*>{&path}) {
            Path line;
            for (const auto& xy : *part)
                line.emplace_back(xy.first, xy.second);
            lines.push_back(line);
        }
    }
    return lines;
}

// Times run(repair) on a fresh topology of the lines (with faces) in every
// round; setup configures the repair outside the timing.
template <typename Repair, typename Setup, typename Run>
void timeRepair(benchmark::State& state, const std::vector<Path>& lines, Setup setup, Run run)
{
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRoads::TopologyPtr topology = BenchRoads::buildTopology(lines, true);
        Repair repair;
        repair.setTopology(topology.get());
        setup(repair);
        state.ResumeTiming();
        run(repair);
        links = repair.getInsertArcs().size();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["links"] = static_cast<double>(links);
}

void BM_PowerLineRepair(benchmark::State& state)
{
    timeRepair<PowerLineGeoRepair>(
        state, cutRoads(static_cast<int>(state.range(0))),
        [](PowerLineGeoRepair& repair) {
            repair.setProMode(6);
            repair.setConnectDisEpsilon(kEpsilon);
            repair.setCollinearAngleEpsilon(10 * M_PI / 180);
            repair.setCollinearLineDisEpsilon(1);
        },
        [](PowerLineGeoRepair& repair) { repair.process(); });
}

void BM_GeosNearestEndJoin(benchmark::State& state)
{
    runGeosNearestEndJoin(state, cutRoads(static_cast<int>(state.range(0))), kEpsilon);
}

void BM_RoadRepair(benchmark::State& state)
{
    timeRepair<Vel::RefineKernel::RoadGeoRepair>(
        state, cutRoads(static_cast<int>(state.range(0))),
        [](Vel::RefineKernel::RoadGeoRepair& repair) {
            repair.setConnectDisEpsilon(kEpsilon);
            repair.setCollinearAngleEpsilon(10 * M_PI / 180);
            repair.setCollinearLineDisEpsilon(1);
        },
        [](Vel::RefineKernel::RoadGeoRepair& repair) { repair.processRoad(); });
}

struct CutContourLines {
    std::vector<Path> lines;
    Vel::RefineKernel::ContourGeoRepair::ElevationMap elevations;
};

// The contour lines, every fifth open one cut by 2 m; ids as buildTopology
// gives them (0, 1, ...).
const CutContourLines& cutContourLines()
{
    static CutContourLines contours;
#if defined(VEL_BENCH_SRTM_CONTOURS)
    if (!contours.lines.empty())
        return contours;
    Vel::KernelTest::ShapeLayerReader reader(VEL_BENCH_SRTM_CONTOURS);
    if (!reader.isOpen())
        return contours;
    std::size_t index = 0;
    for (int i = 0; i < reader.count(); ++i) {
        const double elevation = reader.number(i, "ELEV");
        for (const Vel::KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            const auto& line = static_cast<const Vel::Geometries::LineString&>(*g);
            Vel::RefineKernel::RepairTest::Path path;
            for (const Point& p : line.getPoints())
                path.emplace_back(p.getX(), p.getY());
            Vel::RefineKernel::RepairTest::MiddleCut cut;
            const bool cutThis =
                index++ % 5 == 0 && path.front() != path.back() && Vel::RefineKernel::RepairTest::cutMiddle(path, 2, 0, cut);
            for (const auto* part : cutThis ? std::vector<const Vel::RefineKernel::RepairTest::Path*>{&cut.first, &cut.second}
                                            : std::vector<const Vel::RefineKernel::RepairTest::Path*>{&path}) {
                Path points;
                for (const auto& xy : *part)
                    points.emplace_back(xy.first, xy.second);
                contours.elevations[static_cast<int>(contours.lines.size())] = elevation;
                contours.lines.push_back(points);
            }
        }
    }
#endif
    return contours;
}

void BM_ContourRepair(benchmark::State& state)
{
    const CutContourLines& contours = cutContourLines();
    timeRepair<Vel::RefineKernel::ContourGeoRepair>(
        state, contours.lines,
        [&](Vel::RefineKernel::ContourGeoRepair& repair) {
            repair.setConnectDisEpsilon(kEpsilon);
            repair.addElevationInfos(contours.elevations);
        },
        [](Vel::RefineKernel::ContourGeoRepair& repair) { repair.process(); });
}

void BM_GeosNearestEndJoinContours(benchmark::State& state)
{
    runGeosNearestEndJoin(state, cutContourLines().lines, kEpsilon);
}

} // namespace

BENCHMARK(BM_PowerLineRepair)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNearestEndJoin)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadRepair)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourRepair)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNearestEndJoinContours)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
