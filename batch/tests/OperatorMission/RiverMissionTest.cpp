// The river missions (217, 221, 235) on small river layers: the settings
// each hands its operator, what it refuses before a store is made, and how
// its outputs pair with its river layers. What the operators mark is tested
// with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Two kinds of test share these layers. Planning tests build a CallPlan and read the values it
// holds, while running tests carry the mission out on disk and look at the files and the stores
// left behind.
class RiverMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A main river with a tributary joining it, and a river apart.
        makeLayer("in/a.shp", "a",
            {{0, 0, "main", "", 0, {{100, 0}, {200, 0}}}, {100, 60, "side", "", 0, {{100, 0}}}});
        // The layers are told apart by their feature names: main and side come only from in/a, far
        // only from in/b and lone only from in/c, so a result shows which layer it was made from.
        makeLayer("in/b.shp", "b", {{0, 300, "far", "", 0, {{80, 300}}}});
        makeLayer("in/c.shp", "c", {{300, 0, "lone", "", 0, {{300, 90}}}});
    }

    // Plans the mission without running it and returns the values handed to one setter, an empty
    // list when the plan has no such call. A plan that fails is reported but does not stop the
    // caller, so the remaining cases of a table are still tried.
    std::vector<SettingValue> planned(int id, const std::string& parameter, const std::string& setter)
    {
        CallPlan calls;
        EXPECT_TRUE(plan(id, riverMission(id, parameter), calls)) << id << " " << parameter << LastError::text();
        return plannedCallValues(calls, setter);
    }

    // The parameter text follows the Layers element inside ParaIn; an empty one leaves the mission
    // without a Parameter element, which is how the defaults are reached.
    static std::string riverMission(int id, const std::string& parameter)
    {
        return operatorMission(id, operatorLayers("", {"in/a"}) + parameter,
            operatorLayers("DstDataStores", {"o/a"}));
    }
};

using Texts = std::vector<std::string>;

TEST_F(RiverMissionTest, SettingsReachTheOperatorConvertedOrDefaulted)
{
    struct Case {
        int id;
        std::string parameter;
        std::string setter;
        // The exact list expected, compared by type as well as value; an empty list means that the
        // setter must not be called at all.
        std::vector<SettingValue> values;
    };
    // With a Scale, lengths are map millimetres turned into ground metres: 5 at 10000 gives 5 *
    // 10000 / 1000 = 50, and without a Scale 50 stays 50. In the length table only RiverLength is
    // converted, so 1000 becomes 10000 while its width stays 0.2. Table numbers are expected as
    // text with 17 significant digits, hence 0.20000000000000001. An empty item, as in 1000,,2000,
    // is dropped before lengths and widths are paired. A given angle is in degrees, 30 becoming pi
    // / 6, but the default 0.34 is passed on as it is.
    const std::vector<Case> cases = {
        {217, "", "setCheckField", {std::string("CHECK")}},
        // An empty element keeps the default instead of an undefined value.
        {217, "<Parameter><CheckField></CheckField><TopoProcessType/></Parameter>", "setCheckField",
            {std::string("CHECK")}},
        {217, "<Parameter><TopoProcessType/></Parameter>", "setTopoProcessType", {63}},
        {217, "<Parameter><CheckField>SRC</CheckField></Parameter>", "setCheckField", {std::string("SRC")}},
        {217, "", "addNameFields", {}},
        {221, "", "addNameFields", {std::string("NAME")}},
        {221, "", "setFromField", {std::string("FromField")}},
        {221, "<Parameter><RiverStandardLength>50</RiverStandardLength></Parameter>", "setRiverStandardLength",
            {50.0}},
        {221, "<Parameter><Scale>10000</Scale><RiverStandardLength>5</RiverStandardLength></Parameter>",
            "setRiverStandardLength", {50.0}},
        {221, "<Parameter><Scale>10000</Scale><RiverLengthLevel><RiverLength>1000,2000</RiverLength>"
              "<ToWidth>0.2,0.4</ToWidth></RiverLengthLevel></Parameter>",
            "addRiverLengthToWidth", {Texts{"10000", "0.20000000000000001"}, Texts{"20000", "0.40000000000000002"}}},
        {221, "<Parameter><RiverLengthLevel><RiverLength>1000,,2000</RiverLength><ToWidth>0.2,0.4</ToWidth>"
              "</RiverLengthLevel></Parameter>",
            "addRiverLengthToWidth", {Texts{"1000", "0.20000000000000001"}, Texts{"2000", "0.40000000000000002"}}},
        // The table's ToWidth is not the mission's end width.
        {221, "<Parameter><RiverLengthLevel><RiverLength>1000</RiverLength><ToWidth>0.2</ToWidth>"
              "</RiverLengthLevel></Parameter>",
            "setToWidth", {0.6}},
        {235, "", "setAngleEpsilon", {0.34}},
        {235, "<Parameter><AngleEpsilon>30</AngleEpsilon></Parameter>", "setAngleEpsilon", {M_PI / 6.0}},
        {235, "<Parameter><NameField>NAME,CLASS</NameField></Parameter>", "addNameFields", {Texts{"NAME", "CLASS"}}},
        {235, "", "addNameFields", {}},
        {235, "<Parameter><Scale>10000</Scale><LengthEpsilon>2</LengthEpsilon></Parameter>", "setLengthEpsilon",
            {20.0}},
        {235, "", "setIsolateField", {std::string("ISOLATE")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planned(c.id, c.parameter, c.setter), c.values) << c.id << " " << c.parameter;
}

// ParaIn names three river files in two Layers elements and ParaOut names two outputs. Only in/a
// is taken as a source, and the second output is not planned because no river is left for it.
TEST_F(RiverMissionTest, OnlyTheFirstLayersElementHoldsTheRivers)
{
    CallPlan calls;
    ASSERT_TRUE(plan(217,
        operatorMission(217, operatorLayers("", {"in/a"}) + operatorLayers("", {"in/b", "in/c"}),
            operatorLayers("DstDataStores", {"o/a", "o/b"})),
        calls));
    // Fatal, since the output count below means something only when exactly one river was taken.
    ASSERT_EQ(calls.layers("source").size(), 1u);
    EXPECT_EQ(calls.outputs.size(), 1u);
}

TEST_F(RiverMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        // Texts that must all appear in the log. A mismatch between two lists has to name both
        // elements, as either one may be the wrong one.
        std::vector<const char*> named;
    };
    const std::string rivers = operatorLayers("", {"in/a"});
    const std::string out = operatorLayers("DstDataStores", {"o/a"});
    // Each case breaks one thing and keeps the rest valid, so the refusal can only come from that
    // cause. The style 300 is past 255, the largest value a byte holds.
    const std::vector<Case> cases = {
        {"217 without an output", 217, rivers, "", {"ParaOut"}},
        {"221 without an output", 221, rivers, "", {"ParaOut"}},
        {"235 without an output", 235, rivers, "", {"ParaOut"}},
        {"217 without river layers", 217, "", out, {"ParaIn/Layers"}},
        {"235 no river opens", 235, operatorLayers("", {"in/none"}), out, {"in/none"}},
        {"221 three lengths and two widths", 221,
            rivers + "<Parameter><RiverLengthLevel><RiverLength>1,2,3</RiverLength><ToWidth>0.2,0.4</ToWidth>"
                     "</RiverLengthLevel></Parameter>",
            out, {"RiverLength", "ToWidth"}},
        {"221 lengths without widths", 221,
            rivers + "<Parameter><RiverLengthLevel><RiverLength>1,2</RiverLength></RiverLengthLevel></Parameter>",
            out, {"RiverLength", "ToWidth"}},
        {"235 a style past a byte", 235, rivers + "<Parameter><ModeStyle>300</ModeStyle></Parameter>", out,
            {"ModeStyle"}},
    };
    for (const Case& c : cases) {
        // Outputs and logs of the case before are cleared, because several cases expect the same
        // text, such as ParaOut, and an old message would satisfy the next one.
        fs::remove_all(path("o"));
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << c.label;
        for (const char* named : c.named)
            EXPECT_NE(log().find(named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        // A refusal must also give back any store opened before the cause was found.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// River k goes into the output made after it: a river layer that does not
// open gets no output and shifts none, and an output named as its river
// replaces that river only.
TEST_F(RiverMissionTest, OutputsPairWithTheirRiversAndReplaceOnlyTheirOwn)
{
    for (int id : {217, 221, 235}) {
        fs::remove_all(path("o"));
        // The middle river does not exist, so its partner o/b must stay unmade while in/c still
        // goes to o/c.
        const std::string paraIn = operatorLayers("", {"in/a", "in/none", "in/c"});
        ASSERT_TRUE(run(operatorMission(id, paraIn, operatorLayers("DstDataStores", {"o/a", "o/b", "o/c"})), dir_))
            << id << "\n" << log();
        EXPECT_FALSE(exists(path("o/b.shp"))) << id;
        EXPECT_EQ(layerGeometries(path("o/c.shp")).size(), 1u) << id;
        for (const std::string& river : features(path("o/a.shp")))
            EXPECT_TRUE(river == "main" || river == "side") << id << " " << river;
        // Had the missing river shifted the pairing, lone would have landed in o/b and this layer
        // would not exist.
        EXPECT_EQ(features(path("o/c.shp")), Texts{"lone"}) << id;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << id;
    }
    // Taken before the copies are made and the mission runs, so it holds the untouched bytes of
    // in/a and in/b to compare with afterwards.
    const auto before = folderSnapshot("in");
    for (const std::string stem : {"a", "b"})
        copyShapefileSet(path("in/" + stem), path("in/copy_" + stem));
    // Two rivers but one output, named like the first river: copy_a is replaced by its own result
    // and copy_b has no output to go to.
    ASSERT_TRUE(run(operatorMission(217, operatorLayers("", {"in/copy_a", "in/copy_b"}),
                        operatorLayers("DstDataStores", {"in/copy_a"})),
        dir_))
        << log();
    EXPECT_FALSE(features(path("in/copy_a.shp")).empty());
    // The copy started out equal to in/b, so equal bytes now show that the mission left its second
    // river alone.
    EXPECT_EQ(folderSnapshot("in").at(path("in/copy_b.dbf")), before.at(path("in/b.dbf")));
    EXPECT_EQ(readFile(path("in/a.dbf")), before.at(path("in/a.dbf")));
}

// 235: a layer marked both restrict and polygon is one store in three lists,
// released once; a flag written "True" is not one.
TEST_F(RiverMissionTest, IsolatedRiverFlagsShareOneStore)
{
    // The first pass sets both flags on in/c. In the second, True does not count as the flag, so
    // in/c is treated as an ordinary river.
    for (const char* flags : {"restrict=\"true\" polygon=\"true\"", "restrict=\"True\""}) {
        fs::remove_all(path("o"));
        // The rivers are written as whole FilePath elements here, not bare paths, so that in/c can
        // carry its attributes.
        const std::string paraIn = operatorLayers("",
            {"<FilePath>in/a</FilePath>", std::string("<FilePath ") + flags + ">in/c</FilePath>"});
        EXPECT_TRUE(run(operatorMission(235, paraIn, operatorLayers("DstDataStores", {"o/a", "o/c"})), dir_))
            << flags << "\n" << log();
        // Flagged or not, in/c is still a river of the mission and keeps its place in the pairing,
        // so its output is made.
        EXPECT_TRUE(exists(path("o/c.shp"))) << flags;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << flags;
    }
}

} // namespace
} // namespace MissionTest
