// Writing and reading one million polygon blobs, beside GEOS writing and
// reading the WKB of the same polygons (GEOS C API) in the same run.
//
// The polygons are irregular octagons (nine vertices with the closing one),
// every fourth with a five-vertex hole, spread over a grid so that no two are
// alike. Each benchmark iteration handles all of them once.

#include <StoreCore/GeometriesStream.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace Vel::Geometries;
using Vel::StoreCore::GeometriesStream;

namespace {

// makeShapes lays the shapes out 1000 to a row, so this count fills 1000 rows. The read loops also
// use it as the length of the blob vectors.
const size_t kPolygons = 1000000;

// The length is even and the last pair repeats the first; velRing and geosRing both halve it to
// get the vertex count.
struct Ring {
    std::vector<double> xy; // x0, y0, x1, y1, ... closed
};

struct Shape {
    Ring exterior;
    bool hasHole;
    Ring hole;
};

// The fixed seed gives the same shapes on each run with the same standard library. Radii lie
// between 28 and 40 and centres are 100 apart, so neighbouring octagons stay at least 20 apart.
std::vector<Shape> makeShapes() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> jitter(0.7, 1.0);
    std::vector<Shape> shapes(kPolygons);
    for (size_t i = 0; i < kPolygons; ++i) {
        // Column and row come from the index: i = 2500 is column 500, row 2, which gives the
        // centre (550000, 3000200).
        const double cx = 500000.0 + 100.0 * static_cast<double>(i % 1000);
        const double cy = 3000000.0 + 100.0 * static_cast<double>(i / 1000);
        Shape& s = shapes[i];
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4.0, r = 40.0 * jitter(random);
            s.exterior.xy.push_back(cx + r * std::cos(a));
            s.exterior.xy.push_back(cy + r * std::sin(a));
        }
        // The first vertex is copied rather than computed for k = 8, which would draw a new radius
        // and leave the ring open. GEOS accepts a linear ring only if its ends are equal.
        s.exterior.xy.push_back(s.exterior.xy[0]);
        s.exterior.xy.push_back(s.exterior.xy[1]);
        // The hole reaches about 7.1 from the centre, while the octagon's edges stay more than 25
        // away, so it lies inside for any jitter. It runs clockwise, against the counter-clockwise
        // exterior.
        s.hasHole = i % 4 == 0;
        if (s.hasHole)
            s.hole.xy = {cx - 5, cy - 5, cx - 5, cy + 5, cx + 5, cy + 5, cx + 5, cy - 5, cx - 5, cy - 5};
    }
    return shapes;
}

// Built once on first use, so both libraries get identical coordinates. The first call comes from
// the setup of a benchmark, outside its timed loop.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = makeShapes();
    return all;
}

LinearRing* velRing(const Ring& r) {
    GeoVectorT<Point> points;
    points.reserve(r.xy.size() / 2);
    for (size_t i = 0; i < r.xy.size(); i += 2)
        points.push_back(Point(r.xy[i], r.xy[i + 1]));
    return GeometryFactory::createLinearRing(std::move(points));
}

// The destructor releases the polygons only; the rings passed in with true are not freed
// separately here.
struct VelPolygons {
    std::vector<Polygon*> polygons;
    VelPolygons() {
        for (const Shape& s : shapes()) {
            Polygon* p = GeometryFactory::createPolygon(velRing(s.exterior), true);
            if (s.hasHole)
                p->addInteriorRing(velRing(s.hole), true);
            polygons.push_back(p);
        }
    }
    ~VelPolygons() {
        for (Polygon* p : polygons)
            GeometryFactory::destoryGeometry(p);
    }
};

// blobs[i] and sizes[i] belong together and follow the order of the shapes. The buffers come from
// GeometryToWkb and go back through FreeBlob.
struct VelBlobs {
    std::vector<unsigned char*> blobs;
    std::vector<uint64_t> sizes;
    explicit VelBlobs(const VelPolygons& source) {
        for (Polygon* p : source.polygons) {
            unsigned char* blob;
            uint64_t size;
            GeometriesStream::GeometryToWkb(p, blob, size);
            blobs.push_back(blob);
            sizes.push_back(size);
        }
    }
    ~VelBlobs() {
        for (unsigned char* b : blobs)
            GeometriesStream::FreeBlob(b);
    }
};

struct Geos {
    GEOSContextHandle_t context = GEOS_init_r();
    ~Geos() { GEOS_finish_r(context); }
};

// The context is a static local, so it outlives the polygons and blobs, which are locals of the
// benchmarks and need it in their destructors.
Geos& geos() {
    static Geos g;
    return g;
}

// The ring takes ownership of the coordinate sequence, so the sequence is not destroyed here.
GEOSGeometry* geosRing(GEOSContextHandle_t c, const Ring& r) {
    const unsigned n = static_cast<unsigned>(r.xy.size() / 2);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, n, 2);
    for (unsigned i = 0; i < n; ++i)
        GEOSCoordSeq_setXY_r(c, seq, i, r.xy[2 * i], r.xy[2 * i + 1]);
    return GEOSGeom_createLinearRing_r(c, seq);
}

struct GeosPolygons {
    std::vector<GEOSGeometry*> polygons;
    GeosPolygons() {
        GEOSContextHandle_t c = geos().context;
        for (const Shape& s : shapes()) {
            // The polygon takes over the rings but not this array, which can therefore live on the
            // stack. With holeCount 0 its unset entry is not read.
            GEOSGeometry* holes[1];
            unsigned holeCount = 0;
            if (s.hasHole)
                holes[holeCount++] = geosRing(c, s.hole);
            polygons.push_back(GEOSGeom_createPolygon_r(c, geosRing(c, s.exterior), holes, holeCount));
        }
    }
    ~GeosPolygons() {
        for (GEOSGeometry* g : polygons)
            GEOSGeom_destroy_r(geos().context, g);
    }
};

// The buffers are allocated by GEOS and must be released with GEOSFree_r; they remain valid after
// the writer is destroyed.
struct GeosBlobs {
    std::vector<unsigned char*> blobs;
    std::vector<size_t> sizes;
    explicit GeosBlobs(const GeosPolygons& source) {
        GEOSContextHandle_t c = geos().context;
        GEOSWKBWriter* writer = GEOSWKBWriter_create_r(c);
        for (GEOSGeometry* g : source.polygons) {
            size_t size;
            blobs.push_back(GEOSWKBWriter_write_r(c, writer, g, &size));
            sizes.push_back(size);
        }
        GEOSWKBWriter_destroy_r(c, writer);
    }
    ~GeosBlobs() {
        for (unsigned char* b : blobs)
            GEOSFree_r(geos().context, b);
    }
};

// Building and destroying the polygons falls outside the timed loop. Freeing each blob falls
// inside it, as in the GEOS counterpart, so both times include allocation and release.
void BM_VelBlobWrite(benchmark::State& state) {
    VelPolygons polygons;
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (Polygon* p : polygons.polygons) {
            unsigned char* blob;
            uint64_t size;
            GeometriesStream::GeometryToWkb(p, blob, size);
            bytes += size;
            GeometriesStream::FreeBlob(blob);
        }
    }
    // Items and bytes are totals over all iterations: three iterations give 3,000,000 items, and
    // bytes has been summed along the way.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPolygons));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_VelBlobRead(benchmark::State& state) {
    VelPolygons polygons;
    VelBlobs blobs(polygons);
    for (auto _ : state) {
        for (size_t i = 0; i < kPolygons; ++i) {
            Geometry* g = GeometriesStream::GeometryFromWkb(blobs.blobs[i], blobs.sizes[i]);
            // Keeps the compiler from discarding the read as unused. The geometry is destroyed at
            // once, so the time covers creation and release, and a million results are never held
            // together.
            benchmark::DoNotOptimize(g);
            GeometryFactory::destoryGeometry(g);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPolygons));
}

void BM_GeosWkbWrite(benchmark::State& state) {
    GeosPolygons polygons;
    GEOSContextHandle_t c = geos().context;
    // One writer serves all polygons, so its creation is not part of the measured cost per blob.
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(c);
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (GEOSGeometry* g : polygons.polygons) {
            size_t size;
            unsigned char* wkb = GEOSWKBWriter_write_r(c, writer, g, &size);
            bytes += size;
            GEOSFree_r(c, wkb);
        }
    }
    GEOSWKBWriter_destroy_r(c, writer);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPolygons));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Locals are destroyed in reverse order, so the blobs go before the polygons, both while the
// shared context still exists.
void BM_GeosWkbRead(benchmark::State& state) {
    GeosPolygons polygons;
    GeosBlobs blobs(polygons);
    GEOSContextHandle_t c = geos().context;
    GEOSWKBReader* reader = GEOSWKBReader_create_r(c);
    for (auto _ : state) {
        for (size_t i = 0; i < kPolygons; ++i) {
            GEOSGeometry* g = GEOSWKBReader_read_r(c, reader, blobs.blobs[i], blobs.sizes[i]);
            benchmark::DoNotOptimize(g);
            GEOSGeom_destroy_r(c, g);
        }
    }
    GEOSWKBReader_destroy_r(c, reader);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPolygons));
}

} // namespace

// The iteration count is fixed and equal for all four benchmarks, so each library handles the same
// three million polygons in each direction.
BENCHMARK(BM_VelBlobWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosWkbWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VelBlobRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosWkbRead)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
