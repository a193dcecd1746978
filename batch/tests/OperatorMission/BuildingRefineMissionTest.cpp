// Missions 104 and 105 on small layers: the roles taken by note with the
// last layer of a role counting, 104's settings passed as written, the
// buildings and huts of 105 written into the results of their notes and
// positions, and every layer the runs cannot do without refused before any
// output exists (no copy of the inputs passes for a result).

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// A layer element of ParaIn or ParaOut by its note.
std::string buildingRefineLayer(const char* note, const std::string& file)
{
    // The note and the file name go into the XML as they are, unescaped, so neither may hold a
    // character such as & or <.
    return "<FilePath note=\"" + std::string(note) + "\">" + file + "</FilePath>";
}

// One mission that must fail. The two strings are the insides of ParaIn and ParaOut, and named is
// the text the log has to contain for the failure to count as explained.
struct BuildingRefineRefusal {
    const char* label;
    std::string paraIn;
    std::string paraOut;
    const char* named;
};

// Both missions share these input layers, so a change to one shape can shift what another test
// expects. A number at the end of a point's entry is the side of a square drawn from that corner:
// b1 covers 0 to 10 and b2 covers 100 to 110 along x.
class BuildingRefineMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/buildings.shp", "buildings", {{0, 0, "b1", "", 10}, {100, 0, "b2", "", 10}});
        makeLayer("in/roads.shp", "roads", {{0, 0, "r1", "", 0, {{0, 0}, {30, 0}}}, {0, 0, "r2", "", 0, {{0, 40}, {30, 40}}}});
        // The 60 m square from the origin holds both roads, which end at x = 30 and lie at y = 0
        // and y = 40. It holds b1 as well but does not reach b2.
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 60}});
        // One hut overlapping the first building, one far from both.
        makeLayer("in/huts.shp", "huts", {{8, 0, "h1", "", 4}});
        // At x = 300 this hut is 190 m past the end of b2, so no building touches it and it should
        // come through under its own name.
        makeLayer("in/sheds.shp", "sheds", {{300, 0, "s1", "", 4}});
    }

    static std::string layer(const char* note, const std::string& file) { return buildingRefineLayer(note, file); }

    // Each case fails naming its cause, and none of the outputs exists.
    void expectRefused(int id, const std::vector<BuildingRefineRefusal>& cases, const std::vector<std::string>& outputs)
    {
        // The cases share one folder and nothing is deleted between them, so a file left by one
        // case also fails the cases after it. The first label reported is the one to look at.
        for (const BuildingRefineRefusal& c : cases) {
            // Several cases look for the same word, such as hutLayer. Without clearing, the log of
            // an earlier case could satisfy the search of a later one.
            clearRunLogs();
            EXPECT_FALSE(run(operatorMission(id, c.paraIn, c.paraOut), dir_)) << c.label;
            // This is a plain substring search over the whole log, so a cause that is also part of
            // some unrelated message would pass too.
            EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
            // Outputs are listed with .shp, while the mission XML names the same files without an
            // extension.
            for (const std::string& output : outputs)
                EXPECT_FALSE(exists(path(output))) << c.label << " " << output;
        }
    }
};

TEST_F(BuildingRefineMissionTest, SettingsPassAsWrittenWhateverTheScale)
{
    CallPlan planned;
    // There is no toolDataStore here and the plan must still be made, although a run without that
    // layer is refused further down. Planning alone therefore does not depend on it.
    ASSERT_TRUE(plan(104,
        operatorMission(104,
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + "<Parameter><Scale>10000</Scale><BufferEpsilon>3</BufferEpsilon><FilterDistance>20</FilterDistance>"
                  "</Parameter>",
            layer("ResRoadLayer", "o/r")),
        planned));
    // Read as map millimetres at 1:10000, the 3 would become 30 m. The expected 3.0 shows that
    // Scale is not applied, and the one-element list that the setter is planned exactly once.
    EXPECT_EQ(plannedCallValues(planned, "setBufferDis"), (std::vector<SettingValue>{3.0}));
    EXPECT_EQ(plannedCallValues(planned, "setFilterDistance"), (std::vector<SettingValue>{20.0}));
    CallPlan bare;
    ASSERT_TRUE(plan(104, operatorMission(104, layer("roadDataStore", "in/roads") + "<Parameter/>", ""), bare));
    // A setting that is not written leads to no call at all, rather than to a call with a default.
    EXPECT_TRUE(plannedCallValues(bare, "setBufferDis").empty());
}

TEST_F(BuildingRefineMissionTest, RoadMissionsLastResultElementTakesTheRoads)
{
    const std::string paraIn = layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
        + layer("toolDataStore", "in/areas") + "<Parameter><BufferEpsilon>1</BufferEpsilon></Parameter>";
    ASSERT_TRUE(run(operatorMission(104, paraIn, layer("ResRoadLayer", "o/first") + layer("ResRoadLayer", "o/last")),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/first.shp")));
    // Both r1 and r2 have to arrive, so the last element gets the whole road layer.
    EXPECT_EQ(features(path("o/last.shp")).size(), 2u);
    // The phrase means "was not read". It must be absent even though the first ResRoadLayer
    // element is passed over.
    EXPECT_EQ(log().find("未被读取"), std::string::npos) << log();
}

TEST_F(BuildingRefineMissionTest, RoadMissionRefusesMissingLayersBeforeAnyOutputIsMade)
{
    // An empty Parameter element is enough to count as present, so the layer cases cannot fail
    // merely for lack of one.
    const std::string parameter = "<Parameter/>";
    const std::string result = layer("ResRoadLayer", "o/r");
    const std::vector<BuildingRefineRefusal> cases = {
        {"no tool layer", layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads") + parameter,
            result, "toolDataStore"},
        {"no building layer", layer("roadDataStore", "in/roads") + layer("toolDataStore", "in/areas") + parameter,
            result, "buildDataStore"},
        {"tool layer that does not open",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/none") + parameter,
            result, "in/none"},
        {"no result layer",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/areas") + parameter,
            layer("Other", "o/r"), "ResRoadLayer"},
        {"no Parameter",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/areas"),
            result, "Parameter"},
    };
    // The case with the unknown note Other also points at o/r, so this one file name covers the
    // five cases.
    expectRefused(104, cases, {"o/r.shp"});
}

TEST_F(BuildingRefineMissionTest, BuildingsAndHutsGoToTheResultsOfTheirNotesAndPositions)
{
    // Two inputs share the note hutLayer, so only their order tells them apart: huts is first and
    // sheds second, matching o/h and o/s in the results.
    const std::string paraIn = layer("buildingLayer", "in/buildings") + layer("hutLayer", "in/huts")
        + layer("hutLayer", "in/sheds") + "<Parameter><RemainAreaEpsilon>1</RemainAreaEpsilon></Parameter>";
    const std::string paraOut = layer("buildingLayer", "o/b") + layer("hutLayer", "o/h") + layer("hutLayer", "o/s");
    ASSERT_TRUE(run(operatorMission(105, paraIn, paraOut), dir_)) << log();
    EXPECT_EQ(features(path("o/b.shp")).size(), 2u);
    // The exact name proves the pairing. If the two hut results were swapped, s1 would turn up in
    // o/h instead.
    EXPECT_EQ(features(path("o/s.shp")), (std::vector<std::string>{"s1"}));
    // h1 starts at x = 8 and so overlaps b1, which ends at 10. What is left of it is not pinned
    // down here, only that its result file is made.
    EXPECT_TRUE(exists(path("o/h.shp")));
    EXPECT_EQ(log().find("未被读取"), std::string::npos) << log();
}

TEST_F(BuildingRefineMissionTest, HutMissionRefusesMissingLayersBeforeAnyOutputIsMade)
{
    const std::string parameter = "<Parameter/>";
    const std::string outputs = layer("buildingLayer", "o/b") + layer("hutLayer", "o/h");
    // Huts are paired with results by position, so two hut inputs with a single hut output is a
    // refusal and not a partial run.
    const std::vector<BuildingRefineRefusal> cases = {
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
    // Both files are checked in each case, including the one that lacks only the building result:
    // a usable hut output must not be written on its own.
    expectRefused(105, cases, {"o/b.shp", "o/h.shp"});
}

} // namespace
} // namespace MissionTest
