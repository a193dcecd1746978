// Missions 92 and 301 through the taskrunner program on copies of the
// Liechtenstein land use and roads: the report lists exactly the distinct
// land-use values GDAL finds, two copies of the roads merge into twice
// their count, and a missing input fails with a line naming it.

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
        m_ready = exists(path("data/landuse.shp")) && exists(path("data/roads.shp"))
            && command("ogrinfo --version") == 0;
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
    for (const char* line : {"用地属性检查：任务执行成功!", "道路合并：任务执行成功!", "缺少输入：任务执行失败!"})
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
}

} // namespace
} // namespace MissionTest
