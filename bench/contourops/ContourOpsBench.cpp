// Important-point decimation of the srtm1 contour vertices (contours traced
// every 10 m, each vertex at its contour's height, exact repeats dropped)
// at a delta of 1 m: VIPContourPoint beside a direct CGAL program doing
// the same insertion, plane test and removal, in the same process. The
// kept sets are compared once before the timings ("same_kept" 1 when
// equal).

#include "VipCgalPeer.h"

#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/contour/VIPContourPoint.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>

#include "../common/ScratchFolder.h"
#include <gdal.h>
#include <ogr_api.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;

constexpr double kVipBenchDelta = 1.0;

BenchScratch::Folder& vipFolder()
{
    static BenchScratch::Folder instance("contourops-bench");
    return instance;
}

// The contour vertices of srtm1.tif traced every 10 m, traced once.
const std::vector<BenchVip::HeightPoint>& vipVertices()
{
    static std::vector<BenchVip::HeightPoint> vertices;
    static bool made = false;
    if (made)
        return vertices;
    made = true;
    const std::string dem = vipFolder().path + "/srtm1.tif";
    std::filesystem::copy_file(std::string(VEL_SHARED_DATA_DIR) + "/dem/srtm1.tif", dem);
    const std::string traced = vipFolder().path + "/traced.shp";
    CartoKernel::GetContourFromDem* contour = CartoKernel::GetContourFromDem::create();
    contour->setInterval(10);
    const bool ok = contour->setDemFile(dem.c_str()) && contour->setUpDataStore(traced.c_str()) && contour->process();
    CartoKernel::GetContourFromDem::destroy(contour);
    if (!ok)
        return vertices;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(traced.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr)
        return vertices;
    std::set<std::pair<double, double>> seen;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        const double height = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "height"));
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

std::vector<std::pair<double, double>> oursKept(const std::vector<BenchVip::HeightPoint>& vertices)
{
    CartoKernel::VIPContourPoint vip;
    vip.setExtremalDeltaHeight(kVipBenchDelta);
    Geometries::GeoVectorT<Geometries::Point> points;
    Geometries::GeoVectorT<double> heights;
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

std::vector<std::pair<double, double>> cgalKept(const std::vector<BenchVip::HeightPoint>& vertices)
{
    std::vector<std::pair<double, double>> result;
    for (std::size_t i : BenchVip::cgalDecimate(vertices, kVipBenchDelta))
        result.emplace_back(vertices[i].x, vertices[i].y);
    return result;
}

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
    const double same = vipSameKept();
    size_t kept = 0;
    for (auto _ : state)
        kept = oursKept(vertices).size();
    state.counters["points"] = static_cast<double>(vertices.size());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["same_kept"] = same;
}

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

BENCHMARK(BM_VipOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VipCgal)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
