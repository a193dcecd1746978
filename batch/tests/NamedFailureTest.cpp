// Every failure of the batch road is named: a run through the taskrunner
// command whose mission loses a pair, a record, a value or its log says so in
// the exit status and in a log line, and leaves the good outputs as they were.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <StoreTools/StagedOutput.h>

#include "CommandRunSupport.h"

#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/wait.h>

namespace MissionTest {
namespace {

using CommandRun::Outcome;
using CommandRun::runCommand;
using Files = std::map<std::string, std::string>;

const char* g_killStep = "";

void killAtStep(const char* step)
{
    if (std::strncmp(step, g_killStep, std::strlen(g_killStep)) == 0)
        ::raise(SIGKILL);
}

// The 32-bit big-endian number at the offset of the bytes.
uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
        | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

class NamedFailureTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        std::filesystem::create_directories(path("out"));
        makeLayer("in/lines.shp", "lines",
            {{0, 0, "a", "", 0, {{50, 1}, {100, 0}}}, {0, 10, "b", "", 0, {{50, 11}, {100, 10}}},
                {0, 20, "c", "", 0, {{50, 21}, {100, 20}}}});
        makeLayer("in/squares.shp", "squares", {{0, 0, "big", "", 100}, {200, 0, "tiny", "", 0.5}});
    }

    void TearDown() override
    {
        unsetenv("VEL_LOCK_WAIT_SECONDS");
        MissionFixture::TearDown();
    }

    Files snapshot(const std::string& folder) const
    {
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path(folder))) {
            if (entry.is_regular_file() && entry.path().filename().string().rfind(".vellock_", 0) != 0)
                files[entry.path().string()] = readFile(entry.path().string());
        }
        return files;
    }

    // Writes the 4 bytes of value over the content of the shapefile
    // record, at offset bytes into the record's content.
    void forgeRecord(const std::string& shp, int record, size_t offset, const void* value, size_t size)
    {
        const std::string shx = readFile(path(shp.substr(0, shp.size() - 4) + ".shx"));
        const size_t content = size_t(bigEndian(shx, 100 + 8 * size_t(record))) * 2 + 8;
        std::fstream file(path(shp), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(content + offset));
        file.write(static_cast<const char*>(value), static_cast<std::streamsize>(size));
    }

    static std::string job(const std::string& missions) { return "<CartoJobFile>" + missions + "</CartoJobFile>"; }

    static std::string simplify(int id, const std::string& in, const std::string& out,
        const std::string& settings = "<Method>3</Method><SOV>1</SOV>")
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"simplify\"><ParaIn>" + in + settings
            + "</ParaIn><ParaOut>" + out + "</ParaOut></Mission>";
    }

    static std::string topology(const std::string& layers)
    {
        return "<Mission id=\"16\" note=\"topology\"><ParaIn><Layers>" + layers
            + "</Layers><Parameter><ExportTopoConnectionString>out/topo</ExportTopoConnectionString>"
              "</Parameter></ParaIn></Mission>";
    }

    static std::string filePath(const std::string& text) { return "<FilePath>" + text + "</FilePath>"; }
};

TEST_F(NamedFailureTest, EachLossIsLoggedAndNoGoodOutputIsReplaced)
{
    const std::string lines = filePath("in/lines.shp");
    const std::string squares = filePath("in/squares.shp");
    const auto none = [] {};
    struct Case {
        const char* what;
        std::string missions;
        std::function<void()> setup;
        int status;
        std::vector<std::string> logged;  // parts of the log, each required
        std::vector<std::string> absent;  // files that must not be there
        bool keepsOutputs;                // out/ stays as it was
        std::string err = "";             // a part of standard error
    };
    const std::vector<Case> cases = {
        {"1: the second pair's output cannot be written",
            job(simplify(6, lines + lines, filePath("out/a.shp") + filePath("out/blocker/b.shp"))),
            [this] { writeFile(path("out/blocker"), "a file where a folder is needed"); }, 0,
            {"simplify任务执行成功!", "失败原因：任务 6（simplify）：第 2 对（输入 in/lines.shp，输出 out/blocker/b.shp）未写成：",
                "失败原因：任务 6（simplify）：2 对输入输出中 1 对未写成，1 对已写成"},
            {}, false},
        {"2: a damaged record in a simplification",
            job(simplify(6, lines, filePath("out/a.shp"))),
            [this] {
                const int32_t parts = 0x7fffffff;
                forgeRecord("in/lines.shp", 1, 36, &parts, 4);
            },
            0, {"说明：shapefile " + path("in/lines.shp") + ": record FID 1 is not read: its shape record is damaged"},
            {}, false},
        {"2: a damaged record fails the topology build",
            job(topology(lines)),
            [this] {
                const int32_t points = 0x7fffffff;
                forgeRecord("in/lines.shp", 2, 40, &points, 4);
            },
            1, {"topology任务执行失败!", "说明：shapefile " + path("in/lines.shp") + ": record FID 2 is not read"},
            {"out/topo_arc_vel.shp"}, true},
        {"3: a coordinate that is no number",
            job(topology(lines)),
            [this] {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                forgeRecord("in/lines.shp", 0, 44 + 4 + 8, &nan, 8);
            },
            1, {"record FID 0 is not read: vertex 0 has a coordinate that is not a finite number"},
            {"out/topo_arc_vel.shp"}, true},
        {"4: a code page nobody knows",
            job(simplify(6, lines, filePath("out/a.shp"))),
            [this] { writeFile(path("in/lines.cpg"), "FOO-9999\n"); }, 1,
            {"simplify任务执行失败!", "names \"FOO-9999\", a code page this system does not know"},
            {"out/a.shp"}, true},
        {"6: a network share",
            job(simplify(6, lines, filePath("\\\\server\\share\\x.shp"))), none, 1,
            {"失败原因：任务 6（simplify）：路径: \"\\\\server\\share\\x.shp\" 是网络共享路径"}, {"out/x.shp"}, true},
        {"9: an empty path to delete",
            job("<Mission id=\"32\" note=\"delete\"><ParaIn><FilePath></FilePath></ParaIn></Mission>"), none, 1,
            {"delete任务执行失败!", "失败原因：任务 32（delete）：FilePath 为空，未指明要删除的数据"}, {}, true},
        {"10: no output layer",
            job("<Mission id=\"6\" note=\"simplify\"><ParaIn>" + lines + "<Method>3</Method></ParaIn></Mission>"),
            none, 1, {"失败原因：任务 6（simplify）：第 1 对（输入 in/lines.shp，输出 （无））未写成：ParaOut 中没有与之成对的输出图层"}, {},
            true},
        {"11: a method too large for any", job(simplify(6, lines, filePath("out/a.shp"), "<Method>99999999999</Method>")),
            none, 1, {"失败原因：任务 6（simplify）：ParaIn/Method 99999999999: 超出范围"}, {"out/a.shp"}, true},
        {"11: a negative SOV", job(simplify(6, lines, filePath("out/a.shp"), "<Method>3</Method><SOV>-5</SOV>")),
            none, 1, {"失败原因：任务 6（simplify）：ParaIn/SOV -5: 超出范围，应不小于 0"}, {"out/a.shp"}, true},
        {"11: a misspelled setting", job(simplify(6, lines, filePath("out/a.shp"), "<Methd>3</Methd>")), none, 0,
            {"未知设置：任务 6（simplify） 的 ParaIn/Methd 未被读取"}, {}, false, "ParaIn/Methd 未被读取"},
        {"12: a polygon whose simplification gives nothing",
            job(simplify(7, squares, filePath("out/a.shp"), "<Method>3</Method><SOV>5</SOV>")), none, 0,
            {"说明：line simplification: 1 features left out, their simplification gave nothing: FID 1"}, {}, false},
        {"13: a database layer as the output", job(simplify(6, lines, filePath("out/x.sqlite;simple"))), none, 0,
            {"simplify任务执行成功!"}, {"out/x.sqlite;simple"}, false},
        {"13: a layer of a store that holds none", job(simplify(6, lines, filePath("out/x.shp;simple"))), none, 1,
            {"\";\" 只能把数据库（.sqlite 或 .gpkg）与其中的图层分开，out/x.shp 不是数据库"},
            {"out/x.shp;simple", "out/x.shp"}, true},
    };
    const std::string pristine = readFile(path("in/lines.shp"));
    const std::string pristineIndex = readFile(path("in/lines.shx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directories(path("out"));
        // A good output of an earlier run, which no failure may replace.
        writeFile(path("out/a.shp"), "earlier");
        std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
        std::filesystem::remove(path("in/lines.cpg"));
        std::ofstream(path("in/lines.shp"), std::ios::binary) << pristine;
        std::ofstream(path("in/lines.shx"), std::ios::binary) << pristineIndex;
        if (std::find(c.absent.begin(), c.absent.end(), "out/a.shp") != c.absent.end()) {
            std::filesystem::remove(path("out/a.shp"));
        }
        c.setup();
        writeFile(path("job.xml"), c.missions);
        const Files before = snapshot("out");

        const Outcome outcome = runCommand({path("job.xml")});
        EXPECT_EQ(outcome.status, c.status) << outcome.out;
        const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
        for (const std::string& part : c.logged)
            EXPECT_NE(log.find(part), std::string::npos) << part << "\nlog:\n" << log;
        for (const std::string& file : c.absent)
            EXPECT_FALSE(exists(path(file))) << file;
        EXPECT_FALSE(exists("/server")) << "a share became a folder";
        if (c.keepsOutputs) {
            EXPECT_EQ(snapshot("out"), before);
        }
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        }
    }
}

TEST_F(NamedFailureTest, OutputsThatDidGetWrittenAreReadable)
{
    writeFile(path("out/blocker"), "a file where a folder is needed");
    writeFile(path("job.xml"),
        job(simplify(6, filePath("in/lines.shp") + filePath("in/lines.shp"),
                filePath("out/a.shp") + filePath("out/blocker/b.shp"))
            + simplify(6, filePath("in/lines.shp"), filePath("out/x.sqlite;simple"))));
    EXPECT_EQ(runCommand({path("job.xml")}).status, 0);
    EXPECT_EQ(features(path("out/a.shp")).size(), 3u);
    EXPECT_EQ(features(path("out/x.sqlite") + ";simple").size(), 3u);
}

TEST_F(NamedFailureTest, ALockedDatabaseIsWaitedForAndARefusalSaysWhy)
{
    makeLayer("out/db.gpkg", "other", {{0, 0, "x"}});
    const std::string mission = job(simplify(6, filePath("in/lines.shp"), filePath("out/db.gpkg;simple")));
    writeFile(path("job.xml"), mission);
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "waited for" : "refused");
        setenv("VEL_LOCK_WAIT_SECONDS", waited ? "20" : "0", 1);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Another process writes the database for a while.
            sqlite3* db = nullptr;
            if (sqlite3_open(path("out/db.gpkg").c_str(), &db) != SQLITE_OK
                || sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE busy (x)", nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(2);
            (void)!::write(ready[1], "x", 1);
            ::usleep(waited ? 1500000 : 3000000);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
        const Outcome outcome = runCommand({path("job.xml")});
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
        EXPECT_EQ(outcome.status, waited ? 0 : 1) << log;
        if (!waited) {
            EXPECT_NE(log.find("locked by another process"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(features(path("out/db.gpkg") + ";simple").size(), 3u);
}

TEST_F(NamedFailureTest, ALogThatTakesNoLineSendsItToStandardErrorAndFailsTheRun)
{
    std::filesystem::create_directory(path(TaskRunner::kBatchLogFileName));
    writeFile(path("job.xml"), job(simplify(6, filePath("in/lines.shp"), filePath("out/a.shp"))));
    const Outcome outcome = runCommand({path("job.xml")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("simplify任务执行成功!"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("the batch log could not be written (" + std::string(TaskRunner::kBatchLogFileName)),
        std::string::npos)
        << outcome.err;
    // The mission itself ran: its output is there.
    EXPECT_EQ(features(path("out/a.shp")).size(), 3u);
}

TEST_F(NamedFailureTest, RunsFromOneFolderAtOnceKeepEachMissionsLinesTogether)
{
    std::string missions;
    for (int i = 0; i < 20; ++i)
        missions += "<Mission id=\"32\" note=\"delete" + std::to_string(i) + "\"><ParaIn><FilePath>gone"
            + std::to_string(i) + "</FilePath></ParaIn></Mission>";
    writeFile(path("job.xml"), job(missions));
    std::vector<pid_t> children;
    for (int k = 0; k < 4; ++k) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(runCommand({path("job.xml")}).status);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Each outcome line is followed by its own note.
    std::istringstream log(readFile(path(TaskRunner::kBatchLogFileName)));
    std::string line;
    std::string mission;
    int blocks = 0;
    while (std::getline(log, line)) {
        const size_t at = line.find("任务执行成功!");
        if (at != std::string::npos) {
            mission = line.substr(std::strlen("delete"), at - std::strlen("delete"));
            continue;
        }
        if (line.rfind("无需删除：", 0) == 0) {
            EXPECT_NE(line.find("/gone" + mission + ".shp"), std::string::npos) << line;
            ++blocks;
            mission.clear();
        }
    }
    EXPECT_EQ(blocks, 80);
}

TEST_F(NamedFailureTest, DeleteFinishesAKilledReplacementFirst)
{
    const std::string write = job(simplify(6, filePath("in/lines.shp"), filePath("out/a.shp")));
    writeFile(path("job.xml"), write);
    ASSERT_EQ(runCommand({path("job.xml")}).status, 0);
    // A second run is killed while it moves its output in.
    const pid_t child = ::fork();
    if (child == 0) {
        g_killStep = "move ";
        Vel::StoreTools::StagedOutput::setStepHook(&killAtStep);
        runCommand({path("job.xml")});
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
    writeFile(path("delete.xml"),
        job("<Mission id=\"32\" note=\"delete\"><ParaIn><FilePath>out/a.shp</FilePath></ParaIn></Mission>"));
    std::filesystem::remove(path(TaskRunner::kBatchLogFileName));
    const Outcome deleted = runCommand({path("delete.xml")});
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    EXPECT_EQ(deleted.status, 0) << log;
    EXPECT_NE(log.find("说明："), std::string::npos) << log;
    EXPECT_EQ(log.find("无需删除"), std::string::npos) << log;
    // Nothing of the set, nor of the killed run, is left to come back.
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        EXPECT_EQ(entry.path().filename().string().rfind(".vellock_", 0), 0u) << entry.path();
    ASSERT_EQ(runCommand({path("delete.xml")}).status, 0);
    EXPECT_NE(readFile(path(TaskRunner::kBatchLogFileName)).find("无需删除"), std::string::npos);
}

} // namespace
} // namespace MissionTest
