// Two contour jobs over the srtm1 contours traced every 10 m, each beside a
// peer doing the same job in the same process:
//
// - Important-point decimation of the contour vertices (each at its
//   contour's height, exact repeats dropped) at a delta of 1 m:
//   VIPContourPoint beside a direct CGAL program doing the same insertion,
//   plane test and removal. The kept sets are compared once before the
//   timings ("same_kept" 1 when equal).
// - Gap linking in a fresh copy of the traced layer (the copy inside the
//   timing): ContourLineGener::insertContourLine beside GEOS and OGR (an
//   STRtree of the open ends, the nearest end of the same height within
//   the search square that lies nearer than the line's own other end, a
//   GEOSCrosses test against the lines of an STRtree, the links appended
//   with OGR). The GEOS run asks no mutual choice of the two ends.

#include "VipCgalPeer.h"

#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/contour/VIPContourPoint.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <CartoOps/contour/ContourLineGener.h>
#include <StoreCore/DataStore.h>

#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;

// In the unit of the contour heights. oursKept and cgalKept both take this value, since their kept
// sets can only be compared at the same delta.
constexpr double kVipBenchDelta = 1.0;

// Made on the first call and held until exit, so the copied tile, the traced layer and both linked
// copies lie in one folder.
BenchScratch::Folder& vipFolder()
{
    static BenchScratch::Folder instance("contourops-bench");
    return instance;
}

// The contours of srtm1.tif traced every 10 m (height in "height"),
// traced once; "" when the tile cannot be traced.
const std::string& tracedContours()
{
    static std::string path;
    // Set before the work starts, so a failed trace is remembered as well: later calls return the
    // empty path at once instead of tracing again.
    static bool made = false;
    if (made)
        return path;
    made = true;
    const std::string dem = vipFolder().path + "/srtm1.tif";
    std::filesystem::copy_file(std::string(VEL_SHARED_DATA_DIR) + "/dem/srtm1.tif", dem);
    const std::string traced = vipFolder().path + "/traced.shp";
    CartoKernel::GetContourFromDem* contour = CartoKernel::GetContourFromDem::create();
    contour->setInterval(10);
    // The calls stop at the first failure: nothing is traced unless both the tile and the output
    // store were accepted. The result is held in a variable so that the tracer is destroyed on
    // either outcome before the path is given out.
    const bool ok = contour->setDemFile(dem.c_str()) && contour->setUpDataStore(traced.c_str()) && contour->process();
    CartoKernel::GetContourFromDem::destroy(contour);
    // vipVertices and BM_LinkGeos open shapefiles through GDAL and register no drivers themselves;
    // they rely on having called tracedContours first.
    GDALAllRegister();
    if (ok)
        path = traced;
    return path;
}

// The contour vertices of the traced contours.
const std::vector<BenchVip::HeightPoint>& vipVertices()
{
    static std::vector<BenchVip::HeightPoint> vertices;
    // An empty vector is also the answer after a failure, so this flag, not the vector's size,
    // tells whether the layer was already read.
    static bool made = false;
    if (made)
        return vertices;
    made = true;
    const std::string traced = tracedContours();
    if (traced.empty())
        return vertices;
    GDALDatasetH dataset = GDALOpenEx(traced.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return vertices;
    // Keyed by the exact x and y without the height. The first feature to reach a position sets
    // its height, and a later vertex there is dropped. The closing vertex of a closed contour goes
    // the same way: a ring stored as 5 points with equal ends gives 4 entries.
    std::set<std::pair<double, double>> seen;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        const double height = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "height"));
        // The geometry belongs to the feature and is valid only until OGR_F_Destroy below, so the
        // coordinates are copied out first. A feature without geometry adds no vertices.
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        for (int i = 0; geometry != nullptr && i < OGR_G_GetPointCount(geometry); ++i) {
            const double x = OGR_G_GetX(geometry, i);
            const double y = OGR_G_GetY(geometry, i);
            if (seen.insert({x, y}).second)
                vertices.push_back({x, y, height});
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return vertices;
}

// Runs the whole decimation from plain vertices to kept coordinates. Copying into the library's
// vectors and back is part of what BM_VipOurs times. The points come back in the order
// getFeaturePoints gives them, and vipSameKept compares that order too.
std::vector<std::pair<double, double>> oursKept(const std::vector<BenchVip::HeightPoint>& vertices)
{
    CartoKernel::VIPContourPoint vip;
    vip.setExtremalDeltaHeight(kVipBenchDelta);
    Geometries::GeoVectorT<Geometries::Point> points;
    Geometries::GeoVectorT<double> heights;
    // Both vectors grow together, so a height has the same index as its point.
    for (const BenchVip::HeightPoint& p : vertices) {
        points.push_back(Geometries::Point(p.x, p.y));
        heights.push_back(p.h);
    }
    vip.addPoints(points, heights);
    vip.process();
    Geometries::GeoVectorT<Geometries::Point> kept;
    Geometries::GeoVectorT<double> keptHeights;
    vip.getFeaturePoints(kept, keptHeights);
    std::vector<std::pair<double, double>> result;
    for (const Geometries::Point& p : kept)
        result.emplace_back(p.getX(), p.getY());
    return result;
}

// cgalDecimate returns ascending indices, so the coordinates come out in input order. They are
// copied unchanged from the input, which lets vipSameKept compare them without a tolerance.
std::vector<std::pair<double, double>> cgalKept(const std::vector<BenchVip::HeightPoint>& vertices)
{
    std::vector<std::pair<double, double>> result;
    for (std::size_t i : BenchVip::cgalDecimate(vertices, kVipBenchDelta))
        result.emplace_back(vertices[i].x, vertices[i].y);
    return result;
}

// Compares the two lists element by element with exact doubles: the same points in another order
// would give 0. The static runs both decimations once per process, however often the benchmark
// function is entered.
double vipSameKept()
{
    static const double same = oursKept(vipVertices()) == cgalKept(vipVertices()) ? 1.0 : 0.0;
    return same;
}

void BM_VipOurs(benchmark::State& state)
{
    const auto& vertices = vipVertices();
    if (vertices.empty()) {
        state.SkipWithError("srtm1.tif could not be traced");
        return;
    }
    // Taken before the loop so that the two extra decimations of the comparison stay out of the
    // measured time.
    const double same = vipSameKept();
    size_t kept = 0;
    for (auto _ : state)
        kept = oursKept(vertices).size();
    state.counters["points"] = static_cast<double>(vertices.size());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["same_kept"] = same;
}

// Works on the same cached vertices as BM_VipOurs, so "points" agrees between the two and "kept"
// can be read side by side. The comparison itself is reported only by BM_VipOurs.
void BM_VipCgal(benchmark::State& state)
{
    const auto& vertices = vipVertices();
    if (vertices.empty()) {
        state.SkipWithError("srtm1.tif could not be traced");
        return;
    }
    size_t kept = 0;
    for (auto _ : state)
        kept = cgalKept(vertices).size();
    state.counters["points"] = static_cast<double>(vertices.size());
    state.counters["kept"] = static_cast<double>(kept);
}

// The search square's half side in degrees (3" cells), as the real-data
// test links them.
constexpr double kLinkMaxDis = 0.002;

// Times the copy, the linking and the release of the layer together. BM_LinkGeos likewise copies
// the file, links and closes inside its loop, so the two totals cover the same stages.
void BM_LinkOurs(benchmark::State& state)
{
    const std::string traced = tracedContours();
    if (traced.empty()) {
        state.SkipWithError("srtm1.tif could not be traced");
        return;
    }
    const std::string target = vipFolder().path + "/linked-ours.shp";
    long links = 0;
    for (auto _ : state) {
        StoreCore::DataStore* layer = BenchShapefiles::openUpdatableCopy(traced, target);
        // A copy that cannot be opened ends the whole program, so no time is reported for an
        // iteration that linked nothing.
        if (layer == nullptr)
            std::abort();
        // The links are appended to the layer itself, so their number is the growth of the feature
        // count: 500 before and 620 after give 120. The second count must be taken before the
        // layer is released.
        const long before = layer->GetFeatureCount(true);
        CartoKernel::ContourLineGener gener;
        gener.setSourceDataStore(layer);
        // The field the traced layer keeps its heights in, also read by vipVertices and
        // BM_LinkGeos.
        gener.setEleFieldName("height");
        gener.setFuzzyTopoTorlerence(1e-7);
        gener.setIntersectionTopoTorlerence(1e-12);
        gener.setLinkMaxDis(kLinkMaxDis);
        gener.insertContourLine();
        links = layer->GetFeatureCount(true) - before;
        BenchShapefiles::release(layer);
    }
    state.counters["links"] = static_cast<double>(links);
}

// One end of an open line. The two ends of a line are stored next to each other, the start first,
// so a start has an even index and its partner the next odd one. The line index is valid for the
// features, lines, heights and lengths of BM_LinkGeos alike.
struct LinkEnd {
    double x;
    double y;
    size_t line;
    size_t other;  // the index of the line's other end
};

// The state handed through the void pointer of both tree callbacks. linkCandidate fills the
// candidates; linkCrossing reads the context and the segment and sets the crossing flag. The
// pointers are borrowed from BM_LinkGeos, and one object serves one end.
struct LinkQuery {
    GEOSContextHandle_t h;
    const std::vector<LinkEnd>* ends;
    const std::vector<double>* heights;
    const std::vector<double>* lengths;
    size_t from;
    // Null while the ends are searched, because only linkCrossing reads it. It must be set before
    // the tree of lines is queried.
    const GEOSGeometry* segment;
    std::vector<size_t> candidates;
    bool crosses;
};

// The item is a pointer into the ids vector of BM_LinkGeos. Nothing is filtered here: the end
// being linked, used ends and ends of other heights all arrive and are sorted out by the caller.
void linkCandidate(void* item, void* data)
{
    static_cast<LinkQuery*>(data)->candidates.push_back(*static_cast<size_t*>(item));
}

// The tree reports lines whose bounding boxes meet the segment's, so the exact test is still
// needed. A link that only touches a line at that line's end does not cross it, which lets a link
// start and finish on line ends. An error result from GEOS is not 1 and so counts as no crossing.
// After the first crossing the remaining hits cost no geometry test.
void linkCrossing(void* item, void* data)
{
    LinkQuery& query = *static_cast<LinkQuery*>(data);
    if (!query.crosses && GEOSCrosses_r(query.h, query.segment, static_cast<const GEOSGeometry*>(item)) == 1)
        query.crosses = true;
}

// Links greedily in the order of the ends: each unused end takes its nearest acceptable partner at
// once, and both are then out of play. An early link can therefore take the end that a later one
// would have preferred.
void BM_LinkGeos(benchmark::State& state)
{
    const std::string traced = tracedContours();
    if (traced.empty()) {
        state.SkipWithError("srtm1.tif could not be traced");
        return;
    }
    const std::string target = vipFolder().path + "/linked-geos.shp";
    GEOSContextHandle_t h = GEOS_init_r();
    long links = 0;
    for (auto _ : state) {
        BenchShapefiles::copyShapefile(traced, target);
        GDALDatasetH dataset = GDALOpenEx(target.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> lines;
        BenchOgrGeos::readFeatures(h, layer, features, lines);
        std::vector<double> heights;
        std::vector<double> lengths;
        std::vector<LinkEnd> ends;
        GEOSSTRtree* lineTree = GEOSSTRtree_create_r(h, 10);
        for (size_t i = 0; i < lines.size(); ++i) {
            heights.push_back(OGR_F_GetFieldAsDouble(features[i], OGR_F_GetFieldIndex(features[i], "height")));
            double length = 0;
            GEOSLength_r(h, lines[i], &length);
            lengths.push_back(length);
            // The tree keeps the pointer, not a copy, so the lines must live until the last query.
            // Closed lines are entered too, since they can block a link although they have no ends
            // to offer.
            GEOSSTRtree_insert_r(h, lineTree, lines[i], lines[i]);
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, lines[i]);
            unsigned int size = 0;
            GEOSCoordSeq_getSize_r(h, sequence, &size);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSCoordSeq_getXY_r(h, sequence, 0, &x0, &y0);
            GEOSCoordSeq_getXY_r(h, sequence, size - 1, &x1, &y1);
            // Closed lines, judged by exactly equal end coordinates, have no open ends. Their
            // height and length were already stored, which keeps those vectors aligned with the
            // line index.
            if (size < 2 || (x0 == x1 && y0 == y1))
                continue;
            // The partner index comes from the size before each append. With 4 ends stored, the
            // start becomes number 4 and points to 5; the size is then 5, so the end becomes
            // number 5 and points to 4.
            ends.push_back({x0, y0, i, ends.size() + 1});
            ends.push_back({x1, y1, i, ends.size() - 1});
        }
        // Sized once and not changed again, because the tree holds the addresses of its elements.
        std::vector<size_t> ids(ends.size());
        GEOSSTRtree* endTree = GEOSSTRtree_create_r(h, 10);
        for (size_t e = 0; e < ends.size(); ++e) {
            ids[e] = e;
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, ends[e].x, ends[e].y);
            GEOSSTRtree_insert_r(h, endTree, point, &ids[e]);
            GEOSGeom_destroy_r(h, point);
        }
        std::vector<bool> used(ends.size(), false);
        links = 0;
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        for (size_t e = 0; e < ends.size(); ++e) {
            if (used[e])
                continue;
            const LinkEnd& at = ends[e];
            const LinkEnd& own = ends[at.other];
            // The search area is a square and no circular test follows, so a partner on the
            // diagonal may lie up to about 0.0028 away.
            GEOSGeometry* box = GEOSGeom_createRectangle_r(h, at.x - kLinkMaxDis, at.y - kLinkMaxDis,
                at.x + kLinkMaxDis, at.y + kLinkMaxDis);
            LinkQuery query{h, &ends, &heights, &lengths, e, nullptr, {}, false};
            GEOSSTRtree_query_r(h, endTree, box, linkCandidate, &query);
            GEOSGeom_destroy_r(h, box);
            // The tree's visiting order is not the index order. After sorting, the lowest index
            // wins among equally near ends, because a later one must be strictly nearer to replace
            // it.
            std::sort(query.candidates.begin(), query.candidates.end());
            double best = 0;
            // The number of ends is no valid index and stands for "nothing chosen yet".
            size_t chosen = ends.size();
            for (size_t c : query.candidates) {
                const LinkEnd& to = ends[c];
                // The square contains the end itself, so it has to be skipped. Heights are
                // compared exactly, as they are values of the same field.
                if (c == e || used[c] || heights[to.line] != heights[at.line])
                    continue;
                const double d = std::hypot(at.x - to.x, at.y - to.y);
                // A line may be closed on itself only when the gap is at most a quarter of its
                // length: with length 0.004 a gap of 0.001 passes and 0.0011 does not. The length
                // test comes first so that nothing is divided by zero.
                if (to.line == at.line && !(lengths[at.line] > 0 && d / lengths[at.line] <= 0.25))
                    continue;
                // With this end at 0, the line's other end at 0.001 and a candidate at 0.0015 on
                // one axis, the distances are 0.0015 and 0.0005, so the candidate is left to the
                // other end. The own other end is exempt, since its distance to itself is 0 and it
                // would always fail.
                if (c != at.other && d >= std::hypot(own.x - to.x, own.y - to.y))
                    continue;
                // Checked before the crossing test to spare a tree query. The best distance is
                // updated only after that test, so a near but blocked end does not hide a farther
                // free one.
                if (chosen != ends.size() && d >= best)
                    continue;
                // The line string takes over the sequence, so only the segment is destroyed below.
                GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, 2, 2);
                GEOSCoordSeq_setXY_r(h, sequence, 0, at.x, at.y);
                GEOSCoordSeq_setXY_r(h, sequence, 1, to.x, to.y);
                GEOSGeometry* segment = GEOSGeom_createLineString_r(h, sequence);
                query.segment = segment;
                query.crosses = false;
                GEOSSTRtree_query_r(h, lineTree, segment, linkCrossing, &query);
                GEOSGeom_destroy_r(h, segment);
                if (query.crosses)
                    continue;
                best = d;
                chosen = c;
            }
            if (chosen == ends.size())
                continue;
            // Only these two ends are used up. The other ends of both lines stay available, so
            // several lines can be joined into a chain.
            used[e] = used[chosen] = true;
            OGRFeatureH link = OGR_F_Create(definition);
            // Copies the attributes of the line being extended, so the link carries its height.
            // The copied geometry is replaced below by the two-point segment, which the feature
            // then owns.
            OGR_F_SetFrom(link, features[at.line], TRUE);
            OGRGeometryH segment = OGR_G_CreateGeometry(wkbLineString);
            OGR_G_AddPoint_2D(segment, at.x, at.y);
            OGR_G_AddPoint_2D(segment, ends[chosen].x, ends[chosen].y);
            OGR_F_SetGeometryDirectly(link, segment);
            // With the null id the driver assigns a new one to the appended feature.
            OGR_F_SetFID(link, OGRNullFID);
            if (OGR_L_CreateFeature(layer, link) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(link);
            ++links;
        }
        // Released only after the last query, and the trees go before the lines they point to.
        GEOSSTRtree_destroy_r(h, endTree);
        GEOSSTRtree_destroy_r(h, lineTree);
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(h, g);
        for (OGRFeatureH f : features)
            OGR_F_Destroy(f);
        // Closing writes out what is still pending, so the cost of writing the links falls inside
        // the measured iteration.
        GDALClose(dataset);
    }
    GEOS_finish_r(h);
    state.counters["links"] = static_cast<double>(links);
}

// A fixed count of three replaces the library's own choice of iterations. The linking pair is
// registered twice in alternation, so each side is measured at two different moments of the run.
BENCHMARK(BM_VipOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VipCgal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinkOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinkGeos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinkOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinkGeos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
