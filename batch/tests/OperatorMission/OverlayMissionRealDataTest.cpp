// The OverlayOps missions through the taskrunner program on copies of the
// Liechtenstein layers: what each writes, checked with GDAL and GEOS, and a
// log that names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Geometries/Envelope.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take half a minute: there the
// missions run on the features that meet a 3 km square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_OVERLAY_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_OVERLAY_MISSION_SANITIZED
const bool kOverlayMissionWindowOnly = true;
#else
const bool kOverlayMissionWindowOnly = false;
#endif

const char kOverlayMissions[] = R"(
  <Mission id="192" note="土地利用按道路与水系镶嵌：">
    <ParaIn>
      <Layers note="SourceDataStore">
        <FilePath>data/landuse</FilePath>
        <FilePath mosaic="true">data/roads</FilePath>
        <FilePath mosaic="true">data/waterways</FilePath>
      </Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_mosaic</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="192" note="道路复制：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_copy</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="213" note="道路弧段打断：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <RedundancyVertexTolerance>1e-6</RedundancyVertexTolerance><ProcessMode>1</ProcessMode>
        <BreakLengthEpsilon>2</BreakLengthEpsilon><BreakAngleEpsilon>60</BreakAngleEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_split</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="243" note="土地利用迭代缓冲合并：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Parameter><BufferDistance>2</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_merged</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="244" note="建筑物空间关系调整：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>0.1</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/buildings_readjusted</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="213" note="缺少输入：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/no_such_roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="213" note="处理模式超出范围：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><ProcessMode>300</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="244" note="输出目录无法创建：">
    <ParaIn><Layers note="SrsDataStore"><FilePath>data/buildings</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/buildings</FilePath></Layers></ParaOut>
  </Mission>
)";

class OverlayMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "waterways", "landuse", "buildings"}) {
            if (kOverlayMissionWindowOnly) {
                command(std::string("ogr2ogr -lco ENCODING=UTF-8 -spat 538000 5219500 541000 5222500 '")
                    + path("data/") + layer + ".shp' '" + VEL_SHARED_DATA_DIR + "/liechtenstein/" + layer + ".shp'");
                continue;
            }
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer + ext;
                if (exists(from))
                    std::filesystem::copy_file(from, path("data/") + layer + ext);
            }
        }
        m_ready = exists(path("data/roads.shp")) && exists(path("data/buildings.shp"))
            && command("ogrinfo --version") == 0;
    }

    // The numbers of a SQLite-dialect query over one shapefile.
    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

const char kMeasures[] = "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, SUM(ST_Area(geometry)) AS area, "
                         "SUM(NOT ST_IsValid(geometry)) AS bad FROM ";

TEST_F(OverlayMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    writeFile(path("blocker"), "a file where a folder should be");
    const int status = runMissions(kOverlayMissions);
    EXPECT_NE(status, 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"土地利用按道路与水系镶嵌：任务执行成功!", "道路复制：任务执行成功!", "道路弧段打断：任务执行成功!",
             "土地利用迭代缓冲合并：任务执行成功!", "建筑物空间关系调整：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure names its mission and what stopped it.
    for (const char* cause : {"data/no_such_roads", "ProcessMode 300", "blocker/buildings"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    const auto roads = sql("data/roads.shp", kMeasures + std::string("roads"));
    const auto landuse = sql("data/landuse.shp", kMeasures + std::string("landuse"));
    const auto landuseUnion =
        sql("data/landuse.shp", "SELECT ST_Area(ST_Union(geometry)) AS area FROM landuse");
    // The copy holds every road as it was.
    const auto copy = sql("out/roads_copy.shp", kMeasures + std::string("roads_copy"));
    EXPECT_EQ(copy.at("n"), roads.at("n"));
    EXPECT_NEAR(copy.at("length"), roads.at("length"), 1e-9 * roads.at("length"));
    // The mosaic cuts the areas into more pieces of the same total area.
    const auto mosaic = sql("out/landuse_mosaic.shp", kMeasures + std::string("landuse_mosaic"));
    EXPECT_GT(mosaic.at("n"), landuse.at("n"));
    EXPECT_NEAR(mosaic.at("area"), landuse.at("area"), 1e-6 * landuse.at("area"));
    EXPECT_EQ(mosaic.at("bad"), 0);
    // The merge covers at least what the areas covered, with fewer polygons.
    const auto merged = sql("out/landuse_merged.shp", kMeasures + std::string("landuse_merged"));
    EXPECT_LT(merged.at("n"), landuse.at("n"));
    EXPECT_GE(merged.at("area"), landuseUnion.at("area") * (1 - 1e-9));
    EXPECT_EQ(merged.at("bad"), 0);
    const auto readjusted = sql("out/buildings_readjusted.shp", kMeasures + std::string("buildings_readjusted"));
    EXPECT_GT(readjusted.at("n"), 0);
    EXPECT_EQ(readjusted.at("bad"), 0);

    // The split keeps the length, and its pieces meet only at their ends.
    const auto split = sql("out/roads_split.shp", kMeasures + std::string("roads_split"));
    EXPECT_GT(split.at("n"), roads.at("n"));
    EXPECT_NEAR(split.at("length"), roads.at("length"), 1e-6 * roads.at("length"));
    std::vector<MissionGeometry> pieces = layerGeometries(path("out/roads_split.shp"));
    ASSERT_EQ(static_cast<double>(pieces.size()), split.at("n"));
    size_t crossing = 0;
    size_t shared = 0;
    forEachMeetingPair(pieces, [&](const Geometries::Geometry* first, const Geometries::Geometry* second) {
        // Interiors apart: no two pieces cross or run along each other. Two
        // pieces may be one arc twice, where two roads of the data run on
        // the same path (three pairs of them do).
        if (GeosBridge::GeometryAlgo::relatePattern(first, second, "F********") == 1)
            return;
        if (GeosBridge::GeometryAlgo::equals(first, second))
            ++shared;
        else
            ++crossing;
    });
    EXPECT_EQ(crossing, 0u);
    EXPECT_LE(shared, 10u);
}

} // namespace
} // namespace MissionTest
