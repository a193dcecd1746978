// The topology pre-processing mission on small layers: what its handler
// decides itself (which processor runs and which settings reach it, how
// connection strings resolve, which source writes into which output, what
// it refuses before a store is made). What the processors do to a network
// is tested with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class TopologyPreMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads crossing, one ending 0.2 m short of the other; a road apart.
        makeLayer("in/a.shp", "a",
            {{0, 0, "a1", "", 0, {{100, 0}}}, {50, -50, "a2", "", 0, {{50, 50}}}, {100.2, -20, "a3", "", 0, {{100.2, 20}}}});
        makeLayer("in/b.shp", "b", {{0, 80, "b1", "", 0, {{100, 80}}}});
    }

    std::string outputs(const std::vector<std::string>& results, const std::vector<std::string>& errors) const
    {
        return operatorLayers("DstDataStores", results) + operatorLayers("DstErrorDataStores", errors);
    }
};

const char* const kTopoPreBetweenArcsOnly[] = {"setSmallAngleEpsilon", "setWeightProcess", "setSpeedMode",
    "setImportTopoConnectionString", "setExportTopoConnectionString"};

// The self processor has no small-angle, weight or speed passes and no
// stored topology: with IsSelfProcess those settings are never set, while
// every shared one is, with its default where the mission gives none.
TEST_F(TopologyPreMissionTest, OnlyThePreProcessorBetweenArcsGetsItsOwnSettings)
{
    const std::string settings = "<TinyAngle>10</TinyAngle><WeightProcess>true</WeightProcess>"
                                 "<IsSpeedMode>true</IsSpeedMode>"
                                 "<ImportTopoConnectionString>topo_in</ImportTopoConnectionString>"
                                 "<ExportTopoConnectionString>topo_out</ExportTopoConnectionString>";
    for (const char* self : {"true", "false"}) {
        CallPlan planned;
        ASSERT_TRUE(plan(70,
            operatorMission(70,
                operatorLayers("", {"in/a"}) + "<Parameter>" + settings + "<IsSelfProcess>" + self
                    + "</IsSelfProcess></Parameter>",
                outputs({"o/r1"}, {"o/e1"})),
            planned))
            << LastError::text();
        const bool between = std::string(self) == "false";
        for (const char* setter : kTopoPreBetweenArcsOnly)
            EXPECT_EQ(plannedCallValues(planned, setter).size(), between ? 1u : 0u) << self << " " << setter;
        for (const char* setter : {"setFuzzyTolerance_Source", "setLinkArcStyle", "setMemeoryLinkFIDs",
                 "setPrecision", "setTopoProcessType", "setRestructEntity", "setRestructStyle"})
            EXPECT_EQ(plannedCallValues(planned, setter).size(), 1u) << self << " " << setter;
    }
}

TEST_F(TopologyPreMissionTest, SettingsReachTheProcessorAsTheMissionGivesThem)
{
    struct Case {
        const char* label;
        std::string parameter;
        const char* setter;
        SettingValue value;
    };
    const std::vector<Case> cases = {
        {"defaults", "", "setMemeoryLinkFIDs", true},
        {"defaults", "", "setPrecision", -1},
        {"defaults", "", "setTopoProcessType", 63},
        {"defaults", "", "setRestructStyle", static_cast<unsigned char>(3)},
        {"defaults", "", "setRestructEntity", true},
        {"defaults", "", "setLinkArcStyle", static_cast<unsigned char>(0)},
        {"defaults", "", "setSmallAngleEpsilon", 0.0},
        {"defaults", "", "setImportTopoConnectionString", std::string()},
        // An empty element is read as a missing one.
        {"empty", "<Parameter><Precision></Precision></Parameter>", "setPrecision", -1},
        // Degrees become exact radians.
        {"tiny angle", "<Parameter><TinyAngle>90</TinyAngle></Parameter>", "setSmallAngleEpsilon", M_PI / 2},
        // A relative connection joins the base once; an absolute one keeps its place.
        {"relative connection", "<Parameter><ImportTopoConnectionString>topo.sqlite</ImportTopoConnectionString>"
                                "</Parameter>",
            "setImportTopoConnectionString", std::string()},
        {"absolute connection", "<Parameter><ExportTopoConnectionString>/data/topo.sqlite"
                                "</ExportTopoConnectionString></Parameter>",
            "setExportTopoConnectionString", std::string("/data/topo.sqlite")},
        {"absolute shapefile connection", "<Parameter><ExportTopoConnectionString>/data/topo"
                                          "</ExportTopoConnectionString></Parameter>",
            "setExportTopoConnectionString", std::string("/data/topo.shp")},
    };
    for (Case c : cases) {
        if (std::string(c.label) == "relative connection")
            c.value = dir_ + "/topo.sqlite";
        CallPlan planned;
        ASSERT_TRUE(plan(70, operatorMission(70, operatorLayers("", {"in/a"}) + c.parameter, outputs({"o/r1"}, {})),
            planned))
            << c.label << ": " << LastError::text();
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
        ASSERT_EQ(values.size(), 1u) << c.label << " " << c.setter;
        if (std::holds_alternative<double>(c.value))
            EXPECT_NEAR(std::get<double>(values[0]), std::get<double>(c.value), 1e-15) << c.label;
        else
            EXPECT_EQ(values[0], c.value) << c.label << " " << c.setter;
    }
}

// Missions that cannot run fail naming what is missing, and make nothing.
TEST_F(TopologyPreMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::string layers = operatorLayers("", {"in/a"});
    const std::string out = outputs({"o/r1"}, {"o/e1"});
    const std::vector<Case> cases = {
        {"without Layers", "<Parameter/>", out, "ParaIn/Layers"},
        {"no layer in Layers", operatorLayers("", {}), out, "ParaIn/Layers"},
        {"no source opens", operatorLayers("", {"in/none"}), out, "in/none"},
        {"LinkArcStyle 300", layers + "<Parameter><LinkArcStyle>300</LinkArcStyle></Parameter>", out, "LinkArcStyle"},
        {"negative distance", layers + "<Parameter><DistanceEpsilon>-1</DistanceEpsilon></Parameter>", out,
            "DistanceEpsilon"},
        {"no result group", layers, outputs({}, {"o/e1"}), "DstDataStores"},
        {"without ParaOut", layers, "", "ParaOut"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        LastError::clear();
        const std::string mission = c.paraOut.empty()
            ? "<Mission id=\"70\" note=\"任务70\"><ParaIn>" + c.paraIn + "</ParaIn></Mission>"
            : operatorMission(70, c.paraIn, c.paraOut);
        EXPECT_FALSE(run(mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/r1.shp"))) << c.label;
        EXPECT_FALSE(exists(path("o/e1.shp"))) << c.label;
        EXPECT_EQ(features(path("in/a.shp")).size(), 3u) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Source k writes into result k and error k with either processor; a
// source that does not open keeps its place, so its outputs are not made
// and the next source still writes into its own.
TEST_F(TopologyPreMissionTest, SourcesWriteIntoTheOutputsOfTheirPlace)
{
    struct Case {
        const char* label;
        std::vector<std::string> sources;
        const char* self;
        std::map<std::string, std::vector<std::string>> written;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"between arcs", {"in/a", "in/b"}, "false", {{"o/r2.shp", {"b1"}}}, {"o/r3.shp", "o/e3.shp"}},
        {"self", {"in/a", "in/b"}, "true", {{"o/r2.shp", {"b1"}}}, {"o/r3.shp", "o/e3.shp"}},
        {"first source missing", {"in/none", "in/b"}, "false", {{"o/r2.shp", {"b1"}}},
            {"o/r1.shp", "o/e1.shp", "o/r3.shp", "o/e3.shp"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        const std::string paraIn = operatorLayers("", c.sources)
            + "<Parameter><DistanceEpsilon>0.5</DistanceEpsilon><FuzzyToleranceSource>0.0001</FuzzyToleranceSource>"
              "<IsSelfProcess>"
            + c.self + "</IsSelfProcess></Parameter>";
        EXPECT_TRUE(run(operatorMission(70, paraIn, outputs({"o/r1", "o/r2", "o/r3"}, {"o/e1", "o/e2", "o/e3"})),
            dir_))
            << c.label << "\n" << log();
        for (const auto& written : c.written)
            EXPECT_EQ(features(path(written.first)), written.second) << c.label << " " << written.first;
        if (c.sources.front() == "in/a") {
            // Every road of the first layer is written back into its own result.
            std::vector<std::string> got = features(path("o/r1.shp"));
            std::sort(got.begin(), got.end());
            got.erase(std::unique(got.begin(), got.end()), got.end());
            EXPECT_EQ(got, (std::vector<std::string>{"a1", "a2", "a3"})) << c.label;
            EXPECT_TRUE(exists(path("o/e1.shp"))) << c.label;
        }
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
