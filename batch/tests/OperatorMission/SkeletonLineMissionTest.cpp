// The skeleton-line missions (206, 211, 212, 234, 236) on small layers: the
// settings each hands its operator, what it refuses before a store is made,
// and the outputs it makes. What the operators make of the lines is tested
// with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Missions 206, 211, 212, 234 and 236 are tested from their plan through to their output files.
// The small builder functions supply the input layers of a mission, so that a test varies only the
// parameter and the outputs; for 236 the text is put together in place. The settings test stops at
// the plan, while the refusal and output tests run the mission in dir_ and look at the log, at the
// files under o and at the count of held stores.
class SkeletonLineMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two 100 m squares with a centre line each, and points inside.
        makeLayer("in/area.shp", "area", {{0, 0, "p1", "", 100}, {200, 0, "p2", "", 100}});
        // l1 runs level from x 10 to 90 in the first square and l2 upright from y 10 to 90 in the
        // second. That gives one line for each of the two roles that 212 writes, and both end 10
        // short of the square's edge.
        makeLayer("in/line.shp", "line",
            {{10, 50, "l1", "", 0, {{50, 50}, {90, 50}}}, {250, 10, "l2", "", 0, {{250, 50}, {250, 90}}}});
        // Each point is the centre of its square and also the middle vertex of the line in it.
        makeLayer("in/pts.shp", "pts", {{50, 50, "q1"}, {250, 50, "q2"}});
    }
};

// parameter is a complete Parameter element or an empty string, which leaves the element out so
// that the defaults show.
std::string repairMission(const std::string& parameter, const std::string& paraOut)
{
    return operatorMission(206,
        operatorLayers("LineDataStores", {"in/line"}) + operatorLayers("PolygonDataStores", {"in/area"}) + parameter,
        paraOut);
}

// An empty paraOut is enough for the plan, as the settings test relies on, but running such a
// mission is refused.
std::string sampleMission(const std::string& parameter, const std::string& paraOut)
{
    return operatorMission(211, operatorLayers("SourceDataStore", {"in/line"}) + parameter, paraOut);
}

// 212 takes its lines from a bare FilePath and not from a named group as 206 and 211 do.
std::string splitMission(const std::string& parameter, const std::string& paraOut)
{
    return operatorMission(212, "<FilePath>in/line</FilePath>" + parameter, paraOut);
}

// The whole input is passed in because 234 tells its layers apart by their note, and the refusals
// need to leave one out or put it in another place.
std::string standardizationMission(const std::string& paraIn, const std::string& paraOut)
{
    return operatorMission(234, paraIn, paraOut);
}

// The note decides the role of each output, so both have to be present for 212 to run.
const std::string kSplitOut =
    "<FilePath note=\"horizontal\">o/h</FilePath><FilePath note=\"vertical\">o/v</FilePath>";
const std::string kStandardLayers =
    "<FilePath note=\"LineLayer\">in/line</FilePath><FilePath note=\"PolygonLayer\">in/area</FilePath>";

TEST_F(SkeletonLineMissionTest, SettingsReachTheOperatorConvertedOrDefaulted)
{
    // setter is looked up in the plan of mission id. values lists the arguments expected for it,
    // one for each planned call, and is empty when the setter must not be planned at all and the
    // operator keeps its own value.
    struct Case {
        int id;
        std::string mission;
        std::string setter;
        std::vector<SettingValue> values;
    };
    const std::string repairOut = operatorLayers("DstDataStores", {"o/1"});
    // With Scale 10000 a blank length of 2 becomes 2 * 10000 / 1000 = 20, and without Scale it
    // stays 2. An angle of 10 degrees becomes pi / 18, but the default of -1 for 212 arrives as
    // -1, not converted to radians. The modes are cast to unsigned char so that they are compared
    // as the byte values the setters take.
    const std::vector<Case> cases = {
        {206, repairMission("", repairOut), "setProcessMode", {static_cast<unsigned char>(7)}},
        {206, repairMission("", repairOut), "setBranchIterator", {true}},
        {206, repairMission("", repairOut), "setSimplifyType", {static_cast<unsigned char>(3)}},
        {206, repairMission("<Parameter><BranchLength>12</BranchLength></Parameter>", repairOut), "setBranchLength",
            {12.0}},
        {211, sampleMission("<Parameter><Scale>10000</Scale><LineBlankLength>2</LineBlankLength></Parameter>", ""),
            "setLineBlankLength", {20.0}},
        {211, sampleMission("<Parameter><LineBlankLength>2</LineBlankLength></Parameter>", ""), "setLineBlankLength",
            {2.0}},
        {211, sampleMission("", ""), "setHorizontal", {}},
        {212, splitMission("", kSplitOut), "setCollinearAngleEpsilon", {-1.0}},
        {212, splitMission("", kSplitOut), "setLengthEpsilon", {-1.0}},
        {212, splitMission("<Parameter><CollinearAngleEpsilon>10</CollinearAngleEpsilon></Parameter>", kSplitOut),
            "setCollinearAngleEpsilon", {M_PI / 18.0}},
        // Degrees reach the operator in radians, as it compares them.
        {234, standardizationMission(kStandardLayers + "<Parameter><RotateAngleEpsilon>5</RotateAngleEpsilon>"
                                                       "</Parameter>",
                  "<FilePath>o/1</FilePath>"),
            "setRotateAngleEpsilon", {5.0 * M_PI / 180.0}},
        {234, standardizationMission(kStandardLayers, "<FilePath>o/1</FilePath>"), "setRotateAngleEpsilon", {}},
        {236, operatorMission(236, operatorLayers("RecPolygonDataStores", {"in/area"}), ""), "setExtendDistance",
            {100.0}},
        {236, operatorMission(236, operatorLayers("RecPolygonDataStores", {"in/area"}), ""), "setModeStyle",
            {static_cast<unsigned char>(0)}},
    };
    // There is no tolerance for the doubles here. A conversion that multiplies and divides in
    // another order can round differently and fail.
    for (const Case& c : cases)
        EXPECT_EQ(plannedValues(c.id, c.mission, c.setter), c.values) << c.id << " " << c.mission;
}

TEST_F(SkeletonLineMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    // named is the text to be found in the log: an element, a note or the path of the layer that
    // does not open.
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    const std::string rect = operatorLayers("RecPolygonDataStores", {"in/area"});
    // 236 without a ModeStyle needs reference points, and at most as many point layers as
    // rectangle layers. Mode 1 works without points but needs an output for each rectangle layer,
    // so two layers with one output are refused. A ModeStyle of 257 would turn into 1 if cut down
    // to a byte and pass as a valid mode, so it has to be refused by its full value.
    const std::vector<Case> cases = {
        {"206 without polygon layers",
            operatorMission(206, operatorLayers("LineDataStores", {"in/line"}), operatorLayers("DstDataStores",
                {"o/1"})),
            "PolygonDataStores"},
        {"206 no line layer opens",
            operatorMission(206, operatorLayers("LineDataStores", {"in/none"}) + operatorLayers("PolygonDataStores",
                {"in/area"}), operatorLayers("DstDataStores", {"o/1"})),
            "in/none"},
        {"211 without an output", sampleMission("", ""), "ParaOut"},
        {"212 without a vertical output", splitMission("", "<FilePath note=\"horizontal\">o/1</FilePath>"),
            "vertical"},
        {"212 without a horizontal output", splitMission("", "<FilePath note=\"vertical\">o/1</FilePath>"),
            "horizontal"},
        {"234 without a polygon layer",
            standardizationMission("<FilePath note=\"LineLayer\">in/line</FilePath>", "<FilePath>o/1</FilePath>"),
            "PolygonLayer"},
        // The walk starts at the first FilePath child.
        {"234 a polygon layer before the first FilePath",
            standardizationMission("<Layer note=\"PolygonLayer\">in/area</Layer><FilePath note=\"LineLayer\">in/line"
                                   "</FilePath>",
                "<FilePath>o/1</FilePath>"),
            "PolygonLayer"},
        {"234 without an output", standardizationMission(kStandardLayers, ""), "ParaOut"},
        {"236 reference points needed", operatorMission(236, rect, operatorLayers("DstDataStore", {"o/1"})),
            "RefPointDataStores"},
        {"236 no reference point layer opens",
            operatorMission(236, rect + operatorLayers("RefPointDataStores", {"in/none"}),
                operatorLayers("DstDataStore", {"o/1"})),
            "in/none"},
        {"236 more point layers than rectangle layers",
            operatorMission(236, rect + operatorLayers("RefPointDataStores", {"in/pts", "in/pts"}),
                operatorLayers("DstDataStore", {"o/1", "o/2"})),
            "RecPolygonDataStores"},
        {"236 one line output short",
            operatorMission(236,
                operatorLayers("RecPolygonDataStores", {"in/area", "in/area"})
                    + "<Parameter><ModeStyle>1</ModeStyle></Parameter>",
                operatorLayers("DstDataStore", {"o/1"})),
            "DstDataStore"},
        {"236 a mode past a byte",
            operatorMission(236, rect + "<Parameter><ModeStyle>257</ModeStyle></Parameter>",
                operatorLayers("DstDataStore", {"o/1"})),
            "ModeStyle"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Neighbouring cases search for the same word, such as PolygonLayer in the two 234 cases,
        // so an old log could make the second one pass.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // The 212 cases give o/1 to the one role they do have, so an output made before the other
        // role is found missing would be seen here.
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(SkeletonLineMissionTest, OutputsAreMadeAsTheMissionAsks)
{
    // 211: line pieces into line layers, points into point layers.
    for (const auto& horizontal : std::vector<std::pair<std::string, Geometries::GeometryType>>{
             {"", Geometries::GeometryType_Point}, {"true", Geometries::GeometryType_LineString}}) {
        fs::remove_all(path("o"));
        // An empty first value leaves the Horizontal element out altogether, so the first round
        // tests the default, which gives points. Both sample lengths are set in both rounds, so
        // the change of type comes from Horizontal alone.
        const std::string parameter = "<Parameter><PointSampleLength>10</PointSampleLength><LineSampleLength>10"
                                      "</LineSampleLength>"
            + (horizontal.first.empty() ? "" : "<Horizontal>" + horizontal.first + "</Horizontal>") + "</Parameter>";
        EXPECT_TRUE(run(sampleMission(parameter, operatorLayers("DstDataStores", {"o/1"})), dir_)) << log();
        EXPECT_EQ(layerGeometryType("o/1.shp"), horizontal.second) << horizontal.first;
    }
    // 206: one polygon output of a role, the first that can be made.
    fs::remove_all(path("o"));
    // Both n1 and n2 could be made. The first one fills the role, and no file may appear for the
    // second.
    EXPECT_TRUE(run(repairMission("",
                        operatorLayers("DstDataStores", {"o/1"})
                            + operatorLayers("NoIntersectPolygonDataStore", {"o/n1", "o/n2"})),
        dir_))
        << log();
    EXPECT_TRUE(exists(path("o/n1.shp")));
    EXPECT_FALSE(exists(path("o/n2.shp")));
    // 212: a later output of a role replaces the earlier.
    fs::remove_all(path("o"));
    // The outputs come in the order h0, h, v. Here the last horizontal one wins, unlike in 206,
    // and h0 must be given up before a file is made for it.
    EXPECT_TRUE(run(splitMission("", "<FilePath note=\"horizontal\">o/h0</FilePath>" + kSplitOut), dir_)) << log();
    EXPECT_FALSE(exists(path("o/h0.shp")));
    EXPECT_TRUE(exists(path("o/h.shp")));
    EXPECT_TRUE(exists(path("o/v.shp")));
    // 236 from the rectangles alone, and from reference points.
    for (const std::string& paraIn :
        {operatorLayers("RecPolygonDataStores", {"in/area"}) + "<Parameter><ModeStyle>1</ModeStyle></Parameter>",
            operatorLayers("RecPolygonDataStores", {"in/area"}) + operatorLayers("RefPointDataStores", {"in/pts"})}) {
        // The first text sets mode 1 and gives no points. The second keeps the default mode 0,
        // which the refusals show to need them. Both have to end in a line layer.
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(236, paraIn, operatorLayers("DstDataStore", {"o/1"})), dir_)) << log();
        EXPECT_EQ(layerGeometryType("o/1.shp"), Geometries::GeometryType_LineString);
    }
    // One check at the end covers all the runs above, since a store still held from any of them
    // would keep the count above 0.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
