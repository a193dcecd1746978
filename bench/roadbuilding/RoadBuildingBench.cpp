// RoadBuildingAdjust::process beside the same cut written straight on GEOS
// (GeosRoadCut.h), buffer 8 m, filter 5 m, in rounds that alternate which
// runs first:
//  - Liechtenstein: the municipalities as areas, each with the roads and
//    buildings that intersect it (refine/kernel/tests/RoadAdjust/
//    RoadBuildingData.h), one process per area;
//  - Town: a generated town of 72 x 72 crossings (10,224 street roads with
//    a middle vertex) and 50,000 buildings in its blocks, 4 to 10 m off
//    the street axes, every seventh block a park without buildings; one
//    process over the whole town.
// Both sides take the same inputs; converting them to GEOS is not timed,
// giving them to our object is. Counters: the medians (ms), the ratio ours
// / GEOS (target at most 1.2), the roads whose result lengths differ by
// more than 1e-6 ("differ", must be 0), the roads cut and the rounds.
//
// --rounds=N sets the rounds (default 5).

#include <RefineKernel/RoadAdjust/RoadBuildingAdjust.h>

#include "../common/GeosWkb.h"
#include "../common/RoundTiming.h"
#include "GeosRoadCut.h"
#include "RoadAdjust/RoadBuildingData.h"

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Vel::Geometries::Geometry;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;
using Vel::RefineKernel::RoadBuildingAdjust;

// Both sides read these two values, runOurs through setters and runGeos through the GeosRoadCut
// constructor. A value changed for one side alone would show up as roads that differ.
const double kBufferDis = 8;
const double kFilterDistance = 5;

// compare reads this inside its benchmark loop, so it has to be set before the benchmarks run;
// main hands it to runBenchmarks for that.
int g_rounds = 5;

// Has the variadic signature GEOS expects of a message handler and drops the text, so a failing
// GEOS call shows only in its return value.
void quiet(const char*, ...) {}

// One area's roads and buildings, by position in the data's lists.
struct Area {
    // Positions rather than pointers, because the same number picks the road in Data and its
    // converted twin in GeosData. A road may stand in several areas without being copied.
    std::vector<std::size_t> roads;
    std::vector<std::size_t> buildings;
};

// Owns the geometries; the areas only point into the two lists by position, so the lists must not
// be reordered or thinned once the areas are filled.
struct Data {
    std::vector<std::unique_ptr<Geometry, Vel::Geometries::GeometryDestroyer>> roads;
    std::vector<std::unique_ptr<Geometry, Vel::Geometries::GeometryDestroyer>> buildings;
    std::vector<Area> areas;
};

// Owns one GEOS context for the length of a comparison. Copying is deleted because two owners
// would finish the same handle twice.
class Geos {
public:
    Geos() : m_h(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(m_h, quiet);
        GEOSContext_setErrorHandler_r(m_h, quiet);
    }
    ~Geos() { GEOS_finish_r(m_h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    GEOSContextHandle_t handle() const { return m_h; }

private:
    GEOSContextHandle_t m_h;
};

// The data as GEOS geometries, by position.
struct GeosData {
    // Only a reference: the destructor still needs the handle to destroy the geometries, so the
    // context has to outlive this object.
    const Geos& geos;
    std::vector<GEOSGeometry*> roads;
    std::vector<GEOSGeometry*> buildings;

    // Converts in list order and skips nothing, which keeps position i here the same geometry as
    // position i in Data.
    GeosData(const Geos& context, const Data& data) : geos(context)
    {
        for (const auto& road : data.roads)
            roads.push_back(BenchGeos::fromWkb(geos.handle(), road.get()));
        for (const auto& building : data.buildings)
            buildings.push_back(BenchGeos::fromWkb(geos.handle(), building.get()));
    }
    ~GeosData()
    {
        for (GEOSGeometry* g : roads)
            GEOSGeom_destroy_r(geos.handle(), g);
        for (GEOSGeometry* g : buildings)
            GEOSGeom_destroy_r(geos.handle(), g);
    }
    GeosData(const GeosData&) = delete;
    GeosData& operator=(const GeosData&) = delete;
};

// Returns Data without areas when the town cannot be read; compare turns that into a skipped
// benchmark.
Data liechtenstein()
{
    Data data;
    Vel::RefineKernel::RoadBuildingData::Town town;
    if (!Vel::RefineKernel::RoadBuildingData::readTown(town))
        return data;
    // The areas are worked out while the town still owns its geometries, since the release() loops
    // below empty its pointers. Areas lacking roads or buildings are left out, but their
    // geometries still move over, so the positions stay valid.
    for (const auto& area : Vel::RefineKernel::RoadBuildingData::areasOf(town))
        if (!area.roads.empty() && !area.buildings.empty())
            data.areas.push_back({area.roads, area.buildings});
    for (auto& road : town.roads)
        data.roads.emplace_back(road.release());
    for (auto& building : town.buildings)
        data.buildings.emplace_back(building.release());
    return data;
}

// A fixed pseudo-random sequence in [0, 1).
struct Sequence {
    // The fixed start value makes each run generate the same town, so figures from different runs
    // compare.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    double next()
    {
        // The unsigned product wraps modulo 2^64, which is well defined and part of the generator.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The
        // largest result is (2^53 - 1) / 2^53, so 1 is never reached.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// Expects x0 < x1 and y0 < y1, which gives a counter-clockwise ring. The first corner is repeated
// at the end because a ring must be closed.
Polygon* rectangle(double x0, double y0, double x1, double y1)
{
    Vel::Geometries::GeoVectorT<Point> points;
    points.push_back(Point(x0, y0));
    points.push_back(Point(x1, y0));
    points.push_back(Point(x1, y1));
    points.push_back(Point(x0, y1));
    points.push_back(Point(x0, y0));
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

// The layout depends on the order of the random draws: one draw added or moved changes everything
// generated after it.
Data town()
{
    const int crossings = 72;
    const double block = 100;
    const std::size_t buildingCount = 50000;
    Data data;
    Sequence random;
    const auto street = [&](double x0, double y0, double x1, double y1) {
        Vel::Geometries::GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        // Between -1 and 1 m, applied across the street: a street from (0, 0) to (100, 0) gets its
        // middle vertex at (50, bend). The exact test y0 == y1 works because callers pass the same
        // expression for both.
        const double bend = (random.next() - 0.5) * 2;
        const bool alongX = y0 == y1;
        points.push_back(Point((x0 + x1) / 2 + (alongX ? 0 : bend), (y0 + y1) / 2 + (alongX ? bend : 0)));
        points.push_back(Point(x1, y1));
        data.roads.emplace_back(GeometryFactory::createLineString(points));
    };
    // Each pass adds one piece along x and one along y, and j stops one short because a piece
    // needs two crossings: 72 * 71 * 2 = 10,224 roads.
    for (int i = 0; i < crossings; ++i)
        for (int j = 0; j + 1 < crossings; ++j) {
            street(j * block, i * block, (j + 1) * block, i * block);
            street(i * block, j * block, i * block, (j + 1) * block);
        }
    // Along each side of a block, buildings 12 to 20 m wide and 8 to 14 m
    // deep, their fronts 4 to 10 m off the street axis.
    const int blocks = crossings - 1;
    // The size is tested in all three loops so that generation stops at exactly 50,000. Each side
    // takes at least three buildings, so the 4,321 built blocks offer at least 51,852 places and
    // the limit is reached.
    for (int bi = 0; bi < blocks && data.buildings.size() < buildingCount; ++bi)
        for (int bj = 0; bj < blocks && data.buildings.size() < buildingCount; ++bj) {
            // With 71 blocks to a row and 71 % 7 = 1, the parks move one column left per row:
            // column 3 in row 0, column 2 in row 1.
            if ((bi * blocks + bj) % 7 == 3)
                continue;
            const double x0 = bj * block;
            const double y0 = bi * block;
            for (int side = 0; side < 4; ++side) {
                double along = 14;
                while (along < block - 30 && data.buildings.size() < buildingCount) {
                    const double width = 12 + 8 * random.next();
                    const double depth = 8 + 6 * random.next();
                    const double front = 4 + 6 * random.next();
                    const double a0 = along;
                    // Cuts the building at 86 m to keep the far corner clear. A start lies below
                    // 70, so a clipped building is still more than 16 m wide.
                    const double a1 = std::min(along + width, block - 14);
                    Polygon* building = nullptr;
                    // The sides run bottom, right, top, left, with front measured inwards from the
                    // street. On the right side of a block at x0 = 0, front 4 and depth 8 give x
                    // from 88 to 96.
                    if (side == 0)
                        building = rectangle(x0 + a0, y0 + front, x0 + a1, y0 + front + depth);
                    else if (side == 1)
                        building = rectangle(x0 + block - front - depth, y0 + a0, x0 + block - front, y0 + a1);
                    else if (side == 2)
                        building = rectangle(x0 + a0, y0 + block - front - depth, x0 + a1, y0 + block - front);
                    else
                        building = rectangle(x0 + front, y0 + a0, x0 + front + depth, y0 + a1);
                    data.buildings.emplace_back(building);
                    along = a1 + 3 + 4 * random.next();
                }
            }
        }
    // A single area listing every position makes both sides treat the whole town in one go.
    Area all;
    for (std::size_t i = 0; i < data.roads.size(); ++i)
        all.roads.push_back(i);
    for (std::size_t i = 0; i < data.buildings.size(); ++i)
        all.buildings.push_back(i);
    data.areas.push_back(std::move(all));
    return data;
}

// A result that is neither a line nor a multiline counts as length 0.
double resultLength(const Geometry* geometry)
{
    if (geometry->getGeometryType() == Vel::Geometries::GeometryType_LineString)
        return static_cast<const LineString*>(geometry)->getLength();
    double total = 0;
    if (geometry->getGeometryType() == Vel::Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const Vel::Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            total += multi->getLineString(i)->getLength();
    }
    return total;
}

// The result length of every road of every area, area after area.
std::vector<double> runOurs(const Data& data)
{
    std::vector<double> lengths;
    // One object serves all areas, so its setup is paid once and reset() has to separate one area
    // from the next.
    RoadBuildingAdjust adjust;
    adjust.setBufferDis(kBufferDis);
    adjust.setFilterDistance(kFilterDistance);
    for (const Area& area : data.areas) {
        for (const std::size_t b : area.buildings)
            adjust.addBuilding(static_cast<const Polygon*>(data.buildings[b].get()));
        for (const std::size_t r : area.roads)
            adjust.addRoad(static_cast<const LineString*>(data.roads[r].get()));
        adjust.process();
        const std::size_t first = lengths.size();
        // One slot per input road, preset to 0, so a road that yields no result still keeps its
        // place and the list stays aligned with the one from runGeos.
        lengths.resize(first + area.roads.size(), 0.0);
        const auto& results = adjust.getResultRoads();
        const auto& indices = adjust.getResultRoadIndices();
        // indices[i] is the road's place in the order of the addRoad calls of this area. With
        // first = 10 and indices[i] = 2 the length goes to slot 12.
        for (std::size_t i = 0; i < results.size(); ++i)
            lengths[first + indices[i]] = resultLength(results[i]);
        adjust.reset();
    }
    return lengths;
}

// Appends one length per road in the same area and road order as runOurs, which is what lets
// compare match them by position. The buildings are borrowed from GeosData, and setting up the
// cutter is part of the timed work.
std::vector<double> runGeos(const Data& data, const GeosData& geos)
{
    std::vector<double> lengths;
    for (const Area& area : data.areas) {
        std::vector<GEOSGeometry*> buildings;
        for (const std::size_t b : area.buildings)
            buildings.push_back(geos.buildings[b]);
        BenchRoadCut::GeosRoadCut cut(geos.geos.handle(), buildings, kBufferDis, kFilterDistance);
        for (const std::size_t r : area.roads)
            lengths.push_back(cut.cut(geos.roads[r]));
    }
    return lengths;
}

void compare(benchmark::State& state, const Data& data)
{
    if (data.areas.empty()) {
        state.SkipWithError("no data");
        for (auto _ : state) {
        }
        return;
    }
    // Declared before geosData so that it is destroyed after it; the geometries need a live
    // context to be freed.
    const Geos geos;
    const GeosData geosData(geos, data);
    // The times gather one entry per round, while the lengths are overwritten and hold the last
    // round only.
    std::vector<double> oursMs, geosMs;
    std::vector<double> ours, theirs;
    for (auto _ : state)
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const Clock::time_point start = Clock::now();
                ours = runOurs(data);
                oursMs.push_back(millisecondsSince(start));
            },
            [&] {
                const Clock::time_point start = Clock::now();
                theirs = runGeos(data, geosData);
                geosMs.push_back(millisecondsSince(start));
            });
    std::size_t differ = 0, cut = 0, roads = 0;
    for (const Area& area : data.areas)
        roads += area.roads.size();
    // Stops at the shorter list; unequal sizes add one to the "differ" counter below, so a missing
    // tail cannot pass unnoticed.
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        differ += std::fabs(ours[i] - theirs[i]) > 1e-6 ? 1 : 0;
    // Walks ours in the order runOurs filled it. A road listed in two areas is counted in each,
    // and one without a result has length 0 and counts as cut.
    std::size_t position = 0;
    for (const Area& area : data.areas)
        for (const std::size_t r : area.roads) {
            const double input = static_cast<const LineString*>(data.roads[r].get())->getLength();
            cut += ours[position++] < input - 1e-6 ? 1 : 0;
        }
    state.counters["roads"] = static_cast<double>(roads);
    state.counters["cut"] = static_cast<double>(cut);
    state.counters["differ"] = static_cast<double>(differ + (ours.size() != theirs.size() ? 1 : 0));
    state.counters["oursMs"] = median(oursMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["ratio"] = median(oursMs) / median(geosMs);
    state.counters["rounds"] = g_rounds;
}

void BM_Liechtenstein(benchmark::State& state)
{
    // Built on the first call and kept, so generating or reading the data stays outside the timed
    // rounds.
    static const Data data = liechtenstein();
    compare(state, data);
}
// A single iteration is enough because alternate repeats the work g_rounds times inside it. The
// library's own time therefore spans both sides; the medians are in the counters.
BENCHMARK(BM_Liechtenstein)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Town(benchmark::State& state)
{
    static const Data data = town();
    compare(state, data);
}
BENCHMARK(BM_Town)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
