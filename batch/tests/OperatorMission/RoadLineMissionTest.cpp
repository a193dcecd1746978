// The road and line missions on small layers: the groups and outputs each
// handler pairs, the settings it hands on, and what it refuses before a
// store is made. What the operators select is tested with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RoadLineMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A main road and a road running 2 m beside it, a road far off.
        makeLayer("in/main.shp", "main", {{0, 0, "m1", "", 0, {{100, 0}}}});
        makeLayer("in/near.shp", "near", {{0, 2, "n1", "", 0, {{100, 2}}}, {0, 80, "n2", "", 0, {{100, 80}}}});
        makeLayer("in/over.shp", "over", {{50, -20, "o1", "", 0, {{50, 20}}}});
    }

    // The setters the mission plans, in order.
    std::vector<std::string> plannedSetters(int id, const std::string& text)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(id, text, planned)) << LastError::text();
        std::vector<std::string> setters;
        for (const PlannedCall& call : planned.deferredCalls)
            setters.push_back(call.setter);
        return setters;
    }

};

std::string roadGroups(const std::vector<std::string>& overpass, const std::vector<std::string>& main)
{
    return operatorLayers("OverpassRoadDataStores", overpass) + operatorLayers("MainRoadDataStores", main);
}

// A setting left out is not set: the operator keeps its own value.
TEST_F(RoadLineMissionTest, OnlyTheSettingsGivenAreSet)
{
    struct Case {
        int id;
        std::string parameter;
        std::vector<std::string> setters;
    };
    const std::string groups = roadGroups({"in/over"}, {"in/main"});
    const std::vector<Case> cases = {
        {90, "<Parameter deletePsudoNode=\"false\"/>", {"setDeletePsudoNode"}},
        {90, "<Parameter fuzzyTor=\"\" intersectTor=\"&lt;..&gt;\"/>", {}},
        {90, "<Parameter fuzzyTor=\"0.1\"><AngleLimit>30</AngleLimit></Parameter>",
            {"setFuzzyTolerance", "setAngleLimit"}},
        {94, "", {}},
        {94, "<Parameter><DistanceThreshold>5</DistanceThreshold></Parameter>", {"setDistanceThreshold"}},
        {95, "<Parameter><IsInside>true</IsInside><MaxDistance>9</MaxDistance></Parameter>",
            {"setIsLeftReverse", "setMaxDistance"}},
        // Without Parameter every rail setting is set, to 0.
        {71, "", {"setAloneLineTolerance", "setBrokenLineTolerance", "setFuzzyTolerance", "setIntersectTolerance",
                     "setRedundancyVertexTolerance", "setMainLineAngleTolerance", "setMainLineTolerance",
                     "setParallLineToleranceLowerLest", "setRailGroupSpace", "setRailWaySpace", "setTreeLineTolerance"}},
    };
    for (const Case& c : cases) {
        const std::string lines = c.id == 71 ? "" : "<FilePath>in/main</FilePath>";
        const std::string paraIn = c.id == 90 ? groups : lines + operatorLayers("", {"in/near"});
        EXPECT_EQ(plannedSetters(c.id, operatorMission(c.id, paraIn + c.parameter, "<FilePath>o/1</FilePath>")),
            c.setters)
            << c.id << " " << c.parameter;
    }
}

TEST_F(RoadLineMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::string pairedOut =
        operatorLayers("OverpassRoadDataStores", {"o/1"}) + operatorLayers("MainRoadDataStores", {"o/2"});
    const std::vector<Case> cases = {
        {"90, two main layers and one main output", 90, roadGroups({"in/over"}, {"in/main", "in/near"}), pairedOut,
            "MainRoadDataStores"},
        {"90, without overpass roads", 90, operatorLayers("MainRoadDataStores", {"in/main"}), pairedOut,
            "OverpassRoadDataStores"},
        {"90, an overpass layer that does not open", 90, roadGroups({"in/none"}, {"in/main"}), pairedOut,
            "OverpassRoadDataStores"},
        {"94, without the main line", 94, operatorLayers("", {"in/near"}), operatorLayers("", {"o/1"}),
            "ParaIn/FilePath"},
        {"94, without Layers", 94, "<FilePath>in/main</FilePath>", operatorLayers("", {"o/1"}), "ParaIn/Layers"},
        {"94, no subsidiary layer opens", 94, "<FilePath>in/main</FilePath>" + operatorLayers("", {"in/none"}),
            operatorLayers("", {"o/1"}), "in/none"},
        {"94, the main line does not open", 94, "<FilePath>in/none</FilePath>" + operatorLayers("", {"in/near"}),
            operatorLayers("", {"o/1"}), "in/none"},
        {"95, without its output", 95, "<FilePath>in/main</FilePath>", "", "ParaOut/FilePath"},
        {"71, without an output", 71, operatorLayers("", {"in/main"}), "", "ParaOut"},
        {"71, no rail layer opens", 71, operatorLayers("", {"in/none"}), "<FilePath>o/1</FilePath>", "in/none"},
        {"95, the main line does not open", 95, "<FilePath>in/none</FilePath>", "<FilePath>o/1</FilePath>",
            "in/none"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        EXPECT_FALSE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_FALSE(exists(path("o/2.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 94 writes subsidiary layer k into output k with the main line's fields;
// a layer that does not open gets no output and shifts none.
TEST_F(RoadLineMissionTest, SubsidiaryLinesKeepTheirPlaceAndTheMainLinesFields)
{
    makeLayer("in/other.shp", "other", {{0, 3, "x1", "", 0, {{100, 3}}}});
    // A layer with other fields than the main line's.
    {
        std::unique_ptr<StoreCore::FeatureSchema> schema(StoreCore::FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, StoreCore::Field::CreateField("FEA_UID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, StoreCore::Field::CreateField("ROADNAME", "", StoreCore::DataType_String, 20, 0, ""),
            true);
        schema->AddField(2, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
            path("in/named.shp").c_str(), "named", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, true,
            false);
        ASSERT_NE(store, nullptr);
        TaskRunner::releaseDataStore(store);
    }
    const std::string paraIn = "<FilePath>in/main</FilePath>" + operatorLayers("", {"in/near", "in/none", "in/named"})
        + "<Parameter><DistanceThreshold>5</DistanceThreshold><PointSelectPercent>0.1</PointSelectPercent>"
          "</Parameter>";
    ASSERT_TRUE(run(operatorMission(94, paraIn, operatorLayers("", {"o/1", "o/2", "o/3"})), dir_)) << log();
    // The line beside the main line is cut away, the far one kept.
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"n2"}));
    EXPECT_FALSE(exists(path("o/2.shp")));
    DataStore* made = openStore(path("o/3.shp"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetFeatureSchema()->GetFieldIndex("CLASS"), -1);
    EXPECT_EQ(made->GetFeatureSchema()->GetFieldIndex("ROADNAME"), -1);
    TaskRunner::releaseDataStore(made);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 71 writes every rail layer into one output made after the first layer
// that opened; the rail angle is passed as written, never as degrees.
TEST_F(RoadLineMissionTest, RailLinesGoIntoOneOutputAfterTheFirstThatOpened)
{
    CallPlan planned;
    ASSERT_TRUE(plan(71,
        operatorMission(71, operatorLayers("", {"in/main"}) + "<Parameter><MainLineAngleTolerance>45"
                                                               "</MainLineAngleTolerance></Parameter>",
            "<FilePath>o/1</FilePath>"),
        planned));
    EXPECT_EQ(plannedCallValues(planned, "setMainLineAngleTolerance"), (std::vector<SettingValue>{45.0}));
    const std::string paraIn = operatorLayers("", {"in/none", "in/main", "in/over"});
    ASSERT_TRUE(run(operatorMission(71, paraIn, "<FilePath>o/1</FilePath><FilePath>o/2</FilePath>"), dir_)) << log();
    std::vector<std::string> written = features(path("o/1.shp"));
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"m1", "o1"}));
    EXPECT_FALSE(exists(path("o/2.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 90 with auxiliary layers and no auxiliary output: the operator writes
// nothing rather than lose their roads, so the mission fails by its
// reason, makes no output and leaves every input as it was.
TEST_F(RoadLineMissionTest, AuxiliaryRoadsWithoutOutputsFailTheRun)
{
    const std::map<std::string, std::string> before = folderSnapshot("in");
    const std::string paraIn = roadGroups({"in/over"}, {"in/main"})
        + operatorLayers("AuxiliaryRoadDataStores", {"in/near", "in/near", "in/near"});
    const std::string paraOut =
        operatorLayers("OverpassRoadDataStores", {"o/1"}) + operatorLayers("MainRoadDataStores", {"o/2"});
    EXPECT_FALSE(run(operatorMission(90, paraIn, paraOut), dir_));
    EXPECT_NE(log().find("auxiliary"), std::string::npos) << log();
    EXPECT_FALSE(exists(path("o/1.shp")));
    EXPECT_FALSE(exists(path("o/2.shp")));
    // With an output per auxiliary layer the same roads run.
    const std::string withAuxiliary = paraOut + operatorLayers("AuxiliaryRoadDataStores", {"o/3", "o/4", "o/5"});
    EXPECT_TRUE(run(operatorMission(90, paraIn, withAuxiliary), dir_)) << log();
    for (const char* output : {"o/1.shp", "o/2.shp", "o/3.shp", "o/5.shp"})
        EXPECT_TRUE(exists(path(output))) << output;
    EXPECT_EQ(folderSnapshot("in"), before);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
