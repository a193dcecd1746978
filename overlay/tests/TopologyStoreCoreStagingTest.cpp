// The one-call topology export replaces an earlier export only when every
// layer is complete: failed and killed exports leave the folder or database
// as they found it, and the next export removes what a killed one left.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/TopoArc.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreTools/StagedOutput.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TopologyStoreTests {

using Algorithm::Topology;
using OverlayOps::TopologyStoreCore;
using StoreTools::StagedOutput;
namespace fs = std::filesystem;

namespace {

const std::vector<std::vector<std::string> > kSquares = {
    {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
    {"POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", "POLYGON ((30 30, 40 30, 40 40, 30 40, 30 30))"},
};


template <class Names>
int stagingNames(const Names& names)
{
    int count = 0;
    for (const auto& name : names)
        count += StagedOutput::isStagingName(name.first) ? 1 : 0;
    return count;
}


const char* g_stopStep = "";

void stopAtStep(const char* step)
{
    if (std::strcmp(step, g_stopStep) == 0)
        ::raise(SIGSTOP);
}

// Runs the export in a child process that stops at the commit step and is
// killed there; whether it was.
bool exportKilledAt(const char* step, const Topology* topology, const std::string& connection)
{
    const pid_t child = ::fork();
    if (child == 0) {
        g_stopStep = step;
        StagedOutput::setStepHook(&stopAtStep);
        TopologyStoreCore::topologyExport(topology, connection.c_str(), true, false, nullptr);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    const bool stopped = WIFSTOPPED(status);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return stopped && WIFSIGNALED(status);
}

} // namespace

TEST_F(TopologyStoreTest, FailedExportLeavesTheEarlierExportAndNoTemporaryFiles)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    TopologyPtr good = topologyOf(kSquares);
    ASSERT_TRUE(TopologyStoreCore::topologyExport(good.get(), (m_folder + "/t.shp").c_str(), true, false, nullptr));
    std::ofstream(m_folder + "/plain") << "a file, not a folder";
    // A list no shapefile record can hold (a record has at most 64 KiB).
    TopologyPtr tooLong = topologyOf(kSquares);
    for (int i = 0; i < 20000; ++i)
        tooLong->getTopoArc(0)->getCommonFIDs().push_back(1000000 + i);
    struct Case {
        const Topology* topology;
        std::string connection;
    };
    const Case cases[] = {
        {tooLong.get(), m_folder + "/t.shp"},
        {good.get(), m_folder + "/plain/t.shp"},
        {good.get(), m_folder + "/plain/t.sqlite;t"},
    };
    const auto before = folderBytes(m_folder);
    for (const Case& c : cases) {
        EXPECT_FALSE(TopologyStoreCore::topologyExport(c.topology, c.connection.c_str(), true, false, nullptr))
            << c.connection;
        EXPECT_EQ(folderBytes(m_folder), before) << c.connection;
    }
    TopologyPtr back(Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(back.get(), (m_folder + "/t.shp").c_str()));
    EXPECT_EQ(back->getTopoArcsSize(), good->getTopoArcsSize());
}

TEST_F(TopologyStoreTest, KilledExportLeavesTheEarlierExportAndTheNextOneCleansUp)
{
    TopologyPtr earlier = topologyOf({kSquares[0]});
    TopologyPtr later = topologyOf(kSquares);
    for (const bool shapefiles : {true, false}) {
        if (shapefiles && !m_haveShapefiles)
            continue;
        // Killed with every layer written, and half-way through the commit
        // with the old files set aside.
        for (const char* step : {"begin", "set-aside"}) {
            SCOPED_TRACE(std::string(shapefiles ? "shapefiles " : "sqlite ") + step);
            const std::string folder = m_folder + "/out";
            fs::remove_all(folder);
            fs::create_directory(folder);
            const std::string database = folder + "/topo.sqlite";
            auto connection = [&](const char* name) {
                return shapefiles ? folder + "/" + name + ".shp" : database + ";" + name;
            };
            ASSERT_TRUE(
                TopologyStoreCore::topologyExport(earlier.get(), connection("t").c_str(), true, false, nullptr));
            const auto files = folderBytes(folder);
            const auto layers = shapefiles ? std::map<std::string, int>() : databaseLayers(database);

            ASSERT_TRUE(exportKilledAt(step, later.get(), connection("t")));
            if (shapefiles) {
                EXPECT_GT(stagingNames(folderBytes(folder)), 0);
                if (std::strcmp(step, "begin") == 0) {
                    EXPECT_EQ(folderBytes(folder, false), files);
                }
            } else {
                EXPECT_GT(stagingNames(databaseLayers(database)), 0);
            }

            // The next export into the folder or database removes the
            // leftovers and puts set-aside files back.
            ASSERT_TRUE(TopologyStoreCore::topologyExport(later.get(), connection("u").c_str(), true, false, nullptr));
            if (shapefiles) {
                auto after = folderBytes(folder);
                EXPECT_EQ(stagingNames(after), 0);
                for (auto it = after.begin(); it != after.end();)
                    it = it->first.compare(0, 2, "u_") == 0 ? after.erase(it) : std::next(it);
                EXPECT_EQ(after, files);
            } else {
                auto after = databaseLayers(database);
                EXPECT_EQ(stagingNames(after), 0);
                for (auto it = after.begin(); it != after.end();)
                    it = it->first.compare(0, 2, "u_") == 0 ? after.erase(it) : std::next(it);
                EXPECT_EQ(after, layers);
            }
        }
    }
}

// An export into a database that does not exist yet writes the whole file
// under a temporary name: killed before it is in place it leaves no
// database, only a temporary file that the next export removes, and the
// layers come out under their final names.
TEST_F(TopologyStoreTest, KilledExportIntoANewDatabaseLeavesNoDatabase)
{
    TopologyPtr later = topologyOf(kSquares);
    const std::string folder = m_folder + "/out";
    const std::string database = folder + "/topo.sqlite";
    for (const char* step : {"begin", "move "}) {
        SCOPED_TRACE(step);
        fs::remove_all(folder);
        fs::create_directory(folder);
        // The move step names the database by its absolute path.
        const std::string stop = std::strcmp(step, "begin") == 0
            ? std::string(step)
            : step + (fs::canonical(folder) / "topo.sqlite").string();
        ASSERT_TRUE(exportKilledAt(stop.c_str(), later.get(), database + ";t"));
        EXPECT_FALSE(fs::exists(database));
        EXPECT_GT(stagingNames(folderBytes(folder)), 0);

        ASSERT_TRUE(TopologyStoreCore::topologyExport(later.get(), (database + ";u").c_str(), true, false, nullptr));
        const auto files = folderBytes(folder);
        EXPECT_EQ(stagingNames(files), 0);
        EXPECT_EQ(files.size(), 1u);
        std::vector<std::string> names;
        for (const auto& layer : databaseLayers(database))
            names.push_back(layer.first);
        EXPECT_EQ(names, (std::vector<std::string>{"u_arc_vel", "u_islandPolygon_vel", "u_netPolygon_vel",
                                                    "u_node_vel"}));
        TopologyPtr back(Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(back.get(), (database + ";u").c_str()));
        EXPECT_EQ(back->getTopoArcsSize(), later->getTopoArcsSize());
        EXPECT_EQ(back->getNetPolygonsSize(), later->getNetPolygonsSize());
    }
}

// Another process that writes the same new database whole holds it while
// this export stages: once that database is in place, this export's layers
// go into it beside the other's instead of failing.
TEST_F(TopologyStoreTest, ExportWaitingForANewDatabaseWritesItsLayersIntoIt)
{
    TopologyPtr topology = topologyOf(kSquares);
    const std::string folder = m_folder + "/out";
    const std::string database = folder + "/topo.sqlite";
    fs::create_directory(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        g_stopStep = "begin";
        StagedOutput::setStepHook(&stopAtStep);
        ::_exit(TopologyStoreCore::topologyExport(topology.get(), (database + ";t").c_str(), true, false, nullptr)
                    ? 0
                    : 3);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::thread resume([child] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(child, SIGCONT);
    });
    const bool exported = TopologyStoreCore::topologyExport(topology.get(), (database + ";u").c_str(), true, false,
                                                            nullptr);
    resume.join();
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(exported) << TopologyStoreCore::lastError();
    std::vector<std::string> names;
    for (const auto& layer : databaseLayers(database))
        names.push_back(layer.first);
    EXPECT_EQ(names, (std::vector<std::string>{"t_arc_vel", "t_islandPolygon_vel", "t_netPolygon_vel", "t_node_vel",
                                                "u_arc_vel", "u_islandPolygon_vel", "u_netPolygon_vel",
                                                "u_node_vel"}));
    EXPECT_EQ(stagingNames(folderBytes(folder)), 0);
}

} // namespace TopologyStoreTests
