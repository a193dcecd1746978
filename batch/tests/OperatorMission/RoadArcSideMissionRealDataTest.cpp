// The line simplification, arc end, stroke group and auxiliary road
// missions (263, 264, 266, 284) through the taskrunner program on copies of
// the Liechtenstein roads and land use: what each writes, checked with
// GDAL's SQLite dialect, and a log that names each mission and each
// failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take long: there the missions run
// on the features that meet a 2 km square of Vaduz and Schaan.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ROAD_ARC_SIDE_SANITIZED 1
#endif
#endif
#ifdef VEL_ROAD_ARC_SIDE_SANITIZED
// A constant rather than a macro test at the point of use, so both the windowed and the
// whole-layer command are compiled in every build.
const bool kRoadArcSideWindowOnly = true;
#else
// A compiler without __has_feature also ends up here, even with a sanitizer on, and then runs the
// whole layers.
const bool kRoadArcSideWindowOnly = false;
#endif

// Four missions that must succeed, then four that must fail, each for a different cause. Lengths
// are map millimetres at Scale: at 10000 one is 10 m, so SimplifyEpsilon 0.5 means 5 m and
// InterValDis 3 means 30 m. ProcessMode 300 does not fit the unsigned char the setting is held in.
// ProcessMode 9 needs one output per input, and here two inputs meet one output. The notes are
// searched for in the log, so a changed note must be changed in the test too.
const char kRoadArcSideMissions[] = R"(
  <Mission id="263" note="参考面线化简：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>data/landuse</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <SimplifyEpsilon>0.5</SimplifyEpsilon><SimplifyMode>1</SimplifyMode>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_simplified</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="264" note="弧段端点调整：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>data/landuse</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><DistanceEpsilon>0.5</DistanceEpsilon><ExtendEpsilon>0.5</ExtendEpsilon>
        <ProcessMode>14</ProcessMode><TopoProcessType>63</TopoProcessType>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/roads_ends</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="266" note="平行线划分组：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>data/landuse</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><NameField>name</NameField><InterValDis>3</InterValDis>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_strokes</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="284" note="辅路识别：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <Scale>10000</Scale><NameField>name</NameField><InterValDis>3</InterValDis>
        <FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon>
        <Semantics><FieldName>highway</FieldName>
          <PriorityFieldValue>motorway,trunk,primary,secondary,tertiary,residential,service</PriorityFieldValue></Semantics>
        <CodePair><MainCode>primary,secondary</MainCode><AuxiCode>service,service</AuxiCode></CodePair>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_auxiliary</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="264" note="处理模式错误：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Parameter><ProcessMode>300</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="264" note="整体模式输出不足：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>data/landuse</FilePath></Layers>
      <Parameter><ProcessMode>9</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="284" note="缺少输出：">
    <ParaIn><Layers note="SrsDataStores"><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut/>
  </Mission>
  <Mission id="266" note="输出目录无法创建：">
    <ParaIn><Layers note="LineDataStores"><FilePath>data/roads</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/roads_strokes</FilePath></Layers></ParaOut>
  </Mission>
)";

class RoadArcSideMissionRealDataTest : public MissionFixture {
protected:
    // Missing data or tools do not fail here; m_ready records the result and the test decides what
    // to do.
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        // The values are xmin ymin xmax ymax, 2000 m each way. -spat selects features without
        // cutting them, so roads crossing the edge keep their whole length. The leading space
        // separates the option from the one before it.
        const std::string window = kRoadArcSideWindowOnly ? " -spat 537500 5213000 539500 5215000" : "";
        for (const char* layer : {"roads", "landuse"}) {
            // ogr2ogr takes the destination before the source. The missions work on these copies,
            // so the shared layers are only read.
            command("ogr2ogr -lco ENCODING=UTF-8" + window + " '" + path("data/") + layer + ".shp' '"
                + VEL_SHARED_DATA_DIR + "/liechtenstein/" + layer + ".shp'");
        }
        m_ready = exists(path("data/roads.shp")) && exists(path("data/landuse.shp"));
    }

    // The numbers of a SQLite-dialect query over a shapefile or a folder.
    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        // Opening a folder makes each shapefile in it a table, which is what lets a query join two
        // layers. The query stands inside double quotes in the shell command, so it must not
        // contain any itself.
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        // The test reads columns with at(), which throws on a missing name, so a column that did
        // not arrive fails the test instead of counting as 0.
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(RoadArcSideMissionRealDataTest, MissionsWriteTheRoadsTheyRead)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are missing";
    // This must exist before the run: a plain file at this path keeps the last mission from
    // creating its output folder there.
    writeFile(path("blocker"), "a file where a folder should be");
    // The exit status only tells that something failed. The log checks below tell which missions
    // did, and that the batch went on after each failure.
    EXPECT_NE(runMissions(kRoadArcSideMissions), 0) << "four missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"参考面线化简：任务执行成功!", "弧段端点调整：任务执行成功!", "平行线划分组：任务执行成功!",
             "辅路识别：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Each failing mission's line is followed by the word its cause must name: a parameter, a
    // layer note, a section or a path.
    for (const char* cause : {"处理模式错误：任务执行失败!", "ProcessMode", "整体模式输出不足：任务执行失败!",
             "DstDataStore", "缺少输出：任务执行失败!", "ParaOut", "输出目录无法创建：任务执行失败!",
             "blocker/roads_strokes"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    // Both 264 missions with a bad mode name this output, so one check covers the two.
    EXPECT_FALSE(exists(path("out/never.shp")));
    for (const char* output : {"roads_simplified", "roads_ends", "roads_strokes", "roads_auxiliary"})
        EXPECT_EQ(command("ogrinfo -ro -so '" + path("out/") + output + ".shp'"), 0) << output;

    // The roads beside the outputs, for the queries that join them.
    command("ogr2ogr -lco ENCODING=UTF-8 '" + path("out/roads_in.shp") + "' '" + path("data/roads.shp") + "'");
    // Conditions are 0 or 1 in SQLite, so their SUM counts the rows where they hold. Two roads
    // written as three arcs give n 3 and distinctly 2. The strangers column reads roads_in, so
    // these queries must open the folder and not a single shapefile.
    const std::string measures = "count(*) AS n, count(DISTINCT osm_id) AS distinctly, SUM(ST_Length(geometry)) AS "
                                 "length, SUM(ST_NPoints(geometry)) AS vertices, SUM(NOT ST_IsValid(geometry)) AS bad, "
                                 "SUM(osm_id NOT IN (SELECT osm_id FROM roads_in)) AS strangers";
    const auto roads = sql("out", "SELECT " + measures + " FROM roads_in");
    // With no roads, upper bounds such as the one on the adjusted ends would hold for empty
    // outputs, so the test stops here.
    ASSERT_GT(roads.at("n"), 0);
    for (const char* output : {"roads_simplified", "roads_ends", "roads_strokes", "roads_auxiliary"}) {
        SCOPED_TRACE(output);
        const auto written = sql("out", "SELECT " + measures + " FROM " + output);
        EXPECT_EQ(written.at("bad"), 0);
        EXPECT_EQ(written.at("strangers"), 0);
        // The 1% band leaves room for corners cut, ends moved and shared stretches written once:
        // 100 km of roads may come back as 99 to 101 km.
        EXPECT_GE(written.at("length"), roads.at("length") * 0.99);
        EXPECT_LE(written.at("length"), roads.at("length") * 1.01);
    }
    // Simplified, every road is there once, with fewer vertices.
    const auto simplified = sql("out", "SELECT " + measures + " FROM roads_simplified");
    EXPECT_EQ(simplified.at("n"), roads.at("n"));
    // An equal n alone would let one road be lost and another written twice; the distinct count
    // rules that out.
    EXPECT_EQ(simplified.at("distinctly"), roads.at("n"));
    EXPECT_LT(simplified.at("vertices"), roads.at("vertices"));
    // Ends adjusted, no road is written twice.
    const auto ends = sql("out", "SELECT " + measures + " FROM roads_ends");
    EXPECT_EQ(ends.at("distinctly"), ends.at("n"));
    // A road may drop out here, but the length band above limits how much can be lost.
    EXPECT_LE(ends.at("n"), roads.at("n"));
    // Grouped and recognised roads are written as their arcs, where two
    // roads share a stretch as one arc: nearly every road is there.
    for (const char* output : {"roads_strokes", "roads_auxiliary"}) {
        const auto arcs = sql("out", std::string("SELECT ") + measures + " FROM " + output);
        // A road split into several arcs repeats its osm_id, so there may be more rows than roads.
        EXPECT_GE(arcs.at("n"), roads.at("n")) << output;
        // An arc shared by two roads carries one osm_id, so the other id can vanish: of 1000 roads
        // at least 990 must remain.
        EXPECT_GE(arcs.at("distinctly"), roads.at("n") * 0.99) << output;
    }
    // Recognition reads the topology and never edits it.
    const auto auxiliary = sql("out", "SELECT " + measures + " FROM roads_auxiliary");
    // The tolerance covers only rounding in the sums, 1 mm in 1000 km. Shared stretches may make
    // the total shorter, and the 1% band above gives the lower limit.
    EXPECT_LE(auxiliary.at("length"), roads.at("length") * (1 + 1e-9));
}

} // namespace
} // namespace MissionTest
