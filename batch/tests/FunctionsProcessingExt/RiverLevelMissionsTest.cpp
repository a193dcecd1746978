// The river grading, code revision and selection missions (138, 146, 170):
// which settings reach the operators and how, the outputs made only when
// asked for, the pass-through copy of 170 and the refusals. What the
// operators do to the rivers is tested with the operators.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RiverLengthPairs.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Each test starts from the same two layers, in/rivers and in/lake. Some tests only plan a mission
// and read the calls and outputs from the CallPlan; the others run it and read the files it leaves
// in the test folder.
class RiverLevelMissionsTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A main river with two tributaries, and a lake across its lower end.
        makeLayer("in/rivers.shp", "rivers",
            {{0, 0, "main", "", 0, {{100, 0}, {300, 0}}}, {100, 0, "t1", "", 0, {{100, 80}}},
                {200, 0, "t2", "", 0, {{200, -60}}}});
        // The last number is the side of the square, so the lake covers -20 to 40 both ways. It
        // crosses the main river from x = 0 to 40 and stays clear of the tributaries, which start
        // at x = 100 and 200.
        makeLayer("in/lake.shp", "lake", {{-20, -20, "water", "", 60}});
    }

    // EXPECT is used because a fatal ASSERT needs a function that returns void. A plan that fails
    // is therefore recorded as a failure and the caller still gets the result as it stands.
    CallPlan planned(int id, const std::string& paraIn, const std::string& paraOut = "")
    {
        CallPlan result;
        EXPECT_TRUE(plan(id, operatorMission(id, paraIn, paraOut), result)) << LastError::text();
        return result;
    }
};

TEST_F(RiverLevelMissionsTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        double value;
    };
    // Lengths with a Scale come out as value * Scale / 1000: 10 at 50000 gives 500, and 2 at 10000
    // gives 20. Without a Scale the 2 stays 2, and FromWidth stays 0.5 even with one. Ten degrees
    // give about 0.17453, so the converted angle can be told from the default 0.174.
    const Case cases[] = {
        {138, "<Scale>50000</Scale><RiverStandardLength>10</RiverStandardLength>", "setRiverStandardLength", 500.0},
        {138, "<Scale>50000</Scale><FromWidth>0.5</FromWidth>", "setFromWidth", 0.5},
        {138, "", "setOptimizeLengthRatio", 0.8},
        {138, "", "setSegmentValue2", 0.9},
        // Degrees in exact radians; the default is already in radians.
        {146, "<AngleEpsilon>10</AngleEpsilon>", "setAngleEpsilon", 10.0 * M_PI / 180.0},
        {146, "", "setAngleEpsilon", 0.174},
        {146, "", "setRiverLineBuffer", 0.05},
        {170, "<Scale>10000</Scale><SelectLength>2</SelectLength>", "setSelectLength", 20.0},
        {170, "<SelectLength>2</SelectLength>", "setSelectLength", 2.0},
    };
    for (const Case& c : cases) {
        // These missions carry settings but neither layers nor outputs. Planning accepts that;
        // running is what refuses a mission without its layers, as MissingRolesFailNamingThem
        // shows.
        const std::vector<SettingValue> values =
            plannedCallValues(planned(c.id, "<Parameter>" + std::string(c.settings) + "</Parameter>"), c.setter);
        // Fatal, because front() on an empty vector is undefined. It also pins that the setter is
        // planned exactly once, whether the value was given or is a default.
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter << " " << c.settings;
        // std::get throws when the value is held as another type, so this line checks the type
        // handed to the setter as well as the number.
        EXPECT_DOUBLE_EQ(std::get<double>(values.front()), c.value) << c.id << " " << c.settings;
    }
    // The standard length type: 1 by default, 2 when the length mode is
    // off, the style where one is given.
    struct TypeCase {
        const char* settings;
        int type;
    };
    // The last row has both settings: the mode alone would give 2, but the style 3 wins.
    const TypeCase types[] = {{"", 1}, {"<IsStandardLengthMode>false</IsStandardLengthMode>", 2},
        {"<IsStandardLengthMode>true</IsStandardLengthMode>", 1},
        {"<IsStandardLengthMode>false</IsStandardLengthMode><StandardLengthStyle>3</StandardLengthStyle>", 3}};
    for (const TypeCase& t : types) {
        const std::vector<SettingValue> values = plannedCallValues(
            planned(138, "<Parameter>" + std::string(t.settings) + "</Parameter>"), "setStandardLengthType");
        ASSERT_EQ(values.size(), 1u) << t.settings;
        EXPECT_EQ(std::get<int>(values.front()), t.type) << t.settings;
    }
    // An element that is present but empty differs from one that is absent: the first hands over
    // an empty name, the second the default NAME.
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned(170, "<Parameter><NameField></NameField></Parameter>"),
                                        "setNameField")
                                        .front()),
        "");
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned(170, ""), "setNameField").front()), "NAME");
}

// Lengths scaled and widths as written, pair by pair; counts that differ
// add no pair.
TEST_F(RiverLevelMissionsTest, RiverLengthsPairWithWidthsOnlyWhenTheyMatch)
{
    // One vector serves all three calls. It still holds two pairs when the second call starts, so
    // the empty() check below also proves that old pairs are dropped.
    std::vector<std::pair<double, double>> pairs;
    // 10 and 20 at 50000 become 500 and 1000, each joined to the width at the same position in its
    // list.
    ASSERT_TRUE(riverLengthWidthPairs(planned(138,
                                          "<Parameter><Scale>50000</Scale><RiverLengthLevel><RiverLength>10,20"
                                          "</RiverLength><ToWidth>0.5,1</ToWidth></RiverLengthLevel></Parameter>"),
        pairs));
    EXPECT_EQ(pairs, (std::vector<std::pair<double, double>>{{500.0, 0.5}, {1000.0, 1.0}}));
    // Three lengths against two widths is no error: the call returns true and leaves no pairs.
    ASSERT_TRUE(riverLengthWidthPairs(planned(138,
                                          "<Parameter><RiverLengthLevel><RiverLength>10,20,30</RiverLength>"
                                          "<ToWidth>0.5,1</ToWidth></RiverLengthLevel></Parameter>"),
        pairs));
    EXPECT_TRUE(pairs.empty());
    // The counts match here, two and two, so the refusal comes from the x that is no number, and
    // the error must name its element.
    EXPECT_FALSE(riverLengthWidthPairs(planned(138,
                                           "<Parameter><RiverLengthLevel><RiverLength>10,x</RiverLength>"
                                           "<ToWidth>0.5,1</ToWidth></RiverLengthLevel></Parameter>"),
        pairs));
    EXPECT_NE(LastError::text().find("RiverLength"), std::string::npos);
}

// Swag mode without swag codes hands the main-river codes over as swags.
TEST_F(RiverLevelMissionsTest, SwagModeWithoutSwagCodesMovesTheMainCodes)
{
    const CallPlan swag = planned(146,
        "<Parameter><IsSwagMode>true</IsSwagMode><MainRiverPolygonCodeValue>A,B</MainRiverPolygonCodeValue>"
        "</Parameter>");
    // The codes are moved, not copied: none may remain with the main rivers.
    EXPECT_TRUE(plannedCallValues(swag, "addRiverPolygonCodeValues(main)").empty());
    ASSERT_EQ(plannedCallValues(swag, "addRiverPolygonCodeValues(swag)").size(), 1u);
    EXPECT_EQ(std::get<std::vector<std::string>>(plannedCallValues(swag, "addRiverPolygonCodeValues(swag)").front()),
        (std::vector<std::string>{"A", "B"}));
    // With a swag code of its own the mission keeps the main code A where it was, although swag
    // mode is on.
    const CallPlan both = planned(146,
        "<Parameter><IsSwagMode>true</IsSwagMode><MainRiverPolygonCodeValue>A</MainRiverPolygonCodeValue>"
        "<SwagRiverPolygonCodeValue>S</SwagRiverPolygonCodeValue></Parameter>");
    EXPECT_EQ(plannedCallValues(both, "addRiverPolygonCodeValues(main)").size(), 1u);
    // The line code field length is set before the revised value it cuts.
    std::vector<std::string> order;
    for (const PlannedCall& call : both.deferredCalls)
        order.push_back(call.setter);
    // find returns end() for a setter that was not planned, so a plan without the length call
    // fails the comparison below.
    const auto length = std::find(order.begin(), order.end(), "setRivLineCodeFieldLength");
    const auto value = std::find(order.begin(), order.end(), "setRivLineCodeRevisedValue");
    EXPECT_LT(length - order.begin(), value - order.begin());
}

// 138 makes its removed-river outputs only when the selection records them.
TEST_F(RiverLevelMissionsTest, RemovedRiverOutputsOnlyWhenRecorded)
{
    const std::string paraIn = operatorLayers("", {"in/rivers"});
    // Every case offers the o/removed output, so the settings alone decide whether it is planned.
    const std::string paraOut =
        operatorLayers("DstDataStores", {"o/levels"}) + operatorLayers("RemoveDataStores", {"o/removed"});
    struct Case {
        const char* settings;
        size_t removes;
    };
    // IsSelect by itself is not enough; the output appears once IsRecordRemoveArc is set as well.
    const Case cases[] = {{"", 0}, {"<IsSelect>true</IsSelect>", 0},
        {"<IsSelect>true</IsSelect><IsRecordRemoveArc>true</IsRecordRemoveArc>", 1}};
    for (const Case& c : cases) {
        const CallPlan p = planned(138, paraIn + "<Parameter>" + c.settings + "</Parameter>", paraOut);
        size_t removes = 0;
        for (const PlannedOutput& output : p.outputs)
            removes += output.list == "remove" ? 1 : 0;
        EXPECT_EQ(removes, c.removes) << c.settings;
    }
}

// 170 without a restricting polygon layer, or with SelectLength 0, copies
// every river layer into its result; restrict="True" is a river layer.
TEST_F(RiverLevelMissionsTest, RiverSelectionWithNothingToSelectAgainstCopies)
{
    const std::string out =
        operatorLayers("DstDataStores", {"o/rivers"}) + operatorLayers("DstErrorDataStores", {"o/errors"});
    // The first case has a length but no restricting layer. The second has the layer but no
    // SelectLength, which counts as 0. In the third the capital T keeps the lake from restricting
    // anything.
    const std::string cases[] = {
        operatorLayers("", {"in/rivers"}) + "<Parameter><SelectLength>5</SelectLength></Parameter>",
        operatorLayers("", {"in/rivers", "<FilePath restrict=\"true\">in/lake</FilePath>"}),
        operatorLayers("", {"in/rivers", "<FilePath restrict=\"True\">in/lake</FilePath>"})
            + "<Parameter><SelectLength>5</SelectLength></Parameter>",
    };
    for (const std::string& paraIn : cases) {
        LastError::clear();
        // All three runs write to the same output names, so the later ones must replace what the
        // earlier ones left.
        ASSERT_TRUE(run(operatorMission(170, paraIn, out), dir_)) << paraIn << ": " << LastError::text();
        const auto copied = layerGeometries(path("o/rivers.shp"));
        const auto source = layerGeometries(path("in/rivers.shp"));
        ASSERT_EQ(copied.size(), source.size()) << paraIn;
        // A tolerance of 0.0 asks for identical coordinates in the same order. The size check
        // above keeps the index valid for both lists.
        for (size_t i = 0; i < copied.size(); ++i)
            EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(copied[i].get(), source[i].get(), 0.0)) << paraIn;
        // A pure copy turns no river away, so the error layer gets no geometries.
        EXPECT_TRUE(layerGeometries(path("o/errors.shp")).empty()) << paraIn;
        EXPECT_EQ(OperatorStores::heldCount(), 0);
    }
    // The lake marked with a capital T is a river layer of its own, with no
    // output element to go to.
    const CallPlan p = planned(170, cases[2], out);
    EXPECT_EQ(p.layers("river").size(), 2u);
    EXPECT_TRUE(p.layers("polygon").empty());
}

TEST_F(RiverLevelMissionsTest, MissingRolesFailNamingThem)
{
    struct Case {
        const char* what;
        std::string mission;
        const char* named;
    };
    const std::string out = operatorLayers("DstDataStores", {"o/a"});
    // A layer that does not open must be named by its own file, a missing role by its element. In
    // the later river line case the first line opens, yet the second still stops the whole
    // mission.
    const Case cases[] = {
        {"138 without rivers", operatorMission(138, "", out), "Layers"},
        {"138 with a rivers layer that does not open", operatorMission(138, operatorLayers("", {"in/gone"}), out),
            "gone"},
        {"146 without river polygons",
            operatorMission(146, "<FilePath note=\"RiverLine\">in/rivers</FilePath>", "<FilePath>o/a</FilePath>"),
            "RiverPolygon"},
        {"146 whose later river line does not open",
            operatorMission(146,
                "<FilePath note=\"RiverLine\">in/rivers</FilePath><FilePath note=\"RiverLine\">in/gone</FilePath>"
                "<FilePath note=\"RiverPolygon\">in/lake</FilePath>",
                "<FilePath>o/a</FilePath>"),
            "gone"},
        {"170 with only restricting layers",
            operatorMission(170, operatorLayers("", {"<FilePath restrict=\"true\">in/lake</FilePath>"}), out),
            "Layers"},
        {"170 without a result output", operatorMission(170, operatorLayers("", {"in/rivers"}), ""), "DstDataStores"},
    };
    for (const Case& c : cases) {
        // Several cases expect the same word, such as gone or Layers. A text left over from an
        // earlier case would satisfy the search below, so it is cleared first.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.what;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.what << ": " << LastError::text();
        // A refused mission must leave no output file behind, not even an empty one.
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.what;
        // Stores opened before the refusal must be released too, or they would still be held when
        // the next case starts.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.what;
    }
}

} // namespace
} // namespace MissionTest
