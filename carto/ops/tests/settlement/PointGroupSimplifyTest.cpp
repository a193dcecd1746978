/*
 * Checks PointGroupSimplify in three forms: one ratio for a whole group, a percentage read from
 * the region around the points, and shapefile paths for input and output. The ratio is the share
 * to drop, so 0 keeps every point and 1 keeps none. Points come from groupGrid, whose codes tell
 * where a point stood, and the first two tests read the codes back from the result store to see
 * what was kept.
 */
#include "SettlementTestSupport.h"

#include <CartoOps/settlement/PointGroupSimplify.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::PointGroupSimplify;

// A grid of n x n points at spacing 10 from (x, y); codes count from first.
std::vector<SettlementRow> groupGrid(double x, double y, int n, int first)
{
    // The code is first + i x n + j, with i along x and j along y: for n = 5 and first = 200 the
    // corners are 200, 204, 220 and 224.
    std::vector<SettlementRow> rows;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            rows.emplace_back(x + 10.0 * i, y + 10.0 * j, first + i * n + j);
    return rows;
}

class PointGroupSimplifyTest : public SettlementTest {
protected:
    // Names are sorted because directory_iterator gives no fixed order and two listings are
    // compared whole.
    std::vector<std::string> folderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PointGroupSimplifyTest, ListsRatiosAndPointsAtOnePlace)
{
    std::vector<SettlementRow> rows = groupGrid(0, 0, 5, 0);
    // Two candidates at one place, the last two rows.
    rows.emplace_back(20, 20, 100);
    // Grid point 12 (2 x 5 + 2) already stands at (20, 20), so three points share that place and
    // the input has 27 rows.
    rows.emplace_back(20, 20, 101);
    DataStore* points = pointRows("group", rows);

    StoreCoreVectorT<int> fids;
    const StoreCoreVectorT<int> kept = PointGroupSimplify::simplify(points, fids, 0.5, 1e30);
    // The list argument receives the FIDs of the whole input, while the return value holds only
    // the kept ones.
    EXPECT_EQ(fids.size(), rows.size());
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), rows.size());

    const struct {
        const char* name;
        double ratio;
        bool answer;
        std::size_t written;
    } cases[] = {{"ratio 1", 1.0, true, 0}, {"ratio 0", 0.0, true, rows.size()}};
    for (const auto& c : cases) {
        DataStore* result = pointResult((std::string("ratio") + std::to_string(c.written)).c_str());
        StoreCoreVectorT<int> all;
        LastError::clear();
        EXPECT_EQ(PointGroupSimplify::simplify(points, all, result, c.ratio, 1e30), c.answer) << c.name;
        const std::vector<int> codes = codesOf(result, true);
        EXPECT_EQ(codes.size(), c.written) << c.name;
        // Both candidates at one place are kept, each once.
        if (c.written != 0) {
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 100), 1);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 101), 1);
        }
    }
    StoreCoreVectorT<int> all;
    const StoreCoreVectorT<int> everything = PointGroupSimplify::simplify(points, all, 0.0, 1e30);
    EXPECT_EQ(std::set<int>(everything.begin(), everything.end()).size(), rows.size());

    DataStore* empty = pointResult("nothing");
    StoreCoreVectorT<int> none;
    EXPECT_FALSE(PointGroupSimplify::simplify(empty, none, pointResult("nothingout"), 0.5, 1e30));
    EXPECT_EQ(PointGroupSimplify::simplify(nullptr, none, 0.5, 1e30).size(), 0u);
}

// NAME holds the percentage of each region; codes of region k's points
// start at 100 k.
TEST_F(PointGroupSimplifyTest, RegionValuesChooseTheThinning)
{
    std::vector<SettlementRow> rows;
    std::vector<SettlementRow> regions;
    const char* const values[] = {"150", "90", "89.9", "", "abc"};
    for (int k = 0; k < 5; ++k) {
        const double x = 1000.0 * k;
        const std::vector<SettlementRow> grid = groupGrid(x, 0, 5, 100 * k);
        rows.insert(rows.end(), grid.begin(), grid.end());
        // Each square reaches 5 beyond its 40 wide grid and the grids start 1000 apart, so a point
        // falls in exactly one region.
        const std::string a = std::to_string(x - 5), b = std::to_string(x + 45);
        regions.emplace_back(0, 0, k, values[k],
                             "POLYGON((" + a + " -5," + b + " -5," + b + " 45," + a + " 45," + a + " -5))");
    }
    DataStore* points = pointRows("regionpts", rows);
    DataStore* zones = rowsLayer("regions", Geometries::GeometryType_Polygon, regions);
    DataStore* result = pointResult("regionout");
    LastError::clear();
    // The field is asked for in lower case and must still match NAME.
    ASSERT_TRUE(PointGroupSimplify::simplify(points, zones, "name", result, SpatialOperations_Intersects, 0.0))
        << LastError::text();
    std::vector<int> perRegion(5, 0);
    std::set<int> corners;
    for (int code : codesOf(result, true)) {
        ++perRegion[code / 100];
        corners.insert(code);
    }
    // 150 is clamped to 100: nothing; 90 draws round(0.1 x 25) = 2 at
    // random; 89.9 keeps the outline, its four corners among it; an empty
    // value and one that is no number take the default 0: all.
    EXPECT_EQ(perRegion, (std::vector<int>{0, 2, perRegion[2], 25, 25}));
    EXPECT_GT(perRegion[2], 2);
    for (int corner : {200, 204, 220, 224})
        EXPECT_EQ(corners.count(corner), 1u) << corner;

    EXPECT_FALSE(PointGroupSimplify::simplify(points, zones, "NOSUCH", result, SpatialOperations_Intersects, 0.0));
    EXPECT_FALSE(PointGroupSimplify::simplify(points, nullptr, "NAME", result, SpatialOperations_Intersects, 0.0));
}

TEST_F(PointGroupSimplifyTest, PathFormsReleaseWhatTheyOpened)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* points = pointRows("pathpts", groupGrid(0, 0, 4, 0));
    const std::string input = m_folder + "/pts.shp";
    StoreCoreVectorT<int> all;
    ASSERT_TRUE(PointGroupSimplify::simplify(points, all, input.c_str(), 0.0, 1e30)) << LastError::text();
    // Listed after the input is written, so a later difference can only come from the failed
    // calls.
    const std::vector<std::string> before = folderFiles();
    // pts.shp is a file, so nothing can be created beneath it and the output fails although the
    // input is valid.
    const std::string unwritable = m_folder + "/pts.shp/out.shp";
    StoreCoreVectorT<int> fids;
    LastError::clear();
    EXPECT_FALSE(PointGroupSimplify::simplify(input.c_str(), fids, unwritable.c_str(), 0.5, 1e30));
    EXPECT_TRUE(LastError::has());
    EXPECT_FALSE(PointGroupSimplify::simplify(input.c_str(), input.c_str(), "NAME", unwritable.c_str(),
                                              SpatialOperations_Intersects, 0.0));
    EXPECT_FALSE(PointGroupSimplify::simplify(points, fids, "", 0.5, 1e30));
    EXPECT_EQ(folderFiles(), before);
    // The input was released: it can be replaced.
    const std::string output = m_folder + "/half.shp";
    ASSERT_TRUE(PointGroupSimplify::simplify(input.c_str(), fids, output.c_str(), 0.5, 1e30)) << LastError::text();
    // The list was already passed to failed calls, yet it holds just this input's 4 x 4 = 16
    // points.
    EXPECT_EQ(fids.size(), 16u);
    EXPECT_TRUE(std::filesystem::remove(input));
}

} // namespace
} // namespace SettlementTests
