// The Rhine banks resampled every 10 m (with and without re-aimed sample
// lines) beside GEOS densifying them at the same spacing (and intersecting
// each re-aim segment with the prepared far bank), and the outline cut of
// the Rhine outline and the narrow Czech parcels beside CGAL's straight
// skeleton of the same polygons; alternating rounds ("--rounds=N"), medians.

#include "../common/RoundTiming.h"
#include "../skeleton/StraightSkeletonCgal.h"

#include "support/ShapeLayerReader.h"
#include "../common/GeosPolygon.h"

#include <RefineKernel/DoubleLine/DoubleLineReSample.h>
#include <RefineKernel/DoubleLine/EntityDoublePolyline.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Geometries::LineString;
using Geometries::Point;
using RefineKernel::DoubleLineReSample;
using RefineKernel::EntityDoublePolyline;

int g_rounds = 7;
// One constant feeds both setUnitLength and GEOSDensify, so the two sides cannot drift apart in
// spacing.
const double kUnit = 10.0;

// Inputs shared by both benchmarks. The banks point into results held by cutter, so cutter must
// not be reset or given another polygon while they are in use. It is declared after polygons and
// therefore destroyed before the outline it was set on.
struct ResampleInputs {
    // The deleter is a plain function pointer, so it has to be passed along with the geometry at
    // both emplace_back calls.
    std::vector<std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)>> polygons;
    std::vector<LineString*> banks; // owned by cutter
    EntityDoublePolyline cutter;

    ResampleInputs()
    {
        KernelTest::ShapeLayerReader water(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
        for (int i = 0; water.isOpen() && i < water.count(); ++i) {
            if (water.text(i, "osm_id") != "2533")
                continue;
            const std::vector<KernelTest::OwnedGeometry> lines = water.linesOf(i);
            const auto* ring = static_cast<const LineString*>(lines.at(0).get());
            polygons.emplace_back(Geometries::GeometryFactory::createPolygon(
                                      Geometries::GeometryFactory::createLinearRing(ring->getPoints()), true),
                                  Geometries::GeometryFactory::destoryGeometry);
        }
        // Without the outline the parcels are not read either, and both benchmarks skip: one finds
        // no banks, the other no polygons.
        if (polygons.empty())
            return;
        cutter.reset();
        cutter.setPolygon(polygons[0].get());
        // If the cut fails, banks stays empty but loading goes on, so the resampling benchmark
        // skips while the outline cut still runs.
        if (cutter.process()) {
            EntityDoublePolyline::GeometryList results;
            cutter.getResultDoublePolyline(results);
            // Parts 0 and 1 of the first result are taken as the two banks. The cast is unchecked,
            // while at throws if there is no result.
            const auto* multi = static_cast<const Geometries::MultiLineString*>(results.at(0));
            banks.push_back(const_cast<LineString*>(static_cast<const LineString*>(multi->getGeometry(0))));
            banks.push_back(const_cast<LineString*>(static_cast<const LineString*>(multi->getGeometry(1))));
        }
        KernelTest::ShapeLayerReader parcels(KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
        if (!parcels.isOpen())
            return;
        for (auto& entry : parcels.polygons()) {
            const int type = static_cast<int>(parcels.number(entry.first, "DruhPozemk"));
            const Geometries::Polygon* polygon = entry.second.get();
            if ((type != 11 && type != 14) || polygon->getInteriorRingsCount() > 0)
                continue;
            const auto& v = polygon->getExteriorRing()->getPoints();
            // Shoelace sum, twice the signed area. It relies on the ring repeating its first
            // vertex at the end. The unit square gives 0 + 1 + 1 + 0 = 2, so area 1; fabs below
            // makes the direction of the ring irrelevant.
            double twice = 0.0;
            for (std::size_t k = 0; k + 1 < v.size(); ++k)
                twice += v[k].getX() * v[k + 1].getY() - v[k + 1].getX() * v[k].getY();
            // Perimeter against ten times the root of the area keeps thin shapes whatever their
            // size: a 10 by 10 square has 40 against 100 and is dropped, a 1 by 25 strip has 52
            // against 50 and is kept. The release hands ownership to polygons.
            if (polygon->getExteriorRing()->getLength() > 10.0 * std::sqrt(std::fabs(twice) / 2.0))
                polygons.emplace_back(entry.second.release(), Geometries::GeometryFactory::destoryGeometry);
        }
    }
};

ResampleInputs& resampleInputs()
{
    // Built on the first call and kept until exit. Both benchmarks call this before their timed
    // parts, so reading the data and the first cut are not measured.
    static ResampleInputs inputs;
    return inputs;
}

void BM_ResampleBesideDensify(benchmark::State& state)
{
    const bool lines = state.range(0) != 0;
    ResampleInputs& in = resampleInputs();
    if (in.banks.size() != 2) {
        state.SkipWithError("no Rhine outline");
        return;
    }
    DoubleLineReSample resample;
    resample.setUnitLength(kUnit);
    resample.setSamLineAdjustMode(lines ? 1 : 0);
    std::vector<double> oursMs, geosMs;
    std::size_t pairs = 0, geosPoints = 0, crossings = 0;
    GEOSGeometry* down = BenchGeos::line(BenchGeos::context(), in.banks[0]);
    GEOSGeometry* up = BenchGeos::line(BenchGeos::context(), in.banks[1]);
    // Stays null for Arg 0. For Arg 1 the first peer round prepares the bank inside its own time
    // and later rounds reuse it, which the median evens out.
    const GEOSPreparedGeometry* preparedUp = nullptr;
    for (auto _ : state) {
        auto ours = [&] {
            const Clock::time_point t0 = Clock::now();
            resample.reset();
            resample.setDownLine(in.banks[0]);
            resample.setUpLine(in.banks[1]);
            resample.process();
            oursMs.push_back(millisecondsSince(t0));
            // Read after the clock has stopped, so collecting the count costs our side nothing.
            pairs = resample.getDownSampleResult().size();
        };
        auto peer = [&] {
            const Clock::time_point t0 = Clock::now();
            // Densifying keeps the existing vertices and splits each segment evenly into pieces no
            // longer than the unit: 25 m at 10 m becomes three pieces of about 8.33 m. The point
            // count therefore need not match the number of pairs.
            GEOSGeometry* d = GEOSDensify_r(BenchGeos::context(), down, kUnit);
            GEOSGeometry* u = GEOSDensify_r(BenchGeos::context(), up, kUnit);
            geosPoints = static_cast<std::size_t>(GEOSGetNumCoordinates_r(BenchGeos::context(), d) +
                                                  GEOSGetNumCoordinates_r(BenchGeos::context(), u));
            if (lines) {
                // Each interior densified down point: a segment across its
                // segment, three times the gap long, met with the far bank.
                if (!preparedUp)
                    preparedUp = GEOSPrepare_r(BenchGeos::context(), up);
                const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(BenchGeos::context(), d);
                unsigned size = 0;
                GEOSCoordSeq_getSize_r(BenchGeos::context(), seq, &size);
                // Set back in every round, so the counter reports one round and not the sum of
                // them.
                crossings = 0;
                for (unsigned k = 1; k + 1 < size; ++k) {
                    double x0, y0, x1, y1;
                    GEOSCoordSeq_getXY_r(BenchGeos::context(), seq, k, &x0, &y0);
                    GEOSCoordSeq_getXY_r(BenchGeos::context(), seq, k + 1, &x1, &y1);
                    const double len = std::hypot(x1 - x0, y1 - y0);
                    // A zero length would divide by zero below; written this way the test also
                    // rejects NaN.
                    if (!(len > 0.0))
                        continue;
                    const double reach = 3.0 * 150.0;
                    GEOSCoordSequence* s = GEOSCoordSeq_create_r(BenchGeos::context(), 2, 2);
                    GEOSCoordSeq_setXY_r(BenchGeos::context(), s, 0, x0, y0);
                    // The direction turned a quarter left and scaled to 450. A piece running east
                    // from (0, 0) to (10, 0) gives the end (0, 450), so the bank is looked for on
                    // the left of the down line only.
                    GEOSCoordSeq_setXY_r(BenchGeos::context(), s, 1, x0 - (y1 - y0) / len * reach,
                                         y0 + (x1 - x0) / len * reach);
                    // The line string takes over the sequence, so destroying the segment frees
                    // both.
                    GEOSGeometry* segment = GEOSGeom_createLineString_r(BenchGeos::context(), s);
                    // The prepared test filters out segments that miss the bank, and the full
                    // intersection runs for the rest. A segment adds at most one to crossings,
                    // however often it meets the bank.
                    if (GEOSPreparedIntersects_r(BenchGeos::context(), preparedUp, segment) == 1) {
                        GEOSGeometry* hit = GEOSIntersection_r(BenchGeos::context(), segment, up);
                        crossings += hit ? 1 : 0;
                        GEOSGeom_destroy_r(BenchGeos::context(), hit);
                    }
                    GEOSGeom_destroy_r(BenchGeos::context(), segment);
                }
            }
            GEOSGeom_destroy_r(BenchGeos::context(), d);
            GEOSGeom_destroy_r(BenchGeos::context(), u);
            geosMs.push_back(millisecondsSince(t0));
        };
        BenchRoundTiming::alternate(g_rounds, ours, peer);
    }
    // The prepared geometry refers to up, so it has to go before up is destroyed.
    if (preparedUp)
        GEOSPreparedGeom_destroy_r(BenchGeos::context(), preparedUp);
    GEOSGeom_destroy_r(BenchGeos::context(), down);
    GEOSGeom_destroy_r(BenchGeos::context(), up);
    state.counters["ours_ms"] = median(oursMs);
    state.counters["geos_ms"] = median(geosMs);
    state.counters["ratio"] = median(oursMs) / median(geosMs);
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["geos_points"] = static_cast<double>(geosPoints);
    state.counters["geos_crossings"] = static_cast<double>(crossings);
    state.counters["rounds"] = g_rounds;
}
// One iteration, because the rounds inside the body do the repeating. The counters hold the
// results; the time the library prints covers all rounds of both sides.
BENCHMARK(BM_ResampleBesideDensify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OutlineCutBesideCgalSkeleton(benchmark::State& state)
{
    ResampleInputs& in = resampleInputs();
    if (in.polygons.empty()) {
        state.SkipWithError("no polygons");
        return;
    }
    std::vector<std::vector<std::vector<double>>> rings;
    for (const auto& polygon : in.polygons)
        rings.push_back(StraightSkeletonCgal::ringsOf(polygon.get()));
    // A separate object, since resetting in.cutter would put at risk the banks that point into its
    // results.
    EntityDoublePolyline cut;
    std::vector<double> oursMs, cgalMs;
    std::size_t made = 0, edges = 0;
    for (auto _ : state) {
        auto ours = [&] {
            const Clock::time_point t0 = Clock::now();
            made = 0;
            for (const auto& polygon : in.polygons) {
                cut.reset();
                cut.setPolygon(polygon.get());
                made += cut.process() ? 1 : 0;
            }
            // Kept inside the timing so that the last polygon, like the ones before it, is charged
            // for a reset after its process.
            cut.reset();
            oursMs.push_back(millisecondsSince(t0));
        };
        auto peer = [&] {
            const Clock::time_point t0 = Clock::now();
            edges = 0;
            for (const auto& r : rings)
                edges += StraightSkeletonCgal::interiorSkeletonEdges(r);
            cgalMs.push_back(millisecondsSince(t0));
        };
        BenchRoundTiming::alternate(g_rounds, ours, peer);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["cgal_ms"] = median(cgalMs);
    state.counters["ratio"] = median(oursMs) / median(cgalMs);
    state.counters["polygons"] = static_cast<double>(in.polygons.size());
    state.counters["cut"] = static_cast<double>(made);
    state.counters["cgal_edges"] = static_cast<double>(edges);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_OutlineCutBesideCgalSkeleton)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
