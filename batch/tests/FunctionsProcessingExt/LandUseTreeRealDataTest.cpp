// Mission 109 through the taskrunner program on a copy of the shared Czech
// cadastral parcels, merged by the level tree of their land-type codes
// (DruhPozemk) bundled beside the batch library: fewer polygons, every one
// valid, whose union covers exactly the parcels' area, set beside what the
// SQLite dialect of ogrinfo (GEOS) measures; a tree file that is no level
// tree and a missing result fail naming their cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the merge of every parcel takes too long: there the
// mission runs on the parcels that meet the south-west quarter of the layer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LAND_USE_TREE_SANITIZED 1
#endif
#endif
#ifdef VEL_LAND_USE_TREE_SANITIZED
const bool kLandUseTreeWindowOnly = true;
#else
const bool kLandUseTreeWindowOnly = false;
#endif

// The merge, then a tree file that is no level tree and a mission without
// its result layer.
const char kLandUseTreeMissions[] = R"(
  <Mission id="109" note="地块按类别合并：">
    <ParaIn>
      <FilePath note="srsDataStore">data/parcely</FilePath>
      <FilePath note="TreeFile">leveltrees/cadastre_cz.xml</FilePath>
      <Parameter>
        <MergeMode>5</MergeMode><Scale>10000</Scale><MergeAreaEpsilon value="10"/>
        <PropertyFieldName>DruhPozemk</PropertyFieldName>
        <MergeIDInfoFieldName>merged_ids</MergeIDInfoFieldName>
        <SrsIDInfoFieldName>source_id</SrsIDInfoFieldName>
      </Parameter>
    </ParaIn>
    <ParaOut><FilePath note="dstDataStore">out/parcely_merged</FilePath></ParaOut>
  </Mission>
  <Mission id="109" note="不是层次树：">
    <ParaIn>
      <FilePath note="srsDataStore">data/parcely</FilePath>
      <FilePath note="TreeFile">dataproviders.xml</FilePath>
      <Parameter><PropertyFieldName>DruhPozemk</PropertyFieldName></Parameter>
    </ParaIn>
    <ParaOut><FilePath note="dstDataStore">out/never_merged</FilePath></ParaOut>
  </Mission>
  <Mission id="109" note="没有结果图层：">
    <ParaIn>
      <FilePath note="srsDataStore">data/parcely</FilePath>
      <FilePath note="TreeFile">leveltrees/cadastre_cz.xml</FilePath>
    </ParaIn>
    <ParaOut><FilePath note="result">out/never_named</FilePath></ParaOut>
  </Mission>
)";

class LandUseTreeRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        m_ready = copyCzechParcels(kLandUseTreeWindowOnly);
    }

    bool m_ready = false;
};

TEST_F(LandUseTreeRealDataTest, ParcelsMergeIntoFewerValidPolygonsCoveringTheSameArea)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    const char* kMeasures = "SELECT COUNT(*) AS c, SUM(ST_IsValid(geometry)) AS valid, "
                            "ST_Area(ST_Union(geometry)) AS covered FROM ";
    const auto before = ogrSqlNumbers(path("data/parcely.shp"), std::string(kMeasures) + "parcely");
    EXPECT_NE(runMissions(kLandUseTreeMissions), 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    EXPECT_NE(log.find("地块按类别合并：任务执行成功!"), std::string::npos) << log;
    EXPECT_NE(log.find("失败原因：任务 109（不是层次树：）"), std::string::npos) << log;
    EXPECT_NE(log.find("this is no LevelTree File."), std::string::npos) << log;
    EXPECT_NE(log.find("失败原因：任务 109（没有结果图层：）"), std::string::npos) << log;
    EXPECT_NE(log.find("dstDataStore"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/never_merged.shp")));
    EXPECT_FALSE(exists(path("out/never_named.shp")));

    const auto after = ogrSqlNumbers(path("out/parcely_merged.shp"), std::string(kMeasures) + "parcely_merged");
    ASSERT_GT(after.at("c"), 0) << log;
    EXPECT_LT(after.at("c"), before.at("c"));
    EXPECT_EQ(after.at("valid"), after.at("c"));
    EXPECT_NEAR(after.at("covered"), before.at("covered"), 1e-6 * before.at("covered"));
    // Every result tells the parcels merged into it.
    const auto told = ogrSqlNumbers(path("out/parcely_merged.shp"),
        "SELECT COUNT(*) AS untold FROM parcely_merged WHERE merged_ids IS NULL OR merged_ids = ''");
    EXPECT_EQ(told.at("untold"), 0);
    EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -ro -so '" + path("out/parcely_merged.shp") + "' parcely_merged"),
        0);
}

} // namespace
} // namespace MissionTest

#endif
