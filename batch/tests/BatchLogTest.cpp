/*
 * Sends lines to the batch log functions and compares the files or the captured standard output
 * with exactly what was sent. The fixture moves the whole process into a fresh temporary folder
 * before a test and back afterwards, because the log's place follows the working folder. Tests
 * check results through full paths built from folder_, which stay valid when a test changes folder
 * itself.
 */
#include <TaskRunner/BatchLog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vel::TaskRunner;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs each test in a private working folder of its own, since the batch log
// is named relative to the working folder.
class BatchLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previous_ = cwd;
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/batchlog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }

    void TearDown() override
    {
        // The process leaves the folder before it is deleted, so that the next test's getcwd has a
        // folder that exists.
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        std::filesystem::remove_all(folder_);
    }

    std::string previous_;
    std::string folder_;
};

} // namespace

TEST_F(BatchLogTest, AppendsOneUtf8LinePerCallAndNeverTruncates)
{
    const std::string logPath = folder_ + "/地图综合日志.txt";
    {
        std::ofstream earlier(logPath);
        earlier << "earlier run\n";
    }
    writeLogLine("道路简化任务执行成功!", false);
    writeLogLine("", false);
    writeLogLine("second", false);
    EXPECT_EQ(readFile(logPath), "earlier run\n道路简化任务执行成功!\n\nsecond\n");
}

TEST_F(BatchLogTest, ConsoleFlagPrintsInsteadOfWriting)
{
    testing::internal::CaptureStdout();
    writeLogLine("任务执行失败!", true);
    writeLogLine("", true);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "任务执行失败!\n\n");
    EXPECT_FALSE(exists(folder_ + "/地图综合日志.txt"));
}

TEST_F(BatchLogTest, EachWorkingFolderHasItsOwnLog)
{
    ASSERT_EQ(mkdir("other", 0777), 0);
    writeLogLine("first folder", false);
    // The log name is resolved at each call, so the next line goes to the new folder's log without
    // any reset.
    ASSERT_EQ(chdir("other"), 0);
    writeLogLine("second folder", false);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    EXPECT_EQ(readFile(folder_ + "/地图综合日志.txt"), "first folder\n");
    EXPECT_EQ(readFile(folder_ + "/other/地图综合日志.txt"), "second folder\n");
}

TEST_F(BatchLogTest, AppendLineToFileAcceptsBothSeparators)
{
    ASSERT_EQ(mkdir("reports", 0777), 0);
    appendLineToFile(folder_ + "/reports/r.txt", "one");
    // Backslashes are taken as folder separators on this platform too, in full and in relative
    // paths: all three calls reach the same file.
    appendLineToFile(folder_ + "\\reports\\r.txt", "two");
    appendLineToFile("reports\\r.txt", "three");
    EXPECT_EQ(readFile(folder_ + "/reports/r.txt"), "one\ntwo\nthree\n");

    // A target that cannot be opened drops the line quietly.
    appendLineToFile(folder_ + "/missing/r.txt", "lost");
    appendLineToFile("", "lost");
    EXPECT_FALSE(exists(folder_ + "/missing"));
}
