// Missions 112, 115, 116, 129, 131, 133, 139, 142, 153, 162 and 163 through
// the taskrunner program on copies of the Liechtenstein layers: roads
// written once each with their stroke numbers, rivers and roads rebuilt
// whole, short dangling roads taken out, two sheets joined at their edge,
// land use smoothed without new overlaps, lines smoothed and copied with
// their counts, water areas drawn as double lines and closed again into
// valid polygons; what each writes checked with GDAL and GEOS, and a log
// that names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the runs keep to a window by the Rhine north-west of
// Vaduz, with its ponds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_REFINE_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_REFINE_MISSION_SANITIZED
const char kRefineMissionWindow[] = "-spat 537500 5220000 541500 5224000 ";
#else
const char kRefineMissionWindow[] = "";
#endif

const char kRefineMissions[] = R"(
  <Mission id="116" note="道路笔画连接：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <Parameter>
        <Scale>25000</Scale><ElevField>STROKE</ElevField><IsRestuctEntity>true</IsRestuctEntity>
        <NameField>name</NameField><AngleEpsilon>45</AngleEpsilon><SimplifyEpsilon>0.2</SimplifyEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/roads_stroked</FilePath><StrokeFilePath>out/road_strokes</StrokeFilePath></ParaOut>
  </Mission>
  <Mission id="115" note="道路网规范化：">
    <ParaIn>
      <SrcFilePath>data/roads</SrcFilePath>
      <Layers note="RistrictLine"><FilePath>data/waterways</FilePath></Layers>
      <Parameter><DistanceEpsilon>5</DistanceEpsilon></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/roads_normalised</FilePath></ParaOut>
  </Mission>
  <Mission id="112" note="河流规范化：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><MinDistanceEpsilon>5</MinDistanceEpsilon><LinkArcStyle>7</LinkArcStyle></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/waterways_normalised</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/waterways_unjoined</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="129" note="土地利用拓扑平滑：">
    <ParaIn>
      <Layers><FilePath>data/landuse</FilePath></Layers>
      <Parameter><SmoothEpsilon>3</SmoothEpsilon><Tension>0.5</Tension></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_smooth</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="139" note="道路线平滑：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><SmoothRate>3</SmoothRate><Tension>0.5</Tension></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_smooth</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="142" note="道路跳绘：">
    <ParaIn>
      <Layers><FilePath>data/roads_vaduz</FilePath><FilePath note="restrict" width="1">data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><SymbolLen>2</SymbolLen><DistanceEpsilon>5</DistanceEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_jump</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="142" note="水系复制：">
    <ParaIn><Layers><FilePath>data/waterways</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/waterways_copy</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="11" note="水域选取：">
    <ParaIn><FilePath>data/landuse</FilePath><SQL>"natural" = 'water'</SQL></ParaIn>
    <ParaOut><FilePath>out/water.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="163" note="水域双线：">
    <ParaIn><Layers><FilePath>out/water</FilePath></Layers><Parameter><MaxWidth>100</MaxWidth></Parameter></ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/water_banks</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/water_unpaired</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="162" note="双线构面：">
    <ParaIn>
      <Layers><FilePath>out/water_banks</FilePath></Layers>
      <Parameter><DistanceEpsilon>100</DistanceEpsilon><AngleEpsilon>30</AngleEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/water_closed</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="162" note="河岸构面：">
    <ParaIn>
      <Layers><FilePath>data/waterways_banks</FilePath></Layers>
      <Parameter><DistanceEpsilon>20</DistanceEpsilon><AngleEpsilon>30</AngleEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/waterways_closed</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="131" note="悬挂弧段剔除：">
    <ParaIn>
      <Layers><FilePath select="true">data/roads</FilePath></Layers>
      <Parameter>
        <ProcessType>8</ProcessType>
        <ProcessTypeEpsilon use="true"><Dangle><LengthEpsilon>30</LengthEpsilon></Dangle></ProcessTypeEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_classified</FilePath></Layers>
      <Layers note="RemoveArcDataStore"><FilePath>out/roads_dangles</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="133" note="图幅接边：">
    <ParaIn>
      <Layers>
        <FilePath>data/roads_sheets</FilePath><FilePath note="MatchEdge">data/sheet_edge</FilePath>
      </Layers>
      <Parameter><MatchEdgeBuffer>5</MatchEdgeBuffer></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_matched</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="116" note="缺少结果图层：">
    <ParaIn><FilePath>data/roads</FilePath></ParaIn>
    <ParaOut><StrokeFilePath>out/never</StrokeFilePath></ParaOut>
  </Mission>
  <Mission id="153" note="条件未选中：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath sql="landuse = 'no such use'">data/landuse</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="WideDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="112" note="负距离：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><MinDistanceEpsilon>-5</MinDistanceEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
)";

class RefineMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        bool copied = command("ogrinfo --version") == 0;
        for (const char* layer : {"roads", "waterways", "landuse"}) {
            copied = copied
                && command(std::string("ogr2ogr -lco ENCODING=UTF-8 ") + kRefineMissionWindow + "'"
                       + path(std::string("data/") + layer + ".shp") + "' '" + shared + layer + ".shp'")
                    == 0;
        }
        // Jump lines take seconds over every road: drawn over the roads of
        // Vaduz.
        copied = copied
            && command("ogr2ogr -spat 539000 5218000 543000 5222000 -lco ENCODING=UTF-8 '" + path("data/roads_vaduz.shp")
                       + "' '" + path("data/roads.shp") + "'")
                == 0;
        // The roads cut into two sheets at the easting 540000, and the
        // sheets' edge.
        copied = copied
            && command("ogr2ogr -dialect SQLite -sql \"SELECT osm_id, 'west' AS sheet, ST_Intersection(geometry, "
                       "BuildMbr(530000, 5200000, 540000, 5240000)) AS geometry FROM roads WHERE ST_Intersects(geometry, "
                       "BuildMbr(530000, 5200000, 540000, 5240000)) UNION ALL SELECT osm_id, 'east' AS sheet, "
                       "ST_Intersection(geometry, BuildMbr(540000, 5200000, 550000, 5240000)) AS geometry FROM roads "
                       "WHERE ST_Intersects(geometry, BuildMbr(540000, 5200000, 550000, 5240000))\" -nln roads_sheets "
                       "-nlt LINESTRING -explodecollections -lco ENCODING=UTF-8 '"
                       + path("data/roads_sheets.shp") + "' '" + path("data/roads.shp") + "'")
                    == 0
            && command("ogr2ogr -dialect SQLite -sql \"SELECT 'edge' AS name, MakeLine(MakePoint(540000, 5200000), "
                       "MakePoint(540000, 5240000)) AS geometry FROM roads LIMIT 1\" -nln sheet_edge -nlt LINESTRING "
                       "-a_srs EPSG:32632 -lco ENCODING=UTF-8 '"
                       + path("data/sheet_edge.shp") + "' '" + path("data/roads.shp") + "'")
                == 0;
        // The waterways drawn in outline, their banks 16 m apart.
        copied = copied
            && command("ogr2ogr -dialect SQLite -sql \"SELECT * FROM (SELECT osm_id, 'left' AS bank, "
                       "ST_OffsetCurve(geometry, 8) AS geometry FROM waterways UNION ALL SELECT osm_id, 'right' AS bank, "
                       "ST_OffsetCurve(geometry, -8) AS geometry FROM waterways) WHERE geometry IS NOT NULL AND NOT "
                       "ST_IsEmpty(geometry)\" -nln waterways_banks -nlt LINESTRING -lco ENCODING=UTF-8 '"
                       + path("data/waterways_banks.shp") + "' '" + path("data/waterways.shp") + "'")
                == 0;
        m_ready = copied;
    }

    // The numbers of a SQLite-dialect query over one shapefile.
    std::map<std::string, double> refineMeasures(const std::string& layer, const std::string& where = "1")
    {
        const std::string file = layer.rfind("data/", 0) == 0 ? layer : "out/" + layer;
        const std::string name = file.substr(file.find('/') + 1);
        command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT count(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad, "
                "SUM(CASE WHEN "
            + where + " THEN 1 ELSE 0 END) AS kept FROM " + name + "\" '" + path(file + ".shp") + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(RefineMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogrinfo are missing";
    const double roads = refineMeasures("data/roads").at("n");
    const double waterways = refineMeasures("data/waterways").at("n");
    const size_t landuseOverlaps = overlappingPolygonPairs(layerGeometries(path("data/landuse.shp")));
    ASSERT_GT(roads, 0);
    EXPECT_NE(runMissions(kRefineMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"道路笔画连接：任务执行成功!", "道路网规范化：任务执行成功!", "河流规范化：任务执行成功!",
             "土地利用拓扑平滑：任务执行成功!", "道路线平滑：任务执行成功!", "道路跳绘：任务执行成功!", "水系复制：任务执行成功!",
             "水域双线：任务执行成功!", "双线构面：任务执行成功!", "河岸构面：任务执行成功!", "悬挂弧段剔除：任务执行成功!",
             "图幅接边：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure names its mission and what stopped it.
    for (const char* cause : {"缺少结果图层", "ParaOut/Layers（FilePath）", "条件未选中", "landuse = 'no such use'", "负距离",
             "MinDistanceEpsilon"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // Every road once, each with its stroke number.
    const auto stroked = refineMeasures("roads_stroked", "STROKE IS NOT NULL AND STROKE <> ''");
    EXPECT_EQ(stroked.at("n"), roads);
    EXPECT_EQ(stroked.at("kept"), roads);
    EXPECT_GT(refineMeasures("road_strokes").at("n"), 0);
    // Rebuilt whole: every road and every river in a result or error layer.
    EXPECT_EQ(refineMeasures("roads_normalised").at("n"), roads);
    EXPECT_EQ(refineMeasures("waterways_normalised").at("n") + refineMeasures("waterways_unjoined").at("n"), waterways);
    // Smoothed along shared arcs: no overlap the land use did not have.
    const auto smooth = refineMeasures("landuse_smooth");
    EXPECT_GT(smooth.at("n"), 0);
    EXPECT_LE(overlappingPolygonPairs(layerGeometries(path("out/landuse_smooth.shp"))), landuseOverlaps);
    // Short dangles taken out of the roads and written apart.
    EXPECT_GT(refineMeasures("roads_dangles").at("n"), 0);
    EXPECT_LT(refineMeasures("roads_classified").at("n"), roads);
    // The sheets rebuilt, every piece once.
    EXPECT_EQ(refineMeasures("roads_matched").at("n"), refineMeasures("data/roads_sheets").at("n"));
    // Counts kept.
    EXPECT_EQ(refineMeasures("roads_smooth").at("n"), roads);
    EXPECT_EQ(refineMeasures("waterways_copy").at("n"), waterways);
    EXPECT_GE(refineMeasures("roads_jump").at("n"), refineMeasures("data/roads_vaduz").at("n"));
    // Double lines from the water areas, each area paired or told apart;
    // the banks of the water areas meet at their ends and close no pair
    // of their own, the waterways' banks close into rivers; all valid
    // (an empty layer has none invalid).
    for (const char* layer : {"water_banks", "water_closed", "waterways_closed", "landuse_smooth", "roads_stroked"})
        EXPECT_LE(refineMeasures(layer).at("bad"), 0) << layer;
    EXPECT_EQ(refineMeasures("water_banks").at("n") + refineMeasures("water_unpaired").at("n"),
        refineMeasures("water").at("n"));
    EXPECT_GT(refineMeasures("water_banks").at("n"), 0);
    EXPECT_GT(refineMeasures("waterways_closed").at("n"), 0);
    for (const char* layer : {"roads_stroked", "road_strokes", "roads_normalised", "waterways_normalised", "landuse_smooth",
             "roads_smooth", "roads_jump", "waterways_copy", "water_banks", "water_closed", "waterways_closed",
             "roads_classified", "roads_dangles", "roads_matched"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path("out/") + layer + ".shp'"), 0) << layer;
}

} // namespace
} // namespace MissionTest
