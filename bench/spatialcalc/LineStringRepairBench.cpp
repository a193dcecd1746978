// The full line repair sequence (building settings: right angles of PI / 2
// with edge ratio 1.5, U and V pockets and bumps below 5 m², acute corners,
// arcs) over every ring of the Liechtenstein buildings tiled 10 x 10, beside
// GEOSTopologyPreserveSimplify at 0.5 m on the same buildings in the same
// run. Each repair works on a fresh copy of its ring, as GEOS makes a new
// geometry; the vertices left are reported as counters.

#include <SpatialCalc/LineStringRepairClass.h>

#include <SpatialCalc/ConstValue.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Vel::Geometries::GeometryFactory;
typedef Vel::Geometries::GeoVectorT<Vel::Geometries::Point> Points;
typedef Vel::SpatialCalc::LineStringRepairClass Repair;

const int kTiles = 10;
const double kGeosTolerance = 0.5;

// The limits are set once here; the benchmark then holds the object as const and applies it
// unchanged to every ring.
Repair buildingSettings()
{
    Repair repair;
    repair.nearPointDistanceLimit = 0.05;
    repair.smoothAngleLimit = 0.03;
    repair.uSunkunLimitArea = 5;
    repair.uConvaxLimitArea = 5;
    repair.vSunkunLimitArea = 2;
    repair.vConvaxLimitArea = 2;
    repair.acuteAngleLimit = 0.3;
    repair.acuteCutLenLimit = 0.5;
    repair.arcAngleLimit = 2.5;
    repair.ratio = 2;
    repair.difference = 0.2;
    repair.rightAngleLimit = Vel::SpatialCalc::ConstValue::PI / 2;
    repair.ratioRightAngle = 1.5;
    return repair;
}

// Entry k of holes tells whether entry k of rings is an interior ring. Polygons has one entry per
// building copy instead, so a building with two holes adds three rings but one polygon.
struct Tiled {
    std::vector<Points> rings;
    std::vector<bool> holes;
    std::vector<GEOSGeometry*> polygons;
    std::size_t vertices = 0;
};

// Copies every point, the last one included, so a closed ring stays closed: first and last get the
// same shift.
Points shifted(const Vel::Geometries::LinearRing* ring, double dx, double dy)
{
    Points out;
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
        out.push_back(Vel::Geometries::Point(ring->getPoint(i).getX() + dx, ring->getPoint(i).getY() + dy));
    return out;
}

// Builds the tiles on the first call, outside the timed loops, and returns the same set
// afterwards. With no buildings the set stays empty, and the benchmarks check for that and skip.
const Tiled& tiled()
{
    static Tiled set;
    if (!set.rings.empty())
        return set;
    const auto& source = BenchRealPolygons::layer("buildings");
    if (source.empty())
        return set;
    // The limits start reversed, so the first box replaces all four. The source is known not to be
    // empty at this point.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& polygon : source) {
        const Vel::Geometries::Envelope box = polygon->getEnvelope();
        minX = std::min(minX, box.getMinX());
        maxX = std::max(maxX, box.getMaxX());
        minY = std::min(minY, box.getMinY());
        maxY = std::max(maxY, box.getMaxY());
    }
    GEOSContextHandle_t h = BenchGeos::context();
    for (int i = 0; i < kTiles; ++i)
        for (int j = 0; j < kTiles; ++j) {
            // The step is the width of the whole layer plus 100, so neighbouring tiles keep a gap
            // and never overlap: a layer 5000 wide starts its tiles at 0, 5100, 10200 and so on.
            const double dx = i * (maxX - minX + 100);
            const double dy = j * (maxY - minY + 100);
            for (const auto& polygon : source) {
                set.rings.push_back(shifted(polygon->getExteriorRing(), dx, dy));
                set.holes.push_back(false);
                // Serves only as input for the GEOS polygon and is released after the conversion.
                // It is built from the shifted rings just stored, so both benchmarks get the same
                // coordinates.
                Vel::Geometries::Polygon* copy = GeometryFactory::createPolygon(
                    GeometryFactory::createLinearRing(set.rings.back()), true);
                for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k) {
                    set.rings.push_back(shifted(polygon->getInteriorRing(k), dx, dy));
                    set.holes.push_back(true);
                    // Uses the ring pushed just above, so the push has to come first.
                    copy->addInteriorRing(GeometryFactory::createLinearRing(set.rings.back()), true);
                }
                set.polygons.push_back(BenchGeos::polygon(h, copy));
                GeometryFactory::destoryGeometry(copy);
            }
        }
    for (const Points& ring : set.rings)
        set.vertices += ring.size();
    return set;
}

// Repairs every ring on its own, holes included, and passes on whether it is a hole.
void BM_RepairDealAll(benchmark::State& state)
{
    const Tiled& set = tiled();
    if (set.rings.empty()) {
        state.SkipWithError("no buildings");
        return;
    }
    const Repair repair = buildingSettings();
    std::size_t left = 0;
    for (auto _ : state) {
        left = 0;
        for (std::size_t k = 0; k < set.rings.size(); ++k) {
            // DealAll edits the ring it is given, so each iteration needs a new copy or the next
            // would start from repaired rings. Making and releasing the copy is part of the
            // measured time.
            Vel::Geometries::LineString* ring = GeometryFactory::createLinearRing(set.rings[k]);
            repair.DealAll(ring, set.holes[k]);
            // Read after the repair and before the release. The sum starts at zero in every
            // iteration, so the counter shows one pass.
            left += ring->getPointsCount();
            GeometryFactory::destoryGeometry(ring);
        }
    }
    state.counters["rings"] = static_cast<double>(set.rings.size());
    state.counters["vertices_in"] = static_cast<double>(set.vertices);
    state.counters["vertices_out"] = static_cast<double>(left);
}

// Works on whole polygons, holes included, where the repair takes ring by ring; the rings counter
// still gives the number of rings, so the two reports can be set side by side.
void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    const Tiled& set = tiled();
    if (set.polygons.empty()) {
        state.SkipWithError("no buildings");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t left = 0;
    for (auto _ : state) {
        left = 0;
        for (const GEOSGeometry* polygon : set.polygons) {
            GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(h, polygon, kGeosTolerance);
            // Counts the coordinates of all rings of the result, so the total compares with the
            // sum over single rings in the repair.
            left += static_cast<std::size_t>(GEOSGetNumCoordinates_r(h, simplified));
            // The call returns a new geometry that belongs to the caller, so it is destroyed in
            // every round, and that time is measured too.
            GEOSGeom_destroy_r(h, simplified);
        }
    }
    state.counters["rings"] = static_cast<double>(set.rings.size());
    state.counters["vertices_in"] = static_cast<double>(set.vertices);
    state.counters["vertices_out"] = static_cast<double>(left);
}

BENCHMARK(BM_RepairDealAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
