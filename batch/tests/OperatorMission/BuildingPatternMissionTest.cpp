// Missions 265 (aggregate outlines), 285 (points kept where their symbol
// and label find room) and 286 (building patterns) on a few points and
// buildings: the units each
// passes, what each writes and what each refuses. Which points and
// patterns are found is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <set>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Each test starts from the same three small layers, and the helpers wrap a test's settings into
// the ParaIn text of one mission. The planning test reads values from the call plan without
// running a mission; the other tests run missions or expect them refused. Every mission that runs
// writes to o/1, so that folder is emptied between runs.
class BuildingPatternMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // Three points of one class 5 m apart and one far off; a row of five
        // 10 m buildings 5 m apart and one far off, inside one district.
        makeLayer("in/points.shp", "points",
            {{0, 0, "row"}, {5, 0, "row"}, {0, 5, "row"}, {500, 500, "far"}});
        // Coordinates are the lower left corner and the fifth value is the side: squares of 10
        // starting at x = 0, 15, 30, 45 and 60 leave gaps of 5. b6 lies about 370 from b5, far
        // beyond any distance used here. The names are distinct, which the check for repeated
        // buildings relies on.
        makeLayer("in/buildings.shp", "buildings",
            {{0, 0, "b1", "", 10}, {15, 0, "b2", "", 10}, {30, 0, "b3", "", 10}, {45, 0, "b4", "", 10},
                {60, 0, "b5", "", 10}, {300, 300, "b6", "", 10}});
        // The square runs from -50 to 450 on both axes, so even b6, which ends at 310, lies within
        // it.
        makeLayer("in/district.shp", "district", {{-50, -50, "d1", "", 500}});
    }

    // Empty settings still give a Parameter element, just one without children, so the defaults
    // can be tested.
    static std::string labelParaIn(const std::string& settings)
    {
        return operatorLayers("SrsDataStore", {"in/points"}) + "<Parameter>" + settings + "</Parameter>";
    }

    static std::string outlineParaIn(const std::string& settings)
    {
        return operatorLayers("SrsDataStore", {"in/points"}) + "<Parameter>" + settings + "</Parameter>";
    }

    // Mission 286 takes its buildings and its district from two separate layer groups; the refusal
    // test passes the district group alone to leave the buildings out.
    static std::string patternParaIn(const std::string& settings)
    {
        return operatorLayers("SrsDataStore", {"in/buildings"}) + operatorLayers("DistrictDataStore", {"in/district"})
            + "<Parameter>" + settings + "</Parameter>";
    }
};

// Missions 285 and 286 name their output group DstDataStores; the 265 runs and refusals below
// write to DstDataStore instead.
const std::string kPatternOut = operatorLayers("DstDataStores", {"o/1"});

// Lengths are map millimetres at Scale and angles degrees; 286's
// MaxBufferWidth is ground units as written.
TEST_F(BuildingPatternMissionTest, SettingsReachTheOperatorsInTheirUnits)
{
    struct Case {
        int id;
        std::string paraIn;
        // The Parameter child whose converted value is looked up in the plan.
        const char* element;
        double value;
    };
    // At Scale 10000 one map millimetre is 10 ground units, so SymWidth 3 becomes 30 and
    // BufferDistance 0.5 becomes 5. The two 286 lengths both start from 5 to show the difference:
    // VisualDistance becomes 50, MaxBufferWidth stays 5. The angle cases give no Scale, as angles
    // do not depend on it.
    const std::vector<Case> cases = {
        {285, labelParaIn("<Scale>10000</Scale><SymWidth>3</SymWidth><SymHeight>2</SymHeight>"), "SymWidth", 30.0},
        {285, labelParaIn("<Scale>10000</Scale><SymWidth>3</SymWidth><SymHeight>2</SymHeight>"), "SymHeight", 20.0},
        {285, labelParaIn("<Scale>10000</Scale><XMinDistance>0.5</XMinDistance>"), "XMinDistance", 5.0},
        {285, labelParaIn("<Scale>10000</Scale><FontSize>2</FontSize>"), "FontSize", 20.0},
        {265, outlineParaIn("<Scale>10000</Scale><BufferDistance>0.5</BufferDistance>"), "BufferDistance", 5.0},
        {286, patternParaIn("<Scale>10000</Scale><MaxBufferWidth>5</MaxBufferWidth>"), "MaxBufferWidth", 5.0},
        {286, patternParaIn("<Scale>10000</Scale><VisualDistance>5</VisualDistance>"), "VisualDistance", 50.0},
        {286, patternParaIn("<LOrientDiff>90</LOrientDiff>"), "LOrientDiff", M_PI / 2},
        {286, patternParaIn("<CollinearAngleEpsilon>45</CollinearAngleEpsilon>"), "CollinearAngleEpsilon", M_PI / 4},
    };
    for (const Case& c : cases) {
        // A fresh plan for each case keeps values of an earlier mission from being read here.
        CallPlan planned;
        ASSERT_TRUE(plan(c.id, operatorMission(c.id, c.paraIn, kPatternOut), planned)) << LastError::text();
        // No case expects a negative value, so the fallback of -1 cannot pass for a planned one.
        // The tolerance absorbs rounding in the unit conversion.
        EXPECT_NEAR(planned.number(c.element, -1.0), c.value, 1e-12) << c.id << " " << c.paraIn;
    }
    // With no settings given, the setter must still be planned, exactly once and with its default.
    // The expected number is spelled with its exact integer type.
    EXPECT_EQ(plannedValues(285, operatorMission(285, labelParaIn(""), kPatternOut), "setRowWordNum"),
        (std::vector<SettingValue>{std::uint64_t{7}}));
    EXPECT_EQ(plannedValues(286, operatorMission(286, patternParaIn(""), kPatternOut), "setProcessMode"),
        (std::vector<SettingValue>{static_cast<unsigned char>(1)}));
}

TEST_F(BuildingPatternMissionTest, OutputsHoldNoMoreThanTheirInputs)
{
    // At Scale 1000 a map millimetre equals one ground unit, so these settings keep their figures:
    // a minimum distance of 3 against points 5 apart.
    ASSERT_TRUE(run(operatorMission(285,
                        labelParaIn("<Scale>1000</Scale><XMinDistance>3</XMinDistance><YMinDistance>3</YMinDistance>"
                                    "<SymWidth>2</SymWidth><SymHeight>2</SymHeight>"),
                        kPatternOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    const std::vector<std::string> points = features(path("o/1.shp"));
    EXPECT_FALSE(points.empty());
    EXPECT_LE(points.size(), 4u);
    // Checked after each mission, so a store left held points to the run that kept it.
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // The outlines of points are polygons: the row's at least.
    fs::remove_all(path("o"));
    // The buffer of 10 ground units exceeds the spacing within the row, at most about 7.1, while
    // the far point is some 700 away.
    ASSERT_TRUE(run(operatorMission(265, outlineParaIn("<Scale>1000</Scale><BufferDistance>10</BufferDistance>"
                                                   "<ClassifyField>CLASS</ClassifyField>"),
                        operatorLayers("DstDataStore", {"o/1"})),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_EQ(layerGeometryType("o/1.shp"), Geometries::GeometryType_Polygon);
    const std::vector<std::string> outlines = features(path("o/1.shp"));
    EXPECT_GE(outlines.size(), 1u);
    // At most one outline for each of the four points.
    EXPECT_LE(outlines.size(), 4u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    fs::remove_all(path("o"));
    // The visual distance of 10 ground units spans the gaps of 5 in the row but not the way to b6.
    ASSERT_TRUE(run(operatorMission(286,
                        patternParaIn("<Scale>1000</Scale><VisualDistance>10</VisualDistance>"
                                      "<LOrientDiff>10</LOrientDiff><GOrientDiff>10</GOrientDiff>"
                                      "<FacingRatio>0.5</FacingRatio><AreaRatio>0.5</AreaRatio>"
                                      "<CollinearAngleEpsilon>10</CollinearAngleEpsilon>"
                                      "<ClassifyField>pattern</ClassifyField>"),
                        kPatternOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    // The checks below would also accept an empty list, so a missing output has to be caught here.
    ASSERT_TRUE(exists(path("o/1.shp")));
    const std::vector<std::string> buildings = features(path("o/1.shp"));
    // Only buildings standing in a pattern are written, each once.
    EXPECT_LE(buildings.size(), 5u);
    // A set drops repeated names, so the sizes agree only when no building was written twice.
    EXPECT_EQ(std::set<std::string>(buildings.begin(), buildings.end()).size(), buildings.size());
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(BuildingPatternMissionTest, RefusalsNameTheirCause)
{
    // The last string of each case is the text the failure must name: an element, or the path of a
    // layer that does not open, such as in/none, which the set-up never creates.
    expectRefused({
        missionRefusal("285 without points", 285, "<Parameter/>", kPatternOut, "SrsDataStore"),
        missionRefusal("285 with no point opening", 285, operatorLayers("SrsDataStore", {"in/none"}), kPatternOut,
            "in/none"),
        missionRefusal("285 with an unwritable output", 285, labelParaIn(""),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
        missionRefusal("285 with ProcessMode 300", 285, labelParaIn("<ProcessMode>300</ProcessMode>"), kPatternOut,
            "ProcessMode"),
        missionRefusal("265 without sources", 265, "<Parameter/>", operatorLayers("DstDataStore", {"o/1"}),
            "SrsDataStore"),
        missionRefusal("265 with an unwritable output", 265, outlineParaIn(""),
            operatorLayers("DstDataStore", {"blocker/1"}), "DstDataStore"),
        missionRefusal("286 without buildings", 286, operatorLayers("DistrictDataStore", {"in/district"}), kPatternOut,
            "SrsDataStore"),
        missionRefusal("286 with an unwritable output", 286, patternParaIn(""),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
        missionRefusal("286 with a negative VisualDistance", 286, patternParaIn("<VisualDistance>-1</VisualDistance>"),
            kPatternOut, "VisualDistance"),
    },
        {"in/points.shp", "in/buildings.shp"});
}

} // namespace
} // namespace MissionTest
