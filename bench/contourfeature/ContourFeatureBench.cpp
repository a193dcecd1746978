// FeatureContourPoint::process over every vertex of the 20 m contours of
// srtm1.tif in UTM 33N (drawn at build time for the refinement kernel's
// tests), each vertex with its line's elevation and ID, delta distance
// 200 m and delta height 10 m, beside CGAL's Delaunay_triangulation_2 of
// the same points with its triangles and neighbours read back, in the same
// run. Ours is timed over process alone ("ms") and with handing the points
// over (addPoints, the duplicate drop) as well ("withAddMs").
//
// The summit counters: the cells of the warped DEM highest within 1 km and
// at least 100 m above that window's lowest cell (windows reaching outside
// the tile left out), and how many have a feature point within 500 m at no
// more than one interval (20 m) below them.
//
// Rounds alternate ours and the peer ("--rounds=N", default 5); the
// counters are medians.

#include <RefineKernel/PointAnalysis/FeatureContourPoint.h>

#include "../common/RoundTiming.h"
#include "../triangulation/DirectCgal.h"
#include "support/ShapeLayerReader.h"

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using Vel::Geometries::GeoVectorT;
using Vel::Geometries::Point;
using Vel::RefineKernel::FeatureContourPoint;

int g_rounds = 5;

const double kInterval = 20.0;
const double kDeltaDistance = 200.0;
const double kDeltaHeight = 10.0;

struct ContourVertices {
    GeoVectorT<Point> points;
    GeoVectorT<double> heights;
    GeoVectorT<unsigned long long> ids;
    std::vector<double> xy;
};

const ContourVertices& contourVertices()
{
    static const ContourVertices vertices = [] {
        ContourVertices out;
        Vel::KernelTest::ShapeLayerReader reader(std::string(VEL_BENCH_SRTM_CONTOURS) + "/contours");
        if (!reader.isOpen())
            return out;
        for (int i = 0; i < reader.count(); ++i) {
            const double elevation = reader.number(i, "ELEV");
            for (const Vel::KernelTest::OwnedGeometry& g : reader.linesOf(i)) {
                const auto& line = static_cast<const Vel::Geometries::LineString&>(*g);
                for (const Point& p : line.getPoints()) {
                    out.points.push_back(p);
                    out.heights.push_back(elevation);
                    out.ids.push_back(static_cast<unsigned long long>(i));
                    out.xy.push_back(p.getX());
                    out.xy.push_back(p.getY());
                }
            }
        }
        return out;
    }();
    return vertices;
}

struct Summit {
    double x;
    double y;
    double height;
};

// The DEM's summits as the header says, read from the warped tile the
// contours were drawn from.
const std::vector<Summit>& demSummits()
{
    static const std::vector<Summit> summits = [] {
        std::vector<Summit> out;
        GDALAllRegister();
        GDALDatasetH dem = GDALOpen((std::string(VEL_BENCH_SRTM_CONTOURS) + "/utm.tif").c_str(), GA_ReadOnly);
        if (dem == nullptr)
            return out;
        double transform[6] = {0, 1, 0, 0, 0, -1};
        GDALGetGeoTransform(dem, transform);
        const int columns = GDALGetRasterXSize(dem);
        const int rows = GDALGetRasterYSize(dem);
        std::vector<double> values(static_cast<std::size_t>(columns) * rows);
        const CPLErr read = GDALRasterIO(GDALGetRasterBand(dem, 1), GF_Read, 0, 0, columns, rows, values.data(),
                                         columns, rows, GDT_Float64, 0, 0);
        GDALClose(dem);
        if (read != CE_None)
            return out;
        auto at = [&](int row, int col) { return values[static_cast<std::size_t>(row) * columns + col]; };
        const int reach = static_cast<int>(std::ceil(1000.0 / std::fabs(transform[1])));
        for (int row = reach; row + reach < rows; ++row)
            for (int col = reach; col + reach < columns; ++col) {
                const double h = at(row, col);
                double lowest = h;
                bool highest = true;
                // Cells outside the source tile are 0 after the warp.
                for (int dr = -reach; dr <= reach && highest; ++dr)
                    for (int dc = -reach; dc <= reach; ++dc) {
                        const double other = at(row + dr, col + dc);
                        if (other <= 0.0 || other > h || (other == h && (dr < 0 || (dr == 0 && dc < 0)))) {
                            highest = false;
                            break;
                        }
                        lowest = std::min(lowest, other);
                    }
                if (!highest || h - lowest < 100.0)
                    continue;
                out.push_back({transform[0] + (col + 0.5) * transform[1],
                               transform[3] + (row + 0.5) * transform[5], h});
            }
        return out;
    }();
    return summits;
}

std::size_t summitsFound(const GeoVectorT<Point>& points, const GeoVectorT<double>& heights)
{
    std::size_t found = 0;
    for (const Summit& summit : demSummits())
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double dx = points[i].getX() - summit.x;
            const double dy = points[i].getY() - summit.y;
            if (dx * dx + dy * dy <= 500.0 * 500.0 && heights[i] >= summit.height - kInterval) {
                ++found;
                break;
            }
        }
    return found;
}

void ContourFeaturePoints_Srtm1(benchmark::State& state)
{
    const ContourVertices& vertices = contourVertices();
    if (vertices.points.empty()) {
        state.SkipWithError("the srtm1 contours are missing");
        return;
    }
    std::vector<double> ours;
    std::vector<double> withAdd;
    std::vector<double> peer;
    std::size_t featureCount = 0;
    std::size_t found = 0;
    std::size_t cgalTriangles = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_rounds,
            [&] {
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                FeatureContourPoint finder;
                finder.setExtremalDeltaDis(kDeltaDistance);
                finder.setExtremalDeltaHeight(kDeltaHeight);
                finder.addPoints(vertices.points, vertices.heights, vertices.ids);
                const BenchRoundTiming::Clock::time_point added = BenchRoundTiming::Clock::now();
                if (!finder.process())
                    state.SkipWithError("process failed");
                ours.push_back(BenchRoundTiming::millisecondsSince(added));
                withAdd.push_back(BenchRoundTiming::millisecondsSince(start));
                GeoVectorT<Point> points;
                GeoVectorT<double> heights;
                finder.getFeaturePoints(points, heights);
                featureCount = points.size();
                found = summitsFound(points, heights);
            },
            [&] {
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                DirectCgal::Result result;
                DirectCgal::delaunay(vertices.xy, result);
                peer.push_back(BenchRoundTiming::millisecondsSince(start));
                cgalTriangles = result.triangles.size() / 3;
            });
    }
    const double peerMs = BenchRoundTiming::median(peer);
    state.counters["vertices"] = static_cast<double>(vertices.points.size());
    state.counters["ms"] = BenchRoundTiming::median(ours);
    state.counters["withAddMs"] = BenchRoundTiming::median(withAdd);
    state.counters["peerMs"] = peerMs;
    state.counters["vsPeer"] = BenchRoundTiming::median(ours) / peerMs;
    state.counters["withAddVsPeer"] = BenchRoundTiming::median(withAdd) / peerMs;
    state.counters["cgalTriangles"] = static_cast<double>(cgalTriangles);
    state.counters["featurePoints"] = static_cast<double>(featureCount);
    state.counters["summits"] = static_cast<double>(demSummits().size());
    state.counters["summitsFound"] = static_cast<double>(found);
    state.counters["rounds"] = g_rounds;
}

BENCHMARK(ContourFeaturePoints_Srtm1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
