// The mission reference against what the runner does: the ids it accepts,
// the words of its setting rows, and the checked-in docs/missions.md.

#include "../MissionTestSupport.h"

#include <TaskRunner/DataSpatialCheckSettings.h>
#include <TaskRunner/MissionDispatch.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionReference.h>
#include <TaskRunner/SimplifyMissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

using namespace Vel::TaskRunner::OperatorMission;
using MissionTest::ParsedMission;
using Vel::StoreCore::LastError;

// The ids that have a section of their own in a reference text.
std::set<int> referenceSectionIds(const std::string& text)
{
    std::set<int> ids;
    const std::string heading = "\n## Mission ";
    for (size_t at = text.find(heading); at != std::string::npos; at = text.find(heading, at + 1))
        ids.insert(std::stoi(text.substr(at + heading.size())));
    return ids;
}

const SettingRow& referenceRow(int id, const std::string& element)
{
    static const SettingRow kMissing{"", SettingKind::Text, Narrowing::None, nullptr, nullptr};
    const MissionTable* table = referenceTable(id);
    if (table != nullptr) {
        for (const SettingRow& row : table->settings) {
            if (element == row.element)
                return row;
        }
    }
    ADD_FAILURE() << "no row " << element << " in the table of " << id;
    return kMissing;
}

class MissionReferenceTest : public MissionTest::MissionFixture {};

// An id has a section exactly when a mission of that id is not refused as
// unknown: each id of the dispatch table's range (and one past it) is run as
// an empty mission in an empty folder.
TEST_F(MissionReferenceTest, ListsExactlyTheIdsTheRunnerAccepts)
{
    const std::set<int> listed = referenceSectionIds(missionReference(VEL_TASKRUNNER_EXAMPLES_DIR));
    std::set<int> accepted;
    // Past the dispatch table the default handler still holds a body (1701).
    for (int id = 0; id <= 2000; ++id) {
        ParsedMission parsed("<Mission id=\"" + std::to_string(id) + "\" note=\"m\"/>");
        Vel::TaskRunner::MissionReport report(parsed.mission());
        LastError::clear();
        Vel::TaskRunner::dispatchMission(parsed.mission(), dir_);
        const std::string reason = LastError::text();
        const bool refused = reason.find("本程序未包含此任务") != std::string::npos
            || reason.find("本程序没有此任务") != std::string::npos;
        if (!refused)
            accepted.insert(id);
    }
    EXPECT_EQ(listed, accepted);
    EXPECT_FALSE(accepted.empty());
    for (int id : listed) {
        EXPECT_NE(referenceTable(id), nullptr) << id;
        EXPECT_NE(missionDescription(id), nullptr) << id;
        const std::string example = std::string(VEL_TASKRUNNER_EXAMPLES_DIR) + "/missions/" + std::to_string(id) + ".xml";
        EXPECT_TRUE(std::ifstream(example).good()) << "mission " << id << " has no worked example";
    }
}

// The words of rows across families, held to what the readers make of the
// default and of a value outside the range. Frame rows go through the call
// plan; the older readers are called themselves.
TEST(MissionReference, SettingWordsAreWhatTheReadersDo)
{
    struct FrameCase {
        int id;
        const char* element;
        const char* setter;
        const char* unit;
        bool scaled;
        std::string settings;  // with the value under test
        SettingValue value;    // what the setter receives
        bool refused;
    };
    const std::vector<FrameCase> cases = {
        {213, "BreakLengthEpsilon", "setBreakLengthEpsilon", "map millimetres", true,
            "<Scale>10000</Scale><BreakLengthEpsilon>2</BreakLengthEpsilon>", 20.0, false},
        {243, "AreaEpsilon", "setAreaEpsilon", "square map millimetres", true,
            "<Scale>10000</Scale><AreaEpsilon>4</AreaEpsilon>", 400.0, false},
        {213, "BreakAngleEpsilon", "setBreakAngleEpsilon", "degrees", false,
            "<BreakAngleEpsilon>180</BreakAngleEpsilon>", M_PI, false},
        {213, "LinkArcStyle", "setLinkArcStyle", "count", false, "<LinkArcStyle>256</LinkArcStyle>",
            static_cast<unsigned char>(0), true},
        {244, "PreContainGeometry", "setPreContainGeometry", "flag", false,
            "<PreContainGeometry>true</PreContainGeometry>", true, false},
        {213, "NameField", "addNameField", "text", false, "<NameField>A,,B</NameField>",
            std::vector<std::string>{"A", "B"}, false},
    };
    for (const FrameCase& c : cases) {
        const SettingRow& row = referenceRow(c.id, c.element);
        EXPECT_EQ(settingUnit(row), c.unit) << c.element;
        EXPECT_EQ(settingScaled(row), c.scaled) << c.element;
        EXPECT_EQ(settingRange(row).find("0-255") != std::string::npos, c.refused) << c.element;
        const std::string layers = "<Layers note=\"SourceDataStore\"><FilePath>a</FilePath></Layers>";
        // The default the reference names is what a mission without the
        // element hands the setter (a row without one makes no call).
        {
            ParsedMission parsed("<Mission id=\"" + std::to_string(c.id) + "\"><ParaIn>" + layers
                + "<Parameter/></ParaIn><ParaOut/></Mission>");
            Vel::TaskRunner::MissionReport report(parsed.mission());
            CallPlan plan;
            ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan))
                << c.element << ": " << LastError::text();
            bool called = false;
            for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
                for (const PlannedCall& call : *calls)
                    called = called || call.setter == c.setter;
            }
            EXPECT_EQ(called, row.defaultText != nullptr) << c.element;
        }
        ParsedMission parsed("<Mission id=\"" + std::to_string(c.id) + "\"><ParaIn>" + layers + "<Parameter>"
            + c.settings + "</Parameter></ParaIn><ParaOut/></Mission>");
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        LastError::clear();
        const bool planned = planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan);
        EXPECT_EQ(planned, !c.refused) << c.element;
        if (!planned) {
            EXPECT_NE(LastError::text().find(c.element), std::string::npos) << LastError::text();
            continue;
        }
        const PlannedCall* found = nullptr;
        for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
            for (const PlannedCall& call : *calls) {
                if (call.setter == c.setter)
                    found = &call;
            }
        }
        ASSERT_NE(found, nullptr) << c.element;
        if (std::holds_alternative<double>(c.value))
            EXPECT_NEAR(std::get<double>(found->value), std::get<double>(c.value), 1e-12) << c.element;
        else
            EXPECT_TRUE(found->value == c.value) << c.element;
    }

    // The topology build's reader: its defaults are the rows' defaults.
    ParsedMission empty("<Mission id=\"16\"><ParaIn><Parameter/></ParaIn></Mission>");
    const auto* emptyParameter = Vel::TaskRunner::firstChildElement(empty.paraIn(), "Parameter");
    const Vel::TaskRunner::DataSpatialCheckSettings topology
        = Vel::TaskRunner::readDataSpatialCheckSettings(emptyParameter, "/job");
    EXPECT_EQ(std::to_string(topology.topology.linkArcStyle), referenceRow(16, "LinkArcStyle").defaultText);
    EXPECT_EQ(std::to_string(topology.topoProcessType), referenceRow(16, "TopoProcessType").defaultText);
    EXPECT_EQ(topology.topology.mainIDNormalize ? "true" : "false",
        std::string(referenceRow(16, "MainIDNormalize").defaultText));
    EXPECT_EQ(topology.distinguishLayerIdOfNameId ? "true" : "false",
        std::string(referenceRow(16, "DistinguishLayerIDOfNameID").defaultText));
    // The simplification reader's.
    Vel::TaskRunner::LineSimplifySettings simplify;
    Vel::TaskRunner::readLineSimplifySettings(empty.paraIn(), simplify);
    EXPECT_EQ(std::to_string(simplify.method), referenceRow(6, "Method").defaultText);
    EXPECT_EQ(std::to_string(simplify.stepCount), referenceRow(6, "StepCount").defaultText);
    EXPECT_EQ(simplify.removeShortRing ? "true" : "false", std::string(referenceRow(6, "RemoveShortLineaRing").defaultText));
    EXPECT_DOUBLE_EQ(simplify.intersectionEpsilon, std::stod(referenceRow(6, "IntersectionEpsilon").defaultText));
}

// The checked-in reference is what the tables write today; a table changed
// without rewriting it fails here with the command that does.
TEST(MissionReference, CheckedInReferenceIsCurrent)
{
    const std::string expected = missionReference(VEL_TASKRUNNER_EXAMPLES_DIR);
    std::ifstream in(VEL_MISSION_REFERENCE_FILE, std::ios::binary);
    const std::string actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(actual == expected) << VEL_MISSION_REFERENCE_FILE << " is not what the mission tables write: run `"
                                    << kMissionReferenceCommand << "` and commit the file";
}

// Each section says its settings once: one table with a default column,
// written from the rows, whose meaning cells are filled wherever the older
// notes said what a setting does.
TEST(MissionReference, EverySectionHasOneSettingsTable)
{
    const std::string text = missionReference(VEL_TASKRUNNER_EXAMPLES_DIR);
    const std::string heading = "\n## Mission ";
    for (size_t at = text.find(heading); at != std::string::npos;) {
        const size_t next = text.find(heading, at + 1);
        const std::string section = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const int id = std::stoi(section.substr(heading.size()));
        size_t tables = 0;
        for (size_t line = section.find("\n| "); line != std::string::npos; line = section.find("\n| ", line + 1)) {
            const std::string row = section.substr(line + 1, section.find('\n', line + 1) - line - 1);
            const bool header = section.compare(section.find('\n', line + 1) + 1, 4, "|---") == 0;
            if (header && row.find(" default ") != std::string::npos)
                ++tables;
        }
        const MissionTable* table = referenceTable(id);
        ASSERT_NE(table, nullptr) << id;
        EXPECT_EQ(tables, table->settings.empty() ? 0u : 1u) << "mission " << id;
        at = next;
    }
    for (int id : {5, 6, 7, 16, 32, 88, 197, 401}) {
        for (const SettingRow& row : referenceTable(id)->settings)
            EXPECT_NE(row.meaning, nullptr) << id << " " << row.element;
    }
}

// The top-level README stays readable: no long line outside code blocks,
// and every library folder of its table has a README of its own.
TEST(MissionReference, ReadmeLinesAreShortAndEveryLibraryFolderHasAReadme)
{
    const std::string root = VEL_PROJECT_SOURCE_DIR;
    std::ifstream in(root + "/README.md");
    ASSERT_TRUE(in) << root;
    std::string line;
    bool inCode = false;
    size_t folders = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind("```", 0) == 0)
            inCode = !inCode;
        const bool indentedCode = line.rfind("    ", 0) == 0;
        if (!inCode && !indentedCode) {
            EXPECT_LE(line.size(), 220u) << "README.md:" << number;
        }
        // A library row: | [`folder`](folder/README.md) | Library | ... |
        const std::string start = "| [`";
        if (line.rfind(start, 0) == 0) {
            const std::string folder = line.substr(start.size(), line.find('`', start.size()) - start.size());
            ++folders;
            EXPECT_TRUE(std::ifstream(root + "/" + folder + "/README.md").good()) << folder;
        }
    }
    EXPECT_GT(folders, 0u);
}

} // namespace
