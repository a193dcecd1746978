// Missions 4 (polygons or lines selected by size), 87 (buildings cut by
// road buffers) and 84 (one layer split into several), from their mission
// texts to their outputs.

#include "../MissionTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>

#include <filesystem>

namespace MissionTest {
namespace {

using TaskRunner::OperatorMission::SettingValue;

class PolygonCutMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        database_ = path("data.sqlite");
        // Six squares, ids 1-6: 10 m wide (100 m²) at ids 1 and 4, 2 m wide
        // (4 m²) at the others; the AUX text holds each one's area.
        makeLayer("data.sqlite", "sizes",
            {{0, 0, "s1", "100", 10}, {20, 0, "s2", "4", 2}, {40, 0, "s3", "4", 2}, {60, 0, "s4", "100", 10},
                {80, 0, "s5", "4", 2}, {100, 0, "s6", "4", 2}});
        makeLayer("data.sqlite", "points", {{0, 0, "p1"}, {5, 0, "p2"}});
        // One building of 20 m by 20 m, crossed north to south by a road
        // at x = 10; a second road far from it.
        makeLayer("data.sqlite", "building", {{0, 0, "b", "", 20}});
        makeLayer("data.sqlite", "road", {{10, -5, "r", "", 0, {{10, 25}}}});
        makeLayer("data.sqlite", "road2", {{500, -5, "r2", "", 0, {{500, 25}}}});
        makeLayer("data.sqlite", "road3", {{700, -5, "r3", "", 0, {{700, 25}}}});
    }

    // Runs one mission text as a mission file over the database; its outcome.
    bool runMission(const std::string& mission)
    {
        writeFile(path("job.xml"), "<CartoJobFile>" + mission + "</CartoJobFile>");
        TaskRunner::RunSummary summary;
        TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), database_.c_str(), false, &summary);
        return summary.missionsRun == 1 && summary.missionsFailed == 0;
    }

    bool layerExists(const std::string& layer) const
    {
        DataStore* store = openStore(database_ + ";" + layer);
        if (store == nullptr)
            return false;
        TaskRunner::releaseDataStore(store);
        return true;
    }

    double totalArea(const std::string& layer) const
    {
        double area = 0.0;
        for (const MissionGeometry& geometry : layerGeometries(database_ + ";" + layer))
            area += Algorithm::GeometryAlgorithm::cacGeometryArea(geometry.get());
        return area;
    }

    // Mission 87 over the building and the roads with the Parameter text.
    std::string cutMission(const std::string& roads, const std::string& parameter,
        const std::string& outputs = "<FilePath>out</FilePath>")
    {
        return operatorMission(87, "<FilePath note=\"srsDataStore\">building</FilePath>" + roads + parameter, outputs);
    }

    std::string database_;
};

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The limits in map millimetres follow Scale, the others stay as written.
TEST_F(PolygonCutMissionTest, LimitsFollowTheScale)
{
    const std::string text = operatorMission(4,
        "<FilePath>sizes</FilePath><Scale>10000</Scale><LimitArea>4</LimitArea><LimitLength>2</LimitLength>"
        "<Method>1</Method>",
        "<FilePath>out</FilePath>");
    EXPECT_EQ(plannedValues(4, text, "setDefaultLimitArea"), (std::vector<SettingValue>{400.0}));
    EXPECT_EQ(plannedValues(4, text, "setDefaultLimitLength"), (std::vector<SettingValue>{20.0}));
    EXPECT_EQ(plannedValues(4, text, "setMethod"), (std::vector<SettingValue>{1}));
    // Absent settings leave the operator's own values.
    EXPECT_TRUE(plannedValues(4, operatorMission(4, "<FilePath>sizes</FilePath>", "<FilePath>out</FilePath>"),
        "setDefaultLimitArea")
                    .empty());
    const std::string cut = cutMission("", "<Parameter><Scale>2000</Scale><BufferWidth>3</BufferWidth></Parameter>");
    EXPECT_EQ(plannedValues(87, cut, "setBufferWidth"), (std::vector<SettingValue>{6.0}));
}

// Mission 4 keeps the listed features whole and selects among the others;
// a region polygon gives the features inside it a limit of its own, and a
// region of two vertices is none.
TEST_F(PolygonCutMissionTest, Mission4KeepsListedFeaturesAndSelectsTheRest)
{
    struct Case {
        std::string settings;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"<LimitArea>50</LimitArea>", {"s1/100", "s4/100"}},
        {"<LimitArea>50</LimitArea><NotDeleteFeatures><FID>3,5</FID></NotDeleteFeatures>",
            {"s1/100", "s3/4", "s4/100", "s5/4"}},
        // A list that matches nothing keeps nothing: every feature is
        // selected among.
        {"<LimitArea>50</LimitArea><NotDeleteFeatures><FID>99</FID></NotDeleteFeatures>", {"s1/100", "s4/100"}},
        // Every feature kept: nothing is left to select among.
        {"<LimitArea>50</LimitArea><NotDeleteFeatures><FID>1,2,3,4,5,6</FID></NotDeleteFeatures>",
            {"s1/100", "s2/4", "s3/4", "s4/100", "s5/4", "s6/4"}},
        {"<LimitArea>50</LimitArea><DiffrenctRegion><Polygon limitArea=\"1\">15 -5, 30 -5</Polygon>"
         "</DiffrenctRegion>",
            {"s1/100", "s4/100"}},
        {"<LimitArea>50</LimitArea><DiffrenctRegion><Polygon limitArea=\"1\">15 -5, 30 -5, 30 5, 15 5</Polygon>"
         "</DiffrenctRegion>",
            {"s1/100", "s2/4", "s4/100"}},
    };
    // The test layer has no reference system: its areas are measured as
    // plane ones.
    for (const Case& c : cases) {
        ASSERT_TRUE(runMission(operatorMission(4,
            "<FilePath>sizes</FilePath><DistinguishMeasureStyle>false</DistinguishMeasureStyle>" + c.settings,
            "<FilePath>out</FilePath>")))
            << c.settings << "\n" << log();
        EXPECT_EQ(sorted(features(database_ + ";out")), c.expected) << c.settings;
    }
}

// Mission 87 cuts the building along the road's buffer, at the width the
// road layer gives (in map millimetres by Scale), else the mission's; with
// no width anywhere the operator's own hairline leaves the area whole.
TEST_F(PolygonCutMissionTest, Mission87CutsByTheRoadBuffers)
{
    struct Case {
        std::string roads;
        std::string parameter;
        double removedAtLeast;
        double removedAtMost;
    };
    const std::vector<Case> cases = {
        // 3 mm at 1:2000 is 6 m: at least 6 m of the 20 m crossing go.
        {"<FilePath note=\"obstacleDataStore\" bufferWidth=\"3\">road</FilePath>"
         "<FilePath note=\"obstacleDataStore\">road2</FilePath>",
            "<Parameter><Scale>2000</Scale></Parameter>", 20.0 * 6.0 - 1e-6, 20.0 * 12.0 + 1e-6},
        {"<FilePath note=\"obstacleDataStore\">road</FilePath>",
            "<Parameter><Scale>2000</Scale><BufferWidth>3</BufferWidth></Parameter>", 20.0 * 6.0 - 1e-6,
            20.0 * 12.0 + 1e-6},
        {"<FilePath note=\"obstacleDataStore\" bufferWidth=\"0\">road</FilePath>", "<Parameter/>", 0.0, 1e-3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runMission(cutMission(c.roads, c.parameter))) << c.roads << "\n" << log();
        const double removed = 400.0 - totalArea("out");
        EXPECT_GE(removed, c.removedAtLeast) << c.roads << c.parameter;
        EXPECT_LE(removed, c.removedAtMost) << c.roads << c.parameter;
        // Every piece lies on one side of the road.
        for (const MissionGeometry& piece : layerGeometries(database_ + ";out")) {
            const Geometries::Envelope box = piece->getEnvelope();
            EXPECT_TRUE(box.getMaxX() <= 10.0 + 1e-6 || box.getMinX() >= 10.0 - 1e-6) << c.roads;
        }
    }
}

// Mode 2 makes one output per ParaOut/FilePath after the road layer of its
// place, never more than there are road layers.
TEST_F(PolygonCutMissionTest, Mission87Mode2MakesOneOutputPerRoadLayer)
{
    const std::string roads = "<FilePath note=\"obstacleDataStore\">road</FilePath>"
                              "<FilePath note=\"obstacleDataStore\">road2</FilePath>"
                              "<FilePath note=\"obstacleDataStore\">road3</FilePath>";
    ASSERT_TRUE(runMission(cutMission(roads,
        "<Parameter><PolyLineCrossPolygonType>2</PolyLineCrossPolygonType></Parameter>",
        "<FilePath>cut1</FilePath><FilePath>cut2</FilePath>")))
        << log();
    EXPECT_EQ(layerGeometryType("data.sqlite;cut1"), Geometries::GeometryType_LineString);
    EXPECT_EQ(layerGeometryType("data.sqlite;cut2"), Geometries::GeometryType_LineString);
    EXPECT_EQ(features(database_ + ";cut2"), (std::vector<std::string>{"r2"}));
    EXPECT_FALSE(layerExists("out"));
}

// A mission that cannot run names its cause and makes no output.
TEST_F(PolygonCutMissionTest, RefusalsMakeNoOutput)
{
    struct Case {
        std::string mission;
        std::string named;
    };
    const std::vector<Case> cases = {
        {operatorMission(4, "<FilePath>points</FilePath>", "<FilePath>out</FilePath>"), "points"},
        {operatorMission(4, "<FilePath>sizes</FilePath><SpatialOperation>11</SpatialOperation>",
             "<FilePath>out</FilePath>"),
            "SpatialOperation"},
        {operatorMission(4, "<FilePath>missing</FilePath>", "<FilePath>out</FilePath>"), "missing"},
        {cutMission("<FilePath note=\"obstacleDataStore\">road</FilePath>", ""), "ParaIn/Parameter"},
        {cutMission("", "<Parameter/>"), "obstacleDataStore"},
        {cutMission("<FilePath note=\"obstacleDataStore\">missing</FilePath>", "<Parameter/>"), "missing"},
        {operatorMission(84, "<FilePath>sizes</FilePath>", "<FilePath>out</FilePath>"), "ParaIn/Parameter"},
        {operatorMission(84, "<FilePath>sizes</FilePath><Parameter/>", "<DataSource>out</DataSource>"),
            "ParaOut/FilePath"},
    };
    for (const Case& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(runMission(c.mission)) << c.mission;
        EXPECT_FALSE(layerExists("out")) << c.mission;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.mission << "\n" << log();
    }
}

// Mission 84 spreads the features over its outputs; an output that names
// the input takes its place only after the split, under the input's own
// name, leaving no staged copy behind.
TEST_F(PolygonCutMissionTest, Mission84ReplacesItsInputAfterTheSplit)
{
    makeLayer("in.shp", "in", {{0, 0, "a", "", 1}, {10, 0, "b", "", 1}, {20, 0, "c", "", 1}, {30, 0, "d", "", 1}});
    const std::string mission = operatorMission(84, "<FilePath>in.shp</FilePath><Parameter><SplitMethod>1"
                                                    "</SplitMethod></Parameter>",
        "<FilePath>in.shp</FilePath><FilePath>rest.shp</FilePath>");
    ASSERT_TRUE(run(mission, dir_)) << StoreCore::LastError::text();
    EXPECT_EQ(features(path("in.shp")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(features(path("rest.shp")), (std::vector<std::string>{"c", "d"}));
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
    // A split that fails (three outputs cannot be halves or quadrants)
    // leaves the input as it was.
    const std::string byPosition = operatorMission(84, "<FilePath>in.shp</FilePath><Parameter><SplitMethod>2"
                                                       "</SplitMethod></Parameter>",
        "<FilePath>in.shp</FilePath><FilePath>b.shp</FilePath><FilePath>c.shp</FilePath>");
    EXPECT_FALSE(run(byPosition, dir_));
    EXPECT_EQ(features(path("in.shp")), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(exists(path("b.shp")));
}

} // namespace
} // namespace MissionTest
