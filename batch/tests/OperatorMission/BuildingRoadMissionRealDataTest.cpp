// The building, road-width, label-room and pattern missions through the
// taskrunner program on copies of the Liechtenstein buildings and roads:
// what each writes, checked with GDAL's SQLite dialect, and a log that
// names each mission and each failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take long: there the missions run
// on the features that meet a 2 km square of Vaduz and Schaan.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_BUILDING_ROAD_SANITIZED 1
#endif
#endif
#ifdef VEL_BUILDING_ROAD_SANITIZED
// The __has_feature checks sit in a nested #if because a preprocessor that lacks it cannot parse
// the call, even behind a false defined(). Such a compiler takes the other branch and runs on the
// whole layers.
const bool kBuildingRoadWindowOnly = true;
#else
const bool kBuildingRoadWindowOnly = false;
#endif

// Eight missions in one run: five that must succeed, then three that must fail. Ids 267, 268 and
// 285 occur twice, so the note is what tells their log lines apart; the test searches for each
// note followed directly by the outcome message. Changing a note or an output name here means
// changing the test below as well.
const char kBuildingRoadMissions[] = R"(
  <Mission id="267" note="道路宽度：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="BuildingDataStores"><FilePath>data/buildings</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><NameField>name</NameField><FlagField>width</FlagField>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <MaxBufferWidth>2</MaxBufferWidth><DensityThreshold>0.5</DensityThreshold>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_widths</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="268" note="建筑物道路切分：">
    <ParaIn>
      <Layers note="BuildingDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Layers note="RoadDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <LineWidth>4</LineWidth><CutLengthEpsilon>30</CutLengthEpsilon><CutLengthRatioEpsilon>0.5</CutLengthRatioEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/buildings_cut</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="285" note="点注记选取：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/centroids</FilePath></Layers>
      <Layers note="RestrictDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><XMinDistance>1</XMinDistance><YMinDistance>1</YMinDistance>
        <SymWidth>2</SymWidth><SymHeight>2</SymHeight><FontSize>2</FontSize><NameField>building</NameField>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/centroids_labelled</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="286" note="建筑物模式识别：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><FacingRatio>0.5</FacingRatio><AreaRatio>0.5</AreaRatio>
        <VisualDistance>2</VisualDistance><LOrientDiff>15</LOrientDiff><GOrientDiff>15</GOrientDiff>
        <CollinearAngleEpsilon>10</CollinearAngleEpsilon><MaxBufferWidth>10</MaxBufferWidth>
        <ClassifyField>pattern</ClassifyField><IdentifyField>group</IdentifyField>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/buildings_patterns</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="265" note="聚合轮廓：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/centroids</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>2</BufferDistance><ClassifyField>building</ClassifyField></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/centroid_outlines</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="267" note="缺少建筑物图层：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers>
      <Parameter><MaxBufferWidth>2</MaxBufferWidth></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="285" note="处理模式错误：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/centroids</FilePath></Layers>
      <Parameter><ProcessMode>300</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="268" note="输出目录无法创建：">
    <ParaIn>
      <Layers note="BuildingDataStore"><FilePath>data/buildings</FilePath></Layers>
      <Layers note="RoadDataStore"><FilePath>data/roads</FilePath></Layers>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/buildings_cut</FilePath></Layers></ParaOut>
  </Mission>
)";

// Prepares real layers with the GDAL command line tools and reads results back through SQL, so the
// checks do not rely on the code under test to read its own output.
class BuildingRoadMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        // The order is xmin ymin xmax ymax, and both differences are 2000. The option selects
        // features that touch the window and keeps them whole, so roads may reach beyond it.
        const std::string window = kBuildingRoadWindowOnly ? " -spat 537500 5213000 539500 5215000" : "";
        for (const char* layer : {"roads", "buildings"}) {
            // The exit status is not looked at here; a failed copy shows up in m_ready below. The
            // single quotes let paths hold spaces.
            command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/") + layer + ".shp' '"
                + VEL_SHARED_DATA_DIR + "/liechtenstein/" + layer + ".shp'");
        }
        // Needs data/buildings.shp from the loop above, whose file name is the table name in the
        // query. It makes one point per building and carries both ids, so points can be matched to
        // buildings later, and the building field, which missions 285 and 265 name in their
        // parameters. ST_Centroid is a SpatiaLite function, so GDAL has to be built with it.
        command("ogr2ogr -lco ENCODING=UTF-8 -nln centroids -dialect sqlite -sql \"SELECT ST_Centroid(geometry) AS "
                "geometry, osm_id, osm_way_id, building FROM buildings\" '"
            + path("data/centroids.shp") + "' '" + path("data/buildings.shp") + "'");
        // Buildings need no check of their own, since the centroids are made from them.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/centroids.shp"));
    }

    // The numbers of a SQLite-dialect query over a shapefile or a folder.
    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        // The query stands inside double quotes on the command line, so it may hold single quotes
        // but no double ones.
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        // The answer is read from command.out at once, before another command can replace it.
        // Callers look values up by column alias with at(), which throws on an unknown name, so
        // each value they use needs an alias in its query.
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Stays false unless both layers checked in SetUp exist; the test then skips instead of
    // failing.
    bool m_ready = false;
};

TEST_F(BuildingRoadMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are missing";
    // A regular file takes the name that the last mission wants as its output folder, so the
    // folder cannot be created. It has to be in place before the missions run.
    writeFile(path("blocker"), "a file where a folder should be");
    // One failed mission is enough for a nonzero exit code, even with five successes. The failing
    // ones come last but follow one another, so the run must also carry on after a failure.
    EXPECT_NE(runMissions(kBuildingRoadMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    // The notes already end in a full-width colon, and the rest of each line means "task executed
    // successfully".
    for (const char* line : {"道路宽度：任务执行成功!", "建筑物道路切分：任务执行成功!", "点注记选取：任务执行成功!",
             "建筑物模式识别：任务执行成功!", "聚合轮廓：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failure line is followed in the list by its cause: a missing layer's note, a bad
    // setting's name or the path that could not be made. They are searched for separately, so
    // their order in the log does not matter.
    for (const char* cause : {"缺少建筑物图层：任务执行失败!", "BuildingDataStores", "处理模式错误：任务执行失败!",
             "ProcessMode", "输出目录无法创建：任务执行失败!", "blocker/buildings_cut"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    // Two of the failing missions name this same output, so one check serves both.
    EXPECT_FALSE(exists(path("out/never.shp")));
    for (const char* output : {"roads_widths", "buildings_cut", "centroids_labelled", "buildings_patterns",
             "centroid_outlines"})
        EXPECT_EQ(command("ogrinfo -ro -so '" + path("out/") + output + ".shp'"), 0) << output;

    // The inputs beside the outputs, for the queries that join them.
    command("ogr2ogr -lco ENCODING=UTF-8 '" + path("out/roads_in.shp") + "' '" + path("data/roads.shp") + "'");
    // With the copies in out, the folder opens as one source with a table per shapefile, which
    // lets a query set roads_in against roads_widths. Both copies must be made before the first
    // query below.
    command("ogr2ogr -lco ENCODING=UTF-8 '" + path("out/buildings_in.shp") + "' '" + path("data/buildings.shp") + "'");
    // Every road is written as its arcs, each arc a piece of an input road
    // with a width that is never negative; where two roads run along each
    // other their shared stretch is one arc, so a little length may go.
    const auto roads = sql("out", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length FROM roads_in");
    // A comparison yields 1 or 0 in SQLite, so SUM counts the rows for which it holds. A missing
    // width makes the comparison NULL, which SUM ignores, hence the separate count of unset
    // widths. The CAST makes the comparison numeric even if the field is stored as text.
    const auto widths = sql("out", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, "
                                   "SUM(CAST(width AS REAL) < 0) AS negative, SUM(width IS NULL) AS unset, "
                                   "SUM(osm_id NOT IN (SELECT osm_id FROM roads_in)) AS strangers FROM roads_widths");
    EXPECT_GE(widths.at("n"), roads.at("n"));
    // The upper bound leaves room for rounding only, the lower one for shared stretches. For 100
    // km of roads the arcs may be 0.1 mm longer or 100 m shorter.
    EXPECT_LE(widths.at("length"), roads.at("length") * (1 + 1e-9));
    EXPECT_GE(widths.at("length"), roads.at("length") * 0.999);
    EXPECT_EQ(widths.at("unset"), 0);
    EXPECT_EQ(widths.at("negative"), 0);
    EXPECT_EQ(widths.at("strangers"), 0);
    // The pieces of every building cover its area, each valid.
    const std::string key = "COALESCE(osm_id, '') || '/' || COALESCE(osm_way_id, '')";
    // The centroids were made one per building, so this count also serves below as the input size
    // for the labels and outlines.
    const auto buildings = sql("out", "SELECT count(*) AS n FROM buildings_in");
    const auto cut = sql("out", "SELECT count(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad FROM buildings_cut");
    EXPECT_GE(cut.at("n"), buildings.at("n"));
    EXPECT_EQ(cut.at("bad"), 0);
    // Input areas count as positive and pieces as negative, so each building's sum d should be
    // near zero, judged against its input area t. A building of 100 cut into 60 and 40 gives d =
    // 0; losing the 40 leaves d = 40, far above the allowed 0.0001. Pieces with an unknown key
    // have t = 0, so their area counts as off. COALESCE keeps a missing id from turning the whole
    // key into NULL.
    const auto pieces = sql("out", "SELECT SUM(ABS(d) > 1e-6 * t) AS off, COUNT(*) AS n FROM (SELECT k, SUM(s) AS d, "
                                   "SUM(MAX(s, 0)) AS t FROM (SELECT " + key + " AS k, ST_Area(geometry) AS s FROM "
                                   "buildings_in UNION ALL SELECT " + key + ", -ST_Area(geometry) FROM buildings_cut) "
                                   "GROUP BY k)");
    EXPECT_EQ(pieces.at("off"), 0);
    // The selection holds no more than its input, each point once at most;
    // the patterns no more buildings than came in (a building standing in
    // two groups is written with each).
    const auto labelled = sql("out", "SELECT count(*) AS n, count(DISTINCT " + key + ") AS distinctly FROM "
                                     "centroids_labelled");
    // Without this, an empty result would pass the two checks that follow.
    EXPECT_GT(labelled.at("n"), 0);
    EXPECT_LE(labelled.at("n"), buildings.at("n"));
    // Equal counts mean that no key occurs twice.
    EXPECT_EQ(labelled.at("distinctly"), labelled.at("n"));
    const auto patterns = sql("out", "SELECT count(*) AS n, count(DISTINCT " + key + ") AS distinctly FROM "
                                     "buildings_patterns");
    EXPECT_GT(patterns.at("n"), 0);
    // Compares distinct buildings, not rows: one building in two groups gives two rows but counts
    // once here, so n itself may exceed the input.
    EXPECT_LE(patterns.at("distinctly"), buildings.at("n"));
    // The outlines are valid polygons, fewer than the points they gather.
    const auto outlines = sql("out", "SELECT count(*) AS n, SUM(NOT ST_IsValid(geometry)) AS bad, "
                                     "SUM(ST_Area(geometry) > 0) AS areas FROM centroid_outlines");
    EXPECT_GT(outlines.at("n"), 0);
    // Strictly fewer, so the points cannot simply have been given one outline each.
    EXPECT_LT(outlines.at("n"), buildings.at("n"));
    EXPECT_EQ(outlines.at("bad"), 0);
    // Each outline must have a positive area; a collapsed one would make this sum smaller than the
    // row count.
    EXPECT_EQ(outlines.at("areas"), outlines.at("n"));
}

} // namespace
} // namespace MissionTest
