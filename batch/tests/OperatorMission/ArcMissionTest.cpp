// The arc cleaning and triangulation missions on small layers: what each
// handler decides itself (which settings reach the operator and in what
// form, which layers pair with which outputs, what it refuses before a
// store is made). What the operators do to a network is tested with them.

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

// Small layers whose outcome can be worked out by hand. Tests either plan a mission and look at
// the settings it would pass on, or run it and read the log and the files under o/, while the
// layers under in/ serve as input.
class ArcMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A road with a 5 m dangle at its middle, and a road apart.
        makeLayer("in/a.shp", "a",
            {{0, 0, "main", "", 0, {{50, 0}}}, {50, 0, "main", "", 0, {{100, 0}}}, {50, 0, "dangle", "", 0, {{50, 5}}}});
        makeLayer("in/b.shp", "b", {{0, 50, "b1", "", 0, {{100, 50}}}});
        // The corners of a 10 by 10 square, which triangulate into two triangles.
        makeLayer("in/p.shp", "p", {{0, 0, "p1"}, {10, 0, "p2"}, {0, 10, "p3"}, {10, 10, "p4"}});
    }
};

// The layer group that mission 74 takes its targets from; the refusal test shows that a group
// noted ReferenceDataStore does not stand in for it. Missions 78 and 79 are given groups with an
// empty note.
std::string arcTargets(const std::vector<std::string>& layers)
{
    return operatorLayers("TargetDataStore", layers);
}

// Each row plans a mission without running it and looks up one setting in the plan, so a label
// recurs in several rows when one mission text is checked for several settings.
TEST_F(ArcMissionTest, SettingsReachTheOperatorAsTheMissionGivesThem)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        const char* setting; // a setter, or a value the handler reads itself
        // What the plan must hold for the setting, in its exact type. An empty list means that the
        // setter is not called or the value is not recorded, which differs from being passed a
        // default.
        std::vector<SettingValue> values;
    };
    const std::string targets = arcTargets({"in/a"});
    const std::string lines = operatorLayers("", {"in/a"});
    // Leaving out Parameter is not the same as giving it without an attribute. Without it
    // deletePsudoNode is true and the vertex tolerance 0.0001; with it, a missing attribute means
    // false and no vertex tolerance call. NetPolygonArea behaves likewise:
    // removeNoExtentionArcOnly is true without the element and false when the element lacks the
    // attribute. For 79, an ArcExtend of 2 mm at 1:5000 is 0.002 * 5000 = 10 ground metres, while
    // NodeFitting stays 2.
    const std::vector<Case> cases = {
        // Without Parameter the three tolerances and the merge hold their defaults.
        {"74 without Parameter", 74, targets, "setFuzzyTolerance", {0.0001}},
        {"74 without Parameter", 74, targets, "setIntersectTolerance", {1e-6}},
        {"74 without Parameter", 74, targets, "setRedundancyVertexTolerance", {0.0001}},
        {"74 without Parameter", 74, targets, "@deletePsudoNode", {true}},
        // A tolerance attribute left out keeps its default, never a huge negative number.
        {"74 fuzzyTor only", 74, targets + "<Parameter fuzzyTor=\"0.01\"/>", "setIntersectTolerance", {1e-6}},
        {"74 fuzzyTor only", 74, targets + "<Parameter fuzzyTor=\"0.01\"/>", "setFuzzyTolerance", {0.01}},
        {"74 fuzzyTor only", 74, targets + "<Parameter fuzzyTor=\"0.01\"/>", "setRedundancyVertexTolerance", {}},
        {"74 fuzzyTor only", 74, targets + "<Parameter fuzzyTor=\"0.01\"/>", "@deletePsudoNode", {false}},
        {"74 vertex tolerance 0", 74, targets + "<Parameter redundancyVertexTor=\"0\"/>",
            "setRedundancyVertexTolerance", {}},
        {"74 vertex tolerance", 74, targets + "<Parameter redundancyVertexTor=\"0.5\"/>",
            "setRedundancyVertexTolerance", {0.5}},
        {"74 lengths", 74, targets + "<Parameter><BrokenArcTorlerence>30</BrokenArcTorlerence></Parameter>",
            "setBrokenArcTorlerence", {30.0}},
        {"74 lengths", 74, targets + "<Parameter/>", "setAloneArcTorlerence", {-1.0}},
        {"74 LinkArcStyle", 74, targets + "<Parameter/>", "setLinkArcStyle", {static_cast<unsigned char>(3)}},
        {"74 main arcs", 74,
            targets + "<Parameter><HigherParameter><MainArcAngle>0.5</MainArcAngle><NetPolygonArea>200"
                      "</NetPolygonArea></HigherParameter></Parameter>",
            "HigherParameter/NetPolygonArea", {200.0}},
        {"74 main arcs", 74, targets + "<Parameter/>", "HigherParameter/MainArcAngle", {-1.0}},
        {"74 area without its attribute", 74,
            targets + "<Parameter><HigherParameter><NetPolygonArea>200</NetPolygonArea></HigherParameter></Parameter>",
            "HigherParameter/NetPolygonArea/@removeNoExtentionArcOnly", {false}},
        {"74 without NetPolygonArea", 74, targets + "<Parameter/>",
            "HigherParameter/NetPolygonArea/@removeNoExtentionArcOnly", {true}},
        // 79: the extension in map millimetres, the fitting as given.
        {"79 extension at 1:5000", 79, lines + "<Parameter><Scale>5000</Scale><ArcExtend>2</ArcExtend></Parameter>",
            "ArcExtend", {10.0}},
        {"79 fitting", 79, lines + "<Parameter><Scale>5000</Scale><NodeFitting>2</NodeFitting></Parameter>",
            "NodeFitting", {2.0}},
        {"79 defaults", 79, lines + "<Parameter/>", "setLinkArcStyle", {static_cast<unsigned char>(7)}},
        {"79 defaults", 79, lines + "<Parameter/>", "setIntersectTolerance", {1e-6}},
        {"79 defaults", 79, lines + "<Parameter/>", "setRedundancyVertexTolerance", {}},
        {"79 defaults", 79, lines + "<Parameter/>", "setRestuctEntity", {true}},
        // 78: only the flags given, in table order; the type's low eight bits.
        {"78 one flag", 78, lines + "<Torlerences/><Options><InGeosFlag>true</InGeosFlag></Options>",
            "Options/InGeosFlag", {true}},
        {"78 one flag", 78, lines + "<Torlerences/><Options><InGeosFlag>true</InGeosFlag></Options>",
            "Options/DefaultFlag", {}},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        // A failed plan ends the test here with the cause, since an empty plan would satisfy the
        // rows that expect no value.
        ASSERT_TRUE(plan(c.id, operatorMission(c.id, c.paraIn, operatorLayers("DstDataStore", {"o/1"})), planned))
            << c.label << ": " << LastError::text();
        std::vector<SettingValue> values = plannedCallValues(planned, c.setting);
        // The first letter decides where to look: names starting with 's' are setters among the
        // planned calls, and anything else is a key in planned.values. A value whose key started
        // with 's' would therefore need another way to be told apart.
        if (c.setting[0] != 's') {
            values.clear();
            auto found = planned.values.find(c.setting);
            if (found != planned.values.end())
                values.push_back(found->second);
        }
        // Sizes are compared with ASSERT because the loop below indexes both lists.
        ASSERT_EQ(values.size(), c.values.size()) << c.label << " " << c.setting;
        for (size_t i = 0; i < values.size(); ++i) {
            // Doubles get a small tolerance because some are computed, such as the extension at
            // scale. Everything else must match in type as well as value: the style is expected as
            // an unsigned char 3, and a double 3.0 would not equal it.
            if (std::holds_alternative<double>(c.values[i]) && std::holds_alternative<double>(values[i]))
                EXPECT_NEAR(std::get<double>(values[i]), std::get<double>(c.values[i]), 1e-12) << c.label;
            else
                EXPECT_EQ(values[i], c.values[i]) << c.label << " " << c.setting;
        }
    }
}

// The setters of 74 come in the operator's order: tolerances first, then
// the link settings, then the four lengths.
TEST_F(ArcMissionTest, LineCleaningSettersComeInTheirOrder)
{
    CallPlan planned;
    // All three tolerances are given, because the setter for the vertex tolerance is planned just
    // when its attribute is there and not zero. The link settings and lengths are left out and
    // still appear in the list.
    ASSERT_TRUE(plan(74,
        operatorMission(74, arcTargets({"in/a"}) + "<Parameter fuzzyTor=\"0.1\" intersectTor=\"0.2\" "
                                                   "redundancyVertexTor=\"0.3\"/>",
            operatorLayers("DstDataStore", {"o/1"})),
        planned));
    std::vector<std::string> setters;
    for (const PlannedCall& call : planned.deferredCalls)
        setters.push_back(call.setter);
    // The whole list is compared, so a setter added, dropped or moved fails the test.
    EXPECT_EQ(setters, (std::vector<std::string>{"setFuzzyTolerance", "setIntersectTolerance",
                           "setRedundancyVertexTolerance", "setLinkArcStyle", "setMemeoryLinkFIDs",
                           "setMainIDNormalize", "setIslandPureArcTorlerence", "setIslandLinkArcTorlerence",
                           "setAloneArcTorlerence", "setBrokenArcTorlerence"}));
}

// Missions that cannot run fail naming what is missing, and make nothing.
TEST_F(ArcMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        // Text that the log must contain after the refusal: the element, the path or the operation
        // at fault.
        const char* named;
    };
    const std::string out = operatorLayers("DstDataStore", {"o/1"});
    const std::string lines = operatorLayers("", {"in/a"});
    // A complete set of options for 78, so that the row using it can fail for its source alone.
    const std::string options = "<Torlerences><a>0</a><b>0</b><c>0</c></Torlerences><Options><DefaultFlag>true"
                                "</DefaultFlag><InGeosFlag>true</InGeosFlag><BuildDelaunaySingle>false"
                                "</BuildDelaunaySingle><GeometryType>4</GeometryType></Options>";
    // Each row spoils one thing in a mission that would otherwise have what it needs, so the named
    // cause is the one under test. The style of 300 is refused because it does not fit the
    // unsigned char that the setter takes, whose largest value is 255.
    const std::vector<Case> cases = {
        {"74 without targets", 74, operatorLayers("ReferenceDataStore", {"in/b"}), out, "TargetDataStore"},
        {"74 no target opens", 74, arcTargets({"in/none"}), out, "in/none"},
        {"74 LinkArcStyle 300", 74, arcTargets({"in/a"}) + "<Parameter><LinkArcStyle>300</LinkArcStyle></Parameter>",
            out, "LinkArcStyle"},
        {"74 without outputs", 74, arcTargets({"in/a"}), "", "ParaOut"},
        {"79 without Parameter", 79, lines, out, "ParaIn/Parameter"},
        {"79 without Layers", 79, "<Parameter/>", out, "ParaIn/Layers"},
        {"78 without Options", 78, lines + "<Torlerences/>", out, "ParaIn/Options"},
        {"78 without Torlerences", 78, lines + "<Options/>", out, "ParaIn/Torlerences"},
        {"78 no source opens", 78, operatorLayers("", {"in/none"}) + options, out, "in/none"},
        // Two of the three switches: the triangulation refuses to run.
        {"78 two switches", 78,
            lines + "<Torlerences><a>0</a><b>0</b><c>0</c></Torlerences><Options><DefaultFlag>true</DefaultFlag>"
                    "<InGeosFlag>true</InGeosFlag><GeometryType>4</GeometryType></Options>",
            out, "Delaunay"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Clears the error left by the row before, so that a stale cause cannot be taken for this
        // one.
        LastError::clear();
        EXPECT_FALSE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        // The input still has its two main roads and the dangle, so the refusal changed nothing in
        // the source either.
        EXPECT_EQ(features(path("in/a.shp")).size(), 3u) << c.label;
        // The stores opened before the refusal must have been given back on the failure path too.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Target k goes into output k, however many output children there are;
// a failed target keeps its place, so its output is not made.
TEST_F(ArcMissionTest, TargetsPairWithTheOutputsOfTheirPlace)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        // Output path to the names of the features expected in it, in file order.
        std::map<std::string, std::vector<std::string>> written;
        std::vector<std::string> absent;
    };
    // Asks for fitting without ArcExtend. With neither of them, as in the row with the bare
    // Parameter, 79 writes copies.
    const std::string extend = "<Parameter><Scale>1000</Scale><NodeFitting>0.1</NodeFitting></Parameter>";
    // The dangle is 5 m long, so a length of 10 removes it and a length of 2 keeps it. The two
    // main roads stay separate after the removal because Parameter is given without
    // deletePsudoNode, which then reads as false. Where in/none does not open, o/1 is not made and
    // b1 still goes to o/2 instead of moving up.
    const std::vector<Case> cases = {
        {"74, two targets and three outputs", 74,
            arcTargets({"in/a", "in/b"}) + "<Parameter><BrokenArcTorlerence>10</BrokenArcTorlerence></Parameter>",
            {{"o/1.shp", {"main", "main"}}, {"o/2.shp", {"b1"}}}, {"o/3.shp"}},
        {"74, the dangle longer than the length", 74,
            arcTargets({"in/a"}) + "<Parameter><BrokenArcTorlerence>2</BrokenArcTorlerence></Parameter>",
            {{"o/1.shp", {"main", "main", "dangle"}}}, {"o/2.shp", "o/3.shp"}},
        {"74, a later target group replaces the first", 74,
            arcTargets({"in/a"}) + arcTargets({"in/b"}) + "<Parameter/>", {{"o/1.shp", {"b1"}}},
            {"o/2.shp", "o/3.shp"}},
        {"79, neither asked: copies", 79, operatorLayers("", {"in/none", "in/b"}) + "<Parameter/>",
            {{"o/2.shp", {"b1"}}}, {"o/1.shp", "o/3.shp"}},
        {"79, fitting", 79, operatorLayers("", {"in/a", "in/b"}) + extend,
            {{"o/1.shp", {"main", "main", "dangle"}}, {"o/2.shp", {"b1"}}}, {"o/3.shp"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // The same three outputs are offered in every row, and the run must succeed even when
        // there are fewer targets or one of them does not open.
        EXPECT_TRUE(run(operatorMission(c.id, c.paraIn, operatorLayers("DstDataStore", {"o/1", "o/2", "o/3"})), dir_))
            << c.label << "\n" << log();
        for (const auto& written : c.written) {
            // Names are compared as an ordered list, so a lost, doubled or reordered feature fails
            // as well.
            std::vector<std::string> got = features(path(written.first));
            EXPECT_EQ(got, written.second) << c.label << " " << written.first;
        }
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// The triangles over four corners of a square, the first layer not
// opening: the output is made after the first that did, in the type asked
// for (its low eight bits); a type the operator does not write (3) keeps
// the template's point type and writes nothing.
TEST_F(ArcMissionTest, TrianglesAreWrittenInTheTypeAsked)
{
    // The type as written in the mission, and how many features the output then holds.
    struct Case {
        const char* type;
        size_t count;
    };
    // Type 4 gives the two triangles of the square and type 1 four points. 260 is 256 + 4, whose
    // low eight bits are 4, so it acts as type 4. Type 3 still succeeds but yields an empty layer.
    const std::vector<Case> cases = {{"4", 2}, {"260", 2}, {"1", 4}, {"3", 0}};
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Here a single output serves the whole group: in/p comes second, yet its triangles go to
        // o/t, unlike 79 where each target keeps the output of its own place.
        const std::string paraIn = operatorLayers("", {"in/none", "in/p"})
            + "<Torlerences><a>0</a><b>0</b><c>0</c></Torlerences><Options><DefaultFlag>true</DefaultFlag>"
              "<InGeosFlag>true</InGeosFlag><BuildDelaunaySingle>false</BuildDelaunaySingle><GeometryType>"
            + c.type + "</GeometryType></Options>";
        EXPECT_TRUE(run(operatorMission(78, paraIn, operatorLayers("", {"o/t"})), dir_)) << c.type << "\n" << log();
        EXPECT_EQ(features(path("o/t.shp")).size(), c.count) << c.type;
        // Opens the written file again to read its geometry type, which the feature count cannot
        // show, least of all for the empty layer of type 3.
        DataStore* made = openStore(path("o/t.shp"));
        ASSERT_NE(made, nullptr) << c.type;
        // The low byte of the number asked for, so 260 & 0xff = 4, except for 3, where the layer
        // keeps point type 1.
        const int expected = std::string(c.type) == "3" ? 1 : std::stoi(c.type) & 0xff;
        EXPECT_EQ(static_cast<int>(made->GetFeatureSchema()->GetGeomType()), expected) << c.type;
        // The check above is an EXPECT, which lets the test go on, so the store is released even
        // when the type is wrong.
        Vel::TaskRunner::releaseDataStore(made);
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.type;
    }
}

} // namespace
} // namespace MissionTest
