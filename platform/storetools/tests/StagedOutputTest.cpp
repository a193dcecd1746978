// Replace-on-success of output groups: commit puts shapefile sets and SQLite
// layers in place of the old ones, abandon and failed commits leave the old
// ones as they were, and the clean-up removes what dead processes left.

#include "StoreToolsTestSupport.h"

#include <StoreTools/StagedOutput.h>

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace VelStoreToolsTests {

using StoreTools::StagedOutput;
namespace fs = std::filesystem;

namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> folderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

bool anyStagingName(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (StagedOutput::isStagingName(name))
            return true;
    }
    return false;
}

std::vector<std::string> fileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A process id that no longer runs: a child that has exited and been reaped.
long deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

class StagedOutputTest : public StoreToolsTest {
protected:
    // A layer of n points written and released.
    bool write(DatastoreType type, const std::string& path, const std::string& layer, int n)
    {
        std::unique_ptr<FeatureSchema> layerSchema(schema());
        DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(type, path.c_str(), layer.c_str(),
            layerSchema.get(), "", SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return false;
        fill(store, std::vector<int>(n, 1), std::vector<std::string>(n, "x"));
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return true;
    }

    // The feature count of the layer; -1 when it does not open.
    int count(DatastoreType type, const std::string& path, const std::string& layer)
    {
        char* provider = DataDriverManager::getProvider(type);
        Connection* connection = DataDriverManager::createConnection(provider, path.c_str(), false);
        DataDriverManager::freeString(provider);
        if (connection == nullptr)
            return -1;
        DataStore* store = StoreTools::DataStoreImport::importDataStore(connection, layer.c_str());
        if (store == nullptr) {
            DataDriverManager::releaseConnection(connection);
            return -1;
        }
        const int n = static_cast<int>(store->GetFeatureCount(true));
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, true);
        return n;
    }

    std::vector<std::string> layerNames(const std::string& database)
    {
        std::vector<std::string> names;
        char* provider = DataDriverManager::getProvider(DatastoreType_Sqlite);
        Connection* connection = DataDriverManager::createConnection(provider, database.c_str(), false);
        DataDriverManager::freeString(provider);
        if (connection == nullptr)
            return names;
        const FeatureClassSchema* classes = connection->GetFeatureClassSchema();
        for (uint64_t i = 0; classes != nullptr && i < classes->GetClassCount(); ++i)
            names.emplace_back(classes->GetClass(i)->GetName());
        DataDriverManager::releaseConnection(connection);
        return names;
    }

    std::string db() const { return m_folder + "/out.sqlite"; }
    std::string shp(const std::string& stem) const { return m_folder + "/" + stem + ".shp"; }
};

// Old outputs of 3 points, new ones of 1 written under the temporary names,
// then committed or abandoned.
TEST_F(StagedOutputTest, CommitReplacesAndAbandonKeepsTheOldOutputs)
{
    struct Case {
        bool shapefiles;
        bool commit;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        if (c.shapefiles && !haveShapefiles())
            continue;
        SCOPED_TRACE(std::string(c.shapefiles ? "shapefiles" : "sqlite") + (c.commit ? " commit" : " abandon"));
        fs::remove_all(m_folder + "/out");
        fs::remove(db());
        fs::create_directory(m_folder + "/out");
        const std::string a = m_folder + "/out/a.shp";
        const std::string b = m_folder + "/out/b.shp";
        if (c.shapefiles) {
            ASSERT_TRUE(write(DatastoreType_SHP, a, "a", 3));
            ASSERT_TRUE(write(DatastoreType_SHP, b, "b", 3));
            ASSERT_TRUE(write(DatastoreType_SHP, m_folder + "/out/c.shp", "c", 3));
            // A sidecar of the old set that the new one lacks must not stay
            // paired with the new ".shp".
            std::ofstream(m_folder + "/out/a.qix") << "old index";
        } else {
            ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "a", 3));
            ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "b", 3));
            ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "c", 3));
            ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "other", 2));
        }
        const auto before = folderBytes(m_folder + "/out");
        {
            StagedOutput staged;
            for (const char* name : {"a", "b"}) {
                if (c.shapefiles) {
                    const std::string temporary = staged.stageShapefile(m_folder + "/out/" + name + ".shp");
                    EXPECT_EQ(temporary, m_folder + "/out/" + staged.temporaryName(name) + ".shp");
                    ASSERT_TRUE(write(DatastoreType_SHP, temporary, staged.temporaryName(name), 1));
                } else {
                    const std::string temporary = staged.stageSqliteLayer(db(), name);
                    EXPECT_EQ(temporary, staged.temporaryName(name));
                    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), temporary, 1));
                }
            }
            // c is an output of an earlier run that this one does not write;
            // d never existed.
            EXPECT_TRUE(c.shapefiles ? staged.removeShapefileOnCommit(m_folder + "/out/c.shp")
                                     : staged.removeSqliteLayerOnCommit(db(), "c"));
            EXPECT_TRUE(c.shapefiles ? staged.removeShapefileOnCommit(m_folder + "/out/d.shp")
                                     : staged.removeSqliteLayerOnCommit(db(), "d"));
            // An output is staged once per group.
            EXPECT_TRUE((c.shapefiles ? staged.stageShapefile(a) : staged.stageSqliteLayer(db(), "A")).empty());
            if (c.commit) {
                EXPECT_TRUE(staged.commit()) << staged.lastError();
            }
            EXPECT_EQ(c.commit, staged.empty());
        } // an uncommitted group is abandoned here
        const int expected = c.commit ? 1 : 3;
        if (c.shapefiles) {
            EXPECT_EQ(count(DatastoreType_SHP, a, "a"), expected);
            EXPECT_EQ(count(DatastoreType_SHP, b, "b"), expected);
            EXPECT_EQ(fs::exists(m_folder + "/out/c.shp") || fs::exists(m_folder + "/out/c.dbf"), !c.commit);
            EXPECT_EQ(fs::exists(m_folder + "/out/a.qix"), !c.commit);
            EXPECT_FALSE(anyStagingName(fileNames(m_folder + "/out")));
            if (!c.commit) {
                EXPECT_EQ(folderBytes(m_folder + "/out"), before);
            }
        } else {
            EXPECT_EQ(count(DatastoreType_Sqlite, db(), "a"), expected);
            EXPECT_EQ(count(DatastoreType_Sqlite, db(), "b"), expected);
            EXPECT_EQ(count(DatastoreType_Sqlite, db(), "c"), c.commit ? -1 : 3);
            EXPECT_EQ(count(DatastoreType_Sqlite, db(), "other"), 2);
            EXPECT_FALSE(anyStagingName(layerNames(db())));
        }
    }
}

// A commit that cannot finish leaves every old output in place: a missing
// temporary output, or a rename refused half-way through a shapefile group.
TEST_F(StagedOutputTest, FailedCommitLeavesTheOldOutputs)
{
    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "a", 3));
    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "b", 3));
    {
        StagedOutput staged;
        ASSERT_TRUE(write(DatastoreType_Sqlite, db(), staged.stageSqliteLayer(db(), "a"), 1));
        staged.stageSqliteLayer(db(), "b"); // never written
        EXPECT_FALSE(staged.commit());
        EXPECT_NE(staged.lastError().find("layer b"), std::string::npos) << staged.lastError();
        EXPECT_NE(staged.lastError().find("nothing was written"), std::string::npos) << staged.lastError();
    }
    EXPECT_EQ(count(DatastoreType_Sqlite, db(), "a"), 3);
    EXPECT_EQ(count(DatastoreType_Sqlite, db(), "b"), 3);
    EXPECT_FALSE(anyStagingName(layerNames(db())));
    // A database the group brought into being goes with its layers.
    {
        StagedOutput staged;
        const std::string fresh = m_folder + "/fresh.sqlite";
        ASSERT_TRUE(write(DatastoreType_Sqlite, fresh, staged.stageSqliteLayer(fresh, "a"), 1));
        EXPECT_TRUE(fs::exists(fresh));
    }
    EXPECT_FALSE(fs::exists(m_folder + "/fresh.sqlite"));

    if (!haveShapefiles())
        return;
    fs::create_directory(m_folder + "/out");
    ASSERT_TRUE(write(DatastoreType_SHP, m_folder + "/out/a.shp", "a", 3));
    ASSERT_TRUE(write(DatastoreType_SHP, m_folder + "/out/b.shp", "b", 3));
    const auto before = folderBytes(m_folder + "/out");
    {
        StagedOutput staged;
        for (const char* name : {"a", "b"})
            ASSERT_TRUE(write(DatastoreType_SHP, staged.stageShapefile(m_folder + "/out/" + name + ".shp"),
                staged.temporaryName(name), 1));
        // The set-aside name of b's ".dbf" is taken by a folder that is not
        // empty: the old ".dbf" cannot go aside after a's set already has.
        std::string blocker = staged.temporaryName("b.dbf");
        blocker.replace(0, std::strlen("velstage_"), "velaside_");
        fs::create_directories(m_folder + "/out/" + blocker + "/x");
        EXPECT_FALSE(staged.commit());
        EXPECT_NE(staged.lastError().find("b.dbf"), std::string::npos) << staged.lastError();
        fs::remove_all(m_folder + "/out/" + blocker);
    }
    EXPECT_EQ(folderBytes(m_folder + "/out"), before);
    EXPECT_FALSE(anyStagingName(fileNames(m_folder + "/out")));
}

TEST_F(StagedOutputTest, CleanUpRemovesLeftoversOfDeadProcessesOnly)
{
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(static_cast<long>(::getppid()));
    const std::string folder = m_folder + "/out";
    fs::create_directory(folder);
    auto touch = [&](const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; };
    touch("a.shp", "new a");
    touch("b.shp", "new b");
    // Dead group 1: killed before its commit ended (a temporary file left):
    // the set-aside old file goes back. Dead group 2: killed while deleting
    // the old files: they go.
    touch("velstage_" + dead + "_1_a.dbf", "new");
    touch("velaside_" + dead + "_1_a.shp", "old a");
    touch("velaside_" + dead + "_2_b.shp", "old b");
    touch("velstage_" + live + "_1_c.shp", "live");
    touch("velaside_" + live + "_1_c.dbf", "live");
    touch("velstage_x_1_d.shp", "not ours");
    std::string error;
    EXPECT_TRUE(StagedOutput::cleanUpFolder(folder, &error)) << error;
    const std::map<std::string, std::string> expected{{"a.shp", "old a"}, {"b.shp", "new b"},
        {"velstage_" + live + "_1_c.shp", "live"}, {"velaside_" + live + "_1_c.dbf", "live"},
        {"velstage_x_1_d.shp", "not ours"}};
    EXPECT_EQ(folderBytes(folder), expected);
    EXPECT_TRUE(StagedOutput::cleanUpFolder(m_folder + "/missing"));

    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "velstage_" + dead + "_0_a", 1));
    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "velstage_" + live + "_0_a", 1));
    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "a", 1));
    EXPECT_TRUE(StagedOutput::cleanUpDatabase(db(), &error)) << error;
    std::vector<std::string> names = layerNames(db());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "velstage_" + live + "_0_a"}));

    // Staging into the database cleans it up first.
    ASSERT_TRUE(write(DatastoreType_Sqlite, db(), "velstage_" + dead + "_0_b", 1));
    StagedOutput staged;
    staged.stageSqliteLayer(db(), "c");
    names = layerNames(db());
    EXPECT_EQ(std::count(names.begin(), names.end(), "velstage_" + dead + "_0_b"), 0);
}

} // namespace VelStoreToolsTests
