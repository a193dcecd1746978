// The block, building merge and neck missions through the taskrunner
// program on copies of the Liechtenstein roads and buildings: the blocks
// valid and free of overlaps under GEOS, the merged buildings and the
// buildings without their necks valid, the necks and what is left of the
// buildings adding up to the buildings, and a missing Parameter failing by
// name.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <GeosBridge/GeometryAlgo.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take long: there the missions run
// on the features that meet a 2 km square of Vaduz and Schaan.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_BLOCK_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_BLOCK_MISSION_SANITIZED
const bool kBlockMissionWindowOnly = true;
#else
const bool kBlockMissionWindowOnly = false;
#endif

const char kBlockMissions[] = R"(
  <Mission id="68" note="街区构建：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <FilePath note="BuildingLayer">data/buildings</FilePath>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionTolerance>1e-9</IntersectionTolerance></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/blocks</FilePath></ParaOut>
  </Mission>
  <Mission id="681" note="道路街区：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><MinArea>2000</MinArea></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/road_blocks</FilePath></ParaOut>
  </Mission>
  <Mission id="64" note="建筑物层次合并：">
    <ParaIn>
      <FilePath note="srsDataStore">data/buildings</FilePath>
      <Parameter><DstField>members</DstField><MergeThreshold>3</MergeThreshold></Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/buildings_merged</FilePath></ParaOut>
  </Mission>
  <Mission id="82" note="建筑物狭窄部分处理：">
    <ParaIn>
      <FilePath>data/buildings</FilePath>
      <Parameter>
        <DensityThreshold>1</DensityThreshold><DensityScale>-1</DensityScale>
        <AverageLengthThreshold>3</AverageLengthThreshold><SingleHeightThreshold>3</SingleHeightThreshold>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <FilePath note="dstDataStore">out/buildings_necked</FilePath>
      <FilePath note="neckDataStore">out/necks</FilePath>
    </ParaOut>
  </Mission>
  <Mission id="82" note="缺少参数：">
    <ParaIn><FilePath>data/buildings</FilePath></ParaIn>
    <ParaOut><FilePath note="dstDataStore">out/never</FilePath></ParaOut>
  </Mission>
)";

class BlockMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string window = kBlockMissionWindowOnly ? " -spat 537500 5213000 539500 5215000" : "";
        for (const char* layer : {"roads", "buildings"}) {
            command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/") + layer + ".shp' '"
                + VEL_SHARED_DATA_DIR + "/liechtenstein/" + layer + ".shp'");
        }
        m_ready = exists(path("data/roads.shp")) && exists(path("data/buildings.shp"));
    }

    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        return ogrSqlNumbers(path(source), query);
    }

    // How many of the polygons GEOS finds invalid.
    static size_t invalidPolygons(const std::vector<MissionGeometry>& polygons)
    {
        size_t invalid = 0;
        for (const MissionGeometry& polygon : polygons)
            invalid += GeosBridge::GeometryAlgo::isValid(polygon.get()) == 1 ? 0 : 1;
        return invalid;
    }

    bool m_ready = false;
};

TEST_F(BlockMissionRealDataTest, BlocksAndBuildingsAreSoundPolygons)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are missing";
    EXPECT_NE(runMissions(kBlockMissions), 0) << "one mission fails";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"街区构建：任务执行成功!", "道路街区：任务执行成功!", "建筑物层次合并：任务执行成功!",
             "建筑物狭窄部分处理：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* cause : {"缺少参数：任务执行失败!", "ParaIn/Parameter"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));
    for (const char* output : {"blocks", "road_blocks", "buildings_merged", "buildings_necked", "necks"})
        EXPECT_EQ(command("ogrinfo -ro -so '" + path("out/") + output + ".shp'"), 0) << output;

    // The blocks are faces of one planar network: each valid, none
    // overlapping another; the small ones left out of the second run.
    for (const char* blocks : {"out/blocks.shp", "out/road_blocks.shp"}) {
        const std::vector<MissionGeometry> polygons = layerGeometries(path(blocks));
        EXPECT_GT(polygons.size(), kBlockMissionWindowOnly ? 10u : 500u) << blocks;
        EXPECT_EQ(invalidPolygons(polygons), 0u) << blocks;
        EXPECT_EQ(overlappingPolygonPairs(polygons), 0u) << blocks;
    }
    const auto small = sql("out/road_blocks.shp", "SELECT SUM(ST_Area(geometry) < 2000) AS small FROM road_blocks");
    EXPECT_EQ(small.at("small"), 0);

    // Merging only joins buildings: fewer features, each valid, covering
    // at least the buildings' area.
    command("ogr2ogr -lco ENCODING=UTF-8 '" + path("out/buildings_in.shp") + "' '" + path("data/buildings.shp") + "'");
    const auto buildings = sql("out", "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area FROM buildings_in");
    const auto merged = sql("out", "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area, SUM(NOT ST_IsValid(geometry)) "
                                   "AS bad FROM buildings_merged");
    EXPECT_LT(merged.at("n"), buildings.at("n"));
    EXPECT_GE(merged.at("area"), buildings.at("area") * (1 - 1e-9));
    EXPECT_EQ(merged.at("bad"), 0);
    // Every building is written once without its necks, and the necks with
    // what is left add up to it.
    const auto necked = sql("out", "SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area, SUM(NOT ST_IsValid(geometry)) "
                                   "AS bad FROM buildings_necked");
    const auto necks = sql("out", "SELECT SUM(ST_Area(geometry)) AS area FROM necks");
    EXPECT_EQ(necked.at("n"), buildings.at("n"));
    EXPECT_EQ(necked.at("bad"), 0);
    EXPECT_NEAR(necked.at("area") + (necks.count("area") != 0 ? std::max(necks.at("area"), 0.0) : 0.0),
        buildings.at("area"), buildings.at("area") * 1e-9);
}

} // namespace
} // namespace MissionTest

#endif
