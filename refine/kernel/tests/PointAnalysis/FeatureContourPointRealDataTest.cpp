// Contour feature points on real relief: the 20 m contours of a window of
// srtm1.tif, drawn by gdal_contour in UTM in the fixture, every vertex with
// its line's elevation and ID. The summits of the DEM itself are the check.

#include <RefineKernel/PointAnalysis/FeatureContourPoint.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <shapefil.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::GeoVectorT;
using Geometries::Point;

// The warped DEM as an ASCII grid and its 20 m contours' vertices.
struct FcpRealRelief {
    int columns = 0;
    int rows = 0;
    double west = 0.0;
    double north = 0.0;
    double cell = 0.0;
    // Row by row from the north, the order in which the ASCII grid lists its cells, so row 0 is
    // the top edge.
    std::vector<double> values;
    // The three lists run in parallel: entry i of each describes the same contour vertex.
    GeoVectorT<Point> points;
    GeoVectorT<double> heights;
    GeoVectorT<unsigned long long> ids;

    // No bounds check: callers keep row and col inside the grid. The cast comes before the product
    // so that it is formed in std::size_t.
    double at(int row, int col) const { return values[static_cast<std::size_t>(row) * columns + col]; }
};

bool fcpReadAsciiGrid(const std::string& path, FcpRealRelief& relief)
{
    std::ifstream in(path);
    std::string key;
    double xll = 0.0;
    double yll = 0.0;
    // Header lines (a NODATA_value line is optional) until the first number.
    while ((in >> std::ws) && std::isalpha(in.peek())) {
        double value = 0.0;
        in >> key >> value;
        // A key that matches none of these, such as the no-data line, is read with its value and
        // dropped, which keeps the stream in step.
        if (key == "ncols")
            relief.columns = static_cast<int>(value);
        else if (key == "nrows")
            relief.rows = static_cast<int>(value);
        else if (key == "xllcorner")
            xll = value;
        else if (key == "yllcorner")
            yll = value;
        else if (key == "cellsize")
            relief.cell = value;
    }
    // This also catches a file that could not be opened: the header loop then never runs and the
    // zeros from the initialisers remain.
    if (relief.columns <= 0 || relief.rows <= 0 || relief.cell <= 0.0)
        return false;
    relief.values.resize(static_cast<std::size_t>(relief.columns) * relief.rows);
    for (double& v : relief.values)
        if (!(in >> v))
            return false;
    relief.west = xll;
    // The header gives the lower left corner, but rows count down from the north. With yll 1000,
    // cells of 90 and 10 rows, north is 1900.
    relief.north = yll + relief.cell * relief.rows;
    return true;
}

bool fcpReadContours(const std::string& stem, FcpRealRelief& relief)
{
    SHPHandle shp = SHPOpen(stem.c_str(), "rb");
    DBFHandle dbf = DBFOpen(stem.c_str(), "rb");
    if (shp == nullptr || dbf == nullptr) {
        // One of the two files may have opened without the other, so each handle is closed on its
        // own.
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return false;
    }
    // A negative index means there is no such field. It is tested only in the return value, after
    // both handles have been closed.
    const int field = DBFGetFieldIndex(dbf, "ELEV");
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        // An unreadable shape is skipped without renumbering the later ones, because the ID is the
        // shape's position in the file.
        if (object == nullptr)
            continue;
        const double elevation = DBFReadDoubleAttribute(dbf, i, field);
        // The vertices of all parts of a shape are taken in one pass, so they share its ID and
        // elevation.
        for (int v = 0; v < object->nVertices; ++v) {
            relief.points.push_back(Point(object->padfX[v], object->padfY[v]));
            relief.heights.push_back(elevation);
            relief.ids.push_back(static_cast<unsigned long long>(i));
        }
        SHPDestroyObject(object);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return field >= 0 && !relief.points.empty();
}

class FeatureContourPointRealDataTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. Every early return leaves s_relief null, which SetUp turns
    // into a skip instead of a failure.
    static void SetUpTestSuite()
    {
        const std::string dem = KernelTest::sharedDataFolder("dem") + "/srtm1.tif";
        if (!std::filesystem::exists(dem) || std::system("command -v gdal_contour >/dev/null 2>&1") != 0)
            return;
        // The process ID in the name keeps test processes running at the same time out of each
        // other's folder.
        s_dir = (std::filesystem::temp_directory_path() / ("vel-fcp-real-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(s_dir);
        std::filesystem::copy_file(dem, s_dir + "/dem.tif");
        // A 15 km window in UTM 32N at 90 m cells.
        const std::string commands =
            "cd '" + s_dir + "' && gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:32632 -tr 90 90 -te_srs EPSG:4326 "
            "-te 11.55 42.55 11.75 42.70 -r bilinear dem.tif utm.tif && "
            "gdal_translate -q -of AAIGrid utm.tif utm.asc && "
            "gdal_contour -q -i 20 -a ELEV utm.tif contours.shp";
        // The commands are joined with &&, so the first one to fail ends the chain with a non-zero
        // status. The folder is already named in s_dir by then, and the teardown removes it.
        if (std::system(commands.c_str()) != 0)
            return;
        s_relief = new FcpRealRelief();
        // The grid may have been read when the contours fail. The half-filled relief is deleted so
        // that no test sees it.
        if (!fcpReadAsciiGrid(s_dir + "/utm.asc", *s_relief) || !fcpReadContours(s_dir + "/contours", *s_relief)) {
            delete s_relief;
            s_relief = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        delete s_relief;
        s_relief = nullptr;
        // An empty name means that the set-up stopped before it made a folder, so there is nothing
        // to remove.
        if (!s_dir.empty())
            std::filesystem::remove_all(s_dir);
    }

    void SetUp() override
    {
        if (s_relief == nullptr)
            GTEST_SKIP() << "srtm1.tif or the GDAL tools are missing";
    }

    static FcpRealRelief* s_relief;
    static std::string s_dir;
};

FcpRealRelief* FeatureContourPointRealDataTest::s_relief = nullptr;
std::string FeatureContourPointRealDataTest::s_dir;

TEST_F(FeatureContourPointRealDataTest, SummitsOfTheDemHaveAHighFeaturePointNearby)
{
    const FcpRealRelief& relief = *s_relief;
    GeoVectorT<Point> points[2];
    GeoVectorT<double> heights[2];
    GeoVectorT<unsigned long long> ids[2];
    // Two fresh finders get the same input, and their outputs are compared entry by entry, so both
    // the choice of points and their order must be repeatable.
    for (int run = 0; run < 2; ++run) {
        FeatureContourPoint finder;
        finder.setExtremalDeltaDis(200.0);
        // Contour elevations are 20 m apart, so two candidates that differ by less than 10 m lie
        // at the same elevation.
        finder.setExtremalDeltaHeight(10.0);
        finder.addPoints(relief.points, relief.heights, relief.ids);
        ASSERT_TRUE(finder.process());
        finder.getFeaturePoints(points[run], heights[run], ids[run]);
    }
    ASSERT_FALSE(points[0].empty());
    ASSERT_EQ(points[0].size(), points[1].size());
    for (std::size_t i = 0; i < points[0].size(); ++i) {
        EXPECT_TRUE(points[0][i] == points[1][i]);
        EXPECT_EQ(ids[0][i], ids[1][i]);
    }

    // Every output is an input vertex of its line at the line's elevation.
    std::set<std::pair<std::pair<double, double>, unsigned long long> > vertices;
    std::map<unsigned long long, double> elevationOf;
    for (std::size_t i = 0; i < relief.points.size(); ++i) {
        // The ID is part of the key, so a point reported with another line's ID fails even if its
        // coordinates exist. Exact comparison works because outputs must be unaltered input
        // vertices.
        vertices.insert({{relief.points[i].getX(), relief.points[i].getY()}, relief.ids[i]});
        elevationOf[relief.ids[i]] = relief.heights[i];
    }
    for (std::size_t i = 0; i < points[0].size(); ++i) {
        EXPECT_TRUE(vertices.count({{points[0][i].getX(), points[0][i].getY()}, ids[0][i]}));
        EXPECT_EQ(heights[0][i], elevationOf[ids[0][i]]);
    }

    // Summits: a cell highest within 1 km and 100 m above that window's
    // lowest, away from the window's edge.
    const int reach = static_cast<int>(std::ceil(1000.0 / relief.cell));
    int summits = 0;
    int found = 0;
    // The margin of reach cells keeps the whole search window inside the grid. At 90 m cells reach
    // is 12, since 1000 / 90 is 11.1 rounded up.
    for (int row = reach; row + reach < relief.rows; ++row)
        for (int col = reach; col + reach < relief.columns; ++col) {
            const double h = relief.at(row, col);
            double lowest = h;
            bool highest = true;
            for (int dr = -reach; dr <= reach && highest; ++dr)
                for (int dc = -reach; dc <= reach; ++dc) {
                    const double other = relief.at(row + dr, col + dc);
                    // Of equally high cells only the first in row order counts, so a flat top
                    // gives one summit and not one per cell.
                    if (other > h || (other == h && (dr < 0 || (dr == 0 && dc < 0)))) {
                        highest = false;
                        // This leaves only the inner loop; the outer one stops on the flag. The
                        // lowest value is then incomplete, but the test below checks the flag
                        // first.
                        break;
                    }
                    lowest = std::min(lowest, other);
                }
            if (!highest || h - lowest < 100.0)
                continue;
            ++summits;
            // Half a cell is added because west and north are the grid's outer edges and the
            // height belongs to the cell's centre.
            const double x = relief.west + (col + 0.5) * relief.cell;
            const double y = relief.north - (row + 0.5) * relief.cell;
            for (std::size_t i = 0; i < points[0].size(); ++i) {
                const double dx = points[0][i].getX() - x;
                const double dy = points[0][i].getY() - y;
                // The highest contour level at or below a summit is less than one 20 m interval
                // under it: a summit at 437 m has the 420 m level, above the limit of 417 m.
                if (dx * dx + dy * dy <= 500.0 * 500.0 && heights[0][i] >= h - 20.0) {
                    ++found;
                    break;
                }
            }
        }
    // Without this check a window with no summits would pass the comparison below as 0 of 0.
    ASSERT_GT(summits, 0);
    EXPECT_EQ(found, summits) << "summits found " << found << " of " << summits;
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
#endif
