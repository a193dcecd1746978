// Mission 105 on small layers: a building layer and two hut layers written
// into the result layers of their notes and positions, and every layer the
// run cannot do without refused before any output exists (no copy of the
// inputs passes for a result).

#include "../MissionTestSupport.h"

namespace MissionTest {
namespace {

namespace fs = std::filesystem;

// Both tests share three small input layers and build their mission texts from layer(), so a case
// differs from a good mission only in the elements it leaves out or changes.
class PolygonAdjusterMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Each square starts at its given corner: b1 covers x from 0 to 10 and h1 from 8 to 12, so
        // they share a strip 2 wide.
        makeLayer("in/buildings.shp", "buildings", {{0, 0, "b1", "", 10}, {100, 0, "b2", "", 10}});
        // One hut overlapping the first building, one far from both.
        makeLayer("in/huts.shp", "huts", {{8, 0, "h1", "", 4}});
        makeLayer("in/sheds.shp", "sheds", {{300, 0, "s1", "", 4}});
    }

    // The file text goes into the element unescaped, so it must hold no XML markup characters.
    static std::string layer(const char* note, const std::string& file)
    {
        return "<FilePath note=\"" + std::string(note) + "\">" + file + "</FilePath>";
    }
};

TEST_F(PolygonAdjusterMissionTest, BuildingsAndHutsGoToTheResultsOfTheirNotesAndPositions)
{
    const std::string paraIn = layer("buildingLayer", "in/buildings") + layer("hutLayer", "in/huts")
        + layer("hutLayer", "in/sheds") + "<Parameter><RemainAreaEpsilon>1</RemainAreaEpsilon></Parameter>";
    // The hut outputs stand in the order of the hut inputs: in/huts pairs with o/h, in/sheds with
    // o/s.
    const std::string paraOut = layer("buildingLayer", "o/b") + layer("hutLayer", "o/h") + layer("hutLayer", "o/s");
    ASSERT_TRUE(run(operatorMission(105, paraIn, paraOut), dir_)) << log();
    EXPECT_EQ(features(path("o/b.shp")).size(), 2u);
    // Finding s1 here shows that the second hut input reached the second hut output.
    EXPECT_EQ(features(path("o/s.shp")), (std::vector<std::string>{"s1"}));
    // Only existence is checked, because h1 overlaps a building and its outcome is left open.
    EXPECT_TRUE(exists(path("o/h.shp")));
    // The phrase means "was not read", so no such report may appear in the log.
    EXPECT_EQ(log().find("未被读取"), std::string::npos) << log();
}

TEST_F(PolygonAdjusterMissionTest, MissingLayersAreRefusedBeforeAnyOutputIsMade)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    // An empty element is enough to count as present, which keeps the first four cases down to
    // their one fault.
    const std::string parameter = "<Parameter/>";
    const std::string outputs = layer("buildingLayer", "o/b") + layer("hutLayer", "o/h");
    const std::vector<Case> cases = {
        {"no hut element", layer("buildingLayer", "in/buildings") + parameter, outputs, "hutLayer"},
        {"building layer that does not open",
            layer("buildingLayer", "in/none") + layer("hutLayer", "in/huts") + parameter, outputs, "in/none"},
        {"no result building layer", layer("buildingLayer", "in/buildings") + layer("hutLayer", "in/huts") + parameter,
            layer("hutLayer", "o/h"), "buildingLayer"},
        {"two huts, one hut output",
            layer("buildingLayer", "in/buildings") + layer("hutLayer", "in/huts") + layer("hutLayer", "in/sheds")
                + parameter,
            outputs, "hutLayer"},
        {"no Parameter", layer("buildingLayer", "in/buildings") + layer("hutLayer", "in/huts"), outputs, "Parameter"},
    };
    for (const Case& c : cases) {
        // Several cases expect the same word: without clearing, "hutLayer" logged by the first
        // case would satisfy the fourth.
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(105, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // All cases name the same outputs, so a file left by one would also fail those after it.
        EXPECT_FALSE(exists(path("o/b.shp"))) << c.label;
        EXPECT_FALSE(exists(path("o/h.shp"))) << c.label;
    }
}

} // namespace
} // namespace MissionTest
