// Missions 32 (delete stores) and 40 (rename stores).

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

namespace MissionTest {
namespace {

// The step hook of a child process: kills it once it reaches the n-th file
// move of a commit (a file set aside, moved in, or removed).
int g_storeMissionKillAt = 0;
int g_storeMissionMoves = 0;

void killAtFileMove(const char* step)
{
    for (const char* kind : {"aside ", "move ", "delete "}) {
        if (std::strncmp(step, kind, std::strlen(kind)) == 0 && ++g_storeMissionMoves == g_storeMissionKillAt)
            ::kill(::getpid(), SIGKILL);
    }
}

// A shapefile set of plain files whose texts name their set and member.
class StoreMissionsTest : public MissionFixture {
protected:
    void makeSet(const std::string& stem, const std::string& content,
        const std::vector<std::string>& extensions = {".shp", ".shx", ".dbf", ".cpg"})
    {
        for (const std::string& extension : extensions)
            writeFile(stem + extension, content + extension);
    }

    static std::string set(const std::string& stem) { return readFile(stem + ".shp"); }

    static std::vector<std::string> layers(const std::string& database, const std::vector<std::string>& names)
    {
        std::vector<std::string> present;
        for (const std::string& name : names) {
            DataStore* store = openStore(database + ";" + name);
            if (store != nullptr)
                present.push_back(name);
            TaskRunner::releaseDataStore(store);
        }
        return present;
    }
};

TEST_F(StoreMissionsTest, DeleteRunsOverTheLoopIndexes)
{
    for (const char* stem : {"roads", "roads1", "roads2", "roads3", "roads4", "roads5", "rivers"})
        makeSet(path(stem), stem);
    EXPECT_TRUE(run("<Mission id=\"32\"><MissionWhileNum>3</MissionWhileNum>"
                    "<MissionWhileStartIndex>2</MissionWhileStartIndex>"
                    "<ParaIn><FilePath>roads.shp</FilePath></ParaIn></Mission>",
        dir_));
    for (const char* stem : {"roads2", "roads3", "roads4"}) {
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            EXPECT_FALSE(exists(path(stem) + extension)) << stem << extension;
    }
    for (const char* stem : {"roads", "roads1", "roads5", "rivers"})
        EXPECT_TRUE(exists(path(stem) + ".shp")) << stem;

    // Without a loop the names are taken as written; a missing store is no
    // error, and the settings of Mission itself are no stores.
    EXPECT_TRUE(run("<Mission id=\"32\"><FilePath>roads</FilePath><FilePath>missing</FilePath></Mission>", dir_));
    EXPECT_FALSE(exists(path("roads.shp")));
    EXPECT_TRUE(exists(path("rivers.shp")));

    // A store that is there and cannot be deleted (a folder in place of the
    // ".shp" file) is a failure, not a success.
    std::filesystem::create_directories(path("stuck.shp/inside"));
    EXPECT_FALSE(run("<Mission id=\"32\"><ParaIn><FilePath>stuck</FilePath><FilePath>rivers</FilePath></ParaIn>"
                     "</Mission>",
        dir_));
    EXPECT_FALSE(exists(path("rivers.shp")));
}

TEST_F(StoreMissionsTest, DeleteAndRenameLayersOfADatabase)
{
    for (const char* layer : {"Roads", "roads0", "roads1"})
        makeLayer("data.sqlite", layer, {{1, 1, "a"}});
    makeLayer("data.sqlite", "rivers", {{1, 1, "r"}});
    const std::string database = path("data.sqlite");
    EXPECT_TRUE(run("<Mission id=\"32\"><MissionWhileNum>2</MissionWhileNum>"
                    "<ParaIn><FilePath>roads</FilePath></ParaIn></Mission>",
        database));
    EXPECT_EQ(layers(database, {"Roads", "roads0", "roads1", "rivers"}), (std::vector<std::string>{"Roads", "rivers"}));

    // A ".shp" ending is dropped from layer names, their case is kept.
    EXPECT_TRUE(run("<Mission id=\"40\"><Name from=\"Roads.SHP\" to=\"NewRoads\"/></Mission>", database));
    EXPECT_EQ(layers(database, {"Roads", "NewRoads", "rivers"}), (std::vector<std::string>{"NewRoads", "rivers"}));
    // A rename over an existing layer replaces it.
    EXPECT_TRUE(run("<Mission id=\"40\"><Name a=\"rivers\" b=\"NewRoads\"/></Mission>", database));
    EXPECT_EQ(layers(database, {"NewRoads", "rivers"}), std::vector<std::string>{"NewRoads"});
    EXPECT_EQ(features(database + ";NewRoads"), std::vector<std::string>{"r"});
    // A missing layer fails the mission, also when a later rename succeeds.
    EXPECT_FALSE(run("<Mission id=\"40\"><Name a=\"nothing\" b=\"other\"/><Name a=\"NewRoads\" b=\"roads\"/>"
                     "</Mission>",
        database));
    EXPECT_NE(StoreCore::LastError::text().find("改名图层 nothing → other: 数据库 " + database + " 中没有此图层"),
        std::string::npos)
        << StoreCore::LastError::text();
    EXPECT_EQ(layers(database, {"NewRoads", "roads"}), std::vector<std::string>{"roads"});
}

TEST_F(StoreMissionsTest, RenameMovesSetsAndRetriesReplacingTheTarget)
{
    makeSet(path("roads"), "roads");
    makeSet(path("NewRoads"), "old", {".shp", ".dbf", ".prj"});
    // The first try keeps the existing NewRoads set; the retry replaces it,
    // sidecars the source lacks included. The source is found ignoring the
    // case of its name, the target keeps the case it is given.
    EXPECT_TRUE(run("<Mission id=\"40\"><Name from=\"Roads\" to=\"NewRoads.shp\"/></Mission>", dir_));
    EXPECT_FALSE(exists(path("roads.shp")));
    EXPECT_EQ(set(path("NewRoads")), "roads.shp");
    EXPECT_EQ(readFile(path("NewRoads.cpg")), "roads.cpg");
    EXPECT_FALSE(exists(path("NewRoads.prj")));
    EXPECT_FALSE(exists(path("newroads.shp")));

    // Groups nest; a one-name entry moves the store its child names.
    std::filesystem::create_directory(path("sub"));
    makeSet(path("sub/a"), "a");
    makeSet(path("b"), "b");
    EXPECT_TRUE(run("<Mission id=\"40\"><Group><Group><Name x=\"b\" y=\"c\"/></Group>"
                    "<Name to=\"d\"><FilePath>sub/a.shp</FilePath></Name></Group></Mission>",
        dir_));
    EXPECT_EQ(set(path("c")), "b.shp");
    EXPECT_EQ(set(path("d")), "a.shp");
    EXPECT_FALSE(exists(path("sub/a.shp")));

    // Without a base nothing is renamed.
    EXPECT_TRUE(run("<Mission id=\"40\"><Name x=\"" + path("c") + "\" y=\"" + path("e") + "\"/></Mission>", ""));
    EXPECT_TRUE(exists(path("c.shp")));
}

TEST_F(StoreMissionsTest, SwappedNamesKeepBothSetsAndFailuresTellWhy)
{
    makeSet(path("roads"), "roads");
    makeSet(path("landuse"), "landuse");
    EXPECT_TRUE(run("<Mission id=\"40\"><Name from=\"roads\" to=\"landuse\"/><Name from=\"landuse\" to=\"roads\"/>"
                    "</Mission>",
        dir_));
    EXPECT_EQ(set(path("roads")), "landuse.shp");
    EXPECT_EQ(set(path("landuse")), "roads.shp");
    EXPECT_EQ(readFile(path("landuse.dbf")), "roads.dbf");

    struct Case {
        std::string names;
        std::string reason;
    };
    const Case cases[] = {
        {"<Name from=\"nosuch\" to=\"x\"/>", "改名 " + path("nosuch.shp") + " → " + path("x.shp") + ": 源图层不存在"},
        {"<Name from=\"roads\" to=\"newdir/roads\"/>", "目标文件夹 " + path("newdir") + " 不存在"},
        {"<Name from=\"roads\" to=\"roads\"/>", "源与目标是同一图层"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(run("<Mission id=\"40\">" + c.names + "</Mission>", dir_)) << c.names;
        EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos) << StoreCore::LastError::text();
    }
    EXPECT_EQ(set(path("roads")), "landuse.shp");
    EXPECT_EQ(set(path("landuse")), "roads.shp");
}

TEST_F(StoreMissionsTest, FailedRetryRestoresTheSetItWasToReplace)
{
    // A member that cannot cross file systems (a folder where a file should
    // be) makes the replacing move fail after the ".shp" file went over.
    char pattern[] = "/dev/shm/vel-rename-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no second file system";
    const std::string other = pattern;
    struct stat a {}, b {};
    stat(other.c_str(), &a);
    stat(dir_.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        std::filesystem::remove_all(other);
        GTEST_SKIP() << "no second file system";
    }
    makeSet(other + "/x", "new", {".shp", ".shx"});
    ASSERT_EQ(mkdir((other + "/x.dbf").c_str(), 0700), 0);
    makeSet(path("y"), "old", {".shp", ".dbf", ".cpg"});
    EXPECT_FALSE(run("<Mission id=\"40\"><Name a=\"" + other + "/x.shp\" b=\"y\"/></Mission>", dir_));
    for (const char* extension : {".shp", ".dbf", ".cpg"})
        EXPECT_EQ(readFile(path("y") + extension), std::string("old") + extension) << extension;
    EXPECT_EQ(readFile(other + "/x.shp"), "new.shp");
    std::filesystem::remove_all(other);
}

// A delete or a rename killed after any of its file moves: a fresh open of
// the folder, and the next run of the same mission, find the set whole
// under one name (deleted, renamed, or back under its old name) and no
// staging file left.
TEST_F(StoreMissionsTest, KilledDeleteOrRenameIsFinishedByTheNextOpenAndRun)
{
    const std::vector<std::string> members = {".shp", ".shx", ".dbf", ".prj", ".cpg"};
    struct Case {
        const char* name;
        std::string mission;
        bool renames;
    };
    const Case cases[] = {
        {"delete", "<Mission id=\"32\"><FilePath>roads.shp</FilePath></Mission>", false},
        {"rename", "<Mission id=\"40\"><Name from=\"roads\" to=\"streets\"/></Mission>", true},
    };
    auto wholeUnder = [&](const std::string& stem) {
        for (const std::string& member : members) {
            if (!exists(path(stem) + member) || readFile(path(stem) + member) != "roads" + member)
                return false;
        }
        return true;
    };
    auto noneUnder = [&](const std::string& stem) {
        for (const std::string& member : members) {
            if (exists(path(stem) + member))
                return false;
        }
        return true;
    };
    auto noStagingFile = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (StoreTools::StagedOutput::isStagingName(entry.path().filename().string()))
                return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        for (int kill = 1;; ++kill) {
            SCOPED_TRACE(std::string(c.name) + ", killed at file move " + std::to_string(kill));
            for (const char* stem : {"roads", "streets"}) {
                for (const std::string& member : members)
                    std::filesystem::remove(path(stem) + member);
            }
            makeSet(path("roads"), "roads", members);
            const pid_t child = ::fork();
            if (child == 0) {
                g_storeMissionKillAt = kill;
                g_storeMissionMoves = 0;
                StoreTools::StagedOutput::setStepHook(&killAtFileMove);
                ::_exit(run(c.mission, dir_) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (!WIFSIGNALED(status)) {
                // Past the last move: the run ended on its own.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                EXPECT_GT(kill, 5);
                break;
            }
            // A reader of either name first.
            DataStore* store = openStore(path(c.renames ? "streets.shp" : "roads.shp"));
            TaskRunner::releaseDataStore(store);
            const bool renamed = wholeUnder("streets") && noneUnder("roads");
            const bool old = wholeUnder("roads") && noneUnder("streets");
            const bool deleted = noneUnder("roads") && noneUnder("streets");
            EXPECT_TRUE(c.renames ? renamed || old : deleted || old);
            EXPECT_TRUE(noStagingFile());
            // The next run ends the job.
            EXPECT_TRUE(run(c.mission, dir_)) << StoreCore::LastError::text();
            EXPECT_TRUE(c.renames ? wholeUnder("streets") && noneUnder("roads") : noneUnder("roads"));
            EXPECT_TRUE(noStagingFile());
        }
    }
}

// A misspelled child of the mission, or of a group of renames, is told as an
// unknown setting, as every mission tells one in its settings.
TEST_F(StoreMissionsTest, MisspelledChildrenAreToldAsUnknownSettings)
{
    struct Case {
        std::string mission;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {"<Mission id=\"32\"><MissionWhileNumm>3</MissionWhileNumm><FilePath>gone</FilePath></Mission>",
            {"任务 32 的 Mission/MissionWhileNumm 未被读取"}},
        {"<Mission id=\"40\"><Nmae from=\"kept\" to=\"moved\"/><Group><Nmae from=\"kept\" to=\"moved\"/>"
         "<Name from=\"a\" to=\"b\"/></Group></Mission>",
            {"任务 40 的 Mission/Nmae 未被读取", "任务 40 的 Group/Nmae 未被读取"}},
    };
    makeSet(path("gone"), "gone");
    makeSet(path("a"), "a");
    for (const Case& c : cases) {
        makeSet(path("kept"), "kept");
        EXPECT_EQ(runMissions(c.mission), 0) << readFile(path("command.out"));
        const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
        for (const std::string& line : c.unknown)
            EXPECT_NE(log.find("未知设置：" + line), std::string::npos) << line << "\n" << log;
        // Only the misspelled ones.
        EXPECT_EQ(log.find("Mission/FilePath"), std::string::npos) << log;
        EXPECT_EQ(log.find("/Name "), std::string::npos) << log;
        EXPECT_EQ(log.find("/Group "), std::string::npos) << log;
        EXPECT_TRUE(exists(path("kept.shp")));
        EXPECT_FALSE(exists(path("moved.shp")));
    }
    EXPECT_FALSE(exists(path("gone.shp")));
    EXPECT_EQ(set(path("b")), "a.shp");
}

} // namespace
} // namespace MissionTest
