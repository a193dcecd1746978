// The crack contour linking beside a GEOS baseline on the same lines, in
// the same run.
//
// Input: 20 m contours (with their ELEV values) drawn with gdalwarp (UTM
// 33N) and gdal_contour when the program starts, of srtm1.tif (Arg 1) and
// of the mosaic of both tiles (Arg 2); every third open line longer than
// 2 km cut into three pieces by removing two 30 m stretches. Ours:
// CrackContourLink::process with mode 7 (links, rings, partition joins; no
// partition polygons are given), buffer distance 60 m, interval 20 m; the
// index of clones is made for every round outside the timing. The
// baseline: the neighbour search alone, every line buffered by 60 m (GEOS,
// 16 segments a quadrant, square ends, round joins) and its buffer queried
// against a GEOSSTRtree of all lines with a prepared intersects test; the
// tree is built inside the timing. The "found" counter gives the pairs the
// baseline found, "lines" the lines our index holds afterwards.
//
// Run with --benchmark_repetitions=3 for medians.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include "../common/GeosPolygon.h"
#include "../common/ScratchFolder.h"
#include "ContourLink/ThreeWayCut.h"
#include "support/ShapeLayerReader.h"

#include <CartoKernel/index/GeometryRTree.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Vel::Geometries::Point;
using Vel::RefineKernel::ContourLinkTest::CutPath;

const double kBufferDistance = 60;
const double kInterval = 20;
const double kCrackGap = 30;

struct BenchContour {
    CutPath points;
    double elevation;
    int featureId;
};

bool runQuiet(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Draws the contours of the tiles (1: srtm1, 2: both) into the scratch
// folder; the layer's base path, or "" when a tool failed.
std::string drawContours(int tiles)
{
    namespace fs = std::filesystem;
    const std::string dir = BenchScratch::freshFolder(BenchScratch::scratchFolder("contourlink") + "/tiles" +
                                                      std::to_string(tiles));
    const std::string data = VEL_SHARED_DATA_DIR "/dem/";
    fs::copy_file(data + "srtm1.tif", dir + "/srtm1.tif");
    std::string source = dir + "/srtm1.tif";
    if (tiles == 2) {
        fs::copy_file(data + "srtm2.tif", dir + "/srtm2.tif");
        source = dir + "/both.vrt";
        if (!runQuiet(std::string(VEL_GDALBUILDVRT) + " -q " + source + " " + dir + "/srtm1.tif " + dir +
                      "/srtm2.tif"))
            return std::string();
    }
    if (!runQuiet(std::string(VEL_GDALWARP) + " -q -s_srs EPSG:4326 -t_srs EPSG:32633 -r bilinear " + source + " " +
                  dir + "/utm.tif") ||
        !runQuiet(std::string(VEL_GDAL_CONTOUR) + " -q -i 20 -a ELEV " + dir + "/utm.tif " + dir + "/contours.shp"))
        return std::string();
    return dir + "/contours";
}

const std::vector<BenchContour>& cutContours(int tiles)
{
    static std::map<int, std::vector<BenchContour>> cache;
    auto found = cache.find(tiles);
    if (found != cache.end())
        return found->second;
    std::vector<BenchContour>& lines = cache[tiles];
    const std::string layer = drawContours(tiles);
    if (layer.empty())
        return lines;
    Vel::KernelTest::ShapeLayerReader reader(layer);
    if (!reader.isOpen())
        return lines;
    std::size_t longOpen = 0;
    for (int i = 0; i < reader.count(); ++i) {
        const double elevation = reader.number(i, "ELEV");
        for (const Vel::KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
            const auto& line = static_cast<const Vel::Geometries::LineString&>(*g);
            CutPath path(line.getPoints().begin(), line.getPoints().end());
            std::vector<CutPath> pieces;
            const bool open = !(path.front() == path.back());
            if (open && Vel::RefineKernel::ContourLinkTest::cutPathLength(path) > 2000 && longOpen++ % 3 == 0 &&
                Vel::RefineKernel::ContourLinkTest::cutIntoThree(path, kCrackGap, pieces)) {
                for (CutPath& piece : pieces)
                    lines.push_back({piece, elevation, i});
            } else {
                lines.push_back({path, elevation, i});
            }
        }
    }
    return lines;
}

void BM_CrackContourLink(benchmark::State& state)
{
    using Vel::CartoKernel::GeometryRTree;
    const std::vector<BenchContour>& lines = cutContours(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GeometryRTree* index = GeometryRTree::create();
        Vel::RefineKernel::CrackContourLink link;
        for (const BenchContour& line : lines) {
            Vel::Geometries::GeoVectorT<Point> points;
            for (const Point& p : line.points)
                points.push_back(p);
            Vel::Geometries::LineString* g = Vel::Geometries::GeometryFactory::createLineString(points);
            index->insert(g, line.featureId, 0);
            link.addGeometryElevation(g, line.elevation);
        }
        link.setGeometryRTree(index);
        link.setProcessMode(7);
        link.setContourInterval(kInterval);
        link.setBufferDistance(kBufferDistance);
        state.ResumeTiming();
        link.process();
        state.PauseTiming();
        GeometryRTree::GeometryList out;
        index->search(out);
        held = out.size();
        link.reset();
        for (Vel::Geometries::Geometry* g : out)
            Vel::Geometries::GeometryFactory::destoryGeometry(g);
        GeometryRTree::destroy(index);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(held);
}

struct BenchNeighbourQuery {
    GEOSContextHandle_t h;
    const GEOSPreparedGeometry* buffer;
    const GEOSGeometry* self;
    std::size_t found;
};

void BM_GeosNeighbourSearch(benchmark::State& state)
{
    const std::vector<BenchContour>& lines = cutContours(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> shapes;
    for (const BenchContour& line : lines) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : line.points)
            points.push_back(p);
        Vel::Geometries::LineString* ours = Vel::Geometries::GeometryFactory::createLineString(points);
        shapes.push_back(BenchGeos::line(h, ours));
        Vel::Geometries::GeometryFactory::destoryGeometry(ours);
    }
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setQuadrantSegments_r(h, params, 16);
    GEOSBufferParams_setEndCapStyle_r(h, params, GEOSBUF_CAP_SQUARE);
    GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_ROUND);
    std::size_t found = 0;
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* g : shapes)
            GEOSSTRtree_insert_r(h, tree, g, g);
        found = 0;
        for (GEOSGeometry* g : shapes) {
            GEOSGeometry* buffer = GEOSBufferWithParams_r(h, g, params, kBufferDistance);
            if (buffer == nullptr)
                continue;
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, buffer);
            BenchNeighbourQuery query{h, prepared, g, 0};
            GEOSSTRtree_query_r(h, tree, buffer,
                                [](void* item, void* data) {
                                    auto& q = *static_cast<BenchNeighbourQuery*>(data);
                                    const auto* other = static_cast<const GEOSGeometry*>(item);
                                    if (other != q.self && GEOSPreparedIntersects_r(q.h, q.buffer, other) == 1)
                                        ++q.found;
                                },
                                &query);
            found += query.found;
            GEOSPreparedGeom_destroy_r(h, prepared);
            GEOSGeom_destroy_r(h, buffer);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    state.counters["found"] = static_cast<double>(found);
    GEOSBufferParams_destroy_r(h, params);
    for (GEOSGeometry* g : shapes)
        GEOSGeom_destroy_r(h, g);
}

} // namespace

BENCHMARK(BM_CrackContourLink)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNeighbourSearch)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
