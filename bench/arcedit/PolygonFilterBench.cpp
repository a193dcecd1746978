// The net-polygon filter and the entity builder beside GEOS in the same run:
//  - PolygonFilter/n: the Czech cadastral parcels tiled n x n (644 a tile;
//    64,400 at n = 10) built into one topology with faces (untimed, once a
//    size); timed: a TopoPolygonFilter given every parcel as a source and
//    run over the faces (beginFilter, boundary islands included).
//  - GeosPolygonFilter/n: the same classification with GEOS: an STRtree of
//    the parcels, each face's GEOSPointOnSurface, the candidates of its box
//    and prepared contains (prepared once a source, when first needed). The
//    faces are handed over as GEOS polygons made untimed. Counter "agree" is
//    1 when every face falls in the same class (valid, uncovered, covered
//    twice or more) as with the filter.
//  - EntityRings/n, GeosPolygonizeRings/n: TopoEntityBuilder::buildEntity
//    (polygon) of n disjoint closed 16-gon rings, beside GEOSPolygonize_r of
//    the same lines.
//  - EntityMesh/n, GeosPolygonizeMesh/n: the same over a square mesh of
//    n unit sides (each side one line; 9,940 lines at n = 9940).
//    Counter "hash" fingerprints the entity's vertices (not timed).

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Mathematics/Matrix3T.h>
#include <CartoKernel/arcedit/TopoEntityBuilder.h>
#include <CartoKernel/arcedit/TopoPolygonFilter.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Vel::Algorithm::NetPolygon;
using Vel::Algorithm::Topology;
using Vel::CartoKernel::TopoEntityBuilder;
using Vel::CartoKernel::TopoPolygonFilter;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;
using Vel::KernelTest::OwnedGeometry;
using Vel::KernelTest::OwnedLine;
using Vel::KernelTest::ShapeLayerReader;
using Vel::KernelTest::sharedDataFolder;

// Lets unique_ptr hand a topology back through destroyTopology, the counterpart of createTopology,
// instead of calling delete on it.
struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

// Drops the text of GEOS notices and errors. A failed GEOS call therefore shows only in its return
// value, such as a null geometry or a count that is not as expected.
void geosMessage(const char*, ...) {}

// Owns one GEOS handle from init to finish. Copying is deleted because two copies would finish the
// same handle twice.
struct GeosContext {
    GeosContext() : h(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(h, geosMessage);
        GEOSContext_setErrorHandler_r(h, geosMessage);
    }
    ~GeosContext() { GEOS_finish_r(h); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t h;
};

// One handle, made on first use, serves the GEOS calls of these benchmarks, so a geometry made in
// one helper can be queried or destroyed in another.
GEOSContextHandle_t geos()
{
    static GeosContext context;
    return context.h;
}

// Copies the points of the line, each moved by (dx, dy), into a new two-dimensional sequence. The
// caller has to pass it on to a GEOS create function, which takes it over.
GEOSCoordSequence* sequenceOf(const LineString* line, double dx, double dy)
{
    const auto& points = line->getPoints();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(points.size()), 2);
    for (unsigned i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), sequence, i, points[i].getX() + dx, points[i].getY() + dy);
    return sequence;
}

// Deep copy of a polygon with its holes. GEOS takes over the shell and the hole rings but not the
// array that lists them, so a local vector is enough. The caller destroys the result.
GEOSGeometry* geosPolygon(const Polygon* polygon)
{
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(geos(), sequenceOf(polygon->getExteriorRing(), 0, 0));
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(GEOSGeom_createLinearRing_r(geos(), sequenceOf(polygon->getInteriorRing(i), 0, 0)));
    return GEOSGeom_createPolygon_r(geos(), shell, holes.data(), static_cast<unsigned>(holes.size()));
}

GEOSGeometry* geosLine(const LineString* line)
{
    return GEOSGeom_createLineString_r(geos(), sequenceOf(line, 0, 0));
}

// Moves a clone in place, so the tile's own parcel stays where it is and can be shifted again for
// the next copy. The caller owns the result.
Polygon* shiftedPolygon(const Polygon* polygon, double dx, double dy)
{
    Polygon* copy = polygon->clone();
    Vel::Algorithm::GeometryAlgorithm::transformGeometry(Vel::Mathematics::Matrix3T<double>::Translation(dx, dy), copy);
    return copy;
}

// ---- Cadastre ----------------------------------------------------------------

// The parcels tiled side x side (a gap of a tenth of the extent between
// copies), their topology and the faces as GEOS polygons.
struct TiledParcels {
    explicit TiledParcels(int side) : topology(Topology::createTopology())
    {
        ShapeLayerReader reader(sharedDataFolder("cadastre-cz"), "parcely");
        std::vector<OwnedGeometry> tile;
        Vel::Geometries::Envelope extent;
        for (int i = 0; i < reader.count(); ++i) {
            OwnedGeometry polygon = reader.polygon(i);
            // Records that are null or not a plain polygon are skipped before they can widen the
            // extent, so the tile spacing depends only on parcels that are really used.
            if (polygon != nullptr && polygon->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
                extent.expandToInclude(polygon->getEnvelope());
                tile.push_back(std::move(polygon));
            }
        }
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                // With an extent 1000 wide, copy i = 2 starts 2200 to the right, which leaves a
                // gap of 100 between neighbours. Parcels of different copies never touch.
                const double dx = i * extent.getWidth() * 1.1;
                const double dy = j * extent.getHeight() * 1.1;
                for (const OwnedGeometry& parcel : tile) {
                    Polygon* copy = shiftedPolygon(static_cast<const Polygon*>(parcel.get()), dx, dy);
                    // sources.size() is read before the copy is appended, so the number given to
                    // the topology is the index the copy is about to get: 0 for the first.
                    // BM_PolygonFilter passes the same index for the same parcel.
                    topology->addGeometry(copy, static_cast<int>(sources.size()), 0, 0, -1);
                    sources.emplace_back(copy);
                }
            }
        }
        // The loop over getNetPolygons() below reads the faces this call builds, so it has to come
        // after all parcels are added and before that loop.
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcs | Vel::Algorithm::kStepFaces);
        // geosSources[i] is the GEOS copy of sources[i]; the search tree of the peer stores just
        // this index.
        for (const auto& source : sources)
            geosSources.push_back(geosPolygon(static_cast<const Polygon*>(source.get())));
        for (NetPolygon* face : topology->getNetPolygons()) {
            // Faces with no polygon or no area are dropped from faces and geosFaces together, so
            // index f means the same face in both. The "faces" counters leave them out as well.
            const Polygon* area = face == nullptr ? nullptr : face->getPolygonWithIsland();
            if (area == nullptr || area->getAera() == 0.0)
                continue;
            faces.push_back(face);
            geosFaces.push_back(geosPolygon(area));
        }
    }
    ~TiledParcels()
    {
        for (GEOSGeometry* g : geosSources)
            GEOSGeom_destroy_r(geos(), g);
        for (GEOSGeometry* g : geosFaces)
            GEOSGeom_destroy_r(geos(), g);
    }
    TiledParcels(const TiledParcels&) = delete;
    TiledParcels& operator=(const TiledParcels&) = delete;

    // Members are destroyed in reverse order of declaration, so the topology goes before the
    // parcels that were added to it. Keep sources ahead of topology. The pointers in faces belong
    // to the topology.
    std::vector<OwnedGeometry> sources;
    TopologyPtr topology;
    std::vector<GEOSGeometry*> geosSources;
    std::vector<const NetPolygon*> faces;
    std::vector<GEOSGeometry*> geosFaces;
    // The class of each face (0 uncovered, 1 valid, 2 covered twice or more)
    // from the filter, for the comparison.
    std::map<const NetPolygon*, int> filterClass;
};

// Builds each size once and keeps it. Both filter benchmarks get the same object for the same
// side, which is how the classes stored by BM_PolygonFilter reach BM_GeosPolygonFilter.
TiledParcels& tiledParcels(int side)
{
    static std::map<int, std::unique_ptr<TiledParcels> > cache;
    std::unique_ptr<TiledParcels>& entry = cache[side];
    if (!entry)
        entry.reset(new TiledParcels(side));
    return *entry;
}

void BM_PolygonFilter(benchmark::State& state)
{
    TiledParcels& data = tiledParcels(static_cast<int>(state.range(0)));
    std::size_t valid = 0;
    for (auto _ : state) {
        TopoPolygonFilter filter;
        // Handing over the sources is part of the timed work, as filling the search tree is for
        // the peer.
        for (std::size_t i = 0; i < data.sources.size(); ++i)
            filter.addSourceGeometry(data.sources[i].get(), static_cast<int>(i), 0);
        filter.setTopology(data.topology.get());
        filter.beginFilter();
        // Copying the result into filterClass serves only the comparison, so the clock stands
        // still until the map is filled.
        state.PauseTiming();
        valid = filter.getValidPolygons().size();
        // Cleared in each iteration, so the map holds the result of the last run only.
        data.filterClass.clear();
        for (const NetPolygon* face : filter.getValidPolygons())
            data.filterClass[face] = 1;
        // Both lists stand for faces under more than one parcel, class 2; the gap and hole lists
        // below become class 0. A face found in several lists keeps the class written last.
        for (auto* list : {&filter.getIntersectPolygons(), &filter.getContainPolygons()})
            for (const NetPolygon* face : *list)
                data.filterClass[face] = 2;
        for (auto* list : {&filter.getGapPolygons(), &filter.getHolePolygons()})
            for (const NetPolygon* face : *list)
                data.filterClass[face] = 0;
        state.ResumeTiming();
    }
    state.counters["sources"] = static_cast<double>(data.sources.size());
    state.counters["faces"] = static_cast<double>(data.faces.size());
    state.counters["valid"] = static_cast<double>(valid);
}
BENCHMARK(BM_PolygonFilter)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// One slot for each source, null until a face first needs it; the destructor frees just the slots
// that were filled. The cache is local to an iteration, so every iteration pays for its own
// preparation.
struct PreparedCache {
    explicit PreparedCache(std::size_t size) : prepared(size, nullptr) {}
    ~PreparedCache()
    {
        for (const GEOSPreparedGeometry* p : prepared)
            if (p != nullptr)
                GEOSPreparedGeom_destroy_r(geos(), p);
    }
    PreparedCache(const PreparedCache&) = delete;
    PreparedCache& operator=(const PreparedCache&) = delete;
    std::vector<const GEOSPreparedGeometry*> prepared;
};

void BM_GeosPolygonFilter(benchmark::State& state)
{
    TiledParcels& data = tiledParcels(static_cast<int>(state.range(0)));
    // A face for which GEOS gives no inner point keeps -1. No filter class has that value, so such
    // a face turns "agree" to 0.
    std::vector<int> classes(data.faces.size(), -1);
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos(), 10);
        // The item pointer carries the index itself, not an address; the query callback casts it
        // back. The tree does not own the geometries, so they survive its destruction.
        for (std::size_t i = 0; i < data.geosSources.size(); ++i)
            GEOSSTRtree_insert_r(geos(), tree, data.geosSources[i], reinterpret_cast<void*>(i));
        PreparedCache cache(data.geosSources.size());
        std::vector<std::size_t> candidates;
        for (std::size_t f = 0; f < data.geosFaces.size(); ++f) {
            GEOSGeometry* point = GEOSPointOnSurface_r(geos(), data.geosFaces[f]);
            if (point == nullptr)
                continue;
            // The callback only appends, so the candidates of the previous face have to go first.
            candidates.clear();
            // The tree compares boxes only: a parcel whose box holds the point may still not
            // contain it. The prepared test below decides.
            GEOSSTRtree_query_r(geos(), tree, point,
                                [](void* item, void* out) {
                                    static_cast<std::vector<std::size_t>*>(out)->push_back(
                                        reinterpret_cast<std::size_t>(item));
                                },
                                &candidates);
            int count = 0;
            for (std::size_t c : candidates) {
                // A reference to the slot, so that the assignment below fills the cache and later
                // faces reuse the prepared parcel.
                const GEOSPreparedGeometry*& prepared = cache.prepared[c];
                if (prepared == nullptr)
                    prepared = GEOSPrepare_r(geos(), data.geosSources[c]);
                // GEOS answers 1 for true, 0 for false and 2 for an error. Comparing with 1 keeps
                // an error from counting as two covering parcels.
                count += GEOSPreparedContains_r(geos(), prepared, point) == 1 ? 1 : 0;
            }
            // Brings the count onto the classes of the filter: 0 and 1 stay, 2 stays, and 5
            // covering parcels become 2.
            classes[f] = count > 2 ? 2 : count;
            GEOSGeom_destroy_r(geos(), point);
        }
        GEOSSTRtree_destroy_r(geos(), tree);
    }
    std::size_t valid = 0;
    // Starts false when no filter result is stored for this size, as when this benchmark runs
    // alone: "agree" is then 0 without any face differing.
    bool agree = !data.filterClass.empty();
    for (std::size_t f = 0; f < data.faces.size(); ++f) {
        valid += classes[f] == 1 ? 1 : 0;
        const auto at = data.filterClass.find(data.faces[f]);
        agree = agree && at != data.filterClass.end() && at->second == classes[f];
    }
    state.counters["faces"] = static_cast<double>(data.faces.size());
    state.counters["valid"] = static_cast<double>(valid);
    state.counters["agree"] = agree ? 1 : 0;
}
BENCHMARK(BM_GeosPolygonFilter)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Entity building ---------------------------------------------------------

constexpr int kRingVertices = 16;

// count disjoint closed rings of radius 0.4 on a unit grid.
std::vector<OwnedLine> ringSet(int count)
{
    // The smallest square that holds all rings: 10,000 rings give side 100, 10 rings give side 4
    // with rows of 4, 4 and 2. Ring k = 7 then sits at column 3, row 1. A ring is 0.8 wide, so
    // neighbours stay 0.2 apart.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::vector<OwnedLine> lines;
    for (int k = 0; k < count; ++k) {
        const double cx = k % side;
        const double cy = k / side;
        GeoVectorT<Point> points;
        for (int v = 0; v < kRingVertices; ++v) {
            const double a = 2.0 * M_PI * v / kRingVertices;
            points.push_back(Point(cx + 0.4 * std::cos(a), cy + 0.4 * std::sin(a)));
        }
        // Repeats the first point exactly. Computing it again at the full angle could differ in
        // the last bits and leave the ring open. Each line so has 17 points.
        points.push_back(points.front());
        lines.emplace_back(GeometryFactory::createLineString(points));
    }
    return lines;
}

// The sides of a square mesh of cells x cells unit cells, each side a line:
// 2 * cells * (cells + 1) lines.
std::vector<OwnedLine> meshSides(int cells)
{
    std::vector<OwnedLine> lines;
    auto side = [&lines](double x0, double y0, double x1, double y1) {
        GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        points.push_back(Point(x1, y1));
        lines.emplace_back(GeometryFactory::createLineString(points));
    };
    // j runs over the cells + 1 grid lines and i over the cells along one; the second call swaps
    // the coordinates to give the upright side. For 2 cells that is 3 * 2 * 2 = 12 lines. Sides
    // meet only at their end points.
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i < cells; ++i) {
            side(i, j, i + 1, j);
            side(j, i, j, i + 1);
        }
    return lines;
}

// A fingerprint of the entity: every vertex of every ring of every polygon,
// in order, modulo a prime so that it fits a counter exactly.
double entityHash(const Vel::Geometries::Geometry* g)
{
    std::uint64_t hash = 14695981039346656037ULL;
    auto mix = [&hash](double value) {
        std::uint64_t bits = 0;
        // Takes the bits of the value rather than a rounded form, so a change in the last bit of
        // one coordinate alters the input of the hash. Even 0.0 and -0.0 count as different.
        std::memcpy(&bits, &value, sizeof bits);
        // Mixes the eight bytes from the lowest up. Each step multiplies after the exclusive or,
        // so the result depends on the order of the values, not just on which ones occur.
        for (int i = 0; i < 8; ++i) {
            hash ^= (bits >> (8 * i)) & 0xff;
            hash *= 1099511628211ULL;
        }
    };
    auto ring = [&mix](const LineString* r) {
        // The point count goes in ahead of the points, so the same vertices split differently into
        // rings give another input. A missing ring counts as 0 points.
        mix(static_cast<double>(r == nullptr ? 0 : r->getPointsCount()));
        if (r != nullptr)
            for (const Point& p : r->getPoints()) {
                mix(p.getX());
                mix(p.getY());
            }
    };
    auto polygon = [&](const Polygon* p) {
        ring(p->getExteriorRing());
        for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
            ring(p->getInteriorRing(h));
    };
    // Null and types other than these two mix in nothing and yield the same fixed value, so read
    // "hash" together with "polygons", which is 0 for null.
    if (g != nullptr && g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const auto* parts = static_cast<const Vel::Geometries::GeometryCollection*>(g);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            polygon(static_cast<const Polygon*>(parts->getGeometry(i)));
    } else if (g != nullptr && g->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        polygon(static_cast<const Polygon*>(g));
    }
    return static_cast<double>(hash % 1000000007ULL);
}

std::size_t partsOf(const Vel::Geometries::Geometry* g)
{
    if (g == nullptr)
        return 0;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon)
        return static_cast<const Vel::Geometries::GeometryCollection*>(g)->getCount();
    return 1;
}

// The list only borrows the lines and is built once, outside the timing. Each iteration uses a new
// builder, so no state carries over from one run to the next.
void runEntity(benchmark::State& state, const std::vector<OwnedLine>& lines)
{
    TopoEntityBuilder::LineStringList list;
    for (const OwnedLine& line : lines)
        list.push_back(line.get());
    std::size_t parts = 0;
    double hash = 0.0;
    for (auto _ : state) {
        TopoEntityBuilder builder;
        builder.setLineStrings(list);
        builder.setPolygonEntity(true);
        builder.buildEntity();
        state.PauseTiming();
        // The entity is read while its builder is still in scope, with the clock stopped so that
        // counting and hashing do not add to the figure.
        parts = partsOf(builder.getRestructEntity());
        hash = entityHash(builder.getRestructEntity());
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["polygons"] = static_cast<double>(parts);
    state.counters["hash"] = hash;
}

// GEOSPolygonize_r leaves its input lines with the caller, so they are made once, reused by every
// iteration and destroyed after the loop. Only the polygonizing and the release of its result are
// timed.
void runPolygonize(benchmark::State& state, const std::vector<OwnedLine>& lines)
{
    std::vector<GEOSGeometry*> geosLines;
    for (const OwnedLine& line : lines)
        geosLines.push_back(geosLine(line.get()));
    int parts = 0;
    for (auto _ : state) {
        GEOSGeometry* faces =
            GEOSPolygonize_r(geos(), geosLines.data(), static_cast<unsigned>(geosLines.size()));
        // -1 marks a failed call, as distinct from 0, a run that found no polygon.
        parts = faces == nullptr ? -1 : GEOSGetNumGeometries_r(geos(), faces);
        GEOSGeom_destroy_r(geos(), faces);
    }
    for (GEOSGeometry* g : geosLines)
        GEOSGeom_destroy_r(geos(), g);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["polygons"] = parts;
}

void BM_EntityRings(benchmark::State& state)
{
    // The temporary ring set lives until runEntity returns, which covers the borrowed pointers in
    // its list.
    runEntity(state, ringSet(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_EntityRings)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosPolygonizeRings(benchmark::State& state)
{
    runPolygonize(state, ringSet(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GeosPolygonizeRings)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 70 x 70 cells: 9,940 sides.
constexpr int kMeshCells = 70;

void BM_EntityMesh(benchmark::State& state)
{
    runEntity(state, meshSides(kMeshCells));
}
// The argument only labels the run with its line count, 2 * 70 * 71 = 9940. The function does not
// read it: the mesh size comes from kMeshCells, so another Arg alone would change the name and not
// the work.
BENCHMARK(BM_EntityMesh)->Arg(2 * kMeshCells * (kMeshCells + 1))->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosPolygonizeMesh(benchmark::State& state)
{
    // The same mesh as BM_EntityMesh. Its sides already meet end to end, as GEOSPolygonize_r
    // requires, so the lines need no noding first; the 70 x 70 cells make 4,900 polygons.
    runPolygonize(state, meshSides(kMeshCells));
}
BENCHMARK(BM_GeosPolygonizeMesh)->Arg(2 * kMeshCells * (kMeshCells + 1))->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
