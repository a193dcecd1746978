/*
 * Compares the two folder lookups with the real locations of the library and the test program,
 * which come in as macros, and checks that the text conversions return their input.
 */
#include <TaskRunner/LibraryFolders.h>

#include <TaskRunner/CodePages.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

using namespace Vel::TaskRunner;

namespace {

std::string realPathOf(const std::string& path)
{
    // Resolves links and drops a trailing slash, so two spellings of one folder compare equal. A
    // path that can't be resolved gives an empty string.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string folderOf(const std::string& file)
{
    // Cuts at the last slash and leaves it out: "/a/b.so" gives "/a".
    return file.substr(0, file.rfind('/'));
}

} // namespace

TEST(LibraryFoldersTest, ModuleFolderIsTheLibrarysOwnWithTrailingSlash)
{
    std::string folder = moduleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(realPathOf(folder), folderOf(realPathOf(VEL_TASKRUNNER_LIBRARY_FILE)));
    // Filled once: every call gives the same buffer.
    EXPECT_EQ(moduleFolder(), moduleFolder());
}

TEST(LibraryFoldersTest, ProgramFolderIsTheExecutablesWithoutTrailingSlash)
{
    std::string folder = getProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    // The folder is compared as returned, so it must already be free of symbolic links.
    EXPECT_EQ(folder, folderOf(realPathOf(VEL_TASKRUNNER_TEST_FILE)));
}

TEST(CodePagesTest, SystemTextPassesUnchanged)
{
    // Paths and log lines are UTF-8 on this platform both ways.
    const char* texts[] = {"", "roads.shp", "/数据/道路.shp", "任务执行成功!"};
    for (const char* text : texts) {
        EXPECT_EQ(utf8ToLocal(text), text);
        EXPECT_EQ(localToUtf8(text), text);
    }
}
