// Missions 106, 122, 123 and 124 through the taskrunner program on copies
// of real data: the Czech cadastral parcels and the Liechtenstein land use
// sorted by the topology filter, the US counties simplified as one
// coverage at 1:1,000,000, and the land use merged and annexed; what each
// writes checked with GDAL and GEOS, and a log that names each mission and
// each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Geometries/Envelope.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>

namespace MissionTest {
namespace {

// Under the sanitizers the whole coverage of counties takes too long: there
// the simplification runs on the counties that meet a window of the
// Midwest (some 150 of them).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_EXT_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_EXT_MISSION_SANITIZED
const bool kExtMissionWindowOnly = true;
#else
const bool kExtMissionWindowOnly = false;
#endif

const char kExtMissions[] = R"(
  <Mission id="123" note="地块拓扑检查：">
    <ParaIn><Layers><FilePath>data/parcely</FilePath></Layers></ParaIn>
    <ParaOut>
      <Layers note="ValidDataStores"><FilePath>out/parcely_valid</FilePath></Layers>
      <Layers note="IntersectDataStores"><FilePath>out/parcely_intersect</FilePath></Layers>
      <Layers note="GapDataStores"><FilePath>out/parcely_gap</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="123" note="土地利用拓扑检查：">
    <ParaIn><Layers><FilePath>data/landuse</FilePath></Layers></ParaIn>
    <ParaOut>
      <Layers note="ValidDataStores"><FilePath>out/landuse_valid</FilePath></Layers>
      <Layers note="IntersectDataStores"><FilePath>out/landuse_intersect</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="106" note="县界拓扑化简：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/counties</FilePath></Layers>
      <Parameter>
        <Scale>1000000</Scale><TopologySimplifyType>3</TopologySimplifyType><SimplifyEpsilon>0.5</SimplifyEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/counties_simplified</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="122" note="土地利用收缩扩张合并：">
    <ParaIn>
      <Layers><FilePath>data/landuse</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDis>0.5</BufferDis></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_merged</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="124" note="土地利用归并：">
    <ParaIn>
      <Layers><FilePath split="true">data/landuse</FilePath></Layers>
      <Parameter><SplitAggregationSelection>landuse = 'grass' OR landuse = 'meadow'</SplitAggregationSelection></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_annexed</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="106" note="缺少输入：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/no_such_counties</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="135" note="连接方式超出范围：">
    <ParaIn>
      <Layers><FilePath note="overlay">data/landuse</FilePath><FilePath>data/parcely</FilePath></Layers>
      <Parameter><LinkArcStyle>259</LinkArcStyle></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
)";

class ExtMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string shared = VEL_SHARED_DATA_DIR;
        copyLayer(shared + "/cadastre-cz/parcely", "parcely");
        copyLayer(shared + "/liechtenstein/landuse", "landuse");
        // Six counties are invalid as published: repaired first, so that
        // every invalid output is the mission's.
        command(std::string("ogr2ogr -makevalid -lco ENCODING=UTF-8 ")
            + (kExtMissionWindowOnly ? "-spat 100000 1700000 500000 2100000 " : "") + "'" + path("data/counties.shp")
            + "' '" + shared + "/us-counties/counties.shp'");
        m_ready = exists(path("data/parcely.shp")) && exists(path("data/landuse.shp"))
            && exists(path("data/counties.shp")) && command("ogrinfo --version") == 0;
    }

    void copyLayer(const std::string& from, const std::string& layer)
    {
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            if (exists(from + ext))
                std::filesystem::copy_file(from + ext, path("data/") + layer + ext);
        }
    }

    // The numbers of a SQLite-dialect query over one shapefile.
    std::map<std::string, double> measures(const std::string& file, const std::string& layer)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT count(*) AS n, SUM(ST_Area(geometry)) AS area, "
                "SUM(ST_NPoints(geometry)) AS points, SUM(NOT ST_IsValid(geometry)) AS bad FROM "
            + layer + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(ExtMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogrinfo are missing";
    const auto parcels = measures("data/parcely.shp", "parcely");
    const auto landuse = measures("data/landuse.shp", "landuse");
    const auto counties = measures("data/counties.shp", "counties");
    ASSERT_EQ(counties.at("bad"), 0);
    const int status = runMissions(kExtMissions);
    EXPECT_NE(status, 0) << "two missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"地块拓扑检查：任务执行成功!", "土地利用拓扑检查：任务执行成功!", "县界拓扑化简：任务执行成功!",
             "土地利用收缩扩张合并：任务执行成功!", "土地利用归并：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure names its mission and what stopped it.
    for (const char* cause : {"data/no_such_counties", "LinkArcStyle 259"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // The parcels share their boundaries exactly: nearly all are valid
    // faces, nearly none overlap or leave a gap.
    const auto valid = measures("out/parcely_valid.shp", "parcely_valid");
    EXPECT_GE(valid.at("n"), 0.98 * parcels.at("n"));
    EXPECT_LE(valid.at("n"), parcels.at("n"));
    EXPECT_EQ(valid.at("bad"), 0);
    EXPECT_LE(measures("out/parcely_intersect.shp", "parcely_intersect").at("n"), 0.01 * parcels.at("n"));
    EXPECT_LE(measures("out/parcely_gap.shp", "parcely_gap").at("n"), 0.01 * parcels.at("n"));
    // The land use of OpenStreetMap overlaps in places.
    EXPECT_GT(measures("out/landuse_intersect.shp", "landuse_intersect").at("n"), 0);
    EXPECT_LT(measures("out/landuse_valid.shp", "landuse_valid").at("n"), landuse.at("n"));

    // The coverage simplified: fewer vertices, every county valid, no two
    // overlapping, the area kept within 0.5 % (the counties do not overlap,
    // so their sum is the union's area).
    const auto simplified = measures("out/counties_simplified.shp", "counties_simplified");
    EXPECT_LT(simplified.at("points"), counties.at("points"));
    EXPECT_EQ(simplified.at("bad"), 0);
    EXPECT_NEAR(simplified.at("area"), counties.at("area"), 0.005 * counties.at("area"));
    EXPECT_EQ(overlappingPolygonPairs(layerGeometries(path("out/counties_simplified.shp"))), 0u);

    // Merged and annexed: fewer polygons, all valid.
    for (const char* layer : {"landuse_merged", "landuse_annexed"}) {
        const auto merged = measures(std::string("out/") + layer + ".shp", layer);
        EXPECT_GT(merged.at("n"), 0) << layer;
        EXPECT_LT(merged.at("n"), landuse.at("n")) << layer;
        EXPECT_EQ(merged.at("bad"), 0) << layer;
    }
    for (const char* layer : {"parcely_valid", "landuse_valid", "counties_simplified", "landuse_merged", "landuse_annexed"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path("out/") + layer + ".shp'"), 0) << layer;
}

} // namespace
} // namespace MissionTest
