#include <RefineOps/Contour/DataOrientedRefContour.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>

// Spot points on a grid over a window of SRTM tile 1 (warped to UTM 32N)
// get the downhill direction of its 20 m contours, which must agree with
// the aspect gdaldem finds in the grid.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataOrientedRefContour;

#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
constexpr double kOrientRealHalf = 2500;
#else
constexpr double kOrientRealHalf = 5000;
#endif
constexpr double kOrientRealCentreX = 745500;
constexpr double kOrientRealCentreY = 4737500;
constexpr double kOrientRealCell = 90;

class ContourOrientRealDataTest : public RefineOpsFolderTest {
public:
    ContourOrientRealDataTest() : RefineOpsFolderTest("vel-orientreal") {}
};

// The smaller angle between two azimuths in degrees.
double orientRealGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST_F(ContourOrientRealDataTest, DirectionsAgreeWithTheGridsAspect)
{
    const std::string dem = std::string(VEL_SHARED_DATA_DIR) + "/dem/srtm1.tif";
    if (!std::filesystem::exists(dem))
        GTEST_SKIP() << "the SRTM grid is not available";
    const double x0 = kOrientRealCentreX - kOrientRealHalf, x1 = kOrientRealCentreX + kOrientRealHalf;
    const double y0 = kOrientRealCentreY - kOrientRealHalf, y1 = kOrientRealCentreY + kOrientRealHalf;
    std::filesystem::copy_file(dem, m_folder + "/srtm1.tif");
    auto n = [](double v) { return std::to_string(v); };
    commandOutput("gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:32632 -r bilinear -tr " + n(kOrientRealCell) + " "
                  + n(kOrientRealCell) + " -te " + n(x0) + " " + n(y0) + " " + n(x1) + " " + n(y1) + " '" + m_folder
                  + "/srtm1.tif' '" + m_folder + "/utm.tif' 2>&1");
    commandOutput("gdal_contour -q -a ELEV -i 20 '" + m_folder + "/utm.tif' '" + m_data + "/contours.shp' 2>&1");
    commandOutput("gdaldem aspect -q '" + m_folder + "/utm.tif' '" + m_folder + "/aspect.tif' 2>&1");
    const std::string xyz = commandOutput("gdal_translate -q -of XYZ '" + m_folder + "/aspect.tif' /vsistdout/");
    struct AspectCell {
        double x, y, value;
    };
    std::vector<AspectCell> aspect;
    std::istringstream lines(xyz);
    double x = 0, y = 0, v = 0;
    while (lines >> x >> y >> v)
        aspect.push_back({x, y, v});
    // The warp rounds the cell to fit the window: the cell nearest a point
    // holds its aspect.
    auto aspectAt = [&](const std::pair<double, double>& p) {
        const AspectCell* best = nullptr;
        for (const AspectCell& c : aspect)
            if (best == nullptr || std::hypot(c.x - p.first, c.y - p.second) < std::hypot(best->x - p.first, best->y - p.second))
                best = &c;
        return best != nullptr ? best->value : -9999.0;
    };
    DataStore* contours = openShapefile(m_data + "/contours.shp");
    ASSERT_NE(contours, nullptr);
    ASSERT_FALSE(aspect.empty());

    // Every 10 cells, away from the window's edge, a quarter cell off the
    // cell centres: the contours' vertices lie on the lines through them,
    // where a point would sit on a triangulation's degenerate edges.
    std::vector<TextRow> rows;
    std::vector<std::pair<double, double>> cells;
    for (double px = x0 + 5.75 * kOrientRealCell; px < x1 - 5 * kOrientRealCell; px += 10 * kOrientRealCell)
        for (double py = y0 + 5.75 * kOrientRealCell; py < y1 - 5 * kOrientRealCell; py += 10 * kOrientRealCell) {
            rows.push_back({"POINT (" + n(px) + " " + n(py) + ")", {std::to_string(cells.size())}});
            cells.emplace_back(px, py);
        }
    DataStore* spots = textLayer("spots", Geometries::GeometryType_Point, {"NAME"}, rows);
    DataStore* out = emptyLike(spots, m_data + "/oriented.shp");
    ASSERT_TRUE(spots && out);

    std::unique_ptr<DataOrientedRefContour, void (*)(DataOrientedRefContour*)> op(
        DataOrientedRefContour::create(), [](DataOrientedRefContour* o) { DataOrientedRefContour::destroy(o); });
    op->addSourceDataStore(spots);
    op->addRestrictDataStore(contours);
    op->addOutputDataStore(out);
    op->setHeightField("ELEV");
    op->setPointAngleField("ANGLE");
    op->setBufferDistance(300);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataStore* written = op->getOutputDataStores()[0];

    int compared = 0;
    int agreeing = 0;
    const int name = written->GetFeatureSchema()->GetFieldIndex("NAME");
    const int angle = written->GetFeatureSchema()->GetFieldIndex("ANGLE");
    ASSERT_GE(angle, 0);
    written->ResetReading();
    while (Feature* feature = written->GetNextFeature()) {
        const std::size_t cell = std::strtoul(feature->Attributemap().at(name).toString(), nullptr, 10);
        // Clockwise from +x to clockwise from north.
        const double azimuth = std::fmod(std::atof(feature->Attributemap().at(angle).toString()) + 90.0, 360.0);
        Feature::DestroyFeature(feature);
        const double expected = aspectAt(cells.at(cell));
        if (expected < 0)
            continue;
        ++compared;
        if (orientRealGap(azimuth, expected) <= 20)
            ++agreeing;
    }
    written->ResetReading();
    // A point whose nearest contours on both sides are of one height (on a
    // ridge or in a valley) gets no direction: about half of them here. Of
    // the rest about five in six agree with the grid's aspect within 20
    // degrees (the direction comes from the contours' nearest points, the
    // aspect from a 3 x 3 cell window).
    EXPECT_GE(compared * 3, static_cast<int>(cells.size()));
    EXPECT_GE(agreeing * 4, compared * 3) << agreeing << " of " << compared << " within 20 degrees";
    EXPECT_EQ(ogrFeatureCount(m_data + "/oriented.shp", "oriented"), written->GetFeatureCount(true));
}

} // namespace
