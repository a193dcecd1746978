// The terrain-line chain of the contour kernel, one benchmark per step,
// beside gdal_contour drawing the same contours from the DEM (the cost of
// one pass over the data).
//
// Sheets: the 10 m contours (gdal_contour) of a 450 x 450 cell window of
// srtm1.tif (Arg 1) and of a 900 x 450 window over both tiles merged
// (Arg 2), in UTM 33N, written as a shapefile layer with the four frame
// sides last (open contour ends put exactly onto the frame). The setup runs
// connection and orientation once; each step then runs on a fresh kernel
// from the layer the step before it wrote.

#include "../common/ScratchFolder.h"

#include <IsolineKernel/kernel/IsolineKernel.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/RegistryUtility.h>
#include <StoreCore/Variant.h>

#include <Geometries/GeometryFactory.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Point;
using Kernel = IsolineKernel::IsolineKernel;

BenchScratch::Folder& folder()
{
    static BenchScratch::Folder instance("terrain-bench");
    return instance;
}

bool run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

void snap(Point& p, const Geometries::Envelope& f)
{
    const double d[4] = {std::fabs(p.getX() - f.getMinX()), std::fabs(p.getX() - f.getMaxX()),
                         std::fabs(p.getY() - f.getMinY()), std::fabs(p.getY() - f.getMaxY())};
    int k = 0;
    for (int i = 1; i < 4; ++i)
        k = d[i] < d[k] ? i : k;
    if (k == 0)
        p.setX(f.getMinX());
    else if (k == 1)
        p.setX(f.getMaxX());
    else if (k == 2)
        p.setY(f.getMinY());
    else
        p.setY(f.getMaxY());
}

// The drawn contours with the frame sides as a shapefile with a Real ELEV.
bool makeLayer(const std::string& drawn, const std::string& path, std::size_t& contours)
{
    std::vector<std::vector<Point>> lines;
    std::vector<double> elevations;
    Geometries::Envelope frame;
    StoreCore::SpatialDataStore* spatial = StoreTools::DataStoreImport::importSpatialDataStore(
        drawn.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
    auto* source = dynamic_cast<StoreCore::DataStore*>(spatial);
    if (source == nullptr)
        return false;
    const int key = source->GetFeatureSchema()->GetFieldIndex("ELEV");
    source->ResetReading();
    while (StoreCore::Feature* feature = source->GetNextFeature()) {
        if (const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry())) {
            lines.emplace_back(line->begin(), line->end());
            elevations.push_back(feature->Attributemap().at(key).toDouble());
            for (const Point& p : lines.back())
                frame.expandToInclude(p);
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(spatial, true);
    for (auto& line : lines) {
        if (!(line.front() == line.back())) {
            snap(line.front(), frame);
            snap(line.back(), frame);
        }
    }
    using namespace StoreCore;
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    schema->AddField(1, Field::CreateField("ELEV", "", DataType_Double, 18, 6, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_LineString);
    DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP, path.c_str(),
        std::filesystem::path(path).stem().c_str(), schema.get(), "", SpatialReferenceType_Uknown, true, false);
    if (store == nullptr)
        return false;
    auto insert = [&](const std::vector<Point>& points, double elevation) {
        Feature feature(-1, "", store->GetFeatureSchema());
        feature.AddAttribute(1, Variant(elevation));
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        feature.SetGeometry(Geometries::GeometryFactory::createLineString(vertices), true);
        store->InsertFeature(&feature);
    };
    for (std::size_t i = 0; i < lines.size(); ++i)
        insert(lines[i], elevations[i]);
    const Point c0(frame.getMinX(), frame.getMinY()), c1(frame.getMaxX(), frame.getMinY()),
        c2(frame.getMaxX(), frame.getMaxY()), c3(frame.getMinX(), frame.getMaxY());
    for (const auto& side : {std::vector<Point>{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}})
        insert(side, 0.0);
    contours = lines.size();
    return StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
}

struct Sheet {
    std::string base; // folder/tilesN
    std::string tif;
    std::size_t contours = 0;
    std::string path(const char* suffix) const { return base + suffix; }
};

Sheet* sheet(int tiles)
{
    static std::map<int, std::unique_ptr<Sheet>> sheets;
    auto found = sheets.find(tiles);
    if (found != sheets.end())
        return found->second.get();
    const std::string dir = folder().path;
    if (sheets.empty()) {
        std::ofstream(dir + "/dataproviders.xml")
            << "<FeatureProviderRegistry>\n\t<FeatureProvider>\n\t\t<Name>StoreCore.SHP.1.0</Name>\n\t\t<LibraryPath>"
            << VEL_SHAPESTORE_PATH << "</LibraryPath>\n\t</FeatureProvider>\n</FeatureProviderRegistry>\n";
        StoreCore::RegistryUtility::SetFileName((dir + "/dataproviders.xml").c_str());
        const std::string data = VEL_SHARED_DATA_DIR "/dem/";
        std::filesystem::copy_file(data + "srtm1.tif", dir + "/srtm1.tif");
        std::filesystem::copy_file(data + "srtm2.tif", dir + "/srtm2.tif");
        if (!run(std::string(VEL_GDALBUILDVRT) + " -q " + dir + "/both.vrt " + dir + "/srtm1.tif " + dir + "/srtm2.tif")
            || !run(std::string(VEL_GDALWARP) + " -q -s_srs EPSG:4326 -t_srs EPSG:32633 -r bilinear " + dir
                    + "/both.vrt " + dir + "/utm.tif"))
            return nullptr;
    }
    auto made = std::make_unique<Sheet>();
    made->base = dir + "/tiles" + std::to_string(tiles);
    made->tif = made->base + ".tif";
    const std::string window = tiles == 1 ? "100 150 450 450" : "100 150 900 450";
    Sheet* result = nullptr;
    if (run(std::string(VEL_GDAL_TRANSLATE) + " -q -srcwin " + window + " " + dir + "/utm.tif " + made->tif)
        && run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + made->tif + " " + made->path("_drawn.shp"))
        && makeLayer(made->path("_drawn.shp"), made->path("_single.shp"), made->contours)) {
        Kernel kernel;
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(10.0);
        if (kernel.connnectContoursUsingTopo(made->path("_single.shp").c_str(), made->path("_connect.shp").c_str())
            && kernel.adjustContoursOrientation(made->path("_connect.shp").c_str(), made->path("_reverse.shp").c_str())
            && kernel.getValleyLines(made->path("_reverse.shp").c_str(), made->path("_valley.shp").c_str())
            && kernel.connectTerrainLines(made->path("_valley.shp").c_str(), made->path("_connValley.shp").c_str())
            && kernel.selectTerrainLinesDifferent(made->path("_connValley.shp").c_str(),
                                                  made->path("_partValley.shp").c_str())
            && kernel.generalizeContoursDifferent1(made->path("_partValley.shp").c_str(),
                                                   made->path("_reverse.shp").c_str(), made->path("_result.shp").c_str(),
                                                   made->path("_inserts.shp").c_str()))
            result = made.get();
    }
    sheets[tiles] = std::move(made);
    return result;
}

// Runs one step per iteration on a fresh kernel.
template <typename Step>
void runStep(benchmark::State& state, Step step)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state) {
        Kernel kernel;
        kernel.setElevationFieldName("ELEV");
        kernel.setContourInterval(10.0);
        if (!step(kernel, *s)) {
            state.SkipWithError(kernel.getLastError().c_str());
            return;
        }
    }
    state.counters["contours"] = static_cast<double>(s->contours);
}

void BM_GdalContour(benchmark::State& state)
{
    Sheet* s = sheet(static_cast<int>(state.range(0)));
    if (s == nullptr) {
        state.SkipWithError("no contour sheet");
        return;
    }
    for (auto _ : state) {
        std::filesystem::remove(s->path("_ref.shp"));
        std::filesystem::remove(s->path("_ref.shx"));
        std::filesystem::remove(s->path("_ref.dbf"));
        std::filesystem::remove(s->path("_ref.prj"));
        if (!run(std::string(VEL_GDAL_CONTOUR) + " -q -i 10 -a ELEV " + s->tif + " " + s->path("_ref.shp"))) {
            state.SkipWithError("gdal_contour failed");
            return;
        }
    }
    state.counters["contours"] = static_cast<double>(s->contours);
}

void BM_ValleyLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.getValleyLines(s.path("_reverse.shp").c_str(), s.path("_valleyB.shp").c_str());
    });
}

void BM_ConnectTerrainLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.connectTerrainLines(s.path("_valley.shp").c_str(), s.path("_connValleyB.shp").c_str());
    });
}

void BM_SelectTerrainLines(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.selectTerrainLinesDifferent(s.path("_connValley.shp").c_str(), s.path("_partValleyB.shp").c_str());
    });
}

void BM_GeneralizeContours(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.generalizeContoursDifferent(s.path("_partValley.shp").c_str(), s.path("_reverse.shp").c_str(),
                                             s.path("_generalizedB.shp").c_str());
    });
}

void BM_PossibleProblems(benchmark::State& state)
{
    runStep(state, [](Kernel& k, const Sheet& s) {
        return k.popUpPossibleProblems(s.path("_reverse.shp").c_str(), s.path("_result.shp").c_str(),
                                       s.path("_inserts.shp").c_str(), s.path("_problemsB.shp").c_str());
    });
}

} // namespace

BENCHMARK(BM_GdalContour)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValleyLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectTerrainLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectTerrainLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralizeContours)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PossibleProblems)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
