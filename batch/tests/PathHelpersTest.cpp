/*
 * Checks path helpers that split, convert, classify and look up paths written with backslashes,
 * slashes or a mix. Splitting runs from one table in which a row gives a path and the parts
 * expected from it, and conversion and root detection are likewise compared as plain text. Store
 * lookup depends on real directory entries, so its test fills a temporary folder, compares the
 * lookup result, the returned path and the message, then briefly changes the working directory of
 * the process.
 */
#include <TaskRunner/PathHelpers.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Vel::TaskRunner;

namespace {

struct PathCase {
    const char* path;
    // A drive root keeps its separator ("C:\"), a share gives just one leading separator, and a
    // relative path gives an empty root.
    const char* root;
    // The text before the last separator, so "C:\b.shp" gives "C:" and "/b.shp" gives an empty
    // folder; a bare root such as "C:\" also gives an empty one.
    const char* folder;
    // Empty when the path has no separator at all ("roads.shp") or ends in a colon ("C:\x:").
    const char* fileName;
    // Starts at the last dot of the final part and includes it; the dot in "data.old\roads"
    // belongs to the folder and does not count.
    const char* extension;
    // Only the last extension is dropped: "roads.shp.xml" gives "roads.shp", while ".hidden" is
    // all extension and leaves an empty title.
    const char* title;
};

// Every path written once with "\" and once with "/": both must give the same
// parts (with their own separators).
const PathCase kCases[] = {
    {"C:\\a\\b.shp", "C:\\", "C:\\a", "b.shp", ".shp", "b"},
    {"C:/a/b.shp", "C:/", "C:/a", "b.shp", ".shp", "b"},
    {"C:\\a\\", "C:\\", "C:\\a", "", "", ""},
    {"C:/a/", "C:/", "C:/a", "", "", ""},
    {"C:\\b.shp", "C:\\", "C:", "b.shp", ".shp", "b"},
    {"a\\b", "", "a", "b", "", "b"},
    {"a/b", "", "a", "b", "", "b"},
    {"\\\\server\\share\\f.xml", "\\", "\\\\server\\share", "f.xml", ".xml", "f"},
    {"//server/share/f.xml", "/", "//server/share", "f.xml", ".xml", "f"},
    {"C:\\", "C:\\", "", "", "", ""},
    {"\\", "\\", "", "", "", ""},
    {"/", "/", "", "", "", ""},
    {"", "", "", "", "", ""},
    {"roads.shp", "", "", "", "", ""},
    {"D:\\data\\roads.shp.xml", "D:\\", "D:\\data", "roads.shp.xml", ".xml", "roads.shp"},
    {"/data/roads.shp.xml", "/", "/data", "roads.shp.xml", ".xml", "roads.shp"},
    {"D:\\data.old\\roads", "D:\\", "D:\\data.old", "roads", "", "roads"},
    {"/data.old/roads", "/", "/data.old", "roads", "", "roads"},
    {"D:\\data/mixed\\f.dbf", "D:\\", "D:\\data/mixed", "f.dbf", ".dbf", "f"},
    {"/b.shp", "/", "", "b.shp", ".shp", "b"},
    {"C:", "", "", "", "", ""},
    {"C:\\x:", "C:\\", "C:", "", "", ""},
    {"C:\\a.b:", "C:\\", "C:", "", ".b:", ""},
    {"/data/.hidden", "/", "/data", ".hidden", ".hidden", ""},
    {"/数据/道路.shp", "/", "/数据", "道路.shp", ".shp", "道路"},
};

} // namespace

TEST(PathHelpersTest, SplitsAtBothSeparators)
{
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rootOfPath(c.path), c.root);
        EXPECT_EQ(folderOfPath(c.path), c.folder);
        EXPECT_EQ(fileNameOfPath(c.path), c.fileName);
        EXPECT_EQ(extensionOfPath(c.path), c.extension);
        EXPECT_EQ(fileTitleOfPath(c.path), c.title);
    }
}

TEST(PathHelpersTest, NativePathUsesForwardSlashes)
{
    EXPECT_EQ(toNativePath("out\\report\\a.txt"), "out/report/a.txt");
    EXPECT_EQ(toNativePath("/already/fine"), "/already/fine");
    EXPECT_EQ(toNativePath(""), "");
}

TEST(PathHelpersTest, DriveLettersAndSharesAreToldFromNamesWithAColonOrABackslash)
{
    // A single letter and a colon count alone or before either separator; a share needs two
    // leading backslashes.
    for (const char* path : {"Z:\\out\\topo", "Z:/out/topo.sqlite;topo", "c:", "C:\\", "\\\\server\\share\\x.shp",
             "\\\\?\\C:\\x.shp", "\\\\server/share/x.shp"})
        EXPECT_TRUE(hasWindowsRoot(path)) << path;
    // "Z:out" has no separator after its colon, and "//data" is an ordinary absolute path here.
    for (const char* path : {"", "Z", "Z:out", "ab:/x", "1:/x", "/Z:/x", "roads:1", "\\out\\x.shp", "//data/x.shp"})
        EXPECT_FALSE(hasWindowsRoot(path)) << path;
    EXPECT_NE(windowsRootMessage("Z:\\out").find("本系统没有盘符"), std::string::npos);
    EXPECT_NE(windowsRootMessage("\\\\server\\share").find("是网络共享路径"), std::string::npos);
}

// Store names looked up in a folder that holds Roads.shp, the pair
// Rivers.shp and RIVERS.shp, and the folder Data.
TEST(PathHelpersTest, StorePathsAreFoundIgnoringTheCaseOfTheirName)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/vel-path-case-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // The two rivers names stay separate files only on a case-sensitive file system, which the
    // Ambiguous row relies on.
    for (const char* name : {"Roads.shp", "Rivers.shp", "RIVERS.shp"})
        std::ofstream(dir + "/" + name) << name;
    std::filesystem::create_directory(dir + "/Data");

    struct Case {
        std::string path;
        StorePathLookup result;
        // A match ignoring case returns the name as stored on disk, joined with "/"; the other
        // results return the path unchanged.
        std::string found;
        std::string message; // a part of the message; empty: no message
    };
    const Case cases[] = {
        {dir + "/Roads.shp", StorePathLookup::AsWritten, dir + "/Roads.shp", ""},
        {dir + "\\Roads.shp", StorePathLookup::AsWritten, dir + "\\Roads.shp", ""},
        {dir + "/roads.SHP", StorePathLookup::IgnoringCase, dir + "/Roads.shp",
            "使用仅大小写不同的 \"" + dir + "/Roads.shp\""},
        {dir + "\\ROADS.shp", StorePathLookup::IgnoringCase, dir + "/Roads.shp", "仅大小写不同"},
        {dir + "/data", StorePathLookup::IgnoringCase, dir + "/Data", ""},
        {dir + "/rivers.shp", StorePathLookup::Ambiguous, dir + "/rivers.shp", "\"RIVERS.shp\", \"Rivers.shp\""},
        {dir + "/lakes.shp", StorePathLookup::Missing, dir + "/lakes.shp", "不存在"},
        // Only the file name is compared ignoring case, not its folder.
        {dir + "/DATA/roads.shp", StorePathLookup::Missing, dir + "/DATA/roads.shp", ""},
        {"Z:\\out\\Roads.shp", StorePathLookup::WindowsRoot, "Z:\\out\\Roads.shp", "盘符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string found;
        std::string message;
        EXPECT_EQ(lookUpStorePath(c.path, found, message), c.result);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(message.empty(), c.result == StorePathLookup::AsWritten);
        // Searching for an empty part succeeds at position 0, so rows with an empty message rely
        // on the check above.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }

    // A database layer reference: the database file is looked up, the layer
    // name kept.
    std::ofstream(dir + "/Topo.sqlite") << "";
    std::string found;
    std::string message;
    EXPECT_EQ(lookUpDatabaseLayerPath(dir + "/topo.sqlite;Roads", found, message), StorePathLookup::IgnoringCase);
    EXPECT_EQ(found, dir + "/Topo.sqlite;Roads");

    // A name without a folder is looked up in the working folder.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and restored before
    // the folder is removed.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(lookUpStorePath("roads.shp", found, message), StorePathLookup::IgnoringCase);
    EXPECT_EQ(found, "Roads.shp");
    ASSERT_EQ(chdir(cwd), 0);
    std::filesystem::remove_all(dir);
}
