// The line direction and shape missions (182, 187, 194, 195, 232) on small
// layers: the settings each hands its operator, what it refuses before a
// store is made, and how its outputs pair with its line layers. What the
// operators do to the lines is tested with them.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdint>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Extends the plan fixture with small line, area and point layers. Some tests only plan a mission
// and look at the setter calls, others run it and look at the files.
class LineShapeMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // The names a1 and c1 are what features() reads back from the outputs, and so tell which
        // line layer ended up where.
        makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 0, {{100, 0}, {100, 50}}}});
        makeLayer("in/b.shp", "b", {{0, 300, "b1", "", 0, {{80, 300}}}});
        makeLayer("in/c.shp", "c", {{300, 0, "c1", "", 0, {{300, 90}}}});
        // Areas around the lines and points near their ends.
        makeLayer("in/area.shp", "area", {{-10, -10, "p1", "", 400}});
        makeLayer("in/area2.shp", "area2", {{200, -10, "p2", "", 200}});
        // About 2.2 units from the last vertex of a1, (100, 50); q2 lies equally far from the end
        // of c1, (300, 90).
        makeLayer("in/pts.shp", "pts", {{101, 52, "q1"}});
        makeLayer("in/pts2.shp", "pts2", {{301, 92, "q2"}});
    }

    // A mission of the id over the line layers (with the id's other roles)
    // and outputs.
    static std::string lineMission(int id, const std::vector<std::string>& lines,
        const std::vector<std::string>& outputs, const std::string& parameter = "")
    {
        // The parameter text goes behind the layers inside ParaIn. Each id wants its line layers
        // under another role, so a mission built for one id does not serve another.
        switch (id) {
        case 182:
            return operatorMission(id,
                operatorLayers("LineDataStore", lines) + operatorLayers("PolygonDataStore", {"in/area", "in/area2"})
                    + parameter,
                operatorLayers("DstDataStores", outputs));
        case 187:
            // 187 takes its lines without a role name.
            return operatorMission(id, operatorLayers("", lines) + parameter, operatorLayers("DstDataStores", outputs));
        case 194:
            return operatorMission(id,
                operatorLayers("SourceDataStore", lines)
                    + operatorLayers("RestrictPointDataStore", {"in/pts", "in/pts2"}) + parameter,
                operatorLayers("DstDataStores", outputs));
        // Shares the role names of 194, but its restricting layer holds areas instead of points.
        case 195:
            return operatorMission(id,
                operatorLayers("SourceDataStore", lines) + operatorLayers("RestrictPointDataStore", {"in/area"})
                    + parameter,
                operatorLayers("DstDataStores", outputs));
        // Stands for 232, which takes single FilePath elements: only the first line layer and the
        // first output are used, so neither list may be empty. The road layer is fixed to in/c.
        default:
            // The role has to be written exactly like this; the refusal test shows that
            // BuildingLineLayer is not taken for it.
            return operatorMission(id,
                "<FilePath note=\"BuidingLineLayer\">" + lines.front() + "</FilePath><FilePath note=\"RoadLayer\">"
                    + "in/c</FilePath>" + parameter,
                "<FilePath>" + outputs.front() + "</FilePath>");
        }
    }

    // Plans the mission without running it and returns the values meant for one setter, so an
    // empty result means that the setter is not called. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::vector<SettingValue> planned(int id, const std::string& parameter, const std::string& setter)
    {
        CallPlan calls;
        EXPECT_TRUE(plan(id, lineMission(id, {"in/a"}, {"o/a"}, parameter), calls))
            << id << " " << parameter << LastError::text();
        return plannedCallValues(calls, setter);
    }
};

TEST_F(LineShapeMissionTest, SettingsReachTheOperatorConverted)
{
    struct Case {
        int id;
        std::string parameter;
        std::string setter;
        std::vector<SettingValue> values;
    };
    // Lengths are map millimetres once a Scale is given: 0.4 at 50000 is 0.4 * 50000 / 1000 = 20,
    // and without a Scale 0.4 stays 0.4. Angles of 187 and 194 become radians, while 232 passes
    // its 30 degrees on unchanged, and IntersectLengthScale is a ratio that Scale does not touch.
    // The type counts as well as the number, hence the cast to a byte and the uint64. An empty
    // list expects no call: an empty element or an absent one leaves the operator's own default in
    // force.
    const std::vector<Case> cases = {
        {182, "<Parameter><Scale>50000</Scale><BufferDistance>0.4</BufferDistance></Parameter>", "setBufferDistance",
            {20.0}},
        {182, "<Parameter><BufferDistance>0.4</BufferDistance></Parameter>", "setBufferDistance", {0.4}},
        {182, "<Parameter><FuzzyTolerance></FuzzyTolerance></Parameter>", "setFuzzyTolerance", {}},
        {187, "<Parameter><AngleReference>90</AngleReference></Parameter>", "setAngleReference", {M_PI / 2.0}},
        // 187 reads no Scale: its length is in ground units.
        {187, "<Parameter><Scale>10000</Scale><LengthEpsilon>5</LengthEpsilon></Parameter>", "setLengthEpsilon",
            {5.0}},
        {187, "<Parameter><ProcessMode>2</ProcessMode></Parameter>", "setModeStyle",
            {static_cast<unsigned char>(2)}},
        {194, "<Parameter><AddAngle>45</AddAngle></Parameter>", "setAddAngle", {M_PI / 4.0}},
        {194, "<Parameter><Scale>10000</Scale><ParallelDistance>2</ParallelDistance><BiasDistance>0.5</BiasDistance>"
              "</Parameter>",
            "setBiasDistance", {5.0}},
        {195, "<Parameter><Scale>10000</Scale><IntersectLengthScale>0.5</IntersectLengthScale></Parameter>",
            "setIntersectLengthScale", {0.5}},
        {195, "<Parameter><HeightField>ELEV</HeightField></Parameter>", "setHeightField", {std::string("ELEV")}},
        {232, "<Parameter><AngleThreshhold>30</AngleThreshhold></Parameter>", "setAngleThreshhold", {30.0}},
        {232, "<Parameter><BasePointMode>2</BasePointMode></Parameter>", "setBasePointMode", {std::uint64_t{2}}},
        {232, "", "setBufferDis", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planned(c.id, c.parameter, c.setter), c.values) << c.id << " " << c.parameter;
}

TEST_F(LineShapeMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    // Each case holds a complete mission and a piece of text that the log must contain, so that a
    // user can tell what to correct.
    struct Case {
        const char* label;
        int id;
        std::string mission;
        const char* named;
    };
    const std::string road = "<FilePath note=\"RoadLayer\">in/c</FilePath>";
    // Mostly one needed part is left out at a time, so that the text found can only come from that
    // gap. The mode 258 is there because cut to a byte it would be 258 - 256 = 2, a value that
    // other tests use as valid; it has to be refused before it is narrowed.
    const std::vector<Case> cases = {
        {"182 without line layers", 182,
            operatorMission(182, operatorLayers("PolygonDataStore", {"in/area"}), operatorLayers("DstDataStores",
                {"o/a"})),
            "LineDataStore"},
        {"182 without an output", 182,
            operatorMission(182, operatorLayers("LineDataStore", {"in/a"}), ""), "ParaOut"},
        {"182 a mode past a byte", 182, lineMission(182, {"in/a"}, {"o/a"}, "<Parameter><ProcessMode>258</ProcessMode>"
            "</Parameter>"), "ProcessMode"},
        {"187 without an output", 187, operatorMission(187, operatorLayers("", {"in/a"}), ""), "ParaOut"},
        {"187 no line opens", 187, lineMission(187, {"in/none"}, {"o/a"}), "in/none"},
        {"194 without an output", 194, operatorMission(194, operatorLayers("SourceDataStore", {"in/a"}), ""),
            "ParaOut"},
        {"195 without a source layer", 195,
            operatorMission(195, operatorLayers("RestrictPointDataStore", {"in/area"}),
                operatorLayers("DstDataStores", {"o/a"})),
            "SourceDataStore"},
        {"195 without a height layer", 195,
            operatorMission(195, operatorLayers("SourceDataStore", {"in/a"}), operatorLayers("DstDataStores",
                {"o/a"})),
            "restrict"},
        {"232 the role misspelt", 232,
            operatorMission(232, "<FilePath note=\"BuildingLineLayer\">in/a</FilePath>" + road,
                "<FilePath>o/a</FilePath>"),
            "BuidingLineLayer"},
        {"232 without a road layer", 232,
            operatorMission(232, "<FilePath note=\"BuidingLineLayer\">in/a</FilePath>", "<FilePath>o/a</FilePath>"),
            "RoadLayer"},
        // A later layer of a role replaces the earlier one, even one that
        // does not open.
        {"232 the second road layer does not open", 232,
            operatorMission(232,
                "<FilePath note=\"BuidingLineLayer\">in/a</FilePath>" + road
                    + "<FilePath note=\"RoadLayer\">in/none</FilePath>",
                "<FilePath>o/a</FilePath>"),
            "in/none"},
        {"232 without an output", 232,
            operatorMission(232, "<FilePath note=\"BuidingLineLayer\">in/a</FilePath>" + road, ""), "ParaOut"},
    };
    for (const Case& c : cases) {
        // An output left by an earlier case would otherwise look like one made by this case.
        fs::remove_all(path("o"));
        // Without this, a cause logged by an earlier case could satisfy the search below; several
        // cases share the text ParaOut.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        // A refusal must not leave a store held, whichever step it happens at.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Line layer k goes into the output made after it: a layer that does not
// open gets no output and shifts none, and an output named as its layer
// replaces that layer only.
TEST_F(LineShapeMissionTest, OutputsPairWithTheirLinesAndReplaceOnlyTheirOwn)
{
    // 232 is left out because it writes a single output; it has a test of its own below.
    for (int id : {182, 187, 194, 195}) {
        // Each id writes the same names, so the files of the id before must go first.
        fs::remove_all(path("o"));
        const std::string parameter = id == 195 ? "<Parameter><ModeStyle>3</ModeStyle></Parameter>" : "";
        // The middle layer does not open, yet the mission succeeds with the other two. Pairing is
        // by position: c1 has to arrive in o/c, and if the outputs moved up it would be found in
        // o/b.
        ASSERT_TRUE(run(lineMission(id, {"in/a", "in/none", "in/c"}, {"o/a", "o/b", "o/c"}, parameter), dir_))
            << id << "\n" << log();
        EXPECT_FALSE(exists(path("o/b.shp"))) << id;
        EXPECT_EQ(features(path("o/a.shp")), std::vector<std::string>{"a1"}) << id;
        EXPECT_EQ(features(path("o/c.shp")), std::vector<std::string>{"c1"}) << id;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << id;

        // The run below rewrites copy_c, so each id starts from new copies. Removing a file that
        // is not there is no error, which the first round relies on.
        for (const std::string stem : {"a", "c"}) {
            fs::remove(path("in/copy_" + stem + ".shp"));
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
                fs::remove(path("in/copy_" + stem + ext));
            copyShapefileSet(path("in/" + stem), path("in/copy_" + stem));
        }
        // Taken before the run, to prove byte by byte afterwards that copy_a was only read.
        const std::string untouched = readFile(path("in/copy_a.dbf"));
        // The second output is its own input layer, the first is not. o/a still exists from the
        // run above, so this also writes over an older output.
        ASSERT_TRUE(run(lineMission(id, {"in/copy_a", "in/copy_c"}, {"o/a", "in/copy_c"}, parameter), dir_))
            << id << "\n" << log();
        EXPECT_EQ(features(path("in/copy_c.shp")), std::vector<std::string>{"c1"}) << id;
        // No file under this side name may stay behind next to the replaced layer.
        EXPECT_FALSE(exists(path("in/copy_c_thesamefilename.shp"))) << id;
        EXPECT_EQ(readFile(path("in/copy_a.dbf")), untouched) << id;
    }
}

// 232 writes the building lines into the first FilePath of ParaOut as a
// line layer; a second one is not made.
TEST_F(LineShapeMissionTest, RotatedLinesGoToTheFirstOutputOnly)
{
    // The first building layer does not open but is replaced by the second before that matters;
    // the refusal test has the opposite order for the road layer, where the last one fails. The
    // note on the first output shows that its position counts and not its note.
    const std::string mission = operatorMission(232,
        "<FilePath note=\"BuidingLineLayer\">in/none</FilePath><FilePath note=\"BuidingLineLayer\">in/a</FilePath>"
        "<FilePath note=\"RoadLayer\">in/c</FilePath>",
        "<FilePath note=\"x\">o/a</FilePath><FilePath>o/b</FilePath>");
    ASSERT_TRUE(run(mission, dir_)) << log();
    // Finding a1 proves that the later building layer was used and that the building lines, not
    // the road c1, were written.
    EXPECT_EQ(features(path("o/a.shp")), std::vector<std::string>{"a1"});
    EXPECT_FALSE(exists(path("o/b.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
