// The default handler's selection bodies: 402 (polygons and islands
// selected by size and shape) and 60 (buildings selected by area and
// floors, the close ones merged), from their settings to their outputs.

#include "MissionTestSupport.h"

#include <algorithm>

namespace MissionTest {
namespace {

class SelectionBodyMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        database_ = path("data.sqlite");
        // Squares of 10 m (100 m²) and 60 m (3600 m²) apart, and two of 10 m
        // sharing an edge; AUX holds each one's area.
        makeLayer("data.sqlite", "in",
            {{0, 0, "small", "100", 10}, {100, 0, "large", "3600", 60}, {300, 0, "left", "100", 10},
                {310, 0, "right", "100", 10}});
    }

    bool runBody(int id, const std::string& settings)
    {
        writeFile(path("job.xml"),
            "<CartoJobFile><Mission id=\"" + std::to_string(id) + "\" note=\"selection\"><ParaIn><FilePath>in"
                "</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>out</FilePath></ParaOut></Mission>"
                "</CartoJobFile>");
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

    std::vector<std::string> outputClasses() const
    {
        std::vector<std::string> classes = features(database_ + ";out");
        std::sort(classes.begin(), classes.end());
        return classes;
    }

    std::string database_;
};

// A body that cannot run names what is wrong and makes no output.
TEST_F(SelectionBodyMissionTest, RefusedSettingsFailBeforeAnOutputIsMade)
{
    struct Case {
        int id;
        std::string settings;
        std::string named;
    };
    const std::vector<Case> cases = {
        {402, "", "ParaIn/Parameter"},
        {60, "<Parameter><MergeSpatialRelation>11</MergeSpatialRelation></Parameter>", "MergeSpatialRelation"},
        {60, "<Parameter><RemoveIslandAreaEpsilon>-1</RemoveIslandAreaEpsilon></Parameter>",
            "RemoveIslandAreaEpsilon"},
    };
    for (const Case& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(runBody(c.id, c.settings)) << c.id << " " << c.settings;
        EXPECT_FALSE(outputExists()) << c.id << " " << c.settings;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.id << " " << c.settings << "\n" << log();
    }
}

// Mission 402's polygon area is in square map millimetres by Scale (method
// 4 keeps the polygons reaching it): 4 mm²
// at 1:25000 is 2500 m², which only the large square reaches; without Scale
// 4 m² keeps every square. A filter layer that does not open is skipped.
TEST_F(SelectionBodyMissionTest, Mission402SelectsByTheScaledArea)
{
    struct Case {
        std::string settings;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"<Parameter><Scale>25000</Scale><Polygon Method=\"4\"><Area>4</Area></Polygon></Parameter>",
            {"large/3600"}},
        {"<Parameter><Polygon Method=\"4\"><Area>4</Area></Polygon></Parameter>",
            {"large/3600", "left/100", "right/100", "small/100"}},
        {"<Parameter><Scale>25000</Scale><Polygon Method=\"4\"><Area>4</Area></Polygon></Parameter>"
         "<RistrictData><GeometryFilter><FilePath>missing</FilePath></GeometryFilter></RistrictData>",
            {"large/3600"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runBody(402, c.settings)) << c.settings << "\n" << log();
        EXPECT_EQ(outputClasses(), c.expected) << c.settings;
    }
}

// Mission 60 selects by the area field and merges the neighbours sharing an
// edge; a field the layer lacks fails the pair instead of selecting all.
TEST_F(SelectionBodyMissionTest, Mission60SelectsByAreaAndMergesNeighbours)
{
    ASSERT_TRUE(runBody(60, "<Parameter><AreaField>AUX</AreaField><AreaTolerance>1000</AreaTolerance></Parameter>"))
        << log();
    EXPECT_EQ(outputClasses(), (std::vector<std::string>{"large/3600"}));
    ASSERT_TRUE(runBody(60, "<Parameter><MergeSpatialRelation>2</MergeSpatialRelation></Parameter>")) << log();
    EXPECT_EQ(outputClasses().size(), 3u) << log();
    clearRunLogs();
    EXPECT_FALSE(runBody(60, "<Parameter><AreaField>NOPE</AreaField></Parameter>"));
    EXPECT_NE(log().find("NOPE"), std::string::npos) << log();
}

} // namespace
} // namespace MissionTest
