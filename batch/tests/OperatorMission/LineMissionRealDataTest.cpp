// The river, line and skeleton-line missions through the taskrunner program
// on copies of the Liechtenstein waterways, roads and land use: what each
// writes, checked with GDAL, and a log that names each mission and each
// failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take too long: there the missions
// run on the features that meet a 4 by 6 km window around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LINE_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_LINE_MISSION_SANITIZED
// Makes SetUp cut the layers down with ogr2ogr instead of copying them. The checks compare each
// output with the input that was really laid down, so they hold for either size.
const bool kLineWindowOnly = true;
#else
// A compiler without __has_feature lands here too, sanitized or not, unless
// VEL_LINE_MISSION_SANITIZED is defined on its command line.
const bool kLineWindowOnly = false;
#endif

// The order matters: 11 writes out/water, 294 draws out/water_skeleton from it, and 206, 211 and
// 212 read those two. The last three missions must fail: 182 has no line layers, 221 gives three
// lengths for two widths, and 217 wants its output below a plain file. Distances under a Scale are
// map millimetres, so the BufferDistance of 0.5 at 10000 is 0.5 * 10000 / 1000 = 5 ground units;
// 187 has no Scale and its length is in ground units already.
const char kLineMissions[] = R"(
  <Mission id="217" note="河流源头检查：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><NameField>name</NameField></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/waterways_checked</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="221" note="河流冗余与渐变宽度：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><RiverStandardLength>5</RiverStandardLength><NameField>name</NameField>
        <RiverLengthLevel><RiverLength>100,300</RiverLength><ToWidth>0.3,0.5</ToWidth></RiverLengthLevel></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/waterways_graded</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="235" note="孤立河流识别：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><Scale>10000</Scale><NameField>name</NameField><LengthEpsilon>2</LengthEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/waterways_isolated</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="182" note="道路方向参考土地利用：">
    <ParaIn>
      <Layers note="LineDataStore"><FilePath>data/roads</FilePath></Layers>
      <Layers note="PolygonDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Parameter><Scale>10000</Scale><BufferDistance>0.5</BufferDistance></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_turned</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="187" note="道路角度修正：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><AngleReference>90</AngleReference><AngleEpsilon>10</AngleEpsilon><LengthEpsilon>2</LengthEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_revised</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="11" note="水域面选取：">
    <ParaIn><FilePath>data/landuse</FilePath><SQL>"natural" = 'water'</SQL></ParaIn>
    <ParaOut><FilePath>out/water.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="294" note="水域骨架线提取：">
    <ParaIn>
      <Layers><FilePath>out/water</FilePath></Layers>
      <Parameter><TShapeLength>20</TShapeLength><CrossLength>20</CrossLength></Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>out/water_skeleton</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="206" note="骨架线修复：">
    <ParaIn>
      <Layers note="LineDataStores"><FilePath>out/water_skeleton</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>out/water</FilePath></Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><BranchLength>15</BranchLength></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/skeleton_repaired</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="211" note="骨架线采样：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>out/water_skeleton</FilePath></Layers>
      <Parameter><Scale>10000</Scale><PointSampleLength>2</PointSampleLength></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/skeleton_samples</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="212" note="骨架线横竖分割：">
    <ParaIn>
      <FilePath>out/water_skeleton</FilePath>
      <Parameter><CollinearAngleEpsilon>10</CollinearAngleEpsilon><LengthEpsilon>5</LengthEpsilon></Parameter>
    </ParaIn>
    <ParaOut>
      <FilePath note="horizontal">out/skeleton_horizontal</FilePath>
      <FilePath note="vertical">out/skeleton_vertical</FilePath>
    </ParaOut>
  </Mission>
  <Mission id="182" note="缺少线图层：">
    <ParaIn><Layers note="PolygonDataStore"><FilePath>data/landuse</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="221" note="长度与宽度不对应：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Parameter><RiverLengthLevel><RiverLength>100,200,300</RiverLength><ToWidth>0.3,0.5</ToWidth></RiverLengthLevel></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="217" note="输出目录无法创建：">
    <ParaIn><Layers><FilePath>data/waterways</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/checked</FilePath></Layers></ParaOut>
  </Mission>
)";

// Lays private copies of the three layers under the job folder, so that the missions never work on
// the shared data. A test has to look at m_ready before it uses them.
class LineMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // Has to come first: create_directory makes one level only and throws if the folder above
        // it is missing.
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "waterways", "landuse"}) {
            const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer;
            if (kLineWindowOnly) {
                // -spat keeps whole features that meet the window (4000 by 6000 metres) and does
                // not clip them, so lengths are still those of full features. The exit code is not
                // looked at here; a failed call leaves no .shp, which m_ready notices.
                command("ogr2ogr -lco ENCODING=UTF-8 -spat 537000 5210000 541000 5216000 '" + path("data/") + layer
                    + ".shp' '" + from + ".shp'");
                continue;
            }
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                // copy_file throws when its source is missing, and a shapefile may come without a
                // .prj or .cpg. A missing .shp is passed over as well and is caught by m_ready
                // below.
                if (exists(from + ext))
                    std::filesystem::copy_file(from + ext, path("data/") + layer + ext);
            }
        }
        // Covers absent shared data, a failed ogr2ogr and a missing ogrinfo alike, so that the
        // test can skip instead of failing on a machine without them.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/waterways.shp"))
            && exists(path("data/landuse.shp")) && command("ogrinfo --version") == 0;
    }

    // The numbers the SQLite dialect of ogrinfo answers over a folder of
    // shapefiles (each one of its layers).
    std::map<std::string, double> sql(const std::string& folder, const std::string& query)
    {
        // The query stands between double quotes in a shell command: single quotes in it pass
        // through, but a double quote must arrive here as backslash and quote.
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(folder) + "'");
        // Keys are the column aliases of the query. The next command writes command.out anew, so a
        // test that wants to show it must do so before running another query.
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Gives the count, the total length and the number of invalid geometries of one layer. SUM
    // over no rows is NULL in SQL, so for an empty layer only n is sure to be a number.
    std::map<std::string, double> measures(const std::string& folder, const std::string& layer)
    {
        return sql(folder, "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, SUM(NOT ST_IsValid(geometry)) "
                           "AS bad FROM " + layer);
    }

    bool m_ready = false;
};

// One run serves all the checks because later missions read what earlier ones wrote. The log is
// checked first, then the output layers are measured against the input layers.
TEST_F(LineMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    // No folder can be made below a name that is taken by a file, which is what makes the last
    // mission fail.
    writeFile(path("blocker"), "a file where a folder should be");
    const int status = runMissions(kLineMissions);
    // The status speaks for the whole batch: the failures at its end make it nonzero although the
    // ten missions before them are expected to succeed.
    EXPECT_NE(status, 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    // A success line is the mission's note followed by a fixed text, so the notes must match those
    // in kLineMissions to the letter. Missions 11 and 294 are not looked for here; their outputs
    // are the input of 206, 211 and 212, which are.
    for (const char* line : {"河流源头检查：任务执行成功!", "河流冗余与渐变宽度：任务执行成功!", "孤立河流识别：任务执行成功!",
             "道路方向参考土地利用：任务执行成功!", "道路角度修正：任务执行成功!", "骨架线修复：任务执行成功!",
             "骨架线采样：任务执行成功!", "骨架线横竖分割：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // One cause for each failing mission, in their order: the role 182 lacks, the setting of 221
    // whose counts differ, and the output path 217 cannot make.
    for (const char* cause : {"LineDataStore", "RiverLength", "blocker/checked"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    // Both the failing 182 and the failing 221 name this output, so one check covers the two.
    EXPECT_FALSE(exists(path("out/never.shp")));

    // The rivers: every output feature carries its mark; the source check
    // writes the rivers arc by arc (where two run on top of each other,
    // once).
    const auto rivers = measures("data", "waterways");
    // Asserted before any at(): a failed query leaves the key out, and at() would then throw
    // without showing what ogrinfo said. The same guard follows each query below.
    ASSERT_EQ(rivers.count("n"), 1u) << readFile(path("command.out"));
    // CHECK is an SQL keyword and must be quoted. The three backslashes leave a backslash and
    // quote in the string, which the shell turns into the plain quote SQLite needs.
    const auto checked = sql("out", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, SUM(\\\"CHECK\\\" IS NULL OR "
                                    "\\\"CHECK\\\" = '') AS unmarked FROM waterways_checked");
    ASSERT_EQ(checked.count("n"), 1u) << readFile(path("command.out"));
    // Cutting rivers into arcs can only raise the count.
    EXPECT_GE(checked.at("n"), rivers.at("n"));
    // Overlapping stretches are written once, so the length may shrink but not grow. The factor
    // allows for rounding in the sums: one millimetre on a total of 1000 kilometres.
    EXPECT_LE(checked.at("length"), rivers.at("length") * (1 + 1e-9));
    // Overlaps may cost less than one percent: of 100 kilometres of rivers, more than 99 must
    // remain. This catches an output that lost whole rivers while its count still looks right.
    EXPECT_GT(checked.at("length"), rivers.at("length") * 0.99);
    EXPECT_EQ(checked.at("unmarked"), 0);
    const auto isolated = sql("out", "SELECT count(*) AS n, SUM(ISOLATE IS NULL OR ISOLATE = '') AS unmarked FROM "
                                     "waterways_isolated");
    ASSERT_EQ(isolated.count("n"), 1u) << readFile(path("command.out"));
    // Unlike the source check, this mission marks the features as they are, so the count must be
    // equal.
    EXPECT_EQ(isolated.at("n"), rivers.at("n"));
    EXPECT_EQ(isolated.at("unmarked"), 0);
    const auto graded = measures("out", "waterways_graded");
    ASSERT_EQ(graded.count("n"), 1u) << readFile(path("command.out"));
    EXPECT_GT(graded.at("n"), 0);
    // Only an upper bound is asked for here, since this mission may leave out redundant rivers.
    EXPECT_LE(graded.at("length"), rivers.at("length") * (1 + 1e-9));

    // The roads keep their count and stay valid lines.
    const auto roads = measures("data", "roads");
    for (const char* layer : {"roads_turned", "roads_revised"}) {
        const auto written = measures("out", layer);
        ASSERT_EQ(written.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        // Turning or revising a road must neither drop nor split it.
        EXPECT_EQ(written.at("n"), roads.at("n")) << layer;
        EXPECT_EQ(written.at("bad"), 0) << layer;
    }

    // The skeleton lines' results lie inside their water areas.
    std::map<std::string, double> made;
    for (const char* layer : {"skeleton_repaired", "skeleton_samples", "skeleton_horizontal", "skeleton_vertical"}) {
        // ST_Union makes one geometry of all water areas, and the distance to it is 0 for anything
        // inside. A line in a neighbouring area passes too; the 1e-6 absorbs rounding along the
        // shore.
        const auto inside = sql("out", std::string("SELECT count(*) AS n, SUM(ST_Distance(s.geometry, (SELECT "
                                                   "ST_Union(geometry) FROM water)) > 1e-6) AS outside FROM ")
                                           + layer + " s");
        ASSERT_EQ(inside.count("n"), 1u) << layer << "\n" << readFile(path("command.out"));
        made[layer] = inside.at("n");
        // For an empty layer the SUM has no number to compare, so outside is read only when there
        // are rows.
        if (inside.at("n") > 0) {
            EXPECT_EQ(inside.at("outside"), 0) << layer;
        }
    }
    EXPECT_GT(made["skeleton_repaired"], 0);
    EXPECT_GT(made["skeleton_samples"], 0);
    // Only the sum must be positive: lines that all run one way leave the other output empty, so 0
    // and 7 is a good result.
    EXPECT_GT(made["skeleton_horizontal"] + made["skeleton_vertical"], 0);
}

} // namespace
} // namespace MissionTest
