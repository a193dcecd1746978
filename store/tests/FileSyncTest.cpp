// Syncing written files and folders to the disk: what cannot be synced is
// told with its path and cause.

#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace
