// The contour group beside GEOS on the same work, in the same process.
//
// Sheets: the 10 m contours (gdal_contour) of a 450 x 450 cell window of
// srtm1.tif and of a 900 x 450 window over both tiles merged, in UTM 33N,
// each written as a shapefile layer with the four frame sides last (open
// contour ends put exactly onto the frame).
//
// - Initialize: ContourGroup::initialize (records, crossings) on the layer.
// - BuildNeighborTree: the containment tree and the neighbour tree.
// - AllNeighbors: one type-4 query per contour.
// - GeosFaces: the same relation from GEOS: unary union of the contours and
//   the frame sides, GEOSPolygonize, and for each face the contours whose
//   segments its rings run along (a hash of the contour segments), contours
//   that share a face being neighbours.
//
// The sheets are made once per process in a private folder, removed at
// exit; each benchmark reports the contours and vertices, and the setup
// checks that both sides find the same neighbour sets ("same" = 1).

#include "../common/ScratchFolder.h"
#include "../common/SrtmSheet.h"

#include <IsolineKernel/contour/ContourGroup.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureAccessManager.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;

struct Sheet : BenchSrtmSheet::FramedContours {
    std::size_t vertices = 0;
    StoreCore::DataStore* store = nullptr;
    bool same = false;
    std::size_t mismatches = 0;
    // Face edges off the frame that are no contour segment.
    std::size_t unmatched = 0;
    std::string firstMismatch;
};

BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("isoline-bench");
    return instance;
}

using BenchSrtmSheet::run;

// Reads the drawn contours and writes them with the frame sides as a
// shapefile layer with a Real ELEV field.
bool makeLayer(const std::string& drawn, const std::string& path, Sheet& sheet)
{
    if (!BenchSrtmSheet::readFramed(drawn, sheet))
        return false;
    for (const auto& line : sheet.lines)
        sheet.vertices += line.size();
    StoreCore::DataStore* store = BenchSrtmSheet::writeFramed(sheet, path);
    if (store == nullptr)
        return false;
    store->GetExtent(true);
    store->ResetReading();
    sheet.store = store;
    return true;
}

// One segment of the linework, its two ends in a fixed order.
struct Segment {
    double ax, ay, bx, by;
    Segment(double x0, double y0, double x1, double y1)
    {
        if (x1 < x0 || (x1 == x0 && y1 < y0)) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        ax = x0, ay = y0, bx = x1, by = y1;
    }
    bool operator==(const Segment& o) const { return ax == o.ax && ay == o.ay && bx == o.bx && by == o.by; }
};

struct SegmentHash {
    std::size_t operator()(const Segment& s) const
    {
        std::size_t seed = 0;
        for (double v : {s.ax, s.ay, s.bx, s.by})
            seed ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

// The GEOS neighbour sets by input position: the contours and the frame
// sides noded by a unary union and polygonized, each face bounded by the
// contours whose segments its rings run along. Reading the faces' own edges
// (rather than testing points beside each contour) holds where two
// contours run closer than any fixed offset: the drawn 10 m contours hold
// same-level rings whose edge lies 1e-5 m from a neighbour's segment.
// `unmatched` counts the face edges off the frame that are no contour
// segment (a contour split where it meets another).
std::vector<std::set<std::size_t>> geosNeighbors(const Sheet& sheet, std::size_t* faceCount, std::size_t* unmatched = nullptr)
{
    GEOSContextHandle_t h = GEOS_init_r();
    auto lineOf = [&](const std::vector<Point>& points) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
        return GEOSGeom_createLineString_r(h, s);
    };
    std::vector<GEOSGeometry*> lines;
    for (const auto& line : sheet.lines)
        lines.push_back(lineOf(line));
    const Geometries::Envelope& f = sheet.frame;
    lines.push_back(lineOf({{f.getMinX(), f.getMinY()}, {f.getMaxX(), f.getMinY()}, {f.getMaxX(), f.getMaxY()},
                            {f.getMinX(), f.getMaxY()}, {f.getMinX(), f.getMinY()}}));
    GEOSGeometry* linework =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
    const int count = GEOSGetNumGeometries_r(h, faces);
    *faceCount = static_cast<std::size_t>(count);

    std::unordered_map<Segment, std::size_t, SegmentHash> owner;
    owner.reserve(sheet.vertices);
    for (std::size_t c = 0; c < sheet.lines.size(); ++c) {
        const auto& p = sheet.lines[c];
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            owner.emplace(Segment(p[i].getX(), p[i].getY(), p[i + 1].getX(), p[i + 1].getY()), c);
    }
    auto onFrame = [&f](double x0, double y0, double x1, double y1) {
        return (x0 == x1 && (x0 == f.getMinX() || x0 == f.getMaxX()))
            || (y0 == y1 && (y0 == f.getMinY() || y0 == f.getMaxY()));
    };
    std::vector<std::set<std::size_t>> boundedBy(static_cast<std::size_t>(count));
    std::vector<std::vector<int>> facesOf(sheet.lines.size());
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, i);
        std::vector<const GEOSGeometry*> rings{GEOSGetExteriorRing_r(h, face)};
        for (int r = 0; r < GEOSGetNumInteriorRings_r(h, face); ++r)
            rings.push_back(GEOSGetInteriorRingN_r(h, face, r));
        std::set<std::size_t>& bounding = boundedBy[static_cast<std::size_t>(i)];
        for (const GEOSGeometry* ring : rings) {
            const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, ring);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, s, &size);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            for (unsigned k = 0; k < size; ++k) {
                GEOSCoordSeq_getXY_r(h, s, k, &x1, &y1);
                if (k > 0) {
                    auto found = owner.find(Segment(x0, y0, x1, y1));
                    if (found != owner.end()) {
                        if (bounding.insert(found->second).second)
                            facesOf[found->second].push_back(i);
                    } else if (unmatched != nullptr && !onFrame(x0, y0, x1, y1)) {
                        ++*unmatched;
                    }
                }
                x0 = x1, y0 = y1;
            }
        }
    }
    std::vector<std::set<std::size_t>> neighbors(sheet.lines.size());
    for (std::size_t c = 0; c < sheet.lines.size(); ++c) {
        for (int face : facesOf[c]) {
            for (std::size_t other : boundedBy[static_cast<std::size_t>(face)]) {
                if (other != c)
                    neighbors[c].insert(other);
            }
        }
    }
    GEOSGeom_destroy_r(h, faces);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, linework);
    GEOS_finish_r(h);
    return neighbors;
}

std::unique_ptr<IsolineKernel::ContourGroup> loadedGroup(const Sheet& sheet)
{
    auto group = std::make_unique<IsolineKernel::ContourGroup>();
    group->setDataStore(sheet.store);
    group->setElevationFieldName("ELEV");
    group->setContourInterval(10.0);
    group->initialize();
    return group;
}

// Sheet 1: one tile; sheet 2: both tiles.
Sheet* sheet(int tiles)
{
    static std::map<int, std::unique_ptr<Sheet>> sheets;
    auto found = sheets.find(tiles);
    if (found != sheets.end())
        return found->second.get();
    Sheet* result = nullptr;
    const std::string dir = folder().path;
    if (sheets.empty()) {
        BenchSrtmSheet::registerShapeProvider(dir);
        if (!BenchSrtmSheet::makeUtmMosaic(dir))
            return nullptr;
    }
    const std::string name = "tiles" + std::to_string(tiles);
    const std::string window = tiles == 1 ? "100 150 450 450" : "100 150 900 450";
    if (run(std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin " + window + " " + dir + "/utm.tif " + dir + "/" + name + ".tif")
        && run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + dir + "/" + name + ".tif " + dir + "/" + name
               + "_drawn.shp")) {
        auto made = std::make_unique<Sheet>();
        if (makeLayer(dir + "/" + name + "_drawn.shp", dir + "/" + name + ".shp", *made)) {
            std::size_t faces = 0;
            const auto expected = geosNeighbors(*made, &faces, &made->unmatched);
            auto group = loadedGroup(*made);
            const std::vector<int> ids = group->getContourIDs();
            made->same = ids.size() == made->lines.size();
            for (std::size_t c = 0; made->same && c < ids.size(); ++c) {
                std::set<std::size_t> found;
                for (int id : group->getNeighborContour(ids[c], IsolineKernel::ContourGroup::kAllNeighbors))
                    found.insert(static_cast<std::size_t>(id - ids[0]));
                if (found != expected[c] && made->mismatches++ == 0) {
                    made->firstMismatch = "contour " + std::to_string(c) + (made->lines[c].front() == made->lines[c].back() ? " closed:" : " open:");
                    for (std::size_t x : found)
                        made->firstMismatch += " " + std::to_string(x);
                    made->firstMismatch += " | GEOS";
                    for (std::size_t x : expected[c])
                        made->firstMismatch += " " + std::to_string(x);
                }
            }
            made->same = made->same && made->mismatches == 0;
            result = made.get();
        }
        sheets[tiles] = std::move(made);
    }
    return result;
}

void report(benchmark::State& state, const Sheet& s)
{
    state.counters["contours"] = static_cast<double>(s.lines.size());
    state.counters["vertices"] = static_cast<double>(s.vertices);
    state.counters["same"] = s.same ? 1 : 0;
    state.counters["mismatches"] = static_cast<double>(s.mismatches);
    state.counters["unmatched"] = static_cast<double>(s.unmatched);
    if (!s.firstMismatch.empty())
        state.SetLabel(s.firstMismatch);
}

void BM_Initialize(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(loadedGroup(*s));
    report(state, *s);
}

void BM_BuildNeighborTree(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    auto group = loadedGroup(*s);
    for (auto _ : state) {
        group->buildNeighborTree();
        benchmark::DoNotOptimize(group->getNeighborTree());
    }
    report(state, *s);
}

void BM_AllNeighbors(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    auto group = loadedGroup(*s);
    group->buildNeighborTree();
    const std::vector<int> ids = group->getContourIDs();
    for (auto _ : state) {
        std::size_t total = 0;
        for (int id : ids)
            total += group->getNeighborContour(id, IsolineKernel::ContourGroup::kAllNeighbors).size();
        benchmark::DoNotOptimize(total);
    }
    report(state, *s);
}

// All three steps of the group in one run: the figure to set beside GEOS.
void BM_GroupTotal(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state) {
        auto group = loadedGroup(*s);
        group->buildNeighborTree();
        std::size_t total = 0;
        for (int id : group->getContourIDs())
            total += group->getNeighborContour(id, IsolineKernel::ContourGroup::kAllNeighbors).size();
        benchmark::DoNotOptimize(total);
    }
    report(state, *s);
}

void BM_GeosFaces(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    std::size_t faces = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(geosNeighbors(*s, &faces));
    state.counters["faces"] = static_cast<double>(faces);
    report(state, *s);
}

BENCHMARK(BM_Initialize)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildNeighborTree)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllNeighbors)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupTotal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosFaces)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
