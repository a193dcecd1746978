// The default handler's polygon and point bodies of one operator each: 65
// (buildings pre-processed), 72 (flag poles thinned), 85 (geometries
// normalised), 86 (self-intersections repaired), 93 and 143 (outlines
// repaired), 97 (polygons buffered) and 99 (interior points), from their
// settings to their outputs.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/PolygonMissionSettings.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

namespace MissionTest {
namespace {

class PolygonBodyMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        database_ = path("data.sqlite");
        // Two squares of 10 m and 4 m, far apart.
        makeLayer("data.sqlite", "in", {{0, 0, "a", "big", 10}, {100, 0, "b", "small", 4}});
        // Six points: five within steps of 3 m, one 100 m away.
        makeLayer("data.sqlite", "poles",
            {{0, 0, "p", "1"}, {3, 0, "p", "2"}, {6, 0, "p", "3"}, {9, 0, "p", "4"}, {12, 0, "p", "5"},
                {112, 0, "p", "6"}});
    }

    // Runs one mission over the layer into "out"; its outcome.
    bool runPolygonBody(int id, const std::string& settings, const std::string& input = "in")
    {
        writeFile(path("job.xml"),
            "<CartoJobFile><Mission id=\"" + std::to_string(id) + "\" note=\"polygon\"><ParaIn><FilePath>" + input
                + "</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>out</FilePath></ParaOut></Mission></CartoJobFile>");
        TaskRunner::RunSummary summary;
        TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), database_.c_str(), false, &summary);
        return summary.missionsRun == 1 && summary.missionsFailed == 0;
    }

    bool outputExists() const
    {
        DataStore* store = openStore(database_ + ";out");
        if (store == nullptr)
            return false;
        TaskRunner::releaseDataStore(store);
        return true;
    }

    std::vector<double> outputAreas() const
    {
        std::vector<double> areas;
        for (const MissionGeometry& geometry : layerGeometries(database_ + ";out"))
            areas.push_back(Algorithm::GeometryAlgorithm::cacGeometryArea(geometry.get()));
        return areas;
    }

    std::string database_;
};

// A body that cannot run names what is wrong and makes no output.
TEST_F(PolygonBodyMissionTest, RefusedSettingsFailBeforeAnOutputIsMade)
{
    struct Case {
        int id;
        std::string settings;
        std::string named;
    };
    const std::vector<Case> cases = {
        {85, "", "ParaIn/Parameter"},
        {86, "", "ParaIn/Parameter"},
        {93, "", "ParaIn/Parameter"},
        {143, "", "ParaIn/Parameter"},
        {143, "<Parameter><DealStyle>-1</DealStyle></Parameter>", "DealStyle"},
        {97, "", "ParaIn/Parameter"},
        {99, "", "ParaIn/Parameter"},
        {97, "<Parameter><JoinStyle>5</JoinStyle></Parameter>", "JoinStyle"},
        {86, "<Parameter><ModeStyle>300</ModeStyle></Parameter>", "ModeStyle"},
        {86, "<Parameter><SmallRingArea>-1</SmallRingArea></Parameter>", "SmallRingArea"},
        {72, "<Parameter><DisBetweenFlagPole>-3</DisBetweenFlagPole></Parameter>", "DisBetweenFlagPole"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(runPolygonBody(c.id, c.settings)) << c.id << " " << c.settings;
        EXPECT_FALSE(outputExists()) << c.id << " " << c.settings;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.id << " " << c.settings << "\n" << log();
    }
}

// Mission 97 passes only the settings it is given: without LimitWidth the
// operator's width 0 copies the outlines, with it a mitred buffer grows each
// square by the width on every side.
TEST_F(PolygonBodyMissionTest, Mission97BuffersByTheGivenWidthOnly)
{
    ASSERT_TRUE(runPolygonBody(97, "<Parameter/>")) << log();
    std::vector<double> areas = outputAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 100.0, 1e-6);
    EXPECT_NEAR(areas[1], 16.0, 1e-6);

    ASSERT_TRUE(runPolygonBody(97, "<Parameter><JoinStyle>2</JoinStyle><LimitWidth>2</LimitWidth></Parameter>"))
        << log();
    areas = outputAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 14.0 * 14.0, 1e-6);
    EXPECT_NEAR(areas[1], 8.0 * 8.0, 1e-6);

    // Round corners fall short of the mitred square.
    ASSERT_TRUE(runPolygonBody(97, "<Parameter><LimitWidth>2</LimitWidth></Parameter>")) << log();
    areas = outputAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_LT(areas[0], 14.0 * 14.0 - 0.5);
    EXPECT_GT(areas[0], 100.0 + 4 * 20.0);
}

// Mission 99 writes one point per polygon, with the polygon's attributes.
TEST_F(PolygonBodyMissionTest, Mission99WritesPoints)
{
    ASSERT_TRUE(runPolygonBody(99, "<Parameter><AngleField>ANGLE</AngleField><AreaRatio>0.5</AreaRatio>"
                                   "<ConvexRatio>0.8</ConvexRatio></Parameter>"))
        << log();
    const std::vector<MissionGeometry> points = layerGeometries(database_ + ";out");
    ASSERT_EQ(points.size(), 2u);
    for (const MissionGeometry& point : points)
        EXPECT_EQ(point->getGeometryType(), Geometries::GeometryType_Point);
    EXPECT_EQ(features(database_ + ";out"), (std::vector<std::string>{"a/big", "b/small"}));
    // The operator refuses a convex ratio of 0: the pair fails, nothing
    // written reads as success.
    EXPECT_FALSE(runPolygonBody(99, "<Parameter><ConvexRatio>0</ConvexRatio></Parameter>"));
}

// Mission 86 copies sound polygons and answers with the repair's outcome.
TEST_F(PolygonBodyMissionTest, Mission86RepairsIntoTheOutput)
{
    ASSERT_TRUE(runPolygonBody(86, "<Parameter/>")) << log();
    const std::vector<double> areas = outputAreas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 100.0, 1e-6);
    EXPECT_NEAR(areas[1], 16.0, 1e-6);
}

// Missions 85, 93 and 143 copy sound squares whole, with their attributes.
TEST_F(PolygonBodyMissionTest, Missions85And93KeepSoundPolygons)
{
    for (const int id : {85, 93, 143}) {
        ASSERT_TRUE(runPolygonBody(id,
            "<Parameter><GeometryNormalizeType>4</GeometryNormalizeType><RemoveLineStringSpineAngle>90"
            "</RemoveLineStringSpineAngle><DealStyle>2</DealStyle><NearPointDistanceLimit>0.5"
            "</NearPointDistanceLimit></Parameter>"))
            << id << "\n" << log();
        const std::vector<double> areas = outputAreas();
        ASSERT_EQ(areas.size(), 2u) << id;
        EXPECT_NEAR(areas[0], 100.0, 1e-6) << id;
        EXPECT_NEAR(areas[1], 16.0, 1e-6) << id;
        EXPECT_EQ(features(database_ + ";out"), (std::vector<std::string>{"a/big", "b/small"})) << id;
    }
}

// Mission 65 answers with its write: the cleaned copies (here the sound
// squares whole) read as a success, with or without Parameter.
TEST_F(PolygonBodyMissionTest, Mission65ReportsItsWrittenCopies)
{
    for (const std::string& settings : {std::string(),
             std::string("<Parameter><CollinearAngleTolerance>3</CollinearAngleTolerance><LengthTolerance>0.3"
                         "</LengthTolerance><AreaTolerance>1</AreaTolerance><CollinearPointFilterFlag>true"
                         "</CollinearPointFilterFlag><TinyHoleFilterFlag>true</TinyHoleFilterFlag></Parameter>")}) {
        ASSERT_TRUE(runPolygonBody(65, settings)) << settings << "\n" << log();
        const std::vector<double> areas = outputAreas();
        ASSERT_EQ(areas.size(), 2u) << settings;
        EXPECT_NEAR(areas[0], 100.0, 1e-6);
        EXPECT_NEAR(areas[1], 16.0, 1e-6);
    }
    EXPECT_FALSE(runPolygonBody(65, "<Parameter><LengthTolerance>-1</LengthTolerance></Parameter>"));
}

// Mission 143's limits follow Scale by their kind, and an odd deal style
// turns the style-bound areas into lengths times the length style scale.
TEST(PolygonBodyRepairNewLimits, FollowTheScaleByKind)
{
    using TaskRunner::PolygonBodyScaledKind;
    using TaskRunner::repairNewLimitValue;
    struct Case {
        PolygonBodyScaledKind kind;
        double scale;
        int dealStyle;
        double lengthStyleScale;
        double expected;
    };
    const std::vector<Case> cases = {
        {PolygonBodyScaledKind::ByStyle, 10000, 1, 2, 100.0},
        {PolygonBodyScaledKind::ByStyle, 10000, 2, 2, 500.0},
        {PolygonBodyScaledKind::ByStyle, 0, 1, 2, 5.0},
        {PolygonBodyScaledKind::Area, 10000, 1, 2, 500.0},
        {PolygonBodyScaledKind::Length, 10000, 2, 2, 50.0},
        {PolygonBodyScaledKind::None, 10000, 2, 2, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(repairNewLimitValue(5.0, c.kind, c.scale, c.dealStyle, c.lengthStyleScale), c.expected)
            << static_cast<int>(c.kind) << " " << c.scale << " " << c.dealStyle;
}

// Mission 72 keeps poles from the clusters only; without Parameter both
// values stay 0 and the mission still runs.
TEST_F(PolygonBodyMissionTest, Mission72ThinsPoleClusters)
{
    ASSERT_TRUE(runPolygonBody(72,
        "<Parameter><SelectPercentage>1</SelectPercentage><DisBetweenFlagPole>3.5</DisBetweenFlagPole></Parameter>",
        "poles"))
        << log();
    const std::vector<std::string> all = features(database_ + ";out");
    ASSERT_TRUE(runPolygonBody(72,
        "<Parameter><SelectPercentage>0</SelectPercentage><DisBetweenFlagPole>3.5</DisBetweenFlagPole></Parameter>",
        "poles"))
        << log();
    const std::vector<std::string> none = features(database_ + ";out");
    EXPECT_GT(all.size(), none.size());
    EXPECT_LE(all.size(), 6u);
}

} // namespace
} // namespace MissionTest
