// The refinement missions of the operator-mission frame: linear entities
// repaired over several layers (91).

#include "MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/RefineMissionSettings.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <filesystem>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;

// Every call the plan makes to the setter, in order.
std::vector<SettingValue> refinePlannedValues(const CallPlan& plan, const std::string& setter)
{
    // Immediate calls are read before deferred ones, so a setter found in both lists gives its
    // immediate values first. A setter that is not called gives an empty vector, which is how the
    // tests below show that no call was planned.
    std::vector<SettingValue> values;
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            if (call.setter == setter)
                values.push_back(call.value);
        }
    }
    return values;
}

// Adds nothing to MissionFixture; the type of its own only gives these tests a suite name.
class RefineMissionTest : public MissionFixture {};

TEST_F(RefineMissionTest, EntityRepairSettings)
{
    // No layer is made in this test, so the plan has to come from the mission text alone, without
    // a.shp being there.
    const ParsedMission parsed("<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers><Parameter>"
                               "<NameField>NAME,,CLASS</NameField><TurnAngleEpsilon>30</TurnAngleEpsilon>"
                               "<CollinearAngleEpsilon>45</CollinearAngleEpsilon><ProDataMode>4</ProDataMode>"
                               "</Parameter></ParaIn><ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>"
                               "</Mission>");
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(91), parsed.mission(), dir_, plan)) << Vel::StoreCore::LastError::text();
    struct Case {
        const char* setter;
        // Stands for all calls of the setter, so the comparison covers their number, order and
        // type at once: a setting held as the integer 30 would not equal 30.0. An empty list
        // demands that the setter is not called.
        std::vector<SettingValue> values;
    };
    // The two names are one value, a list of strings, so NAME,,CLASS has to make a single call and
    // its empty middle piece has to be dropped.
    for (const Case& c : {
             // Two names, in their order (the handler adds one per piece).
             Case{"addNameField", {std::vector<std::string>{"NAME", "CLASS"}}},
             // Passed as written, without a degree conversion.
             Case{"setTurnAngleEpsilon", {30.0}},
             Case{"setProDataMode", {4}},
             // A setting not given makes no call.
             Case{"setShortArcLengthEpsilon", {}},
             Case{"setFuzzyTolerance", {}},
         }) {
        const std::vector<SettingValue> values = refinePlannedValues(plan, c.setter);
        EXPECT_TRUE(values == c.values) << c.setter;
    }
    // Degrees become exact radians.
    const std::vector<SettingValue> angle = refinePlannedValues(plan, "setCollinearAngleEpsilon");
    // Asserted first because angle[0] is read next and an empty list has no such element. The 45
    // degrees of the mission become 45 * pi / 180 = pi / 4, while the turn angle above stays 30.0.
    ASSERT_EQ(angle.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(angle[0]), M_PI / 4);
    ASSERT_EQ(plan.outputs.size(), 1u);
    EXPECT_EQ(plan.outputs[0].templateList, "source");
}

// What the handler refuses, each named, with nothing written; a run writes
// layer k into output k.
TEST_F(RefineMissionTest, EntityRepairLayers)
{
    // Two lines on the x axis that meet at (10, 0) and carry the same class. The layer is there
    // before the loop, so the first two cases are refused for their mission text and not for want
    // of a.shp.
    makeLayer("a.shp", "", {{0, 0, "a", "", 0, {{10, 0}}}, {10, 0, "a", "", 0, {{20, 0}}}});
    struct Case {
        const char* name;
        std::string mission;
        // Text the log has to contain, so that a refusal passes only when it tells which element
        // or file caused it.
        const char* named;
    };
    for (const Case& c : {
             Case{"no ParaIn/Layers",
                 "<Mission id=\"91\"><ParaIn/><ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>"
                 "</Mission>",
                 "ParaIn/Layers"},
             Case{"no output", "<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers></ParaIn>"
                               "<ParaOut/></Mission>",
                 "ParaOut/Layers"},
             Case{"no layer opens",
                 "<Mission id=\"91\"><ParaIn><Layers><FilePath>none.shp</FilePath></Layers></ParaIn>"
                 "<ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut></Mission>",
                 "none.shp"},
         }) {
        EXPECT_FALSE(run(c.mission, dir_)) << c.name;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.name << ": " << log();
        EXPECT_FALSE(std::filesystem::exists(path("o.shp"))) << c.name;
    }
    // Has to stay after the loop: this run writes o.shp, and the refused cases check that o.shp
    // does not exist.
    ASSERT_TRUE(run("<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers><Parameter>"
                    "<ProDataMode>2</ProDataMode><NameField>CLASS</NameField></Parameter></ParaIn><ParaOut><Layers>"
                    "<FilePath>o.shp</FilePath></Layers></ParaOut></Mission>",
        dir_))
        << log();
    // Checks only that something was written; how many features the two lines end up as is left
    // open here.
    EXPECT_FALSE(features("o.shp").empty());
}

// Mission 89's grid lengths are map millimetres; each layer's own
// attributes go with that layer.
TEST_F(RefineMissionTest, GridSelectorSettings)
{
    const ParsedMission parsed("<Mission id=\"89\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers><Parameter>"
                               "<Scale>10000</Scale><GridSize>5</GridSize><SelNumScaleMode>2</SelNumScaleMode>"
                               "</Parameter></ParaIn><ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>"
                               "</Mission>");
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(89), parsed.mission(), dir_, plan)) << Vel::StoreCore::LastError::text();
    // 5 mm at 1:10000 is 5 / 1000 * 10000 = 50 map units, so the plan has to hold the converted
    // length and not the 5 that was written.
    EXPECT_TRUE(refinePlannedValues(plan, "setGridSize") == std::vector<SettingValue>{50.0});
    // A mode is no length, so Scale leaves it at 2, held as an unsigned integer.
    EXPECT_TRUE(refinePlannedValues(plan, "setSelNumScaleMode") == std::vector<SettingValue>{std::uint64_t{2}});
    EXPECT_TRUE(refinePlannedValues(plan, "setMinDistance").empty());

    struct Case {
        const char* attributes;
        double prior;
        bool constraint;
        // Tells a rate that was given from one that was not; without it rate stays 0.0, which
        // alone could not be told from a written 0.
        bool hasRate;
        double rate;
    };
    // An attribute that is absent and one whose text is no number both leave prior at 1.0, and an
    // empty selectrate counts as not given. Only the lower-case word sets constraint: true gives
    // true, True gives false.
    for (const Case& c : {Case{"", 1.0, false, false, 0.0}, Case{"prior=\"<..>\" selectrate=\"\"", 1.0, false, false, 0.0},
             Case{"prior=\"2.5\" constraint=\"true\" selectrate=\"0.4\"", 2.5, true, true, 0.4},
             Case{"constraint=\"True\"", 1.0, false, false, 0.0}}) {
        // The attributes are pasted into a single FilePath element; the empty case leaves an
        // element without attributes, which shows the defaults.
        const ParsedMission layer(std::string("<Mission><ParaIn><FilePath ") + c.attributes
            + ">a.shp</FilePath></ParaIn></Mission>");
        const TaskRunner::GridLayerAttributes read
            = TaskRunner::readGridLayerAttributes(TaskRunner::firstChildElement(layer.paraIn(), "FilePath"));
        // Doubles are compared exactly here, so the text 0.4 has to be read as the very value the
        // literal 0.4 has.
        EXPECT_EQ(read.prior, c.prior) << c.attributes;
        EXPECT_EQ(read.constraint, c.constraint) << c.attributes;
        EXPECT_EQ(read.hasRate, c.hasRate) << c.attributes;
        EXPECT_EQ(read.rate, c.rate) << c.attributes;
    }
}

// A layer that does not open keeps its place: the first and third layers
// go to the first and third outputs, the second output is not made.
TEST_F(RefineMissionTest, GridSelectorPairsByPosition)
{
    // A grid of 5 columns and 4 rows, 10 units apart: i = 7 gives column 2 and row 1, the point
    // (20, 10). Both layers get these same 20 points.
    std::vector<Shape> points;
    for (int i = 0; i < 20; ++i)
        points.push_back({10.0 * (i % 5), 10.0 * (i / 5), "p" + std::to_string(i)});
    makeLayer("a.shp", "", points);
    makeLayer("c.shp", "", points);
    // The run has to succeed although none.shp cannot be opened. One absent layer among others is
    // passed over, unlike the mission 91 case above, where the only layer is the absent one and
    // the run fails.
    ASSERT_TRUE(run("<Mission id=\"89\"><ParaIn><Layers><FilePath prior=\"2\">a.shp</FilePath>"
                    "<FilePath>none.shp</FilePath><FilePath prior=\"1\">c.shp</FilePath></Layers><Parameter>"
                    "<GridSize>25</GridSize><GridSelNum>1</GridSelNum><GridSelMaxNum>2</GridSelMaxNum></Parameter>"
                    "</ParaIn><ParaOut><Layers><FilePath>o1.shp</FilePath><FilePath>o2.shp</FilePath>"
                    "<FilePath>o3.shp</FilePath></Layers></ParaOut></Mission>",
        dir_))
        << log();
    EXPECT_TRUE(std::filesystem::exists(path("o1.shp")));
    EXPECT_FALSE(std::filesystem::exists(path("o2.shp")));
    EXPECT_TRUE(std::filesystem::exists(path("o3.shp")));
    // The inputs hold 2 * 20 = 40 points, so a sum below 40 proves that the selection dropped at
    // least one. The exact number kept is not fixed by this test.
    EXPECT_LT(features("o1.shp").size() + features("o3.shp").size(), 40u);
    // A Layers element without any FilePath is refused too, and the log has to name it.
    EXPECT_FALSE(run("<Mission id=\"89\"><ParaIn><Layers/></ParaIn><ParaOut><Layers><FilePath>o4.shp</FilePath>"
                     "</Layers></ParaOut></Mission>",
        dir_));
    EXPECT_NE(log().find("ParaIn/Layers"), std::string::npos) << log();
}

// Mission 10's own rules over its plan: lengths by RefScale, the transform
// switch by the reference scale, the resolution above 1024 only.
TEST_F(RefineMissionTest, AdjoinCalls)
{
    struct Case {
        const char* name;
        const char* parameter;
        // Only the calls of this setter are compared; whatever else the plan holds does not matter
        // to the case.
        const char* setter;
        std::vector<SettingValue> values;
    };
    // At 1:50000 a marked length of 2 becomes 2 / 1000 * 50000 = 100, while the default of 20
    // stays 20 at the same scale. The switch compares the two scales: 50000 against 25000 gives
    // true, against 100000 false. A resolution of 512 makes no call at all, not even one with the
    // default 4096, which is planned only when the setting is absent.
    for (const Case& c : {
             Case{"a length marked RefScale is map millimetres", "<Scale>50000</Scale><CrossLength RefScale=\"true\">2"
                 "</CrossLength>", "setCrossLength", {100.0}},
             Case{"an unmarked length stays", "<Scale>50000</Scale><CrossLength>2</CrossLength>", "setCrossLength",
                 {2.0}},
             Case{"a default is never scaled", "<Scale>50000</Scale>", "setLShapeToIShapeLength", {20.0}},
             Case{"Scale at least RefScale transforms", "<Scale>50000</Scale><RefScale>25000</RefScale>",
                 "setUseCoorTransform", {true}},
             Case{"Scale below RefScale does not", "<Scale>50000</Scale><RefScale>100000</RefScale>",
                 "setUseCoorTransform", {false}},
             Case{"a resolution of 1024 or less is not passed",
                 "<CoorTransformResolution>512</CoorTransformResolution>", "setCoorTransformResolution", {}},
             Case{"without it 4096", "", "setCoorTransformResolution", {std::uint64_t{4096}}},
         }) {
        // ParaOut is left empty: planning alone accepts that, and these cases look at calls and
        // input layers only.
        const ParsedMission parsed(std::string("<Mission id=\"10\"><ParaIn><Layers><FilePath>a.shp</FilePath>"
                                               "<FilePath InSrsLayer=\"true\">b.shp</FilePath></Layers><Parameter>")
            + c.parameter + "</Parameter></ParaIn><ParaOut/></Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(10), parsed.mission(), dir_, plan)) << c.name;
        // Works on the plan that planMission has filled, so it has to come second; the values
        // below are those left after both steps.
        TaskRunner::planAdjoinCalls(plan);
        EXPECT_TRUE(refinePlannedValues(plan, c.setter) == c.values) << c.name;
        // The InSrsLayer attribute decides the list: b.shp goes to insrs and a.shp to main. A
        // count of one in each shows that b.shp is not entered in both.
        EXPECT_EQ(plan.layers("main").size(), 1u) << c.name;
        EXPECT_EQ(plan.layers("insrs").size(), 1u) << c.name;
    }
}

// OnlyOutputSkeletonLine makes the result a line layer even from polygons;
// a mission without its in-reference layer fails naming it.
TEST_F(RefineMissionTest, AdjoinLayers)
{
    // Two squares with sides of 100 that touch along x = 100, one in each layer.
    makeLayer("a.shp", "", {{0, 0, "a", "", 100}});
    makeLayer("b.shp", "", {{100, 0, "b", "", 100}});
    // Used by both runs below, so the first one cannot be failing over its outputs: the second is
    // accepted with the same ones.
    const std::string out = "<ParaOut><Layers note=\"DstDataStores\"><FilePath>o.shp</FilePath></Layers>"
                            "<Layers note=\"DstErrorDataStores\"><FilePath>e.shp</FilePath></Layers></ParaOut>";
    EXPECT_FALSE(run("<Mission id=\"10\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers></ParaIn>" + out
            + "</Mission>",
        dir_));
    EXPECT_NE(log().find("InSrsLayer"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(path("o.shp")));
    ASSERT_TRUE(run("<Mission id=\"10\"><ParaIn><Layers><FilePath>a.shp</FilePath><FilePath InSrsLayer=\"true\">"
                    "b.shp</FilePath></Layers><Parameter><OnlyOutputSkeletonLine>true</OnlyOutputSkeletonLine>"
                    "</Parameter></ParaIn>" + out + "</Mission>",
        dir_))
        << log();
    DataStore* result = openStore(path("o.shp"));
    // Stops the test before the pointer is used when the result did not open.
    ASSERT_NE(result, nullptr);
    // Both inputs are polygon layers, so a line type cannot have been taken over from them and has
    // to come from the option.
    EXPECT_EQ(result->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_LineString);
    // The store is a raw pointer that the test has to give back itself. The check before it is an
    // EXPECT, so a wrong type still reaches this release.
    TaskRunner::releaseDataStore(result);
    EXPECT_TRUE(std::filesystem::exists(path("e.shp")));
}

} // namespace
} // namespace MissionTest
