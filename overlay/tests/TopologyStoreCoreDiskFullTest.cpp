// A one-call topology export into a file system that fills up fails with
// the cause and leaves the earlier export as it was, with no temporary
// files: every write of the shapefile and SQLite stores is checked, the
// last ones (headers, commits) included, which happen as the stores are
// released. Runs where a tmpfs can be mounted (as root).

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/TopologyStoreCore.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreTools/StagedOutput.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/mount.h>

namespace TopologyStoreTests {

using Algorithm::Topology;
using OverlayOps::TopologyStoreCore;
namespace fs = std::filesystem;

namespace {


// A grid of squares sharing their sides: its export takes some megabytes.
std::vector<std::vector<std::string> > squareGrid(int side)
{
    std::vector<std::string> squares;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const std::string x0 = std::to_string(column * 10), x1 = std::to_string(column * 10 + 10);
            const std::string y0 = std::to_string(row * 10), y1 = std::to_string(row * 10 + 10);
            squares.push_back("POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0
                              + " " + y1 + ", " + x0 + " " + y0 + "))");
        }
    }
    return {squares};
}

class TopologyDiskFullTest : public TopologyStoreTest {
protected:
    void SetUp() override
    {
        TopologyStoreTest::SetUp();
        m_small = m_folder + "/small";
        fs::create_directory(m_small);
        if (::mount("tmpfs", m_small.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_small.c_str(), MNT_DETACH);
        TopologyStoreTest::TearDown();
    }

    std::string m_small;
    bool m_mounted = false;
};


} // namespace

TEST_F(TopologyDiskFullTest, ExportIntoAFullFileSystemFailsAndKeepsTheEarlierExport)
{
    TopologyPtr good = topologyOf({{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"}});
    TopologyPtr large = topologyOf(squareGrid(40));
    struct Case {
        std::string connection;
        bool shapefiles;
        const char* cause;
    };
    const Case cases[] = {
        {m_small + "/t.shp", true, "No space left on device"},
        {m_small + "/t.sqlite;t", false, "database or disk is full"},
    };
    for (const Case& c : cases) {
        if (c.shapefiles && !m_haveShapefiles)
            continue;
        for (const auto& entry : fs::directory_iterator(m_small))
            fs::remove_all(entry.path());
        ASSERT_TRUE(TopologyStoreCore::topologyExport(good.get(), c.connection.c_str(), true, false, nullptr))
            << c.connection << ": " << TopologyStoreCore::lastError();
        const auto before = folderBytes(m_small);
        const auto layers = databaseLayers(m_small + "/t.sqlite");

        EXPECT_FALSE(TopologyStoreCore::topologyExport(large.get(), c.connection.c_str(), true, false, nullptr))
            << c.connection;
        EXPECT_NE(std::string(TopologyStoreCore::lastError()).find(c.cause), std::string::npos)
            << c.connection << ": " << TopologyStoreCore::lastError();
        if (c.shapefiles) {
            EXPECT_EQ(folderBytes(m_small), before) << c.connection;
        } else {
            // The database keeps the earlier layers and their records; its
            // pages may have moved. (Dropping the staged layers needs room
            // for SQLite's journal, which a full disk may not have: those
            // go at the next export.)
            auto after = databaseLayers(m_small + "/t.sqlite");
            for (auto it = after.begin(); it != after.end();)
                it = StoreTools::StagedOutput::isStagingName(it->first) ? after.erase(it) : std::next(it);
            EXPECT_EQ(after, layers);
            std::vector<std::string> names;
            for (const auto& file : folderBytes(m_small))
                names.push_back(file.first);
            EXPECT_EQ(names, std::vector<std::string>{"t.sqlite"});
        }
        // Into a database that did not exist: nothing is left behind.
        for (const auto& entry : fs::directory_iterator(m_small))
            fs::remove_all(entry.path());
        EXPECT_FALSE(TopologyStoreCore::topologyExport(large.get(), c.connection.c_str(), true, false, nullptr))
            << c.connection;
        EXPECT_NE(std::string(TopologyStoreCore::lastError()).find(c.cause), std::string::npos)
            << c.connection << ": " << TopologyStoreCore::lastError();
        EXPECT_TRUE(folderBytes(m_small).empty()) << c.connection;
    }
}

} // namespace TopologyStoreTests
