// The point, building, contour and height missions through the taskrunner
// program on copies of the shared data: the Liechtenstein buildings and
// their centroids, and contours traced by mission 197 from an SRTM tile
// warped to UTM. What each writes is read back with GDAL.

#include "../MissionTestSupport.h"

#if defined(VEL_GDALWARP) && defined(VEL_OGRINFO) && defined(VEL_OGR2OGR)

#include <TaskRunner/BatchLog.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <set>

namespace MissionTest {
namespace {

// Under the sanitizers the buildings are those that meet a 3 km square
// around Vaduz and the DEM is read at a coarser cell.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POINT_RELIEF_SANITIZED 1
#endif
#endif
#ifdef VEL_POINT_RELIEF_SANITIZED
// -spat takes xmin, ymin, xmax and ymax, so 538000 to 541000 is the 3 km. The space at the end is
// needed, because the quoted output path is appended directly.
const char kPointReliefWindow[] = "-spat 538000 5219500 541000 5222500 ";
const char kPointReliefCell[] = "270";
#else
const char kPointReliefWindow[] = "";
const char kPointReliefCell[] = "90";
#endif

// The order matters: 197 writes out/contours, which 208, 188 and the failing 198 read, and its
// height field must bear the name the other two ask for. The first seven missions succeed. The
// last three fail, on a DEM that does not exist, on RepairMode 7 and on an output path that runs
// through the file buildings.shp as if it were a folder. The notes differ throughout, because the
// log is searched by them.
const char kPointReliefMissions[] = R"(
  <Mission id="197" note="等高线提取：">
    <ParaIn>
      <Layers note="DemDataStore"><FilePath>data/dem.tif</FilePath></Layers>
      <Parameter><Interval>100</Interval><HeightFeildName>height</HeightFeildName></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/contours</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="208" note="等高线VIP点：">
    <ParaIn>
      <Layers><FilePath>out/contours</FilePath></Layers>
      <Parameter><HeightField>height</HeightField><RedundancyVertexEpsilon>1</RedundancyVertexEpsilon>
        <ExtremalDeltaHeight>20</ExtremalDeltaHeight></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/vip</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="188" note="等高线特征点：">
    <ParaIn>
      <Layers><FilePath>out/contours</FilePath></Layers>
      <Parameter><HeightField>height</HeightField><ExtremalDeltaHeight>20</ExtremalDeltaHeight>
        <ExtremalDeltaDis>500</ExtremalDeltaDis></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/feature</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="218" note="线高程方向：">
    <ParaIn>
      <Layers note="SrcDataStore"><FilePath>data/lines</FilePath></Layers>
      <Layers note="DemDataStore"><FilePath>data/dem.tif</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/downhill</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="233" note="房屋点角度：">
    <ParaIn>
      <Layers><FilePath>data/buildings</FilePath></Layers>
      <Parameter><Field>ANGLE</Field><AngleDirection>false</AngleDirection></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/houses</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="181" note="格网点选取：">
    <ParaIn>
      <Layers><FilePath>data/points</FilePath></Layers>
      <Parameter><Scale>10000</Scale><GridXSize>10</GridXSize><GridYSize>10</GridYSize>
        <BufferWidth>5</BufferWidth></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/grid</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="185" note="点缓冲选取：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/points</FilePath></Layers>
      <Layers note="RestrictDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>1</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/buffered</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="218" note="缺少高程：">
    <ParaIn>
      <Layers note="SrcDataStore"><FilePath>data/lines</FilePath></Layers>
      <Layers note="DemDataStore"><FilePath>data/no_such_dem.tif</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="198" note="修正方式不对：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>out/contours</FilePath></Layers>
      <Parameter><RepairMode>7</RepairMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="233" note="输出不可写：">
    <ParaIn>
      <Layers><FilePath>data/buildings</FilePath></Layers>
      <Parameter><Field>ANGLE</Field></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>data/buildings.shp/houses</FilePath></Layers></ParaOut>
  </Mission>
)";

struct PointReliefFeature {
    std::vector<std::pair<double, double>> points;
    double number = 0.0; // the asked field's value
};

// Reads the first layer whole, in file order, which the checks of 218 and 233 rely on to pair
// features by index. A file that does not open is reported as a failure and gives an empty list.
// With a null field, number stays 0.
std::vector<PointReliefFeature> pointReliefRead(const std::string& file, const char* field)
{
    std::vector<PointReliefFeature> features;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << file;
    if (dataset == nullptr)
        return features;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        PointReliefFeature read;
        // The reference belongs to the feature, so the points are copied out before the feature is
        // destroyed. The loop below goes from multipolygon to polygon to ring and stops there, a
        // ring being neither of the two types. wkbFlatten drops the Z and M flags, so that
        // polygons with heights are recognised as well.
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // A polygon by its outer ring, a multipolygon by its first part's.
        while (geometry != nullptr && OGR_G_GetGeometryCount(geometry) > 0
            && (wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon
                || wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiPolygon))
            geometry = OGR_G_GetGeometryRef(geometry, 0);
        // A feature without a geometry still gets an entry, with no points, so that the indices
        // stay in step with the file.
        for (int i = 0; geometry != nullptr && i < OGR_G_GetPointCount(geometry); ++i)
            read.points.emplace_back(OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i));
        if (field != nullptr)
            read.number = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, field));
        features.push_back(read);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return features;
}

// The DEM's height at a point, bilinear between cell centres; NAN off it.
class PointReliefDem {
public:
    // Copies the first band into memory and closes the file, so height works on the copy alone. If
    // the file does not open, the failure is recorded and the sizes stay 0, which makes height
    // return NAN everywhere.
    explicit PointReliefDem(const std::string& file)
    {
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
        EXPECT_NE(dataset, nullptr) << file;
        if (dataset == nullptr)
            return;
        // The six numbers are origin x, cell width, a rotation term, origin y, a second rotation
        // term and cell height, negative with north up. height ignores the rotation terms, so the
        // raster must lie along the axes.
        GDALGetGeoTransform(dataset, m_transform);
        m_columns = GDALGetRasterXSize(dataset);
        m_rows = GDALGetRasterYSize(dataset);
        m_cells.resize(static_cast<size_t>(m_columns) * m_rows);
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, m_columns, m_rows, m_cells.data(), m_columns, m_rows, GDT_Float64,
                      0, 0),
            CE_None);
        GDALClose(dataset);
    }
    double height(double x, double y) const
    {
        // The origin is the corner of the first cell, and its centre lies half a cell further in,
        // hence the 0.5. With 90 m cells, a point 135 m east of the origin gives 135 / 90 - 0.5 =
        // 1, the centre of the second column.
        const double column = (x - m_transform[0]) / m_transform[1] - 0.5;
        const double row = (y - m_transform[3]) / m_transform[5] - 0.5;
        // floor and not a plain cast: -0.3 must become -1 and be turned away below, while a cast
        // would make it 0.
        const int c = static_cast<int>(std::floor(column));
        const int r = static_cast<int>(std::floor(row));
        // The cells to the right and below are needed too, so the last centre itself is already
        // outside: with 4 columns, column 3.0 gives c + 1 = 4 and NAN.
        if (c < 0 || r < 0 || c + 1 >= m_columns || r + 1 >= m_rows)
            return NAN;
        const double u = column - c;
        const double v = row - r;
        auto at = [this](int cc, int rr) { return m_cells[static_cast<size_t>(rr) * m_columns + cc]; };
        return (1 - v) * ((1 - u) * at(c, r) + u * at(c + 1, r)) + v * ((1 - u) * at(c, r + 1) + u * at(c + 1, r + 1));
    }
    // Corners of the cell centres' extent.
    double minX() const { return m_transform[0] + m_transform[1]; }
    // The four bounds lie one whole cell inside the raster's edge, which is half a cell inside the
    // outermost centres, so height finds all its neighbours there. Ten columns of 90 m from 0 give
    // 90 to 810, where the raster runs to 900.
    double maxX() const { return m_transform[0] + m_transform[1] * (m_columns - 1); }
    double maxY() const { return m_transform[3] + m_transform[5]; }
    double minY() const { return m_transform[3] + m_transform[5] * (m_rows - 1); }

private:
    double m_transform[6] = {0, 1, 0, 0, 0, -1};
    int m_columns = 0;
    int m_rows = 0;
    std::vector<double> m_cells;
};

// The axis of the minimum-area rectangle of a ring, in degrees modulo 90:
// the rectangle lies along one edge of the convex hull.
double pointReliefBoxAxis(const std::vector<std::pair<double, double>>& ring)
{
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLinearRing);
    for (const auto& point : ring)
        OGR_G_AddPoint_2D(line, point.first, point.second);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, line);
    // The hull is a new geometry that must be destroyed here, while shell is only a reference into
    // it. The ring was handed over to polygon and goes with it. Points that all lie on one line
    // give a hull without rings, so shell stays null and the result is NAN.
    OGRGeometryH hull = OGR_G_ConvexHull(polygon);
    OGRGeometryH shell = hull != nullptr && OGR_G_GetGeometryCount(hull) > 0 ? OGR_G_GetGeometryRef(hull, 0) : nullptr;
    double best = 1e300;
    double axis = NAN;
    for (int i = 0; shell != nullptr && i + 1 < OGR_G_GetPointCount(shell); ++i) {
        const double angle = std::atan2(OGR_G_GetY(shell, i + 1) - OGR_G_GetY(shell, i),
            OGR_G_GetX(shell, i + 1) - OGR_G_GetX(shell, i));
        // The smallest and largest coordinates of the hull along the edge and across it. Their
        // differences are the sides of the box that lies on this edge.
        double range[4] = {1e300, -1e300, 1e300, -1e300};
        for (int k = 0; k < OGR_G_GetPointCount(shell); ++k) {
            const double along = OGR_G_GetX(shell, k) * std::cos(angle) + OGR_G_GetY(shell, k) * std::sin(angle);
            const double across = -OGR_G_GetX(shell, k) * std::sin(angle) + OGR_G_GetY(shell, k) * std::cos(angle);
            range[0] = std::min(range[0], along);
            range[1] = std::max(range[1], along);
            range[2] = std::min(range[2], across);
            range[3] = std::max(range[3], across);
        }
        const double area = (range[1] - range[0]) * (range[3] - range[2]);
        if (area < best) {
            best = area;
            // Turning a box by 90 degrees gives the same axes, so the angle is folded into 0 to
            // 90. The inner fmod can be negative, which the added 90 mends: -30 becomes 60, and
            // 135 becomes 45.
            axis = std::fmod(std::fmod(angle * 180.0 / M_PI, 90.0) + 90.0, 90.0);
        }
    }
    if (hull != nullptr)
        OGR_G_DestroyGeometry(hull);
    OGR_G_DestroyGeometry(polygon);
    return axis;
}

// Two angles apart, modulo 90 degrees.
double pointReliefAxisGap(double a, double b)
{
    // The gap runs round the end of the range: 89.8 and 0.1 differ by 89.7, but their axes are
    // only 0.3 apart.
    const double gap = std::fmod(std::fabs(a - b), 90.0);
    return std::min(gap, 90.0 - gap);
}

// Rounds to thousandths of a unit, so that coordinates read from different files can be compared
// exactly and kept in a set. A northing near 5220000 becomes about 5.2 billion, too large for a
// 32-bit integer.
std::pair<long long, long long> pointReliefKey(double x, double y)
{
    return {std::llround(x * 1000.0), std::llround(y * 1000.0)};
}

class PointReliefRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR);
        for (const char* layer : {"buildings", "roads"}) {
            command(std::string(VEL_OGR2OGR) + " -lco ENCODING=UTF-8 " + kPointReliefWindow + "'" + path("data/")
                + layer + ".shp' '" + shared + "/liechtenstein/" + layer + ".shp'");
        }
        // Made from the copied buildings and not from the shared layer, so the centroids cover the
        // same window. The copy must therefore exist first.
        command(std::string(VEL_OGR2OGR) + " -lco ENCODING=UTF-8 -dialect sqlite -sql "
            + "\"SELECT ST_Centroid(geometry) AS geometry, osm_id FROM buildings\" '" + path("data/points.shp")
            + "' '" + path("data/buildings.shp") + "'");
        command(std::string(VEL_GDALWARP) + " -q -t_srs EPSG:32632 -tr " + kPointReliefCell + " " + kPointReliefCell
            + " -r bilinear -s_srs EPSG:4326 '" + shared + "/dem/srtm1.tif' '" + path("data/dem.tif") + "'");
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/points.shp")) && exists(path("data/roads.shp"))
            && exists(path("data/dem.tif"));
        // Returning here lets the test be skipped. Going on without the DEM would record a failure
        // in the constructor of PointReliefDem.
        if (!m_ready)
            return;
        // Straight lines across the DEM, each in a direction of its own.
        const PointReliefDem dem(path("data/dem.tif"));
        const double cx = (dem.minX() + dem.maxX()) / 2;
        const double cy = (dem.minY() + dem.maxY()) / 2;
        // A line starts at most 0.3 of reach from the centre and is 0.6 long, so it stays within
        // 0.9 * 0.4 = 0.36 of the shorter side. Both ends thus lie on the DEM, where height is not
        // NAN.
        const double reach = std::min(dem.maxX() - dem.minX(), dem.maxY() - dem.minY()) * 0.4;
        std::string csv = "WKT,ID\n";
        for (int i = 0; i < 24; ++i) {
            // Steps of 15 degrees go once round the circle, so lines i and i + 12 point in
            // opposite directions and the input is not all downhill by design. The 0.1 radians
            // keep the lines off the axes.
            const double angle = i * M_PI / 12 + 0.1;
            const double ox = cx + reach * 0.3 * std::cos(i * 1.7);
            const double oy = cy + reach * 0.3 * std::sin(i * 1.7);
            csv += "\"LINESTRING (" + std::to_string(ox) + " " + std::to_string(oy) + ", "
                + std::to_string(ox + reach * 0.6 * std::cos(angle)) + " " + std::to_string(oy + reach * 0.6 * std::sin(angle))
                + ")\"," + std::to_string(i) + "\n";
        }
        writeFile(path("data/lines.csv"), csv);
        // The CSV names no coordinate system, so -a_srs assigns that of the DEM without moving the
        // points.
        command(std::string(VEL_OGR2OGR) + " -a_srs EPSG:32632 -nlt LINESTRING '" + path("data/lines.shp") + "' '"
            + path("data/lines.csv") + "'");
        m_ready = exists(path("data/lines.shp"));
    }

    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        command(std::string(VEL_OGRINFO) + " -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(PointReliefRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared layers, the DEM or GDAL's programs are missing";
    // Not zero because of the failures at the end of the list. Finding all three causes in the log
    // shows that a failed mission does not stop the next.
    EXPECT_NE(runMissions(kPointReliefMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* note : {"等高线提取：", "等高线VIP点：", "等高线特征点：", "线高程方向：", "房屋点角度：", "格网点选取：",
             "点缓冲选取："})
        EXPECT_NE(log.find(std::string(note) + "任务执行成功!"), std::string::npos) << note << "\n" << log;
    for (const char* cause : {"no_such_dem.tif", "RepairMode 7", "data/buildings.shp/houses"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));
    for (const char* layer : {"contours", "vip", "feature", "downhill", "houses", "grid", "buffered"}) {
        const auto written = sql(std::string("out/") + layer + ".shp",
            std::string("SELECT count(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad FROM ") + layer);
        // at would throw if the query gave no number, for instance when the file is missing, so
        // the column is asserted first.
        ASSERT_EQ(written.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        EXPECT_GT(written.at("n"), 0) << layer;
        EXPECT_EQ(written.at("bad"), 0) << layer;
    }

    // 208 and 188 write contours of the input, each with its own height.
    std::set<std::pair<double, std::vector<std::pair<long long, long long>>>> contours;
    for (const PointReliefFeature& contour : pointReliefRead(path("out/contours.shp"), "height")) {
        std::vector<std::pair<long long, long long>> keys;
        for (const auto& point : contour.points)
            keys.push_back(pointReliefKey(point.first, point.second));
        // Height and points together make the key, in their order. A contour that was cut,
        // reversed or given another height is thus not found again and counts as foreign.
        contours.insert({contour.number, keys});
    }
    for (const char* layer : {"out/vip.shp", "out/feature.shp"}) {
        const std::vector<PointReliefFeature> written = pointReliefRead(path(layer), "height");
        EXPECT_LT(written.size(), contours.size()) << layer;
        size_t foreign = 0;
        for (const PointReliefFeature& contour : written) {
            std::vector<std::pair<long long, long long>> keys;
            for (const auto& point : contour.points)
                keys.push_back(pointReliefKey(point.first, point.second));
            foreign += contours.count({contour.number, keys}) == 0 ? 1 : 0;
        }
        EXPECT_EQ(foreign, 0u) << layer;
    }

    // 218: every line now runs downhill, none lost, and some were turned.
    const PointReliefDem dem(path("data/dem.tif"));
    const std::vector<PointReliefFeature> before = pointReliefRead(path("data/lines.shp"), nullptr);
    const std::vector<PointReliefFeature> after = pointReliefRead(path("out/downhill.shp"), nullptr);
    // Lines are compared by position, so the output must keep the order and the number of the
    // input.
    ASSERT_EQ(after.size(), before.size());
    size_t turned = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_GE(after[i].points.size(), 2u);
        const auto& start = after[i].points.front();
        const auto& end = after[i].points.back();
        // The operator's own interpolation may differ from this one's by a
        // little on a nearly level line.
        EXPECT_GE(dem.height(start.first, start.second), dem.height(end.first, end.second) - 1.0) << i;
        turned += start != before[i].points.front() ? 1 : 0;
    }
    EXPECT_GT(turned, 0u);

    // 233: one point per building carrying the axis of its minimum
    // rectangle, counter-clockwise from east as the mission asks.
    const std::vector<PointReliefFeature> buildings = pointReliefRead(path("data/buildings.shp"), nullptr);
    const std::vector<PointReliefFeature> houses = pointReliefRead(path("out/houses.shp"), "ANGLE");
    ASSERT_EQ(houses.size(), buildings.size());
    // Counts the houses off by more than half a degree, or whose outline yields no axis. The limit
    // below is in whole numbers: 250 houses allow 2, since 3 * 100 exceeds 250, and fewer than 100
    // allow none.
    size_t off = 0;
    for (size_t i = 0; i < houses.size(); ++i) {
        const double axis = pointReliefBoxAxis(buildings[i].points);
        if (std::isnan(axis) || pointReliefAxisGap(axis, houses[i].number) > 0.5)
            ++off;
    }
    // A building with holes or several parts, or one whose boxes along two
    // hull edges are nearly equal, may lie along another axis than the
    // outer ring's smallest box: one in a hundred at most.
    EXPECT_LE(off * 100, houses.size()) << off << " of " << houses.size();

    // 181 and 185 keep some of the building centroids and invent none.
    std::set<std::pair<long long, long long>> centroids;
    for (const PointReliefFeature& point : pointReliefRead(path("data/points.shp"), nullptr))
        centroids.insert(pointReliefKey(point.points.front().first, point.points.front().second));
    for (const char* layer : {"out/grid.shp", "out/buffered.shp"}) {
        const std::vector<PointReliefFeature> kept = pointReliefRead(path(layer), nullptr);
        // Centroids that fall on the same thousandth are one entry in the set, so the layer must
        // be smaller than the number of distinct places, not merely of features.
        EXPECT_LT(kept.size(), centroids.size()) << layer;
        size_t invented = 0;
        for (const PointReliefFeature& point : kept)
            invented += centroids.count(pointReliefKey(point.points.front().first, point.points.front().second)) == 0;
        EXPECT_EQ(invented, 0u) << layer;
    }
}

} // namespace
} // namespace MissionTest

#endif
