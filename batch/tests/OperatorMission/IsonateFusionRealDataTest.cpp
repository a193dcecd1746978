// Missions 260, 261, 262 and 282 through the taskrunner program on copies
// of the Liechtenstein layers: what each writes, checked with GDAL, and a
// log that names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take twenty seconds: there the
// missions run on the features that meet a 3 km square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ISONATE_FUSION_SANITIZED 1
#endif
#endif
#ifdef VEL_ISONATE_FUSION_SANITIZED
// Runs seven missions as one batch, four that must succeed and three that must fail, then judges
// them by the exit status, the batch log and SQL queries over the written shapefiles. SetUp brings
// the source layers into the data folder, whole or cut down to a window, and derives two more from
// them. It leaves m_ready false when a layer or ogrinfo is missing, and the test then skips. The
// checks compare counts, keys and lengths between input and output, so they hold for both sizes of
// data.
const bool kIsonateFusionWindowOnly = true;
#else
// A compiler without __has_feature comes here even with a sanitizer switched on, and then runs on
// the whole layers.
const bool kIsonateFusionWindowOnly = false;
#endif

// No mission reads what another writes, so each result depends on the data folder alone. The notes
// open the log lines the test looks for, so a changed note must be changed there too. The last
// three are the failures: no SrsDataStore, a FilterMethod of 300, and an output below a path that
// is a plain file.
const char kIsonateFusionMissions[] = R"(
  <Mission id="262" note="孤立土地利用提取：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Layers note="RefDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><BufferDistance>1</BufferDistance><FilterArea>1</FilterArea><FilterMethod>2</FilterMethod>
        <RefFilterLength>1</RefFilterLength><RefFilterMethod>2</RefFilterMethod>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/landuse_isolated</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="282" note="道路按水系缓冲裁剪：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/waterways</FilePath></Layers>
      <Layers note="FusionDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>2</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_outside</FilePath></Layers>
      <Layers note="DstIntersectDataStores"><FilePath>out/roads_inside</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="260" note="道路按土地利用分割：">
    <ParaIn>
      <Layers>
        <FilePath note="SrsLine">data/roads</FilePath>
        <FilePath note="SrsPolygon">data/landuse</FilePath>
      </Layers>
      <Parameter><Scale>10000</Scale><MinLength>2</MinLength><MaxLength>20</MaxLength></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/roads_split</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="261" note="土地利用风格一致性：">
    <ParaIn>
      <FilePath note="PolygonLayer">data/landuse</FilePath>
      <FilePath note="LineLayer">data/roads</FilePath>
      <FilePath note="PointLayer">data/springs</FilePath>
      <FilePath note="RelatePolygonLayer">data/landuse_copy</FilePath>
    </ParaIn>
    <ParaOut>
      <FilePath note="ResPolygonLayer">out/landuse_consistent</FilePath>
      <FilePath note="ResLineLayer">out/roads_consistent</FilePath>
      <FilePath note="ResPointLayer">out/springs_consistent</FilePath>
    </ParaOut>
  </Mission>
  <Mission id="262" note="缺少源图层：">
    <ParaIn>
      <Layers note="RefDataStore"><FilePath>data/roads</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="262" note="比较方式超出范围：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Parameter><FilterMethod>300</FilterMethod></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="282" note="输出目录无法创建：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/waterways</FilePath></Layers>
      <Layers note="FusionDataStore"><FilePath>data/roads</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/roads</FilePath></Layers></ParaOut>
  </Mission>
)";

class IsonateFusionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the data folder is made below its path.
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "waterways", "landuse"}) {
            const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer;
            // The window spans 541000 - 538000 = 3000 in x and 5222500 - 5219500 = 3000 in y. The
            // -spat option selects features without clipping them, so those on the edge stay whole
            // and reach beyond the square.
            if (kIsonateFusionWindowOnly)
                command("ogr2ogr -lco ENCODING=UTF-8 -spat 538000 5219500 541000 5222500 '" + path("data/") + layer
                    + ".shp' '" + from + ".shp'");
            else
                copyShapefileSet(from, path("data/") + layer);
        }
        // The results of the copies above are not looked at, so missing files show up here.
        // Waterways is covered later, through the springs layer made from it.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/landuse.shp"))
            && command("ogrinfo --version") == 0;
        if (!m_ready)
            return;
        // The residential points: the ends of the waterways, points of their own layer.
        command("ogr2ogr -lco ENCODING=UTF-8 -dialect sqlite -sql \"SELECT name, ST_StartPoint(geometry) AS geometry "
                "FROM waterways\" -nln springs -nlt POINT '"
            + path("data/springs.shp") + "' '" + path("data/waterways.shp") + "'");
        // Mission 261 takes a second polygon layer, so the same land use is given under another
        // path.
        copyShapefileSet(path("data/landuse"), path("data/landuse_copy"));
        // Stays false if the query could not make the points, for instance in a GDAL without the
        // spatial SQL functions.
        m_ready = exists(path("data/springs.shp"));
    }

    // The numbers of a SQLite-dialect query over one shapefile.
    std::map<std::string, double> sql(const std::string& file, const std::string& query)
    {
        // The query stands between double quotes in the shell, so it may use single quotes but no
        // double ones. The exit status is not checked: a failed query leaves its column out of the
        // map, and at() then throws, which fails the test.
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(IsonateFusionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    // Written before the run: a plain file of this name keeps a folder blocker from being created
    // for blocker/roads.
    writeFile(path("blocker"), "a file where a folder should be");
    const int status = runMissions(kIsonateFusionMissions);
    // One status stands for the whole batch, so it is nonzero although four missions succeed.
    EXPECT_NE(status, 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    // The failures come last, so the lines of the second and third also show that the batch goes
    // on after a failed mission.
    for (const char* line : {"孤立土地利用提取：任务执行成功!", "道路按水系缓冲裁剪：任务执行成功!", "道路按土地利用分割：任务执行成功!",
             "土地利用风格一致性：任务执行成功!", "缺少源图层：任务执行失败!", "比较方式超出范围：任务执行失败!",
             "输出目录无法创建：任务执行失败!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure names what stopped it.
    for (const char* cause : {"SrsDataStore", "FilterMethod", "blocker/roads"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    // Both refused 262 missions name this output.
    EXPECT_FALSE(exists(path("out/never.shp")));

    // Every isolated area is one of the land use, written once.
    const char kKeys[] = "SELECT count(*) AS n, count(DISTINCT coalesce(osm_id, '') || '/' || coalesce(osm_way_id, '')) "
                         "AS distinct_n FROM ";
    // The coalesce is needed because in SQL joining NULL to text gives NULL, and count(DISTINCT)
    // skips NULL. An area with only osm_way_id 12 thus counts as "/12" instead of dropping out and
    // making distinct_n smaller than n.
    const auto landuse = sql("data/landuse.shp", kKeys + std::string("landuse"));
    const auto isolated = sql("out/landuse_isolated.shp", kKeys + std::string("landuse_isolated"));
    EXPECT_GT(isolated.at("n"), 0);
    // Together with the check above this rules out both an empty result and a plain copy of the
    // input.
    EXPECT_LT(isolated.at("n"), landuse.at("n"));
    EXPECT_EQ(isolated.at("distinct_n"), isolated.at("n"));
    // The SQLite dialect can read a second file as 'path'.layer. NULL never equals NULL, so both
    // sides need coalesce here as well.
    const auto found = sql("out/landuse_isolated.shp",
        "SELECT count(*) AS found FROM landuse_isolated i WHERE EXISTS (SELECT 1 FROM '" + path("data/landuse.shp")
            + "'.landuse l WHERE coalesce(l.osm_id, '') = coalesce(i.osm_id, '') AND coalesce(l.osm_way_id, '') = "
              "coalesce(i.osm_way_id, ''))");
    EXPECT_EQ(found.at("found"), isolated.at("n"));

    // The roads cut by the waterways' buffers: pieces inside and outside,
    // those inside no longer than the roads.
    const char kLength[] = "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length FROM ";
    const auto roads = sql("data/roads.shp", kLength + std::string("roads"));
    const auto inside = sql("out/roads_inside.shp", kLength + std::string("roads_inside"));
    const auto outside = sql("out/roads_outside.shp", kLength + std::string("roads_outside"));
    EXPECT_GT(inside.at("n"), 0);
    EXPECT_GT(outside.at("n"), 0);
    // Strictly less, since some road must remain outside the buffers.
    EXPECT_LT(inside.at("length"), roads.at("length"));

    // Every road reaches the split layer, the long ones through several
    // areas in more pieces.
    const auto split = sql("out/roads_split.shp", "SELECT count(*) AS n, count(DISTINCT osm_id) AS roads FROM roads_split");
    const auto roadIds = sql("data/roads.shp", "SELECT count(DISTINCT osm_id) AS roads FROM roads");
    // A road cut into three adds two to the feature count and nothing to the distinct osm_id
    // count. More features with equally many ids therefore means that roads were split and none
    // was lost.
    EXPECT_GT(split.at("n"), roads.at("n"));
    EXPECT_EQ(split.at("roads"), roadIds.at("roads"));

    // Each of the three residential results opens and holds features.
    for (const char* layer : {"landuse_consistent", "roads_consistent", "springs_consistent"}) {
        // The layer in a shapefile is named after the file, so one name serves for both path and
        // table.
        const auto written = sql(std::string("out/") + layer + ".shp", "SELECT count(*) AS n FROM " + std::string(layer));
        EXPECT_GT(written.at("n"), 0) << layer;
    }
    // Counted after the whole batch, so the failed missions must leave no marker file either.
    EXPECT_EQ(markerFileCount(dir_), 0u);
}

} // namespace
} // namespace MissionTest
