// Missions 147, 155 and 173 through the taskrunner program on copies of the
// Liechtenstein waterways, land use and roads: the waterways turned head to
// tail with their length kept, the land use cut along the roads with its
// area kept, and the roads with their small crossings removed, every road
// in a result or an error layer; what each writes checked with GDAL, and a
// log that names each mission and the cause of a failure.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

const char kBoundaryRefineMissions[] = R"(
  <Mission id="147" note="水系方向调整：">
    <ParaIn><FilePath>data/waterways</FilePath><Parameter><FuzzyTolerance>0.001</FuzzyTolerance></Parameter></ParaIn>
    <ParaOut><FilePath>out/waterways_turned</FilePath></ParaOut>
  </Mission>
  <Mission id="155" note="道路切割土地利用：">
    <ParaIn>
      <Layers note="SourceDataStore"><FilePath>data/landuse</FilePath></Layers>
      <Layers note="RoadDataStore"><FilePath>data/roads</FilePath></Layers>
      <Parameter><FuzzyTolerance>0.001</FuzzyTolerance></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="BigDataStores"><FilePath>out/landuse_wide</FilePath></Layers>
      <Layers note="SmallDataStores"><FilePath>out/landuse_thin</FilePath></Layers>
      <Layers note="NoIntersectDataStores"><FilePath>out/landuse_uncut</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="173" note="道路小交叉删除：">
    <ParaIn>
      <Layers><FilePath>data/roads</FilePath></Layers>
      <Parameter>
        <Scale>25000</Scale><DistanceEpsilon>0.5</DistanceEpsilon><AngleEpsilon>20</AngleEpsilon>
        <FuzzyTolerance>0.001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores"><FilePath>out/roads_result</FilePath></Layers>
      <Layers note="DstErrorDataStores"><FilePath>out/roads_error</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="151" note="裁切距离不成对：">
    <ParaIn>
      <Layers><FilePath>data/waterways</FilePath></Layers>
      <Tolerances><Epsilon>1</Epsilon></Tolerances>
    </ParaIn>
    <ParaOut>
      <Layers note="PartLineDataStore"><FilePath>out/never_ends</FilePath></Layers>
      <Layers note="PartLinePointDataStore"><FilePath>out/never_starts</FilePath></Layers>
      <Layers note="NormalDataStore"><FilePath>out/never_between</FilePath></Layers>
    </ParaOut>
  </Mission>
)";

class BoundaryRefineRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        for (const char* layer : {"waterways", "landuse", "roads"})
            copyShapefileSet(shared + layer, path("data/") + layer);
        m_ready = exists(path("data/waterways.shp")) && exists(path("data/landuse.shp"))
            && exists(path("data/roads.shp")) && command("ogrinfo --version") == 0;
    }

    // The count, length and area of a shapefile's features.
    std::map<std::string, double> measures(const std::string& file)
    {
        const std::string layer = std::filesystem::path(file).stem().string();
        command("ogrinfo -ro -q -dialect sqlite -sql \"SELECT count(*) AS n, SUM(ST_Length(geometry)) AS length, "
                "SUM(ST_Area(geometry)) AS area FROM "
            + layer + "\" '" + path(file) + "'");
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    bool m_ready = false;
};

TEST_F(BoundaryRefineRealDataTest, MissionsKeepWhatTheyRework)
{
    if (!m_ready)
        GTEST_SKIP() << "the shared data or ogrinfo are missing";
    const auto waterways = measures("data/waterways.shp");
    const auto landuse = measures("data/landuse.shp");
    const auto roads = measures("data/roads.shp");
    EXPECT_NE(runMissions(kBoundaryRefineMissions), 0) << "one mission fails";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"水系方向调整：任务执行成功!", "道路切割土地利用：任务执行成功!", "道路小交叉删除：任务执行成功!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("ParaIn/Tolerances"), std::string::npos) << log;
    EXPECT_FALSE(exists(path("out/never_ends.shp")));

    // Turning lines changes no shape; the stretches where two waterways of
    // the data run on top of each other become one arc (some 0.05 %).
    const auto turned = measures("out/waterways_turned.shp");
    EXPECT_LE(turned.at("length"), waterways.at("length") * (1 + 1e-6));
    EXPECT_GE(turned.at("length"), waterways.at("length") * (1 - 1e-3));

    // Every land use polygon is in one of the three outputs, whole or in
    // parts that add up to it.
    double cutArea = 0.0;
    for (const char* file : {"out/landuse_wide.shp", "out/landuse_thin.shp", "out/landuse_uncut.shp"})
        cutArea += measures(file).at("area");
    EXPECT_NEAR(cutArea, landuse.at("area"), 1e-6 * landuse.at("area"));
    EXPECT_GT(measures("out/landuse_wide.shp").at("n"), 0);

    // No road is lost: what the result does not keep is in the error layer.
    const auto kept = measures("out/roads_result.shp");
    const auto errors = measures("out/roads_error.shp");
    EXPECT_GT(kept.at("n"), 0);
    // ogrinfo prints the sums to six significant digits.
    EXPECT_GE(kept.at("length") + errors.at("length"), roads.at("length") * (1 - 1e-5));
}

} // namespace
} // namespace MissionTest
