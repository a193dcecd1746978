// Missions 260 (residential lines split at the polygons they run through)
// and 261 (residential polygons, lines and points made consistent with
// related polygons) on a few squares, lines and points: the values they
// plan, where they write and what they refuse. Where a line is split and
// which polygons merge is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class ResidentialMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // A 300 m line through two 20 m squares and a short one beside them.
        makeLayer("in/lines.shp", "lines",
            {{-50, 10, "long", "", 0, {{250, 10}}}, {-50, 100, "short", "", 0, {{-40, 100}}}});
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 20}, {100, 0, "a2", "", 20}});
        makeLayer("in/points.shp", "points", {{500, 500, "p1"}, {600, 600, "p2"}});
        makeLayer("in/related.shp", "related", {{1000, 1000, "r1", "", 20}});
    }

    // A 260 mission: the children of the first ParaIn/Layers, each by its
    // own note, and one ParaOut element a path.
    static std::string splitMission(const std::string& layers, const std::string& settings,
        const std::vector<std::string>& outputs = {"o/1"})
    {
        std::string paraOut;
        for (const std::string& output : outputs)
            paraOut += "<Layers><FilePath>" + output + "</FilePath></Layers>";
        return operatorMission(260, "<Layers>" + layers + "</Layers><Parameter>" + settings + "</Parameter>",
            paraOut);
    }

    static std::string splitLayers()
    {
        return "<FilePath note=\"SrsLine\">in/lines</FilePath><FilePath note=\"SrsPolygon\">in/areas</FilePath>";
    }

    // A 261 mission from note-named FilePath elements, its settings under
    // Mission itself.
    static std::string styleMission(const std::string& paraIn, const std::string& paraOut,
        const std::string& missionSettings = "")
    {
        return "<Mission id=\"261\" note=\"任务261\"><ParaIn>" + paraIn + "</ParaIn><ParaOut>" + paraOut
            + "</ParaOut>" + missionSettings + "</Mission>";
    }

    static std::string styleInputs()
    {
        return "<FilePath note=\"PolygonLayer\">in/areas</FilePath><FilePath note=\"LineLayer\">in/lines</FilePath>"
               "<FilePath note=\"PointLayer\">in/points</FilePath>"
               "<FilePath note=\"RelatePolygonLayer\">in/related</FilePath>";
    }

    static std::string styleOutputs(const std::string& points = "o/points")
    {
        return "<FilePath note=\"ResPolygonLayer\">o/areas</FilePath><FilePath note=\"ResLineLayer\">o/lines</FilePath>"
               "<FilePath note=\"ResPointLayer\">"
            + points + "</FilePath>";
    }
};

TEST_F(ResidentialMissionTest, SplitLengthsAreMapMillimetresAtScale)
{
    struct Case {
        std::string settings;
        double min;
        double max;
    };
    const std::vector<Case> cases = {
        {"<Scale>25000</Scale><MinLength>2</MinLength><MaxLength>40</MaxLength>", 50.0, 1000.0},
        {"<MinLength>2</MinLength><MaxLength>40</MaxLength>", 2.0, 40.0},
        {"<Scale>-1</Scale><MinLength>2</MinLength><MaxLength>40</MaxLength>", 2.0, 40.0},
        {"<Scale>25000</Scale>", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const std::string mission = splitMission(splitLayers(), c.settings);
        EXPECT_EQ(plannedValues(260, mission, "setMinLength"), (std::vector<SettingValue>{c.min})) << c.settings;
        EXPECT_EQ(plannedValues(260, mission, "setMaxLength"), (std::vector<SettingValue>{c.max})) << c.settings;
    }
}

// Every ParaOut element's first child is made, the last one made takes the
// split lines and the others are put in place empty; the split's own
// result is the mission's.
TEST_F(ResidentialMissionTest, SplitWritesIntoTheLastOutputMade)
{
    ASSERT_TRUE(run(splitMission(splitLayers(), "<MinLength>1</MinLength><MaxLength>100</MaxLength>",
                        {"o/first", "o/second"}),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_TRUE(exists(path("o/first.shp")));
    EXPECT_TRUE(features(path("o/first.shp")).empty());
    const std::vector<std::string> written = features(path("o/second.shp"));
    // The long line in one piece a square, the short one as it was.
    EXPECT_EQ(std::count(written.begin(), written.end(), "long"), 2) << written.size();
    EXPECT_EQ(std::count(written.begin(), written.end(), "short"), 1);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
    EXPECT_EQ(markerFileCount(dir_), 0u);
}

TEST_F(ResidentialMissionTest, StyleSettingsAreReadUnderMissionOnly)
{
    CallPlan planned;
    const std::string settings = "<Parameter><NeighborDis>5</NeighborDis>"
                                 "<LineCrossAngleEpsilon>90</LineCrossAngleEpsilon></Parameter>";
    ASSERT_TRUE(plan(261, styleMission(styleInputs(), styleOutputs(), settings), planned)) << LastError::text();
    EXPECT_EQ(plannedCallValues(planned, "setNeighborDis"), (std::vector<SettingValue>{5.0}));
    const std::vector<SettingValue> angle = plannedCallValues(planned, "setLineCrossAngleEpsilon");
    ASSERT_EQ(angle.size(), 1u);
    EXPECT_NEAR(std::get<double>(angle[0]), M_PI / 2, 1e-15);
    // Each setter is called only for a setting given; under ParaIn the
    // element is not read and the operator keeps its own values.
    EXPECT_TRUE(plannedCallValues(planned, "setFuzzyTolerance").empty());
    ASSERT_TRUE(plan(261, styleMission(styleInputs() + settings, styleOutputs()), planned)) << LastError::text();
    EXPECT_TRUE(planned.deferredCalls.empty());
}

// All three results are put in place, also one named like its input, and
// none is left under the marker name; a later FilePath of a role takes the
// place of an earlier one.
TEST_F(ResidentialMissionTest, StyleCommitsEveryResult)
{
    const std::vector<std::string> points = features(path("in/points.shp"));
    const std::string paraOut = "<FilePath note=\"ResPolygonLayer\">o/unused</FilePath>" + styleOutputs("in/points")
        + "<FilePath note=\"Other\">o/other</FilePath>";
    ASSERT_TRUE(run(styleMission(styleInputs(), paraOut), dir_)) << LastError::text() << "\n" << log();
    EXPECT_FALSE(exists(path("o/unused.shp")));
    EXPECT_FALSE(exists(path("o/other.shp")));
    EXPECT_EQ(features(path("o/areas.shp")).size(), 2u);
    EXPECT_EQ(features(path("o/lines.shp")).size(), 2u);
    EXPECT_EQ(features(path("in/points.shp")), points);
    EXPECT_EQ(markerFileCount(dir_), 0u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ResidentialMissionTest, RefusalsNameTheirCause)
{
    const std::string noSplit = "<MinLength>0</MinLength><MaxLength>100</MaxLength>";
    const std::string inputsWithoutLines = "<FilePath note=\"PolygonLayer\">in/areas</FilePath>"
                                           "<FilePath note=\"PointLayer\">in/points</FilePath>"
                                           "<FilePath note=\"RelatePolygonLayer\">in/related</FilePath>";
    expectRefused({
        {"260 without lines", splitMission("<FilePath note=\"SrsPolygon\">in/areas</FilePath>", noSplit), "SrsLine"},
        {"260 without polygons", splitMission("<FilePath note=\"SrsLine\">in/lines</FilePath>", noSplit),
            "SrsPolygon"},
        {"260 with no line opening",
            splitMission("<FilePath note=\"SrsLine\">in/none</FilePath><FilePath note=\"SrsPolygon\">in/areas</FilePath>",
                noSplit),
            "in/none"},
        {"260 with an unwritable output", splitMission(splitLayers(), noSplit, {"blocker/1"}), "ParaOut"},
        // The split refuses a MinLength of 0: its failure is the mission's.
        {"260 whose split fails", splitMission(splitLayers(), noSplit), "min length"},
        // Only the last output takes the lines: the earlier one would
        // replace them with an empty layer.
        {"260 with an earlier output named like its lines",
            splitMission(splitLayers(), "<MinLength>1</MinLength><MaxLength>100</MaxLength>", {"in/lines", "o/1"}),
            "SrsLine"},
        {"260 with a negative MaxLength", splitMission(splitLayers(), "<MaxLength>-1</MaxLength>"), "MaxLength"},
        {"261 without residential polygons",
            styleMission("<FilePath note=\"LineLayer\">in/lines</FilePath>", styleOutputs("o/1")), "PolygonLayer"},
        {"261 with no polygon opening",
            styleMission("<FilePath note=\"PolygonLayer\">in/none</FilePath>", styleOutputs("o/1")), "in/none"},
        {"261 without lines", styleMission(inputsWithoutLines, styleOutputs("o/1")), "LineLayer"},
        {"261 without a point result",
            styleMission(styleInputs(), "<FilePath note=\"ResPolygonLayer\">o/1</FilePath>"
                                        "<FilePath note=\"ResLineLayer\">o/2</FilePath>"),
            "ResPointLayer"},
        {"261 with an unwritable output", styleMission(styleInputs(), styleOutputs("blocker/1")), "blocker/1"},
    },
        {"in/lines.shp", "in/areas.shp", "in/points.shp"});
}

} // namespace
} // namespace MissionTest
