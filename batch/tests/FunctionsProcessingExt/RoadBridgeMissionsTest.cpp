// The road feature missions (156, 158, 161, 164, 168, 169): which settings
// reach the operators and how, what the handlers refuse before anything is
// made, and the pass-through copy of 156. What the operators do to the
// roads is tested with the operators.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RoadLayerMarks.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// SetUp writes the same small layers under in/ before every test. A test then either plans a
// mission, which shows the values its operator would be given, or runs it against dir_ and looks
// at what appears under o/.
class RoadBridgeMissionsTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // A road with a short spur and a long one, and a bridge across it.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "r1", "", 0, {{200, 0}}}, {100, 0, "spur", "", 0, {{100, 5}}}, {150, 0, "long", "", 0, {{150, 80}}}});
        // The bridge crosses r1 at (90, 0), 10 short of the point (100, 0) where the spur leaves
        // it. Of the points written below, p1 lies exactly on the spur's free end (100, 5) and p2
        // lies 1 beyond it.
        makeLayer("in/bridges.shp", "bridges", {{90, -10, "b1", "", 0, {{90, 10}}}});
        makeLayer("in/area.shp", "area", {{95, -5, "a1", "", 10}});
        makeLayer("in/points.shp", "points", {{100, 5, "p1"}, {100, 6, "p2"}});
    }

    // Plans, without running, a mission that holds settings but no layers and no outputs, and
    // returns the values planned for one setter, so a test can check conversions on their own.
    std::vector<SettingValue> valuesOf(int id, const std::string& settings, const std::string& setter)
    {
        CallPlan planned;
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns one. After a failed plan the caller goes on with
        // whatever planned holds.
        EXPECT_TRUE(plan(id, operatorMission(id, "<Parameter>" + settings + "</Parameter>", ""), planned))
            << LastError::text();
        return plannedCallValues(planned, setter);
    }
};

TEST_F(RoadBridgeMissionsTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        double value;
    };
    // Lengths are multiplied by Scale / 1000: at 10000 a LimitLength of 3 becomes 3 * 10 = 30, at
    // 25000 a value of 2 becomes 2 * 25 = 50. An area takes that factor squared, so LimitArea 2
    // becomes 2 * 10 * 10 = 200. Without Scale the number passes unchanged, and the fuzzy
    // tolerance stays 0.5 even with one.
    const Case cases[] = {
        {156, "<Scale>10000</Scale><LimitLength>3</LimitLength>", "setLimitLength", 30.0},
        {156, "<LimitLength>3</LimitLength>", "setLimitLength", 3.0},
        {156, "<Scale>10000</Scale><FuzzyToleranceSource>0.5</FuzzyToleranceSource>", "setFuzzyTolerance", 0.5},
        {158, "<Scale>10000</Scale><RoadWidth>1.5</RoadWidth>", "setRoadWidth", 15.0},
        {161, "<Scale>10000</Scale><LimitArea>2</LimitArea>", "setLimtArea", 200.0},
        {161, "<LimitArea>2</LimitArea>", "setLimtArea", 2.0},
        {161, "<Scale>10000</Scale><BufferDistance>2</BufferDistance>", "setBufferDis", 20.0},
        // Scale does not reach the maximum road width.
        {164, "", "setMaxRoadWidth", -1.0},
        {164, "<Scale>10000</Scale><Distance>40</Distance>", "setMaxRoadWidth", 40.0},
        {168, "<Scale>10000</Scale><BufferDistance>1</BufferDistance>", "setBufferDistance", 10.0},
        {169, "<Scale>25000</Scale><LimitLength>2</LimitLength>", "setLimitLength", 50.0},
    };
    for (const Case& c : cases) {
        const std::vector<SettingValue> values = valuesOf(c.id, c.settings, c.setter);
        // Has to end the test on a mismatch, because front() on an empty vector is undefined.
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter << " " << c.settings;
        // std::get throws when the variant holds another type, so this also pins the setting as a
        // double.
        EXPECT_DOUBLE_EQ(std::get<double>(values.front()), c.value) << c.id << " " << c.settings;
    }
    EXPECT_EQ(std::get<int>(valuesOf(169, "", "setPrecision").front()), -1);
}

// 158's per-layer attributes: roadWidth in ground units by Scale, break
// false when missing, empty or left "<..>".
TEST_F(RoadBridgeMissionsTest, OverpassLayerMarksFollowTheirLayers)
{
    CallPlan planned;
    // in/roads is listed first with attributes and third without, so marks found by path instead
    // of by position would give the third layer the first one's values.
    ASSERT_TRUE(plan(158,
        operatorMission(158,
            operatorLayers("SourceDataStoreLine",
                {"<FilePath break=\"true\" roadWidth=\"15\">in/roads</FilePath>",
                    "<FilePath break=\"&lt;..&gt;\" roadWidth=\"\">in/bridges</FilePath>", "in/roads"})
                + "<Parameter><Scale>10000</Scale></Parameter>",
            ""),
        planned));
    std::vector<OverpassLayerMark> marks;
    ASSERT_TRUE(overpassLayerMarks(planned, marks));
    // A layer without attributes still gets a mark, which keeps the marks in step with the layers;
    // the loop below relies on there being three.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_TRUE(marks[0].breakRoads);
    // 15 at Scale 10000 is 15 * 10 = 150 on the ground.
    EXPECT_DOUBLE_EQ(marks[0].roadWidth, 150.0);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(marks[i].breakRoads) << i;
        EXPECT_DOUBLE_EQ(marks[i].roadWidth, 0.0) << i;
    }
}

// Without a point layer 156 copies each road layer into its output; a copy
// the output refuses (points into a line layer) fails the mission and
// leaves no output.
TEST_F(RoadBridgeMissionsTest, DanglingRoadsWithoutPointsAreCopied)
{
    ASSERT_TRUE(run(operatorMission(156, operatorLayers("SourceDataStoreLine", {"in/roads", "in/bridges"}),
                        operatorLayers("DstDataStores", {"o/roads", "o/bridges"})),
        dir_))
        << LastError::text();
    for (const char* name : {"roads", "bridges"}) {
        const auto copied = layerGeometries(path(std::string("o/") + name + ".shp"));
        const auto source = layerGeometries(path(std::string("in/") + name + ".shp"));
        // Checked before the loop, which indexes both lists by the length of the copied one.
        ASSERT_EQ(copied.size(), source.size()) << name;
        // With a tolerance of 0.0 the copy must repeat the source vertex by vertex, not just cover
        // the same shape.
        for (size_t i = 0; i < copied.size(); ++i)
            EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(copied[i].get(), source[i].get(), 0.0)) << name;
        EXPECT_EQ(features(path(std::string("o/") + name + ".shp")), features(path(std::string("in/") + name + ".shp")));
    }
    // Cleared so that the text read below can only come from the run that is meant to fail.
    LastError::clear();
    EXPECT_FALSE(run(operatorMission(156, operatorLayers("SourceDataStoreLine", {"in/points"}),
                         operatorLayers("DstDataStores", {"o/points"})),
        dir_));
    EXPECT_NE(LastError::text().find("o/points"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/points.shp")));
    // Covers both runs above: neither the successful copy nor the refused one may leave a store
    // held.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadBridgeMissionsTest, MissingRolesFailNamingThem)
{
    struct Case {
        const char* what;
        std::string mission;
        const char* named;
    };
    const std::string out = operatorLayers("DstDataStores", {"o/a", "o/b"});
    // Each mission lacks or spoils one thing, and named is the piece of the error text that must
    // point at it. When the second layer of 161 cannot be opened, the text has to name the output
    // role DstDataStores, not the path in/gone.
    const Case cases[] = {
        {"156 without road lines", operatorMission(156, operatorLayers("SourceDataStorePoint", {"in/points"}), out),
            "SourceDataStoreLine"},
        {"156 without an output", operatorMission(156, operatorLayers("SourceDataStoreLine", {"in/roads"}), ""),
            "DstDataStores"},
        {"158 without a point layer", operatorMission(158, operatorLayers("SourceDataStoreLine", {"in/roads"}), out),
            "SourceDataStorePoint"},
        {"158 with a width that is no number",
            operatorMission(158,
                operatorLayers("SourceDataStoreLine", {"<FilePath roadWidth=\"wide\">in/roads</FilePath>"})
                    + operatorLayers("SourceDataStorePoint", {"in/points"}),
                out),
            "roadWidth"},
        {"161 whose second layer does not open", operatorMission(161, operatorLayers("", {"in/roads", "in/gone"}), out),
            "DstDataStores"},
        {"161 without Layers", operatorMission(161, "", out), "Layers"},
        {"164 without road polygons", operatorMission(164, operatorLayers("DataStoreLine", {"in/roads"}), out),
            "DataStorePolygon"},
        {"169 without bridges", operatorMission(169, operatorLayers("DataStoreRoad", {"in/roads"}), out),
            "DataStoreBridge"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the search for the name.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.what;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.what << ": " << LastError::text();
        // A refused mission must not have created its first output, even as an empty layer.
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.what;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.what;
    }
}

// 168 needs its field name: the operator refuses, and nothing is left.
TEST_F(RoadBridgeMissionsTest, ExitEntryMergeWithoutFieldNameFails)
{
    const std::string in = operatorLayers("", {"in/points"});
    const std::string out = operatorLayers("DstDataStores", {"o/merged"});
    LastError::clear();
    EXPECT_FALSE(run(operatorMission(168, in, out), dir_));
    // Just the presence of an error is required here, not a particular text.
    EXPECT_TRUE(LastError::has());
    EXPECT_FALSE(exists(path("o/merged.shp")));
    // The same input and output now succeed once FieldName is given, so the refusal above did not
    // come from the layers. No Scale is set, so the distance stays 5, and p1 and p2 are 1 apart,
    // well within it.
    ASSERT_TRUE(run(operatorMission(168, in + "<Parameter><FieldName>CLASS</FieldName><BufferDistance>5</BufferDistance>"
                                              "</Parameter>",
                        out),
        dir_))
        << LastError::text();
    EXPECT_TRUE(exists(path("o/merged.shp")));
}

} // namespace
} // namespace MissionTest
