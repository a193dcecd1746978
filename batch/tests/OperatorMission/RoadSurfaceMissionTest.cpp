// The road surface and road point missions on small layers: the role
// groups each handler reads, the outputs it pairs with its layers, and what
// it refuses before a store is made.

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

// Missions 57, 58, 59, 61 and 98 are checked in two ways: some tests stop at the call plan and
// compare the layers or setter values in it, the others run the mission in dir_ and read the
// shapefiles it left. The same five input layers are laid down under in before each test, and the
// mission texts name them relative to that folder. Tests that run missions in a loop delete o
// before each run, so a file found there comes from the latest mission.
class RoadSurfaceMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base version from gtest, so it has to be called by hand,
        // ahead of the first use of path and makeLayer.
        MissionPlanFixture::SetUp();
        // Only in is made here. The loops below delete o and still expect files in it after a run,
        // so the mission has to create its own output folder.
        fs::create_directories(path("in"));
        // A centre line along y = 5 through the squares at y 0 to 10; the
        // squares at y 50 lie apart from it.
        makeLayer("in/centre.shp", "centre", {{0, 5, "c", "", 0, {{200, 5}}}});
        // s1 covers x 0 to 10 and s2 x 20 to 30, so the line at y = 5 cuts both through the
        // middle.
        makeLayer("in/s1.shp", "s1", {{0, 0, "s1", "", 10}});
        makeLayer("in/s2.shp", "s2", {{20, 0, "s2", "", 10}});
        // One square is crossed by the centre line and one lies 40 above it. The position test
        // expects s4 alone in o/4, so s4far has to be dropped by the mission.
        makeLayer("in/s4.shp", "s4", {{40, 0, "s4", "", 10}, {40, 50, "s4far", "", 10}});
        // This layer goes into the surface group that a later group replaces. It also holds a
        // crossed square, so if the group were still used, farcrossed would turn up in an output
        // instead of being dropped for lying apart.
        makeLayer("in/far.shp", "far", {{60, 50, "far", "", 10}, {60, 0, "farcrossed", "", 10}});
        // p1 is 1 away from the centre line and p2 is 85 away, one on each side of the distance of
        // 5 that the last test sets.
        makeLayer("in/points.shp", "points", {{30, 6, "p1"}, {30, 90, "p2"}});
    }

    // The element texts of the list's planned layers, in order.
    std::vector<std::string> plannedLayers(int id, const std::string& text, const std::string& list)
    {
        // A failed plan is recorded with EXPECT_TRUE because ASSERT macros need a function that
        // returns void. The loop then still runs on whatever the plan holds, and the caller's
        // comparison may fail as well.
        CallPlan planned;
        EXPECT_TRUE(plan(id, text, planned)) << LastError::text();
        std::vector<std::string> layers;
        // The list name is the plan's own, such as surface or outline, and not the name of the
        // group element in the mission text.
        for (const PlannedLayer& layer : planned.layers(list))
            layers.push_back(Vel::TaskRunner::elementText(layer.element));
        return layers;
    }
};

// Stopping at the plan shows how the groups were read, independent of what the operator would
// later make of the layers.
TEST_F(RoadSurfaceMissionTest, RoleGroupsReplaceOrAppendAsEachMissionReadsThem)
{
    struct Case {
        int id;
        std::string paraIn;
        const char* list;
        std::vector<std::string> layers;
    };
    // For 57 the groups far, then s1 and s2, must give s1, s2, where appending would give far, s1,
    // s2. For 58 and 59 it is the other way round: replacing would lose in/centre. The group named
    // Other stands between two outline groups to show that it neither joins the list nor ends it.
    const std::vector<Case> cases = {
        // 57: the later surface group replaces the earlier one.
        {57, operatorLayers("RoadCenterLineData", {"in/centre"}) + operatorLayers("RoadSurfaceData", {"in/far"})
                + operatorLayers("RoadSurfaceData", {"in/s1", "in/s2"}),
            "surface", {"in/s1", "in/s2"}},
        // 58 and 59: the outline groups add up in document order.
        {58, operatorLayers("RoadPolygonData", {"in/s1"}) + operatorLayers("RoadOutlineData", {"in/centre"})
                + operatorLayers("Other", {"in/far"}) + operatorLayers("RoadOutlineData", {"in/s2"}),
            "outline", {"in/centre", "in/s2"}},
        {59, operatorLayers("RoadPolygonData", {"in/s1"}) + operatorLayers("RoadOutlineData", {"in/centre"})
                + operatorLayers("RoadOutlineData", {"in/s2"}),
            "outline", {"in/centre", "in/s2"}},
    };
    for (const Case& c : cases) {
        // Whole vectors are compared, so a wrong order or an extra layer fails as well as a
        // missing one.
        EXPECT_EQ(plannedLayers(c.id, operatorMission(c.id, c.paraIn, "<FilePath>o/1</FilePath>"), c.list), c.layers)
            << c.id;
    }
}

// A surface layer that does not open keeps its place: the layer after it
// still writes into the output of its own position.
TEST_F(RoadSurfaceMissionTest, SurfacesKeepTheirOutputsByPosition)
{
    const std::string centre = operatorLayers("RoadCenterLineData", {"in/centre"});
    // Positions are counted within the second surface group, the one that stays: s1 goes to o/1,
    // s2 to o/2, in/none to o/3 and s4 to o/4.
    const std::string mission = operatorMission(57,
        centre + operatorLayers("RoadSurfaceData", {"in/far"})
            + operatorLayers("RoadSurfaceData", {"in/s1", "in/s2", "in/none", "in/s4"}),
        operatorLayers("RoadSurfaceData", {"o/1", "o/2", "o/3", "o/4"}));
    // A surface layer that does not open must not fail the mission. The assertion ends the test on
    // failure, as the checks after it read output files.
    ASSERT_TRUE(run(mission, dir_)) << log();
    EXPECT_EQ(features(path("o/1.shp")), std::vector<std::string>{"s1"});
    EXPECT_EQ(features(path("o/2.shp")), std::vector<std::string>{"s2"});
    // If the gap were closed up, s4 would land in o/3 and o/4 would be missing; this check and the
    // next catch that.
    EXPECT_FALSE(exists(path("o/3.shp")));
    EXPECT_EQ(features(path("o/4.shp")), std::vector<std::string>{"s4"});
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadSurfaceMissionTest, OutlinesWithoutOutlineLayersAreLinesAfterThePolygons)
{
    // Mission 58 accepts a missing RoadOutlineData group, while 59 refuses the same input in the
    // refusal test. The inputs here are both polygon layers, so a line output cannot simply have
    // copied their type.
    ASSERT_TRUE(run(operatorMission(58, operatorLayers("RoadPolygonData", {"in/s1", "in/s2"}),
                        "<FilePath>o/1</FilePath>"),
        dir_))
        << log();
    EXPECT_EQ(layerGeometryType("o/1.shp"), Vel::Geometries::GeometryType_LineString);
    // o is not cleared between the two runs, which is why this one writes to o/2 and o/3. The
    // second outline layer does not open, so its output is left unmade while the first keeps its
    // own.
    ASSERT_TRUE(run(operatorMission(59,
                        operatorLayers("RoadPolygonData", {"in/s1"})
                            + operatorLayers("RoadOutlineData", {"in/centre", "in/none"}),
                        operatorLayers("", {"o/2", "o/3"})),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/2.shp")), std::vector<std::string>{"c"});
    EXPECT_FALSE(exists(path("o/3.shp")));
}

// A road-polygon layer element whose first attribute reads "false" only
// shapes the topology: none of its arcs is written.
TEST_F(RoadSurfaceMissionTest, OutlineSourceFlagIsTheFirstAttribute)
{
    // The bundled overpass area and its roads, whose repair writes an outline.
    for (const char* layer : {"overpass_area", "overpass_roads"}) {
        // A shapefile is a set of files sharing one base name. copy_file without options throws
        // when a source is missing or the target exists, so an incomplete example set stops the
        // test here.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            fs::copy_file(fs::path(VEL_TASKRUNNER_EXAMPLES_DIR) / "liechtenstein" / (std::string(layer) + extension),
                path("in/" + std::string(layer) + extension));
        }
    }
    // polygon holds a whole FilePath element instead of a bare path, because its attributes are
    // what varies. "yes" must act like no attribute at all, and in the last case other="true" must
    // not outweigh the "false" that comes first.
    const struct {
        const char* polygon;
        bool written;
    } cases[] = {
        {"<FilePath>in/overpass_area</FilePath>", true},
        {"<FilePath source=\"yes\">in/overpass_area</FilePath>", true},
        {"<FilePath source=\"false\" other=\"true\">in/overpass_area</FilePath>", false},
    };
    for (const auto& c : cases) {
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(operatorMission(58,
                            operatorLayers("RoadPolygonData", {c.polygon}) + operatorLayers("RoadOutlineData", {"in/overpass_roads"}),
                            "<FilePath>o/1</FilePath>"),
            dir_))
            << log();
        // The run succeeds in all three cases; the flag decides only whether the output holds
        // geometries.
        EXPECT_EQ(!layerGeometries(path("o/1.shp")).empty(), c.written) << c.polygon;
    }
}

TEST_F(RoadSurfaceMissionTest, PointSettingsLeftOutOrEmptyAreZero)
{
    const std::string roads = operatorLayers("", {"in/centre"}) + "<FilePath>in/points</FilePath>";
    // An absent setting and an empty one must both give 0. The Parameter element itself has to
    // stay, since 61 is refused without it.
    for (const std::string parameter : {"<Parameter/>", "<Parameter><RedundancyVertexTolerance/></Parameter>"}) {
        EXPECT_EQ(plannedValues(61, operatorMission(61, roads + parameter, "<FilePath>o/1</FilePath>"),
                      "setRedundancyVertexTolerance"),
            std::vector<SettingValue>{0.0})
            << parameter;
    }
    // The vector with one value means that the setter is planned once, with false, and not
    // skipped.
    EXPECT_EQ(plannedValues(61, operatorMission(61, roads + "<Parameter/>", "<FilePath>o/1</FilePath>"),
                  "setProcessDangleArcPoints"),
        std::vector<SettingValue>{false});
    // 98 without Parameter sets its width and proportion to 0.
    const std::string faces = "<FilePath>in/s1</FilePath><CentreLineFilePath>in/centre</CentreLineFilePath>";
    for (const char* setter : {"setRoadWidth", "setProportion"}) {
        EXPECT_EQ(plannedValues(98, operatorMission(98, faces, "<FilePath>o/1</FilePath>"), setter),
            std::vector<SettingValue>{0.0})
            << setter;
    }
}

TEST_F(RoadSurfaceMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    // named is a piece of text that the log must contain: the element that is missing, or the path
    // of the layer that does not open.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    // These are the valid parts the cases share, so that a case differs from a working mission
    // only in what its label says.
    const std::string surfaces = operatorLayers("RoadSurfaceData", {"in/s1"});
    const std::string points = operatorLayers("", {"in/centre"}) + "<FilePath>in/points</FilePath>";
    const std::vector<Case> cases = {
        {"57, without centre lines", 57, surfaces, operatorLayers("RoadSurfaceData", {"o/1"}), "RoadCenterLineData"},
        {"57, no centre line opens", 57, operatorLayers("RoadCenterLineData", {"in/none"}) + surfaces,
            operatorLayers("RoadSurfaceData", {"o/1"}), "in/none"},
        {"57, no output element", 57, operatorLayers("RoadCenterLineData", {"in/centre"}) + surfaces, "",
            "ParaOut"},
        {"58, without its output element", 58, operatorLayers("RoadPolygonData", {"in/s1"}), "", "ParaOut"},
        {"58, no layer opens", 58, operatorLayers("RoadPolygonData", {"in/none"}), "<FilePath>o/1</FilePath>",
            "in/none"},
        {"59, without outlines", 59, operatorLayers("RoadPolygonData", {"in/s1"}), operatorLayers("", {"o/1"}),
            "RoadOutlineData"},
        {"61, without a ParaOut child", 61, points + "<Parameter/>", "", "ParaOut"},
        {"61, without Parameter", 61, points, "<FilePath>o/1</FilePath>", "ParaIn/Parameter"},
        {"61, the points do not open", 61, operatorLayers("", {"in/centre"}) + "<FilePath>in/none</FilePath><Parameter/>",
            "<FilePath>o/1</FilePath>", "in/none"},
        {"98, without the centre line", 98, "<FilePath>in/s1</FilePath>", "<FilePath>o/1</FilePath>",
            "CentreLineFilePath"},
        {"98, the centre line does not open", 98,
            "<FilePath>in/s1</FilePath><CentreLineFilePath>in/none</CentreLineFilePath>", "<FilePath>o/1</FilePath>",
            "in/none"},
        {"98, without its output", 98, "<FilePath>in/s1</FilePath><CentreLineFilePath>in/centre</CentreLineFilePath>",
            "", "ParaOut/FilePath"},
        {"61, no road opens", 61, operatorLayers("", {"in/none"}) + "<FilePath>in/points</FilePath><Parameter/>",
            "<FilePath>o/1</FilePath>", "in/none"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Several cases look for the same text, in/none for one. Without clearing, a message from
        // an earlier case could satisfy the search of a later one.
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // Checking o/1 is enough because the cases that name an output use that path.
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(RoadSurfaceMissionTest, PointsBesideRoadsAreWrittenFromThePointLayer)
{
    // Besides the two distances, both switches are turned on here, where the settings test covers
    // their absence.
    ASSERT_TRUE(run(operatorMission(61,
                        operatorLayers("", {"in/centre"}) + "<FilePath>in/points</FilePath>"
                            + "<Parameter><DistanceEpsilon>5</DistanceEpsilon><SelectionCountEpsilon>5</SelectionCountEpsilon>"
                              "<ProcessDangleArcPoints>true</ProcessDangleArcPoints>"
                              "<ProcessOutPolygonPoints>true</ProcessOutPolygonPoints></Parameter>",
                        "<FilePath>o/1</FilePath>"),
        dir_))
        << log();
    // The roads are lines, so a point type shows that the output follows the point layer. Which of
    // p1 and p2 remain is not checked.
    EXPECT_EQ(layerGeometryType("o/1.shp"), Vel::Geometries::GeometryType_Point);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
