// Mission files with one fault each, one mission of every family: a
// misspelled setting and a value of the wrong kind are told with the
// element's path and the mission runs on its defaults; a missing input layer
// and a negative length fail the mission naming them, with nothing written.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include "CommandRunSupport.h"

namespace MissionTest {
namespace {

using CommandRun::Outcome;
using CommandRun::runCommand;

// Fixture that puts one line layer and one layer of squares under "in" before each test. Both are
// sound, so a failing mission fails because of the fault put into its text and not because of its
// data.
class MissionFaultFilesTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        makeLayer("in/lines.shp", "lines",
            {{0, 5, "main", "", 0, {{20, 5}, {40, 6}}}, {10, 0, "main", "", 0, {{10, 20}}},
                {30, 0, "side", "", 0, {{30, 9}, {31, 30}}}});
        makeLayer("in/areas.shp", "areas", {{2, 2, "forest", "", 6}, {12, 2, "forest", "", 6}, {2, 12, "field", "", 6}});
    }

    // Whole text of the batch log in the test folder. The test deletes the log before each run, so
    // what is read here comes from one run only.
    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }
};

// One mission of a family: its text with the input path and the settings
// put in, and the path its settings are read under.
struct FamilyMission {
    const char* family;
    // Also picks the special cases in the test: 62 and 7 read the areas, and 40 gets an input of
    // its own.
    int id;
    const char* text;        // "@IN" is the input path, "@SET" the settings
    // Ends with a slash because the element's name is appended directly: "ParaIn/" and "SOVV" give
    // "ParaIn/SOVV".
    const char* settingPath; // where the settings sit, as the log names them
    const char* misspelled;  // an element nobody reads
    // Null when the mission has no numeric element to spoil; that case is then left out.
    const char* wrongKind;   // a numeric element, given "abc"
    const char* notNegative; // a length the mission refuses below 0; null: none
};

// Builds a whole job file around one mission. Both marks must occur in the text, since replace()
// throws when find() returns npos, and only the first occurrence of each is filled in. The input
// goes in first, so it must not contain "@SET" itself.
std::string filled(const FamilyMission& mission, const std::string& input, const std::string& settings)
{
    std::string text = mission.text;
    text.replace(text.find("@IN"), 3, input);
    text.replace(text.find("@SET"), 4, settings);
    return "<CartoJobFile><WriteToConsole>false</WriteToConsole>" + text + "</CartoJobFile>";
}

// Runs the command once per family and fault. Six families have all four faults and the stores
// family has two, which makes 6 * 4 + 2 = 26 runs. Faults in optional settings expect status 0 and
// a result; a missing layer or a negative length expects status 1 and none.
TEST_F(MissionFaultFilesTest, EachFaultIsNamedInEveryFamily)
{
    const std::vector<FamilyMission> missions = {
        {"roads", 6,
            "<Mission id=\"6\" note=\"roads\"><ParaIn><FilePath>@IN</FilePath><SOV>1</SOV>@SET</ParaIn>"
            "<ParaOut><FilePath>out/result</FilePath></ParaOut></Mission>",
            "ParaIn/", "SOVV", "Method", "FuzzyTolerance"},
        {"buildings", 62,
            "<Mission id=\"62\" note=\"buildings\"><ParaIn><FilePath>@IN</FilePath><Parameter>@SET</Parameter>"
            "</ParaIn><ParaOut><FilePath>out/result</FilePath></ParaOut></Mission>",
            "ParaIn/Parameter/", "Epsilonn", "ResultScale", nullptr},
        {"contours", 96,
            "<Mission id=\"96\" note=\"contours\"><ParaIn><FilePath>@IN</FilePath><Parameter>@SET</Parameter>"
            "</ParaIn><ParaOut><FilePath>out/result</FilePath></ParaOut></Mission>",
            "ParaIn/Parameter/", "NodeDistanc", "LineLength", "NodeDistance"},
        {"land use", 7,
            "<Mission id=\"7\" note=\"landuse\"><ParaIn><FilePath>@IN</FilePath><SOV>1</SOV>@SET</ParaIn>"
            "<ParaOut><FilePath>out/result</FilePath></ParaOut></Mission>",
            "ParaIn/", "StepCont", "StepCount", "IntersectionEpsilon"},
        {"overlay", 213,
            "<Mission id=\"213\" note=\"overlay\"><ParaIn><Layers note=\"SourceDataStore\"><FilePath>@IN</FilePath>"
            "</Layers><Parameter><ProcessMode>1</ProcessMode>@SET</Parameter></ParaIn><ParaOut>"
            "<Layers note=\"DstDataStore\"><FilePath>out/result</FilePath></Layers></ParaOut></Mission>",
            "ParaIn/Parameter/", "BreakAngleEpsilonn", "FuzzyTolerance", "BreakLengthEpsilon"},
        {"topology", 16,
            "<Mission id=\"16\" note=\"topology\"><ParaIn><Layers><FilePath>@IN</FilePath></Layers><Parameter>"
            "<ExportTopoConnectionString>out/result</ExportTopoConnectionString>@SET</Parameter></ParaIn></Mission>",
            "ParaIn/Parameter/", "TopoProcesType", "FuzzyTolerance", "RedundancyVertexTolerance"},
        {"stores", 40, "<Mission id=\"40\" note=\"stores\"><Name from=\"@IN\" to=\"out/result\"/>@SET</Mission>",
            "Mission/", "Nmae", nullptr, nullptr},
    };
    // Buildings and land use run on the squares, the other families on the lines. A new family on
    // areas has to be added here by its id.
    const auto inputOf = [](const FamilyMission& mission) {
        return std::string(mission.id == 62 || mission.id == 7 ? "in/areas" : "in/lines");
    };
    for (const FamilyMission& mission : missions) {
        SCOPED_TRACE(mission.family);
        const std::string text = mission.text;
        // The 6 skips note=" so that the offset is the first character of the note. The name is
        // built from the mission text because the log quotes the note, not the family: "land use"
        // appears as "任务 7（landuse）". A mission text without a note would break this search.
        const size_t note = text.find("note=\"") + 6;
        const std::string name = "任务 " + std::to_string(mission.id) + "（" + text.substr(note, text.find('"', note) - note)
            + "）";
        struct Fault {
            const char* what;
            std::string input;
            std::string settings;
            // Expected exit status; 0 also means that the result must exist afterwards.
            int status;
            std::string logged;
        };
        // These two faults apply to each family. For roads the first puts <SOVV>1</SOVV> into
        // ParaIn and expects "ParaIn/SOVV" in the log. The second names a layer without extension,
        // yet the log must show the full path with ".shp" added.
        std::vector<Fault> faults = {
            {"misspelled setting", inputOf(mission),
                "<" + std::string(mission.misspelled) + ">1</" + mission.misspelled + ">", 0,
                "未知设置：" + name + " 的 " + mission.settingPath + mission.misspelled + " 未被读取"},
            {"missing input layer", "in/nothere", "", 1, path("in/nothere.shp")},
        };
        // The expected text stops after the quoted value, so the default that the mission falls
        // back to is not compared here.
        if (mission.wrongKind != nullptr) {
            faults.push_back({"value of the wrong kind", inputOf(mission),
                "<" + std::string(mission.wrongKind) + ">abc</" + mission.wrongKind + ">", 0,
                "设置无法读取：" + name + " 的 " + mission.settingPath + mission.wrongKind + " 为 \"abc\""});
        }
        // Unlike "abc", which only costs the setting its value, a readable number below 0 must
        // stop the mission with status 1.
        if (mission.notNegative != nullptr) {
            faults.push_back({"negative length", inputOf(mission),
                "<" + std::string(mission.notNegative) + ">-1</" + mission.notNegative + ">", 1,
                "失败原因：" + name + "：" + mission.settingPath + mission.notNegative + " -1: 超出范围，应不小于 0"});
        }
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.what);
            // Output and log are cleared before each run. A result left by the run before would
            // hide a mission that wrote nothing, and an old log line could satisfy the search
            // below.
            std::error_code error;
            std::filesystem::remove_all(path("out"), error);
            std::filesystem::create_directories(path("out"));
            std::remove(path(TaskRunner::kBatchLogFileName).c_str());
            // Mission 40 renames its input instead of reading it. The run that succeeds therefore
            // gets a draft layer inside "out", which the next clearing removes, and the shared
            // layer under "in" stays where it is.
            if (mission.id == 40 && fault.status == 0)
                makeLayer("out/draft.shp", "draft", {{0, 5, "main", "", 0, {{20, 5}}}});
            const std::string input = mission.id == 40 && fault.status == 0 ? "out/draft" : fault.input;
            writeFile(path("job.xml"), filled(mission, input, fault.settings));

            const Outcome outcome = runCommand({path("job.xml")});
            EXPECT_EQ(outcome.status, fault.status);
            const std::string logged = log();
            EXPECT_NE(logged.find(fault.logged), std::string::npos) << fault.logged << "\nlog:\n" << logged;
            // The families do not all name their result alike, so either file counts as output.
            const bool wrote = std::filesystem::exists(path("out/result.shp"))
                || std::filesystem::exists(path("out/result_arc_vel.shp"));
            // Checks both directions: a run with only a warning must still write its result, and a
            // failed one must leave no result behind.
            EXPECT_EQ(wrote, fault.status == 0) << logged;
        }
    }
}

} // namespace
} // namespace MissionTest
