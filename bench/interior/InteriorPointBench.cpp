// Interior points of 100,000 polygons, beside GEOS point-on-surface on the
// same polygons in the same run (triangulation method, quick method, label
// points of the delegate thresholds):
//  - "real": the polygons of three real layers (Czech parcels, Liechtenstein
//    land use and buildings, about 4,500 polygons, some with holes), copied
//    round-robin up to 100,000;
//  - "generated": 100,000 random star-shaped polygons of 6 to 60 vertices,
//    every tenth with a star-shaped hole.
// One iteration handles all 100,000 polygons. GEOS works on GEOS polygons
// built beforehand from the same coordinates (conversion not timed). Each
// benchmark also counts the points that GEOS does not find inside their
// polygon ("outside") and prints a digest of the exact coordinates of the
// points found ("digest", six digits), which shows whether two builds give
// the same points.

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>
#ifdef VEL_BENCH_HAVE_SHAPELIB
#include <shapefil.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using Vel::Algorithm::GeometryInteriorPointExtractor;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

namespace fs = std::filesystem;

const std::size_t POLYGON_COUNT = 100000;

// Our polygons and the same polygons as GEOS geometries.
struct PolygonSet {
    PolygonSet() : ctx(GEOS_init_r()) {}
    ~PolygonSet()
    {
        // Both lists own what they hold. The GEOS geometries must go before the context they were
        // made with is finished.
        for (Polygon* p : ours)
            GeometryFactory::destoryGeometry(p);
        for (GEOSGeometry* g : theirs)
            GEOSGeom_destroy_r(ctx, g);
        GEOS_finish_r(ctx);
    }
    PolygonSet(const PolygonSet&) = delete;
    PolygonSet& operator=(const PolygonSet&) = delete;

    // Copies the ring's points into a two-dimensional GEOS ring. The new ring takes over the
    // coordinate sequence, so the sequence is not freed here. GEOS wants the ring closed, with its
    // last point equal to the first.
    GEOSGeometry* geosRing(const LinearRing* r) const
    {
        const GeoVectorT<Point>& pts = r->getPoints();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(pts.size()), 2);
        for (std::size_t i = 0; i < pts.size(); ++i)
            GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), pts[i].getX(), pts[i].getY());
        return GEOSGeom_createLinearRing_r(ctx, seq);
    }

    // Takes over p, which the destructor frees. Both lists grow together, so ours[i] and theirs[i]
    // are the same polygon, which contains() relies on when it checks a point found for ours[i].
    void add(Polygon* p)
    {
        ours.push_back(p);
        std::vector<GEOSGeometry*> holes;
        for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
            holes.push_back(geosRing(p->getInteriorRing(h)));
        // The GEOS polygon takes over the shell and the hole rings, but not the array that lists
        // them, so the local vector may simply go out of scope.
        theirs.push_back(GEOSGeom_createPolygon_r(ctx, geosRing(p->getExteriorRing()), holes.data(),
                                                  static_cast<unsigned>(holes.size())));
    }

    // A point exactly on the boundary is not contained, so it counts as outside. Comparing with 1
    // also turns the error result of GEOS into outside.
    bool contains(std::size_t i, double x, double y) const
    {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(ctx, x, y);
        const bool inside = GEOSContains_r(ctx, theirs[i], point) == 1;
        GEOSGeom_destroy_r(ctx, point);
        return inside;
    }

    GEOSContextHandle_t ctx;
    std::vector<Polygon*> ours;
    std::vector<GEOSGeometry*> theirs;
};

// FNV-1a over the bits of every coordinate, null results marked, folded to
// six decimal digits so that the console shows it whole.
double digestOf(const std::vector<Point>& points, const std::vector<char>& ok)
{
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xff;
            hash *= 1099511628211ULL;
        }
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!ok[i]) {
            // A missing point still feeds a fixed value, so its place in the list affects the
            // digest: a null followed by a point gives another hash than the point followed by a
            // null.
            mix(~0ULL);
            continue;
        }
        const double xy[2] = {points[i].getX(), points[i].getY()};
        std::uint64_t bits[2];
        // Hashing the raw bits instead of rounded values lets a change in the last bit of a
        // coordinate show up.
        std::memcpy(bits, xy, sizeof bits);
        mix(bits[0]);
        mix(bits[1]);
    }
    // The upper half is folded into the lower before the remainder is taken. Different digests
    // prove different points, while equal ones are only strong evidence, as there are just a
    // million values.
    return static_cast<double>((hash ^ (hash >> 32)) % 1000000ULL);
}

LinearRing* ringOf(const GeoVectorT<Point>& points)
{
    return GeometryFactory::createLinearRing(points);
}

#ifdef VEL_BENCH_HAVE_SHAPELIB
// Outer rings clockwise, holes counter-clockwise after their outer ring.
void readLayer(const std::string& folder, const std::string& name, std::vector<Polygon*>& out)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char pattern[] = "/tmp/interior-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        return;
    const fs::path dir(made);
    // Only the shapes and their index are needed, as no attributes are read. If a file is missing
    // it is passed over; the open below then fails and out stays as it was.
    for (const char* ext : {".shp", ".shx"}) {
        const fs::path from = fs::path(folder) / (name + ext);
        if (fs::exists(from))
            fs::copy_file(from, dir / (name + ext));
    }
    SHPHandle shp = SHPOpen((dir / name).string().c_str(), "rb");
    if (shp != nullptr) {
        int count = 0;
        int type = 0;
        SHPGetInfo(shp, &count, &type, nullptr, nullptr);
        // The type test sits in the loop condition, so a layer of any other shape type adds
        // nothing.
        for (int i = 0; i < count && type == SHPT_POLYGON; ++i) {
            SHPObject* shape = SHPReadObject(shp, i);
            if (shape == nullptr)
                continue;
            // Remembers where this shape's polygons begin, to tell its first ring from the later
            // ones.
            const std::size_t firstOfShape = out.size();
            for (int part = 0; part < shape->nParts; ++part) {
                const int first = shape->panPartStart[part];
                // A part ends where the next one starts, and the last part ends with the shape:
                // starts {0, 5} with 9 vertices give 0 to 4 and 5 to 8.
                const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
                GeoVectorT<Point> points;
                for (int v = first; v < last; ++v)
                    points.push_back(Point(shape->padfX[v], shape->padfY[v]));
                LinearRing* ring = ringOf(points);
                // A clockwise ring opens a new polygon and any other ring becomes a hole in the
                // latest one: clockwise, counter-clockwise, clockwise gives two polygons, the
                // first with a hole. The first ring opens a polygon whatever its direction, since
                // out.back() would otherwise be a polygon of the previous shape, or nothing at
                // all.
                if (ring->isClockwise() || out.size() == firstOfShape)
                    out.push_back(GeometryFactory::createPolygon(ring, true));
                else
                    out.back()->addInteriorRing(ring, true);
            }
            SHPDestroyObject(shape);
        }
        SHPClose(shp);
    }
    fs::remove_all(dir);
}
#endif

// Built on the first call and kept for the process, so the benchmarks share one set and its
// construction is not timed. With no layer readable the set stays empty, and the callers must test
// for that.
const PolygonSet& realPolygons()
{
    static PolygonSet* set = nullptr;
    if (set != nullptr)
        return *set;
    set = new PolygonSet();
    std::vector<Polygon*> layer;
#ifdef VEL_BENCH_HAVE_SHAPELIB
    const std::string data = VEL_SHARED_DATA_DIR;
    readLayer(data + "/cadastre-cz", "parcely", layer);
    readLayer(data + "/liechtenstein", "landuse", layer);
    readLayer(data + "/liechtenstein", "buildings", layer);
#endif
    // The remainder starts again at the first polygon after the last one. Clones are added because
    // the set frees what it is given, while the layer's own polygons are freed right below. The
    // test for an empty layer also keeps the remainder from dividing by zero.
    for (std::size_t i = 0; !layer.empty() && i < POLYGON_COUNT; ++i)
        set->add(layer[i % layer.size()]->clone());
    for (Polygon* p : layer)
        GeometryFactory::destoryGeometry(p);
    return *set;
}

// A star-shaped ring around (cx, cy): n vertices at random radii.
GeoVectorT<Point> starRing(std::mt19937& random, double cx, double cy, double radius, int n, bool clockwise)
{
    std::uniform_real_distribution<double> reach(0.35, 1.0);
    GeoVectorT<Point> points;
    for (int i = 0; i < n; ++i) {
        // The angle grows in even steps around the centre and only the radius varies, between 0.35
        // and 1 times the given one. With the 6 or more vertices used here the ring therefore
        // cannot cross itself. The sign of the angle sets the direction.
        const double a = (clockwise ? -1.0 : 1.0) * 2.0 * M_PI * i / n;
        const double r = radius * reach(random);
        points.push_back(Point(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    // Closes the ring by repeating the first point, so 6 vertices make 7 points.
    points.push_back(points[0]);
    return points;
}

const PolygonSet& generatedPolygons()
{
    static PolygonSet* set = nullptr;
    if (set != nullptr)
        return *set;
    set = new PolygonSet();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> vertices(6, 60);
    for (std::size_t i = 0; i < POLYGON_COUNT; ++i) {
        // Polygons stand in rows of 1000, 100 apart: number 2345 is centred at (34500, 200). With
        // a radius of at most 40 they stay clear of their neighbours.
        const double cx = static_cast<double>(i % 1000) * 100.0;
        const double cy = static_cast<double>(i / 1000) * 100.0;
        Polygon* p = GeometryFactory::createPolygon(ringOf(starRing(random, cx, cy, 40.0, vertices(random), false)),
                                                    true);
        // The hole stays within a third of the smallest outer reach.
        if (i % 10 == 0)
            p->addInteriorRing(ringOf(starRing(random, cx, cy, 13.0, 8, true)), true);
        set->add(p);
    }
    return *set;
}

const PolygonSet& polygonsOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? realPolygons() : generatedPolygons();
}

template <class Extract>
void runOurs(benchmark::State& state, Extract extract)
{
    const PolygonSet& set = polygonsOf(state);
    // Must return before the timed loop is entered, since the run has been marked as skipped.
    if (set.ours.empty()) {
        state.SkipWithError("no polygons (shared data or shapelib missing)");
        return;
    }
    // Allocated ahead of the loop, so the growth of the result lists is not timed. Later
    // iterations overwrite the same places.
    std::vector<Point> found(set.ours.size());
    std::vector<char> ok(set.ours.size(), 0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.ours.size(); ++i) {
            Point* p = extract(set.ours[i]);
            ok[i] = p != nullptr;
            if (p != nullptr)
                found[i] = *p;
            // The point is copied out first and freed here, inside the timed loop, as the GEOS
            // benchmark also frees its result there. The call is made for a null result as well.
            GeometryFactory::destoryGeometry(p);
        }
        // Makes the compiler treat the stored results as used, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    std::size_t outside = 0;
    // The check with GEOS comes after timing and uses the points of the last iteration. A missing
    // point counts as outside without its coordinates being looked at.
    for (std::size_t i = 0; i < set.ours.size(); ++i)
        outside += (!ok[i] || !set.contains(i, found[i].getX(), found[i].getY())) ? 1 : 0;
    // The rate is per polygon: 3 iterations over 100,000 polygons count as 300,000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.ours.size()));
    state.counters["outside"] = static_cast<double>(outside);
    state.counters["digest"] = digestOf(found, ok);
}

void BM_TriangulationInteriorPoint(benchmark::State& state)
{
    runOurs(state, [](const Polygon* p) { return GeometryInteriorPointExtractor::extractPolygonInteriorPoint(p); });
}

void BM_QuickInteriorPoint(benchmark::State& state)
{
    runOurs(state,
            [](const Polygon* p) { return GeometryInteriorPointExtractor::extractPolygonInteriorPointQuickly(p); });
}

// The label points of the delegate thresholds (balance 0.65, convexity
// 0.85), angle included.
void BM_LabelPoint(benchmark::State& state)
{
    // The angle is thrown away, but asking for it keeps its computation within the measured time.
    runOurs(state, [](const Polygon* p) {
        double angle = 0.0;
        return GeometryInteriorPointExtractor::extractGeometryInteriorPoint(p, angle, 0.65, 0.85);
    });
}

void BM_GeosPointOnSurface(benchmark::State& state)
{
    const PolygonSet& set = polygonsOf(state);
    if (set.theirs.empty()) {
        state.SkipWithError("no polygons (shared data or shapelib missing)");
        return;
    }
    std::vector<Point> found(set.theirs.size());
    std::vector<char> ok(set.theirs.size(), 0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < set.theirs.size(); ++i) {
            // Each call returns a new geometry, which is freed below once its coordinates are
            // read. If the call fails, ok is 0 and the digest marks the place instead of hashing
            // the zero coordinates.
            GEOSGeometry* p = GEOSPointOnSurface_r(set.ctx, set.theirs[i]);
            double x = 0.0;
            double y = 0.0;
            ok[i] = p != nullptr;
            if (p != nullptr) {
                GEOSGeomGetX_r(set.ctx, p, &x);
                GEOSGeomGetY_r(set.ctx, p, &y);
                GEOSGeom_destroy_r(set.ctx, p);
            }
            found[i] = Point(x, y);
        }
        benchmark::ClobberMemory();
    }
    std::size_t outside = 0;
    for (std::size_t i = 0; i < set.theirs.size(); ++i)
        outside += set.contains(i, found[i].getX(), found[i].getY()) ? 0 : 1;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.theirs.size()));
    state.counters["outside"] = static_cast<double>(outside);
    state.counters["digest"] = digestOf(found, ok);
}

void polygonSets(benchmark::internal::Benchmark* b)
{
    // Argument 0 selects the real polygons and 1 the generated ones, as read by polygonsOf().
    // Three fixed iterations give each benchmark the same amount of work.
    b->ArgName("generated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_TriangulationInteriorPoint)->Apply(polygonSets);
BENCHMARK(BM_QuickInteriorPoint)->Apply(polygonSets);
BENCHMARK(BM_LabelPoint)->Apply(polygonSets);
BENCHMARK(BM_GeosPointOnSurface)->Apply(polygonSets);

BENCHMARK_MAIN();
