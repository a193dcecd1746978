// Missions 403 and 404 on small layers: which centre-line elements each
// reads, the widths the line outputs carry, the segment defaults, the
// division written into the outputs of their positions, and what the two
// refuse before an output is made.

#include "MissionRefusalFixture.h"

#include "../../src/OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Three centre-line elements with a Layers element between the second and
// the third.
const char kDivisionCentreLines[] = "<FilePath>in/squares</FilePath>"
                                    "<CentreLineFilePath>in/c1</CentreLineFilePath>"
                                    "<CentreLineFilePath>in/c2</CentreLineFilePath>"
                                    "<Layers/>"
                                    "<CentreLineFilePath>in/c3</CentreLineFilePath>";
// The middle half of each centre line measured, ten widths over it.
const char kDivisionMeasure[] =
    "<Parameter><StartScale>0.25</StartScale><EndScale>0.75</EndScale><SampleNumber>10</SampleNumber></Parameter>";

class PolygonDivisionMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        // Squares 10 wide, each with its centre line along its middle: about
        // 4 wide where measured.
        makeLayer("in/squares.shp", "squares", {{0, 0, "s1", "", 10}, {20, 0, "s2", "", 10}, {40, 0, "s3", "", 10}});
        makeLayer("in/c1.shp", "c1", {{0, 5, "c1", "", 0, {{10, 5}}}});
        makeLayer("in/c2.shp", "c2", {{20, 5, "c2", "", 0, {{30, 5}}}});
        makeLayer("in/c3.shp", "c3", {{40, 5, "c3", "", 0, {{50, 5}}}});
    }

    // The element texts of the centre lines the mission reads and the
    // templates of its planned outputs, as the handler plans them.
    std::pair<std::vector<std::string>, std::vector<std::string>> plannedCentreLines(int id, const std::string& text)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(id, text, planned)) << LastError::text();
        planDivisionCentreLines(planned);
        std::vector<std::string> centres;
        for (const PlannedLayer& layer : planned.layers("centre"))
            centres.push_back(Vel::TaskRunner::elementText(layer.element));
        std::vector<std::string> outputs;
        for (const PlannedOutput& output : planned.outputs)
            outputs.push_back(Vel::TaskRunner::elementText(output.element) + "<" + output.templateList
                + std::to_string(output.templateIndex));
        return {centres, outputs};
    }
};

TEST_F(PolygonDivisionMissionTest, DivisionReadsEveryCentreLineAndSegmentOnlyThoseInARow)
{
    const std::string lines = "<FilePath>o/areas</FilePath><FilePathLine>o/l1</FilePathLine>"
                              "<FilePathLine>o/l2</FilePathLine><FilePathLine>o/l3</FilePathLine>"
                              "<FilePathLine>o/l4</FilePathLine>";
    const auto division = plannedCentreLines(403, operatorMission(403, kDivisionCentreLines, lines));
    EXPECT_EQ(division.first, (std::vector<std::string>{"in/c1", "in/c2", "in/c3"}));
    // A line output beyond the last centre line has no template.
    EXPECT_EQ(division.second,
        (std::vector<std::string>{"o/areas<source0", "o/l1<centre0", "o/l2<centre1", "o/l3<centre2"}));
    const auto segment = plannedCentreLines(404, operatorMission(404, kDivisionCentreLines, "<FilePath>o/1</FilePath>"));
    EXPECT_EQ(segment.first, (std::vector<std::string>{"in/c1", "in/c2"}));
    EXPECT_EQ(segment.second, (std::vector<std::string>{"o/1<source0"}));
}

TEST_F(PolygonDivisionMissionTest, SegmentSettingsTakeTheirDefaultsWhenLeftOutOrEmpty)
{
    const struct {
        const char* setter;
        std::string parameter;
        SettingValue value;
    } cases[] = {
        {"setScale", "", 1.4},
        {"setThreeBranchTor", "", 16.0},
        {"setFourBranchTor", "", 4.0},
        {"setAngleTor", "", 0.2},
        {"setFuzzyTolerance", "", 1e-4},
        {"setIntersectionEpsilon", "", 1e-6},
        {"setRedundancyVertexTolerance", "", 1e-4},
        {"setClipLineOnNode", "", true},
        {"setClipLineOnNode", "<Parameter><ClipLineOnNode>false</ClipLineOnNode></Parameter>", false},
        {"setClipLineOnNode", "<Parameter><ClipLineOnNode></ClipLineOnNode></Parameter>", true},
        // The operator's own factor: no map scale converts anything.
        {"setScale", "<Parameter><Scale>2000</Scale><FuzzyTolerance>0.5</FuzzyTolerance></Parameter>", 2000.0},
        {"setFuzzyTolerance", "<Parameter><Scale>2000</Scale><FuzzyTolerance>0.5</FuzzyTolerance></Parameter>", 0.5},
    };
    for (const auto& c : cases) {
        const std::string text =
            operatorMission(404, "<FilePath>in/squares</FilePath><CentreLineFilePath>in/c1</CentreLineFilePath>"
                    + c.parameter,
                "<FilePath>o/1</FilePath>");
        EXPECT_EQ(plannedValues(404, text, c.setter), std::vector<SettingValue>{c.value}) << c.setter << c.parameter;
    }
    // 403 calls a setter only for a setting given.
    EXPECT_TRUE(plannedValues(403,
        operatorMission(403, "<FilePath>in/squares</FilePath><CentreLineFilePath>in/c1</CentreLineFilePath>",
            "<FilePath>o/1</FilePath>"),
        "setSampleNumber")
                    .empty());
}

TEST_F(PolygonDivisionMissionTest, EachCentreLineIsWrittenByTheWidthOfItsOwnLineOutput)
{
    // c1's limit 4 is below its width: an area; c2's 100 above: a line; c3
    // without a limit keeps every stretch a line.
    const std::string paraOut = "<FilePath>o/areas.shp</FilePath>"
                                "<FilePathLine limitAvgWidth=\"4\">o/l1.shp</FilePathLine>"
                                "<FilePathLine limitAvgWidth=\"100\">o/l2.shp</FilePathLine>"
                                "<FilePathLine>o/l3.shp</FilePathLine>";
    ASSERT_TRUE(run(operatorMission(403, std::string(kDivisionCentreLines) + kDivisionMeasure, paraOut), dir_))
        << LastError::text() << log();
    EXPECT_EQ(layerGeometries(path("o/areas.shp")).size(), 1u);
    EXPECT_TRUE(features(path("o/l1.shp")).empty());
    EXPECT_EQ(features(path("o/l2.shp")), std::vector<std::string>{"c2"});
    EXPECT_EQ(features(path("o/l3.shp")), std::vector<std::string>{"c3"});
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // A centre line that does not open leaves out its line output, and the
    // later pairs keep their own widths.
    fs::remove_all(path("o"));
    const std::string missing = "<FilePath>in/squares</FilePath><CentreLineFilePath>in/none</CentreLineFilePath>"
                                "<CentreLineFilePath>in/c1</CentreLineFilePath>";
    ASSERT_TRUE(run(operatorMission(403, missing + kDivisionMeasure,
                        "<FilePath>o/areas.shp</FilePath><FilePathLine>o/l0.shp</FilePathLine>"
                        "<FilePathLine limitAvgWidth=\"4\">o/l1.shp</FilePathLine>"),
        dir_))
        << LastError::text() << log();
    EXPECT_FALSE(exists(path("o/l0.shp")));
    EXPECT_EQ(layerGeometries(path("o/areas.shp")).size(), 1u);
    EXPECT_TRUE(features(path("o/l1.shp")).empty());
}

TEST_F(PolygonDivisionMissionTest, SegmentWritesEveryPolygonOfItsSource)
{
    ASSERT_TRUE(run(operatorMission(404, kDivisionCentreLines, "<FilePath>o/1.shp</FilePath>"), dir_))
        << LastError::text() << log();
    // Centre lines without a branch leave each polygon whole.
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(PolygonDivisionMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    const std::string squares = "<FilePath>in/squares</FilePath>";
    const std::string centre = "<CentreLineFilePath>in/c1</CentreLineFilePath>";
    const std::string line = "<FilePath>o/1.shp</FilePath><FilePathLine>o/l1.shp</FilePathLine>";
    std::vector<MissionRefusal> cases;
    for (int id : {403, 404}) {
        cases.push_back(missionRefusal("without the polygon layer", id, centre, line, "ParaIn/FilePath"));
        cases.push_back(missionRefusal("without a centre line", id, squares, line, "ParaIn/CentreLineFilePath"));
        cases.push_back(missionRefusal("the polygon layer does not open", id,
            "<FilePath>in/none</FilePath>" + centre, line, "in/none"));
        cases.push_back(missionRefusal("without an output", id, squares + centre, "", "ParaOut"));
        cases.push_back(missionRefusal("the output cannot be made", id, squares + centre,
            "<FilePath>blocker/1.shp</FilePath><FilePathLine>o/l1.shp</FilePathLine>", "ParaOut"));
    }
    cases.push_back(missionRefusal("404, no centre line opens", 404, squares + "<CentreLineFilePath>in/none</CentreLineFilePath>",
        line, "in/none"));
    cases.push_back(missionRefusal("403, no centre line with its line output", 403, squares + centre,
        "<FilePath>o/1.shp</FilePath>", "CentreLineFilePath"));
    expectRefused(cases, {"in/squares.shp", "in/c1.shp"});
}

} // namespace
} // namespace MissionTest
