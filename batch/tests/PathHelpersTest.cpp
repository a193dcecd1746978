#include <TaskRunner/PathHelpers.h>

#include <gtest/gtest.h>

using namespace Vel::TaskRunner;

namespace {

struct PathCase {
    const char* path;
    const char* root;
    const char* folder;
    const char* fileName;
    const char* extension;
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
