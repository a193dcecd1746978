// Contours traced from real DEMs (srtm1.tif of the shared data, 3" cells in
// degrees; the example's hills.tif, 90 m cells in UTM) at 25 m and 10 m, as
// a cartographer checks them: no two lines meet, no line meets itself, open
// lines stop only at the border, and each level is about as long as
// gdal_contour draws it at the same levels.

#include "ContourLineChecks.h"

#include <CartoOps/contour/GetContourFromDem.h>

#include <gdal_utils.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::GetContourFromDem;

bool haveGdalContour()
{
    return std::system("command -v gdal_contour >/dev/null 2>&1") == 0;
}

class GetContourFromDemRealDataTest : public ContourFolderTest {
protected:
    // The example's DEM, copied like the shared ones.
    std::string copyExampleDem()
    {
        const std::string source = std::string(VEL_EXAMPLE_DIR) + "/contours/hills.tif";
        if (!std::filesystem::exists(source))
            return std::string();
        const std::string target = path("hills.tif");
        std::filesystem::copy_file(source, target);
        return target;
    }

    // Traces the DEM every interval metres from the low end of its range,
    // as mission 197 does; the levels used come back in levels.
    std::vector<ReadLine> trace(const std::string& dem, double interval, std::vector<double>& levels)
    {
        GetContourFromDem* contour = GetContourFromDem::create();
        contour->setInterval(interval);
        const std::string output = path("ours.shp");
        EXPECT_TRUE(contour->setDemFile(dem.c_str()));
        EXPECT_TRUE(contour->setUpDataStore(output.c_str()));
        EXPECT_TRUE(contour->process());
        levels = contour->getContourValues();
        GetContourFromDem::destroy(contour);
        return readLines(output);
    }

    std::vector<ReadLine> gdalContour(const std::string& dem, const std::vector<double>& levels)
    {
        std::ostringstream command;
        command.precision(17);
        command << "gdal_contour -q -a height -fl";
        for (double level : levels)
            command << ' ' << level;
        const std::string output = path("gdal.shp");
        command << " '" << dem << "' '" << output << "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
        return readLines(output);
    }
};

TEST_F(GetContourFromDemRealDataTest, LinesNeverMeetOrStopAndMatchGdalContourInLength)
{
    struct Case {
        const char* dem;
        double interval;
    };
    const bool compare = haveGdalContour();
    if (!compare)
        std::printf("gdal_contour not found: lengths are not compared\n");
    for (const Case& c : {Case{"srtm1.tif", 25.0}, Case{"srtm1.tif", 10.0}, Case{"hills.tif", 25.0},
             Case{"hills.tif", 10.0}}) {
        SCOPED_TRACE(std::string(c.dem) + " every " + std::to_string(c.interval));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        const std::string dem = std::string(c.dem) == "hills.tif" ? copyExampleDem() : copyDem(c.dem);
        if (dem.empty()) {
            std::printf("%s missing: skipped\n", c.dem);
            continue;
        }
        std::vector<double> levels;
        const std::vector<ReadLine> lines = trace(dem, c.interval, levels);
        ASSERT_FALSE(lines.empty());
        const DemFrame frame = DemFrame::read(dem);
        const double cell = std::abs(frame.transform[1]);
        const ContourFaults faults
            = contourFaults(lines, [&frame](double x, double y) { return frame.mayStop(x, y); });
        EXPECT_EQ(faults.meetingPairs, 0u) << faults;
        EXPECT_EQ(faults.notSimple, 0u) << faults;
        EXPECT_EQ(faults.strandedEnds, 0u) << faults;
        if (!compare)
            continue;
        const std::map<double, double> ours = lengthByLevel(lines);
        const std::map<double, double> theirs = lengthByLevel(gdalContour(dem, levels));
        double worst = 1.0;
        for (double level : levels) {
            SCOPED_TRACE(level);
            const auto mine = ours.find(level);
            const auto peer = theirs.find(level);
            ASSERT_EQ(mine != ours.end(), peer != theirs.end());
            if (peer == theirs.end())
                continue;
            // A summit's ring a few cells long differs by more than a tenth
            // where the two tracers cut a cell's corner differently.
            const double ratio = mine->second / peer->second;
            EXPECT_LE(std::abs(mine->second - peer->second), std::max(0.10 * peer->second, 4 * cell))
                << mine->second << " / " << peer->second;
            if (std::abs(ratio - 1.0) > std::abs(worst - 1.0))
                worst = ratio;
        }
        std::printf("%s every %g m: %zu lines, %zu levels, length beside gdal_contour %.3f at worst\n", c.dem,
            c.interval, lines.size(), levels.size(), worst);
    }
}

// srtm1.tif warped to UTM 32N with 90 m cells, its empty corners no-data:
// the summits get their contours and the corners none.
TEST_F(GetContourFromDemRealDataTest, AWarpedDemIsContouredUpToItsHighestSummit)
{
    const std::string dem = copyDem("srtm1.tif");
    if (dem.empty())
        GTEST_SKIP() << "shared data missing";
    const std::string warped = path("warped.tif");
    {
        GDALAllRegister();
        GDALDatasetH source = GDALOpen(dem.c_str(), GA_ReadOnly);
        ASSERT_NE(source, nullptr);
        const char* arguments[] = {"-s_srs", "EPSG:4326", "-t_srs", "EPSG:32632", "-tr", "90", "90", "-r", "bilinear", "-dstnodata",
            "-32768", nullptr};
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(arguments), nullptr);
        int failed = 0;
        GDALDatasetH target = GDALWarp(warped.c_str(), nullptr, 1, &source, options, &failed);
        GDALWarpAppOptionsFree(options);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(failed, 0);
        GDALClose(target);
        GDALClose(source);
    }
    double minimum = 0.0, maximum = 0.0;
    {
        GDALDatasetH dataset = GDALOpen(warped.c_str(), GA_ReadOnly);
        ASSERT_NE(dataset, nullptr);
        double range[2] = {0, 0};
        ASSERT_EQ(GDALComputeRasterMinMax(GDALGetRasterBand(dataset, 1), FALSE, range), CE_None);
        minimum = range[0];
        maximum = range[1];
        GDALClose(dataset);
    }
    const double interval = 25.0;
    std::vector<double> levels;
    const std::vector<ReadLine> lines = trace(warped, interval, levels);
    ASSERT_FALSE(levels.empty());
    EXPECT_GE(levels.front(), std::floor(minimum));
    EXPECT_LT(levels.front(), minimum + interval);
    EXPECT_LT(levels.back(), maximum);
    EXPECT_GE(levels.back(), maximum - interval);
    const std::map<double, double> lengths = lengthByLevel(lines);
    ASSERT_FALSE(lengths.empty());
    EXPECT_GE(lengths.rbegin()->first, maximum - interval);
    const DemFrame frame = DemFrame::read(warped);
    const ContourFaults faults
        = contourFaults(lines, [&frame](double x, double y) { return frame.mayStop(x, y); });
    EXPECT_EQ(faults.meetingPairs, 0u) << faults;
    EXPECT_EQ(faults.notSimple, 0u) << faults;
    EXPECT_EQ(faults.strandedEnds, 0u) << faults;
    std::printf("srtm1.tif warped: heights %g-%g, levels %g-%g, %zu lines\n", minimum, maximum, levels.front(),
        levels.back(), lines.size());
}

} // namespace
} // namespace CartoOpsTests
