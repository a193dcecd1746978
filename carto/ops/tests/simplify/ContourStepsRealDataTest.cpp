// The nine contour generalization steps chained over real contours: a
// window of srtm1.tif warped into UTM 33 and traced every 20 m by the
// landed tracer, then frame, single lines, connection, orientation, valley
// points and lines, their connection and selection, and the generalized
// contours; the connected valley lines are then turned downhill on the same
// DEM. Checked as a cartographer would: every layer opens with OGR, no
// contour is lost, the elevations are those of the input, contours of
// different elevations do not cross up to the generalization (whose
// crossings are counted), and every valley line starts no lower than it
// ends on the DEM.

#include "SimplifyTestSupport.h"

#include <CartoOps/contour/CacHeightFromDemOrTim.h>
#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/simplify/LineStringSimplify.h>

#include <StoreCore/LastError.h>

#include <gdal_utils.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CONTOUR_STEPS_SANITIZED 1
#endif
#endif

namespace CartoOpsTests {
namespace {

using CartoKernel::LineStringSimplify;

// The window's side in cells of the UTM grid: smaller under the sanitizers.
#ifdef VEL_CONTOUR_STEPS_SANITIZED
constexpr int kStepsWindow = 80;
#else
constexpr int kStepsWindow = 200;
#endif
// The frame sides the frame step appends come last in every contour layer.
constexpr size_t kStepsFrameSides = 4;

class ContourStepsRealDataTest : public ContourFolderTest {
protected:
    // srtm1.tif warped into UTM 33 and cut to a window of side cells; empty
    // when the shared data is missing.
    std::string utmWindow()
    {
        const std::string full = copyDem("srtm1.tif");
        if (full.empty())
            return full;
        GDALAllRegister();
        const std::string utm = path("utm.tif");
        {
            char* argv[] = {const_cast<char*>("-s_srs"), const_cast<char*>("EPSG:4326"), const_cast<char*>("-t_srs"),
                const_cast<char*>("EPSG:32633"), const_cast<char*>("-r"), const_cast<char*>("bilinear"), nullptr};
            GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv, nullptr);
            GDALDatasetH source = GDALOpen(full.c_str(), GA_ReadOnly);
            GDALDatasetH made = GDALWarp(utm.c_str(), nullptr, 1, &source, options, nullptr);
            GDALWarpAppOptionsFree(options);
            GDALClose(made);
            GDALClose(source);
        }
        const std::string cut = path("window.tif");
        cutDemWindow(utm, cut, kStepsWindow);
        return cut;
    }

    // The features of the file's one layer as ogrinfo lists them; -1 when
    // OGR does not open it as one layer.
    static long long ogrFeatureCount(const std::string& file)
    {
        GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (dataset == nullptr)
            return -1;
        const long long count = GDALDatasetGetLayerCount(dataset) == 1
            ? static_cast<long long>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(dataset, 0), TRUE))
            : -1;
        GDALClose(dataset);
        return count;
    }

    // Contours per level, the frame sides left out.
    static std::map<double, int> levels(const std::vector<ReadLine>& lines, size_t frameSides)
    {
        std::map<double, int> counts;
        for (size_t i = 0; i + frameSides < lines.size(); ++i)
            ++counts[lines[i].height];
        return counts;
    }

    // Pairs of lines of different heights that cross, the frame sides left
    // out.
    static size_t crossings(const std::vector<ReadLine>& lines, size_t frameSides)
    {
        std::vector<OGRGeometryH> geometries;
        std::vector<OGREnvelope> boxes;
        const size_t count = lines.size() - std::min(lines.size(), frameSides);
        for (size_t i = 0; i < count; ++i) {
            OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
            for (const auto& p : lines[i].points)
                OGR_G_AddPoint_2D(g, p.first, p.second);
            OGREnvelope box;
            OGR_G_GetEnvelope(g, &box);
            geometries.push_back(g);
            boxes.push_back(box);
        }
        size_t crossing = 0;
        for (size_t i = 0; i < count; ++i)
            for (size_t j = i + 1; j < count; ++j)
                if (lines[i].height != lines[j].height && boxes[i].Intersects(boxes[j])
                    && OGR_G_Crosses(geometries[i], geometries[j]))
                    ++crossing;
        for (OGRGeometryH g : geometries)
            OGR_G_DestroyGeometry(g);
        return crossing;
    }
};

// The DEM read as the downhill step reads it: the grid nodes are the cell
// centres, and a point takes the node at or below and left of it (the cell
// offsets truncated); no height off the grid or on a no-data cell.
class StepsDemCells {
public:
    explicit StepsDemCells(const std::string& file) : m_dataset(GDALOpen(file.c_str(), GA_ReadOnly))
    {
        if (m_dataset == nullptr)
            return;
        GDALGetGeoTransform(m_dataset, m_transform);
        m_band = GDALGetRasterBand(m_dataset, 1);
        m_noData = GDALGetRasterNoDataValue(m_band, &m_hasNoData);
    }
    ~StepsDemCells()
    {
        if (m_dataset != nullptr)
            GDALClose(m_dataset);
    }
    StepsDemCells(const StepsDemCells&) = delete;
    StepsDemCells& operator=(const StepsDemCells&) = delete;

    bool at(const std::pair<double, double>& p, double& height) const
    {
        if (m_band == nullptr)
            return false;
        const int column = static_cast<int>((p.first - (m_transform[0] + m_transform[1] / 2)) / m_transform[1]);
        const int row = static_cast<int>((p.second - (m_transform[3] + m_transform[5] / 2)) / m_transform[5]);
        if (column < 0 || row < 0 || column >= GDALGetRasterXSize(m_dataset) || row >= GDALGetRasterYSize(m_dataset))
            return false;
        if (GDALRasterIO(m_band, GF_Read, column, row, 1, 1, &height, 1, 1, GDT_Float64, 0, 0) != CE_None)
            return false;
        return !(m_hasNoData && height == m_noData);
    }

private:
    GDALDatasetH m_dataset;
    GDALRasterBandH m_band = nullptr;
    double m_transform[6] = {0, 1, 0, 0, 0, -1};
    int m_hasNoData = 0;
    double m_noData = 0.0;
};

TEST_F(ContourStepsRealDataTest, NineChainedStepsKeepTheContoursAndValleyLinesRunDownhill)
{
    const std::string dem = utmWindow();
    SKIP_WITHOUT(dem);
    {
        CartoKernel::GetContourFromDem* tracer = CartoKernel::GetContourFromDem::create();
        tracer->setInterval(20);
        ASSERT_TRUE(tracer->setDemFile(dem.c_str()));
        ASSERT_TRUE(tracer->setUpDataStore(path("contours.shp").c_str()));
        ASSERT_TRUE(tracer->process());
        CartoKernel::GetContourFromDem::destroy(tracer);
    }
    const std::vector<ReadLine> traced = readLines(path("contours.shp"));
    ASSERT_GT(traced.size(), 10u);
    EXPECT_EQ(crossings(traced, 0), 0u);

    auto file = [&](const char* name) { return path(name); };
    struct StepRun {
        const char* name;
        std::function<bool()> run;
        std::string output;
    };
    const std::vector<StepRun> chain = {
        {"insert frame",
            [&] { return LineStringSimplify::simplifyContours_StepInsertFrame(file("contours.shp").c_str(), 0, 0, 0, 0); },
            file("contours.shp")},
        {"single lines",
            [&] {
                return LineStringSimplify::simplifyContours_StepMulti2Single(file("contours.shp").c_str(),
                    file("single.shp").c_str());
            },
            file("single.shp")},
        {"connect contours",
            [&] {
                return LineStringSimplify::simplifyContours_StepConnectContour(file("single.shp").c_str(),
                    file("connect.shp").c_str());
            },
            file("connect.shp")},
        {"orientation",
            [&] {
                return LineStringSimplify::simplifyContours_StepAdjustOrientation(file("connect.shp").c_str(),
                    file("reverse.shp").c_str());
            },
            file("reverse.shp")},
        {"valley points",
            [&] {
                return LineStringSimplify::simplifyContours_StepValleyOrRidgePoints(file("reverse.shp").c_str(),
                    file("valleyPoints.shp").c_str(), true);
            },
            file("valleyPoints.shp")},
        {"valley lines",
            [&] {
                return LineStringSimplify::simplifyContours_StepValleyOrRidgeLines(file("reverse.shp").c_str(),
                    file("valleyLines.shp").c_str(), true);
            },
            file("valleyLines.shp")},
        {"connect terrain lines",
            [&] {
                return LineStringSimplify::simplifyContours_StepConnectTerrainLines(file("valleyLines.shp").c_str(),
                    file("connValley.shp").c_str());
            },
            file("connValley.shp")},
        {"select terrain lines",
            [&] {
                return LineStringSimplify::simplifyContours_StepSelectTerrainLines(file("connValley.shp").c_str(),
                    file("partValley.shp").c_str(), true);
            },
            file("partValley.shp")},
        {"generalize contours",
            [&] {
                return LineStringSimplify::simplifyContours_StepGeneralizeContours(file("partValley.shp").c_str(),
                    file("reverse.shp").c_str(), file("generalized.shp").c_str(), true);
            },
            file("generalized.shp")},
    };
    for (const StepRun& step : chain) {
        SCOPED_TRACE(step.name);
        StoreCore::LastError::clear();
        ASSERT_TRUE(step.run()) << StoreCore::LastError::text();
        const long long written = ogrFeatureCount(step.output);
        EXPECT_GT(written, 0);
        std::printf("%-22s %lld features\n", step.name, written);
    }

    // The frame gives four sides; no contour is lost on the way, the
    // connection only joins pieces, and the orientation and the
    // generalization keep one contour per connected contour.
    const std::vector<ReadLine> framed = readLines(path("contours.shp"));
    const std::vector<ReadLine> single = readLines(path("single.shp"));
    const std::vector<ReadLine> connected = readLines(path("connect.shp"));
    const std::vector<ReadLine> oriented = readLines(path("reverse.shp"));
    const std::vector<ReadLine> generalized = readLines(path("generalized.shp"));
    EXPECT_EQ(framed.size(), traced.size() + kStepsFrameSides);
    EXPECT_EQ(single.size(), framed.size());
    EXPECT_LE(connected.size(), single.size());
    EXPECT_EQ(oriented.size(), connected.size());
    EXPECT_EQ(generalized.size(), oriented.size());

    // Elevations kept: every level of the input and none besides, each
    // contour of the oriented layer generalized at its own level.
    std::map<double, int> input = levels(traced, 0);
    std::map<double, int> joined = levels(connected, kStepsFrameSides);
    ASSERT_EQ(joined.size(), input.size());
    for (const auto& level : input) {
        ASSERT_TRUE(joined.count(level.first) != 0) << level.first;
        EXPECT_LE(joined[level.first], level.second) << level.first;
    }
    EXPECT_EQ(levels(oriented, kStepsFrameSides), joined);
    EXPECT_EQ(levels(generalized, kStepsFrameSides), joined);

    // Contours of different elevations do not cross after the steps that
    // keep their lines. The bend removal repairs a contour against itself
    // only, so its chords may still cut a neighbour: those crossings are
    // counted, not refused.
    const size_t orientedCrossings = crossings(oriented, kStepsFrameSides);
    const size_t generalizedCrossings = crossings(generalized, kStepsFrameSides);
    std::printf("%zu contours at %zu levels; crossings oriented %zu, generalized %zu\n", traced.size(),
        input.size(), orientedCrossings, generalizedCrossings);
    EXPECT_EQ(orientedCrossings, 0u);

    // The connected valley lines turned downhill on the DEM.
    {
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("connValley.shp").c_str(), "connValley",
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false));
        ASSERT_NE(source, nullptr);
        StorePtr result = createLayer("downhill", source->GetFeatureSchema());
        ASSERT_NE(result, nullptr);
        CartoKernel::CacHeightFromDemOrTim downhill;
        downhill.setDemFile(dem.c_str());
        downhill.addSourceDataStore(source.get());
        downhill.addResultDataStore(result.get());
        ASSERT_TRUE(downhill.process()) << StoreCore::LastError::text();
    }
    EXPECT_GT(ogrFeatureCount(path("downhill.shp")), 0);
    const std::vector<ReadLine> valleys = readLines(path("connValley.shp"));
    const std::vector<ReadLine> turned = readLines(path("downhill.shp"));
    ASSERT_EQ(turned.size(), valleys.size());
    ASSERT_GT(turned.size(), 0u);
    const StepsDemCells cells(dem);
    size_t measured = 0;
    size_t uphill = 0;
    size_t reversed = 0;
    for (size_t i = 0; i < turned.size(); ++i) {
        const ReadLine& line = turned[i];
        ASSERT_GE(line.points.size(), 2u);
        std::vector<std::pair<double, double>> back(valleys[i].points.rbegin(), valleys[i].points.rend());
        // Each line is the valley line as it was or reversed, nothing else.
        EXPECT_TRUE(line.points == valleys[i].points || line.points == back) << i;
        reversed += line.points == back && line.points != valleys[i].points ? 1 : 0;
        double start = 0.0;
        double end = 0.0;
        if (!cells.at(line.points.front(), start) || !cells.at(line.points.back(), end))
            continue;
        ++measured;
        uphill += start < end ? 1 : 0;
    }
    std::printf("%zu valley lines, %zu with both ends on the DEM, %zu turned downhill\n", turned.size(), measured,
        reversed);
    EXPECT_GT(measured, 0u);
    EXPECT_EQ(uphill, 0u);
}

} // namespace
} // namespace CartoOpsTests
