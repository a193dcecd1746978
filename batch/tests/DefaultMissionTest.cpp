// The default handler and its mission 88 (representatives of field classes).

#include "MissionTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>
#include <TaskRunner/BatchLog.h>

namespace MissionTest {
namespace {

class DefaultMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        database_ = path("data.sqlite");
    }

    // Mission 88 over layer "in" of the database into layer "out".
    bool select(const std::string& settings, const std::string& output = "out")
    {
        return run("<Mission id=\"88\"><ParaIn><FilePath>in</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>" + output + "</FilePath></ParaOut></Mission>",
            database_);
    }

    std::vector<std::string> out() const { return features(database_ + ";out"); }

    // The bytes of the files of the output "out" and of every temporary or
    // set-aside file of the folder.
    std::map<std::string, std::string> outputFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(path(""))) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, 4, "out.") == 0 || StoreTools::StagedOutput::isStagingName(name))
                files[name] = readFile(entry.path().string());
        }
        return files;
    }

    // The layers of the database, by name.
    static std::vector<std::string> layerNames(const std::string& database)
    {
        std::vector<std::string> names;
        char* provider = StoreCore::DataDriverManager::getProvider(StoreCore::DatastoreType_Sqlite);
        StoreCore::Connection* connection =
            StoreCore::DataDriverManager::createConnection(provider, database.c_str(), false);
        StoreCore::DataDriverManager::freeString(provider);
        if (connection == nullptr)
            return names;
        const StoreCore::FeatureClassSchema* classes = connection->GetFeatureClassSchema();
        for (uint64_t i = 0; classes != nullptr && i < classes->GetClassCount(); ++i)
            names.emplace_back(classes->GetClass(i)->GetName());
        StoreCore::DataDriverManager::releaseConnection(connection);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string database_;
};

TEST_F(DefaultMissionTest, OneRepresentativePerClassWithoutADistance)
{
    // Classes of 4, 1 and 2 features; each gives its first feature.
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "1"}, {1, 0, "b", "1"}, {2, 0, "a", "2"}, {3, 0, "c", "1"}, {4, 0, "a", "3"},
            {5, 0, "c", "2"}, {6, 0, "a", "4"}});
    EXPECT_TRUE(select("<Field>CLASS</Field>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/1", "b/1", "c/1"}));
    // The input stays as it was.
    EXPECT_EQ(features(database_ + ";in").size(), 7u);

    // Without a field, or with one the layer lacks, nothing is selected.
    EXPECT_FALSE(select(""));
    EXPECT_FALSE(select("<Field>NOSUCH</Field>"));
}

TEST_F(DefaultMissionTest, ThinningKeepsFeaturesApartWithinEachClass)
{
    makeLayer("data.sqlite", "in",
        {
            {0, 0, "a", "1"},
            {5, 20, "a", "2"}, // 5 apart in x, 20 in y: kept
            {5, 25, "a", "3"}, // 5 and 5 from the one before: dropped
            {1, 1, "b", "1"},  // another class: kept however near
            {40, 40, "a", "4"},
        });
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>10</BufferDis>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/1", "a/2", "a/4", "b/1"}));
}

TEST_F(DefaultMissionTest, AuxiliaryTextNarrowsTheThinnedClasses)
{
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "a-b"}, {100, 0, "a", "xaby"}, {200, 0, "a", "ab"}, {300, 0, "b", "zz"}});
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>1</BufferDis><AuxField value=\"ab\">AUX</AuxField>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/xaby", "a/ab"}));
    // A field the layer lacks turns the filter off.
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>1</BufferDis><AuxField value=\"ab\">NOSUCH</AuxField>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/a-b", "a/xaby", "a/ab", "b/zz"}));
}

TEST_F(DefaultMissionTest, SameLayerOutputReplacesItsInputOnlyAfterSuccess)
{
    makeLayer("data.sqlite", "in", {{0, 0, "a"}, {1, 0, "a"}, {2, 0, "b"}});
    // A failed selection leaves the input whole.
    EXPECT_FALSE(select("<Field>NOSUCH</Field>", "in"));
    EXPECT_EQ(features(database_ + ";in").size(), 3u);
    EXPECT_TRUE(select("<Field>CLASS</Field>", "in"));
    EXPECT_EQ(features(database_ + ";in"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DefaultMissionTest, FailedSelectionLeavesAnEarlierOutputUnchanged)
{
    // A good output of the name from an earlier run, in a database and as a
    // shapefile set; a field the layer lacks fails the mission.
    for (const bool shapefiles : {false, true}) {
        SCOPED_TRACE(shapefiles ? "shapefiles" : "sqlite");
        const std::string base = shapefiles ? path("") : database_;
        const std::string input = shapefiles ? "in.shp" : "data.sqlite";
        makeLayer(input, "in", {{0, 0, "a", "1"}, {1, 0, "b", "1"}, {2, 0, "a", "2"}});
        const std::string mission = "<Mission id=\"88\"><ParaIn><FilePath>in</FilePath><Field>%</Field></ParaIn>"
                                    "<ParaOut><FilePath>out</FilePath></ParaOut></Mission>";
        auto withField = [&](const std::string& field) {
            std::string text = mission;
            return text.replace(text.find('%'), 1, field);
        };
        ASSERT_TRUE(run(withField("CLASS"), base));
        const std::string out = shapefiles ? path("out.shp") : database_ + ";out";
        ASSERT_EQ(features(out), (std::vector<std::string>{"a/1", "b/1"}));
        const std::map<std::string, std::string> files = outputFiles();

        EXPECT_FALSE(run(withField("NOSUCH"), base));
        EXPECT_EQ(features(out), (std::vector<std::string>{"a/1", "b/1"}));
        if (shapefiles) {
            EXPECT_TRUE(outputFiles() == files);
        } else {
            EXPECT_EQ(layerNames(database_), (std::vector<std::string>{"in", "out"}));
        }
    }
}

// Two task runners run mission 88 over the same shapefile set with the
// output naming the input: the second waits for the first one's lock and
// reads the input only once it is replaced, so the input is never lost. A
// runner that cannot get the lock in time fails, logging the holder.
TEST_F(DefaultMissionTest, TwoRunnersReplacingOneInputTakeTurns)
{
    makeLayer("in.shp", "in", {{0, 0, "a", "1"}, {1, 0, "b", "1"}, {2, 0, "a", "2"}, {3, 0, "b", "2"}});
    const std::string mission = "<Mission id=\"88\"><ParaIn><FilePath>in</FilePath><Field>CLASS</Field></ParaIn>"
                                "<ParaOut><FilePath>in</FilePath></ParaOut></Mission>";
    const std::vector<std::string> representatives{"a/1", "b/1"};
    for (int round = 0; round < 2; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t runners[2];
        for (pid_t& runner : runners) {
            runner = ::fork();
            if (runner == 0) {
                ::close(gate[1]);
                char c;
                (void)!::read(gate[0], &c, 1);
                ::_exit(run(mission, path("")) ? 0 : 1);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (pid_t runner : runners) {
            int status = 0;
            ::waitpid(runner, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(features(path("in.shp")), representatives) << "round " << round;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        EXPECT_FALSE(StoreTools::StagedOutput::isStagingName(entry.path().filename().string())) << entry.path();

    StoreTools::StagedOutput::setLockWaitSeconds(0.2);
    {
        StoreTools::StagedOutput holder;
        ASSERT_TRUE(holder.lockShapefile(path("in.shp")));
        const pid_t runner = ::fork();
        if (runner == 0)
            ::_exit(run(mission, path("")) ? 0 : 1);
        int status = 0;
        ::waitpid(runner, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    }
    StoreTools::StagedOutput::setLockWaitSeconds(-1);
    EXPECT_EQ(features(path("in.shp")), representatives);
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    EXPECT_NE(log.find("is being written by process " + std::to_string(static_cast<long>(::getpid()))),
        std::string::npos)
        << log;
}

TEST_F(DefaultMissionTest, OutputIntoAFullFileSystemFailsAndKeepsTheEarlierOutput)
{
    const std::string small = path("small");
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{small};
    // Every point a class of its own: the output is as large as the input,
    // which takes more than half of the file system (a database, with its
    // catalogue and index, takes more a point than a shapefile).
    auto shapesFor = [](bool shapefiles) {
        std::vector<Shape> shapes;
        for (int i = 0; i < (shapefiles ? 2000 : 800); ++i)
            shapes.push_back({static_cast<double>(i), 0, "c" + std::to_string(i), "x"});
        return shapes;
    };
    const std::string mission = "<Mission id=\"88\"><ParaIn><FilePath>in</FilePath><Field>%</Field></ParaIn>"
                                "<ParaOut><FilePath>out</FilePath></ParaOut></Mission>";
    auto withField = [&](const std::string& field) {
        std::string text = mission;
        return text.replace(text.find('%'), 1, field);
    };
    auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : std::filesystem::directory_iterator(small))
            bytes[entry.path().filename().string()] = readFile(entry.path().string());
        return bytes;
    };
    struct Case {
        bool shapefiles;
        const char* cause;
    };
    for (const Case& c : {Case{true, "No space left on device"}, Case{false, "database or disk is full"}}) {
        SCOPED_TRACE(c.shapefiles ? "shapefiles" : "sqlite");
        for (const auto& entry : std::filesystem::directory_iterator(small))
            std::filesystem::remove_all(entry.path());
        makeLayer(c.shapefiles ? "small/in.shp" : "small/data.sqlite", "in", shapesFor(c.shapefiles));
        const std::string base = c.shapefiles ? small + "/" : small + "/data.sqlite";
        ASSERT_TRUE(run(withField("AUX"), base)) << StoreCore::LastError::text();
        const std::string out = c.shapefiles ? small + "/out.shp" : base + ";out";
        const std::vector<std::string> earlier = features(out);
        ASSERT_EQ(earlier.size(), 1u);
        const auto before = files();

        StoreCore::LastError::clear();
        EXPECT_FALSE(run(withField("CLASS"), base));
        EXPECT_NE(StoreCore::LastError::text().find(c.cause), std::string::npos) << StoreCore::LastError::text();
        if (c.shapefiles) {
            EXPECT_TRUE(files() == before);
        } else {
            // The pages of the database may move; its layers and records stay.
            EXPECT_EQ(features(out), earlier);
            EXPECT_EQ(features(base + ";in").size(), shapesFor(false).size());
            EXPECT_EQ(files().size(), 1u);
        }
    }
}

TEST_F(DefaultMissionTest, IdsWithoutABodyTouchNoStore)
{
    makeLayer("data.sqlite", "in", {{0, 0, "a"}, {1, 0, "b"}});
    for (const char* id : {"8", "143", "1701"}) {
        EXPECT_FALSE(run(std::string("<Mission id=\"") + id
                + "\"><ParaIn><FilePath>in</FilePath></ParaIn><ParaOut><FilePath>in</FilePath>"
                  "<FilePath>made</FilePath></ParaOut></Mission>",
            database_))
            << id;
        EXPECT_EQ(features(database_ + ";in").size(), 2u) << id;
        EXPECT_EQ(openStore(database_ + ";made"), nullptr) << id;
        EXPECT_EQ(openStore(database_ + ";in_thesamefilename"), nullptr) << id;
    }
    // The frame's own refusals.
    EXPECT_FALSE(run("<Mission id=\"88\"/>", database_));
    EXPECT_FALSE(run("<Mission id=\"88\"><ParaIn><Field>CLASS</Field></ParaIn></Mission>", database_));
    EXPECT_FALSE(run("<Mission id=\"88\"><ParaIn><FilePath>missing</FilePath><Field>CLASS</Field></ParaIn>"
                     "<ParaOut><FilePath>out</FilePath></ParaOut></Mission>",
        path("")));
}

} // namespace
} // namespace MissionTest
