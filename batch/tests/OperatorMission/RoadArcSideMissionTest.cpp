// Missions 263 (lines simplified against their polygons), 264 (arc ends
// adjusted onto polygon boundaries), 266 (lines grouped into parallel
// strokes) and 284 (auxiliary roads beside main roads) on two parallel
// roads, a cross road and the block around them: the units each passes,
// the outputs each makes and keeps, and what each refuses. How strokes are
// grouped, ends adjusted or roads recognised is tested with the operators.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RoadArcSideMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads 20 m apart running east, a cross road through both, a
        // spur ending 3 m short of the edge of the one 200 m block that
        // holds them all.
        makeLayer("in/roads.shp", "roads",
            {{10, 90, "main", "primary", 0, {{190, 90}}}, {10, 110, "main", "service", 0, {{190, 110}}},
                {100, 20, "cross", "residential", 0, {{100, 180}}},
                {150, 150, "spur", "track", 0, {{150, 195}, {150, 197}}}});
        makeLayer("in/lanes.shp", "lanes", {{20, 40, "lane", "", 0, {{180, 40}}}});
        makeLayer("in/blocks.shp", "blocks", {{0, 0, "block", "", 200}});
    }

    static std::string withParameter(const std::string& layers, const std::string& settings)
    {
        return layers + "<Parameter>" + settings + "</Parameter>";
    }
    static std::string strokeParaIn(const std::string& settings)
    {
        return withParameter(operatorLayers("LineDataStores", {"in/roads"})
                + operatorLayers("PolygonDataStores", {"in/blocks"}),
            settings);
    }
    static std::string auxiParaIn(const std::string& settings)
    {
        return withParameter(operatorLayers("SrsDataStores", {"in/roads"}), settings);
    }
    static std::string arcEndParaIn(const std::string& settings)
    {
        return withParameter(operatorLayers("LineDataStores", {"in/roads"})
                + operatorLayers("PolygonDataStores", {"in/blocks"}),
            settings);
    }
    static std::string simplifyParaIn(const std::string& lines, const std::string& settings)
    {
        return withParameter(lines + operatorLayers("PolygonDataStores", {"in/blocks"}), settings);
    }

    // The vertex counts of the lines of the layer, in reading order.
    std::vector<size_t> vertexCounts(const std::string& file) const
    {
        std::vector<size_t> counts;
        for (const MissionGeometry& geometry : layerGeometries(path(file))) {
            const auto* line = dynamic_cast<const Geometries::LineString*>(geometry.get());
            counts.push_back(line != nullptr ? line->getPointsCount() : 0);
        }
        return counts;
    }

    // No staged, marker or temporary file is left in the input folder.
    void expectOnlyInputsIn()
    {
        for (const auto& entry : fs::recursive_directory_iterator(path("in"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << name;
            EXPECT_TRUE(name.rfind("roads.", 0) == 0 || name.rfind("lanes.", 0) == 0 || name.rfind("blocks.", 0) == 0)
                << name;
        }
    }
};

const std::string kArcSideOut = operatorLayers("DstDataStores", {"o/1"});
// The spur's end is adjusted onto the block's edge.
const std::string kArcEndReach = "<Scale>1000</Scale><DistanceEpsilon>5</DistanceEpsilon><ExtendEpsilon>10</ExtendEpsilon>"
                                 "<TopoProcessType>63</TopoProcessType>";

// Lengths in map millimetres at Scale, except the defaults, which are
// passed as they stand; angles in degrees; topology connections joined to
// the mission's folder as layer paths are, an absolute one kept.
TEST_F(RoadArcSideMissionTest, SettingsReachTheOperatorsInTheirUnits)
{
    struct Case {
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    const std::string arcEndOut = operatorLayers("DstDataStore", {"o/1"});
    const std::vector<Case> cases = {
        {266, strokeParaIn("<Scale>10000</Scale>"), "setInterValDis", 30.0},
        {266, strokeParaIn("<Scale>10000</Scale><InterValDis>30</InterValDis>"), "setInterValDis", 300.0},
        {266, strokeParaIn(""), "setAngleDiffEpsilon", 0.5235987755982988},
        {266, strokeParaIn("<AngleDiffEpsilon>90</AngleDiffEpsilon>"), "setAngleDiffEpsilon", 1.5707963267948966},
        {266, strokeParaIn(""), "setLinkArcStyle", static_cast<unsigned char>(7)},
        {266, strokeParaIn(""), "setTopoProcessType", 63},
        {266, strokeParaIn(""), "setStepNumber", std::uint64_t{4}},
        {266, strokeParaIn("<MultiParallelMode>2</MultiParallelMode>"), "setMultiParallelMode",
            static_cast<unsigned char>(2)},
        {266, strokeParaIn("<ImportTopoConnectionString>topo.sqlite</ImportTopoConnectionString>"),
            "setImportTopoConnectionString", std::string()},
        {266, strokeParaIn("<ExportTopoConnectionString>/data/topo.sqlite</ExportTopoConnectionString>"),
            "setExportTopoConnectionString", std::string("/data/topo.sqlite")},
        {284, auxiParaIn("<ImportTopoConnectionString>topo.sqlite</ImportTopoConnectionString>"),
            "setImportTopoConnectionString", std::string()},
        {264, arcEndParaIn("<ImportTopoConnectionString>topo.sqlite</ImportTopoConnectionString>"),
            "setImportTopoConnectionString", std::string()},
        {264, arcEndParaIn("<ExportTopoConnectionString>/data/topo.sqlite</ExportTopoConnectionString>"),
            "setExportTopoConnectionString", std::string("/data/topo.sqlite")},
        {284, auxiParaIn("<Scale>10000</Scale>"), "setInterValDis", 30.0},
        {284, auxiParaIn("<Scale>10000</Scale><InterValDis>3</InterValDis>"), "setInterValDis", 30.0},
        {284, auxiParaIn(""), "setAngleDiffEpsilon", 0.5235987755982988},
        {284, auxiParaIn(""), "setTopoProcessType", std::uint64_t{63}},
        {284, auxiParaIn("<Semantics><FieldName>AUX</FieldName></Semantics>"), "setCodeFieldName", std::string("AUX")},
        {264, arcEndParaIn(""), "setProcessMode", static_cast<unsigned char>(6)},
        {264, arcEndParaIn(""), "setRateEpsilon", 2.0},
        {264, arcEndParaIn("<Scale>10000</Scale><DistanceEpsilon>0.5</DistanceEpsilon>"), "setDistanceEpsilon", 5.0},
        {264, arcEndParaIn("<Scale>10000</Scale><ExtendEpsilon>2</ExtendEpsilon>"), "setExtendEpsilon", 20.0},
        {264, arcEndParaIn(""), "setRestructEntity", true},
        {263, simplifyParaIn(operatorLayers("LineDataStores", {"in/roads"}),
                  "<Scale>10000</Scale><SimplifyEpsilon>0.2</SimplifyEpsilon>"),
            "setSimplifyEpsilon", 2.0},
        {263, simplifyParaIn(operatorLayers("LineDataStores", {"in/roads"}), ""), "setSimplifyType",
            static_cast<unsigned char>(3)},
        {263, simplifyParaIn(operatorLayers("LineDataStores", {"in/roads"}), ""), "setSimplifyMode",
            static_cast<unsigned char>(1)},
    };
    for (Case c : cases) {
        if (c.setter == std::string("setImportTopoConnectionString"))
            c.value = path("topo.sqlite");
        const std::vector<SettingValue> values = plannedValues(c.id,
            operatorMission(c.id, c.paraIn, c.id == 264 ? arcEndOut : kArcSideOut), c.setter);
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter;
        EXPECT_EQ(values[0], c.value) << c.id << " " << c.setter << " " << c.paraIn;
    }
    // Without Semantics no code field is named; code pairs go position by
    // position, first pieces together.
    EXPECT_TRUE(plannedValues(284, operatorMission(284, auxiParaIn(""), kArcSideOut), "setCodeFieldName").empty());
    const std::vector<SettingValue> pairs = plannedValues(284,
        operatorMission(284,
            auxiParaIn("<CodePair><MainCode>primary,secondary</MainCode><AuxiCode>service,track</AuxiCode></CodePair>"),
            kArcSideOut),
        "addCodePair");
    EXPECT_EQ(pairs, (std::vector<SettingValue>{TextPair{"primary", "service"}, TextPair{"secondary", "track"}}));
}

// 266's lines and their ungrouped copies take line layer k, its identify
// layers polygon layer k; 264's outputs run over the lines, then the
// polygons, then the references.
TEST_F(RoadArcSideMissionTest, OutputsTakeTheTemplatesOfTheirPlace)
{
    CallPlan strokes;
    ASSERT_TRUE(plan(266,
        operatorMission(266,
            withParameter(operatorLayers("LineDataStores", {"in/roads"}) + operatorLayers("LineDataStores", {"in/lanes"})
                    + operatorLayers("PolygonDataStores", {"in/blocks"}),
                ""),
            operatorLayers("DstDataStores", {"o/1", "o/2"}) + operatorLayers("NoSelectDstDataStores", {"o/3"})
                + operatorLayers("IdentifyPolygonDataStores", {"o/4"})),
        strokes))
        << LastError::text();
    ASSERT_EQ(strokes.outputs.size(), 4u);
    EXPECT_EQ(strokes.layers("line").size(), 2u);
    const std::vector<std::pair<std::string, size_t>> expected = {{"line", 0}, {"line", 1}, {"line", 0},
        {"polygon", 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(strokes.outputs[i].templateList, expected[i].first) << i;
        EXPECT_EQ(strokes.outputs[i].templateIndex, expected[i].second) << i;
    }

    // One line layer and one polygon layer: the polygon layer is the
    // template of the second output, which is written as polygons.
    ASSERT_TRUE(run(operatorMission(264, arcEndParaIn("<ProcessMode>9</ProcessMode>" + kArcEndReach),
                        operatorLayers("DstDataStore", {"o/1", "o/2"})),
        dir_))
        << LastError::text() << "\n"
        << log();
    EXPECT_EQ(layerGeometryType("o/1.shp"), Geometries::GeometryType_LineString);
    EXPECT_EQ(layerGeometryType("o/2.shp"), Geometries::GeometryType_Polygon);
    EXPECT_EQ(features(path("o/2.shp")), (std::vector<std::string>{"block"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // Only the whole mode needs one output per input: two line layers and
    // a polygon layer take three there, two or three otherwise.
    struct Case {
        const char* mode;
        std::vector<std::string> outputs;
    };
    const std::string twoLinesOneBlock = operatorLayers("LineDataStores", {"in/roads", "in/lanes"})
        + operatorLayers("PolygonDataStores", {"in/blocks"});
    for (const Case& c : std::vector<Case>{{"9", {"o/1", "o/2", "o/3"}}, {"14", {"o/1", "o/2", "o/3"}},
             {"14", {"o/1", "o/2"}}}) {
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(264,
                            withParameter(twoLinesOneBlock, std::string("<ProcessMode>") + c.mode + "</ProcessMode>"
                                    + kArcEndReach),
                            operatorLayers("DstDataStore", c.outputs)),
            dir_))
            << c.mode << " " << c.outputs.size() << " " << LastError::text();
        EXPECT_EQ(features(path("o/2.shp")), (std::vector<std::string>{"lane"})) << c.mode;
    }
}

// Outputs named like their inputs take their place after a run that
// succeeded, none left under a marker name; the others are new layers.
TEST_F(RoadArcSideMissionTest, OutputsNamedLikeTheirInputsEndInPlace)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
    };
    const std::vector<Case> cases = {
        {"266 ungrouped lines and identify polygons over their inputs", 266, strokeParaIn("<Scale>1000</Scale>"),
            operatorLayers("DstDataStores", {"o/1"}) + operatorLayers("NoSelectDstDataStores", {"in/roads"})
                + operatorLayers("IdentifyPolygonDataStores", {"in/blocks"})},
        {"266 grouped lines over their input", 266, strokeParaIn("<Scale>1000</Scale>"),
            operatorLayers("DstDataStores", {"in/roads"})},
        {"284 roads over their input", 284, auxiParaIn("<NameField>CLASS</NameField>"),
            operatorLayers("DstDataStores", {"in/roads"})},
        {"264 roads over their input", 264, arcEndParaIn("<ProcessMode>14</ProcessMode>" + kArcEndReach), operatorLayers("DstDataStore", {"in/roads"})},
        {"263 roads over their input", 263,
            simplifyParaIn(operatorLayers("LineDataStores", {"in/roads"}), "<SimplifyEpsilon>1</SimplifyEpsilon>"),
            operatorLayers("DstDataStores", {"in/roads"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string roads = readFile(path("in/roads.shp"));
        ASSERT_TRUE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << LastError::text() << "\n" << log();
        expectOnlyInputsIn();
        EXPECT_EQ(OperatorStores::heldCount(), 0);
        // The replacing layer opens where its input was; the roads written
        // back hold every road.
        EXPECT_EQ(layerGeometryType("in/roads.shp"), Geometries::GeometryType_LineString);
        if (c.paraOut.find("NoSelect") == std::string::npos) {
            EXPECT_NE(readFile(path("in/roads.shp")), roads);
            EXPECT_GE(features(path("in/roads.shp")).size(), 4u);
        }
        fs::remove_all(path("o"));
        clearRunLogs();
        SetUp();
    }
}

// 263's line layers may each give their own tolerance, in map millimetres
// by the Scale: the layer that gives one is simplified, the other, under
// the mission's tolerance of 0, keeps every vertex.
TEST_F(RoadArcSideMissionTest, LineLayersMayGiveTheirOwnTolerance)
{
    // Zigzags of 1 m inside the block.
    std::vector<std::pair<double, double>> zigzag;
    for (int i = 1; i <= 20; ++i)
        zigzag.emplace_back(20 + i * 5, 50 + (i % 2));
    makeLayer("in/wavy.shp", "wavy", {{20, 50, "wavy", "", 0, zigzag}});
    makeLayer("in/wavy2.shp", "wavy2", {{20, 150, "wavy2", "", 0, zigzag}});
    ASSERT_TRUE(run(operatorMission(263,
                        simplifyParaIn(operatorLayers("LineDataStores",
                                           {"<FilePath epsilon=\"0.2\">in/wavy</FilePath>", "in/wavy2"}),
                            "<Scale>10000</Scale>"),
                        operatorLayers("DstDataStores", {"o/1", "o/2"})),
        dir_))
        << LastError::text() << "\n"
        << log();
    const std::vector<size_t> simplified = vertexCounts("o/1.shp");
    ASSERT_EQ(simplified.size(), 1u);
    EXPECT_LT(simplified[0], 21u);
    EXPECT_EQ(vertexCounts("o/2.shp"), (std::vector<size_t>{21}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// A failure names its cause, writes nothing and leaves the inputs as they
// were, also an input an output of the mission was to replace.
TEST_F(RoadArcSideMissionTest, RefusalsNameTheirCause)
{
    const std::string twoLinesOneRef = operatorLayers("LineDataStores", {"in/roads", "in/lanes"})
        + operatorLayers("RefDataStores", {"in/blocks"});
    expectRefused({
        missionRefusal("264 ProcessMode 1 with two outputs for three inputs", 264,
            withParameter(twoLinesOneRef, "<ProcessMode>1</ProcessMode>"), operatorLayers("DstDataStore", {"o/1", "o/2"}),
            "DstDataStore"),
        missionRefusal("264 ProcessMode 1 with the outputs under another note", 264,
            withParameter(twoLinesOneRef, "<ProcessMode>1</ProcessMode>"),
            operatorLayers("DstDataStores", {"o/1", "o/2", "o/3"}), "DstDataStore"),
        missionRefusal("264 without lines", 264, operatorLayers("PolygonDataStores", {"in/blocks"}),
            operatorLayers("DstDataStore", {"o/1"}), "LineDataStores"),
        missionRefusal("264 with ProcessMode 300", 264, arcEndParaIn("<ProcessMode>300</ProcessMode>"),
            operatorLayers("DstDataStore", {"o/1"}), "ProcessMode"),
        missionRefusal("264 without an output", 264, arcEndParaIn(""), "", "DstDataStore"),
        missionRefusal("266 without lines", 266, operatorLayers("PolygonDataStores", {"in/blocks"}), kArcSideOut,
            "LineDataStores"),
        missionRefusal("266 with no line opening", 266, operatorLayers("LineDataStores", {"in/none"}), kArcSideOut,
            "in/none"),
        missionRefusal("266 without an output", 266, strokeParaIn(""), "", "ParaOut"),
        missionRefusal("266 with an unwritable output beside one over its input", 266, strokeParaIn(""),
            operatorLayers("DstDataStores", {"blocker/1"}) + operatorLayers("NoSelectDstDataStores", {"in/roads"}),
            "blocker"),
        missionRefusal("266 with a negative InterValDis", 266, strokeParaIn("<InterValDis>-3</InterValDis>"),
            kArcSideOut, "InterValDis"),
        missionRefusal("284 without an output", 284, auxiParaIn(""), "", "ParaOut"),
        missionRefusal("284 with no road opening", 284, operatorLayers("SrsDataStores", {"in/none"}), kArcSideOut,
            "in/none"),
        missionRefusal("284 with two main codes and one auxiliary code", 284,
            auxiParaIn("<CodePair><MainCode>primary,secondary</MainCode><AuxiCode>service</AuxiCode></CodePair>"),
            kArcSideOut, "AuxiCode"),
        missionRefusal("284 with an unwritable output", 284, auxiParaIn(""),
            operatorLayers("DstDataStores", {"blocker/1"}), "blocker"),
        missionRefusal("263 without polygons", 263, operatorLayers("LineDataStores", {"in/roads"}), kArcSideOut,
            "PolygonDataStores"),
        missionRefusal("263 with no polygon opening", 263,
            operatorLayers("LineDataStores", {"in/roads"}) + operatorLayers("PolygonDataStores", {"in/none"}),
            kArcSideOut, "in/none"),
        missionRefusal("263 with a simplifyType of 300", 263,
            simplifyParaIn(operatorLayers("LineDataStores", {"<FilePath simplifyType=\"300\">in/roads</FilePath>"}), ""),
            kArcSideOut, "simplifyType"),
        missionRefusal("263 without an output", 263,
            simplifyParaIn(operatorLayers("LineDataStores", {"in/roads"}), ""), "", "DstDataStores"),
    },
        {"in/roads.shp", "in/roads.dbf", "in/lanes.shp", "in/blocks.shp"});
}

} // namespace
} // namespace MissionTest
