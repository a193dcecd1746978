/*
 * Cuts contour lines from a warped elevation grid with the GDAL tools, lets the operator sort them
 * against a rectangular ruler, and works out the same split independently. The expected split uses
 * only each line's end points and the ruler's rectangle. Both sides are reduced to multisets of
 * line IDs and compared, so the order of writing does not matter. The grid must be warped before
 * it is contoured, and all layers must be set before process().
 */
#include <RefineOps/Contour/ContourLineResiver.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

// SRTM contours of a grid warped to UTM 32N sorted by mode 3 against the
// grid's box: every line in exactly one output, the closed lines and those
// running from frame to frame connected, the rest dangling.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::ContourLineResiver;

// The warped grid's box (metres, UTM 32N) and cell (the grid names its
// system in a form PROJ does not read: WGS 84 is given); a sanitizer build
// takes the middle quarter.
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
constexpr double kContourHalf = 5000;
#else
// The half width gives a 20 km square, x from 735500 to 755500; with 5000 it is 10 km, x from
// 740500 to 750500.
constexpr double kContourHalf = 10000;
#endif
constexpr double kContourCentreX = 745500;
constexpr double kContourCentreY = 4737500;
constexpr double kContourCell = 90;

class ContourResiverRealDataTest : public RefineOpsFolderTest {
public:
    ContourResiverRealDataTest() : RefineOpsFolderTest("vel-contourreal") {}
};

TEST_F(ContourResiverRealDataTest, SortingSplitsTheContoursIntoConnectedAndDangling)
{
    const std::string dem = std::string(VEL_SHARED_DATA_DIR) + "/dem/srtm1.tif";
    if (!std::filesystem::exists(dem))
        GTEST_SKIP() << "the SRTM grid is not available";
    const double x0 = kContourCentreX - kContourHalf, x1 = kContourCentreX + kContourHalf;
    const double y0 = kContourCentreY - kContourHalf, y1 = kContourCentreY + kContourHalf;
    std::filesystem::copy_file(dem, m_folder + "/srtm1.tif");
    commandOutput("gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:32632 -r bilinear -tr " + std::to_string(kContourCell) + " "
                  + std::to_string(kContourCell) + " -te " + std::to_string(x0) + " " + std::to_string(y0) + " "
                  + std::to_string(x1) + " " + std::to_string(y1) + " '" + m_folder + "/srtm1.tif' '" + m_folder
                  + "/utm.tif' 2>&1");
    commandOutput("gdal_contour -q -a ELEV -i 50 '" + m_folder + "/utm.tif' '" + m_data + "/contours.shp' 2>&1");
    DataStore* source = openShapefile(m_data + "/contours.shp");
    ASSERT_NE(source, nullptr);
    // The grid's values sit at its cell centres, where the contours end.
    const double h = kContourCell / 2;
    // With a cell of 90 the frame moves in by 45 on each side, so fx0 is 735545 for the full box.
    const double fx0 = x0 + h, fx1 = x1 - h, fy0 = y0 + h, fy1 = y1 - h;
    auto p = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
    // The first corner is repeated at the end, which closes the ruler into a ring.
    DataStore* ruler = lineLayer("ruler", {"LINESTRING (" + p(fx0, fy1) + ", " + p(fx1, fy1) + ", " + p(fx1, fy0)
                                           + ", " + p(fx0, fy0) + ", " + p(fx0, fy1) + ")"});
    DataStore* dangling = emptyLike(source, m_folder + "/dangling.shp");
    DataStore* connected = emptyLike(source, m_folder + "/connected.shp");
    ASSERT_TRUE(ruler && dangling && connected);

    // The operator comes from a factory, so the deleter hands it back to destroy(), also when an
    // ASSERT leaves the test early.
    std::unique_ptr<ContourLineResiver, void (*)(ContourLineResiver*)> op(
        ContourLineResiver::create(), [](ContourLineResiver* r) { ContourLineResiver::destroy(r); });
    op->setRepairMode(3);
    op->setDistanceEpsilon(1);
    op->setRulerLayer(ruler);
    op->setSourceLayer(source);
    op->setOutputLayer1(dangling);
    op->setOutputLayer2(connected);
    ASSERT_TRUE(op->process()) << LastError::text();

    // Expected by the frame alone: within the side buffers of 1 m.
    auto onFrame = [&](double x, double y) {
        // The range tests keep out points that lie level with a side but far beyond its end. A
        // point at fx0 + 0.5 halfway up the box counts as on the frame, one at fx0 + 1 does not.
        const bool inX = x >= fx0 - 1 && x <= fx1 + 1;
        const bool inY = y >= fy0 - 1 && y <= fy1 + 1;
        return (inX && (std::fabs(y - fy0) < 1 || std::fabs(y - fy1) < 1))
            || (inY && (std::fabs(x - fx0) < 1 || std::fabs(x - fx1) < 1));
    };
    // Multisets keep repeats, so a line written twice to one output shows up as a difference.
    std::multiset<std::string> expectConnected;
    std::multiset<std::string> expectDangling;
    const int id = source->GetFeatureSchema()->GetFieldIndex("ID");
    ASSERT_GE(id, 0);
    source->ResetReading();
    while (Feature* f = source->GetNextFeature()) {
        const std::string key = "|" + std::to_string(f->Attributemap().at(id).toInt32());
        const std::vector<const Geometries::LineString*> parts = linePartsOf(f->GetGeometry());
        // A feature with several parts or a single point enters neither set. The ID and count
        // comparisons at the end can therefore hold together only if the source has no such
        // feature.
        if (parts.size() == 1 && parts[0]->getPointsCount() > 1) {
            const Geometries::LineString* line = parts[0];
            // A closed line counts as connected wherever it lies, even when it touches no side of
            // the frame.
            const bool closed = line->getStart() == line->getEnd();
            const bool across = onFrame(line->getStart().getX(), line->getStart().getY())
                                && onFrame(line->getEnd().getX(), line->getEnd().getY());
            (closed || across ? expectConnected : expectDangling).insert(key);
        }
        // The line pointers come from this feature's geometry, so it is destroyed only after their
        // last use.
        Feature::DestroyFeature(f);
    }
    source->ResetReading();
    // Without this and the check on the dangling set, two empty sets would compare equal and prove
    // nothing.
    EXPECT_FALSE(expectConnected.empty());
    auto idsOf = [](DataStore* store) {
        std::multiset<std::string> ids;
        const int field = store->GetFeatureSchema()->GetFieldIndex("ID");
        store->ResetReading();
        while (Feature* f = store->GetNextFeature()) {
            ids.insert("|" + std::to_string(f->Attributemap().at(field).toInt32()));
            Feature::DestroyFeature(f);
        }
        store->ResetReading();
        return ids;
    };
    EXPECT_FALSE(expectDangling.empty());
    EXPECT_EQ(idsOf(connected), expectConnected);
    EXPECT_EQ(idsOf(dangling), expectDangling);
    EXPECT_EQ(connected->GetFeatureCount(true) + dangling->GetFeatureCount(true), source->GetFeatureCount(true));
}

} // namespace
