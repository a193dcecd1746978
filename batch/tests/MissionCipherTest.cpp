/*
 * Enciphers mission files and runs them through the same entry points as plain ones, comparing log
 * lines and recorded handler calls. The key is read from a file named by an environment variable,
 * so the fixture sets that variable and points TMPDIR at a private folder. Counting the entries of
 * that folder after a run shows whether a deciphered copy was left behind. Damaged files, wrong
 * keys and a missing key must all end before any handler is called.
 */
#include "RunFixture.h"

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionCipher.h>

#include <dirent.h>
#include <sys/stat.h>

using namespace Vel::TaskRunner;
using namespace RunTest;

namespace {

using Lines = std::vector<std::string>;

// 64 hex digits make 32 bytes. The newline at the end must be tolerated when the key file is read.
const char kKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
// As well formed as the first key, so a failure with it comes from the authentication and not from
// reading the key.
const char kOtherKey[] = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// Environment of one test: the key file and a private TMPDIR, so that the
// deciphered copies can be seen to go.
class MissionCipherTest : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        writeFile(path("key"), kKey);
        setenv(kMissionKeyVariable, path("key").c_str(), 1);
        ASSERT_EQ(mkdir(path("tmp").c_str(), 0700), 0);
        const char* tmp = getenv("TMPDIR");
        // Copied before setenv, which may invalidate the pointer that getenv returned. The flag
        // beside it tells a variable that was unset from one set to an empty value.
        if (tmp != nullptr)
            savedTmp_ = tmp;
        hadTmp_ = tmp != nullptr;
        setenv("TMPDIR", path("tmp").c_str(), 1);
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so it is put back for the tests that
        // follow.
        unsetenv(kMissionKeyVariable);
        if (hadTmp_)
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        RunFixture::TearDown();
    }

    size_t entriesInTmp() const
    {
        // The entries "." and ".." are left out, so an empty folder counts 0.
        size_t count = 0;
        DIR* dir = opendir(path("tmp").c_str());
        while (dirent* entry = readdir(dir))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != ".." ? 1 : 0;
        closedir(dir);
        return count;
    }

    std::string savedTmp_;
    bool hadTmp_ = false;
};

// Mission lines of the log: everything but the first line, which names the file.
Lines missionLines(Lines log)
{
    // Works on its own copy of the log; an empty log stays empty.
    if (!log.empty())
        log.erase(log.begin());
    return log;
}

TEST_F(MissionCipherTest, EncipheredFileRunsLikeThePlainOne)
{
    // The enciphered file goes into a subfolder so that its base folder differs from that of the
    // plain file.
    ASSERT_EQ(mkdir(path("data").c_str(), 0700), 0);
    writeFile(path("job.xml"),
        "<CartoJobFile><Mission id=\"4\" note=\"A\"/><Mission id=\"4\" note=\"B\" answer=\"false\"/></CartoJobFile>");
    ASSERT_TRUE(encipherMissionFile(path("job.xml"), path("data/job.mlib")));
    // The element name must not be readable in the enciphered bytes.
    EXPECT_EQ(readFile(path("data/job.mlib")).find("Mission"), std::string::npos);

    ASSERT_TRUE(FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), nullptr, false));
    Lines plain = logLines();
    // The plain run's lines are already copied, so log and calls can be emptied; what is compared
    // next comes from the second run alone.
    std::remove(path(kBatchLogFileName).c_str());
    calls().clear();
    ASSERT_TRUE(FunctionsProcessing::DoXMLFile(path("data/job.mlib").c_str(), nullptr, false));
    EXPECT_EQ(missionLines(logLines()), missionLines(plain));
    EXPECT_EQ(logLines().front(), path("data/job.mlib"));
    // Relative paths resolve against the enciphered file's own folder.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].base, path("data"));
    EXPECT_EQ(entriesInTmp(), 0u);

    // Here a single Mission is the root element, run through the entry point for one mission.
    writeFile(path("one.xml"), "<Mission id=\"4\" note=\"one\"/>");
    ASSERT_TRUE(encipherMissionFile(path("one.xml"), path("one.mlib")));
    EXPECT_TRUE(FunctionsProcessing::DoMissionNode(path("one.mlib").c_str(), nullptr, false));
    EXPECT_EQ(entriesInTmp(), 0u);
}

TEST_F(MissionCipherTest, WrongKeyOrDamagedFileFailsCleanly)
{
    writeFile(path("job.xml"), "<CartoJobFile><Mission id=\"4\" note=\"A\"/></CartoJobFile>");
    ASSERT_TRUE(encipherMissionFile(path("job.xml"), path("job.mlib")));
    std::string good = readFile(path("job.mlib"));

    writeFile(path("key"), kOtherKey);
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path("job.mlib").c_str(), nullptr, false));
    // The whole log is compared: the reason is its only line, with no mission line after it.
    EXPECT_EQ(logLines(),
        (Lines{"任务文件解密失败！" + path("job.mlib") + "：authentication failed: wrong key or damaged file"}));

    writeFile(path("key"), kKey);
    std::string damaged = good;
    // Flips one bit in the middle and keeps the length, so the content alone gives the damage
    // away.
    damaged[damaged.size() / 2] ^= 1;
    writeFile(path("job.mlib"), damaged);
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path("job.mlib").c_str(), nullptr, false));
    // Keeps only the first 20 bytes, a file cut short.
    writeFile(path("job.mlib"), good.substr(0, 20));
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path("job.mlib").c_str(), nullptr, false));

    unsetenv(kMissionKeyVariable);
    // The intact file is back and the key file still holds the right key, so the unset variable is
    // the only cause of the failures below.
    writeFile(path("job.mlib"), good);
    std::string error;
    EXPECT_FALSE(encipherMissionFile(path("job.xml"), path("other.mlib"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path("job.mlib").c_str(), nullptr, false));

    // Checked once at the end for all the failed runs above.
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(entriesInTmp(), 0u);
}

TEST_F(MissionCipherTest, KeysOfTheWrongSizeAreRefused)
{
    writeFile(path("job.xml"), "<CartoJobFile/>");
    // An empty key, one of 2 bytes, and one with the right 64 characters that starts with "zz",
    // which is not hex.
    for (const char* key : {"", "0011", "zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}) {
        writeFile(path("key"), key);
        EXPECT_FALSE(encipherMissionFile(path("job.xml"), path("job.mlib"))) << key;
    }
    // 32 raw bytes are a key as well; "k" is no hex digit, so this can't be taken for the hex
    // form.
    writeFile(path("key"), std::string(32, 'k'));
    EXPECT_TRUE(encipherMissionFile(path("job.xml"), path("job.mlib")));
}

} // namespace
