// The point, building, contour and height missions (179, 181, 185, 186, 188,
// 189, 198, 207, 208, 210, 216, 218, 227, 229, 233, 239): what their handlers
// decide beyond the frame. Plans are read from mission text alone; the runs
// use layers of a few features.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/LineString.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

constexpr double kPointReliefPi = 3.14159265358979323846;

// Forwards to operatorLayers, so that the layer elements below are built in one way. An entry of
// paths is a path or, as the 186 cases for weight and type show, a whole FilePath element carrying
// attributes.
std::string pointReliefRole(const std::string& note, const std::vector<std::string>& paths)
{
    return operatorLayers(note, paths);
}

std::string pointReliefSettings(const std::string& settings)
{
    return "<Parameter>" + settings + "</Parameter>";
}

// The planned value of the setter as a number, or NAN without a call.
double pointReliefPlanned(const CallPlan& plan, const std::string& setter)
{
    // Only the first planned value is looked at, so a setter planned with several is judged here
    // by its first alone.
    const std::vector<SettingValue> values = plannedCallValues(plan, setter);
    if (values.empty())
        return NAN;
    const SettingValue& value = values.front();
    // get_if matches the alternative held and converts nothing, so each kind is tried in turn and
    // widened to double. One numeric column in the table can then stand for a planned double, int
    // or bool, true counting as 1.
    if (const double* number = std::get_if<double>(&value))
        return *number;
    if (const int* whole = std::get_if<int>(&value))
        return *whole;
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? 1.0 : 0.0;
    // A value of another kind ends here too. In a row that expects a number the NAN then fails
    // EXPECT_NEAR, since a comparison with NAN is false.
    return NAN;
}

class PointReliefPlanTest : public MissionPlanFixture {};

// Each row plans one mission and compares what the named setter would receive. Lengths with a
// Scale come out as length times scale over 1000: 2 at 10000 gives 20, while 185 without a Scale
// keeps its 1.5. Not every angle is turned into radians: 207 passes ClusterAngleEpsilon on as
// written, 30 staying 30.
TEST_F(PointReliefPlanTest, SettingsReachTheirSettersConvertedAsEachMissionSays)
{
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        double value; // NAN: no call
    };
    // Rows with empty settings pin what happens without them, such as 60 degrees for 239's extend
    // angle. Two missing lengths differ: 181 without GridXSize makes no call, whereas 229 without
    // MinPointDis calls its setter with 0. RepairMode 2.9 expects 2, so the fraction is cut off
    // and not rounded.
    const std::vector<Case> cases = {
        {239, "<Scale>10000</Scale><SpaceDistance>2</SpaceDistance>", "setSpaceDistance", 20.0},
        {239, "<LinkAngle>90</LinkAngle>", "setLinkAngle", kPointReliefPi / 2},
        {239, "", "setExtendAngle", kPointReliefPi / 3},
        {239, "", "setPointAngleAdjustRatio", 2.0},
        {207, "", "setLengthRatio", 0.5},
        {207, "<ClusterAngleEpsilon>30</ClusterAngleEpsilon>", "setClusterAngleEpsilon", 30.0},
        {207, "<AreaEpsilon>0.25</AreaEpsilon>", "setAreaRatio", 0.25},
        {198, "<RepairMode>2.9</RepairMode>", "setRepairMode", 2.0},
        {198, "<Scale>10000</Scale><DistanceEpsilon>0.5</DistanceEpsilon>", "setDistanceEpsilon", 5.0},
        {185, "<Scale>10000</Scale><BufferDistance>1.5</BufferDistance>", "setBufferWidth", 15.0},
        {185, "<BufferDistance>1.5</BufferDistance>", "setBufferWidth", 1.5},
        {181, "<Scale>10000</Scale><GridXSize>10</GridXSize><GridYOffset>0.5</GridYOffset>", "setGridXSize", 100.0},
        {181, "<Scale>10000</Scale><GridYOffset>0.5</GridYOffset>", "setGridYOffset", 5.0},
        {181, "", "setGridXSize", NAN},
        {189, "<Scale>10000</Scale><BufferDistance>2</BufferDistance>", "setBufferEpsilon", 20.0},
        {189, "<AddAngle>90</AddAngle>", "setAddAngle", kPointReliefPi / 2},
        {229, "<Scale>10000</Scale><MinPointDis>3</MinPointDis>", "setMinPointDis", 30.0},
        {229, "", "setMinPointDis", 0.0},
        {227, "<Scale>10000</Scale><BufferDis>2</BufferDis>", "setBufferDis", 20.0},
        {210, "<Scale>10000</Scale><BufferDistance>2</BufferDistance>", "setBufferDistance", 20.0},
        // 179 reads its angles in degrees and passes them in radians, once.
        {179, "<AngleReference>90</AngleReference>", "setAngleReference", kPointReliefPi / 2},
        {179, "<AngleEpsilon>30</AngleEpsilon>", "setAngleEpsilon", kPointReliefPi / 6},
        {179, "<CollinearAngleEpsilon>45</CollinearAngleEpsilon>", "setCollinearAngleEpsilon", kPointReliefPi / 4},
        {179, "<AddAngle>90</AddAngle>", "setAddAngle", kPointReliefPi / 2},
        // 216 adds its angle in the field's unit: its handler makes that call.
        {216, "<AddAngle>90</AddAngle>", "setAddAngle", NAN},
        {216, "<Scale>10000</Scale><DistanceEpsilon>3</DistanceEpsilon>", "setDistanceEpsilon", 30.0},
    };
    for (const Case& c : cases) {
        CallPlan plan;
        // The local variable hides the fixture's method of the same name, hence this->. A mission
        // that cannot be planned ends the test, since it leaves no value to compare; wrong values
        // below are reported row by row.
        ASSERT_TRUE(this->plan(c.id, operatorMission(c.id, pointReliefSettings(c.settings), ""), plan))
            << c.id << " " << c.settings;
        const double value = pointReliefPlanned(plan, c.setter);
        // NAN equals nothing, not even itself, so the rows without a call need a test of their
        // own.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.id << " " << c.settings;
        else
            EXPECT_NEAR(value, c.value, 1e-12) << c.id << " " << c.settings;
    }
}

TEST_F(PointReliefPlanTest, BuildTopologyAndAngleRangesReadAsTheirMissionsMean)
{
    struct Case {
        const char* text;
        bool build;
    };
    // A missing flag reads as false, and a number other than 0 as true, so 2 counts like 1.
    for (const Case& c : std::vector<Case>{{"", false}, {"<BuildTopology>true</BuildTopology>", true},
             {"<BuildTopology>1</BuildTopology>", true}, {"<BuildTopology>2</BuildTopology>", true},
             {"<BuildTopology>0</BuildTopology>", false}, {"<BuildTopology>false</BuildTopology>", false}}) {
        CallPlan plan;
        ASSERT_TRUE(this->plan(179, operatorMission(179, pointReliefSettings(c.text), ""), plan)) << c.text;
        // at throws when the key is absent and get when the value is no bool, so the plan must
        // hold a bool even for the row without the setting.
        EXPECT_EQ(std::get<bool>(plan.values.at("BuildTopology")), c.build) << c.text;
    }
    // Both spellings must give the same pair: the empty pieces around and between the commas are
    // dropped. 10 degrees is pi/18 and 20 degrees is pi/9.
    for (const char* area : {"10,20", ",10,,20,"}) {
        CallPlan plan;
        const std::string settings = std::string("<AngleArea>") + area + "</AngleArea>";
        ASSERT_TRUE(this->plan(189, operatorMission(189, pointReliefSettings(settings), ""), plan)) << area;
        EXPECT_NEAR(plan.number("AngleArea/start", NAN), kPointReliefPi / 18, 1e-15) << area;
        EXPECT_NEAR(plan.number("AngleArea/end", NAN), kPointReliefPi / 9, 1e-15) << area;
    }
    // The setting must be exactly two numbers. One number, three, or a piece that is no number
    // fails the whole plan.
    for (const char* area : {"10", "10,20,30", "10,abc"}) {
        CallPlan plan;
        const std::string settings = std::string("<AngleArea>") + area + "</AngleArea>";
        EXPECT_FALSE(this->plan(189, operatorMission(189, pointReliefSettings(settings), ""), plan)) << area;
        EXPECT_NE(Vel::StoreCore::LastError::text().find("AngleArea"), std::string::npos) << area;
    }
}

TEST_F(PointReliefPlanTest, OutputsTakeTheTemplatesTheirMissionsPairThemWith)
{
    // 207 counts the output children across its output elements.
    CallPlan plan;
    ASSERT_TRUE(this->plan(207,
        operatorMission(207, pointReliefRole("SrsDataStores", {"a", "b"}),
            pointReliefRole("DstDataStores", {"o1"}) + pointReliefRole("DstDataStores", {"o2"})),
        plan));
    // Asserted before the indexing below, which would be undefined past the end of the vector. o2
    // is the second path counted over both elements, so its index is 1.
    ASSERT_EQ(plan.outputs.size(), 2u);
    EXPECT_EQ(plan.outputs[1].templateIndex, 1u);
    // 227 restarts the count in every output element.
    ASSERT_TRUE(this->plan(227,
        operatorMission(227, pointReliefRole("", {"a"}), pointReliefRole("", {"o1"}) + pointReliefRole("x", {"o2"})),
        plan));
    // The same plan object is used again. Two outputs and not four show that planning replaces
    // what the object held.
    ASSERT_EQ(plan.outputs.size(), 2u);
    EXPECT_EQ(plan.outputs[0].templateIndex, 0u);
    // There is only one source, so a count that ran on would give o2 the index 1, for which no
    // source exists.
    EXPECT_EQ(plan.outputs[1].templateIndex, 0u);
    EXPECT_EQ(plan.outputs[1].geometryType, 1);
}

class PointReliefRunTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // The names tell the layers apart when results are read back: features gives p1 as p1/0.
        // The 0 is also the AUX angle that 216 reads from each point.
        makeLayer("in/points.shp", "points", {{5, 5, "p1", "0"}, {50, 50, "p2", "0"}});
        makeLayer("in/more.shp", "more", {{20, 20, "m1", "0"}});
        makeLayer("in/blocks.shp", "blocks", {{0, 0, "b1", "", 100}});
        makeLayer("in/lines.shp", "lines", {{0, 0, "l1", "", 0, {{10, 0}}}});
    }
};

TEST_F(PointReliefRunTest, FailuresNameTheirCauseAndLeaveNothingOpen)
{
    const std::string out = pointReliefRole("DstDataStores", {"o/a"});
    // Complete settings for 186, so that in the two cases using them only the layer's missing
    // weight or type is left to fail. Nine values make the 3 by 3 matrix for three criteria.
    const std::string settlement = pointReliefSettings(
        "<CurrentScale>10000</CurrentScale><TargetScale>50000</TargetScale><MatrixVuale>1,1,1,1,1,1,1,1,1</MatrixVuale>");
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    // For 198 the mode decides what is required. Mode 1 asks for restricting lines and a ruler:
    // with both missing the lines are named, with the lines given the ruler is. Mode 3 asks for a
    // second output, and mode 4 or no mode at all fails by itself. For 186, the matrix 1,3,5,1 has
    // four values where three criteria need nine, and the weight and type cases each leave out one
    // attribute while giving the other.
    const std::vector<Case> cases = {
        {"207 without skeleton lines",
            operatorMission(207, pointReliefRole("SrsDataStores", {"in/points"})
                + pointReliefRole("PolygonDataStores", {"in/blocks"}), out),
            "SkeletonDataStores"},
        {"198 in mode 1 without restricting lines or a ruler",
            operatorMission(198, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefSettings("<RepairMode>1</RepairMode>"), pointReliefRole("DstSourceDataStore", {"o/a"})),
            "RestrictLineDataStore"},
        {"198 in mode 1 without a ruler",
            operatorMission(198, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefRole("RestrictLineDataStore", {"in/lines"}) + pointReliefSettings("<RepairMode>1</RepairMode>"),
                pointReliefRole("DstSourceDataStore", {"o/a"})),
            "RulerDataStore"},
        {"198 in a mode it does not have",
            operatorMission(198, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefSettings("<RepairMode>4</RepairMode>"), pointReliefRole("DstSourceDataStore", {"o/a"})),
            "RepairMode 4"},
        {"198 without a mode", operatorMission(198, pointReliefRole("SourceDataStore", {"in/lines"}),
                                   pointReliefRole("DstSourceDataStore", {"o/a"})),
            "RepairMode"},
        {"198 in mode 3 with one of its two outputs",
            operatorMission(198, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefSettings("<RepairMode>3</RepairMode>"), pointReliefRole("DstSourceDataStore", {"o/a"})),
            "DstRestrictDataStore"},
        {"208 without an input layer", operatorMission(208, "<Layers/>", out), "Layers"},
        {"188 without an input layer", operatorMission(188, "", out), "Layers"},
        {"188 whose inputs all fail to open", operatorMission(188, pointReliefRole("", {"in/none"}), out), "in/none"},
        {"181 with two inputs and one output",
            operatorMission(181, pointReliefRole("", {"in/points", "in/more"}) + pointReliefSettings(
                "<GridXSize>10</GridXSize><GridYSize>10</GridYSize>"), pointReliefRole("", {"o/a"})),
            "ParaOut"},
        {"185 without restricting layers", operatorMission(185, pointReliefRole("SourceDataStore", {"in/points"}), out),
            "RestrictDataStore"},
        {"186 with a target scale of 0",
            operatorMission(186, pointReliefRole("SrcDataStore", {"in/blocks"})
                + pointReliefSettings("<CurrentScale>10000</CurrentScale><TargetScale>0</TargetScale>"
                                      "<MatrixVuale>1,1,1,1,1,1,1,1,1</MatrixVuale>"), out),
            "TargetScale"},
        {"186 with a matrix too short for three criteria",
            operatorMission(186, pointReliefRole("SrcDataStore", {"in/blocks"})
                + pointReliefSettings("<CurrentScale>10000</CurrentScale><TargetScale>50000</TargetScale>"
                                      "<MatrixVuale>1,3,5,1</MatrixVuale>"), out),
            "MatrixVuale"},
        {"186 with a criteria layer without a weight",
            operatorMission(186, pointReliefRole("SrcDataStore", {"in/blocks"})
                + pointReliefRole("LineDataStore", {"<FilePath type=\"1\">in/lines</FilePath>"}) + settlement, out),
            "weight"},
        {"186 with a criteria layer without a type",
            operatorMission(186, pointReliefRole("SrcDataStore", {"in/blocks"})
                + pointReliefRole("LineDataStore", {"<FilePath weight=\"2\">in/lines</FilePath>"}) + settlement, out),
            "type"},
        {"189 without reference polygons",
            operatorMission(189, pointReliefRole("PointDataStore", {"in/points"})
                + pointReliefRole("LineDataStore", {"in/lines"}), out),
            "PolygonDataStore"},
        {"218 with a DEM that is not there",
            operatorMission(218, pointReliefRole("SrcDataStore", {"in/lines"})
                + pointReliefRole("DemDataStore", {"in/nothing.tif"}), pointReliefRole("DstDataStore", {"o/a"})),
            "nothing.tif"},
        {"218 with neither a DEM nor a TIN",
            operatorMission(218, pointReliefRole("SrcDataStore", {"in/lines"}), pointReliefRole("DstDataStore", {"o/a"})),
            "DemDataStore"},
        {"233 without an output", operatorMission(233, pointReliefRole("", {"in/blocks"}), ""), "ParaOut"},
        {"229 whose output element has another role",
            operatorMission(229, pointReliefRole("", {"in/points"}), pointReliefRole("Other", {"o/a"})),
            "ResSettlementDataStores"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Several cases look for the same word: 208 and 188 without an input both expect Layers,
        // one right after the other. With the earlier log still there, the second could pass
        // without having logged its cause.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        // The count is static and not tied to one run, so a store left held here would show in the
        // following cases as well.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// One fixture line or point per mission, whose written angle or line end
// shows the unit the added angle reached the operator in.
TEST_F(PointReliefRunTest, AddedAnglesReachTheOperatorsInTheUnitTheyAdd)
{
    // expected has two meanings, because 179 writes its angle into a field, in the unit asked for,
    // while 216 writes a line whose direction is measured from its coordinates.
    struct Case {
        const char* label;
        std::string mission;
        double expected; // 179: the angle written at (10, 0); 216: the line end's direction in degrees
    };
    const std::string nodes = "<SpokeArcSize>2</SpokeArcSize><SelectMethod>0</SelectMethod>"
                              "<OnlyTopoNodeProcess>true</OnlyTopoNodeProcess><BuildTopology>1</BuildTopology>"
                              "<AngleField>ANGLE</AngleField>";
    // In degrees 179 gives 180 + 90 = 270, in radians pi + pi/2, about 4.712; there the 90 of the
    // settings must be converted before it is added. 216 expects 90 both times, since the setting
    // changes the unit of the sum and not the direction of the line.
    const std::vector<Case> cases = {
        // The dangling end at (10, 0) points west: 180 degrees clockwise,
        // 270 with 90 degrees added.
        {"179 in degrees", operatorMission(179, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefSettings(nodes + "<AddAngle>90</AddAngle>"), pointReliefRole("DstDataStores", {"o/a"})),
            270.0},
        {"179 in radians",
            operatorMission(179, pointReliefRole("SourceDataStore", {"in/lines"})
                + pointReliefSettings(nodes + "<AddAngle>90</AddAngle><AngleDegreeMeasure>false</AngleDegreeMeasure>"),
                pointReliefRole("DstDataStores", {"o/a"})),
            1.5 * kPointReliefPi},
        // Each point's AUX holds 0: the line runs along the added angle alone.
        {"216 in degrees", operatorMission(216, pointReliefRole("", {"in/points"})
                + pointReliefSettings("<AngleField>AUX</AngleField><AddAngle>90</AddAngle>"
                                      "<DistanceEpsilon>10</DistanceEpsilon>"), pointReliefRole("DstDataStores", {"o/a"})),
            90.0},
        {"216 in radians",
            operatorMission(216, pointReliefRole("", {"in/points"})
                + pointReliefSettings("<AngleField>AUX</AngleField><AddAngle>90</AddAngle>"
                                      "<AngleDegreeMeasure>false</AngleDegreeMeasure><DistanceEpsilon>10</DistanceEpsilon>"),
                pointReliefRole("DstDataStores", {"o/a"})),
            90.0},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        clearRunLogs();
        ASSERT_TRUE(run(c.mission, dir_)) << c.label << "\n" << log();
        if (c.mission.find("id=\"179\"") != std::string::npos) {
            // The line's ends lie at x 0 and x 10, so x > 5 selects the point at the east end
            // alone.
            const std::map<std::string, double> row =
                ogrSqlNumbers(path("o/a.shp"), "SELECT ANGLE FROM a WHERE ST_X(geometry) > 5");
            ASSERT_EQ(row.count("ANGLE"), 1u) << c.label << readFile(path("command.out"));
            EXPECT_NEAR(row.at("ANGLE"), c.expected, 1e-6) << c.label;
            continue;
        }
        const std::vector<MissionGeometry> lines = layerGeometries(path("o/a.shp"));
        ASSERT_EQ(lines.size(), 2u) << c.label;
        // The cast is unchecked and relies on 216 writing line strings. The pointer is borrowed:
        // the geometry belongs to lines and lives no longer than that vector.
        const auto* line = static_cast<const Vel::Geometries::LineString*>(lines.front().get());
        ASSERT_GE(line->getPointsCount(), 2u) << c.label;
        const Vel::Geometries::Point& a = line->getStart();
        const Vel::Geometries::Point& b = line->getEnd();
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        EXPECT_NEAR(std::hypot(dx, dy), 10.0, 1e-6) << c.label;
        // Clockwise or not, a quarter turn leaves the line on the y axis.
        EXPECT_NEAR(std::fabs(dx), 0.0, 1e-6) << c.label << " " << dx << " " << dy;
        // fabs lets both turns count as 90, since atan2 gives 90 or -90 degrees. A wrong unit
        // shows up: 90 taken as radians would lie at about 117 degrees, with dx near -4.5.
        EXPECT_NEAR(std::fabs(std::atan2(dy, dx)) * 180.0 / kPointReliefPi, c.expected, 1e-6) << c.label;
    }
}

TEST_F(PointReliefRunTest, OutputsPairWithTheSourcesTheyWereMadeFrom)
{
    // 181: the first input does not open, so the second output alone is made
    // after the second input, and the mission runs with that pair.
    const std::string grid = pointReliefSettings(
        "<GridXSize>100</GridXSize><GridYSize>100</GridYSize><BufferWidth>100</BufferWidth>");
    // A source that does not open keeps its place in 181, the opposite of 229 below. The two runs
    // together hold the handlers to their different rules.
    ASSERT_TRUE(run(operatorMission(181, pointReliefRole("", {"in/none", "in/points"}) + grid,
                        pointReliefRole("", {"o/a", "o/b"})), dir_)) << log();
    EXPECT_FALSE(exists(path("o/a.shp")));
    const std::vector<std::string> kept = features(path("o/b.shp"));
    // Checked before the loop, which would pass on an empty layer without testing anything. Which
    // of the two points the grid keeps is left open.
    EXPECT_FALSE(kept.empty());
    for (const std::string& point : kept)
        EXPECT_TRUE(point == "p1/0" || point == "p2/0") << point;
    // 229: the settlement layer that does not open keeps no place, so the
    // second output takes the third layer.
    fs::remove_all(path("o"));
    // Here the sources close up: points writes o/a, more moves up to second place and writes o/b,
    // and o/c has no source left. Under the rule of 181, m1 would be in o/c.
    ASSERT_TRUE(run(operatorMission(229, pointReliefRole("", {"in/points", "in/none", "in/more"}),
                        pointReliefRole("ResSettlementDataStores", {"o/a", "o/b", "o/c"})), dir_)) << log();
    EXPECT_EQ(features(path("o/b.shp")), std::vector<std::string>{"m1/0"});
    EXPECT_FALSE(exists(path("o/c.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
