// The building kernels beside GEOS on the Liechtenstein buildings:
// - the outline simplifier at L = 5 m over the buildings tiled 10 x 10
//   (372,300 outlines) beside GEOSTopologyPreserveSimplify at 5 m of the
//   same outlines;
// - the building merge over 10,000 groups of 2 to 5 neighbouring buildings
//   beside GEOSConcaveHull (ratio 0.3) of each group's union (the unions are
//   made outside the timed loop); the merge prints a hash of its outlines
//   (outlineHash) so that runs before and after a change can be compared.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Mathematics/Matrix3T.h>
#include <CartoKernel/building/BuildingMerge.h>
#include <CartoKernel/building/BuildingSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"
#include "../common/PolygonHash.h"
#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;

// Both sides of the simplifier comparison read this one value: the simplifier as its length
// threshold, GEOS as its tolerance. Changing it here keeps the two benchmarks on equal terms.
constexpr double kLength = 5.0;
constexpr int kTiles = 10;
// An exact count, not a lower bound: both loops in groups() stop as soon as it is reached.
constexpr std::size_t kGroups = 10000;

// The list is built on the first call and kept until the program ends. Callers hand out raw
// pointers into it through b.get(), and groups() stores positions in it, so its order and contents
// must stay as loaded.
const std::vector<OwnedPolygon>& buildings()
{
    static std::vector<OwnedPolygon> loaded = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
        // Each polygon is moved out of the reader's pair, so ownership passes to the list and the
        // polygon outlives the reader, which goes away when the lambda returns. The first half of
        // the pair is dropped.
        for (auto& part : layer.polygons())
            out.push_back(std::move(part.second));
        return out;
    }();
    return loaded;
}

// The caller owns the result. The transform changes the geometry in place, so it is applied to a
// clone and the shared list of buildings keeps its coordinates.
Polygon* shiftedCopy(const Polygon* p, double dx, double dy)
{
    Polygon* copy = p->clone();
    Vel::Algorithm::GeometryAlgorithm::transformGeometry(Vel::Mathematics::Matrix3T<double>::Translation(dx, dy), copy);
    return copy;
}

// Lays copies of the whole data set on a grid whose step is the width and height of the joint
// envelope, so neighbouring tiles meet at most along their box edges. Tile (0, 0) lies at the
// original place; tile (2, 3) is moved by 2 widths and 3 heights.
const std::vector<OwnedPolygon>& tiled()
{
    static std::vector<OwnedPolygon> made = [] {
        std::vector<OwnedPolygon> out;
        Geometries::Envelope box;
        // The box starts from the first building's envelope rather than from the default one, so
        // that nothing a default-constructed envelope holds can widen it and change the grid step.
        bool first = true;
        for (const OwnedPolygon& b : buildings()) {
            if (first)
                box = b->getEnvelope();
            else
                box.expandToInclude(b->getEnvelope());
            first = false;
        }
        for (int tx = 0; tx < kTiles; ++tx)
            for (int ty = 0; ty < kTiles; ++ty)
                for (const OwnedPolygon& b : buildings())
                    out.emplace_back(shiftedCopy(b.get(), tx * box.getWidth(), ty * box.getHeight()));
        return out;
    }();
    return made;
}

void BM_BuildingSimplifierTiled(benchmark::State& state)
{
    // Fetched before the loop, so that reading the layer and making the tiles are not part of the
    // time.
    const std::vector<OwnedPolygon>& outlines = tiled();
    // One simplifier serves all the outlines. The threshold is set once, so the loop counts on
    // reset() clearing the last outline but keeping the threshold.
    CartoKernel::BuildingSimplifier simplifier;
    simplifier.setLengthThreshold(kLength);
    std::size_t made = 0;
    for (auto _ : state) {
        // Set back to zero in each iteration, so that the counter describes one pass over the
        // outlines and not a sum over passes.
        made = 0;
        for (const OwnedPolygon& p : outlines) {
            simplifier.reset();
            simplifier.setSourceGeometry(p.get());
            made += simplifier.simplify() ? 1 : 0;
        }
    }
    state.counters["outlines"] = static_cast<double>(outlines.size());
    state.counters["simplified"] = static_cast<double>(made);
}
// With one iteration, the reported time is that of a single pass over all the tiled outlines, not
// a time per outline.
BENCHMARK(BM_BuildingSimplifierTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosTopologyPreserveSimplifyTiled(benchmark::State& state)
{
    // The outlines are converted to GEOS before the loop, so the conversion is not timed.
    std::vector<GEOSGeometry*> outlines;
    for (const OwnedPolygon& p : tiled())
        outlines.push_back(BenchGeos::polygon(BenchGeos::context(), p.get()));
    // Each simplified result is destroyed at once, so freeing it counts towards the GEOS time and
    // memory use does not grow with the number of outlines.
    for (auto _ : state)
        for (GEOSGeometry* g : outlines)
            GEOSGeom_destroy_r(BenchGeos::context(), GEOSTopologyPreserveSimplify_r(BenchGeos::context(), g, kLength));
    state.counters["outlines"] = static_cast<double>(outlines.size());
    // The vector holds plain pointers and frees nothing by itself, so the inputs are released
    // here, after the last use.
    for (GEOSGeometry* g : outlines)
        GEOSGeom_destroy_r(BenchGeos::context(), g);
}
BENCHMARK(BM_GeosTopologyPreserveSimplifyTiled)->Unit(benchmark::kMillisecond)->Iterations(1);

// Groups of 2 to 5 buildings: each building with its nearest neighbours by
// envelope centre, taken in turn until there are enough groups.
const std::vector<std::vector<std::size_t> >& groups()
{
    // The groups hold positions in buildings(), not in the sorted order. They are made from the
    // same list in the same way on each run, which lets outline hashes of different runs be
    // compared.
    static std::vector<std::vector<std::size_t> > made = [] {
        const std::vector<OwnedPolygon>& b = buildings();
        std::vector<Geometries::Point> centres;
        for (const OwnedPolygon& p : b) {
            const Geometries::Envelope e = p->getEnvelope();
            centres.emplace_back((e.getMin().getX() + e.getMax().getX()) / 2, (e.getMin().getY() + e.getMax().getY()) / 2);
        }
        std::vector<std::size_t> order(b.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorting by the x of the centres lets the neighbour search look at a short stretch of the
        // order instead of at every building. The neighbours found are therefore the nearest
        // within that stretch, not surely the nearest of all.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return centres[x].getX() < centres[y].getX(); });
        std::vector<std::vector<std::size_t> > out;
        // One round starts a group at each building. With 3,723 buildings, two full rounds give
        // 7,446 groups and the third stops after 2,554 more. The loop ends only by adding groups,
        // so it needs a list that is not empty.
        for (std::size_t round = 0; out.size() < kGroups; ++round)
            for (std::size_t a = 0; a < order.size() && out.size() < kGroups; ++a) {
                // Sizes run 2, 3, 4, 5 and start again: in round 0, a = 3 gives 5 and a = 4 gives
                // 2. Adding the round shifts the cycle, so a building that headed a group of 2
                // heads one of 3 next time.
                const std::size_t size = 2 + (a + round) % 4;
                std::vector<std::pair<double, std::size_t> > near;
                // The window takes up to 40 places before a and 39 after it: a = 100 looks at 60
                // to 139. The test on a keeps the unsigned subtraction from wrapping near the
                // start, so a = 10 looks at 0 to 49.
                for (std::size_t c = a >= 40 ? a - 40 : 0; c < std::min(order.size(), a + 40); ++c)
                    if (c != a)
                        near.emplace_back(Geometries::Point::Distance(centres[order[a]], centres[order[c]], false),
                                          order[c]);
                // Pairs sort by distance and then by building index, so equal distances still give
                // one fixed order and the same groups on each run.
                std::sort(near.begin(), near.end());
                std::vector<std::size_t> group(1, order[a]);
                // The starting building already fills one place, so a size of 4 takes three
                // neighbours. If the window holds fewer, the group is simply smaller.
                for (std::size_t k = 0; k + 1 < size && k < near.size(); ++k)
                    group.push_back(near[k].second);
                out.push_back(group);
            }
        return out;
    }();
    return made;
}

// A fingerprint of a merged outline: its type and every vertex of every
// ring in order, so that two runs can be compared exactly.
void hashOutline(std::uint64_t& hash, const Geometries::Geometry* g)
{
    // A missing outline is mixed in as a zero rather than skipped, so it still takes its turn in
    // the sequence of groups.
    if (g == nullptr) {
        BenchRoads::hashMix(hash, std::uint64_t(0));
        return;
    }
    BenchRoads::hashPolygonal(hash, g);
}

// The merge; with direct false every group takes the general overlay
// (hull minus the union of the cuts), as a same-run reference.
void mergeGroups(benchmark::State& state, bool direct)
{
    const std::vector<OwnedPolygon>& b = buildings();
    const auto& g = groups();
    std::size_t made = 0;
    std::uint64_t hash = 14695981039346656037ULL;
    for (auto _ : state) {
        made = 0;
        // Each pass starts again from the same value, so the reported hash covers exactly one pass
        // and does not depend on the number of iterations.
        hash = 14695981039346656037ULL;
        // The merge object is made inside the loop, so its construction and destruction are timed.
        // The outline switch is set once and has to survive the reset() before each group.
        CartoKernel::BuildingMerge merge;
        merge.setDirectOutline(direct);
        for (const auto& group : g) {
            merge.reset();
            for (std::size_t i : group)
                merge.addGeometry(b[i].get());
            // BM_BuildingMergeMatchesOverlay passes the same two values. Keep them equal, or that
            // check no longer covers the outlines timed here.
            merge.cacOutlineGeometry(1.0, 10.0);
            made += merge.getMergedPolygon() != nullptr ? 1 : 0;
            // The hashing runs inside the timed loop, so its cost is part of the merge time in
            // both modes. It must come before the next reset(), while the merged polygon still
            // belongs to this group.
            hashOutline(hash, merge.getMergedPolygon());
        }
    }
    state.counters["groups"] = static_cast<double>(g.size());
    state.counters["merged"] = static_cast<double>(made);
    // Counters are doubles, which cannot hold every 64-bit integer exactly. The remainder stays
    // below 1,000,000,007 and is held without rounding. Different values prove different outlines;
    // equal values are strong evidence, not proof.
    state.counters["outlineHash"] = static_cast<double>(hash % 1000000007ULL);
}
void BM_BuildingMergeGroups(benchmark::State& state) { mergeGroups(state, true); }
BENCHMARK(BM_BuildingMergeGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs the same groups with the same parameters as BM_BuildingMergeGroups, so both the times and
// the outlineHash values of the two can be set side by side.
void BM_BuildingMergeGroupsOverlayOnly(benchmark::State& state) { mergeGroups(state, false); }
BENCHMARK(BM_BuildingMergeGroupsOverlayOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

// Wraps a polygon or multipolygon as a GEOS multipolygon, so both kinds can be compared alike. A
// null or any other type gives an empty multipolygon instead of null. The collection takes over
// its members, and the caller destroys the collection.
GEOSGeometry* geosOutline(const Geometries::Geometry* g)
{
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> members;
    if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_Polygon) {
        members.push_back(BenchGeos::polygon(h, static_cast<const Polygon*>(g)));
    } else if (g != nullptr && g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const Geometries::MultiPolygon* m = static_cast<const Geometries::MultiPolygon*>(g);
        for (std::uint64_t k = 0; k < m->getCount(); ++k)
            members.push_back(BenchGeos::polygon(h, m->getPolygon(k)));
    }
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(), static_cast<unsigned>(members.size()));
}

// Not a timing: every group's outline traced from the triangles beside the
// one made by the general overlay (direct outline off). Counts the groups
// whose outlines are not the same set (GEOSEquals, area to 1e-9 relative),
// are invalid, or differ in their vertices at all.
void BM_BuildingMergeMatchesOverlay(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& b = buildings();
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t different = 0, invalid = 0, otherVertices = 0, moreVertices = 0;
    for (auto _ : state) {
        // Both objects get the same buildings in the same order and differ only in the outline
        // switch, so a difference in the results comes from the way the outline is made.
        CartoKernel::BuildingMerge direct, overlay;
        overlay.setDirectOutline(false);
        for (const auto& group : groups()) {
            direct.reset();
            overlay.reset();
            for (std::size_t i : group) {
                direct.addGeometry(b[i].get());
                overlay.addGeometry(b[i].get());
            }
            direct.cacOutlineGeometry(1.0, 10.0);
            overlay.cacOutlineGeometry(1.0, 10.0);
            GEOSGeometry* x = geosOutline(direct.getMergedPolygon());
            GEOSGeometry* y = geosOutline(overlay.getMergedPolygon());
            double ax = 0.0, ay = 0.0;
            GEOSArea_r(h, x, &ax);
            GEOSArea_r(h, y, &ay);
            // GEOS answers 1 for true and another value for false or for an error, so a failed
            // comparison counts as a difference. The area test is relative: at 200 square metres
            // it allows 0.0000002.
            if (GEOSEquals_r(h, x, y) != 1 || std::fabs(ax - ay) > 1e-9 * std::max(ax, ay))
                ++different;
            // Only the direct outline is tested; the overlay serves as the reference. An error in
            // the validity test counts as invalid too.
            if (GEOSisValid_r(h, x) != 1)
                ++invalid;
            // Both hashes start from the same value, as only their equality matters. This test is
            // stricter than the one on sets: an extra vertex on a straight edge changes the hash
            // but not the area covered.
            std::uint64_t hx = 1, hy = 1;
            hashOutline(hx, direct.getMergedPolygon());
            hashOutline(hy, overlay.getMergedPolygon());
            if (hx != hy)
                ++otherVertices;
            // One-sided on purpose of the counter: it rises only when the direct outline has more
            // coordinates than the overlay's, not when it has fewer.
            if (GEOSGetNumCoordinates_r(h, x) > GEOSGetNumCoordinates_r(h, y))
                ++moreVertices;
            GEOSGeom_destroy_r(h, x);
            GEOSGeom_destroy_r(h, y);
        }
    }
    state.counters["notSameSet"] = static_cast<double>(different);
    state.counters["invalid"] = static_cast<double>(invalid);
    state.counters["otherVertices"] = static_cast<double>(otherVertices);
    state.counters["moreVertices"] = static_cast<double>(moreVertices);
}
BENCHMARK(BM_BuildingMergeMatchesOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosConcaveHullGroups(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& b = buildings();
    std::vector<GEOSGeometry*> unions;
    for (const auto& group : groups()) {
        std::vector<GEOSGeometry*> members;
        for (std::size_t i : group)
            members.push_back(BenchGeos::polygon(BenchGeos::context(), b[i].get()));
        // Only a container for the union, since neighbouring buildings may touch. It takes over
        // the members, so destroying it below frees them as well.
        GEOSGeometry* collection = GEOSGeom_createCollection_r(BenchGeos::context(), GEOS_MULTIPOLYGON, members.data(),
                                                               static_cast<unsigned>(members.size()));
        unions.push_back(GEOSUnaryUnion_r(BenchGeos::context(), collection));
        GEOSGeom_destroy_r(BenchGeos::context(), collection);
    }
    // A union that failed is null and is passed over here, yet it stays in the list and so in the
    // groups counter. The last argument, 0, keeps holes out of the hull.
    for (auto _ : state)
        for (GEOSGeometry* u : unions)
            if (u != nullptr)
                GEOSGeom_destroy_r(BenchGeos::context(), GEOSConcaveHull_r(BenchGeos::context(), u, 0.3, 0));
    state.counters["groups"] = static_cast<double>(unions.size());
    for (GEOSGeometry* u : unions)
        if (u != nullptr)
            GEOSGeom_destroy_r(BenchGeos::context(), u);
}
BENCHMARK(BM_GeosConcaveHullGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
