// The field, symbol and topology shaping missions through the taskrunner
// program on copies of real data: the Liechtenstein buildings' fields and
// values changed in place, an emptied copy removed, random values and
// regrouped levels on the Czech parcels, the buildings' corners squared,
// the roads linked and sampled; what each writes checked with GDAL and
// GEOS, and a log that names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cmath>

namespace MissionTest {
namespace {

// Under the sanitizers the whole building layer takes too long to square:
// there the missions run on the buildings and roads of a window of Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_FIELD_SHAPE_SANITIZED 1
#endif
#endif
#ifdef VEL_FIELD_SHAPE_SANITIZED
const char kFieldShapeWindow[] = "-spat 536000 5211000 539000 5214000 ";
#else
const char kFieldShapeWindow[] = "";
#endif

const char kFieldShapeMissions[] = R"xml(
  <Mission id="102" note="建筑字段删除：">
    <Layers><FilePath>data/buildings_fields</FilePath></Layers>
    <InsertField fieldType="0" fieldSize="8">LEVEL</InsertField>
    <DeleteField>name,osm_id</DeleteField>
  </Mission>
  <Mission id="102" note="建筑字段插入：">
    <Layers><FilePath>data/buildings_fields</FilePath></Layers>
    <InsertField fieldType="0,2" fieldSize="8,12">LEVEL,NOTE</InsertField>
  </Mission>
  <Mission id="120" note="建筑类别映射：">
    <ParaIn>
      <FilePath>data/buildings_mapped</FilePath>
      <Parameter>
        <FieldName note="building">
          <AttributeValue old="house" new="dwelling"/>
          <AttributeValue old="yes" new="building"/>
          <AttributeValue old="yes" new="ignored"/>
        </FieldName>
      </Parameter>
    </ParaIn>
  </Mission>
  <Mission id="121" note="删除空图层：">
    <ParaIn><Layers><FilePath>data/roads_empty</FilePath><FilePath>data/roads_full</FilePath></Layers></ParaIn>
  </Mission>
  <Mission id="149" note="地块随机值：">
    <ParaIn>
      <FilePath>data/parcely</FilePath>
      <Parameter><MinValue>1</MinValue><MaxValue>10</MaxValue><RandomField>RANDV</RandomField></Parameter>
    </ParaIn>
  </Mission>
  <Mission id="149" note="缺少随机字段：">
    <ParaIn>
      <FilePath>data/parcely_kept</FilePath>
      <Parameter><MinValue>1</MinValue><MaxValue>10</MaxValue></Parameter>
    </ParaIn>
  </Mission>
  <Mission id="174" note="地块面积分级：">
    <ParaIn>
      <Layers><FilePath>data/parcely</FilePath></Layers>
      <Parameter><ChangeField>VymeraParc</ChangeField><SimplifyMethod>1</SimplifyMethod><NumberOfLevel>5</NumberOfLevel></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/parcely_levels</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="174" note="未知分级方法：">
    <ParaIn>
      <Layers><FilePath>data/parcely</FilePath></Layers>
      <Parameter><ChangeField>VymeraParc</ChangeField><SimplifyMethod>3</SimplifyMethod></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="159" note="建筑直角化：">
    <ParaIn>
      <Layers><FilePath>data/buildings</FilePath></Layers>
      <Parameter>
        <Scale>25000</Scale><DistanceEpsilon>0.2</DistanceEpsilon><AngleEpsilon>15</AngleEpsilon>
        <CollinearAngleEpsilon>10</CollinearAngleEpsilon>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>0.00001</IntersectionEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/buildings_squared</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="175" note="道路连接：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>0.00001</IntersectionEpsilon><Field>name,highway</Field></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_linked</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="154" note="道路采样点：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath sql="highway IN ('primary', 'secondary')">data/roads</FilePath></Layers>
      <Parameter><Scale>10000</Scale><SampleDistance>20</SampleDistance><DistanceEpsilon>0.1</DistanceEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/road_samples</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="154" note="缺少采样输出：">
    <ParaIn><Layers note="SrsDataStore"><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut/>
  </Mission>
)xml";

// The corners of every exterior ring whose angle lies within the band of
// degrees, and all corners.
struct FieldShapeCorners {
    size_t inBand = 0;
    size_t all = 0;
};

FieldShapeCorners fieldShapeCorners(const std::vector<MissionGeometry>& polygons, double low, double high)
{
    FieldShapeCorners corners;
    const double degrees = 180.0 / std::acos(-1.0);
    for (const MissionGeometry& geometry : polygons) {
        const auto* polygon = dynamic_cast<const Vel::Geometries::Polygon*>(geometry.get());
        if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
            continue;
        const Vel::Geometries::LinearRing& ring = *polygon->getExteriorRing();
        const size_t n = ring.getPointsCount();
        if (n < 4)
            continue;
        // The ring is closed: n - 1 distinct corners.
        for (size_t i = 0; i + 1 < n; ++i) {
            const auto& p = ring.getPoint(i);
            const auto& before = ring.getPoint(i == 0 ? n - 2 : i - 1);
            const auto& after = ring.getPoint(i + 1);
            const double ax = before.getX() - p.getX(), ay = before.getY() - p.getY();
            const double bx = after.getX() - p.getX(), by = after.getY() - p.getY();
            const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            ++corners.all;
            if (la == 0.0 || lb == 0.0)
                continue;
            const double angle = std::acos(std::max(-1.0, std::min(1.0, (ax * bx + ay * by) / (la * lb)))) * degrees;
            if (angle >= low && angle <= high)
                ++corners.inBand;
        }
    }
    return corners;
}

class FieldShapeRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string shared = VEL_SHARED_DATA_DIR;
        const std::string window = kFieldShapeWindow;
        for (const char* layer : {"buildings", "buildings_fields", "buildings_mapped"})
            command("ogr2ogr " + window + "-lco ENCODING=UTF-8 '" + path("data/") + layer + ".shp' '" + shared
                + "/liechtenstein/buildings.shp' -nln " + layer);
        for (const char* layer : {"roads", "roads_full"})
            command("ogr2ogr " + window + "-lco ENCODING=UTF-8 '" + path("data/") + layer + ".shp' '" + shared
                + "/liechtenstein/roads.shp' -nln " + layer);
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"highway = 'no such class'\" '" + path("data/roads_empty.shp")
            + "' '" + shared + "/liechtenstein/roads.shp' -nln roads_empty");
        copyShapefileSet(shared + "/cadastre-cz/parcely", path("data/parcely"));
        copyShapefileSet(shared + "/cadastre-cz/parcely", path("data/parcely_kept"));
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/roads_empty.shp"))
            && exists(path("data/parcely.shp")) && command("ogrinfo --version") == 0;
    }

    // The numbers of the first row of a SQLite-dialect query over a
    // shapefile or a folder of them.
    std::map<std::string, double> numbers(const std::string& source, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(FieldShapeRealDataTest, MissionsLeaveTheLayersAsAsked)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogrinfo are missing";
    const auto houses = numbers("data/buildings_mapped.shp",
        "SELECT SUM(building = 'house') AS house, SUM(building = 'yes') AS yes, COUNT(*) AS n FROM buildings_mapped");
    // Stretches where two roads run on top of each other are one arc of the
    // topology: the linked roads keep the length of the roads' union.
    const auto roads = numbers("data/roads.shp",
        "SELECT COUNT(*) AS n, ST_Length(ST_Union(geometry)) AS length FROM roads");
    const FieldShapeCorners before = fieldShapeCorners(layerGeometries(path("data/buildings.shp")), 170, 180);
    const auto kept = folderSnapshot("data");

    EXPECT_NE(runMissions(kFieldShapeMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"建筑字段删除：任务执行成功!", "建筑字段插入：任务执行成功!", "建筑类别映射：任务执行成功!",
             "删除空图层：任务执行成功!", "地块随机值：任务执行成功!", "地块面积分级：任务执行成功!", "建筑直角化：任务执行成功!",
             "道路连接：任务执行成功!", "道路采样点：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure names its mission and what stopped it; the failed
    // in-place run left its layer byte for byte.
    for (const char* cause : {"缺少随机字段：", "RandomField", "未知分级方法：", "请选择正确的方法!", "缺少采样输出：", "ParaOut"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const std::string file = path(std::string("data/parcely_kept") + ext);
        EXPECT_EQ(readFile(file), kept.at(file)) << ext;
    }
    EXPECT_FALSE(exists(path("out/never.shp")));

    // The field lists: deletion won over insertion, then two inserted.
    EXPECT_EQ(command("ogrinfo -ro -so '" + path("data/buildings_fields.shp") + "' buildings_fields"), 0);
    const std::string fields = readFile(path("command.out"));
    for (const char* field : {"osm_way_id: String", "building: String", "LEVEL: Integer (8.0)", "NOTE: String (12.0)"})
        EXPECT_NE(fields.find(field), std::string::npos) << field << "\n" << fields;
    for (const char* field : {"\nname:", "\nosm_id:"})
        EXPECT_EQ(fields.find(field), std::string::npos) << field << "\n" << fields;

    // The values mapped, the first new value of a repeated old one kept.
    const auto mapped = numbers("data/buildings_mapped.shp",
        "SELECT SUM(building = 'house') AS house, SUM(building = 'dwelling') AS dwelling, SUM(building = "
        "'building') AS b, SUM(building = 'ignored') AS ignored, COUNT(*) AS n FROM buildings_mapped");
    EXPECT_GT(houses.at("yes"), 0);
    EXPECT_EQ(mapped.at("house"), 0);
    EXPECT_EQ(mapped.at("dwelling"), houses.at("house"));
    EXPECT_EQ(mapped.at("b"), houses.at("yes"));
    EXPECT_EQ(mapped.at("ignored"), 0);
    EXPECT_EQ(mapped.at("n"), houses.at("n"));

    // The emptied copy removed, the filled one kept.
    EXPECT_FALSE(exists(path("data/roads_empty.shp")));
    EXPECT_FALSE(exists(path("data/roads_empty.dbf")));
    EXPECT_EQ(numbers("data/roads_full.shp", "SELECT COUNT(*) AS n FROM roads_full").at("n"), roads.at("n"));

    // Whole numbers from 1 to 9 in every parcel.
    const auto random = numbers("data/parcely.shp",
        "SELECT COUNT(*) AS n, SUM(CAST(RANDV AS INTEGER) BETWEEN 1 AND 9 AND CAST(CAST(RANDV AS INTEGER) AS TEXT) = "
        "RANDV) AS whole FROM parcely");
    EXPECT_EQ(random.at("n"), 644);
    EXPECT_EQ(random.at("whole"), random.at("n"));

    // The areas regrouped into at most five levels, every parcel written.
    const auto levels = numbers("out/parcely_levels.shp",
        "SELECT COUNT(DISTINCT VymeraParc) AS levels, COUNT(*) AS n FROM parcely_levels");
    EXPECT_GT(levels.at("levels"), 1);
    EXPECT_LE(levels.at("levels"), 5);
    EXPECT_EQ(levels.at("n"), 644);

    // The corners squared: every building written and valid, the short
    // runs along a side gone (fewer corners, far fewer nearly straight
    // ones).
    const auto squared = numbers("out/buildings_squared.shp",
        "SELECT COUNT(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad FROM buildings_squared");
    EXPECT_GE(squared.at("n"), houses.at("n"));
    EXPECT_EQ(squared.at("bad"), 0);
    const FieldShapeCorners after = fieldShapeCorners(layerGeometries(path("out/buildings_squared.shp")), 170, 180);
    EXPECT_LT(after.all, before.all);
    EXPECT_LT(after.inBand, before.inBand);

    // The roads linked: their length kept, overlaps once.
    const auto linked = numbers("out/roads_linked.shp",
        "SELECT COUNT(*) AS n, SUM(ST_Length(geometry)) AS length FROM roads_linked");
    EXPECT_GT(linked.at("n"), 0);
    EXPECT_NEAR(linked.at("length"), roads.at("length"), 1e-6);

    // Every sample on a primary or secondary road, within its epsilon of
    // 0.1 mm at 1:10000.
    const auto samples = numbers("data",
        "SELECT COUNT(*) AS n, MAX((SELECT MIN(ST_Distance(s.geometry, r.geometry)) FROM roads r WHERE r.highway IN "
        "('primary', 'secondary'))) AS far FROM road_samples s");
    EXPECT_GT(samples.at("n"), 0);
    EXPECT_LE(samples.at("far"), 1.0);

    for (const char* layer : {"out/parcely_levels", "out/buildings_squared", "out/roads_linked", "data/road_samples"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path(layer) + ".shp'"), 0) << layer;
    std::printf("real data: %g roads linked into %g lines, %g samples; building corners %zu before, %zu after, "
                "nearly straight %zu before, %zu after; %g parcel levels\n",
        roads.at("n"), linked.at("n"), samples.at("n"), before.all, after.all, before.inBand, after.inBand,
        levels.at("levels"));
}

} // namespace
} // namespace MissionTest
