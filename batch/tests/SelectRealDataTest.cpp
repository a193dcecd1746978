// The selection missions over the shared Liechtenstein roads, run from one
// mission file through the taskrunner program and set beside what the SQLite
// dialect of ogrinfo selects with the same condition and, through GEOS, with
// the same distance.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

class SelectRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        if (!exists(source + "/roads.shp"))
            return;
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"waterways", "roads"})
            copyShapefileSet(source + "/" + layer, path("data/") + layer);
        m_ready = true;
    }


    static std::string mission(int id, const std::string& note, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"" + note
            + "\"><ParaIn><FilePath>data/roads</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>out/" + output
            + "</FilePath></ParaOut></Mission>";
    }

    bool m_ready = false;
};

TEST_F(SelectRealDataTest, SqlAndBufferSelectionsBesideOgr)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    // The third mission's condition finds nothing: it fails, naming the
    // layer, and the others are still written.
    EXPECT_NE(runMissions(mission(11, "主要道路：", "roads_primary", "<SQL>highway = 'primary'</SQL>")
                  + mission(14, "河流附近道路：", "near_water",
                      "<BufferFilePath><FilePath distance=\"50\">data/waterways</FilePath></BufferFilePath>")
                  + mission(11, "无此等级：", "none", "<SQL>highway = 'no such class'</SQL>")),
        0);
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* note : {"主要道路：", "河流附近道路：", "无此等级："})
        EXPECT_NE(log.find(note), std::string::npos) << note << "\n" << log;
    EXPECT_NE(log.find("失败原因：任务 11（无此等级：）"), std::string::npos) << log;
    EXPECT_NE(log.find("没有选出要素"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/none.shp")));

    const auto primary = ogrSqlNumbers(path("out/roads_primary.shp"), "SELECT COUNT(*) AS c FROM roads_primary");
    const auto expected
        = ogrSqlNumbers(path("data/roads.shp"), "SELECT COUNT(*) AS c FROM roads WHERE highway = 'primary'");
    EXPECT_GT(expected.at("c"), 0);
    EXPECT_EQ(primary.at("c"), expected.at("c"));

    // The roads within 50 m of a waterway by GEOS's distance; our buffers
    // are polygons of the circle, so a road grazing one may fall either
    // way.
    const auto near = ogrSqlNumbers(path("out/near_water.shp"), "SELECT COUNT(*) AS c FROM near_water");
    const auto geos = ogrSqlNumbers(path("data"),
        "SELECT COUNT(*) AS c FROM roads r WHERE EXISTS (SELECT 1 FROM waterways w WHERE "
        "ST_Distance(r.geometry, w.geometry) <= 50)");
    EXPECT_GT(geos.at("c"), 0);
    EXPECT_NEAR(near.at("c"), geos.at("c"), 0.002 * geos.at("c") + 1);
    std::printf("real data: %g primary roads, %g roads within 50 m of waterways (GEOS %g)\n", primary.at("c"),
        near.at("c"), geos.at("c"));
}

} // namespace
} // namespace MissionTest

#endif
