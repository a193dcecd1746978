// The residential point and line merge over shapefile stores beside GEOS on
// the same shapes in the same run: the Liechtenstein land use tiled 5 x 5
// (4,500 areas), a point at each area's interior point with the angle of
// its minimum box, and a 10 m line along that box in every third area.
// - Merge: RespAndReslMerge::preProcess (reading, polygon parts, neighbours
//   within 10 m, element relations) and processLink;
// - Geos: the same relations in memory: a 10 m buffer of each area queried
//   in an STRtree of the areas with an intersects test, and each point and
//   line tested against the prepared areas its envelope meets.

#include <CartoOps/settlement/RespAndReslMerge.h>

#include <StoreCore/DataStore.h>

#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::RespAndReslMerge;

constexpr int kTiles = 5;
// Both benchmarks take their distance from here, as the space distance of the merge and as the
// buffer radius in GEOS, so they keep asking about the same neighbourhood.
constexpr double kSpaceDistance = 10.0;

// One context is created on first use and kept until the process ends, because the geometries
// cached by input() are made with it and stay in use across benchmarks.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// The same shapes in two forms: geometries in memory for BM_Geos and shapefile paths for BM_Merge.
// points[i] belongs to areas[i], and lines[k] to areas[3k]. The geometries stay alive with the
// static object in input(), so users must not destroy them.
struct Input {
    std::vector<GEOSGeometry*> areas;
    std::vector<GEOSGeometry*> points;
    std::vector<GEOSGeometry*> lines;
    std::string areaPath;
    std::string pointPath;
    std::string linePath;
};

// Writes the geometries with a CODE (and an ANGLE for points) through OGR.
void writeLayer(const std::string& path, OGRwkbGeometryType type, const std::vector<GEOSGeometry*>& geometries,
                const std::vector<double>* angles)
{
    BenchShapefiles::removeShapefile(path);
    GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(out, "layer", nullptr, type, nullptr);
    // The order of these calls fixes the field numbers used below: CODE is 0 and ANGLE is 1. CODE
    // holds the position in the list, and angles, when given, needs one entry per geometry.
    BenchOgrGeos::addField(layer, "CODE", OFTInteger);
    if (angles != nullptr)
        BenchOgrGeos::addField(layer, "ANGLE", OFTReal, 20, 6);
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(i));
        if (angles != nullptr)
            OGR_F_SetFieldDouble(feature, 1, (*angles)[i]);
        // The feature takes over the converted OGR geometry, while the GEOS geometry stays in the
        // caller's list, where BM_Geos still needs it.
        OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(geos(), geometries[i]));
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(out);
}

// Builds the shapes and their shapefiles on the first call and returns the same object afterwards,
// with a filled area list as the sign that the work is done. Both benchmarks call it before their
// loops, so it is not timed.
const Input& input()
{
    static Input made;
    if (!made.areas.empty())
        return made;
    GDALAllRegister();
    GEOSContextHandle_t h = geos();
    const std::vector<GEOSGeometry*> landuse =
        BenchOgrGeos::readGeometries(h, std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/landuse.shp");
    // The extent starts inverted, so the first geometry replaces all four bounds.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const GEOSGeometry* g : landuse) {
        double x0, y0, x1, y1;
        GEOSGeom_getXMin_r(h, g, &x0);
        GEOSGeom_getYMin_r(h, g, &y0);
        GEOSGeom_getXMax_r(h, g, &x1);
        GEOSGeom_getYMax_r(h, g, &y1);
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    }
    std::vector<double> angles;
    for (int row = 0; row < kTiles; ++row) {
        for (int column = 0; column < kTiles; ++column) {
            for (const GEOSGeometry* source : landuse) {
                GEOSGeometry* area = GEOSGeom_clone_r(h, source);
                // Tiles are spaced by the full extent of the source, so the bounding boxes of
                // neighbouring tiles touch without overlapping. Column 2 is moved by twice the
                // width.
                const double dx = column * (maxX - minX);
                const double dy = row * (maxY - minY);
                // The transform returns a new geometry, so the clone can go straight after. The
                // shift sits in a temporary vector that lives until this call ends, which suffices
                // because the callback runs within the call; returning 1 reports success.
                GEOSGeometry* moved = GEOSGeom_transformXY_r(
                    h, area,
                    [](double* x, double* y, void* data) {
                        const double* shift = static_cast<const double*>(data);
                        *x += shift[0];
                        *y += shift[1];
                        return 1;
                    },
                    const_cast<double*>(std::vector<double>{dx, dy}.data()));
                GEOSGeom_destroy_r(h, area);
                // Taken before the push, so it is the position this area will have; the choice of
                // every third area depends on it.
                const std::size_t index = made.areas.size();
                made.areas.push_back(moved);
                // A point on the surface lies in the area even where a centroid would fall
                // outside, as in a U shape.
                GEOSGeometry* inside = GEOSPointOnSurface_r(h, moved);
                double px = 0, py = 0;
                GEOSGeomGetX_r(h, inside, &px);
                GEOSGeomGetY_r(h, inside, &py);
                made.points.push_back(inside);
                GEOSGeometry* box = GEOSMinimumRotatedRectangle_r(h, moved);
                // A degenerate area can give a box that is a line or a point. It has no ring, and
                // the direction then stays 0.
                const GEOSGeometry* ring = GEOSGeomTypeId_r(h, box) == GEOS_POLYGON ? GEOSGetExteriorRing_r(h, box) : nullptr;
                double direction = 0.0;
                if (ring != nullptr) {
                    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
                    // Three corners give two adjacent sides, enough for a rectangle since the
                    // other two are parallel to them.
                    double x[3], y[3];
                    for (unsigned k = 0; k < 3; ++k)
                        GEOSCoordSeq_getXY_r(h, sequence, k, &x[k], &y[k]);
                    const double l01 = std::hypot(x[1] - x[0], y[1] - y[0]);
                    const double l12 = std::hypot(x[2] - x[1], y[2] - y[1]);
                    // The longer side sets the direction, and the first wins a tie. Corners (0,0),
                    // (0,4), (10,4) give lengths 4 and 10, so the second side is taken and the
                    // direction is 0.
                    direction = l01 >= l12 ? std::atan2(y[1] - y[0], x[1] - x[0]) : std::atan2(y[2] - y[1], x[2] - x[1]);
                }
                GEOSGeom_destroy_r(h, box);
                double degrees = direction * 180.0 / M_PI;
                // atan2 yields -180 to 180 degrees, and negative values are moved up by a full
                // turn: -90 becomes 270. The line below keeps using the unshifted radians, whose
                // sine and cosine are the same.
                angles.push_back(degrees < 0 ? degrees + 360.0 : degrees);
                if (index % 3 == 0) {
                    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, 2, 2);
                    GEOSCoordSeq_setXY_r(h, sequence, 0, px - 5 * std::cos(direction), py - 5 * std::sin(direction));
                    GEOSCoordSeq_setXY_r(h, sequence, 1, px + 5 * std::cos(direction), py + 5 * std::sin(direction));
                    // The line takes ownership of the coordinate sequence, so the sequence is not
                    // destroyed here.
                    made.lines.push_back(GEOSGeom_createLineString_r(h, sequence));
                }
            }
        }
    }
    for (GEOSGeometry* g : landuse)
        GEOSGeom_destroy_r(h, g);
    const std::string folder = BenchScratch::scratchFolder("settlement-bench");
    made.areaPath = folder + "/areas.shp";
    made.pointPath = folder + "/points.shp";
    made.linePath = folder + "/lines.shp";
    writeLayer(made.areaPath, wkbPolygon, made.areas, nullptr);
    writeLayer(made.pointPath, wkbPoint, made.points, &angles);
    writeLayer(made.linePath, wkbLineString, made.lines, nullptr);
    return made;
}

void BM_Merge(benchmark::State& state)
{
    const Input& in = input();
    StoreCore::DataStore* areas = BenchShapefiles::openStore(in.areaPath);
    StoreCore::DataStore* points = BenchShapefiles::openStore(in.pointPath);
    StoreCore::DataStore* lines = BenchShapefiles::openStore(in.linePath);
    const std::string folder = BenchScratch::scratchFolder("settlement-bench");
    StoreCore::DataStore* lineOutput = BenchShapefiles::createLike(lines, folder + "/out_lines.shp");
    if (areas == nullptr || points == nullptr || lines == nullptr || lineOutput == nullptr) {
        state.SkipWithError("the stores do not open");
        return;
    }
    std::size_t grown = 0;
    // The stores are opened once and shared by all iterations, so opening them is not timed, while
    // each iteration sets up a fresh operator.
    for (auto _ : state) {
        RespAndReslMerge op;
        RespAndReslMerge::StoreList pointLayers;
        pointLayers.push_back(points);
        RespAndReslMerge::StoreList lineLayers;
        lineLayers.push_back(lines);
        op.setPointLayers(pointLayers);
        op.setLineLayers(lineLayers);
        op.setPolygonLayer(areas);
        op.setResLineLayer(lineOutput);
        op.setPointAngleFieldName("ANGLE");
        op.setSpaceDistance(kSpaceDistance);
        // processLink works on what preProcess has read and related, so the order is fixed. On
        // failure the break is needed, because SkipWithError does not leave the loop by itself.
        if (!op.preProcess()) {
            state.SkipWithError("preProcess failed");
            break;
        }
        op.processLink();
        grown = op.getResLineFromPointCount();
        benchmark::DoNotOptimize(grown);
    }
    state.counters["areas"] = static_cast<double>(in.areas.size());
    state.counters["lines_from_points"] = static_cast<double>(grown);
    BenchShapefiles::release(lineOutput);
    BenchShapefiles::release(lines);
    BenchShapefiles::release(points);
    BenchShapefiles::release(areas);
}

// The tree takes a plain function and one untyped pointer, so everything the callback needs
// travels in this struct. It is reused from query to query, and hits keeps adding up until it is
// reset.
struct GeosQuery {
    GEOSContextHandle_t h;
    const GEOSGeometry* probe;
    const std::vector<GEOSGeometry*>* areas;
    const std::vector<const GEOSPreparedGeometry*>* prepared;
    std::size_t self;
    std::size_t hits;
    bool usePrepared;
};

void BM_Geos(benchmark::State& state)
{
    const Input& in = input();
    GEOSContextHandle_t h = geos();
    std::size_t neighbours = 0;
    std::size_t related = 0;
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // The item stored is the index itself, disguised as a pointer; the callback casts it back
        // and nothing dereferences it. The first query builds the tree, so all inserts have to
        // come before it.
        for (std::size_t i = 0; i < in.areas.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, in.areas[i], reinterpret_cast<void*>(i));
        std::vector<const GEOSPreparedGeometry*> prepared;
        for (const GEOSGeometry* area : in.areas)
            prepared.push_back(GEOSPrepare_r(h, area));
        GeosQuery query{h, nullptr, &in.areas, &prepared, 0, 0, false};
        // The tree compares envelopes only, so each candidate still needs the exact test. Having
        // no captures, the lambda converts to the function pointer GEOS expects.
        const auto callback = [](void* item, void* data) {
            GeosQuery& q = *static_cast<GeosQuery*>(data);
            const std::size_t other = reinterpret_cast<std::size_t>(item);
            if (other == q.self)
                return;
            const bool hit = q.usePrepared ? GEOSPreparedIntersects_r(q.h, (*q.prepared)[other], q.probe) == 1
                                           : GEOSIntersects_r(q.h, q.probe, (*q.areas)[other]) == 1;
            if (hit)
                ++q.hits;
        };
        // Pairs are counted from both sides: if areas 3 and 7 lie well within the distance, the
        // buffer of 3 finds 7 and the buffer of 7 finds 3, adding two hits. Setting self keeps an
        // area from finding itself.
        for (std::size_t i = 0; i < in.areas.size(); ++i) {
            GEOSGeometry* buffer = GEOSBuffer_r(h, in.areas[i], kSpaceDistance, 8);
            query.probe = buffer;
            query.self = i;
            query.usePrepared = false;
            GEOSSTRtree_query_r(h, tree, buffer, callback, &query);
            GEOSGeom_destroy_r(h, buffer);
        }
        neighbours = query.hits;
        // Without this reset the neighbour hits would be counted again among the element
        // relations.
        query.hits = 0;
        query.usePrepared = true;
        // No area has this index, so the self test no longer skips anything and an element can
        // match the area it was made from.
        query.self = in.areas.size();
        for (const auto* elements : {&in.points, &in.lines})
            for (const GEOSGeometry* element : *elements) {
                query.probe = element;
                GEOSSTRtree_query_r(h, tree, element, callback, &query);
            }
        related = query.hits;
        // The prepared geometries are made anew in each iteration, so they are freed here; the
        // areas they refer to stay with the input.
        for (const GEOSPreparedGeometry* p : prepared)
            GEOSPreparedGeom_destroy_r(h, p);
        GEOSSTRtree_destroy_r(h, tree);
        benchmark::DoNotOptimize(neighbours);
    }
    state.counters["neighbour_pairs"] = static_cast<double>(neighbours);
    state.counters["element_relations"] = static_cast<double>(related);
}

BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geos)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
