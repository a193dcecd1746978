// The CartoKernel indexes beside GEOS (C API) in the same run, on the
// buildings of the Liechtenstein extract (argument 1) and on 25 copies of
// them shifted side by side (argument 25, 93,075 buildings):
// - the Intersects self-join: GeometryRTree searches (candidate first)
//   beside STRtree queries with prepared intersects;
// - grouping within 5 m: GeometryRTree::searchOverlayGroup (a 16-segment
//   buffer probe per building) beside STRtree queries with
//   GEOSDistanceWithin and union-find;
// - grouping overlapping envelopes: EnvelopeRTree::searchOverlayGroup beside
//   STRtree queries with union-find;
// - identification of the buildings' interior points:
//   PolygonIdentify::polygonIdentifyInteriorPoint beside STRtree queries
//   with prepared contains.
// And segment searches over the roads (random short segments) with
// LineSegmentRTree beside a GEOS STRtree of the same segments.
//
// Each counter "pairs" or "groups" must agree between the two sides. The
// index build is part of each timed region on both sides (the geometry
// envelope and segment indexes packed at once by bulkLoad, as the STRtree
// packs its items).

#include <CartoKernel/index/EnvelopeRTree.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/index/PolygonIdentify.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosWkb.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::EnvelopeRTree;
using CartoKernel::GeometryRTree;
using CartoKernel::LineSegmentRTree;
using CartoKernel::PolygonIdentify;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;

// Both grouping benchmarks read this one distance, in the units of the layer's coordinates,
// because their group counts can only agree when the two sides use the same limit.
constexpr double kTolerance = 5.0;
constexpr int kQuerySegments = 10000;

// The context is created on the first call and then kept for the whole process. The GEOS
// geometries cached by buildings() are made with it and are used by later benchmarks, so it has to
// outlive each single run.
GEOSContextHandle_t geosContext()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GEOSGeometry* toGeos(const Geometry* geometry) { return BenchGeos::fromWkb(geosContext(), geometry); }

// The buildings, copied into a grid of copies side by side.
struct Layer {
    // Position i stands for the same building in each of these lists. The benchmarks depend on it:
    // tree hits, group members and identified polygons are plain positions. This list owns the
    // geometries, while list below only borrows their pointers.
    std::vector<OwnedGeometry> geometries;
    std::vector<GEOSGeometry*> geos;
    std::vector<OwnedGeometry> interiorPoints;
    // Null where a building has no interior point. The empty place is kept so that the positions
    // still match.
    std::vector<GEOSGeometry*> geosPoints;
    // The geometries as the list a packed index load takes.
    GeometryRTree::GeometryList list;
    // Their envelopes, worked out once as GEOS keeps those of its
    // geometries.
    std::vector<Geometries::Envelope> envelopes;
};

// Builds the layer for one number of copies on first use and hands out the same one afterwards.
// The benchmarks call it ahead of their timed loop, so reading, shifting and converting are not
// measured. The reference stays valid when a layer for another number is added, since a std::map
// does not move its elements.
const Layer& buildings(int copies)
{
    static std::map<int, Layer> layers;
    auto found = layers.find(copies);
    if (found != layers.end())
        return found->second;
    Layer& layer = layers[copies];
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    std::vector<OwnedGeometry> source;
    Geometries::Envelope extent;
    for (int i = 0; i < reader.count(); ++i) {
        // A record that gives no polygon is dropped here, before copying, so the lists built below
        // hold no null buildings and positions count only what was kept.
        OwnedGeometry g = reader.polygon(i);
        if (!g)
            continue;
        extent.expandToInclude(g->getEnvelope());
        source.push_back(std::move(g));
    }
    // Number of columns of the grid, rounded up so that all copies fit: 25 copies give 5 columns,
    // 1 copy gives 1, and 3 copies would give 2.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies))));
    for (int c = 0; c < copies; ++c) {
        // Column and row come from the copy's number: with 5 columns, copy 7 goes to column 2, row
        // 1. The pitch is the extent of the source plus 1000, far more than kTolerance, so
        // buildings of different copies neither meet nor fall into one group. Copy 0 stays in
        // place.
        const double dx = (c % side) * (extent.getWidth() + 1000.0);
        const double dy = (c / side) * (extent.getHeight() + 1000.0);
        for (const OwnedGeometry& g : source) {
            OwnedGeometry copy(g->clone());
            Geometries::GeoVectorT<Geometries::Point*> points;
            // The shift is written through pointers to the clone's points, so the source keeps its
            // coordinates and each copy is shifted from the original place, not from the previous
            // copy's.
            Algorithm::GeometryUtil::getPoint(copy.get(), points, false);
            for (Geometries::Point* p : points) {
                p->setX(p->getX() + dx);
                p->setY(p->getY() + dy);
            }
            layer.geometries.push_back(std::move(copy));
        }
    }
    // This runs after the shifting, because the envelopes, the GEOS twins and the interior points
    // must all be taken from the final coordinates.
    for (const OwnedGeometry& g : layer.geometries) {
        layer.list.push_back(g.get());
        layer.envelopes.push_back(g->getEnvelope());
        layer.geos.push_back(toGeos(g.get()));
        layer.interiorPoints.emplace_back(
            Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(g.get(), 0.65, 0.85));
        layer.geosPoints.push_back(layer.interiorPoints.back() ? toGeos(layer.interiorPoints.back().get()) : nullptr);
    }
    return layer;
}

// Union-find over positions.
class Components {
public:
    // Each position starts as its own parent, that is, as a group of one.
    explicit Components(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0); }
    // Walks up to the root and shortens the way as it goes, by hanging each visited position under
    // its grandparent. With parents {0, 0, 1, 2}, find(3) sets the parent of 3 to 1, steps to 1,
    // and ends at root 0. It changes m_parent, which is why neither this method nor count() is
    // const.
    std::size_t find(std::size_t i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    // Hangs the root of a under the root of b. If both are already in one group, or a equals b,
    // the root is assigned to itself and nothing changes, so callers may report a pair twice or
    // join a position with itself.
    void join(std::size_t a, std::size_t b) { m_parent[find(a)] = find(b); }
    // Counts the positions that are their own root. A building that was joined with no other
    // counts as a group too.
    std::size_t count()
    {
        std::size_t roots = 0;
        for (std::size_t i = 0; i < m_parent.size(); ++i)
            roots += find(i) == i ? 1 : 0;
        return roots;
    }

private:
    std::vector<std::size_t> m_parent;
};

struct GeosTree {
    // Nodes take up to 10 entries. The inserts only collect the items, as an STRtree is packed at
    // its first query. That is why a benchmark must both construct the tree and query it inside
    // the timed loop to measure the build.
    explicit GeosTree(const std::vector<GEOSGeometry*>& geometries) : tree(GEOSSTRtree_create_r(geosContext(), 10))
    {
        // The tree stores the addresses of these elements, so ids gets its full size before the
        // first insert and must not be resized while the tree exists. A copied GeosTree would
        // share the tree handle and destroy it twice, hence the deleted copy operations.
        ids.resize(geometries.size());
        std::iota(ids.begin(), ids.end(), 0);
        // Null geometries are left out of the tree, but the ids of the others do not move up:
        // after a null at position 1, the next geometry is still reported as 2.
        for (std::size_t i = 0; i < geometries.size(); ++i)
            if (geometries[i] != nullptr)
                GEOSSTRtree_insert_r(geosContext(), tree, geometries[i], &ids[i]);
    }
    // Only the tree is freed. The geometries belong to whoever passed them in and must live as
    // long as the tree.
    ~GeosTree() { GEOSSTRtree_destroy_r(geosContext(), tree); }
    GeosTree(const GeosTree&) = delete;
    GeosTree& operator=(const GeosTree&) = delete;

    // Hits of the geometry's envelope grown by expand.
    const std::vector<std::size_t>& query(const GEOSGeometry* geometry, double expand)
    {
        // The result is a reference to this member, so the next query on the same tree overwrites
        // it. Finish with the hits, or copy them, before querying again.
        hits.clear();
        // Without growth the geometry itself can be the query, since the tree looks only at its
        // envelope. No rectangle has to be built then.
        if (expand == 0.0) {
            GEOSSTRtree_query_r(geosContext(), tree, geometry, &GeosTree::collect, &hits);
            return hits;
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSGeom_getXMin_r(geosContext(), geometry, &x0);
        GEOSGeom_getYMin_r(geosContext(), geometry, &y0);
        GEOSGeom_getXMax_r(geosContext(), geometry, &x1);
        GEOSGeom_getYMax_r(geosContext(), geometry, &y1);
        // Growing all four sides by expand keeps each geometry within that distance among the
        // hits: an envelope from 10 to 20 in x, grown by 5, asks for 5 to 25. The box also catches
        // geometries that are farther away, at its corners for example, so callers needing a true
        // distance must still test the hits.
        GEOSGeometry* box = GEOSGeom_createRectangle_r(geosContext(), x0 - expand, y0 - expand, x1 + expand, y1 + expand);
        GEOSSTRtree_query_r(geosContext(), tree, box, &GeosTree::collect, &hits);
        GEOSGeom_destroy_r(geosContext(), box);
        return hits;
    }
    // Callback for the query, static because GEOS takes a plain function pointer. The item is an
    // address within ids and data is the list to fill, so what gets stored is the position.
    static void collect(void* item, void* data)
    {
        static_cast<std::vector<std::size_t>*>(data)->push_back(*static_cast<std::size_t*>(item));
    }

    GEOSSTRtree* tree;
    std::vector<std::size_t> ids;
    std::vector<std::size_t> hits;
};

// Lets unique_ptr give the index back through its own destroy function. This happens at the end of
// each iteration, so freeing the index is timed, as it is for GeosTree.
struct IndexRelease {
    void operator()(GeometryRTree* index) const { GeometryRTree::destroy(index); }
};

void BM_SelfJoin(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t pairs = 0;
    for (auto _ : state) {
        std::unique_ptr<GeometryRTree, IndexRelease> index(GeometryRTree::create());
        index->bulkLoad(layer.list);
        // Reset in each iteration, so the counter shows the pairs of one pass and does not grow
        // with the number of iterations.
        pairs = 0;
        GeometryRTree::GeometryList found;
        for (const OwnedGeometry& g : layer.geometries) {
            index->search(g.get(), StoreCore::SpatialOperations_Intersects, found, false);
            // Each building is itself in the index and intersects itself, so one hit is taken off:
            // three hits mean two pairs. Two buildings that touch are counted from both ends,
            // giving 2, and the GEOS side counts in the same way.
            pairs += found.size() - 1;
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_SelfJoin)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_GeosSelfJoin(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t pairs = 0;
    for (auto _ : state) {
        GeosTree tree(layer.geos);
        pairs = 0;
        for (std::size_t i = 0; i < layer.geos.size(); ++i) {
            // Prepared once and tested against all candidates of this building, then freed before
            // the next one. Skipping j == i below matches the hit that BM_SelfJoin subtracts.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geosContext(), layer.geos[i]);
            for (std::size_t j : tree.query(layer.geos[i], 0.0))
                if (j != i && GEOSPreparedIntersects_r(geosContext(), prepared, layer.geos[j]) == 1)
                    ++pairs;
            GEOSPreparedGeom_destroy_r(geosContext(), prepared);
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_GeosSelfJoin)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_GroupWithin5m(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        std::unique_ptr<GeometryRTree, IndexRelease> index(GeometryRTree::create());
        index->bulkLoad(layer.list);
        GeometryRTree::GroupList out;
        index->searchOverlayGroup(out, kTolerance);
        groups = out.size();
    }
    state.counters["groups"] = static_cast<double>(groups);
}
// The fixed count makes this a single pass per argument, where the library would otherwise choose
// the number of iterations itself.
BENCHMARK(BM_GroupWithin5m)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosGroupWithin5m(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        GeosTree tree(layer.geos);
        Components components(layer.geos.size());
        // Testing only j > i handles each pair once. That loses nothing, because distance is
        // symmetric and the grown envelope of either building finds the other. The distance test
        // is needed after the query, since near envelopes do not mean near buildings.
        for (std::size_t i = 0; i < layer.geos.size(); ++i)
            for (std::size_t j : tree.query(layer.geos[i], kTolerance))
                if (j > i && GEOSDistanceWithin_r(geosContext(), layer.geos[i], layer.geos[j], kTolerance) == 1)
                    components.join(i, j);
        groups = components.count();
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GeosGroupWithin5m)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_EnvelopeGroups(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    // Keeps the groups of the final iteration so that they can be hashed after the timed loop. The
    // swap below hands them over without copying the lists.
    EnvelopeRTree::GroupList last;
    for (auto _ : state) {
        std::unique_ptr<EnvelopeRTree, void (*)(EnvelopeRTree*)> index(
            EnvelopeRTree::create(), [](EnvelopeRTree* p) { EnvelopeRTree::destroy(p); });
        std::vector<EnvelopeRTree::LoadItem> items;
        items.reserve(layer.geometries.size());
        for (std::size_t i = 0; i < layer.geometries.size(); ++i)
            items.push_back(EnvelopeRTree::LoadItem{layer.envelopes[i], i});
        index->bulkLoad(items);
        EnvelopeRTree::GroupList out;
        index->searchOverlayGroup(out);
        groups = out.size();
        std::swap(out, last);
    }
    state.counters["groups"] = static_cast<double>(groups);
    // The groups, their members and their order in one figure (FNV-1a over
    // the lists, cut to 48 bits so that the counter holds it exactly).
    std::uint64_t hash = UINT64_C(1469598103934665603);
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= UINT64_C(1099511628211);
    };
    // Each group's size goes in ahead of its ids, so the borders between groups matter: {1, 2},
    // {3} feeds 2 1 2 1 3, while {1}, {2, 3} feeds 1 1 2 2 3. The same groups in another order
    // also give another figure.
    for (const EnvelopeRTree::IdList& group : last) {
        mix(group.size());
        for (int id : group)
            mix(static_cast<std::uint32_t>(id));
    }
    state.counters["order"] = static_cast<double>(hash & ((UINT64_C(1) << 48) - 1));
}
BENCHMARK(BM_EnvelopeGroups)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_GeosEnvelopeGroups(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t groups = 0;
    for (auto _ : state) {
        GeosTree tree(layer.geos);
        Components components(layer.geos.size());
        // No exact test follows the query, because meeting envelopes are all this grouping asks
        // for. Each building also finds itself and each pair comes up twice, which join()
        // tolerates. Groups are transitive: if A meets B and B meets C, all three form one group
        // even when A and C are apart.
        for (std::size_t i = 0; i < layer.geos.size(); ++i)
            for (std::size_t j : tree.query(layer.geos[i], 0.0))
                components.join(i, j);
        groups = components.count();
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GeosEnvelopeGroups)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_IdentifyInteriorPoints(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    PolygonIdentify::GeometryList points;
    PolygonIdentify::GeometryList polygons;
    for (std::size_t i = 0; i < layer.geometries.size(); ++i) {
        points.push_back(layer.interiorPoints[i].get());
        polygons.push_back(layer.geometries[i].get());
    }
    std::size_t pairs = 0;
    for (auto _ : state) {
        PolygonIdentify::PairList out;
        PolygonIdentify::polygonIdentifyInteriorPoint(points, polygons, out);
        pairs = 0;
        // The result is a flat list of pairs, and only the second value of each is looked at. A
        // negative value is not counted: {0, 4, 1, -1} gives one pair.
        for (std::size_t k = 1; k < out.size(); k += 2)
            pairs += out[k] >= 0 ? 1 : 0;
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_IdentifyInteriorPoints)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_GeosIdentifyInteriorPoints(benchmark::State& state)
{
    const Layer& layer = buildings(static_cast<int>(state.range(0)));
    std::size_t pairs = 0;
    for (auto _ : state) {
        GeosTree tree(layer.geos);
        // Filled on demand, so a polygon is prepared when it first turns up as a candidate and
        // reused for later points. Null means not prepared yet. The list is rebuilt per iteration
        // so that preparing stays part of the measured work.
        std::vector<const GEOSPreparedGeometry*> prepared(layer.geos.size(), nullptr);
        pairs = 0;
        for (const GEOSGeometry* point : layer.geosPoints) {
            if (point == nullptr)
                continue;
            // A copy, because query() returns its internal list as const and the hits have to be
            // sorted.
            std::vector<std::size_t> hits = tree.query(point, 0.0);
            // Ascending order makes the lowest position win when several polygons contain the
            // point: hits {7, 3} try 3 first. With the break below, a point adds at most one pair.
            std::sort(hits.begin(), hits.end());
            for (std::size_t j : hits) {
                if (prepared[j] == nullptr)
                    prepared[j] = GEOSPrepare_r(geosContext(), layer.geos[j]);
                if (GEOSPreparedContains_r(geosContext(), prepared[j], point) == 1) {
                    ++pairs;
                    break;
                }
            }
        }
        for (const GEOSPreparedGeometry* p : prepared)
            if (p != nullptr)
                GEOSPreparedGeom_destroy_r(geosContext(), p);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_GeosIdentifyInteriorPoints)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

struct Roads {
    std::vector<OwnedGeometry> lines;
    std::vector<Geometry*> list;
    std::vector<Geometries::LineSegment> segments;
    std::vector<Geometries::LineSegment> queries;
};

const Roads& roads()
{
    // Built once, on the first call. The pointers in list stay valid when r is returned, as they
    // point to the geometries themselves and not into the vector that owns them.
    static Roads roads = [] {
        Roads r;
        KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
        r.lines = reader.lines();
        Geometries::Envelope extent;
        for (const OwnedGeometry& g : r.lines) {
            r.list.push_back(g.get());
            const auto* line = static_cast<const Geometries::LineString*>(g.get());
            // Written as i + 1 < count because the count is unsigned: count - 1 would wrap around
            // for a line without points. Four points give three segments, and a line of one point
            // gives none.
            for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i)
                r.segments.emplace_back(line->getPoint(i), line->getPoint(i + 1));
            extent.expandToInclude(g->getEnvelope());
        }
        // The fixed seed gives both segment benchmarks, and repeated runs of the same build, the
        // same queries.
        std::mt19937 random(20261217);
        std::uniform_real_distribution<double> x(extent.getMinX(), extent.getMaxX());
        std::uniform_real_distribution<double> y(extent.getMinY(), extent.getMaxY());
        std::uniform_real_distribution<double> step(-300.0, 300.0);
        for (int q = 0; q < kQuerySegments; ++q) {
            const double x0 = x(random), y0 = y(random);
            // The second end lies up to 300 away from the first in each direction, so a query can
            // reach beyond the extent of the roads.
            r.queries.emplace_back(x0, y0, x0 + step(random), y0 + step(random));
        }
        return r;
    }();
    return roads;
}

void BM_SegmentSearch(benchmark::State& state)
{
    const Roads& r = roads();
    std::size_t hits = 0;
    for (auto _ : state) {
        std::unique_ptr<LineSegmentRTree, void (*)(LineSegmentRTree*)> index(
            LineSegmentRTree::create(), [](LineSegmentRTree* p) { LineSegmentRTree::destroy(p); });
        index->bulkLoad(r.list);
        hits = 0;
        LineSegmentRTree::ItemList found;
        for (const Geometries::LineSegment& q : r.queries) {
            index->search(q, found);
            hits += found.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    // The hits of every query in their order, in one figure (untimed).
    std::unique_ptr<LineSegmentRTree, void (*)(LineSegmentRTree*)> index(
        LineSegmentRTree::create(), [](LineSegmentRTree* p) { LineSegmentRTree::destroy(p); });
    // The indexes of the timed loop are gone by now, so another one is loaded for the order
    // figure. Hashing inside the loop would have been measured along with the search.
    index->bulkLoad(r.list);
    std::uint64_t hash = UINT64_C(1469598103934665603);
    LineSegmentRTree::ItemList found;
    for (const Geometries::LineSegment& q : r.queries) {
        index->search(q, found);
        hash = (hash ^ found.size()) * UINT64_C(1099511628211);
        for (LineSegmentRTree::ItemId id : found)
            hash = (hash ^ id) * UINT64_C(1099511628211);
    }
    state.counters["order"] = static_cast<double>(hash & ((UINT64_C(1) << 48) - 1));
}
BENCHMARK(BM_SegmentSearch)->Unit(benchmark::kMillisecond);

// The same segments as two-point GEOS lines in an STRtree; each candidate
// is tested with the same segment intersection as the index uses.
void BM_GeosSegmentSearch(benchmark::State& state)
{
    const Roads& r = roads();
    std::vector<GEOSGeometry*> boxes;
    for (const Geometries::LineSegment& s : r.segments) {
        const Geometries::Envelope e = s.getEnvelope();
        // Box j is the envelope of segment j, so a hit in the tree is directly a position in
        // r.segments. The boxes are made before the loop and are not timed.
        boxes.push_back(GEOSGeom_createRectangle_r(geosContext(), e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()));
    }
    std::size_t hits = 0;
    for (auto _ : state) {
        GeosTree tree(boxes);
        hits = 0;
        for (const Geometries::LineSegment& q : r.queries) {
            const Geometries::Envelope e = q.getEnvelope();
            GEOSGeometry* box =
                GEOSGeom_createRectangle_r(geosContext(), e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY());
            // The tree only compares envelopes, so each candidate still needs the real
            // intersection test: two crossing envelopes may hold segments that miss each other.
            for (std::size_t j : tree.query(box, 0.0))
                if (Geometries::LineSegment::Intersection(q, r.segments[j], 1e-10).first)
                    ++hits;
            GEOSGeom_destroy_r(geosContext(), box);
        }
    }
    // Freed only here because each iteration's tree refers to the boxes. Those trees have ended
    // with their iterations.
    for (GEOSGeometry* b : boxes)
        GEOSGeom_destroy_r(geosContext(), b);
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_GeosSegmentSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
