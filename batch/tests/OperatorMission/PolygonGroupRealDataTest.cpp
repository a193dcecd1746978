// Missions 73 and 403 over the shared Liechtenstein layers, run from a
// mission file through the taskrunner program: the buildings merged across
// gaps of up to 3 m but not across the roads, every building in exactly
// one valid result; the water areas divided along their centre lines into
// valid areas and lines; each output read by ogrinfo, and a merge without
// Parameter failing by name.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/TextHelpers.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>

#include <set>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Under the sanitizers the buildings are those that meet a 2 km square
// around Vaduz: the triangulation of every gap is what takes long.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_GROUP_REAL_DATA_SANITIZED 1
#endif
#endif
#ifdef VEL_GROUP_REAL_DATA_SANITIZED
const char kGroupRealDataWindow[] = " -spat 539000 5220000 541000 5222000";
#else
const char kGroupRealDataWindow[] = "";
#endif

class PolygonGroupRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        command(std::string("ogr2ogr -lco ENCODING=UTF-8") + kGroupRealDataWindow + " '" + path("data/buildings.shp")
            + "' '" + from + "buildings.shp'");
        command("ogr2ogr -lco ENCODING=UTF-8 -where \"\\\"natural\\\"='water'\" '" + path("data/water.shp") + "' '"
            + from + "landuse.shp'");
        copyShapefileSet(from + "roads", path("data/roads"));
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/water.shp")) && exists(path("data/roads.shp"))
            && command("ogrinfo --version") == 0;
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // The count and the invalid count of a layer's geometries.
    std::pair<size_t, size_t> validity(const std::string& file) const
    {
        std::pair<size_t, size_t> result;
        for (const MissionGeometry& geometry : layerGeometries(path(file))) {
            ++result.first;
            result.second += GeosBridge::GeometryAlgo::isValid(geometry.get()) == 1 ? 0 : 1;
        }
        return result;
    }

    double ogrCount(const std::string& file, const std::string& layer)
    {
        const std::map<std::string, double> numbers =
            ogrSqlNumbers(path(file), "SELECT COUNT(*) AS n FROM " + layer);
        const auto found = numbers.find("n");
        return found != numbers.end() ? found->second : -1.0;
    }

    bool m_ready = false;
};

const char kGroupRealDataMissions[] = R"(
  <Mission id="73" note="建筑合并：">
    <ParaIn>
      <FilePath note="srsDataStore">data/buildings</FilePath>
      <FilePath note="obstacleDataStore">data/roads</FilePath>
      <Parameter>
        <DensityScale>-1</DensityScale>
        <DensityLength>1</DensityLength>
        <DistanceFilterEpsilon>3</DistanceFilterEpsilon>
        <DstField>GRP</DstField>
      </Parameter>
    </ParaIn>
    <ParaOut><FilePath>out/merged.shp</FilePath></ParaOut>
  </Mission>
  <Mission id="294" note="水域骨架线：">
    <ParaIn><Layers><FilePath>data/water</FilePath></Layers></ParaIn>
    <ParaOut><Layers><FilePath>out/water_centre</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="403" note="水域分割：">
    <ParaIn>
      <FilePath>data/water</FilePath>
      <CentreLineFilePath>out/water_centre</CentreLineFilePath>
      <Parameter><StartScale>0.1</StartScale><EndScale>0.9</EndScale><SampleNumber>20</SampleNumber></Parameter>
    </ParaIn>
    <ParaOut>
      <FilePath>out/water_wide.shp</FilePath>
      <FilePathLine limitAvgWidth="30">out/water_narrow.shp</FilePathLine>
    </ParaOut>
  </Mission>
  <Mission id="73" note="缺少参数：">
    <ParaIn><FilePath note="srsDataStore">data/buildings</FilePath></ParaIn>
    <ParaOut><FilePath>out/unmade.shp</FilePath></ParaOut>
  </Mission>
)";

TEST_F(PolygonGroupRealDataTest, MergesAndDivisionsGiveValidResults)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data or ogrinfo missing";
    // The last mission fails, so the run does.
    EXPECT_NE(runMissions(kGroupRealDataMissions), 0);
    const std::string text = log();

    // Every building lies in exactly one merged result, listed by its FID.
    const size_t buildings = layerGeometries(path("data/buildings.shp")).size();
    ASSERT_GT(buildings, 50u);
    const auto merged = validity("out/merged.shp");
    EXPECT_GT(merged.first, 0u);
    EXPECT_LT(merged.first, buildings);
    EXPECT_EQ(merged.second, 0u);
    EXPECT_EQ(ogrCount("out/merged.shp", "merged"), static_cast<double>(merged.first));
    std::multiset<std::string> members;
    for (const std::string& list : fieldTexts(path("out/merged.shp"), "GRP")) {
        for (const std::string& fid : TaskRunner::splitByComma(list))
            members.insert(fid);
    }
    EXPECT_EQ(members.size(), buildings);
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), buildings);

    // The water areas: the wide stretches as valid areas, the narrow ones as
    // lines, both read by ogrinfo.
    const auto wide = validity("out/water_wide.shp");
    const auto narrow = validity("out/water_narrow.shp");
    EXPECT_GT(wide.first + narrow.first, 0u);
    EXPECT_EQ(wide.second, 0u);
    EXPECT_EQ(ogrCount("out/water_wide.shp", "water_wide"), static_cast<double>(wide.first));
    EXPECT_EQ(ogrCount("out/water_narrow.shp", "water_narrow"), static_cast<double>(narrow.first));

    EXPECT_NE(text.find("ParaIn/Parameter"), std::string::npos) << text;
    EXPECT_FALSE(exists(path("out/unmade.shp")));
}

} // namespace
} // namespace MissionTest

#endif
