// Missions 267 (road widths from the buildings beside the roads), 268
// (buildings cut along roads) and 283 (pipe ends linked to buildings) on
// two buildings with a road through both:
// the units each passes, what each writes and what each refuses. How wide
// a road is found and where a building is cut is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class BuildingRoadMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // Two 20 m buildings 80 m apart, one road through the middle of
        // both and one road passing between them.
        makeLayer("in/buildings.shp", "buildings", {{0, 0, "b1", "", 20}, {100, 0, "b2", "", 20}});
        makeLayer("in/roads.shp", "roads",
            {{-20, 10, "main", "", 0, {{140, 10}}}, {60, -30, "side", "", 0, {{60, 50}}}});
    }

    static std::string roadWidthParaIn(const std::string& settings)
    {
        return operatorLayers("SrsDataStores", {"in/roads"}) + operatorLayers("BuildingDataStores", {"in/buildings"})
            + "<Parameter>" + settings + "</Parameter>";
    }

    static std::string pipeLinkParaIn(const std::string& settings)
    {
        return operatorLayers("PipeDataStore", {"in/roads"}) + operatorLayers("BuildingDataStore", {"in/buildings"})
            + "<Parameter>" + settings + "</Parameter>";
    }

    static std::string buildingCutParaIn(const std::string& settings)
    {
        return operatorLayers("BuildingDataStore", {"in/buildings"}) + operatorLayers("RoadDataStore", {"in/roads"})
            + "<Parameter>" + settings + "</Parameter>";
    }
};

const std::string kBuildRoadOut = operatorLayers("DstDataStores", {"o/1"});

// 267's lengths are map millimetres at Scale; 268 passes its lengths as
// written, whatever the Scale.
TEST_F(BuildingRoadMissionTest, LengthsReachTheOperatorsInTheirUnits)
{
    struct Case {
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    const std::vector<Case> cases = {
        {267, roadWidthParaIn("<Scale>2000</Scale><MaxBufferWidth>5</MaxBufferWidth>"), "setMaxBufferWidth", 10.0},
        {267, roadWidthParaIn("<Scale>2000</Scale><DensityThreshold>0.5</DensityThreshold>"), "setDensityThreshold",
            1.0},
        {267, roadWidthParaIn(""), "setMaxBufferWidth", 0.0},
        {267, roadWidthParaIn(""), "setLinkArcStyle", static_cast<unsigned char>(7)},
        {267, roadWidthParaIn(""), "setTopoProcessType", 63},
        {267, roadWidthParaIn("<FlagField>width</FlagField>"), "addFlagField", std::string("width")},
        {268, buildingCutParaIn("<Scale>10000</Scale><LineWidth>3</LineWidth>"), "setLineWidth", 3.0},
        {283, pipeLinkParaIn("<LinkAngleEpsilon>45</LinkAngleEpsilon>"), "setLinkAngleEpsilon", 0.7853981633974483},
        {283, pipeLinkParaIn("<Scale>5000</Scale><LinkLengthEpsilon>2</LinkLengthEpsilon>"), "setLinkLengthEpsilon",
            10.0},
        {283, pipeLinkParaIn(""), "setLengthRatio", 0.1},
        {283, pipeLinkParaIn(""), "setLinkMode", static_cast<unsigned char>(1)},
        {268, buildingCutParaIn("<Scale>10000</Scale><CutLengthEpsilon>2</CutLengthEpsilon>"),
            "setCutLengthEpsilon", 2.0},
    };
    for (const Case& c : cases) {
        const std::vector<SettingValue> values = plannedValues(c.id, operatorMission(c.id, c.paraIn, kBuildRoadOut),
            c.setter);
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter;
        EXPECT_EQ(values[0], c.value) << c.id << " " << c.setter << " " << c.paraIn;
    }
    // 283's tolerances reach the operator only when written.
    EXPECT_TRUE(plannedValues(283, operatorMission(283, pipeLinkParaIn(""), kBuildRoadOut), "setFuzzyTolerance").empty());
    // NameField's pieces reach the operator one by one, in order.
    const std::vector<SettingValue> names = plannedValues(267,
        operatorMission(267, roadWidthParaIn("<NameField>name,,ref</NameField>"), kBuildRoadOut), "addNameFields");
    EXPECT_EQ(names, (std::vector<SettingValue>{std::vector<std::string>{"name", "ref"}}));
}

TEST_F(BuildingRoadMissionTest, RoadsKeepTheirWidthsAndBuildingsTheirPieces)
{
    ASSERT_TRUE(run(operatorMission(267,
                        roadWidthParaIn("<Scale>1000</Scale><FlagField>width</FlagField>"
                                        "<MaxBufferWidth>30</MaxBufferWidth>"),
                        kBuildRoadOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    // Arcs cut where the roads cross, every one written with its road.
    const std::vector<std::string> arcs = features(path("o/1.shp"));
    EXPECT_GE(arcs.size(), 2u);
    for (const std::string& arc : arcs)
        EXPECT_TRUE(arc == "main" || arc == "side") << arc;
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    fs::remove_all(path("o"));
    // Linked to the buildings, every pipe is written once or more as its
    // pieces.
    ASSERT_TRUE(run(operatorMission(283, pipeLinkParaIn("<LinkMode>17</LinkMode><BufferDistance>5</BufferDistance>"),
                        kBuildRoadOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    const std::vector<std::string> pipes = features(path("o/1.shp"));
    EXPECT_GE(pipes.size(), 2u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    fs::remove_all(path("o"));
    // The road's 20 m inside each building is short enough to cut it, but
    // it crosses the walls away from every corner: each building is
    // written whole, once.
    ASSERT_TRUE(run(operatorMission(268,
                        buildingCutParaIn("<LineWidth>2</LineWidth><CutLengthEpsilon>30</CutLengthEpsilon>"
                                          "<CutLengthRatioEpsilon>0.2</CutLengthRatioEpsilon>"),
                        kBuildRoadOut),
        dir_))
        << LastError::text() << "\n"
        << log();
    const std::vector<std::string> pieces = features(path("o/1.shp"));
    EXPECT_EQ(pieces.size(), 2u);
    for (const std::string& piece : pieces)
        EXPECT_TRUE(piece == "b1" || piece == "b2") << piece;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// A failure names its cause, writes nothing and leaves the inputs as they
// were.
TEST_F(BuildingRoadMissionTest, RefusalsNameTheirCause)
{
    expectRefused({
        missionRefusal("267 without MaxBufferWidth", 267, roadWidthParaIn("<FlagField>width</FlagField>"), kBuildRoadOut,
            "max buffer width"),
        missionRefusal("267 without buildings", 267, operatorLayers("SrsDataStores", {"in/roads"}), kBuildRoadOut,
            "BuildingDataStores"),
        missionRefusal("267 with no road opening", 267,
            operatorLayers("SrsDataStores", {"in/none"}) + operatorLayers("BuildingDataStores", {"in/buildings"}),
            kBuildRoadOut, "in/none"),
        missionRefusal("267 with a negative MaxBufferWidth", 267, roadWidthParaIn("<MaxBufferWidth>-1</MaxBufferWidth>"),
            kBuildRoadOut, "MaxBufferWidth"),
        missionRefusal("267 with LinkArcStyle 300", 267,
            roadWidthParaIn("<MaxBufferWidth>1</MaxBufferWidth><LinkArcStyle>300</LinkArcStyle>"), kBuildRoadOut,
            "LinkArcStyle"),
        missionRefusal("268 without roads", 268, operatorLayers("BuildingDataStore", {"in/buildings"}), kBuildRoadOut,
            "RoadDataStore"),
        missionRefusal("268 with no building opening", 268,
            operatorLayers("BuildingDataStore", {"in/none"}) + operatorLayers("RoadDataStore", {"in/roads"}),
            kBuildRoadOut, "in/none"),
        missionRefusal("268 with an unwritable output", 268, buildingCutParaIn("<LineWidth>2</LineWidth>"),
            operatorLayers("DstDataStores", {"blocker/1"}), "DstDataStores"),
        missionRefusal("283 in the attachment mode without attachments", 283, pipeLinkParaIn(""), kBuildRoadOut,
            "attachment"),
        missionRefusal("283 without pipes", 283, operatorLayers("BuildingDataStore", {"in/buildings"}), kBuildRoadOut,
            "PipeDataStore"),
        missionRefusal("268 with a negative LineWidth", 268, buildingCutParaIn("<LineWidth>-2</LineWidth>"), kBuildRoadOut,
            "LineWidth"),
    },
        {"in/buildings.shp", "in/roads.shp"});
}

} // namespace
} // namespace MissionTest
