// Mission 255, the entity matching of two layers (CartoOps): its roles'
// layers and settings read from the role elements before anything opens,
// each output role taking the last of its layers, outputs committed only
// after the operator succeeded.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Builds the content of ParaIn with both roles, each matching on the field CLASS. The extra texts
// go inside their role element, after its Fields, while parameter stands beside the roles; a
// Buffer therefore belongs to one role and a Method to the mission.
std::string entityMatchRoles(const std::string& entityExtra, const std::string& needExtra,
    const std::string& parameter = "")
{
    return "<Entity><FilePath>in/areas</FilePath><Fields><Field>CLASS</Field></Fields>" + entityExtra
        + "</Entity><NeedEntity><FilePath>in/points</FilePath><Fields><Field>CLASS</Field></Fields>" + needExtra
        + "</NeedEntity>" + parameter;
}

// The features are few enough that each result can be listed in full, so the tests compare
// contents and not counts.
class EntityMatchMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        // Two areas; a point in each with its area's class, one with another
        // text in the first, and one outside both.
        makeLayer("in/areas.shp", "areas", {{0, 0, "forest", "", 100}, {200, 0, "lake", "", 100}});
        // Points a and b lie in an area of their own class and should match. Point c lies in the
        // first area but has another class, and d has a fitting class but lies far from both
        // areas, so each of these two fails for one reason alone.
        makeLayer("in/points.shp", "points",
            {{50, 50, "forest", "a"}, {250, 50, "lake", "b"}, {20, 20, "xyz", "c"}, {500, 500, "forest", "d"}});
    }
};

// A setting that is absent from the mission must lead to no call, which is different from a call
// with a default. The cases therefore tell apart an element left out, an empty one and one with a
// value.
TEST_F(EntityMatchMissionTest, SettingsComeFromTheRolesAndParameterOnlyWhenGiven)
{
    struct Case {
        const char* label;
        std::string paraIn;
        const char* setter;
        // When false, the setter must not be planned and value is ignored.
        bool called;
        SettingValue value;
    };
    // Buffer shows the difference best: absent it plans no call, empty it plans a call with 0, and
    // 12.5 arrives as 12.5. The field names form one list in a single call, in which the empty
    // Field keeps its place: "A", "", "B".
    const std::vector<Case> cases = {
        {"Method planned as written: its binding makes any number but 0 intersection",
            entityMatchRoles("", "", "<Parameter><Method>7</Method></Parameter>"), "setRelateRuleOperation", true,
            SettingValue(7)},
        {"an empty Buffer still sets the buffer, to 0", entityMatchRoles("<Buffer></Buffer>", ""),
            "setFilterEntityBuffer", true, SettingValue(0.0)},
        {"Buffer in ground units, never scaled", entityMatchRoles("<Buffer>12.5</Buffer>", ""),
            "setFilterEntityBuffer", true, SettingValue(12.5)},
        {"no Buffer: the operator keeps its own", entityMatchRoles("", ""), "setFilterEntityBuffer", false, {}},
        {"no Parameter: no match ratio set", entityMatchRoles("", ""), "setMatchRatio", false, {}},
        {"MatchMode as a byte", entityMatchRoles("", "", "<Parameter><MatchMode>2</MatchMode></Parameter>"),
            "setMatchMode", true, SettingValue(static_cast<unsigned char>(2))},
        {"each role's field texts in order, an empty child kept",
            "<Entity><FilePath>in/areas</FilePath><Fields><Field>A</Field><Field/><Field>B</Field></Fields>"
            "</Entity><NeedEntity><FilePath>in/points</FilePath></NeedEntity>",
            "addEntityFieldName", true, SettingValue(std::vector<std::string>{"A", "", "B"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CallPlan planned;
        ASSERT_TRUE(plan(255, operatorMission(255, c.paraIn, ""), planned)) << LastError::text();
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
        // Exactly one call is expected, so a setting planned twice fails too. It is an ASSERT
        // because front() below needs an element.
        ASSERT_EQ(values.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(values.front(), c.value);
        }
    }
    // The layers are the role elements' FilePath (else DataSource) children.
    CallPlan planned;
    // The outputs are empty in this mission, so planning has to work from the roles alone.
    ASSERT_TRUE(plan(255, operatorMission(255, entityMatchRoles("", ""), ""), planned));
    ASSERT_EQ(planned.layers("entity").size(), 1u);
    EXPECT_EQ(Vel::TaskRunner::elementText(planned.layers("entity").front().element), "in/areas");
    ASSERT_EQ(planned.layers("needEntity").size(), 1u);
    EXPECT_EQ(Vel::TaskRunner::elementText(planned.layers("needEntity").front().element), "in/points");
}

// One successful run comes first, with an output that is also an input; the failing runs then
// start from the folder it left behind.
TEST_F(EntityMatchMissionTest, MatchesGoToTheLastLayerOfTheirRoleAndReplaceInputsOnlyAfterSuccess)
{
    const std::string paraIn = entityMatchRoles("", "", "<Parameter><Method>4</Method><MatchRatio>0.9</MatchRatio>"
                                                        "</Parameter>");
    // The unmatched points replace the point layer itself; of two matched
    // entity outputs the second is the one written.
    const std::string paraOut = operatorLayers("DstEntityDataStore", {"first"}) + operatorLayers("DstEntityDataStore", {"areas_matched"})
        + operatorLayers("DstNeedEntityDataStore", {"points_matched"})
        + operatorLayers("DstNeedEntityDataStore_NoPossible", {"in/points"});
    // in/points is read as the need-entity layer and also named as the output for the unmatched
    // points, so its old content must last until the matching is done.
    ASSERT_TRUE(run(operatorMission(255, paraIn, paraOut), dir_)) << LastError::text();
    EXPECT_EQ(features(path("areas_matched.shp")), (std::vector<std::string>{"forest", "lake"}));
    // The earlier of two layers for one role gets no features; the matched areas are in
    // areas_matched alone.
    EXPECT_TRUE(features(path("first.shp")).empty());
    EXPECT_EQ(features(path("points_matched.shp")), (std::vector<std::string>{"forest/a", "lake/b"}));
    // The input now holds just the two points without a match: c because of its class, d because
    // of its place.
    EXPECT_EQ(features(path("in/points.shp")), (std::vector<std::string>{"xyz/c", "forest/d"}));
    for (const auto& file : folderSnapshot("in"))
        EXPECT_EQ(file.first.find("thesamefilename"), std::string::npos) << file.first;

    // Failures open nothing or leave the inputs as they were.
    const auto before = folderSnapshot("in");
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    // The first three cases fail on their inputs: a missing role, a role without a layer, a layer
    // that does not open. The last has good inputs and is refused by the operator itself, while
    // in/points is named as an output to be replaced.
    const std::vector<Case> cases = {
        {"no NeedEntity", "<Entity><FilePath>in/areas</FilePath></Entity>", "", "NeedEntity"},
        {"a NeedEntity without a layer", "<Entity><FilePath>in/areas</FilePath></Entity><NeedEntity/>", "",
            "ParaIn/NeedEntity"},
        {"an entity layer that does not open",
            "<Entity><FilePath>in/none</FilePath></Entity><NeedEntity><FilePath>in/points</FilePath></NeedEntity>",
            operatorLayers("DstNeedEntityDataStore", {"o/x"}), "in/none"},
        {"no matched need-entity output: the operator refuses, the point layer stays", paraIn,
            operatorLayers("DstNeedEntityDataStore_NoPossible", {"in/points"}), "matched need-entity output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(run(operatorMission(255, c.paraIn, c.paraOut), dir_));
        EXPECT_NE(log().find(c.named), std::string::npos) << log();
        // The snapshot covers the whole folder, so a leftover file counts as a change just as a
        // missing one does.
        EXPECT_EQ(folderSnapshot("in"), before);
        // The third case names o/x, yet not even its folder may be created, since the entity layer
        // fails to open.
        EXPECT_FALSE(exists(path("o")));
        // Cleared at the end of each turn so that the next case cannot find its text in this one's
        // log.
        clearRunLogs();
    }
}

} // namespace
} // namespace MissionTest
