// The in-place measure and aggregation missions and the polygon merge over
// the shared Czech cadastral parcels, run from one mission file through the
// taskrunner program and set beside what the SQLite dialect of ogrinfo
// (GEOS) measures on the same layer.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the aggregation of every parcel takes most of a
// minute: there the missions run on the parcels that meet the south-west
// quarter of the layer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ATTRIBUTE_REAL_DATA_SANITIZED 1
#endif
#endif
#ifdef VEL_ATTRIBUTE_REAL_DATA_SANITIZED
const bool kAttributeWindowOnly = true;
#else
const bool kAttributeWindowOnly = false;
#endif

class AttributeRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        m_ready = copyCzechParcels(kAttributeWindowOnly);
    }


    bool m_ready = false;
};

TEST_F(AttributeRealDataTest, MeasuresAggregatesAndMergesBesideOgr)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    const auto before = ogrSqlNumbers(path("data/parcely.shp"),
        "SELECT COUNT(*) AS c, SUM(ST_Area(geometry)) AS a FROM parcely");
    // The last two missions lack a required element: each fails naming it,
    // the layer stays as the others made it and no output is made.
    EXPECT_NE(runMissions("<Mission id=\"25\" note=\"地块量测：\"><ParaIn><FilePath>data/parcely</FilePath>"
                          "<Paras area=\"AREA\" length=\"PERIMETER\"/></ParaIn></Mission>"
                          "<Mission id=\"9\" note=\"地块聚合：\"><WriteField>GRP</WriteField><Torlerence>1</Torlerence>"
                          "<ParaIn><FilePath>data/parcely</FilePath></ParaIn></Mission>"
                          "<Mission id=\"36\" note=\"地块合并：\"><ParaIn><FilePath>data/parcely</FilePath></ParaIn>"
                          "<ParaOut><FilePath>out/merged</FilePath></ParaOut></Mission>"
                          "<Mission id=\"35\" note=\"无分类字段：\"><ParaIn><FilePath>data/parcely</FilePath>"
                          "<RegionFlagField>R</RegionFlagField><RegionThreshold>1</RegionThreshold></ParaIn></Mission>"
                          "<Mission id=\"33\" note=\"无合并字段：\"><ParaIn><FilePath>data/parcely</FilePath></ParaIn>"
                          "<ParaOut><FilePath>out/districts</FilePath></ParaOut></Mission>"),
        0);
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* note : {"地块量测：", "地块聚合：", "地块合并："})
        EXPECT_NE(log.find(std::string(note) + "任务执行成功!"), std::string::npos) << note << "\n" << log;
    EXPECT_NE(log.find("失败原因：任务 35（无分类字段：）：ParaIn/ClassField"), std::string::npos) << log;
    EXPECT_NE(log.find("失败原因：任务 33（无合并字段：）：ParaIn/MergeField"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/districts.shp")));

    // Every parcel measured as GEOS measures it, and grouped.
    const auto measured = ogrSqlNumbers(path("data/parcely.shp"),
        "SELECT COUNT(*) AS c, MAX(ABS(AREA - ST_Area(geometry)) / ST_Area(geometry)) AS da, "
        "MAX(ABS(PERIMETER - ST_Length(ST_Boundary(geometry))) / ST_Length(ST_Boundary(geometry))) AS dl, "
        "SUM(GRP IS NULL OR GRP = '') AS ungrouped, COUNT(DISTINCT GRP) AS groups FROM parcely");
    EXPECT_EQ(measured.at("c"), before.at("c"));
    EXPECT_LT(measured.at("da"), 1e-6);
    EXPECT_LT(measured.at("dl"), 1e-6);
    EXPECT_EQ(measured.at("ungrouped"), 0);
    EXPECT_GE(measured.at("groups"), 1);
    EXPECT_LT(measured.at("groups"), measured.at("c"));

    // The merge keeps the parcels' whole area. Its shapefile still holds the
    // records of the merged parcels marked deleted, which the SQLite
    // dialect refuses to read: it is read through a copy.
    ASSERT_EQ(command("ogr2ogr -f GPKG '" + path("merged.gpkg") + "' '" + path("out/merged.shp") + "' -nln merged"), 0);
    const auto merged = ogrSqlNumbers(path("merged.gpkg"), "SELECT COUNT(*) AS c, SUM(ST_Area(geom)) AS a FROM merged");
    EXPECT_GT(merged.at("c"), 0);
    EXPECT_LE(merged.at("c"), before.at("c"));
    EXPECT_NEAR(merged.at("a"), before.at("a"), 1e-6 * before.at("a"));
    std::printf("real data: %g parcels measured (area within %.2g, perimeter within %.2g), %g groups; merged into "
                "%g polygons of %.1f m2 (source %.1f m2)\n",
        measured.at("c"), measured.at("da"), measured.at("dl"), measured.at("groups"), merged.at("c"),
        merged.at("a"), before.at("a"));
}

} // namespace
} // namespace MissionTest

#endif
