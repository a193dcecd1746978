// The linking and conversion missions over the shared Liechtenstein layers,
// run from one mission file through the taskrunner program and set beside
// what the SQLite dialect of ogrinfo (GEOS) finds on the same layers.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the whole layers take too long: there the missions
// run on the features that meet a 3 km square around Vaduz.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LINK_CONVERT_SANITIZED 1
#endif
#endif
#ifdef VEL_LINK_CONVERT_SANITIZED
const bool kLinkConvertWindowOnly = true;
#else
const bool kLinkConvertWindowOnly = false;
#endif

class LinkConvertRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        const std::string source = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        if (!exists(source + "/roads.shp"))
            return;
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"roads", "buildings", "landuse"}) {
            if (kLinkConvertWindowOnly) {
                command(std::string("ogr2ogr -lco ENCODING=UTF-8 -spat 538000 5219500 541000 5222500 '")
                    + path("data/") + layer + ".shp' '" + source + "/" + layer + ".shp'");
                continue;
            }
            copyShapefileSet(source + "/" + layer, path("data/") + layer);
        }
        m_ready = true;
    }


    static std::string mission(int id, const std::string& note, const std::string& input, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"" + note + "\"><ParaIn><FilePath>data/" + input
            + "</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>out/" + output
            + "</FilePath></ParaOut></Mission>";
    }

    bool m_ready = false;
};

TEST_F(LinkConvertRealDataTest, LinksAndConversionsBesideOgr)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    // The last two missions lack a required element: each fails naming it,
    // and the others are still written.
    EXPECT_NE(runMissions(mission(17, "道路连接：", "roads", "roads_linked", "<Torlerence>0.01</Torlerence>")
                  + mission(20, "建筑轮廓线：", "buildings", "building_outlines", "<Method>1</Method>")
                  + mission(21, "用地内点：", "landuse", "landuse_points", "<Method>1</Method>")
                  + mission(19, "无拓扑：", "landuse", "never19", "")
                  + mission(1701, "无连接字段：", "roads", "never1701", "<LinkNode/>")),
        0);
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* note : {"道路连接：", "建筑轮廓线：", "用地内点："})
        EXPECT_NE(log.find(std::string(note) + "任务执行成功!"), std::string::npos) << note << "\n" << log;
    EXPECT_NE(log.find("失败原因：任务 19（无拓扑：）：ParaIn/TopoFilePath"), std::string::npos) << log;
    EXPECT_NE(log.find("失败原因：任务 1701（无连接字段：）：ParaIn/LinkField"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/never19.shp")));
    EXPECT_FALSE(exists(path("out/never1701.shp")));

    // Linking never adds a line and keeps the roads' length; a road drawn
    // twice over itself (44 m) and the pieces the joining topology drops
    // leave 4e-4 of it out.
    const auto roads
        = ogrSqlNumbers(path("data/roads.shp"), "SELECT COUNT(*) AS c, SUM(ST_Length(geometry)) AS l FROM roads");
    const auto linked = ogrSqlNumbers(
        path("out/roads_linked.shp"), "SELECT COUNT(*) AS c, SUM(ST_Length(geometry)) AS l FROM roads_linked");
    EXPECT_GT(linked.at("c"), 0);
    EXPECT_LT(linked.at("c"), roads.at("c"));
    EXPECT_LE(linked.at("l"), roads.at("l") * (1 + 1e-9));
    EXPECT_NEAR(linked.at("l"), roads.at("l"), 1e-3 * roads.at("l"));

    // One outline per building, as long as its polygon's boundary.
    const auto buildings = ogrSqlNumbers(path("data/buildings.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_Length(ST_Boundary(geometry))) AS l FROM buildings");
    const auto outlines = ogrSqlNumbers(path("out/building_outlines.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_Length(geometry)) AS l, SUM(ST_GeometryType(geometry) LIKE '%LINESTRING%') AS "
        "lines FROM building_outlines");
    EXPECT_EQ(outlines.at("c"), buildings.at("c"));
    EXPECT_EQ(outlines.at("lines"), outlines.at("c"));
    EXPECT_NEAR(outlines.at("l"), buildings.at("l"), 1e-6 * buildings.at("l"));

    // Each interior point lies inside the land-use polygon it came from
    // (same osm_way_id, or osm_id for the relations without one), by GEOS.
    copyShapefileSet(path("out/landuse_points"), path("data/landuse_points"));
    const auto landuse = ogrSqlNumbers(path("data/landuse.shp"), "SELECT COUNT(*) AS c FROM landuse");
    const auto inside = ogrSqlNumbers(path("data"),
        "SELECT COUNT(*) AS c, SUM(ST_Within(p.geometry, l.geometry)) AS w FROM landuse_points p JOIN landuse l ON "
        "COALESCE(p.osm_way_id, '') = COALESCE(l.osm_way_id, '') AND COALESCE(p.osm_id, '') = COALESCE(l.osm_id, '')");
    EXPECT_EQ(inside.at("c"), landuse.at("c"));
    EXPECT_EQ(inside.at("w"), landuse.at("c"));
    std::printf("real data: %g roads (%.1f m) linked into %g lines (%.1f m); %g building outlines; %g of %g interior "
                "points inside\n",
        roads.at("c"), roads.at("l"), linked.at("c"), linked.at("l"), outlines.at("c"), inside.at("w"),
        landuse.at("c"));
}

} // namespace
} // namespace MissionTest

#endif
