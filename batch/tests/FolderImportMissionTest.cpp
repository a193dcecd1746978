// Mission 42 on small point layers in two folders: the files of one name
// (ignoring case) merged, those of one folder only copied, a damaged file
// logged and counted while the rest are imported, and the runs that import
// nothing failing by name.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <StoreCore/LastError.h>

#include <filesystem>
#include <fstream>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

class FolderImportMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("one"));
        std::filesystem::create_directories(path("two"));
        makeLayer("one/a.shp", "a", {{0, 0, "one-a1"}, {1, 1, "one-a2"}});
        makeLayer("one/b.shp", "b", {{2, 2, "one-b"}});
        makeLayer("two/A.shp", "A", {{3, 3, "two-a"}});
        // A ".shp" file that is no shapefile, in the folder that leads.
        std::ofstream(path("one/broken.shp")) << "not a shapefile";
        std::ofstream(path("one/broken.dbf")) << "nor a table";
    }

    static std::string mission(const std::string& folders, const std::string& paraOut)
    {
        return "<Mission id=\"42\" note=\"文件夹导入\"><ParaIn><Folders>" + folders + "</Folders></ParaIn><ParaOut>"
            + paraOut + "</ParaOut></Mission>";
    }

    std::string batchLog() const { return readFile(path(Vel::TaskRunner::kBatchLogFileName)); }
};

TEST_F(FolderImportMissionTest, MergesFilesOfOneNameAndLogsWhatDoesNotOpen)
{
    LastError::clear();
    ASSERT_TRUE(run(mission("<Folder>one</Folder><Folder>two</Folder>", "<Folder>out</Folder>"), dir_))
        << LastError::text();
    std::vector<std::string> merged = features(path("out/a.shp"));
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (std::vector<std::string>{"one-a1", "one-a2", "two-a"}));
    EXPECT_EQ(features(path("out/b.shp")), (std::vector<std::string>{"one-b"}));
    EXPECT_FALSE(exists(path("out/broken.shp")));
    const std::string logged = batchLog();
    EXPECT_NE(logged.find("broken.shp"), std::string::npos) << logged;
    EXPECT_NE(logged.find("A.shp"), std::string::npos) << logged;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();
}

// One folder: every file of one geometry type merged into one named after
// the first; a second run over the same output replaces it whole.
TEST_F(FolderImportMissionTest, OneFolderMergesItsFilesIntoTheFirstName)
{
    std::filesystem::remove(path("one/broken.shp"));
    std::filesystem::remove(path("one/broken.dbf"));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        LastError::clear();
        ASSERT_TRUE(run(mission("<Folder>one</Folder>", "<Folder>out</Folder>"), dir_)) << LastError::text();
        EXPECT_EQ(features(path("out/a.shp")).size(), 3u);
        EXPECT_FALSE(exists(path("out/b.shp")));
    }
}

TEST_F(FolderImportMissionTest, RunsThatImportNothingFailByName)
{
    std::filesystem::create_directories(path("empty"));
    std::filesystem::create_directories(path("bad"));
    std::ofstream(path("bad/x.shp")) << "garbage";
    struct Case {
        const char* label;
        std::string folders;
        std::string paraOut;
        const char* cause;
    } cases[] = {
        {"no output folder", "<Folder>one</Folder>", "", "ParaOut"},
        {"missing and empty folders", "<Folder>gone</Folder><Folder>empty</Folder>", "<Folder>out</Folder>",
            "ParaIn/Folders"},
        {"only a damaged file", "<Folder>bad</Folder>", "<Folder>out</Folder>", "没有导入任何图层"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LastError::clear();
        EXPECT_FALSE(run(mission(c.folders, c.paraOut), dir_));
        EXPECT_NE(LastError::text().find(c.cause), std::string::npos) << LastError::text();
    }
    EXPECT_FALSE(exists(path("out/x.shp")));
}

} // namespace
} // namespace MissionTest
