// The polygon and field value missions through the taskrunner program on
// copies of the Czech cadastre and the Liechtenstein layers: what each
// writes, checked with GDAL, and a log that names each mission and each
// failure's cause.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

// Under the sanitizers the grid split of all the parcels takes most of ten
// seconds: there only the parcels meeting a 400 m square are split.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_POLYGON_FIELD_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_POLYGON_FIELD_MISSION_SANITIZED
// A constant rather than a macro test inside SetUp keeps both ways of filling grid_parcels
// compiled in every build.
const bool kPolygonFieldSampleOnly = true;
#else
const bool kPolygonFieldSampleOnly = false;
#endif

// Five missions that succeed come first, then three that must fail, all in one run. Each note is
// the text the log puts before its result, so changing one here means changing the expected line
// in the test. Mission 204 has no ParaOut: it writes its counts into data/parcels_counted, its own
// input. The two missions that share data/never fail for different reasons, a code map file that
// does not exist and a Grade that has no name.
const char kPolygonFieldMissions[] = R"(
  <Mission id="224" note="地块格网分割：">
    <ParaIn><Layers><FilePath>data/grid_parcels</FilePath></Layers>
      <Parameter><Horize>3</Horize><Vertical>2</Vertical></Parameter></ParaIn>
    <ParaOut><Layers><FilePath>data/parcel_pieces</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="204" note="地块内建筑物计数：">
    <ParaIn>
      <Layers note="SrsDataStores"><FilePath>data/budovy</FilePath></Layers>
      <Layers note="PolygonDataStores"><FilePath>data/parcels_counted</FilePath></Layers>
      <Parameter><ProcessMode>1</ProcessMode><NumberField>BLD_N</NumberField><AssociationType>2</AssociationType></Parameter>
    </ParaIn>
  </Mission>
  <Mission id="222" note="用地分割面合并：">
    <ParaIn>
      <Layers><FilePath note="SplitPolygon">data/landuse</FilePath><FilePath note="SplitLine">data/roads</FilePath>
        <FilePath note="TreeFile">tree.xml</FilePath></Layers>
      <Parameter><CodeFieldName>landuse</CodeFieldName>
        <Level CompressNum="0"><Level LevelValue="1"><Level LevelID="forest"/><Level LevelID="meadow"/></Level>
          <Level LevelValue="2"><Level LevelID="residential"/></Level></Level>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers><FilePath>data/landuse_merged</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="214" note="道路字段复制：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><FieldName name="highway"><Field name="ROAD_CLASS" type="String" width="16"/></FieldName></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>data/roads_classed</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="219" note="道路字段值大写：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><ChangeField>highway</ChangeField><ChangeCase>1</ChangeCase></Parameter></ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>data/roads_upper</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="238" note="缺少代码对照文件：">
    <ParaIn><Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter><FieldName>CODE</FieldName><CodeName>highway</CodeName><CodeMapPath>codes/missing_map.txt</CodeMapPath>
      </Parameter></ParaIn>
    <ParaOut><Layers><FilePath>data/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="228" note="等级缺少名称：">
    <ParaIn><Layers><FilePath>data/roads</FilePath></Layers>
      <Grades><Grade><SQL>prim%</SQL></Grade></Grades>
      <Parameter><AttributeField>highway</AttributeField><GradeField>G</GradeField></Parameter></ParaIn>
    <ParaOut><Layers><FilePath>data/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="219" note="输出目录无法创建：">
    <ParaIn><Layers note="SourceDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><ChangeField>highway</ChangeField></Parameter></ParaIn>
    <ParaOut><Layers note="DstDataStore"><FilePath>blocker/roads</FilePath></Layers></ParaOut>
  </Mission>
)";

// The LevelID values forest, meadow and residential are the ones mission 222 lists in its
// Parameter, where forest and meadow share LevelValue 1 as they share the green branch here. Keep
// the two in step.
const char kPolygonFieldTree[] = R"(<BranchTrees>
  <BranchTree treeID="1" treeName="landuse">
    <Level LevelID="green"><Level LevelID="forest"/><Level LevelID="meadow"/></Level>
    <Level LevelID="built"><Level LevelID="residential"/></Level>
  </BranchTree>
</BranchTrees>
)";

// Works on copies of the shared layers, because mission 204 changes a layer in place. A layer that
// is not there does not fail SetUp; it leaves m_ready false, and the test skips.
class PolygonFieldMissionRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string shared = VEL_SHARED_DATA_DIR;
        for (const char* layer : {"cadastre-cz/parcely", "cadastre-cz/budovy", "liechtenstein/roads",
                 "liechtenstein/landuse"}) {
            // Only the last part of the name is kept, so cadastre-cz/parcely becomes data/parcely.
            // Layers of both data sets then lie in one folder, which ogrinfo can open as one
            // source.
            const std::string stem = std::filesystem::path(layer).filename().string();
            if (exists(shared + "/" + layer + ".shp"))
                copyShapefileSet(shared + "/" + layer, path("data/" + stem));
        }
        if (exists(path("data/parcely.shp"))) {
            // Mission 204 writes to this copy, so data/parcely stays as it was and can serve as
            // the reference for the counts.
            copyShapefileSet(path("data/parcely"), path("data/parcels_counted"));
            // ogr2ogr takes the window as xmin ymin xmax ymax and the target before the source.
            // Either branch leaves its parcels under grid_parcels, the name mission 224 reads, so
            // the mission text is the same in both builds.
            if (kPolygonFieldSampleOnly)
                command("ogr2ogr -spat -687600 -1082100 -687200 -1081700 '" + path("data/grid_parcels.shp") + "' '"
                    + path("data/parcely.shp") + "'");
            else
                copyShapefileSet(path("data/parcely"), path("data/grid_parcels"));
        }
        writeFile(path("tree.xml"), kPolygonFieldTree);
        // The conditions run from left to right, so ogrinfo is started only once all four layers
        // are there.
        m_ready = exists(path("data/parcely.shp")) && exists(path("data/budovy.shp")) && exists(path("data/roads.shp"))
            && exists(path("data/landuse.shp")) && command("ogrinfo --version") == 0;
    }

    // The numbers of a SQLite-dialect query over the shapefiles of data/.
    std::map<std::string, double> sql(const std::string& query)
    {
        // Opening the folder makes each shapefile a table named after its file, so one query can
        // join several layers. The query stands in double quotes on the shell's command line and
        // must hold none itself. The result is keyed by column alias, which is why every column
        // read below has an AS name; at() throws for a name that was not printed.
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path("data") + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(PolygonFieldMissionRealDataTest, MissionsWriteWhatTheirOperatorsMake)
{
    if (!m_ready)
        GTEST_SKIP() << "the cadastre or Liechtenstein layers or ogrinfo are missing";
    // A plain file with this name keeps the folder blocker from being created, which makes the
    // output blocker/roads of the last mission impossible.
    writeFile(path("blocker"), "a file where a folder should be");
    // One failed mission is enough for a non-zero exit code, yet the missions before and after it
    // still run. The checks below depend on that.
    EXPECT_NE(runMissions(kPolygonFieldMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"地块格网分割：任务执行成功!", "地块内建筑物计数：任务执行成功!", "用地分割面合并：任务执行成功!",
             "道路字段复制：任务执行成功!", "道路字段值大写：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // One cause for each failing mission, in their order: the code map of 238, the grades of 228,
    // the output of the second 219.
    for (const char* cause : {"codes/missing_map.txt", "ParaIn/Grades", "blocker/roads"})
        EXPECT_NE(log.find(cause), std::string::npos) << cause << "\n" << log;
    EXPECT_FALSE(exists(path("data/never.shp")));
    // parcels_counted is among the outputs although it began as an input, since mission 204 must
    // leave it readable.
    for (const char* output : {"parcel_pieces", "parcels_counted", "landuse_merged", "roads_classed", "roads_upper"})
        EXPECT_EQ(command(std::string("ogrinfo -ro -so '") + path("data/") + output + ".shp' " + output), 0) << output;

    // The grid pieces of each parcel add up to its area, lie inside it and
    // keep the negative coordinates of the Krovak grid.
    // One join of pieces and parcels: the ogrinfo SQLite dialect has no
    // index over a shapefile's attributes.
    const auto pieces = sql("SELECT MAX(rel) AS rel, COUNT(*) AS parcels, SUM(k) AS n, SUM(outside) AS outside, "
                            "MAX(maxx) AS maxx FROM (SELECT ABS(SUM(ST_Area(c.geometry)) - MAX(ST_Area(q.geometry))) / "
                            "MAX(ST_Area(q.geometry)) AS rel, COUNT(*) AS k, SUM(NOT ST_Within(c.geometry, "
                            "ST_Buffer(q.geometry, 0.001))) AS outside, MAX(ST_MaxX(c.geometry)) AS maxx FROM "
                            "parcel_pieces c JOIN grid_parcels q ON q.Id = c.Id GROUP BY c.Id)");
    const auto parcels = sql("SELECT COUNT(*) AS n FROM grid_parcels");
    // Without this, an empty sample would let the comparison of counts pass with 0 on both sides.
    EXPECT_GT(parcels.at("n"), 0);
    // The inner join drops a parcel that has no piece, so equal counts mean that every parcel was
    // written.
    EXPECT_EQ(pieces.at("parcels"), parcels.at("n"));
    // The error is relative to the parcel: for one of 1000 m² the pieces may differ by 0.000001 m²
    // in sum.
    EXPECT_LE(pieces.at("rel"), 1e-9);
    EXPECT_GT(pieces.at("n"), parcels.at("n"));
    // Parcels are widened by 1 mm for this test, as a cut point computed on a slanting edge rarely
    // lies exactly on it.
    EXPECT_EQ(pieces.at("outside"), 0);
    // The largest x of all pieces is below zero, so no piece lost its sign.
    EXPECT_LT(pieces.at("maxx"), 0);

    // The counts written into the parcels add up to the buildings that lie
    // in exactly one parcel.
    const auto counted = sql("SELECT SUM(BLD_N) AS total, COUNT(*) AS n FROM parcels_counted");
    // A building that crosses a parcel boundary is within neither parcel, gets 0 from the inner
    // count and is left out.
    const auto lying = sql("SELECT COUNT(*) AS n FROM budovy b WHERE (SELECT COUNT(*) FROM parcely p WHERE "
                           "ST_Within(b.geometry, p.geometry)) = 1");
    // Mission 204 adds a field to the parcels and must neither drop nor repeat one.
    EXPECT_EQ(counted.at("n"), sql("SELECT COUNT(*) AS n FROM parcely").at("n"));
    EXPECT_GT(lying.at("n"), 0);
    EXPECT_EQ(counted.at("total"), lying.at("n"));

    // The merge leaves fewer areas, their corners where the data put them,
    // not on whole metres.
    const auto merged = sql("SELECT COUNT(*) AS n, SUM(ST_MinX(geometry) != ROUND(ST_MinX(geometry))) AS fractional "
                            "FROM landuse_merged");
    const auto landuse = sql("SELECT COUNT(*) AS n FROM landuse");
    EXPECT_GT(merged.at("n"), 0);
    EXPECT_LT(merged.at("n"), landuse.at("n"));
    // Coordinates rounded to whole metres would give 0 here. Half is enough, as a corner may fall
    // on a whole metre by chance.
    EXPECT_GT(merged.at("fractional"), merged.at("n") / 2);

    // Every road kept, the new field the highway class, the changed one in
    // upper case.
    const auto roads = sql("SELECT COUNT(*) AS n, SUM(LENGTH(highway)) AS letters FROM roads");
    // A comparison with NULL gives NULL, which SUM passes over. The sum reaches the number of
    // roads only if each has a class and none was cut off at the field's width of 16.
    const auto classed = sql("SELECT COUNT(*) AS n, SUM(ROAD_CLASS = highway) AS same FROM roads_classed");
    EXPECT_EQ(classed.at("n"), roads.at("n"));
    EXPECT_EQ(classed.at("same"), roads.at("n"));
    const auto upper = sql("SELECT COUNT(*) AS n, SUM(highway = UPPER(highway)) AS same, SUM(LENGTH(highway)) AS "
                           "letters FROM roads_upper");
    EXPECT_EQ(upper.at("n"), roads.at("n"));
    EXPECT_EQ(upper.at("same"), roads.at("n"));
    // An emptied or shortened value would also equal its own upper case; the unchanged number of
    // letters rules that out.
    EXPECT_EQ(upper.at("letters"), roads.at("letters"));
}

} // namespace
} // namespace MissionTest
