/*
 * Checks how single files and whole shapefile sets are deleted, moved and copied, using real files
 * on disk. makeSet gives each member a content that names its set and extension, so reading a
 * target back tells which set it came from. Many tests provoke a refusal or a failure half-way and
 * then check that the sets are as they were and that no helper files remain. Two tests need a
 * second file system and are skipped without one.
 */
#include "RunFixture.h"

#include <TaskRunner/WorkingFiles.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace Vel::TaskRunner;
using namespace RunTest;

namespace {

// lstat does not follow links, so a dangling link counts as present, and so does a folder.
bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A folder from otherFileSystemFolder lies outside the run's folder, so the test that asks for one
// removes it itself.
class WorkingFilesTest : public RunFixture {
protected:
    // Writes the set's members, each holding its own name and a tag.
    void makeSet(const std::string& stem, const std::vector<std::string>& extensions, const std::string& tag)
    {
        // With tag "new" the file x.shp holds "new.shp". The content keeps naming its origin after
        // the file is renamed.
        for (const std::string& extension : extensions)
            writeFile(stem + extension, tag + extension);
    }

    // A new folder on another file system than the run's folder (where a
    // move must copy), or "" when there is none.
    std::string otherFileSystemFolder(const std::string& name)
    {
        // mkdtemp replaces the X's in place, so afterwards the string holds the real name of the
        // folder.
        std::string pattern = "/dev/shm/" + name + "-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            return std::string();
        struct stat a {}, b {};
        stat(pattern.c_str(), &a);
        stat(dir_.c_str(), &b);
        // Equal device numbers mean that a plain rename would work and no copy be forced. The
        // folder is of no use then; it is still empty, so rmdir can remove it.
        if (a.st_dev == b.st_dev) {
            rmdir(pattern.c_str());
            return std::string();
        }
        return pattern;
    }
};

// ".slr" is in the list although a move leaves it behind: the move test uses it to show the
// difference from a delete, which takes it.
const std::vector<std::string> kFullSet{".shp", ".shx", ".dbf", ".prj", ".cpg", ".shp.xml", ".sbn", ".slr"};

TEST_F(WorkingFilesTest, DeleteTakesTheWholeSetOrNothing)
{
    makeSet(path("roads"), {".SHP", ".dbf", ".shx", ".cpg", ".slr", ".shp.xml"}, "r");
    // Shares the first letters of its name with the set but not the whole stem, so a match by bare
    // prefix would delete it.
    writeFile(path("roadsX.dbf"), "other set");
    // A set is named by its ".shp" file. Naming another member is refused and removes nothing.
    EXPECT_FALSE(deleteShapefileSet(path("roads.dbf")));
    EXPECT_TRUE(exists(path("roads.dbf")));
    EXPECT_TRUE(deleteShapefileSet(path("roads.SHP")));
    for (const char* name : {"roads.SHP", "roads.dbf", "roads.shx", "roads.cpg", "roads.slr", "roads.shp.xml"})
        EXPECT_FALSE(exists(path(name))) << name;
    EXPECT_TRUE(exists(path("roadsX.dbf")));
    EXPECT_FALSE(deleteShapefileSet(path("roads.shp")));
    EXPECT_FALSE(deleteShapefileSet(""));
}

TEST_F(WorkingFilesTest, MoveCarriesTheCodePageFileAndReplacesTheWholeTarget)
{
    ASSERT_EQ(mkdir(path("b").c_str(), 0700), 0);
    makeSet(path("x"), kFullSet, "new");
    // The old target has a projection file that the new set lacks.
    makeSet(path("b/y"), {".shp", ".dbf", ".prj"}, "old");
    // Without this member in the source, the target's old ".prj" has no file to replace it, so the
    // move has to remove it on its own account.
    std::remove(path("x.prj").c_str());

    // The last argument allows replacing. Without it an existing target stops the move before
    // either set changes.
    EXPECT_FALSE(moveShapefileSet(path("x.shp"), path("b/y.shp"), false));
    EXPECT_EQ(readFile(path("b/y.shp")), "old.shp");
    EXPECT_TRUE(exists(path("x.shp")));

    EXPECT_TRUE(moveShapefileSet(path("x.shp"), path("b/y.shp"), true));
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg", ".shp.xml", ".sbn"}) {
        EXPECT_EQ(readFile(path("b/y") + extension), std::string("new") + extension) << extension;
        EXPECT_FALSE(exists(path("x") + extension)) << extension;
    }
    // A projection file left from the old set would be read as that of the new geometry.
    EXPECT_FALSE(exists(path("b/y.prj")));
    EXPECT_TRUE(exists(path("x.slr"))); // not a member a move carries
    std::vector<std::string> left = listDirectoryFiles(path("b"), "*velold*");
    EXPECT_TRUE(left.empty());
}

TEST_F(WorkingFilesTest, SameFileIsToldByCanonicalPath)
{
    ASSERT_EQ(mkdir(path("a").c_str(), 0700), 0);
    makeSet(path("a/x"), {".shp", ".dbf"}, "x");
    // Gives the same files a second path that differs in more than its spelling, so comparing
    // cleaned-up text would not be enough.
    ASSERT_EQ(symlink(path("a").c_str(), path("link").c_str()), 0);
    EXPECT_TRUE(sameFilePath(path("a/x.shp"), path("a/./x.shp")));
    EXPECT_TRUE(sameFilePath(path("a/x.shp"), path("link/x.shp")));
    // A backslash counts as a folder separator here, though on Linux it may be part of a file
    // name.
    EXPECT_TRUE(sameFilePath(path("a/x.shp"), dir_ + "\\a\\x.shp"));
    EXPECT_FALSE(sameFilePath(path("a/x.shp"), path("a/X.SHP")));
    // Replacing is allowed here, so a move that missed the identity would clear its target and
    // with it its own source. Both members must still hold their text afterwards.
    for (const std::string& other : {path("a/./x.shp"), path("link/x.shp"), path("a/../a/x.shp")}) {
        EXPECT_FALSE(moveShapefileSet(path("a/x.shp"), other, true)) << other;
        EXPECT_FALSE(copyShapefileSet(path("a/x.shp"), other)) << other;
        EXPECT_EQ(readFile(path("a/x.shp")), "x.shp") << other;
        EXPECT_EQ(readFile(path("a/x.dbf")), "x.dbf") << other;
    }
}

TEST_F(WorkingFilesTest, FailedMoveLeavesBothSetsAsTheyWere)
{
    // A member that cannot cross file systems (a folder where a file should
    // be) makes the move fail after the ".shp" file went over.
    const std::string other = otherFileSystemFolder("vel-move-test");
    if (other.empty())
        GTEST_SKIP() << "no second file system";
    makeSet(other + "/x", {".shp", ".shx"}, "new");
    ASSERT_EQ(mkdir((other + "/x.dbf").c_str(), 0700), 0);
    // The old set has a ".cpg" that the new one lacks, and lacks the ".shx" that the new one has.
    // Undoing the move must therefore both bring a file back and take one away.
    makeSet(path("y"), {".shp", ".dbf", ".cpg"}, "old");
    EXPECT_FALSE(moveShapefileSet(other + "/x.shp", path("y.shp"), true));
    EXPECT_EQ(readFile(other + "/x.shp"), "new.shp");
    EXPECT_EQ(readFile(other + "/x.shx"), "new.shx");
    for (const char* extension : {".shp", ".dbf", ".cpg"})
        EXPECT_EQ(readFile(path("y") + extension), std::string("old") + extension) << extension;
    EXPECT_FALSE(exists(path("y.shx")));
    std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(WorkingFilesTest, MovesOfAChainRunFromTheLastPair)
{
    makeSet(path("a"), {".shp", ".dbf"}, "a");
    makeSet(path("b"), {".shp", ".dbf"}, "b");
    // Moving a to b first would replace b before it had gone to c. Run from the end, b goes to c
    // and then a to b, so c.dbf holds "b.dbf" and b.dbf holds "a.dbf".
    EXPECT_TRUE(moveShapefileSets({{path("a.shp"), path("b.shp")}, {path("b.shp"), path("c.shp")}}));
    EXPECT_EQ(readFile(path("c.dbf")), "b.dbf");
    EXPECT_EQ(readFile(path("b.dbf")), "a.dbf");
    EXPECT_FALSE(exists(path("a.shp")));
    // An empty list is reported as a failure, not as a success with nothing to do.
    EXPECT_FALSE(moveShapefileSets({}));
    EXPECT_FALSE(moveShapefileSets({{path("none.shp"), path("d.shp")}}));
}

// Sets named by letters, each holding its own tag; "-" for a set that is not
// there.
TEST_F(WorkingFilesTest, RetriedMovesNeverReplaceASetStillToMove)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // One row: the sets made beforehand, the moves asked for, and what each set holds afterwards.
    // The reason is a piece of text looked for in the last error, so a row with an empty reason
    // leaves that text unchecked.
    struct Case {
        const char* what;
        std::vector<std::string> sets; // made before the moves
        Pairs pairs;
        // False as soon as one pair fails, even when others went through: in the row with the
        // missing source d, set b still moves to c.
        bool result;
        std::vector<std::pair<std::string, std::string>> after; // set, tag it holds
        const char* reason;
    };
    // In a swap or a cycle every target is also a source, so no order of plain moves works without
    // losing a set. In the row where a goes to "none/x", that folder does not exist, so a stays,
    // and b must stay too because its target is a. Two pairs that share a target or a source are
    // both refused; the first does not win.
    const Case cases[] = {
        {"swap", {"a", "b"}, {{"a", "b"}, {"b", "a"}}, true, {{"a", "b"}, {"b", "a"}}, ""},
        {"cycle of three", {"a", "b", "c"}, {{"a", "b"}, {"b", "c"}, {"c", "a"}}, true,
            {{"a", "c"}, {"b", "a"}, {"c", "b"}}, ""},
        {"chain onto a set that no pair moves", {"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, true,
            {{"a", "-"}, {"b", "a"}, {"c", "b"}}, ""},
        {"a pair left keeps its source", {"a", "b"}, {{"a", "none/x"}, {"b", "a"}}, false,
            {{"a", "a"}, {"b", "b"}}, "目标文件夹"},
        {"two pairs with one target", {"a", "b", "c"}, {{"a", "c"}, {"b", "c"}}, false,
            {{"a", "a"}, {"b", "b"}, {"c", "c"}}, "另一改名的目标也是"},
        {"two pairs with one source", {"a"}, {{"a", "b"}, {"a", "c"}}, false, {{"a", "a"}, {"b", "-"}, {"c", "-"}},
            "另一改名的源也是"},
        {"a missing source does not stop the others", {"b", "c"}, {{"d", "x"}, {"b", "c"}}, false,
            {{"b", "-"}, {"c", "b"}, {"x", "-"}}, "源图层不存在"},
        {"onto itself", {"a"}, {{"a", "a"}}, false, {{"a", "a"}}, "同一图层"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets left by the row before would spoil the checks for sets that must not be there.
        std::filesystem::remove_all(path("sets"));
        std::filesystem::create_directory(path("sets"));
        // "a" becomes sets/a.shp, and "none/x" becomes sets/none/x.shp in a folder that is never
        // made.
        const auto shp = [this](const std::string& name) { return path("sets/" + name) + ".shp"; };
        for (const std::string& name : c.sets)
            makeSet(path("sets/" + name), {".shp", ".dbf"}, name);
        Pairs pairs;
        for (const auto& pair : c.pairs)
            pairs.emplace_back(shp(pair.first), shp(pair.second));
        // The last error outlives the call that set it. Without clearing, the text of an earlier
        // row could satisfy this one.
        Vel::StoreCore::LastError::clear();
        EXPECT_EQ(moveShapefileSets(pairs), c.result);
        EXPECT_NE(Vel::StoreCore::LastError::text().find(c.reason), std::string::npos)
            << Vel::StoreCore::LastError::text();
        for (const auto& [name, tag] : c.after) {
            if (tag == "-") {
                EXPECT_FALSE(exists(shp(name))) << name;
                continue;
            }
            EXPECT_EQ(readFile(shp(name)), tag + ".shp") << name;
            EXPECT_EQ(readFile(path("sets/" + name) + ".dbf"), tag + ".dbf") << name;
        }
        // Files parked under a temporary name while sets change places must be gone, whether the
        // moves succeeded or not.
        EXPECT_TRUE(listDirectoryFiles(path("sets"), "*velmove*").empty());
    }
}

TEST_F(WorkingFilesTest, FailedMoveOfASwapPutsEverySetBack)
{
    // A member that cannot cross file systems (a folder where a file should
    // be) makes the last move fail after the first one went through.
    const std::string other = otherFileSystemFolder("vel-swap-test");
    if (other.empty())
        GTEST_SKIP() << "no second file system";
    makeSet(other + "/x", {".shp", ".shx"}, "x");
    ASSERT_EQ(mkdir((other + "/x.dbf").c_str(), 0700), 0);
    makeSet(path("y"), {".shp", ".dbf"}, "y");
    makeSet(path("z"), {".shp", ".dbf"}, "z");
    // The last pair goes first: z replaces y. Then x to z fails at x.dbf, which is a folder. To
    // undo this, z must return from y's place and the replaced y must come back.
    EXPECT_FALSE(moveShapefileSets({{other + "/x.shp", path("z.shp")}, {path("z.shp"), path("y.shp")}}));
    for (const char* stem : {"y", "z"}) {
        EXPECT_EQ(readFile(path(stem) + ".shp"), std::string(stem) + ".shp") << stem;
        EXPECT_EQ(readFile(path(stem) + ".dbf"), std::string(stem) + ".dbf") << stem;
    }
    EXPECT_EQ(readFile(other + "/x.shx"), "x.shx");
    EXPECT_TRUE(listDirectoryFiles(dir_, "*velmove*").empty());
    std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(WorkingFilesTest, CopyKeepsTheTargetSetConsistent)
{
    // Each set has one member that the other lacks: the copy must bring the ".cpg" and remove the
    // target's ".prj", which would not belong to the copied geometry.
    makeSet(path("s"), {".shp", ".dbf", ".cpg"}, "s");
    makeSet(path("t"), {".shp", ".dbf", ".prj"}, "t");
    EXPECT_TRUE(copyShapefileSet(path("s.shp"), path("t.shp")));
    EXPECT_EQ(readFile(path("t.cpg")), "s.cpg");
    EXPECT_EQ(readFile(path("t.dbf")), "s.dbf");
    EXPECT_FALSE(exists(path("t.prj")));
    EXPECT_EQ(readFile(path("s.shp")), "s.shp");
    // A missing source must be noticed before the target is cleared, so t still holds the earlier
    // copy.
    EXPECT_FALSE(copyShapefileSet(path("none.shp"), path("t.shp")));
    EXPECT_EQ(readFile(path("t.shp")), "s.shp");
}

TEST_F(WorkingFilesTest, SingleFilesAndFolders)
{
    writeFile(path("f"), "f");
    writeFile(path("g"), "g");
    EXPECT_FALSE(moveFileChecked(path("f"), path("g"), false));
    EXPECT_EQ(readFile(path("g")), "g");
    EXPECT_TRUE(moveFileChecked(path("f"), path("g"), true));
    EXPECT_EQ(readFile(path("g")), "f");
    // f went to g in the move above, so there is no source left and permission to replace does not
    // help.
    EXPECT_FALSE(moveFileChecked(path("f"), path("h"), true));
    EXPECT_TRUE(copyFileReplacing(path("g"), path("h")));
    EXPECT_TRUE(removeFileIfExists(path("h")));
    EXPECT_FALSE(removeFileIfExists(path("h")));

    EXPECT_FALSE(ensureDirectory(""));
    // Takes a backslash as separator and makes both levels in one call.
    EXPECT_TRUE(ensureDirectory(path("d1\\d2")));
    EXPECT_TRUE(exists(path("d1/d2")));
    EXPECT_TRUE(ensureParentDirectory(path("p1/p2/file.shp")));
    // The folder exists since the call before, and this one returns false. A caller cannot take
    // false to mean that the folder is missing.
    EXPECT_FALSE(ensureParentDirectory(path("p1/p2/file.shp")));

    std::vector<std::string> all = listDirectoryFiles(dir_, "");
    EXPECT_NE(std::find(all.begin(), all.end(), "g"), all.end());
    // Folders are listed as well as files, by bare name. d2 would match the pattern too, but it
    // lies inside d1, so the listing does not descend.
    EXPECT_EQ(listDirectoryFiles(dir_, "d*"), (std::vector<std::string>{"d1"}));
    EXPECT_TRUE(listDirectoryFiles(path("none"), "*").empty());
}

TEST_F(WorkingFilesTest, ScratchFolderIsPrivateAndGoesAfterTheRun)
{
    std::string first = makeTempShapefilePath("roads");
    std::string second = makeTempShapefilePath("roads");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    std::string folder = first.substr(0, first.rfind('/'));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Puts a file into the folder, so the removal has to cope with one that is not empty.
    writeFile(first, "scratch");
    removeScratchFolder();
    EXPECT_FALSE(exists(folder));
    // Asking again after the removal makes a new folder under another name, which the call below
    // has to remove in turn.
    EXPECT_NE(makeTempShapefilePath("roads").substr(0, folder.size()), folder);
    removeScratchFolder();
}

} // namespace
