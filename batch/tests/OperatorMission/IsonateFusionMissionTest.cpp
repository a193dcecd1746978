// Missions 262 (isolated features) and 282 (fusion lines cut by buffers
// around the sources) on a few squares and lines: how their outputs are
// counted and paired with the sources, the units they pass, how their
// results are put in place and what they refuse. Which features are
// isolated and where lines are cut is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class IsonateFusionMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // a1 stands alone; a2 and a3 are 5 m apart.
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 20}, {100, 0, "a2", "", 20}, {125, 0, "a3", "", 20}});
        // A road along y = 0 and a river crossing it twice.
        makeLayer("in/roads.shp", "roads", {{-100, 0, "road", "", 0, {{100, 0}}}});
        makeLayer("in/rivers.shp", "rivers", {{-50, -50, "river", "", 0, {{-50, 50}, {50, 50}, {50, -50}}}});
    }

    static std::string isonateParaIn(const std::vector<std::string>& sources, const std::string& settings)
    {
        return operatorLayers("SrsDataStore", sources) + "<Parameter>" + settings + "</Parameter>";
    }

    static std::string fusionParaIn(const std::vector<std::string>& sources, const std::string& settings)
    {
        return operatorLayers("SourceDataStore", sources) + operatorLayers("FusionDataStore", {"in/rivers"})
            + "<Parameter>" + settings + "</Parameter>";
    }
};

// One count runs over every ParaOut element of 262, whatever its note:
// two elements of two children take sources 0 to 3.
TEST_F(IsonateFusionMissionTest, IsonateOutputsCountAcrossElements)
{
    const std::string paraOut = operatorLayers("DstDataStores", {"o/1", "o/2"}) + operatorLayers("Other", {"o/x"})
        + operatorLayers("DstDataStores", {"o/3", "o/4"});
    CallPlan planned;
    ASSERT_TRUE(plan(262,
        operatorMission(262, isonateParaIn({"in/areas", "in/areas", "in/areas", "in/areas", "in/areas"}, ""), paraOut),
        planned))
        << LastError::text();
    std::vector<size_t> templates;
    for (const PlannedOutput& output : planned.outputs)
        templates.push_back(output.templateIndex);
    EXPECT_EQ(templates, (std::vector<size_t>{0, 1, 3, 4}));
    ASSERT_TRUE(plan(262,
        operatorMission(262, isonateParaIn({"in/areas", "in/areas", "in/areas", "in/areas"}, ""),
            operatorLayers("DstDataStores", {"o/1", "o/2"}) + operatorLayers("DstDataStores", {"o/3", "o/4"})),
        planned))
        << LastError::text();
    templates.clear();
    for (const PlannedOutput& output : planned.outputs)
        templates.push_back(output.templateIndex);
    EXPECT_EQ(templates, (std::vector<size_t>{0, 1, 2, 3}));

    const std::string out = operatorLayers("DstDataStores", {"o/1"});
    const std::string scaled = "<Scale>10000</Scale><FilterArea>4</FilterArea><BufferDistance>0.5</BufferDistance>";
    EXPECT_EQ(plannedValues(262, operatorMission(262, isonateParaIn({"in/areas"}, scaled), out), "setFilterArea"),
        (std::vector<SettingValue>{400.0}));
    EXPECT_EQ(plannedValues(262, operatorMission(262, isonateParaIn({"in/areas"}, scaled), out), "setBufferDistance"),
        (std::vector<SettingValue>{5.0}));
    EXPECT_EQ(plannedValues(262, operatorMission(262, isonateParaIn({"in/areas"}, ""), out), "setFilterUnion"),
        (std::vector<SettingValue>{true}));
}

// With the first source missing, the output made after the second holds
// the second's isolated feature, once.
TEST_F(IsonateFusionMissionTest, IsonateWritesEachSourceIntoItsOwnOutput)
{
    const std::string paraOut = operatorLayers("DstDataStores", {"o/1", "o/2"});
    ASSERT_TRUE(run(operatorMission(262,
                        isonateParaIn({"in/none", "in/areas"},
                            "<BufferDistance>10</BufferDistance><FilterArea>100</FilterArea>"
                            "<FilterMethod>2</FilterMethod>"),
                        paraOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_FALSE(exists(path("o/1.shp")));
    EXPECT_EQ(features(path("o/2.shp")), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(IsonateFusionMissionTest, FusionSettingsArePassedOnlyWhenGiven)
{
    const std::string out = operatorLayers("DstDataStores", {"o/1"});
    CallPlan planned;
    ASSERT_TRUE(plan(282, operatorMission(282, fusionParaIn({"in/roads"}, ""), out), planned)) << LastError::text();
    EXPECT_TRUE(planned.immediateCalls.empty());
    EXPECT_TRUE(planned.deferredCalls.empty());
    EXPECT_EQ(plannedValues(282,
                  operatorMission(282,
                      fusionParaIn({"in/roads"}, "<Scale>10000</Scale><BufferDistance>2</BufferDistance>"), out),
                  "setBufferDis"),
        (std::vector<SettingValue>{20.0}));
    // Results and intersections each count their own children after the
    // sources.
    ASSERT_TRUE(plan(282,
        operatorMission(282, fusionParaIn({"in/roads", "in/roads"}, ""),
            operatorLayers("DstDataStores", {"o/1", "o/2"}) + operatorLayers("DstIntersectDataStores", {"o/3", "o/4"})),
        planned))
        << LastError::text();
    std::vector<std::string> templates;
    for (const PlannedOutput& output : planned.outputs)
        templates.push_back(output.list + " " + std::to_string(output.templateIndex));
    EXPECT_EQ(templates, (std::vector<std::string>{"result 0", "result 1", "intersect 0", "intersect 1"}));
}

// An intersection named like its source ends in place after success, with
// no marker file left; after a failed run every input is as it was.
TEST_F(IsonateFusionMissionTest, FusionIntersectionsEndInPlace)
{
    ASSERT_TRUE(run(operatorMission(282, fusionParaIn({"in/roads"}, "<BufferDistance>10</BufferDistance>"),
                        operatorLayers("DstDataStores", {"o/outside"})
                            + operatorLayers("DstIntersectDataStores", {"in/roads"})),
        dir_))
        << LastError::text() << "\n"
        << log();
    // The river's crossings of the road's buffer now stand where the road
    // was, and the river pieces outside it beside.
    EXPECT_EQ(features(path("in/roads.shp")), (std::vector<std::string>{"river"}));
    EXPECT_FALSE(features(path("o/outside.shp")).empty());
    EXPECT_EQ(markerFileCount(dir_), 0u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // Two results and one intersection make the cut fail.
    const std::string roads = readFile(path("in/roads.shp"));
    const std::string rivers = readFile(path("in/rivers.shp"));
    EXPECT_FALSE(run(operatorMission(282, fusionParaIn({"in/roads", "in/rivers"}, "<BufferDistance>10</BufferDistance>"),
                         operatorLayers("DstDataStores", {"o/r1", "o/r2"})
                             + operatorLayers("DstIntersectDataStores", {"in/roads"})),
        dir_));
    EXPECT_NE(LastError::text().find("differ in length"), std::string::npos) << LastError::text();
    EXPECT_EQ(readFile(path("in/roads.shp")), roads);
    EXPECT_EQ(readFile(path("in/rivers.shp")), rivers);
    EXPECT_FALSE(exists(path("o/r1.shp")));
    EXPECT_EQ(markerFileCount(dir_), 0u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(IsonateFusionMissionTest, RefusalsNameTheirCause)
{
    const std::string out = operatorLayers("DstDataStores", {"o/1"});
    expectRefused({
        missionRefusal("262 without sources", 262, "<Parameter/>", out, "SrsDataStore"),
        missionRefusal("262 with no source opening", 262, isonateParaIn({"in/none"}, ""), out, "in/none"),
        missionRefusal("262 with an unwritable output", 262, isonateParaIn({"in/areas"}, ""),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
        missionRefusal("262 with FilterMethod 300", 262, isonateParaIn({"in/areas"}, "<FilterMethod>300</FilterMethod>"),
            out, "FilterMethod"),
        missionRefusal("262 with a negative BufferDistance", 262,
            isonateParaIn({"in/areas"}, "<BufferDistance>-1</BufferDistance>"), out, "BufferDistance"),
        missionRefusal("282 without sources", 282, operatorLayers("FusionDataStore", {"in/rivers"}), out,
            "SourceDataStore"),
        missionRefusal("282 with nothing opening", 282,
            operatorLayers("SourceDataStore", {"in/none"}) + operatorLayers("FusionDataStore", {"in/gone"}), out,
            "in/gone"),
        missionRefusal("282 with an unwritable output", 282, fusionParaIn({"in/roads"}, ""),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
        missionRefusal("282 with a second result not made", 282, fusionParaIn({"in/roads", "in/rivers"}, ""),
            operatorLayers("DstDataStores", {"o/1", "blocker/2"}), "blocker/2"),
    },
        {"in/areas.shp", "in/roads.shp", "in/rivers.shp"});
}

} // namespace
} // namespace MissionTest
