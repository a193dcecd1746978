// The polygon bodies of one operator each over the shared Liechtenstein
// layers, run from a mission file through the taskrunner program: the land
// use buffered (97), the buildings' outlines repaired (93) and repaired by
// the right-angle rules (143), every output valid under GEOS and opened by
// ogrinfo, and a mission without Parameter failing by name.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryAlgo.h>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

class PolygonBodyRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"buildings", "landuse"})
            copyShapefileSet(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/" + layer, path("data/") + layer);
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/landuse.shp"));
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    static std::string bodyMission(int id, const std::string& input, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"m" + output + "\"><ParaIn><FilePath>data/" + input
            + ".shp</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>data/" + output
            + ".shp</FilePath></ParaOut></Mission>";
    }

    // The count, the invalid count and the summed area of a layer's
    // geometries.
    struct LayerFigures {
        size_t count = 0;
        size_t invalid = 0;
        double area = 0.0;
    };
    LayerFigures figures(const std::string& layer) const
    {
        LayerFigures result;
        for (const MissionGeometry& geometry : layerGeometries(path("data/" + layer + ".shp"))) {
            ++result.count;
            result.invalid += GeosBridge::GeometryAlgo::isValid(geometry.get()) == 1 ? 0 : 1;
            result.area += Algorithm::GeometryAlgorithm::cacGeometryArea(geometry.get());
        }
        return result;
    }

    // The feature count ogrinfo reads from the layer; -1 when it cannot.
    double ogrCount(const std::string& layer)
    {
        const std::map<std::string, double> numbers =
            ogrSqlNumbers(path("data/" + layer + ".shp"), "SELECT COUNT(*) AS n FROM " + layer);
        const auto found = numbers.find("n");
        return found != numbers.end() ? found->second : -1.0;
    }

    bool m_ready = false;
};

TEST_F(PolygonBodyRealDataTest, BuffersAndRepairsGiveValidPolygons)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    ASSERT_EQ(runMissions(bodyMission(97, "landuse", "landuse_buffered",
                              "<Parameter><JoinStyle>2</JoinStyle><LimitWidth>5</LimitWidth></Parameter>")
                  + bodyMission(93, "buildings", "buildings_repaired",
                      "<Parameter><DealStyle>2</DealStyle><NearPointDistanceLimit>0.5</NearPointDistanceLimit>"
                      "</Parameter>")
                  + bodyMission(143, "buildings", "buildings_right_angles",
                      "<Parameter><Scale>10000</Scale><DealStyle>2</DealStyle><LimitArea>0.03</LimitArea>"
                      "</Parameter>")),
        0)
        << log();
    const LayerFigures landuse = figures("landuse");
    const LayerFigures buffered = figures("landuse_buffered");
    EXPECT_GE(buffered.count, landuse.count);
    EXPECT_EQ(buffered.invalid, 0u);
    // Growing never loses area.
    EXPECT_GT(buffered.area, landuse.area);
    EXPECT_EQ(ogrCount("landuse_buffered"), static_cast<double>(buffered.count));

    const LayerFigures buildings = figures("buildings");
    for (const char* layer : {"buildings_repaired", "buildings_right_angles"}) {
        const LayerFigures repaired = figures(layer);
        EXPECT_GT(repaired.count, 0u) << layer;
        EXPECT_LE(repaired.count, buildings.count) << layer;
        EXPECT_EQ(repaired.invalid, 0u) << layer;
        EXPECT_NEAR(repaired.area, buildings.area, 0.01 * buildings.area) << layer;
        EXPECT_EQ(ogrCount(layer), static_cast<double>(repaired.count)) << layer;
    }
}

TEST_F(PolygonBodyRealDataTest, AMissingParameterFailsByName)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    EXPECT_NE(runMissions(bodyMission(97, "landuse", "landuse_buffered", "")), 0);
    EXPECT_FALSE(exists(path("data/landuse_buffered.shp")));
    EXPECT_NE(log().find("ParaIn/Parameter"), std::string::npos) << log();
}

} // namespace
} // namespace MissionTest

#endif
