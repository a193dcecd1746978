// Bad inputs run through the taskrunner command: the exit status, the log
// line that names the cause, and input and output folders left as they were
// when the run failed.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionCipher.h>
#include <TaskRunner/TaskRunnerCommand.h>

#include "CommandRunSupport.h"

#include <cstdio>
#include <functional>

namespace MissionTest {
namespace {

using Files = std::map<std::string, std::string>;

// The keys are 64 hex digits each and differ, so a mission file enciphered under this one has to
// be refused under kOtherKey, which the "wrong key" case relies on.
const char kKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char kOtherKey[] = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

using CommandRun::Outcome;
using CommandRun::runCommand;

// Counts matches that do not overlap: after a hit the search resumes behind it, so "aa" is found
// twice in "aaaa". The part must not be empty, as the search would then resume where it stands and
// never end.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class BadInputTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The key variable set at the end belongs to the whole process. It starts each test with
        // the good key, and TearDown unsets it so that later tests in the same program do not
        // inherit it.
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        std::filesystem::create_directories(path("out"));
        std::filesystem::create_directories(path("keys"));
        makeLayer("in/roads.shp", "roads",
            {{0, 5, "main", "", 0, {{20, 5}}}, {10, 0, "main", "", 0, {{10, 20}}}, {30, 0, "side", "", 0, {{30, 9}}}});
        makeLayer("in/landuse.shp", "landuse", {{2, 2, "forest", "", 6}});
        // The layer inside the database is called parks. The cases address it as
        // "in/db.sqlite;parks", and "in/db.sqlite;nothere" names a layer this file does not have.
        makeLayer("in/db.sqlite", "parks", {{40, 40, "park", "", 3}});
        writeFile(path("keys/good"), kKey);
        writeFile(path("keys/other"), kOtherKey);
        // Sixteen bytes, which the "16-byte key" case expects to see reported by length ("holds 16
        // bytes").
        writeFile(path("keys/short"), std::string(16, 'k'));
        setenv(TaskRunner::kMissionKeyVariable, path("keys/good").c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv(TaskRunner::kMissionKeyVariable);
        MissionFixture::TearDown();
    }

    // Every file under the folder with its bytes.
    Files snapshot(const std::string& folder) const
    {
        // The map is keyed by path and holds the contents, so comparing two snapshots shows a file
        // that was added, removed or changed by a single byte. Folders are not recorded: a new
        // empty folder would leave the snapshot equal.
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path(folder))) {
            if (entry.is_regular_file())
                files[entry.path().string()] = readFile(entry.path().string());
        }
        return files;
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    static std::string job(const std::string& missions) { return "<CartoJobFile>" + missions + "</CartoJobFile>"; }

    // The parameter text is raw XML placed beside the export element, which lets a case add a
    // setting with a bad value or a misspelled name. An empty exportTo still writes the element,
    // only without text; the "no export location" case depends on that.
    static std::string topology(const std::string& layers, const std::string& parameter = "",
        const std::string& exportTo = "out/topo")
    {
        return "<Mission id=\"16\" note=\"topology\"><ParaIn><Layers>" + layers
            + "</Layers><Parameter><ExportTopoConnectionString>" + exportTo + "</ExportTopoConnectionString>"
            + parameter + "</Parameter></ParaIn></Mission>";
    }
};

TEST_F(BadInputTest, EachFailureNamesItsCause)
{
    const std::string roads = "<FilePath>in/roads</FilePath>";
    const std::string landuse = "<FilePath>in/landuse</FilePath>";
    const std::string fake = "<FilePath>in/fake.shp</FilePath>";
    struct Case {
        // This is more than a label: the checks at the end of the loop compare it with "misspelled
        // setting" and "setting that does not read", so renaming either case means changing those
        // comparisons as well.
        const char* what;
        std::string file;     // the mission file the run is given
        std::string text;     // its text; nothing is written for "-"
        std::function<void()> setup;
        // In the table 0 also covers runs that skipped a layer or fell back to a default, 1 means
        // the mission failed, and 2 means the mission file could not be read, parsed or
        // deciphered.
        int status;
        std::vector<std::string> logged;  // parts of the log, each required
        bool failed;                      // in/ and out/ must stay as they were
    };
    const std::function<void()> none = [] {};
    const auto writeFake = [this] { writeFile(path("in/fake.shp"), "this is a text file, not a shapefile\n"); };
    const std::string plainJob = job(topology(roads + landuse));
    // Returns a setup step rather than doing the work at once, since the loop resets the key
    // variable and removes files before each case. The step holds its own copies of the job text
    // and the key name, because the key argument is gone by the time it runs.
    const auto enciphered = [this, plainJob](const std::string& key) {
        return [this, plainJob, key] {
            writeFile(path("plain.xml"), plainJob);
            // Enciphering reads the same variable as the run does. The file is therefore made
            // under the good key first, and only then is the variable switched to the key the run
            // shall see, or unset when the name is empty.
            setenv(TaskRunner::kMissionKeyVariable, path("keys/good").c_str(), 1);
            ASSERT_TRUE(TaskRunner::encipherMissionFile(path("plain.xml"), path("job.mlib")));
            if (key.empty())
                unsetenv(TaskRunner::kMissionKeyVariable);
            else
                setenv(TaskRunner::kMissionKeyVariable, path(key).c_str(), 1);
        };
    };
    // An empty text is not the same as "-": the empty file is written and reported as empty, while
    // "-" leaves the file missing or to be made by the setup step. Expected parts are built with
    // path() because the log names files by their full path.
    const std::vector<Case> cases = {
        {"sql that does not parse", "job.xml", job(topology("<FilePath sql=\"CLASS = = 'main'\">in/roads</FilePath>"
                                                            + landuse)),
            none, 1,
            {"topology任务执行失败!", "失败原因：任务 16（topology）：图层 " + path("in/roads.shp") + " 的 sql 条件无法使用: ",
                "CLASS = = 'main'", "syntax error"},
            true},
        {"sql that a database layer refuses", "job.xml",
            job(topology(roads + "<FilePath sql=\"NOPE = 1\">in/db.sqlite;parks</FilePath>")), none, 1,
            {"失败原因：任务 16（topology）：图层 " + path("in/db.sqlite") + ";parks 的 sql 条件无法使用: SQLite layer "
                + path("in/db.sqlite") + ";parks: ", "no such column: NOPE"},
            true},
        {"a database layer that is not there", "job.xml",
            job(topology(roads + "<FilePath>in/db.sqlite;nothere</FilePath>")), none, 0,
            {"图层无法打开，已跳过：SQLite layer " + path("in/db.sqlite") + ";nothere: ", "topology任务执行成功!"},
            false},
        {"missing mission file", "nope.xml", "-", none, 2, {"文件不存在！" + path("nope.xml")}, true},
        {"empty mission file", "empty.xml", "", none, 2, {"文件为空！" + path("empty.xml")}, true},
        {"malformed XML", "broken.xml", "<CartoJobFile>\n" + topology(roads) + "\n<Mission id=\"16\">\n</CartoJobFile>",
            none, 2, {"字符串不是合法的xml格式！" + path("broken.xml") + " 第4行："}, true},
        {"unknown mission id", "job.xml", job("<Mission id=\"9999\" note=\"x\"/>"), none, 1,
            {"x任务执行失败!", "失败原因：任务 9999（x）：任务编号 9999: 未知"}, true},
        {"no key file named", "job.mlib", "-", enciphered(""), 2,
            {"任务文件解密失败！" + path("job.mlib") + "：no key file"}, true},
        {"missing key file", "job.mlib", "-", enciphered("keys/none"), 2,
            {"no key file: " + path("keys/none") + " does not exist"}, true},
        {"16-byte key", "job.mlib", "-", enciphered("keys/short"), 2, {"key of the wrong length", "holds 16 bytes"},
            true},
        {"wrong key", "job.mlib", "-", enciphered("keys/other"), 2, {"authentication failed"}, true},
        {"tampered file", "job.mlib", "-",
            [&] {
                // The good key stays in force after this step, so the changed byte is the one
                // reason left for deciphering to fail.
                enciphered("keys/good")();
                std::string bytes = readFile(path("job.mlib"));
                // XOR with a single set bit is certain to change the byte, and the length stays
                // the same. In a file of 100 bytes this alters the byte at index 50.
                bytes[bytes.size() / 2] ^= 0x20;
                // The temporary stream is closed at the end of the statement, so the bytes are on
                // disk before the command reads them.
                std::ofstream(path("job.mlib"), std::ios::binary) << bytes;
            },
            2, {"authentication failed: wrong key or damaged file"}, true},
        {"plain file named .mlib", "job.mlib", job(topology(roads)), none, 2, {"not an enciphered mission file"}, true},
        {"the only layer is no shapefile", "job.xml", job(topology(fake)), writeFake, 1,
            {"topology任务执行失败!", "shapefile " + path("in/fake.shp") + ": cannot be opened: not a shapefile"},
            true},
        {"one layer of two is no shapefile", "job.xml", job(topology(fake + roads)), writeFake, 0,
            {"图层无法打开，已跳过：shapefile " + path("in/fake.shp") + ": cannot be opened: not a shapefile",
                "topology任务执行成功!"},
            false},
        {"setting that does not read", "job.xml",
            job(topology(roads, "<TopoProcessType>abc</TopoProcessType>")), none, 0,
            {"设置无法读取：任务 16（topology） 的 ParaIn/Parameter/TopoProcessType 为 \"abc\"，不是整数，使用默认值 63",
                "topology任务执行成功!"},
            false},
        {"misspelled setting", "job.xml", job(topology(roads, "<TopoProcesType>319</TopoProcesType>")), none, 0,
            {"未知设置：任务 16（topology） 的 ParaIn/Parameter/TopoProcesType 未被读取"}, false},
        {"no export location", "job.xml", job(topology(roads, "", "")), none, 1,
            {"topology任务执行失败!", "失败原因：任务 16（topology）：ParaIn/Parameter/ExportTopoConnectionString: 未给出拓扑的导出位置"}, true},
        {"export that cannot be written", "job.xml", job(topology(roads + landuse, "", "out/blocker/topo")),
            [this] { writeFile(path("out/blocker"), "a file where a folder is needed"); }, 1,
            {"topology任务执行失败!", "失败原因：任务 16（topology）：topology export to " + path("out/blocker/topo.shp")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Log lines are appended, so without this a case could pass on lines an earlier case had
        // left.
        std::remove(path(TaskRunner::kBatchLogFileName).c_str());
        std::filesystem::remove(path("in/fake.shp"));
        // The blocker is an ordinary file made by the last case's setup. Removing it, like the
        // fake shapefile, does nothing when it is not there.
        std::filesystem::remove(path("out/blocker"));
        setenv(TaskRunner::kMissionKeyVariable, path("keys/good").c_str(), 1);
        if (c.text != "-")
            writeFile(path(c.file), c.text);
        c.setup();
        // Taken after the setup step, which may itself put a file into in/ or out/. Results of
        // earlier successful cases may still lie in out/; they are in the snapshot too and do not
        // disturb the comparison. The mission file and the log lie outside both folders.
        const Files inputs = snapshot("in");
        const Files outputs = snapshot("out");

        const Outcome outcome = runCommand({path(c.file)});
        EXPECT_EQ(outcome.status, c.status);
        const std::string logged = log();
        for (const std::string& part : c.logged) {
            EXPECT_NE(logged.find(part), std::string::npos) << part << "\nlog:\n" << logged;
            // A failed run shows its failure lines after the summary too.
            if (c.status != 0 && part.find("成功") == std::string::npos) {
                EXPECT_NE(outcome.out.find(part), std::string::npos) << part << "\nout:\n" << outcome.out;
            }
        }
        // SHAPE_RESTORE_SHX is the GDAL option its driver suggests when a .shp has no .shx beside
        // it, as with the fake shapefile here. That advice would mislead a user whose file is no
        // shapefile at all.
        EXPECT_EQ(logged.find("SHAPE_RESTORE_SHX"), std::string::npos) << logged;
        // No case has a setting nobody reads: a mission that failed before
        // reading its settings does not call them unknown.
        EXPECT_EQ(logged.find("未知设置") != std::string::npos, std::string(c.what) == "misspelled setting") << logged;
        // Warnings about settings go to standard error too; nothing else does.
        const bool settingCase = std::string(c.what) == "misspelled setting"
            || std::string(c.what) == "setting that does not read";
        if (settingCase)
            EXPECT_NE(outcome.err.find(c.logged[0]), std::string::npos) << outcome.err;
        else
            EXPECT_EQ(outcome.err, "");
        // Successful cases are left out, since they are meant to write their topology under out/.
        if (c.failed) {
            EXPECT_EQ(snapshot("in"), inputs);
            EXPECT_EQ(snapshot("out"), outputs);
        }
    }
}

TEST_F(BadInputTest, ConsolePrintsTheFailureLinesOnceAndEncipherRefusesMalformedXml)
{
    // The log lines go to standard output as they come; the summary's
    // stream does not repeat them.
    writeFile(path("job.xml"), job("<Mission id=\"9999\" note=\"x\"/>"));
    // Capturing has to begin before the run and the stdio buffer has to be flushed before the text
    // is fetched, or lines still held in the buffer would be missing.
    testing::internal::CaptureStdout();
    const Outcome console = runCommand({path("job.xml"), "--console"});
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.status, 1);
    // The searched text spans the line break, so it also requires the cause to follow directly on
    // the line that reports the failure.
    EXPECT_EQ(occurrences(printed, "x任务执行失败!\n失败原因：任务 9999（x）：任务编号 9999: 未知"), 1u) << printed;
    EXPECT_EQ(occurrences(console.out, "失败原因"), 0u) << console.out;
    // With --console the lines go to the terminal instead of the log, so no log file may appear.
    EXPECT_FALSE(exists(path(TaskRunner::kBatchLogFileName)));

    writeFile(path("broken.xml"), "<CartoJobFile>\n<Mission id=\"16\">\n</CartoJobFile>");
    const Outcome refused = runCommand({"--encipher", path("broken.xml"), path("broken.mlib")});
    EXPECT_EQ(refused.status, TaskRunner::kExitNotRun);
    EXPECT_NE(refused.err.find("not well-formed XML (第3行："), std::string::npos) << refused.err;
    // Refusal has to come before the target is created: no enciphered file may be left behind.
    EXPECT_FALSE(exists(path("broken.mlib")));
}

} // namespace
} // namespace MissionTest
