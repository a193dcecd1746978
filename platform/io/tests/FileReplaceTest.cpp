/*
 * Runs replaceFileText on real files in a fresh folder under /tmp, made before each test and
 * removed after it. The tests compare content, permission bits and the number of folder entries,
 * which shows whether a temporary file stayed behind.
 */
#include <IO/FileReplace.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/vel-filereplace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        // rmdir needs an empty folder. std::remove also deletes empty directories, such as the one
        // the failure test makes.
        if (DIR* dir = ::opendir(m_folder.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    std::remove((m_folder + "/" + entry->d_name).c_str());
            ::closedir(dir);
        }
        ::rmdir(m_folder.c_str());
    }
    std::string path(const char* name) const { return m_folder + "/" + name; }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Gives 0 when stat fails, which matches none of the modes expected below.
    static unsigned mode(const std::string& file)
    {
        struct stat info;
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // Skips names starting with a dot. A leftover temporary is still counted, since its name
    // begins with the target's own, as in "library.xml.tmp-".
    std::size_t entries() const
    {
        std::size_t count = 0;
        if (DIR* dir = ::opendir(m_folder.c_str())) {
            while (dirent* entry = ::readdir(dir))
                count += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        return count;
    }
    std::string m_folder;
};

TEST_F(FileReplaceTest, NewFileGetsTheUsualModeAndReplacedFileKeepsItsOwn)
{
    // Fixes the outcome for a new file: 0666 under mask 022 gives 0644.
    const mode_t previous = ::umask(022);
    const std::string file = path("library.xml");
    EXPECT_TRUE(IO::replaceFileText(file, "first"));
    EXPECT_EQ(read(file), "first");
    EXPECT_EQ(mode(file), 0644u);

    // Mask 022 could not yield 0664, so finding it after the second call proves that the mode was
    // copied.
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    EXPECT_TRUE(IO::replaceFileText(file, "second"));
    EXPECT_EQ(read(file), "second");
    EXPECT_EQ(mode(file), 0664u);
    ::umask(previous);
    // No temporary file is left beside it.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileReplaceTest, FailureNamesTheFileAndLeavesNothingBehind)
{
    // The parent folder does not exist, so creating the temporary file already fails.
    const std::string missing = path("no-such-folder/library.xml");
    std::string error;
    EXPECT_FALSE(IO::replaceFileText(missing, "text", &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_EQ(entries(), 0u);

    // A directory in the file's place is not replaced.
    ASSERT_EQ(::mkdir(path("taken").c_str(), 0755), 0);
    // Here the temporary file is created and written and only the rename fails, which exercises
    // the unlink.
    EXPECT_FALSE(IO::replaceFileText(path("taken"), "text", &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    struct stat info;
    ASSERT_EQ(::stat(path("taken").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The one entry is the directory itself.
    EXPECT_EQ(entries(), 1u);
}

} // namespace
