// Missions 73 and 80 on small layers: the role elements each reads, the
// angles in radians and the setters left uncalled, the export 73 chooses,
// the lake and river layers 80 changes in place, and what the two refuse
// before an output is made or a layer changed.

#include "MissionRefusalFixture.h"

#include "../../src/OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// The note is the role by which mission 73 sorts its input layers, such as srsDataStore or
// obstacleDataStore.
std::string groupLayer(const char* note, const std::string& path)
{
    return std::string("<FilePath note=\"") + note + "\">" + path + "</FilePath>";
}

// The layers are made anew for each test, which matters for mission 80: it rewrites the lake and
// river files it reads.
class PolygonGroupMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // Two squares 1 apart and one far off.
        makeLayer("in/squares.shp", "squares", {{0, 0, "a", "", 10}, {11, 0, "b", "", 10}, {100, 0, "c", "", 10}});
        // Serves as the earlier of two sources, the one mission 73 has to pass over.
        makeLayer("in/other.shp", "other", {{0, 0, "x", "", 10}});
        // A river that forks round an island of area 100 inside a lake of
        // 100 by 100, and a lake far from it.
        makeLayer("in/river.shp", "river",
            {{10, 50, "r1", "", 0, {{40, 50}}}, {40, 50, "r2", "", 0, {{50, 55}, {60, 50}}},
                {40, 50, "r3", "", 0, {{50, 45}, {60, 50}}}, {60, 50, "r4", "", 0, {{90, 50}}}});
        // The lake spans 0 to 100 both ways, so the whole river, from x 10 to 90 at y 50, lies
        // inside it. The island's corners are (40,50), (50,55), (60,50) and (50,45); its diagonals
        // of 20 and 10 give the area 20 * 10 / 2 = 100.
        makeLayer("in/lake.shp", "lake", {{0, 0, "lake", "", 100}});
        makeLayer("in/far.shp", "far", {{1000, 0, "far", "", 10}});
    }

    // The parameter is the whole Parameter element, not its content, so a test can also leave it
    // out. With no layers given, the squares are the only source.
    static std::string mergeMission(const std::string& parameter, const std::string& layers = "")
    {
        return operatorMission(73, (layers.empty() ? groupLayer("srsDataStore", "in/squares") : layers) + parameter,
            "<FilePath>o/1.shp</FilePath>");
    }

    // The lakes are passed as raw elements to allow something other than a FilePath among them.
    // ParaOut stays empty because the results go into the input layers.
    static std::string splitMission(const std::string& lakes, const std::string& parameter)
    {
        return operatorMission(80, "<LayersRiver><FilePath>in/river</FilePath></LayersRiver><LayersLake>" + lakes
                + "</LayersLake>" + parameter,
            "");
    }

    // Reads the file again from disk, so it measures what the mission stored.
    double layerArea(const std::string& file) const
    {
        double area = 0.0;
        for (const MissionGeometry& geometry : layerGeometries(path(file)))
            area += Vel::GeosBridge::GeometryAlgo::getArea(geometry.get());
        return area;
    }
};

TEST_F(PolygonGroupMissionTest, MergeSettingsReachTheirSettersOnlyWhenGiven)
{
    struct Case {
        const char* label;
        std::string parameter;
        const char* setter;
        // The values the setter is to be called with, in order; an empty list means it must not be
        // called at all.
        std::vector<SettingValue> values;
    };
    const std::vector<Case> cases = {
        {"an angle in degrees", "<CollinearAngleEpsilon>30</CollinearAngleEpsilon>", "setCollinearAngleEpsilon",
            {M_PI / 6}},
        {"the obtuse angle too", "<ObtuseAngleEpsilon>90</ObtuseAngleEpsilon>", "setObtuseAngleEpsilon", {M_PI / 2}},
        {"an empty element calls nothing", "<DensityLength></DensityLength>", "setDensityLength", {}},
        {"a missing one neither", "", "setMergeSelfFlag", {}},
        {"a flag word", "<MergeSelfFlag>true</MergeSelfFlag>", "setMergeSelfFlag", {true}},
        {"a field name", "<ClusterFiledName>CLASS</ClusterFiledName>", "setClusterFiledName",
            {std::string("CLASS")}},
    };
    for (const Case& c : cases) {
        const std::vector<SettingValue> values =
            plannedValues(73, mergeMission("<Parameter>" + c.parameter + "</Parameter>"), c.setter);
        // Stops the test on a different number of values, as the loop below uses one index for
        // both lists.
        ASSERT_EQ(values.size(), c.values.size()) << c.label;
        for (size_t i = 0; i < values.size(); ++i) {
            // The only doubles expected here are angles, given in degrees and planned in radians:
            // 30 becomes pi / 6, about 0.5236. The conversion may differ in the last bit, hence
            // the tolerance; flags and names must match exactly.
            if (const double* angle = std::get_if<double>(&values[i]))
                EXPECT_NEAR(*angle, std::get<double>(c.values[i]), 1e-15) << c.label;
            else
                EXPECT_EQ(values[i], c.values[i]) << c.label;
        }
    }
}

TEST_F(PolygonGroupMissionTest, MergeTakesTheLastSourceAndEveryObstacle)
{
    CallPlan planned;
    ASSERT_TRUE(plan(73,
        mergeMission("<Parameter/>",
            groupLayer("srsDataStore", "in/other") + groupLayer("obstacleDataStore", "in/lake")
                + groupLayer("srsDataStore", "in/squares") + groupLayer("obstacleDataStore", "in/far")
                + groupLayer("unknown", "in/river")),
        planned));
    // Two srsDataStore elements are given, in/other and then in/squares. The later one replaces
    // the earlier instead of joining it, while both obstacles are kept.
    ASSERT_EQ(planned.layers("source").size(), 1u);
    EXPECT_EQ(Vel::TaskRunner::elementText(planned.layers("source")[0].element), "in/squares");
    EXPECT_EQ(planned.layers("obstacle").size(), 2u);
    // No toolDataStore was given, and the layer with the unknown note must not end up in this
    // role.
    EXPECT_TRUE(planned.layers("tool").empty());
}

TEST_F(PolygonGroupMissionTest, MergeOrClassifyByIsSimpleCluster)
{
    // Densified every metre, gaps bridged up to 3: merged, the two near
    // squares become one; classified, every polygon stays beside its group.
    const std::string gaps = "<DensityScale>-1</DensityScale><DensityLength>1</DensityLength>"
                             "<DistanceFilterEpsilon>3</DistanceFilterEpsilon><DstField>GRP</DstField>";
    ASSERT_TRUE(run(mergeMission("<Parameter>" + gaps + "</Parameter>"), dir_)) << LastError::text() << log();
    // Squares a and b, at x 0 to 10 and 11 to 21, are joined over their gap of 1; c, 79 further
    // on, stays alone. That makes two polygons.
    EXPECT_EQ(layerGeometries(path("o/1.shp")).size(), 2u);
    // Clears the merged result, so that what is read next can only come from the second run.
    fs::remove_all(path("o"));
    ASSERT_TRUE(run(mergeMission("<Parameter>" + gaps + "<IsSimpleCluster>true</IsSimpleCluster></Parameter>"), dir_))
        << LastError::text() << log();
    // The same gap settings now leave all three squares with their own names, and the grouping
    // shows only in the GRP field.
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"a", "b", "c"}));
    // The far square joins no group.
    EXPECT_EQ(fieldTexts(path("o/1.shp"), "GRP"), (std::vector<std::string>{"0", "0", ""}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(PolygonGroupMissionTest, SplitReadsADataSourceAfterTheFilePathsAsALake)
{
    CallPlan planned;
    ASSERT_TRUE(plan(80,
        splitMission("<Other>skipped</Other><FilePath>in/far</FilePath>"
                     "<DataSource><ConnectionString>in/lake.shp</ConnectionString><LayerName>lake</LayerName></DataSource>",
            "<Parameter/>"),
        planned));
    // The lakes checked below are those planned after this call: the FilePath first, the
    // DataSource behind it, and the element named Other left out.
    planMusterSplitLayers(planned);
    ASSERT_EQ(planned.layers("lake").size(), 2u);
    EXPECT_EQ(Vel::TaskRunner::elementName(planned.layers("lake")[1].element), "DataSource");
    // The run takes the island out of the lake of the DataSource element
    // and writes its centre lines into the river.
    ASSERT_TRUE(run(splitMission("<FilePath>in/far</FilePath>"
                                 "<DataSource><ConnectionString>in/lake.shp</ConnectionString><LayerName>lake</LayerName></DataSource>",
                        "<Parameter><PolygonAreaFilter>100</PolygonAreaFilter></Parameter>"),
        dir_))
        << LastError::text() << log();
    // The lake of 100 * 100 loses the island of 100, which leaves 9900. The island is exactly as
    // large as PolygonAreaFilter, so an area equal to the limit is still taken out.
    EXPECT_NEAR(layerArea("in/lake.shp"), 9900.0, 1e-6);
    // The other lake holds no part of the river and keeps its 10 * 10.
    EXPECT_NEAR(layerArea("in/far.shp"), 100.0, 1e-6);
    // The river began with the four features r1 to r4; the centre lines are added to them.
    EXPECT_GT(features(path("in/river.shp")).size(), 4u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(PolygonGroupMissionTest, RefusalsNameTheirCauseAndLeaveTheLayers)
{
    const std::string squares = groupLayer("srsDataStore", "in/squares");
    // Cases built by missionRefusal give the input and output parts separately. Those in braces
    // give the full mission text, as mission 80 has no output and some of its cases lack a whole
    // layer group.
    std::vector<MissionRefusal> cases = {
        missionRefusal("73 without Parameter", 73, squares, "<FilePath>o/1.shp</FilePath>", "ParaIn/Parameter"),
        missionRefusal("73 without a source", 73, groupLayer("toolDataStore", "in/squares") + "<Parameter/>",
            "<FilePath>o/1.shp</FilePath>", "srsDataStore"),
        missionRefusal("73, the source does not open", 73, groupLayer("srsDataStore", "in/none") + "<Parameter/>",
            "<FilePath>o/1.shp</FilePath>", "in/none"),
        missionRefusal("73 without an output", 73, squares + "<Parameter/>", "", "ParaOut"),
        missionRefusal("73, the output cannot be made", 73, squares + "<Parameter/>",
            "<FilePath>blocker/1.shp</FilePath>", "ParaOut"),
        {"80 without LayersLake",
            operatorMission(80, "<LayersRiver><FilePath>in/river</FilePath></LayersRiver><Parameter/>", ""),
            "LayersLake"},
        {"80 without LayersRiver",
            operatorMission(80, "<LayersLake><FilePath>in/lake</FilePath></LayersLake><Parameter/>", ""),
            "LayersRiver"},
        {"80 without Parameter", splitMission("<FilePath>in/lake</FilePath>", ""), "ParaIn/Parameter"},
        {"80, no lake opens", splitMission("<FilePath>in/none</FilePath>", "<Parameter/>"), "in/none"},
        {"80, a lake element without FilePath", splitMission("<DataSource>in/lake.shp</DataSource>", "<Parameter/>"),
            "LayersLake"},
    };
    // For the river and the lake the attribute files are listed too, since mission 80 writes into
    // these layers and a refusal must come before it does.
    expectRefused(cases, {"in/squares.shp", "in/river.shp", "in/river.dbf", "in/lake.shp", "in/lake.dbf"});
}

} // namespace
} // namespace MissionTest
