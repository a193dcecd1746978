// The RefineOps road, arc and skeleton missions through the taskrunner
// program on copies of the Liechtenstein layers: what each writes, checked
// with GDAL's SQLite dialect, and a log that names each mission and each
// failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take long: there the missions run
// on the features that meet a 3 km square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_REFINE_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_REFINE_MISSION_SANITIZED
const bool kRefineMissionWindowOnly = true;
#else
const bool kRefineMissionWindowOnly = false;
#endif

const char kRefineMissions[] = R"(
  <Mission id="11" note="水域面选取：">
    <ParaIn><FilePath>data/landuse</FilePath><SQL>"natural" = 'water'</SQL></ParaIn>
    <ParaOut><FilePath>out/water.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="258" note="道路 stroke 构建：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <StrokeNameField>stroke</StrokeNameField><NameField>name</NameField><FuzzyTolerance>0.001</FuzzyTolerance>
        <IntersectionEpsilon>1e-9</IntersectionEpsilon><AngleEpsilon>45</AngleEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_strokes</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="288" note="并行道路共线合并：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads_twice</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>0.5</BufferDistance><AngleDiffEpsilon>10</AngleDiffEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_once</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="294" note="水域骨架线提取：">
    <ParaIn><Layers><FilePath>out/water</FilePath></Layers></ParaIn>
    <ParaOut><Layers><FilePath>out/water_skeleton</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="290" note="骨架线裁切修复：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>out/water_skeleton</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>out/water</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>0.5</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/water_clipped</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="291" note="用地面分支分割：">
    <ParaIn>
      <Layers note="PolygonDataStores"><FilePath>data/landuse</FilePath></Layers>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>1</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_branches</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="247" note="用地狭长部分提取：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><SplitWidthEpsilon>3</SplitWidthEpsilon><FuzzyTolerance>0.001</FuzzyTolerance>
        <IntersectionEpsilon>1e-9</IntersectionEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="WideDataStores"><FilePath>data/landuse_wide</FilePath></Layers>
      <Layers note="ThinDataStores"><FilePath>data/landuse_thin</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="292" note="道路网络层次选取：">
    <ParaIn>
      <Layers><FilePath select="true" selectRate="0.7">data/roads</FilePath></Layers>
      <Parameter>
        <NameIDField>name</NameIDField><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <BCField>BC</BCField><DCField>DC</DCField>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_hierarchy</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="292" note="道路网络复制：">
    <ParaIn><Layers><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/roads_copy</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="289" note="道路 stroke 选取：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <Parameter><Scale>10000</Scale><NameField>name</NameField><LinkStrokeEpsilon>15</LinkStrokeEpsilon></Parameter>
    </ParaIn>
    <ParaOut><FilePath>data/roads_stroke_selected</FilePath></ParaOut>
  </Mission>
  <Mission id="295" note="道路网眼密度选取：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <Parameter>
        <Scale>10000</Scale><NameField>name</NameField><TopoProcessType>319</TopoProcessType>
        <MeshDensity>0.02</MeshDensity>
      </Parameter>
    </ParaIn>
    <ParaOut><FilePath>data/roads_mesh_thinned</FilePath></ParaOut>
  </Mission>
  <Mission id="288" note="缺少源图层：">
    <ParaIn><Layers note="SrsDataStore"><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="258" note="连接模式错误：">
    <ParaIn><Layers note="SrsDataStores"><FilePath linkMode="abc">data/roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="294" note="输出目录无法创建：">
    <ParaIn><Layers><FilePath>out/water</FilePath></Layers></ParaIn>
    <ParaOut><Layers><FilePath>blocker/skeleton</FilePath></Layers></ParaOut>
  </Mission>
)";

class RoadArcSkeletonMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "landuse"}) {
            const std::string window = kRefineMissionWindowOnly ? " -spat 538000 5219500 541000 5222500" : "";
            command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/") + layer + ".shp' '"
                + VEL_SHARED_DATA_DIR + "/liechtenstein/" + layer + ".shp'");
        }
        // The roads beside a copy of themselves 3 m to the east.
        command("ogr2ogr -lco ENCODING=UTF-8 -nln roads_twice '" + path("data/roads_twice.shp") + "' '"
            + path("data/roads.shp") + "' && ogr2ogr -append -nln roads_twice -dialect sqlite -sql \"SELECT "
            "ST_Translate(geometry, 3, 0, 0) AS geometry, osm_id, name, highway FROM roads\" '"
            + path("data/roads_twice.shp") + "' '" + path("data/roads.shp") + "'");
        m_ready = exists(path("data/roads_twice.shp")) && exists(path("data/landuse.shp"));
    }

    // The numbers of a SQLite-dialect query over a shapefile or a folder.
    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(RoadArcSkeletonMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are missing";
    writeFile(path("blocker"), "a file where a folder should be");
    EXPECT_NE(runMissions(kRefineMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"水域面选取：任务执行成功!", "道路 stroke 构建：任务执行成功!", "并行道路共线合并：任务执行成功!",
             "水域骨架线提取：任务执行成功!", "骨架线裁切修复：任务执行成功!", "用地面分支分割：任务执行成功!",
             "用地狭长部分提取：任务执行成功!", "道路网络层次选取：任务执行成功!", "道路网络复制：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"缺少源图层：任务执行失败!", "SrsDataStores", "linkMode", "blocker/skeleton"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));
    for (const char* output : {"data/roads_strokes", "data/roads_once", "out/water_skeleton", "out/water_clipped",
             "out/landuse_branches", "data/landuse_wide", "data/landuse_thin", "data/roads_hierarchy",
             "data/roads_copy", "data/roads_stroke_selected", "data/roads_mesh_thinned"})
        EXPECT_EQ(command("ogrinfo -ro -so '" + path(output) + ".shp'"), 0) << output;

    const auto roads = sql("data/roads.shp", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length FROM roads");
    // Every arc of the strokes is a piece of a road, and the arcs run along
    // the roads once: the length of the three pairs of roads drawn on one
    // path counts once.
    const auto strokes = sql("data", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, "
                                    "count(DISTINCT stroke) AS strokes, "
                                    "SUM(osm_id NOT IN (SELECT osm_id FROM roads)) AS strangers FROM roads_strokes");
    EXPECT_GE(strokes.at("n"), roads.at("n"));
    EXPECT_LT(strokes.at("strokes"), strokes.at("n"));
    EXPECT_EQ(strokes.at("strangers"), 0);
    EXPECT_LE(strokes.at("length"), roads.at("length") * (1 + 1e-9));
    EXPECT_GE(strokes.at("length"), roads.at("length") * 0.999);
    // The hierarchy writes every road of the input once, the roads of
    // connected strokes with their degree; the copy holds the input
    // feature for feature.
    for (const char* layer : {"roads_hierarchy", "roads_copy"}) {
        const auto written = sql("data", std::string("SELECT count(*) AS n, SUM(osm_id NOT IN (SELECT osm_id FROM roads)) "
                                                     "AS strangers, SUM(ST_Length(geometry)) AS length FROM ") + layer);
        EXPECT_EQ(written.at("n"), roads.at("n")) << layer;
        EXPECT_EQ(written.at("strangers"), 0) << layer;
        EXPECT_NEAR(written.at("length"), roads.at("length"), 1e-9 * roads.at("length")) << layer;
    }
    EXPECT_GT(sql("data/roads_hierarchy.shp", "SELECT SUM(CAST(DC AS REAL) >= 1) AS n FROM roads_hierarchy").at("n"), 0);
    // The selections keep arcs of the input's roads and drop some: less
    // length than the input but most of it, every arc a piece of an input
    // road.
    for (const char* layer : {"roads_stroke_selected", "roads_mesh_thinned"}) {
        const auto kept = sql("data", std::string("SELECT SUM(ST_Length(geometry)) AS length, SUM(osm_id NOT IN "
                                                  "(SELECT osm_id FROM roads)) AS strangers FROM ") + layer);
        EXPECT_LT(kept.at("length"), roads.at("length")) << layer;
        EXPECT_GT(kept.at("length"), 0.5 * roads.at("length")) << layer;
        EXPECT_EQ(kept.at("strangers"), 0) << layer;
    }
    // Of a road and its copy 3 m away one is dropped where their arcs run
    // along each other: fewer roads than the two layers held, never fewer
    // than one layer, and every one a road of the input.
    const auto once = sql("data", "SELECT count(*) AS n, SUM(osm_id NOT IN (SELECT osm_id FROM roads)) AS strangers "
                                  "FROM roads_once");
    EXPECT_LT(once.at("n"), 2 * roads.at("n"));
    EXPECT_GE(once.at("n"), roads.at("n"));
    EXPECT_EQ(once.at("strangers"), 0);
    // The centre lines lie inside their water areas, the clipped ones within
    // the buffer distance of them.
    const auto skeleton = sql("out", "SELECT SUM(ST_Length(s.geometry)) AS length, "
                                     "SUM(ST_Length(ST_Intersection(s.geometry, ST_Buffer(w.u, 1e-6)))) AS inside "
                                     "FROM water_skeleton s, (SELECT ST_Union(geometry) AS u FROM water) w");
    EXPECT_GT(skeleton.at("length"), 0);
    EXPECT_NEAR(skeleton.at("inside"), skeleton.at("length"), 1e-9 * skeleton.at("length"));
    const auto clipped = sql("out", "SELECT SUM(ST_Length(c.geometry)) AS length, "
                                    "SUM(ST_Length(ST_Intersection(c.geometry, ST_Buffer(w.u, 5.000001)))) AS inside "
                                    "FROM water_clipped c, (SELECT ST_Union(geometry) AS u FROM water) w");
    EXPECT_GT(clipped.at("length"), 0);
    EXPECT_NEAR(clipped.at("inside"), clipped.at("length"), 1e-9 * clipped.at("length"));
    // The branches cover the land use as it was, in more, valid pieces.
    const auto landuse = sql("data/landuse.shp", "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area FROM landuse");
    const auto branches = sql("out/landuse_branches.shp", "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area, "
                                                         "SUM(NOT ST_IsValid(geometry)) AS bad FROM landuse_branches");
    EXPECT_GT(branches.at("n"), landuse.at("n"));
    EXPECT_NEAR(branches.at("area"), landuse.at("area"), 1e-6 * landuse.at("area"));
    EXPECT_EQ(branches.at("bad"), 0);
    // The wide and thin parts of each land-use polygon (known by its OSM
    // ids) together cover its area.
    const std::string key = "COALESCE(osm_id, '') || '/' || COALESCE(osm_way_id, '')";
    const auto parts = sql("data", "SELECT SUM(ABS(d) > 1e-6 * t) AS off, COUNT(*) AS n FROM (SELECT k, SUM(s) AS d, "
                                   "SUM(MAX(s, 0)) AS t FROM (SELECT " + key + " AS k, ST_Area(geometry) AS s FROM "
                                   "landuse UNION ALL SELECT " + key + ", -ST_Area(geometry) FROM landuse_wide UNION "
                                   "ALL SELECT " + key + ", -ST_Area(geometry) FROM landuse_thin) GROUP BY k)");
    EXPECT_EQ(parts.at("n"), landuse.at("n"));
    EXPECT_EQ(parts.at("off"), 0);
    const auto thin = sql("data/landuse_thin.shp", "SELECT count(*) AS n FROM landuse_thin");
    EXPECT_GT(thin.at("n"), 0);
}

} // namespace
} // namespace MissionTest
