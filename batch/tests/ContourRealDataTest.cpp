// Contours of the shared DEMs, run from mission files through the taskrunner
// program and set beside GDAL's own programs: gdal_contour for the traced
// lines, the SQLite dialect of ogrinfo for what selection and deletion keep.

#include "MissionTestSupport.h"

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#if defined(VEL_GDAL_CONTOUR) && defined(VEL_GDALWARP) && defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// One traced contour as readLevels takes it from a layer: vertices and length in the layer's own
// coordinate units, and OGR's validity verdict. LevelLines groups them by height, so the lines of
// two programs are compared level by level, and the ordered map puts the lowest level at begin()
// and the highest at rbegin().
struct Line {
    std::vector<std::pair<double, double>> points;
    double length = 0.0;
    bool valid = false;
};
using LevelLines = std::map<double, std::vector<Line>>;

// Reads the first layer of the file. A file that does not open is recorded as a failure and gives
// an empty map, so a caller that uses begin() has to check for emptiness first.
LevelLines readLevels(const std::string& file)
{
    LevelLines levels;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << file;
    // EXPECT_NE does not leave the function, so this return keeps the null handle from the layer
    // calls below.
    if (dataset == nullptr)
        return levels;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        // The geometry belongs to the feature, so everything needed from it is copied into the
        // Line before OGR_F_Destroy.
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        Line line;
        for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
            line.points.emplace_back(OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i));
        line.length = OGR_G_Length(geometry);
        line.valid = OGR_G_IsValid(geometry) != 0;
        // The key is the exact double of the "height" field; lines fall into one group only when
        // their values are equal to the last bit.
        levels[OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "height"))].push_back(line);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return levels;
}

// Distance from p to the segment a-b, not to the endless line through it. For p (5,3), a (0,0), b
// (4,0) the projection gives t = 20/16 = 1.25, clamped to 1, so the distance is measured to b:
// hypot(1,3), about 3.16.
double segmentDistance(const std::pair<double, double>& p, const std::pair<double, double>& a,
    const std::pair<double, double>& b)
{
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    const double squared = dx * dx + dy * dy;
    // A segment whose ends coincide has squared length 0; t = 0 then gives the distance to a
    // instead of a division by zero.
    double t = squared > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / squared : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.first - (a.first + t * dx), p.second - (a.second + t * dy));
}

// The number of vertices of ours that lie farther than tolerance from every
// line of theirs (segments found through square buckets of the tolerance).
size_t verticesAway(const std::vector<Line>& ours, const std::vector<Line>& theirs, double tolerance)
{
    // Each entry names a segment by its line and the index of its first vertex. The pointers lead
    // into theirs, which must stay unchanged while the map is in use.
    std::map<std::pair<long, long>, std::vector<std::pair<const Line*, size_t>>> buckets;
    auto key = [tolerance](double x, double y) {
        // floor keeps the buckets equally wide across zero: with a tolerance of 10, x = -3 goes to
        // bucket -1 and x = 3 to bucket 0, where a plain cast would put both in 0.
        return std::make_pair(static_cast<long>(std::floor(x / tolerance)), static_cast<long>(std::floor(y / tolerance)));
    };
    for (const Line& line : theirs) {
        // Written as i + 1 < size because size() - 1 would wrap round for a line without points. A
        // line of one point adds no segment.
        for (size_t i = 0; i + 1 < line.points.size(); ++i) {
            const auto& a = line.points[i];
            const auto& b = line.points[i + 1];
            const auto low = key(std::min(a.first, b.first), std::min(a.second, b.second));
            const auto high = key(std::max(a.first, b.first), std::max(a.second, b.second));
            // A segment is entered in every bucket its bounding box touches. With a tolerance of
            // 1, the segment (0.2,0.2)-(2.5,1.1) covers x 0 to 2 and y 0 to 1, so six buckets.
            for (long x = low.first; x <= high.first; ++x)
                for (long y = low.second; y <= high.second; ++y)
                    buckets[{x, y}].emplace_back(&line, i);
        }
    }
    size_t away = 0;
    for (const Line& line : ours) {
        for (const auto& point : line.points) {
            const auto at = key(point.first, point.second);
            bool near = false;
            // Buckets are one tolerance wide, so a segment point within the tolerance lies in the
            // vertex's own bucket or a direct neighbour; these nine are enough.
            for (long x = at.first - 1; x <= at.first + 1 && !near; ++x) {
                for (long y = at.second - 1; y <= at.second + 1 && !near; ++y) {
                    auto found = buckets.find({x, y});
                    if (found == buckets.end())
                        continue;
                    for (const auto& segment : found->second) {
                        const Line& other = *segment.first;
                        // The small relative slack lets a vertex at exactly the tolerance count as
                        // near despite rounding.
                        if (segmentDistance(point, other.points[segment.second], other.points[segment.second + 1])
                            <= tolerance * (1 + 1e-9)) {
                            near = true;
                            break;
                        }
                    }
                }
            }
            if (!near)
                ++away;
        }
    }
    return away;
}

class ContourRealDataTest : public MissionFixture {
protected:
    // A copy of a shared DEM in the working folder; empty when missing.
    std::string copyDem(const std::string& name)
    {
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/dem/" + name;
        if (!exists(source))
            return std::string();
        // copy_file refuses an existing target, so a test can copy each DEM only once into its
        // folder.
        std::filesystem::copy_file(source, path(name));
        return path(name);
    }

    // The integers that the SQLite dialect's query gives as "n" and "m"
    // (-1 for one it does not give); the layer opens in ogrinfo or the test
    // fails.
    std::pair<long, long> sqlCounts(const std::string& file, const std::string& sql)
    {
        // The statement stands in double quotes and the file in single ones, so the SQL passed
        // here must contain no double quotes.
        EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -q -dialect SQLite -sql \"" + sql + "\" '" + file + "'"), 0);
        const std::string out = readFile(path("command.out"));
        auto value = [&out](const std::string& name) {
            // For a line "  n (Integer) = 12" the key ends just before the digits and stol reads
            // 12. The type is part of the key, so a column printed with another type counts as not
            // given.
            const std::string key = "  " + name + " (Integer) = ";
            const size_t at = out.find(key);
            return at == std::string::npos ? -1L : std::stol(out.substr(at + key.size()));
        };
        // Only "n" is required; a query without "m" is allowed and returns -1 as its second
        // number.
        EXPECT_NE(value("n"), -1) << out;
        return {value("n"), value("m")};
    }

    // The texts go into the XML unescaped, and parameter is itself an XML fragment. The output is
    // named without an extension; the tests then read it as a .shp.
    static std::string contourMission(const std::string& dem, const std::string& output, const std::string& parameter)
    {
        return "<Mission id=\"197\" note=\"contours\"><ParaIn><Layers note=\"DemDataStore\"><FilePath>" + dem
            + "</FilePath></Layers><Parameter>" + parameter + "</Parameter></ParaIn><ParaOut><Layers note="
              "\"DstDataStore\"><FilePath>" + output + "</FilePath></Layers></ParaOut></Mission>";
    }
};

TEST_F(ContourRealDataTest, Srtm1BesideGdalContour)
{
    const std::string dem = copyDem("srtm1.tif");
    if (dem.empty())
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(runMissions(contourMission("srtm1.tif", "ours", "<Interval>100</Interval>")), 0)
        << readFile(path("command.out"));
    const LevelLines ours = readLevels(path("ours.shp"));
    // begin() and rbegin() below need at least one level.
    ASSERT_FALSE(ours.empty());
    const double first = ours.begin()->first;
    const double last = ours.rbegin()->first;
    // gdal_contour traces at offset plus multiples of 100, so the offset is taken from our lowest
    // level to make both sets of levels coincide: a lowest level of 137 gives the offset 37 and
    // the levels 37, 137, 237. The -a option stores them in the field that readLevels reads.
    ASSERT_EQ(command(std::string(VEL_GDAL_CONTOUR) + " -q -i 100 -off " + std::to_string(std::fmod(first, 100.0))
                  + " -a height '" + dem + "' '" + path("gdal.shp") + "'"),
        0);
    const LevelLines theirs = readLevels(path("gdal.shp"));
    // One cell diagonal of the DEM (3 arc-seconds).
    const double diagonal = std::hypot(0.000833333333333, 0.000833333333333);
    size_t ourLines = 0, theirLines = 0, ourVertices = 0, theirVertices = 0;
    double ourLength = 0.0, theirLength = 0.0;
    for (const auto& level : ours) {
        SCOPED_TRACE(level.first);
        // An exact lookup of a double: the level must be the same number in both files. The
        // assertion then stops the test before found is dereferenced.
        const auto found = theirs.find(level.first);
        ASSERT_NE(found, theirs.end());
        double length = 0.0, otherLength = 0.0;
        for (const Line& line : level.second) {
            EXPECT_TRUE(line.valid);
            length += line.length;
            ourVertices += line.points.size();
        }
        for (const Line& line : found->second) {
            otherLength += line.length;
            theirVertices += line.points.size();
        }
        // Measured from our vertices to their lines, in degrees like the coordinates. Line counts
        // and length ratios are only printed, since the two tracers may split lines differently.
        EXPECT_EQ(verticesAway(level.second, found->second, diagonal), 0u);
        std::printf("level %g: lines %zu / %zu, length %.4f / %.4f (ratio %.3f)\n", level.first, level.second.size(),
            found->second.size(), length, otherLength, length / otherLength);
        ourLines += level.second.size();
        theirLines += found->second.size();
        ourLength += length;
        theirLength += otherLength;
    }
    std::printf("levels %g-%g: lines %zu / %zu, vertices %zu / %zu, length ratio %.3f\n", first, last, ourLines,
        theirLines, ourVertices, theirVertices, ourLength / theirLength);
    // The levels come from the band's height range, so they are
    // taken from the run; they are whole steps of the interval.
    EXPECT_EQ(std::fmod(last - first, 100.0), 0.0);
    EXPECT_GT(ours.size(), 5u);
}

// jacksboro.tif as it is, and warped to UTM 16N so that no-data borders
// surround its samples.
TEST_F(ContourRealDataTest, JacksboroPutsNoVertexOnANoDataNode)
{
    const std::string dem = copyDem("jacksboro.tif");
    if (dem.empty())
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(command(std::string(VEL_GDALWARP) + " -q -t_srs EPSG:32616 -tr 90 90 -dstnodata -32768 '" + dem + "' '"
                  + path("warped.tif") + "'"),
        0);
    for (const std::string name : {"jacksboro", "warped"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(runMissions(contourMission(name + ".tif", name + "_c", "<Interval>50</Interval>")), 0)
            << readFile(path("command.out"));
        // Needed before GDALOpen, because on the first pass readLevels has not yet registered the
        // drivers.
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpen(path(name + ".tif").c_str(), GA_ReadOnly);
        ASSERT_NE(dataset, nullptr);
        const int width = GDALGetRasterXSize(dataset);
        const int height = GDALGetRasterYSize(dataset);
        double transform[6];
        ASSERT_EQ(GDALGetGeoTransform(dataset, transform), CE_None);
        int hasNoData = 0;
        const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset, 1), &hasNoData);
        std::vector<double> samples(static_cast<size_t>(width) * height);
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, width, height, samples.data(), width,
                      height, GDT_Float64, 0, 0),
            CE_None);
        GDALClose(dataset);
        ASSERT_TRUE(hasNoData);
        // Without any no-data sample in the warped DEM the final check would pass without testing
        // anything.
        if (name == "warped") {
            ASSERT_NE(std::count(samples.begin(), samples.end(), noData), 0);
        }
        size_t vertices = 0, onNoData = 0;
        for (const auto& level : readLevels(path(name + "_c.shp"))) {
            for (const Line& line : level.second) {
                EXPECT_TRUE(line.valid);
                for (const auto& point : line.points) {
                    // Cell centres lie at half cells, so subtracting 0.5 before rounding gives the
                    // nearest sample. With origin 0 and 90 m cells, x = 130 gives 0.94 and so
                    // column 1, whose centre is 135. For rows transform[5] is negative in a
                    // north-up raster, which makes the quotient positive.
                    const long column = std::lround((point.first - transform[0]) / transform[1] - 0.5);
                    const long row = std::lround((point.second - transform[3]) / transform[5] - 0.5);
                    // Checked before the samples are indexed; a vertex outside the raster ends the
                    // test.
                    ASSERT_TRUE(column >= 0 && column < width && row >= 0 && row < height);
                    ++vertices;
                    if (samples[static_cast<size_t>(row) * width + column] == noData)
                        ++onNoData;
                }
            }
        }
        EXPECT_GT(vertices, 0u);
        EXPECT_EQ(onNoData, 0u);
    }
}

// srtm1.tif warped to UTM 32N with 90 m cells: contours every 25 m, those of
// every 100 m from the lowest level kept, then the lines of 500 m and more
// whose ends lie a cell or more apart. Each count is what the SQLite dialect
// selects from the layer before, and every layer opens in ogrinfo.
TEST_F(ContourRealDataTest, TheChainOnAProjectedDemMatchesTheSqlSelections)
{
    const std::string dem = copyDem("srtm1.tif");
    if (dem.empty())
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(command(std::string(VEL_GDALWARP) + " -q -s_srs EPSG:4326 -t_srs EPSG:32632 -tr 90 90 -r bilinear -dstnodata -32768 '"
                  + dem + "' '" + path("utm.tif") + "'"),
        0);
    // The three missions run in this order because each reads the layer the one before wrote: c25,
    // then c100, then long.
    const std::string missions = contourMission("utm.tif", "c25", "<Interval>25</Interval>")
        + "<Mission id=\"5\" note=\"select\"><ParaIn><FilePath>c25</FilePath><ContoursField>height</ContoursField>"
          "<Region>-100000,100000</Region><Distance>100</Distance><StartDatumMode>2</StartDatumMode></ParaIn>"
          "<ParaOut><FilePath>c100</FilePath></ParaOut></Mission>"
          "<Mission id=\"96\" note=\"delete\"><ParaIn><FilePath>c100</FilePath><Parameter><LineLength>500"
          "</LineLength><NodeDistance>90</NodeDistance></Parameter></ParaIn><ParaOut><FilePath>long</FilePath>"
          "</ParaOut></Mission>";
    ASSERT_EQ(runMissions(missions), 0) << readFile(path("command.out"));
    // Every layer opens in ogrinfo: each is queried there.
    const auto [all, hundreds] = sqlCounts(path("c25.shp"),
        "SELECT COUNT(*) AS n, SUM(CAST(height - (SELECT MIN(height) FROM c25) AS INTEGER) % 100 = 0) AS m FROM c25");
    // Counts the lines the deletion must leave, before looking at its result. A closed contour has
    // end distance 0, so it is not among them, however long.
    const auto [selected, kept] = sqlCounts(path("c100.shp"),
        "SELECT COUNT(*) AS n, SUM(ST_Length(geometry) >= 500 AND "
        "ST_Distance(ST_StartPoint(geometry), ST_EndPoint(geometry)) >= 90) AS m FROM c100");
    EXPECT_EQ(selected, hundreds);
    EXPECT_EQ(sqlCounts(path("long.shp"), "SELECT COUNT(*) AS n FROM long").first, kept);
    // The strict inequalities show that each step both kept and removed something; a step that
    // passed everything through could otherwise still match its count.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, hundreds);
    EXPECT_LT(hundreds, all);
    std::printf("chain: %ld contours at 25 m, %ld every 100 m, %ld kept\n", all, hundreds, kept);
}

} // namespace
} // namespace MissionTest

#endif
