// Missions 159, 167 and 175: the values their plans hand over (distances by
// the scale, whole-number scales, radians where the operator takes them,
// the empty-link values together), where their outputs are made, then runs
// on small layers: squared corners after their own sources, pieces linked
// through pseudo nodes, named lines linked along an outline.

#include "../MissionTestSupport.h"

#include "../../src/OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// The parameter text goes in whole, so an empty string leaves the Parameter element out
// altogether. Missions 167 and 175 differ on that case, and the tests need to reach it.
std::string shapeMission(int id, const std::string& paraIn, const std::string& parameter, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + parameter + "</ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

// Called with an empty text this still gives a Parameter element, which is not the same as passing
// nothing to shapeMission: 175 plans its empty-link setters for the first and not for the second.
std::string shapeSettings(const std::string& settings)
{
    return "<Parameter>" + settings + "</Parameter>";
}

class TopologyShapeMissions : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
    }

    static double real(const CallPlan& planned, const char* setter)
    {
        const auto values = plannedCallValues(planned, setter);
        // NaN makes the comparison fail when the setter was planned twice or not at all, without
        // reading from an empty list.
        return values.size() == 1 ? std::get<double>(values.front()) : std::nan("");
    }
};

TEST_F(TopologyShapeMissions, DistancesAnglesAndScalesReachTheOperatorsInTheirUnits)
{
    struct Case {
        const char* what;
        int id;
        const char* settings;
        const char* setter;
        double expected;
    };
    const double pi = std::acos(-1.0);
    // A length takes Scale / 1000, so 0.2 at 25000 becomes 0.2 * 25 = 5, while the rate stays 0.2.
    // For 167 the scale is cut to a whole number first: 2000.7 counts as 2000, and 1.5 becomes 3,
    // not 3.00105. The two angles of 159 differ: 90 is handed over as pi / 2 for the collinear one
    // and as 90 for the corner.
    const Case cases[] = {
        {"a distance by the scale", 159, "<Scale>25000</Scale><DistanceEpsilon>0.2</DistanceEpsilon>",
            "setDistanceEpsilon", 5},
        {"a distance without a scale as written", 159, "<DistanceEpsilon>0.2</DistanceEpsilon>",
            "setDistanceEpsilon", 0.2},
        {"a rate as written", 159, "<Scale>25000</Scale><DistanceRateEpsilon>0.2</DistanceRateEpsilon>",
            "setDistanceRateEpsilon", 0.2},
        {"a collinear angle in radians", 159, "<CollinearAngleEpsilon>90</CollinearAngleEpsilon>",
            "setCollinearAngleEpsilon", pi / 2},
        {"the corner angle as written", 159, "<AngleEpsilon>90</AngleEpsilon>", "setAngleEpsilon", 90},
        {"a whole-number scale", 167, "<Scale>2000.7</Scale><LengthEpsilon>1.5</LengthEpsilon>", "setLengthEpsilon",
            3},
        {"no buffer scaling", 167, "<Scale>2000</Scale><BufferWidth>1.5</BufferWidth>", "setBufferWidth", 1.5},
        {"the default fuzzy tolerance", 167, "", "setFuzzyTolerance", 0.001},
        {"the default intersection epsilon", 167, "", "setIntersectionEpsilon", 0.00001},
    };
    const std::string in159 = "<Layers><FilePath>in/a</FilePath></Layers>";
    const std::string out159 = "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath></Layers>";
    // Mission 167 reads its inputs by role, source lines and target areas, while 159 takes a
    // Layers element without a note.
    const std::string in167 = "<Layers note=\"SourceDataStores\"><FilePath>in/a</FilePath></Layers>"
                              "<Layers note=\"TargetDataStores\"><FilePath>in/b</FilePath></Layers>";
    const std::string out167 = "<Layers note=\"DstDataStore\"><FilePath>o/a</FilePath></Layers>";
    for (const Case& c : cases) {
        CallPlan planned;
        ASSERT_TRUE(plan(c.id,
            shapeMission(c.id, c.id == 159 ? in159 : in167, shapeSettings(c.settings), c.id == 159 ? out159 : out167),
            planned))
            << c.what << ": " << LastError::text();
        EXPECT_DOUBLE_EQ(real(planned, c.setter), c.expected) << c.what;
    }

    // The per-layer distance takes the scale, the rate does not.
    ParsedMission layer("<FilePath distEpsilon=\"0.2\" distRateNote=\"0.2\" restrict=\"true\">in/a</FilePath>");
    // value is an out parameter and is reused by the calls below, so each result is checked before
    // the next call.
    double value = 0.0;
    ASSERT_TRUE(rectangularityLayerEpsilon(layer.mission(), "distEpsilon", 25000, value));
    EXPECT_DOUBLE_EQ(value, 5);
    // With a scale of 0 the attribute comes back as written.
    ASSERT_TRUE(rectangularityLayerEpsilon(layer.mission(), "distRateNote", 0, value));
    EXPECT_DOUBLE_EQ(value, 0.2);
    // A missing attribute is reported by the return value, which keeps it apart from an attribute
    // that says 0.
    EXPECT_FALSE(rectangularityLayerEpsilon(layer.mission(), "missing", 25000, value));

    // 167 without Parameter: every setter with its fixed value.
    CallPlan planned;
    ASSERT_TRUE(plan(167, shapeMission(167, in167, "", out167), planned)) << LastError::text();
    // at(0) throws when a setter was not planned, so a missing call fails the test instead of
    // reading past the end. The setter name must be spelled exactly as here to match the planned
    // call.
    EXPECT_EQ(std::get<bool>(plannedCallValues(planned, "setMemeoryLinkFIDs").at(0)), true);
    // std::get asks for the exact type, so a style planned as an int would throw even with the
    // value 7. The setter takes a byte, whereas the process type below is an int.
    EXPECT_EQ(std::get<unsigned char>(plannedCallValues(planned, "setLinkArcStyle").at(0)), 7);
    EXPECT_EQ(std::get<int>(plannedCallValues(planned, "setTopoProcessType").at(0)), 63);
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned, "setNameField").at(0)), "NAME");
    // The C++ literal stands for a single backslash.
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned, "setVoidNameContent").at(0)), "\\");
    EXPECT_EQ(std::get<unsigned char>(plannedCallValues(planned, "setProcessMode").at(0)), 0);
    EXPECT_DOUBLE_EQ(real(planned, "setLengthEpsilon"), 0);
    // An empty NameField is the empty name.
    ASSERT_TRUE(plan(167, shapeMission(167, in167, shapeSettings("<NameField></NameField>"), out167), planned));
    // An element that is present but empty overrides the fixed value NAME, so absent and empty
    // must not be treated alike.
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned, "setNameField").at(0)), "");
}

TEST_F(TopologyShapeMissions, NameFieldsAndEmptyLinkValuesArePlannedAsTheLinkMissionSays)
{
    const std::string in = "<Layers><FilePath>in/a</FilePath></Layers>";
    const std::string out = "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath></Layers>";
    CallPlan planned;
    // The list starts and ends with a comma and holds a double one. Each would give an empty field
    // name, and these are dropped, leaving NAME and CODE.
    ASSERT_TRUE(plan(175, shapeMission(175, in, shapeSettings("<Field>,NAME,,CODE,</Field>"), out), planned))
        << LastError::text();
    const auto fields = plannedCallValues(planned, "addNameField");
    // The names go over in one call with the whole list, not in one call for each name.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(std::get<std::vector<std::string>>(fields.front()), (std::vector<std::string>{"NAME", "CODE"}));
    // Without any of the four, Parameter still sets them together.
    EXPECT_EQ(std::get<bool>(plannedCallValues(planned, "setEmptyLink").at(0)), true);
    // The three texts are set to empty strings rather than left out, so the operator does not fall
    // back on values of its own.
    for (const char* setter : {"setEmptyValue", "setMinValField", "setMaxValField"})
        EXPECT_EQ(std::get<std::string>(plannedCallValues(planned, setter).at(0)), "") << setter;
    ASSERT_TRUE(plan(175, shapeMission(175, in, shapeSettings("<IsEmptyLink>false</IsEmptyLink><MinValField>LO"
                                                             "</MinValField>"),
                              out),
        planned));
    EXPECT_EQ(std::get<bool>(plannedCallValues(planned, "setEmptyLink").at(0)), false);
    // Writing some of the four values keeps the others in the plan; those given here replace their
    // defaults.
    EXPECT_EQ(std::get<std::string>(plannedCallValues(planned, "setMinValField").at(0)), "LO");
    ASSERT_TRUE(plan(175, shapeMission(175, in, "", out), planned));
    // Without Parameter nothing is set at all, unlike 167, which then still plans its fixed
    // values.
    EXPECT_TRUE(plannedCallValues(planned, "setEmptyLink").empty());
    EXPECT_TRUE(plannedCallValues(planned, "setEmptyValue").empty());
    ASSERT_EQ(planned.outputs.size(), 1u);
    EXPECT_EQ(planned.outputs.front().geometryType, 2);
}

TEST_F(TopologyShapeMissions, OutputsAreMadeWhereEachMissionPlacesThem)
{
    struct Case {
        const char* what;
        int id;
        std::string paraIn;
        std::string parameter;
        std::string paraOut;
        // Each pair gives the output's position among the ParaOut children first and its geometry
        // type second.
        std::vector<std::pair<size_t, int>> outputs; // template position, geometry type
    };
    const std::string three = "<Layers><FilePath>in/a</FilePath><FilePath>in/b</FilePath><FilePath>in/c</FilePath>"
                              "</Layers>";
    const std::string sources = "<Layers note=\"SourceDataStores\"><FilePath>in/a</FilePath><FilePath>in/b</FilePath>"
                                "<FilePath>in/c</FilePath></Layers><Layers note=\"TargetDataStores\"><FilePath>"
                                "in/t</FilePath></Layers>";
    // Two outputs for three inputs take the positions 0 and 1, and the third input gets none.
    // Under the singular note DstDataStore mission 159 plans no output yet still succeeds, whereas
    // 167 uses just that spelling. In the last case o/x and o/y occupy the positions 0 and 1, so
    // o/a gets 2 and belongs to the third source.
    const Case cases[] = {
        {"each child after the input of its place", 159, three, "",
            "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath><FilePath>o/b</FilePath></Layers>",
            {{0, 0}, {1, 0}}},
        {"line layers when the features are not rebuilt", 159, three,
            shapeSettings("<IsRestructEntity>false</IsRestructEntity>"),
            "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath></Layers>", {{0, 2}}},
        {"a singular note names no output", 159, three, "",
            "<Layers note=\"DstDataStore\"><FilePath>o/a</FilePath></Layers>", {}},
        {"the position runs on over other notes", 167, sources, "",
            "<Layers note=\"Other\"><FilePath>o/x</FilePath><FilePath>o/y</FilePath></Layers>"
            "<Layers note=\"DstDataStore\"><FilePath>o/a</FilePath></Layers>",
            {{2, 0}}},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        ASSERT_TRUE(plan(c.id, shapeMission(c.id, c.paraIn, c.parameter, c.paraOut), planned))
            << c.what << ": " << LastError::text();
        std::vector<std::pair<size_t, int>> outputs;
        for (const PlannedOutput& output : planned.outputs)
            outputs.emplace_back(output.templateIndex, output.geometryType);
        // Comparing whole lists checks the number of outputs and their order together with the
        // values.
        EXPECT_EQ(outputs, c.outputs) << c.what;
    }
}

TEST_F(TopologyShapeMissions, SquaredLayersGoToTheOutputsOfTheirOwnPlaces)
{
    // Both features are squares of side 10 already, so squaring has no reason to drop them and
    // their names show where each one went.
    makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 10}});
    makeLayer("in/c.shp", "c", {{50, 0, "c1", "", 10}});
    ASSERT_TRUE(run(shapeMission(159,
                        "<Layers><FilePath distEpsilon=\"0.5\">in/a</FilePath><FilePath>in/none</FilePath>"
                        "<FilePath restrict=\"true\">in/c</FilePath></Layers>",
                        shapeSettings("<DistanceEpsilon>1</DistanceEpsilon>"),
                        "<Layers note=\"DstDataStores\"><FilePath>o/a</FilePath><FilePath>o/none</FilePath>"
                        "<FilePath>in/c</FilePath></Layers>"),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("o/a.shp")), (std::vector<std::string>{"a1"}));
    // The second input does not open, so the output in its place is not made, and the third output
    // keeps its own source instead of moving up.
    EXPECT_FALSE(exists(path("o/none.shp")));
    // The output named as its own input took the input's place.
    EXPECT_EQ(features(path("in/c.shp")), (std::vector<std::string>{"c1"}));
    // The search covers the whole job folder, because this mission writes both to o and back into
    // in.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();

    EXPECT_FALSE(run(shapeMission(159, "<Layers><FilePath>in/a</FilePath></Layers>", "",
                         "<Layers note=\"DstDataStore\"><FilePath>o/b</FilePath></Layers>"),
        dir_));
    // The plan accepts the singular note, as the table of cases above shows; it is the run that
    // fails, and its reason names the role it expected.
    EXPECT_NE(LastError::text().find("DstDataStores"), std::string::npos) << LastError::text();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(TopologyShapeMissions, PiecesOfOneNameAreLinkedThroughTheirPseudoNodes)
{
    // Three pieces named A join end to end at (10, 0) and (20, 0), where just two lines meet, so
    // these nodes can be dissolved. B lies 20 above the start of A and touches none of them.
    makeLayer("in/l.shp", "l",
        {{0, 0, "A", "", 0, {{10, 0}}}, {10, 0, "A", "", 0, {{20, 0}}}, {20, 0, "A", "", 0, {{30, 5}}},
            {0, 20, "B", "", 0, {{30, 20}}}});
    ASSERT_TRUE(run(shapeMission(175, "<Layers><FilePath>in/l</FilePath></Layers>", shapeSettings("<Field>CLASS</Field>"),
                        "<Layers note=\"DstDataStores\"><FilePath>o/l</FilePath></Layers>"),
        dir_))
        << LastError::text();
    const std::vector<MissionGeometry> lines = layerGeometries(path("o/l.shp"));
    // One line is left for each name: the pieces of A have become one, and B is passed through
    // unlinked.
    ASSERT_EQ(lines.size(), 2u);
    double total = 0.0;
    for (const MissionGeometry& line : lines) {
        const auto* string = dynamic_cast<const Vel::Geometries::LineString*>(line.get());
        ASSERT_NE(string, nullptr);
        total += string->getLength();
    }
    // The pieces of A measure 10, 10 and the root of 125, about 11.18, and B measures 30, together
    // about 61.18. An unchanged total shows that linking neither lost a piece nor counted one
    // twice.
    EXPECT_NEAR(total, 20 + std::hypot(10, 5) + 30, 1e-9);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(TopologyShapeMissions, NamedLinesStoppingAtAnOutlineAreLinkedAlongIt)
{
    // The square spans 0 to 50 on both axes. One road stops at x = -1 and the other starts at x =
    // 51, each 1 away from the outline and so within the BufferWidth of 2. Following the outline
    // from one road to the other is 25 + 50 + 25 = 100 long either way round, far below the
    // LengthEpsilon of 1000.
    makeLayer("in/area.shp", "area", {{0, 0, "park", "", 50}});
    makeLayer("in/roads.shp", "roads", {{-30, 25, "Main", "", 0, {{-1, 25}}}, {51, 25, "Main", "", 0, {{80, 25}}}});
    const std::string layers = "<Layers note=\"SourceDataStores\"><FilePath>in/roads</FilePath></Layers>"
                               "<Layers note=\"TargetDataStores\"><FilePath>in/area</FilePath></Layers>";
    ASSERT_TRUE(run(shapeMission(167, layers,
                        shapeSettings("<BufferWidth>2</BufferWidth><LengthEpsilon>1000</LengthEpsilon>"
                                      "<NameField>CLASS</NameField>"),
                        "<Layers note=\"DstDataStore\"><FilePath>o/links</FilePath><FilePath>o/second</FilePath>"
                        "</Layers>"),
        dir_))
        << LastError::text();
    // Both roads are called Main in the CLASS field, which NameField points to, and the link
    // between them carries that name.
    EXPECT_EQ(features(path("o/links.shp")), (std::vector<std::string>{"Main"}));
    // There is one source layer, and the second output named beside the first is not made.
    EXPECT_FALSE(exists(path("o/second.shp")));
    for (const auto& entry : fs::recursive_directory_iterator(path("o")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();

    // No target layer that opens fails naming it; nothing is made.
    EXPECT_FALSE(run(shapeMission(167,
                         "<Layers note=\"SourceDataStores\"><FilePath>in/roads</FilePath></Layers>"
                         "<Layers note=\"TargetDataStores\"><FilePath>in/none</FilePath></Layers>",
                         "", "<Layers note=\"DstDataStore\"><FilePath>o/more</FilePath></Layers>"),
        dir_));
    // The reason names the path of the layer, so the mission's author can tell which entry did not
    // open.
    EXPECT_NE(LastError::text().find("in/none"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/more.shp")));
    // In the failed run the source roads could be opened although the target could not, so the
    // count also shows that nothing opened before the failure is still held.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
