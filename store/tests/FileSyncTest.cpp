// Syncing written files and folders to the disk: what cannot be synced is
// told with its path and cause.

#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Vel::StoreCore::FileSync;
using Vel::StoreCore::LastError;

TEST(FileSyncTest, SyncsFilesAndFoldersAndTellsWhatCannotBeSynced)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "filesync-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/written";
    std::ofstream(file) << "bytes";
    struct Case {
        bool folder;
        std::string path;
        const char* cause;  // null: the sync succeeds
    };
    const Case cases[] = {
        {false, file, nullptr},
        {true, folder, nullptr},
        {false, folder + "/missing", "No such file or directory"},
        {true, file, "Not a directory"},
    };
    for (const Case& c : cases) {
        LastError::clear();
        const bool synced = c.folder ? FileSync::syncFolder(c.path) : FileSync::syncFile(c.path);
        EXPECT_EQ(synced, c.cause == nullptr) << c.path;
        if (c.cause != nullptr) {
            EXPECT_NE(LastError::text().find(c.path), std::string::npos) << LastError::text();
            EXPECT_NE(LastError::text().find(c.cause), std::string::npos) << LastError::text();
        }
    }
    std::filesystem::remove_all(folder);
}

// The members of a staged set are named by the set's temporary path without
// its extension: the set's own files and its writer's temporary names are
// flushed ahead, a neighbour whose name merely shares the start is not, and
// a prefix ended no longer names anything.
TEST(FileSyncTest, FlushesAheadTheFilesThatStartWithAStagedPrefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "filesync-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    const std::string prefix = folder + "/velstage_1_0_roads";
    FileSync::flushAhead(prefix);
    FileSync::flushAhead(folder + "/velstage_1_0_roads_old");
    struct Case {
        std::string path;
        bool flushed;
    };
    const Case cases[] = {
        {prefix + ".shp", true},
        {prefix + ".new1_0.dbf", true},
        {folder + "/./velstage_1_0_roads.shx", true},
        {folder + "/velstage_1_0_road.shp", false},
        {folder + "/roads.shp", false},
        {folder + "/velstage_1_0_roads_old.dbf", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSync::isFlushedAhead(c.path), c.flushed) << c.path;
    FileSync::endFlushAhead(prefix);
    EXPECT_FALSE(FileSync::isFlushedAhead(prefix + ".shp"));
    EXPECT_TRUE(FileSync::isFlushedAhead(folder + "/velstage_1_0_roads_old.dbf"));
    FileSync::endFlushAhead(folder + "/velstage_1_0_roads_old");
    EXPECT_FALSE(FileSync::isFlushedAhead(folder + "/velstage_1_0_roads_old.dbf"));
    std::filesystem::remove_all(folder);
}

// A flush started ahead that fails is kept for the file, so that its sync
// still fails when the failure was told to the early flush only; one that
// succeeds leaves nothing behind. A pipe cannot be flushed (ESPIPE).
TEST(FileSyncTest, AFailedFlushAheadIsToldToTheFilesLaterSync)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "filesync-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string file = pattern + "/written";
    std::ofstream(file) << "bytes";
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    FileSync::startFlush(descriptor);
    FileSync::startFlush(pipe[0]);
    // The flushes run on threads of their own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FileSync::flushFailed(pipe[0]) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(FileSync::flushFailed(pipe[0]));
    EXPECT_FALSE(FileSync::flushFailed(descriptor));
    EXPECT_TRUE(FileSync::syncFile(file));
    ::close(pipe[0]);
    ::close(pipe[1]);
    ::close(descriptor);
    std::filesystem::remove_all(pattern);
}

// The threads of flushes still under way are joined as the process exits:
// none may still be running while the exit handlers set up before the first
// flush run (a leak checker stops every thread there). The child process
// sets up a handler that exits with its thread count, starts a flush of a
// few tens of megabytes and exits at once. A joined thread may still be
// counted for a moment while the kernel takes it down, so the handler
// gives the count a few milliseconds to fall; a flush left running takes
// far longer than that.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0)
            return std::atoi(line.c_str() + 8);
    }
    return 0;
}

void exitWithThreadCount()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    int threads = threadCount();
    while (threads > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        threads = threadCount();
    }
    std::_Exit(threads);
}

TEST(FileSyncTest, FlushesUnderWayEndBeforeTheEarlierExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string pattern = (std::filesystem::temp_directory_path() / "filesync-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string file = pattern + "/written";
    EXPECT_EXIT(
        {
            std::atexit(exitWithThreadCount);
            std::ofstream(file) << std::string(32 << 20, 'x');
            const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            // The open descriptor keeps the file while the child's folder
            // goes: the child never returns to remove it.
            std::filesystem::remove_all(pattern);
            FileSync::startFlush(descriptor);
            ::close(descriptor);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "");
    std::filesystem::remove_all(pattern);
}

} // namespace
