// The missions relating features to polygons on small layers: what each
// handler decides itself (which settings reach the operator converted,
// which source templates which output, what it refuses, and that the
// layers 204 and 240 write into change only after a successful run).

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cstdint>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Checks missions 193, 204, 240 and 246 on two squares and four points, first through their plans
// and then through complete runs. The plan tests look at setter values and template indexes
// without running an operator. The run tests read the log, the files on disk and the count of
// stores still held, which must be back at 0 after a refusal or a failure. Because 204 and 240
// change their input layers, the last test depends on the order of its runs: the second adds to
// what the first wrote, and the third must leave both results alone.
class PolygonRelationMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two squares; three points in the first, one in the second.
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 10}, {20, 0, "a2", "", 10}});
        makeLayer("in/points.shp", "points", {{1, 1, "p1"}, {2, 2, "p2"}, {3, 3, "p3"}, {21, 1, "p4"}});
    }

    // The numbers of the field in reading order, from ogrinfo's listing.
    std::vector<double> fieldValues(const std::string& file, const std::string& layer, const std::string& field)
    {
        // The SQL selects a single field, so each feature contributes one " = " to the listing and
        // the values follow feature order.
        std::vector<double> values;
        // A failed command is reported but does not stop the helper, since GoogleTest's ASSERT
        // macros cannot be used in a function that returns a value.
        EXPECT_EQ(command("ogrinfo -ro -q -sql \"SELECT " + field + " FROM " + layer + "\" '" + path(file) + "'"), 0);
        const std::string text = readFile(path("command.out"));
        // The number starts three characters after the match, past the blank, the equals sign and
        // the blank: "N (Integer) = 3" gives 3. std::stod stops at the end of the number, but
        // throws if the text there does not begin with one.
        for (size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 1))
            values.push_back(std::stod(text.substr(at + 3)));
        return values;
    }
};

TEST_F(PolygonRelationMissionTest, SettingsReachTheOperatorsConvertedWithTheHandlersDefaults)
{
    struct Case {
        const char* label;
        int id;
        std::string parameter;
        const char* setter;
        SettingValue expected;
    };
    // The role names differ between the missions: 193 takes its polygons and points from singular
    // roles, while the others read the points from SrsDataStores.
    const std::string ring = operatorLayers("SourceDataStore", {"in/areas"}) + operatorLayers("PointDataStore", {"in/points"});
    const std::string inner = operatorLayers("SrsDataStores", {"in/points"}) + operatorLayers("PolygonDataStores", {"in/areas"});
    const std::string statistic
        = operatorLayers("SrsDataStores", {"in/points"}) + operatorLayers("StatisticDataStores", {"in/areas"});
    // Widths in map millimetres become ground units as width * Scale / 1000: 0.2 * 25000 / 1000 =
    // 5 for 193, and 1.5 * 10000 / 1000 = 15 for 240. A mode of -1 is extended with its sign to 64
    // bits, which sets all of them. The flag is compared with its case, so only the lower-case
    // spelling of true switches it on.
    const std::vector<Case> cases = {
        {"193 map millimetres by Scale", 193, "<Scale>25000</Scale><BufferWidth>0.2</BufferWidth>", "setBufferWidth", 5.0},
        {"193 no width, Scale given", 193, "<Scale>25000</Scale>", "setBufferWidth", 0.0},
        {"193 no flag", 193, "", "setUseNewStartPoint", false},
        {"193 True is not true", 193, "<UseNewStartPoint>True</UseNewStartPoint>", "setUseNewStartPoint", false},
        {"193 true", 193, "<UseNewStartPoint>true</UseNewStartPoint>", "setUseNewStartPoint", true},
        {"204 mode by default 0", 204, "", "setProcessMode", std::uint64_t{0}},
        {"204 field type by default 1", 204, "", "setFieldType", 1},
        {"204 mode widened with its sign", 204, "<ProcessMode>-1</ProcessMode>", "setProcessMode",
            ~std::uint64_t{0}},
        {"240 width scaled", 240, "<Scale>10000</Scale><BufferWidth>1.5</BufferWidth>", "setBufferWidth", 15.0},
        {"240 width unscaled without Scale", 240, "<BufferWidth>1.5</BufferWidth>", "setBufferWidth", 1.5},
        {"246 duplicates removed by default", 246, "", "setRemoveDeplicate", true},
        {"246 less area ratio by default", 246, "", "setLessAreaRatio", 0.5},
        {"246 mode by default 1", 246, "", "setProcessMode", std::uint64_t{1}},
    };
    for (const Case& c : cases) {
        // 204 and 246 share the points and polygons of the last branch; 240 needs the same squares
        // under its statistic role.
        const std::string& layers = c.id == 193 ? ring : c.id == 240 ? statistic : inner;
        CallPlan planned;
        ASSERT_TRUE(plan(c.id,
            operatorMission(c.id, layers + "<Parameter>" + c.parameter + "</Parameter>",
                operatorLayers("DstDataStores", {"o/1"})),
            planned))
            << c.label;
        // The one-element list also requires exactly one call, so a default has to be passed to
        // the setter and not merely left to the operator.
        EXPECT_EQ(plannedCallValues(planned, c.setter), std::vector<SettingValue>{c.expected}) << c.label;
    }
}

// 246 counts its outputs over every output element, those of other roles
// included: the outputs after a foreign element take the later sources.
TEST_F(PolygonRelationMissionTest, InnerSelectOutputsCountAcrossEveryOutputElement)
{
    // This test writes no files for in/s0 to in/s2: the plan has to come from the order of the
    // elements alone.
    const std::string paraIn = operatorLayers("SrsDataStores", {"in/s0", "in/s1", "in/s2"})
        + operatorLayers("PolygonDataStores", {"in/areas"});
    CallPlan planned;
    ASSERT_TRUE(plan(246,
        operatorMission(246, paraIn,
            operatorLayers("OtherDataStores", {"o/x"}) + operatorLayers("DstDataStores", {"o/1", "o/2"})),
        planned));
    // o/x uses up position 0, so o/1 takes source 1 and o/2 takes source 2, while source 0
    // templates nothing. The size is asserted first because indexing a shorter list would be
    // undefined.
    ASSERT_EQ(planned.outputs.size(), 2u);
    EXPECT_EQ(planned.outputs[0].templateIndex, 1u);
    EXPECT_EQ(planned.outputs[1].templateIndex, 2u);
}

TEST_F(PolygonRelationMissionTest, MissingRolesAndUnopenedLayersAreRefusedByName)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    // The cases cover a role that is absent, a layer that is named but cannot be opened, and a
    // setting that needs another one: ProcessMode 4 is refused without a reference field although
    // both layer roles are there.
    const std::vector<Case> cases = {
        {"193 without points", operatorMission(193, operatorLayers("SourceDataStore", {"in/areas"}),
                                   operatorLayers("DstDataStores", {"o/1"})),
            "PointDataStore"},
        {"193 points that do not open",
            operatorMission(193,
                operatorLayers("SourceDataStore", {"in/areas"}) + operatorLayers("PointDataStore", {"in/none"}),
                operatorLayers("DstDataStores", {"o/1"})),
            "in/none"},
        {"204 without polygons", operatorMission(204, operatorLayers("SrsDataStores", {"in/points"}), ""),
            "PolygonDataStores"},
        {"240 without statistic layers", operatorMission(240, operatorLayers("SrsDataStores", {"in/points"}), ""),
            "StatisticDataStores"},
        {"246 without a reference field",
            operatorMission(246,
                operatorLayers("SrsDataStores", {"in/points"}) + operatorLayers("PolygonDataStores", {"in/areas"})
                    + "<Parameter><ProcessMode>4</ProcessMode></Parameter>",
                operatorLayers("DstDataStores", {"o/1"})),
            ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a name found below was logged by this run.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        // A refusal may come after other layers were opened, as with in/areas beside in/none;
        // those must have been released too.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 204 and 240 write into their polygon layers through staged copies: a
// successful run fills the count field, a failed one (a second layer that
// cannot take the field) leaves every layer byte for byte.
TEST_F(PolygonRelationMissionTest, CountsReplaceThePolygonLayersOnlyAfterASuccessfulRun)
{
    const std::string parameter
        = "<Parameter><ProcessMode>1</ProcessMode><AssociationType>1</AssociationType><NumberField>N</NumberField>"
          "</Parameter>";
    ASSERT_TRUE(run(operatorMission(204,
                        operatorLayers("SrsDataStores", {"in/points"})
                            + operatorLayers("PolygonDataStores", {"in/areas"}) + parameter,
                        ""),
        dir_))
        << log();
    // Three points lie in a1 and one in a2, so the counts in feature order are 3 and 1.
    EXPECT_EQ(fieldValues("in/areas.shp", "areas", "N"), (std::vector<double>{3, 1}));
    // Replacing the layer must keep its features and their order, not just add the field.
    EXPECT_EQ(features(path("in/areas.shp")), (std::vector<std::string>{"a1", "a2"}));
    // No file under the staged name may stay beside the layer once the run has ended.
    EXPECT_FALSE(exists(path("in/areas_thesamefilename.shp")));

    // This run starts from the layer that 204 has already replaced and adds M to it, so the same
    // counts must come out under a second field name.
    ASSERT_TRUE(run(operatorMission(240,
                        operatorLayers("SrsDataStores", {"in/points"})
                            + operatorLayers("StatisticDataStores", {"in/areas"})
                            + "<Parameter><AssociationType>1</AssociationType><NumberField>M</NumberField></Parameter>",
                        ""),
        dir_))
        << log();
    EXPECT_EQ(fieldValues("in/areas.shp", "areas", "M"), (std::vector<double>{3, 1}));

    // A field name no shapefile holds fails the run: nothing changes.
    makeLayer("in/more.shp", "more", {{40, 0, "m1", "", 10}});
    // Taken after both successful runs and after in/more is written, so that any difference can
    // only come from the failing run.
    const auto before = folderSnapshot("in");
    // The name has 21 characters, while a DBF field name holds at most 10. Two polygon layers are
    // passed so that the check covers a run with more than one layer to replace.
    EXPECT_FALSE(run(operatorMission(204,
                         operatorLayers("SrsDataStores", {"in/points"})
                             + operatorLayers("PolygonDataStores", {"in/areas", "in/more"})
                             + "<Parameter><ProcessMode>1</ProcessMode><NumberField>MUCH_TOO_LONG_FOR_DBF</NumberField>"
                               "</Parameter>",
                         ""),
        dir_));
    EXPECT_EQ(folderSnapshot("in"), before);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
