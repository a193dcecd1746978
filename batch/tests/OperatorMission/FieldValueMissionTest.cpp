// The field value missions on small layers: what each handler decides
// itself (the settings converted, the grade table and its patterns as
// data, the outputs it needs, what it refuses before a store opens, and
// that 241 changes its layers only after a successful run).

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <cstdint>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Exercises five missions by number (214, 219, 228, 238, 241, with 245 only planned) on one
// four-feature layer that SetUp makes anew for each test. Some tests stop at the plan and compare
// the values recorded for a setter. The others run the mission and read back the written layers,
// the log and the input folder. Failure cases share one pattern: clear the logs, run, look for the
// cause by name, then check that no output appeared and, where inputs could suffer, that a folder
// snapshot still matches.
class FieldValueMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the folder and layer below are made through its
        // helpers.
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Names with a quote among them; AUX holds angles in degrees.
        makeLayer("in/names.shp", "names",
            {{0, 0, "O'Brien Street", "350", 10}, {20, 0, "O'Brien", "10", 10}, {40, 0, "OBrien Way", "20", 10},
                {60, 0, "Main", "30", 10}});
    }

    // Every feature's CLASS, AUX and the named field, as "class/aux/value".
    std::vector<std::string> rows(const std::string& file, const std::string& layer, const std::string& field)
    {
        // EXPECT rather than ASSERT, as GoogleTest's fatal assertions can't be used in a function
        // that returns a value. After a failed query the parsing below still runs, and the
        // caller's comparison then fails too.
        EXPECT_EQ(command("ogrinfo -ro -q -sql \"SELECT CLASS, AUX, " + field + " FROM " + layer + "\" '" + path(file)
                      + "'"),
            0);
        std::vector<std::string> result;
        std::istringstream lines(readFile(path("command.out")));
        std::string line;
        std::string row;
        int taken = 0;
        while (std::getline(lines, line)) {
            // ogrinfo prints a field as "AUX (String) = 350". Feature headings and geometry lines
            // hold no " = " and are skipped. The first match is taken, so a value that itself
            // contains " = " stays whole.
            const size_t at = line.find(" = ");
            if (at == std::string::npos)
                continue;
            row += (taken == 0 ? "" : "/") + line.substr(at + 3);
            // The query selects exactly three fields, so every third value closes a row. Selecting
            // another field means changing this count as well, or values of neighbouring features
            // would mix.
            if (++taken == 3) {
                result.push_back(row);
                row.clear();
                taken = 0;
            }
        }
        return result;
    }
};

TEST_F(FieldValueMissionTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        const char* label;
        int id;
        std::string parameter;
        const char* setter;
        // An empty list means that the setter must not be called at all.
        std::vector<SettingValue> expected;
    };
    // The sign case tells a signed widening from an unsigned one: -1 must become 64 set bits, not
    // 4294967295. At Scale 10000 the expected distance is ten times the written one, 2 giving 20,
    // whichever of the two elements comes first; without Scale 2 stays 2.
    const std::vector<Case> cases = {
        {"219 empty pieces dropped", 219, "<ChangeField>a,,b,</ChangeField>", "addChangeField",
            {std::vector<std::string>{"a", "b"}}},
        {"219 pieces not trimmed", 219, "<ChangeField> a, b</ChangeField>", "addChangeField",
            {std::vector<std::string>{" a", " b"}}},
        {"219 filter type widened with its sign", 219, "<FilterType>-1</FilterType>", "setFilterType",
            {~std::uint64_t{0}}},
        {"219 filter type by default 1", 219, "", "setFilterType", {std::uint64_t{1}}},
        {"219 without a change field no call", 219, "", "addChangeField", {}},
        {"241 unit present but empty is degrees", 241, "<AngleUnit></AngleUnit>", "setAngleUnit", {true}},
        {"241 angles as written", 241, "<Minuend>360</Minuend>", "setMinuend", {360.0}},
        {"245 distance by Scale", 245, "<Scale>10000</Scale><BufferDistance>2</BufferDistance>", "setBufferDistance",
            {20.0}},
        {"245 Scale after the distance", 245, "<BufferDistance>2</BufferDistance><Scale>10000</Scale>",
            "setBufferDistance", {20.0}},
        {"245 without Scale as written", 245, "<BufferDistance>2</BufferDistance>", "setBufferDistance", {2.0}},
        {"245 without a distance no call", 245, "<Scale>10000</Scale>", "setBufferDistance", {}},
    };
    for (const Case& c : cases) {
        // Each mission looks for its inputs under a different note. The last branch takes every
        // other id, so a case for a further mission may need a branch of its own.
        const std::string layers = c.id == 219 ? operatorLayers("SourceDataStore", {"in/names"})
            : c.id == 241                      ? operatorLayers("SrsDataStores", {"in/names"})
                                               : operatorLayers("Layers", {"in/names"});
        // A new plan for each case keeps the calls of the previous one out of the comparison.
        CallPlan planned;
        ASSERT_TRUE(plan(c.id,
            operatorMission(c.id, layers + "<Parameter>" + c.parameter + "</Parameter>",
                operatorLayers("DstDataStore", {"o/1"})),
            planned))
            << c.label;
        EXPECT_EQ(plannedCallValues(planned, c.setter), c.expected) << c.label;
    }
}

// A pattern is data: its quote is matched as a character, so "O'Brien%"
// grades exactly the two names starting with O'Brien; the output keeps the
// polygons of its input; a pattern already written as a literal stays one.
TEST_F(FieldValueMissionTest, GradePatternsReachTheQueryAsData)
{
    // The first pattern is bare text with a quote inside, the second already stands between
    // quotes. Both forms go through the same run.
    const std::string paraIn = operatorLayers("Layers", {"in/names"})
        + "<Grades><Grade note=\"quoted\"><SQL>O'Brien%</SQL></Grade><Grade note=\"main\"><SQL>'Main'</SQL></Grade>"
          "</Grades><Parameter><AttributeField>CLASS</AttributeField><GradeField>GRADE</GradeField></Parameter>";
    ASSERT_TRUE(run(operatorMission(228, paraIn, operatorLayers("Layers", {"o/graded"})), dir_)) << log();
    // The % also matches nothing, so the bare "O'Brien" is graded. "OBrien Way" lacks the quote,
    // matches neither pattern and stays null. Had the quotes around 'Main' been taken as
    // characters to match, the last row would be null too.
    EXPECT_EQ(rows("o/graded.shp", "graded", "GRADE"),
        (std::vector<std::string>{"O'Brien Street/350/quoted", "O'Brien/10/quoted", "OBrien Way/20/(null)",
            "Main/30/main"}));
    const std::vector<MissionGeometry> geometries = layerGeometries(path("o/graded.shp"));
    // Fatal, because the next line indexes the first geometry.
    ASSERT_EQ(geometries.size(), 4u);
    EXPECT_EQ(geometries[0]->getGeometryType(), Vel::Geometries::GeometryType_Polygon);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(FieldValueMissionTest, MissingOutputsBadGradesAndAbsentCodeMapsFailByName)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    // Shared by the three 228 cases, so that their fields are given and the refusal has to come
    // from the outputs or the grades.
    const std::string grade = "<Parameter><AttributeField>CLASS</AttributeField><GradeField>G</GradeField></Parameter>";
    // The first case has two inputs for one output and no Grades element, and the log must still
    // name ParaOut. An empty SQL element counts as no pattern.
    const std::vector<Case> cases = {
        {"228 fewer outputs than inputs",
            operatorMission(228, operatorLayers("Layers", {"in/names", "in/names"}) + grade,
                operatorLayers("Layers", {"o/1"})),
            "ParaOut"},
        {"228 a grade without its note",
            operatorMission(228,
                operatorLayers("Layers", {"in/names"}) + "<Grades><Grade><SQL>'M%'</SQL></Grade></Grades>" + grade,
                operatorLayers("Layers", {"o/1"})),
            "ParaIn/Grades"},
        {"228 a grade without a pattern",
            operatorMission(228,
                operatorLayers("Layers", {"in/names"}) + "<Grades><Grade note=\"x\"><SQL/></Grade></Grades>" + grade,
                operatorLayers("Layers", {"o/1"})),
            "ParaIn/Grades"},
        {"238 a code map that is not there",
            operatorMission(238,
                operatorLayers("Layers", {"in/names"})
                    + "<Parameter><FieldName>F</FieldName><CodeName>CLASS</CodeName>"
                      "<CodeMapPath>codes/none.txt</CodeMapPath></Parameter>",
                operatorLayers("Layers", {"o/1"})),
            "codes/none.txt"},
        {"219 without an output",
            operatorMission(219, operatorLayers("SourceDataStore", {"in/names"}), ""), "DstDataStore"},
    };
    for (const Case& c : cases) {
        // Two cases look for the same "ParaIn/Grades", so a line left from the first would let the
        // second pass without its own message.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 241 rewrites its layers through staged copies: a successful run changes
// the angle field of the selected features only; a failed one (a second
// layer that cannot take the field) leaves both layers byte for byte.
TEST_F(FieldValueMissionTest, AnglesChangeInPlaceOnlyAfterASuccessfulRun)
{
    // The doubled quote is SQL's way to write one quote inside a literal, so the filter selects
    // the names starting with O'Brien.
    ASSERT_TRUE(run(operatorMission(241,
                        operatorLayers("SrsDataStores", {"<FilePath sql=\"CLASS LIKE 'O''Brien%'\">in/names</FilePath>"})
                            + "<Parameter><AngleField>AUX</AngleField><Addend>20</Addend></Parameter>",
                        ""),
        dir_))
        << log();
    // 350 + 20 = 370 wraps to 10, and 10 + 20 gives 30. The other two keep 20 and 30, as the
    // filter leaves them out.
    EXPECT_EQ(features(path("in/names.shp")),
        (std::vector<std::string>{"O'Brien Street/10", "O'Brien/30", "OBrien Way/20", "Main/30"}));
    EXPECT_FALSE(exists(path("in/names_thesamefilename.shp")));

    // A DBF field name holds at most 10 characters and the one asked for below has 22.
    makeLayer("in/more.shp", "more", {{0, 0, "m1", "40", 10}});
    // Taken after the first run and after the second layer is made, so it holds the angles already
    // changed and the files of both layers.
    const auto before = folderSnapshot("in");
    EXPECT_FALSE(run(operatorMission(241,
                         operatorLayers("SrsDataStores", {"in/names", "in/more"})
                             + "<Parameter><AngleField>ANGLE_TOO_LONG_FOR_DBF</AngleField><Addend>20</Addend></Parameter>",
                         ""),
        dir_));
    EXPECT_EQ(folderSnapshot("in"), before);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 214 fills each new field from the field its element names; a Field it
// cannot read fails the mission naming it before anything is made, and in
// the empty-layer mode an output never takes its input's place.
TEST_F(FieldValueMissionTest, FieldCopiesFillNewFieldsAndEmptyLayersNeverReplaceTheirInput)
{
    const std::string source = operatorLayers("SourceDataStore", {"in/names"});
    // The outer name is the field read, the inner one the field made. The Other element beside
    // them must not stop the mission.
    ASSERT_TRUE(run(operatorMission(214,
                        source
                            + "<Parameter><FieldName name=\"CLASS\"><Field name=\"COPY\" type=\"String\" "
                              "width=\"20\"/></FieldName><Other/></Parameter>",
                        operatorLayers("DstDataStore", {"o/copied"})),
        dir_))
        << log();
    // The third value repeats the first in each row, which shows that COPY was filled from CLASS.
    EXPECT_EQ(rows("o/copied.shp", "copied", "COPY"),
        (std::vector<std::string>{"O'Brien Street/350/O'Brien Street", "O'Brien/10/O'Brien", "OBrien Way/20/OBrien Way",
            "Main/30/Main"}));

    struct Case {
        const char* label;
        std::string parameter;
        std::string output;
        const char* named;
    };
    // The first message names the element by its source field, between full-width brackets that
    // the search must match exactly. In the second case the output path is the input itself.
    const std::vector<Case> cases = {
        {"a field of an unknown type",
            "<FieldName name=\"CLASS\"><Field name=\"COPY\" type=\"Polygon\"/></FieldName>", "o/1",
            "FieldName（CLASS）/Field"},
        {"an empty layer over its input", "<OnlyCreateEmptyLayer>true</OnlyCreateEmptyLayer>", "in/names",
            "OnlyCreateEmptyLayer"},
    };
    const auto before = folderSnapshot("in");
    for (const Case& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(214, source + "<Parameter>" + c.parameter + "</Parameter>",
                             operatorLayers("DstDataStore", {c.output})),
            dir_))
            << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // This check bears on the first case only. The second never names o/1, and there the
        // snapshot below shows that the input was not replaced.
        EXPECT_FALSE(exists(path("o/1.shp"))) << c.label;
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
    }
    // The same setting with another output path succeeds, so the refusal above came from the path
    // and not from the mode.
    ASSERT_TRUE(run(operatorMission(214, source + "<Parameter><OnlyCreateEmptyLayer>true</OnlyCreateEmptyLayer></Parameter>",
                        operatorLayers("DstDataStore", {"o/empty"})),
        dir_))
        << log();
    // Existence is checked apart from emptiness, since an empty feature list alone would not show
    // that the layer was made.
    EXPECT_TRUE(exists(path("o/empty.shp")));
    EXPECT_TRUE(features(path("o/empty.shp")).empty());
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
