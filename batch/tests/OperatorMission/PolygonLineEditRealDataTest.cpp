// The polygon and line edit missions through the taskrunner program on
// copies of the Czech cadastral parcels: a projection there and back, and
// the parcels of "other area" merged into their neighbours in place; and
// contours traced from the bundled DEM, cut at points and linked again.
// Checked with GDAL's SQLite dialect, beside the same projection by
// ogr2ogr.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <cstdint>
#include <fstream>

namespace MissionTest {
namespace {

// Under the sanitizers the linking takes long: there the contours that meet
// the south-west sixteenth of the DEM are cut and linked, and pieces whose
// neighbours lie outside it may stay apart.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_EDIT_MISSION_SANITIZED 1
#endif
#endif
#ifdef VEL_EDIT_MISSION_SANITIZED
const bool kContourWindowed = true;
const char kContourWindow[] = " -spat 716640 4722655 721410 4729020";
#else
const bool kContourWindowed = false;
const char kContourWindow[] = "";
#endif

// Contours every 25 m split where a point lies on them, each cut leaving a
// 2 m gap, then linked again along their neighbours within the partition.
const char kContourMissions[] = R"(
  <Mission id="274" note="等高线打断：">
    <ParaIn>
      <Layers note="LineDataStore"><FilePath>data/contours</FilePath></Layers>
      <Layers note="PointDataStore"><FilePath>data/cuts</FilePath></Layers>
      <Parameter>
        <BufferDistance>0.01</BufferDistance><BreakDistance>2</BreakDistance><FuzzyTolerance>0.0001</FuzzyTolerance>
        <IntersectionEpsilon>1e-9</IntersectionEpsilon>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/cut</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="278" note="断裂等高线连接：">
    <ParaIn>
      <Layers note="LineDataStore"><FilePath>data/cut</FilePath></Layers>
      <Layers note="RestrictDataStore"><FilePath>data/partition</FilePath></Layers>
      <Parameter>
        <Elevation>height</Elevation><ContourInterval>25</ContourInterval><BufferDistance>60</BufferDistance>
        <FuzzyTolerance>0.0001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/linked</FilePath></Layers></ParaOut>
  </Mission>
)";

const char kEditRealMissions[] = R"(
  <Mission id="281" note="宗地投影到地理坐标：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>data/parcels</FilePath></Layers>
      <Layers note="PrjDataStore"><FilePath>data/none</FilePath><FilePath>data/wgs</FilePath></Layers>
      <Parameter><ProcessMode>4</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/parcels_wgs</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="281" note="宗地投影回原坐标：">
    <ParaIn>
      <Layers note="SrsDataStore"><FilePath>out/parcels_wgs</FilePath></Layers>
      <Layers note="PrjDataStore"><FilePath>data/parcels</FilePath></Layers>
      <Parameter><ProcessMode>4</ProcessMode></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/parcels_back</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="275" note="其他用地并入邻地：">
    <ParaIn>
      <Layers note="PolygonDataStore"><FilePath>data/cover</FilePath></Layers>
      <Layers note="NeedMergeDataStore"><FilePath>data/other</FilePath></Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance><IntersectionEpsilon>1e-9</IntersectionEpsilon></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>data/cover</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="281" note="缺少源图层：">
    <ParaIn><Layers note="SrcDataStore"><FilePath>data/parcels</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="278" note="缺少高程字段：">
    <ParaIn><Layers note="LineDataStore"><FilePath>data/parcels</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="281" note="输出目录无法创建：">
    <ParaIn><Layers note="SrsDataStore"><FilePath>data/parcels</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>blocker/moved</FilePath></Layers></ParaOut>
  </Mission>
)";

class PolygonLineEditRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string parcels = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely.shp";
        command("ogr2ogr -lco ENCODING=UTF-8 -nln parcels '" + path("data/parcels.shp") + "' '" + parcels + "'");
        // A layer in geographic coordinates lends its reference to the
        // projection; ogr2ogr projects the parcels the same way beside it.
        command("ogr2ogr -t_srs EPSG:4326 -nln wgs '" + path("data/wgs.shp") + "' '" + std::string(VEL_SHARED_DATA_DIR)
            + "/cadastre-cz/budovy.shp' && ogr2ogr -t_srs EPSG:4326 -nln ogr_wgs '" + path("data/ogr_wgs.shp") + "' '"
            + path("data/parcels.shp") + "' && ogr2ogr -where \"DruhPozemk <> 14\" -nln cover '" + path("data/cover.shp")
            + "' '" + path("data/parcels.shp") + "' && ogr2ogr -where \"DruhPozemk = 14\" -nln other '"
            + path("data/other.shp") + "' '" + path("data/parcels.shp") + "'");
        m_ready = exists(path("data/other.shp")) && exists(path("data/ogr_wgs.shp"));
    }

    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // The record count a shapefile's .dbf header gives.
    std::uint32_t dbfRecords(const std::string& stem) const
    {
        std::ifstream in(path(stem + ".dbf"), std::ios::binary);
        unsigned char header[8] = {};
        in.read(reinterpret_cast<char*>(header), sizeof(header));
        return header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<std::uint32_t>(header[7]) << 24);
    }

    bool m_ready = false;
};

TEST_F(PolygonLineEditRealDataTest, ParcelsProjectThereAndBackAndGapsMergeInPlace)
{
    if (!m_ready)
        GTEST_SKIP() << "the Czech parcels or ogr2ogr are missing";
    const auto input = sql("data/parcels.shp", "SELECT count(*) AS n, ST_Area(ST_Union(geometry)) AS area FROM parcels");
    writeFile(path("blocker"), "a file where a folder should be");
    EXPECT_NE(runMissions(kEditRealMissions), 0) << "three missions fail";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"宗地投影到地理坐标：任务执行成功!", "宗地投影回原坐标：任务执行成功!", "其他用地并入邻地：任务执行成功!",
             "缺少源图层：任务执行失败!", "SrsDataStore", "Elevation", "blocker/moved"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_FALSE(exists(path("out/never.shp")));

    // The projection writes the layer in the lent reference, vertex for
    // vertex where ogr2ogr puts it; back in the national grid every vertex
    // lies where it was within the 1.2 mm that PROJ's S-JTSK round trip
    // gives ogr2ogr too.
    ASSERT_EQ(command("ogrinfo -ro -so '" + path("out/parcels_wgs.shp") + "' parcels_wgs"), 0);
    EXPECT_NE(readFile(path("command.out")).find("GEOGCRS[\"WGS 84\""), std::string::npos);
    const auto forward = sql("data/ogr_wgs.shp", "SELECT count(*) AS n, MAX(HausdorffDistance(a.geometry, "
        "b.geometry)) AS apart FROM ogr_wgs a JOIN '" + path("out/parcels_wgs.shp") + "'.parcels_wgs b ON a.Id = b.Id");
    EXPECT_EQ(forward.at("n"), input.at("n"));
    EXPECT_LE(forward.at("apart"), 1e-9);
    const auto back = sql("data/parcels.shp", "SELECT count(*) AS n, MAX(HausdorffDistance(a.geometry, b.geometry)) "
        "AS apart FROM parcels a JOIN '" + path("out/parcels_back.shp") + "'.parcels_back b ON a.Id = b.Id");
    EXPECT_EQ(back.at("n"), input.at("n"));
    EXPECT_LE(back.at("apart"), 2e-3);

    // The cover replaced in place: its .shp and .dbf agree, the union of
    // the parcels is kept and no two of them overlap.
    EXPECT_EQ(command("ogrinfo -ro -so '" + path("data/cover.shp") + "' cover"), 0);
    const auto cover = sql("data/cover.shp",
        "SELECT count(*) AS n, ST_Area(ST_Union(geometry)) AS area, SUM(ST_Area(geometry)) AS sum FROM cover");
    EXPECT_EQ(static_cast<double>(dbfRecords("data/cover")), cover.at("n"));
    EXPECT_EQ(static_cast<double>((std::filesystem::file_size(path("data/cover.shx")) - 100) / 8), cover.at("n"));
    EXPECT_NEAR(cover.at("area"), input.at("area"), 1e-9 * input.at("area"));
    EXPECT_NEAR(cover.at("sum"), cover.at("area"), 1e-9 * input.at("area"));
    EXPECT_EQ(overlappingPolygonPairs(layerGeometries(path("data/cover.shp"))), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(path("data")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
}

// Cut contours linked again: as many lines as were traced, and no height
// loses length to another (a link across two elevations would take a piece
// away from its own).
TEST_F(PolygonLineEditRealDataTest, CutContoursAreLinkedBackWithinTheirHeight)
{
    const std::string traced = path("data/traced");
    writeFile(path("trace.xml"), std::string("<CartoJobFile><Mission id=\"197\" note=\"等高线提取：\"><ParaIn><Layers "
        "note=\"DemDataStore\"><FilePath>") + VEL_TASKRUNNER_EXAMPLES_DIR + "/contours/hills.tif</FilePath></Layers>"
        "<Parameter><Interval>25</Interval><HeightFeildName>height</HeightFeildName></Parameter></ParaIn><ParaOut>"
        "<Layers note=\"DstDataStore\"><FilePath>" + traced + "</FilePath></Layers></ParaOut></Mission></CartoJobFile>");
    ASSERT_EQ(command(std::string(VEL_TASKRUNNER_PROGRAM) + " '" + path("trace.xml") + "'"), 0) << readFile(path("command.out"));
    // Every third long contour is cut at its middle vertex; the partition
    // covers them all.
    command(std::string("ogr2ogr") + kContourWindow + " -nln contours '" + path("data/contours.shp") + "' '" + traced
        + ".shp' && ogr2ogr -dialect sqlite -sql \"SELECT ST_PointN(geometry, ST_NumPoints(geometry) / 2) AS geometry, "
          "height FROM contours WHERE ST_NumPoints(geometry) > 20 AND ROWID % 3 = 0\" -nln cuts '" + path("data/cuts.shp")
        + "' '" + path("data/contours.shp") + "' && ogr2ogr -dialect sqlite -sql \"SELECT ST_Buffer(ST_Envelope("
          "ST_Collect(geometry)), 10) AS geometry FROM contours\" -nlt POLYGON -nln partition '"
        + path("data/partition.shp") + "' '" + path("data/contours.shp") + "'");
    ASSERT_TRUE(exists(path("data/partition.shp"))) << readFile(path("command.out"));
    ASSERT_EQ(runMissions(kContourMissions), 0) << readFile(path(TaskRunner::kBatchLogFileName));
    const auto contours = sql("data/contours.shp", "SELECT count(*) AS n FROM contours");
    const auto cut = sql("data/cut.shp", "SELECT count(*) AS n FROM cut");
    EXPECT_GT(cut.at("n"), contours.at("n"));
    EXPECT_EQ(command("ogrinfo -ro -so '" + path("data/linked.shp") + "' linked"), 0);
    const double linked = sql("data/linked.shp", "SELECT count(*) AS n FROM linked").at("n");
    if (kContourWindowed)
        EXPECT_LT(linked, cut.at("n"));
    else
        EXPECT_EQ(linked, contours.at("n"));
    const auto heights = sql("data", "SELECT MIN(r) AS lo, COUNT(*) AS n FROM (SELECT (SELECT SUM(ST_Length(b.geometry)) "
        "FROM linked b WHERE b.height = cut.height) / SUM(ST_Length(cut.geometry)) AS r FROM cut GROUP BY cut.height)");
    EXPECT_GT(heights.at("n"), 1);
    EXPECT_GE(heights.at("lo"), 1 - 1e-9);
}

} // namespace
} // namespace MissionTest
