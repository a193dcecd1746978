// The double-line missions (183, 184, 220, 223) on small layers and on the
// bundled double-line waterways: the settings each hands its operator, what
// it refuses before a store is made, and which template each output takes.
// What the operators make of the lines is tested with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cstdint>
#include <limits>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Prepares small inputs for planning and running the missions: two line layers, one polygon layer
// and two copies of real double lines. Outputs go to o/, apart from in/, so a test can delete them
// between cases and keep the inputs.
class DoubleLineMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // The two lines of this layer run side by side over x 0 to 100, 4 apart. Layer b has one
        // line further off, at y 50.
        makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 0, {{100, 0}}}, {0, 4, "a2", "", 0, {{100, 4}}}});
        makeLayer("in/b.shp", "b", {{0, 50, "b1", "", 0, {{100, 50}}}});
        // Both polygons have size 10 and start 14 apart, which leaves a gap of 4 between them. As
        // the one polygon layer here, it also shows which template an output took.
        makeLayer("in/area.shp", "area", {{0, 20, "p1", "", 10}, {14, 20, "p2", "", 10}});
        // Two copies of the bundled waterways drawn as double lines.
        for (const char* stem : {"d1", "d3"})
            copyShapefileSet(std::string(VEL_TASKRUNNER_EXAMPLES_DIR) + "/liechtenstein/waterways_double",
                path(std::string("in/") + stem));
    }
};

// Both arguments are inserted as XML text: parameter follows the input path within ParaIn and must
// bring its own Parameter element, or be empty to leave that element out.
std::string processorMission(const std::string& parameter, const std::string& paraOut)
{
    return operatorMission(183, "<FilePath>in/d1</FilePath>" + parameter, paraOut);
}

// The missions are planned here and their setter calls compared, so no operator has to run to see
// which value it would be given.
TEST_F(DoubleLineMissionTest, SettingsReachTheOperatorConvertedOrDefaulted)
{
    struct Case {
        int id;
        std::string mission;
        std::string setter;
        // The arguments of the planned calls of setter; an empty list means that the setter must
        // not be called at all.
        std::vector<SettingValue> values;
    };
    const std::string out = "<FilePath note=\"lineDataStore\">o/l</FilePath>";
    const std::string recognizeLayers =
        operatorLayers("LineDataStores", {"in/a"}) + operatorLayers("RestrictDataStores", {"in/b"});
    const std::string recognizeOut = operatorLayers("DstDataStores", {"o/1", "o/2"});
    // Lengths given at map scale become ground units: 2 at scale 10000 is 2 * 10000 / 1000 = 20,
    // and 0.5 becomes 5. ParallelDistance stays 2 although a Scale is present, so it is not
    // converted. A count of -1 wraps to the largest unsigned 64-bit value. Mission 184 without
    // Parameter leaves its mode to the operator, whereas 223 passes explicit defaults.
    const std::vector<Case> cases = {
        {183, processorMission("<Parameter><Scale>10000</Scale><SamLineLength>2</SamLineLength></Parameter>", out),
            "setSamLineLength", {20.0}},
        {183, processorMission("<Parameter><Scale>10000</Scale><ParallelDistance>2</ParallelDistance></Parameter>",
                  out),
            "setParallelDistance", {2.0}},
        {183, processorMission("<Parameter><FrontSampleLineCount>-1</FrontSampleLineCount></Parameter>", out),
            "setFrontSampleLineCount", {std::numeric_limits<std::uint64_t>::max()}},
        {184, operatorMission(184, operatorLayers("LineDataStore", {"in/d1"}), ""), "setProcessMode", {}},
        {220, operatorMission(220, operatorLayers("", {"in/area"}) +
                  "<Parameter><Scale>10000</Scale><BufferDistance>0.5</BufferDistance></Parameter>", ""),
            "setBufferDis", {5.0}},
        // Without Parameter every setter of 223 is called with its default.
        {223, operatorMission(223, recognizeLayers, recognizeOut), "setExtentToDelLine", {true}},
        {223, operatorMission(223, recognizeLayers, recognizeOut), "setDistanceEpsilon", {0.0}},
        {223, operatorMission(223, recognizeLayers, recognizeOut), "addNameFields", {}},
        {223, operatorMission(223, recognizeLayers + "<Parameter><Scale>10000</Scale><DistanceEpsilon>2"
                  "</DistanceEpsilon></Parameter>", recognizeOut),
            "setDistanceEpsilon", {20.0}},
    };
    // Whole lists are compared, so a setter planned twice fails as well as one with a wrong value.
    for (const Case& c : cases)
        EXPECT_EQ(plannedValues(c.id, c.mission, c.setter), c.values) << c.id << " " << c.mission;
    CallPlan calls;
    ASSERT_TRUE(plan(223, operatorMission(223, recognizeLayers, recognizeOut), calls));
    // The total catches a setter that is dropped or added without a case of its own above.
    EXPECT_EQ(calls.deferredCalls.size(), 20u); // every setter but addNameFields
}

// Each mission is really run and must fail with a log that contains the text in named, before
// anything is written.
TEST_F(DoubleLineMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    const std::string up = operatorLayers("UpDataStores", {"o/1"});
    // The counts decide several cases. Merging pairs two line layers with one other layer, so a
    // partner is missing. Mission 223 gets two line layers and one restricting layer but two
    // outputs, where three are needed. For 184 without Parameter the splitting mode applies, so
    // merge outputs do not serve it.
    const std::vector<Case> cases = {
        {"183 without Parameter", processorMission("", "<FilePath note=\"lineDataStore\">o/1</FilePath>"),
            "ParaIn/Parameter"},
        {"183 with a preprocessing output only",
            processorMission("<Parameter/>", "<FilePath note=\"preprocessLineDataStore\">o/1</FilePath>"), "ParaOut"},
        {"183 a role written with a capital", processorMission("<Parameter/>",
            "<FilePath note=\"PointDataStore\">o/1</FilePath>"), "ParaOut"},
        {"184 merging two line layers with one other", operatorMission(184,
            operatorLayers("LineDataStore", {"in/d1", "in/d3"}) + operatorLayers("OtherLineDataStore", {"in/d1"})
                + "<Parameter><ProcessMode>8</ProcessMode></Parameter>",
            operatorLayers("MergeDataStores", {"o/1", "o/2"})),
            "OtherLineDataStore"},
        {"184 splitting with merge outputs only", operatorMission(184, operatorLayers("LineDataStore", {"in/d1"}),
            operatorLayers("MergeDataStores", {"o/1"})),
            "UpDataStores"},
        {"184 without line layers", operatorMission(184, "", up), "LineDataStore"},
        {"220 without an output", operatorMission(220, operatorLayers("", {"in/area"}), ""), "ParaOut"},
        {"223 one output short", operatorMission(223,
            operatorLayers("LineDataStores", {"in/a", "in/d1"}) + operatorLayers("RestrictDataStores", {"in/area"}),
            operatorLayers("DstDataStores", {"o/1", "o/2"})),
            "ParaOut/Layers"},
        {"223 no line layer opens", operatorMission(223, operatorLayers("LineDataStores", {"in/none"}),
            operatorLayers("DstDataStores", {"o/1"})),
            "in/none"},
    };
    for (const Case& c : cases) {
        // Outputs and logs of the previous case are removed first; otherwise an old file or an old
        // message could decide this one.
        fs::remove_all(path("o"));
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // Wherever a case names outputs, o/1 is the first of them, so this one file stands for
        // all.
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        // Inputs may already have been opened when the mission is refused, and they have to be
        // given back on that path too.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 184 splits double-line layer k into the k-th up and down outputs: a
// layer that does not open gets neither and shifts none.
TEST_F(DoubleLineMissionTest, SingleLinesPairWithTheirDoubleLines)
{
    // The layer that does not open stands in the middle on purpose: if outputs were handed out in
    // order of success, the lines of in/d3 would land in o/u2 and o/w2, and o/u3 and o/w3 would be
    // missing.
    ASSERT_TRUE(run(operatorMission(184,
                        operatorLayers("LineDataStore", {"in/d1", "in/none", "in/d3"})
                            + "<Parameter><ProcessMode>3</ProcessMode></Parameter>",
                        operatorLayers("UpDataStores", {"o/u1", "o/u2", "o/u3"})
                            + operatorLayers("DownDataStores", {"o/w1", "o/w2", "o/w3"})),
        dir_))
        << log();
    // One count serves both inputs, since in/d1 and in/d3 are copies of the same layer. Each
    // double line gives one line up and one line down.
    const size_t doubles = layerGeometries(path("in/d1.shp")).size();
    for (const char* made : {"o/u1.shp", "o/u3.shp", "o/w1.shp", "o/w3.shp"})
        EXPECT_EQ(layerGeometries(path(made)).size(), doubles) << made;
    EXPECT_FALSE(exists(path("o/u2.shp")));
    EXPECT_FALSE(exists(path("o/w2.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 223 makes its first outputs after the restricting layers, then after the
// lines; 220 makes polygon outputs exactly when ProcessMode has bit 1.
TEST_F(DoubleLineMissionTest, OutputsTakeTheSchemaOfTheirTemplate)
{
    // Three inputs give three outputs. The restricting layer is the polygon one, so the geometry
    // types reveal the order although the line layers come first in the mission.
    ASSERT_TRUE(run(operatorMission(223,
                        operatorLayers("LineDataStores", {"in/a", "in/b"}) + operatorLayers("RestrictDataStores",
                            {"in/area"}),
                        operatorLayers("DstDataStores", {"o/1", "o/2", "o/3"})),
        dir_))
        << log();
    EXPECT_EQ(layerGeometryType("o/1.shp"), Geometries::GeometryType_Polygon);
    EXPECT_EQ(layerGeometryType("o/2.shp"), Geometries::GeometryType_LineString);
    EXPECT_EQ(layerGeometryType("o/3.shp"), Geometries::GeometryType_LineString);
    // The bit meant is the one of value 1: modes 1 and 3 contain it, mode 2 does not, and without
    // a ProcessMode the output is of lines.
    for (const auto& mode : std::vector<std::pair<std::string, Geometries::GeometryType>>{
             {"", Geometries::GeometryType_LineString}, {"1", Geometries::GeometryType_Polygon},
             {"2", Geometries::GeometryType_LineString}, {"3", Geometries::GeometryType_Polygon}}) {
        // Without this the type of the previous mode's layer could be read again.
        fs::remove_all(path("o"));
        // An empty mode leaves the element out altogether, which is a different case from an
        // element without text.
        const std::string parameter = "<Parameter><BufferDistance>10</BufferDistance>"
            + (mode.first.empty() ? "" : "<ProcessMode>" + mode.first + "</ProcessMode>") + "</Parameter>";
        run(operatorMission(220, operatorLayers("", {"in/area"}) + parameter,
                operatorLayers("DstDataStores", {"o/1"})),
            dir_);
        // What counts here is the type of the layer made, not the result of the run; the log is
        // printed with a mismatch to explain it.
        EXPECT_EQ(layerGeometryType("o/1.shp"), mode.second) << mode.first << "\n" << log();
        EXPECT_EQ(OperatorStores::heldCount(), 0);
    }
}

} // namespace
} // namespace MissionTest
