// Missions 92, 41 and 301 through the taskrunner program on copies of the
// Liechtenstein land use and roads: the report lists exactly the distinct
// land-use values GDAL finds, two copies of the roads merge into twice
// their count, the roads cut by ogr2ogr into a western and an eastern half
// edge match back into one line per road with the whole length, and a
// missing input fails with a line naming it.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <set>
#include <sstream>

namespace MissionTest {
namespace {

const char kLayerMergeMissions[] = R"(
  <Mission id="92" note="用地属性检查：">
    <ParaIn>
      <Layers><FilePath field="landuse">data/landuse</FilePath></Layers>
      <Parameter><DealNotSame>true</DealNotSame></Parameter>
    </ParaIn>
    <ParaOut><Report>out/landuse_check.txt</Report></ParaOut>
  </Mission>
  <Mission id="301" note="道路合并：">
    <ParaIn>
      <FilePath>data/roads</FilePath>
      <FilePath>data/roads_copy</FilePath>
    </ParaIn>
    <ParaOut><FilePath>out/roads_twice.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="41" note="道路接边合并：">
    <ParaIn>
      <Layers>
        <FilePath>data/roads_west</FilePath>
        <FilePath>data/roads_east</FilePath>
      </Layers>
      <MatchEdgeBuffer>0.01</MatchEdgeBuffer>
      <Tolerance>0.01</Tolerance>
      <IdentityField>osm_id</IdentityField>
    </ParaIn>
    <ParaOut><FilePath>out/roads_matched.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="301" note="缺少输入：">
    <ParaIn><FilePath>data/no_such_roads</FilePath></ParaIn>
    <ParaOut><FilePath>out/none.shp</FilePath></ParaOut>
  </Mission>
)";

class LayerMergeRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        for (const auto& [layer, copy] : std::vector<std::pair<std::string, std::string>>{
                 {"landuse", "data/landuse"}, {"roads", "data/roads"}, {"roads", "data/roads_copy"}}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                std::error_code error;
                std::filesystem::copy_file(from + layer + ext, path(copy) + ext, error);
            }
        }
        // The cut runs through the middle of the roads' extent, so about
        // thirty roads cross it and come out in two pieces or more.
        m_ready = exists(path("data/landuse.shp")) && exists(path("data/roads.shp"))
            && command("ogrinfo --version") == 0
            && command("ogr2ogr -explodecollections -clipsrc 535000 5208000 542400 5237000 '"
                   + path("data/roads_west.shp") + "' '" + path("data/roads.shp") + "'")
                == 0
            && command("ogr2ogr -explodecollections -clipsrc 542400 5208000 550000 5237000 '"
                   + path("data/roads_east.shp") + "' '" + path("data/roads.shp") + "'")
                == 0;
    }

    std::map<std::string, double> sql(const std::string& source, const std::string& query)
    {
        command("ogrinfo -ro -q -dialect sqlite -sql \"" + query + "\" '" + path(source) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(LayerMergeRealDataTest, ReportAndMergeMatchGdal)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogrinfo are missing";
    EXPECT_NE(runMissions(kLayerMergeMissions), 0) << "the last mission fails";
    const std::string log = readFile(path(Vel::TaskRunner::kBatchLogFileName));
    for (const char* line : {"用地属性检查：任务执行成功!", "道路合并：任务执行成功!", "道路接边合并：任务执行成功!", "缺少输入：任务执行失败!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("data/no_such_roads"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/none.shp")));

    // One line per distinct value, each naming the one layer.
    const auto distinct = sql("data/landuse.shp",
        "SELECT count(DISTINCT landuse) AS n FROM landuse WHERE landuse IS NOT NULL AND landuse <> ''");
    ASSERT_EQ(distinct.count("n"), 1u) << readFile(path("command.out"));
    std::istringstream report(readFile(path("out/landuse_check.txt")));
    std::set<std::string> values;
    for (std::string line; std::getline(report, line);) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(line.substr(colon + 2), "landuse") << line;
        values.insert(line.substr(0, colon));
    }
    EXPECT_EQ(static_cast<double>(values.size()), distinct.at("n"));

    const auto roads = sql("data/roads.shp", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length FROM roads");
    const auto twice
        = sql("out/roads_twice.shp", "SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length FROM roads_twice");
    ASSERT_EQ(roads.count("n"), 1u);
    ASSERT_EQ(twice.count("n"), 1u) << readFile(path("command.out"));
    EXPECT_EQ(twice.at("n"), 2 * roads.at("n"));
    EXPECT_NEAR(twice.at("length"), 2 * roads.at("length"), roads.at("length") * 1e-9);

    // Pieces of one road meet again across the cut; no two roads join.
    const std::string pieces = "SELECT count(*) AS n FROM roads_";
    const auto west = sql("data/roads_west.shp", pieces + "west");
    const auto east = sql("data/roads_east.shp", pieces + "east");
    ASSERT_TRUE(west.count("n") && east.count("n"));
    EXPECT_GT(west.at("n") + east.at("n"), roads.at("n") + 20) << "the cut crosses many roads";
    const auto matched = sql("out/roads_matched.shp",
        "SELECT count(*) AS n, count(DISTINCT osm_id) AS ids, SUM(ST_Length(geometry)) AS length FROM roads_matched");
    ASSERT_EQ(matched.count("n"), 1u) << readFile(path("command.out"));
    EXPECT_EQ(matched.at("n"), roads.at("n"));
    EXPECT_EQ(matched.at("ids"), roads.at("n"));
    EXPECT_NEAR(matched.at("length"), roads.at("length"), roads.at("length") * 1e-9);
}

} // namespace
} // namespace MissionTest
