// Replace-on-success of output groups: commit puts shapefile sets and SQLite
// layers in place of the old ones, abandon and failed commits leave the old
// ones as they were, and the clean-up removes what dead processes left.

#include "StoreToolsTestSupport.h"

#include <StoreTools/StagedOutput.h>

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <StoreCore/FileSync.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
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

// The step hook of a child process: counts the steps and kills the process
// at step g_killAt (none when 0).
int g_killAt = 0;
int g_stepsSeen = 0;
std::vector<std::string> g_steps;

void killAtStep(const char* step)
{
    g_steps.emplace_back(step);
    if (++g_stepsSeen == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

struct ChildEnd {
    bool killed = false;
    int code = -1;
    pid_t pid = 0;
};

// Runs work in a child process whose step hook kills it at step killAt;
// the child exits with work's answer.
ChildEnd runChild(int killAt, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        g_killAt = killAt;
        g_stepsSeen = 0;
        g_steps.clear();
        StagedOutput::setStepHook(&killAtStep);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildEnd end;
    end.pid = child;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

void restoreFolder(const std::string& folder, const std::map<std::string, std::string>& files)
{
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const auto& file : files)
        std::ofstream(folder + "/" + file.first, std::ios::binary) << file.second;
}

// The files that are not the database's, which the layers are compared in.
// The files to compare between runs: the database is compared by its
// layers, and an ".rsi" index ends in a stamp of its layer's modification
// time (56 bytes), which differs between two runs writing the same layer.
std::map<std::string, std::string> withoutDatabase(std::map<std::string, std::string> files)
{
    const std::size_t kIndexStampBytes = 56;
    for (auto it = files.begin(); it != files.end();) {
        if (it->first.compare(0, 9, "db.sqlite") == 0) {
            it = files.erase(it);
            continue;
        }
        const std::string& name = it->first;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rsi") == 0 && it->second.size() >= kIndexStampBytes)
            it->second.resize(it->second.size() - kIndexStampBytes);
        ++it;
    }
    return files;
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

    // Mission 88's shape: the output names the input. The group holds the
    // output's lock before the input is read, writes one point more than
    // the input has under the temporary name and commits it over the input.
    bool replaceAddingOne(StagedOutput& staged, const std::string& shp)
    {
        if (!staged.lockShapefile(shp))
            return false;
        const int n = count(DatastoreType_SHP, shp, fs::path(shp).stem().string());
        const std::string temporary = staged.stageShapefile(shp);
        return n >= 0 && !temporary.empty()
            && write(DatastoreType_SHP, temporary, fs::path(temporary).stem().string(), n + 1) && staged.commit();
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

// A database that does not exist yet is written whole under a temporary
// file name with its layers under their final names; commit moves the file
// in, abandon removes it, and a database of the final name that appeared
// meanwhile is left alone.
TEST_F(StagedOutputTest, NewDatabaseStagedWholeMovesInAsOneFile)
{
    const std::string folder = m_folder + "/out";
    const std::string database = folder + "/new.sqlite";
    fs::create_directory(folder);
    {
        StagedOutput staged;
        const std::string whole = staged.stageSqliteDatabase(database);
        EXPECT_EQ(whole, folder + "/" + staged.temporaryName("new.sqlite"));
        EXPECT_TRUE(staged.stageSqliteDatabase(database).empty());
        // The commit syncs the file: its database need not sync on its own.
        EXPECT_TRUE(StoreCore::FileSync::isSyncedAtCommit(whole));
        ASSERT_TRUE(write(DatastoreType_Sqlite, whole, "a", 2));
        ASSERT_TRUE(write(DatastoreType_Sqlite, whole, "b", 1));
        EXPECT_FALSE(fs::exists(database));
        EXPECT_TRUE(staged.commit()) << staged.lastError();
        EXPECT_FALSE(StoreCore::FileSync::isSyncedAtCommit(whole));
        EXPECT_FALSE(StoreCore::FileSync::isSyncedAtCommit(database));
    }
    EXPECT_EQ(count(DatastoreType_Sqlite, database, "a"), 2);
    EXPECT_EQ(count(DatastoreType_Sqlite, database, "b"), 1);
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"new.sqlite"});
    {
        // An existing database has its layers staged instead.
        StagedOutput staged;
        EXPECT_TRUE(staged.stageSqliteDatabase(database).empty());
        EXPECT_NE(staged.lastError().find("exists"), std::string::npos) << staged.lastError();
    }
    fs::remove(database);
    std::string abandoned;
    {
        StagedOutput staged;
        abandoned = staged.stageSqliteDatabase(database);
        ASSERT_TRUE(write(DatastoreType_Sqlite, abandoned, "a", 2));
    } // abandoned
    EXPECT_TRUE(fileNames(folder).empty());
    EXPECT_FALSE(StoreCore::FileSync::isSyncedAtCommit(abandoned));
    {
        StagedOutput staged;
        ASSERT_TRUE(write(DatastoreType_Sqlite, staged.stageSqliteDatabase(database), "a", 2));
        ASSERT_TRUE(write(DatastoreType_Sqlite, database, "other", 3));
        EXPECT_FALSE(staged.commit());
        EXPECT_NE(staged.lastError().find("another writer"), std::string::npos) << staged.lastError();
    }
    EXPECT_EQ(count(DatastoreType_Sqlite, database, "other"), 3);
    EXPECT_EQ(count(DatastoreType_Sqlite, database, "a"), -1);
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"new.sqlite"});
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

// A commit killed at any of its steps (a flush, the journal write, a
// rename, a deletion, the layers' transaction), and the recovery killed at
// any of its own steps as well: the next clean-up of the folder leaves the
// old outputs or the new ones, each complete and byte for byte, and nothing
// temporary. VEL_FAULT_SWEEP=all kills every step of the commit and,
// after each, every step of the recovery (tools/fault-sweep.sh); by default
// a sample runs.
TEST_F(StagedOutputTest, KilledCommitLeavesTheOldOrTheNewOutputs)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const char* sweep = std::getenv("VEL_FAULT_SWEEP");
    const bool everyStep = sweep != nullptr && std::strcmp(sweep, "all") == 0;
    const std::string folder = m_folder + "/out";
    const std::string a = folder + "/a.shp";
    const std::string b = folder + "/b.shp";
    const std::string database = folder + "/db.sqlite";
    struct Scenario {
        const char* name;
        std::function<void()> writeOld;
        std::function<bool()> writeNew; // in the child: stage, write, commit
        bool layer;
    };
    const Scenario scenarios[] = {
        {"two shapefile sets with sidecars only the old or the new set has",
            [&] {
                write(DatastoreType_SHP, a, "a", 3);
                write(DatastoreType_SHP, b, "b", 3);
                std::ofstream(folder + "/a.sbn") << "old index";
            },
            [&] {
                StagedOutput staged;
                const std::string ta = staged.stageShapefile(a);
                const std::string tb = staged.stageShapefile(b);
                std::ofstream(folder + "/" + staged.temporaryName("a.qix")) << "new index";
                return write(DatastoreType_SHP, ta, staged.temporaryName("a"), 1)
                    && write(DatastoreType_SHP, tb, staged.temporaryName("b"), 1) && staged.commit();
            },
            false},
        {"an output replacing its input", [&] { write(DatastoreType_SHP, a, "a", 3); },
            [&] {
                StagedOutput staged;
                return replaceAddingOne(staged, a);
            },
            false},
        {"a new database written whole", [] {},
            [&] {
                StagedOutput staged;
                const std::string whole = staged.stageSqliteDatabase(database);
                return !whole.empty() && write(DatastoreType_Sqlite, whole, "l", 1) && staged.commit();
            },
            true},
        {"a shapefile set and a layer in one group",
            [&] {
                write(DatastoreType_SHP, a, "a", 3);
                write(DatastoreType_Sqlite, database, "l", 3);
            },
            [&] {
                StagedOutput staged;
                const std::string ta = staged.stageShapefile(a);
                const std::string tl = staged.stageSqliteLayer(database, "l");
                return write(DatastoreType_SHP, ta, staged.temporaryName("a"), 1)
                    && write(DatastoreType_Sqlite, database, tl, 1) && staged.commit();
            },
            true},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        restoreFolder(folder, {});
        scenario.writeOld();
        const auto old = folderBytes(folder);
        const int oldLayer = scenario.layer ? count(DatastoreType_Sqlite, database, "l") : 0;
        // A run that is not killed tells the new outputs and the number of
        // steps.
        const std::string stepFile = m_folder + "/steps.txt";
        const ChildEnd clean = runChild(0, [&] {
            const bool done = scenario.writeNew();
            std::ofstream out(stepFile);
            for (const std::string& step : g_steps)
                out << step << "\n";
            return done ? 0 : 1;
        });
        ASSERT_EQ(clean.code, 0);
        std::vector<std::string> names;
        std::ifstream in(stepFile);
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
        const int steps = static_cast<int>(names.size());
        const auto fresh = withoutDatabase(folderBytes(folder));
        const int newLayer = scenario.layer ? count(DatastoreType_Sqlite, database, "l") : 0;
        ASSERT_TRUE(fresh != withoutDatabase(old) || newLayer != oldLayer);
        // The sample: before the first old file goes aside, before the first
        // and the last new file moves in, before the layers' transaction
        // commits and before the first old file is deleted; the recovery
        // after the first move is killed as well.
        std::set<int> sample;
        auto stepOf = [&](const char* kind, bool last) {
            int found = 0;
            for (int i = 0; i < steps; ++i) {
                if (names[i].compare(0, std::strlen(kind), kind) == 0 && (found == 0 || last))
                    found = i + 1;
            }
            return found;
        };
        for (const char* kind : {"aside ", "move ", "commit-layers ", "delete "})
            sample.insert(stepOf(kind, false));
        sample.insert(stepOf("move ", true));
        sample.erase(0);
        const int middle = stepOf("move ", false);
        int kills = 0;
        for (int k = 1; k <= steps; ++k) {
            if (!everyStep && sample.count(k) == 0)
                continue;
            restoreFolder(folder, old);
            const ChildEnd killed = runChild(k, [&] { return scenario.writeNew() ? 0 : 1; });
            ASSERT_TRUE(killed.killed) << "step " << k;
            ++kills;
            const auto leftovers = folderBytes(folder);
            // 0: the recovery runs uninterrupted; j: it is killed at its j-th
            // step first.
            for (int j = 0;; ++j) {
                SCOPED_TRACE("killed at commit step " + std::to_string(k) + ", recovery step " + std::to_string(j));
                restoreFolder(folder, leftovers);
                bool recoveryEnded = true;
                if (j > 0) {
                    recoveryEnded = !runChild(j, [&] { return StagedOutput::cleanUpFolder(folder) ? 0 : 1; }).killed;
                    kills += recoveryEnded ? 0 : 1;
                }
                std::string error;
                std::vector<std::string> messages;
                EXPECT_TRUE(StagedOutput::cleanUpFolder(folder, &error, &messages)) << error;
                const auto files = withoutDatabase(folderBytes(folder));
                const int layer = scenario.layer ? count(DatastoreType_Sqlite, database, "l") : 0;
                const bool isOld = files == withoutDatabase(old) && layer == oldLayer;
                const bool isNew = files == fresh && layer == newLayer;
                EXPECT_TRUE(isOld || isNew);
                EXPECT_FALSE(anyStagingName(fileNames(folder)));
                if (scenario.layer) {
                    EXPECT_TRUE(StagedOutput::cleanUpDatabase(database));
                    EXPECT_FALSE(anyStagingName(layerNames(database)));
                }
                if ((!isOld && !isNew) || (j > 0 && (recoveryEnded || !everyStep)) || (!everyStep && k != middle))
                    break;
            }
        }
        if (everyStep)
            std::printf("%s: %d commit steps, %d processes killed\n", scenario.name, steps, kills);
    }
}

// A set removed or renamed on commit and killed after any of its steps:
// once the folder is cleaned up the set is whole under one name (the old one
// when killed before its journal was whole or, for a rename, before every
// file had moved), never split between names or gone in part; a set
// replaced in the same group ends old or new with it.
TEST_F(StagedOutputTest, KilledRemovalOrRenameLeavesWholeSets)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/out";
    const std::string a = folder + "/a.shp";
    const std::string b = folder + "/b.shp";
    const std::string c = folder + "/c.shp";
    struct Scenario {
        const char* name;
        std::function<bool(StagedOutput&)> add;
        const std::string* gone; // the set that is gone once committed
        const std::string* made; // the set of 3 points that is there once committed
    };
    const Scenario scenarios[] = {
        {"a removal alone", [&](StagedOutput& staged) { return staged.removeShapefileOnCommit(a); }, &a, nullptr},
        {"a removal and a replacement",
            [&](StagedOutput& staged) {
                const std::string tb = staged.stageShapefile(b);
                return staged.removeShapefileOnCommit(a) && !tb.empty()
                    && write(DatastoreType_SHP, tb, staged.temporaryName("b"), 1);
            },
            &a, nullptr},
        {"a rename to a free name", [&](StagedOutput& staged) { return staged.moveShapefileOnCommit(a, c); }, &a, &c},
        {"a rename over another set", [&](StagedOutput& staged) { return staged.moveShapefileOnCommit(a, b); }, &a,
            &b},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        restoreFolder(folder, {});
        write(DatastoreType_SHP, a, "a", 3);
        write(DatastoreType_SHP, b, "b", 2);
        std::ofstream(folder + "/a.sbn") << "old index";
        const auto old = folderBytes(folder);
        auto work = [&] {
            StagedOutput staged;
            return scenario.add(staged) && staged.commit() ? 0 : 1;
        };
        const std::string stepFile = m_folder + "/steps.txt";
        ASSERT_EQ(runChild(-1,
                      [&] {
                          const int done = work();
                          std::ofstream(stepFile) << g_steps.size();
                          return done;
                      })
                      .code,
            0);
        const auto fresh = folderBytes(folder);
        ASSERT_NE(fresh, old);
        EXPECT_EQ(count(DatastoreType_SHP, *scenario.gone, fs::path(*scenario.gone).stem().string()), -1);
        if (scenario.made != nullptr) {
            EXPECT_EQ(count(DatastoreType_SHP, *scenario.made, fs::path(*scenario.made).stem().string()), 3);
        }
        int steps = 0;
        std::ifstream(stepFile) >> steps;
        ASSERT_GT(steps, 5);
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE("killed at step " + std::to_string(k));
            restoreFolder(folder, old);
            ASSERT_TRUE(runChild(k, work).killed);
            // A reader opening the folder before any writer ran sees whole
            // sets: the open itself finishes or undoes the commit.
            const int gone = count(DatastoreType_SHP, *scenario.gone, fs::path(*scenario.gone).stem().string());
            auto opened = folderBytes(folder);
            for (auto it = opened.begin(); it != opened.end();)
                it = StagedOutput::isStagingName(it->first) ? opened.erase(it) : std::next(it);
            EXPECT_TRUE(opened == old || opened == fresh);
            EXPECT_EQ(gone, opened == old ? 3 : -1);
            std::string error;
            EXPECT_TRUE(StagedOutput::cleanUpFolder(folder, &error)) << error;
            const auto files = folderBytes(folder);
            EXPECT_TRUE(files == old || files == fresh);
            EXPECT_FALSE(anyStagingName(fileNames(folder)));
        }
    }
}

std::string g_blockAtMove;

// Puts a folder that is not empty where the file that the step moves in
// goes, so that the move fails and so does putting the old file back.
void blockTheMove(const char* step)
{
    if (("move " + g_blockAtMove) == step)
        fs::create_directories(g_blockAtMove + "/x");
}

// A commit whose move fails and whose files cannot all be put back keeps
// its journal and its temporary files: once the process has ended, the
// next clean-up puts the old outputs back.
TEST_F(StagedOutputTest, CommitThatCannotUndoLeavesTheRestToTheRecovery)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/out";
    fs::create_directory(folder);
    ASSERT_TRUE(write(DatastoreType_SHP, folder + "/a.shp", "a", 3));
    ASSERT_TRUE(write(DatastoreType_SHP, folder + "/b.shp", "b", 3));
    const auto old = folderBytes(folder);
    g_blockAtMove = fs::canonical(folder).string() + "/b.shp";
    const ChildEnd child = runChild(0, [&] {
        StagedOutput::setStepHook(&blockTheMove);
        StagedOutput staged;
        for (const char* name : {"a", "b"}) {
            if (!write(DatastoreType_SHP, staged.stageShapefile(folder + "/" + name + ".shp"),
                    staged.temporaryName(name), 1))
                return 2;
        }
        return !staged.commit() && staged.lastError().find("not every file could be put back") != std::string::npos
            ? 0
            : 1;
    });
    ASSERT_EQ(child.code, 0);
    EXPECT_TRUE(anyStagingName(fileNames(folder)));
    fs::remove_all(g_blockAtMove);
    std::string error;
    std::vector<std::string> messages;
    EXPECT_TRUE(StagedOutput::cleanUpFolder(folder, &error, &messages)) << error;
    EXPECT_EQ(folderBytes(folder), old);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find("put back the old"), std::string::npos) << messages.front();
    EXPECT_NE(messages.front().find("process " + std::to_string(child.pid)), std::string::npos) << messages.front();
}

// One writer per output: a second process waits for the lock and then
// replaces what the first one wrote, or gives up naming the holder; the
// input is never lost.
TEST_F(StagedOutputTest, AFolderWhereAnOutputFileGoesIsRefusedAndLeftAlone)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/out";
    for (const char* member : {"a.shp", "a.dbf"}) {
        SCOPED_TRACE(member);
        fs::remove_all(folder);
        fs::create_directories(folder + "/" + member);
        std::ofstream(folder + "/" + member + "/keep.txt") << "kept";
        const auto before = folderBytes(folder);
        {
            // Found when the output is staged: nothing is written.
            StagedOutput staged;
            EXPECT_TRUE(staged.stageShapefile(folder + "/a.shp").empty());
            EXPECT_NE(staged.lastError().find(folder + "/" + member + " is a folder"), std::string::npos)
                << staged.lastError();
        }
        EXPECT_EQ(folderBytes(folder), before);
        EXPECT_FALSE(anyStagingName(fileNames(folder)));
    }
    {
        // A folder that appears while the output is written stops the
        // commit: the old output and the folder stay.
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_TRUE(write(DatastoreType_SHP, folder + "/b.shp", "b", 3));
        StagedOutput staged;
        const std::string temporary = staged.stageShapefile(folder + "/b.shp");
        ASSERT_TRUE(write(DatastoreType_SHP, temporary, fs::path(temporary).stem().string(), 1));
        fs::create_directories(folder + "/b.sbn/x");
        EXPECT_FALSE(staged.commit());
        EXPECT_NE(staged.lastError().find(folder + "/b.sbn is a folder"), std::string::npos) << staged.lastError();
    }
    EXPECT_EQ(count(DatastoreType_SHP, folder + "/b.shp", "b"), 3);
    EXPECT_TRUE(fs::is_directory(folder + "/b.sbn/x"));
    EXPECT_FALSE(anyStagingName(fileNames(folder)));
}

TEST_F(StagedOutputTest, AnOutputHeldByThisProcessFailsAtOnce)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/out";
    fs::create_directory(folder);
    // Nothing in this process would let the first group's lock go: the
    // second group fails at once, naming the output, instead of waiting.
    StagedOutput::setLockWaitSeconds(20);
    struct Case {
        const char* name;
        std::function<bool(StagedOutput&)> take;
        std::function<bool(StagedOutput&)> again;
        const char* output;
    };
    const std::string a = folder + "/a.shp";
    for (const Case& c : {
             Case{"a shapefile", [&](StagedOutput& s) { return !s.stageShapefile(a).empty(); },
                 [&](StagedOutput& s) { return !s.stageShapefile(folder + "/../out/a.shp").empty(); }, "a.shp"},
             Case{"a database layer", [&](StagedOutput& s) { return s.lockSqliteLayer(db(), "Roads"); },
                 [&](StagedOutput& s) { return !s.stageSqliteLayer(db(), "roads").empty(); }, "roads"},
         }) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        {
            StagedOutput first;
            ASSERT_TRUE(c.take(first)) << first.lastError();
            StagedOutput second;
            EXPECT_FALSE(c.again(second));
            EXPECT_NE(second.lastError().find("named twice"), std::string::npos) << second.lastError();
            EXPECT_NE(second.lastError().find(c.output), std::string::npos) << second.lastError();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Once the first group let go, the output is free again.
        StagedOutput later;
        EXPECT_TRUE(c.again(later)) << later.lastError();
    }
    StagedOutput::setLockWaitSeconds(-1);
}

TEST_F(StagedOutputTest, SecondWriterWaitsOrFailsNamingTheHolder)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string folder = m_folder + "/out";
    const std::string a = folder + "/a.shp";
    fs::create_directory(folder);
    ASSERT_TRUE(write(DatastoreType_SHP, a, "a", 3));

    // Two processes start together on the same same-file output: the one
    // that waits reads the input only after the other has replaced it.
    StagedOutput::setLockWaitSeconds(20);
    int expected = 3;
    for (int round = 0; round < 2; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                ::close(gate[1]);
                char c;
                (void)!::read(gate[0], &c, 1);
                StagedOutput staged;
                ::_exit(replaceAddingOne(staged, a) ? 0 : 1);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        expected += 2;
        EXPECT_EQ(count(DatastoreType_SHP, a, "a"), expected) << "round " << round;
        EXPECT_FALSE(anyStagingName(fileNames(folder)));
    }

    // A holder that does not let go: the other process gives up after the
    // wait, naming it, and the input stays as it was.
    StagedOutput::setLockWaitSeconds(0.2);
    {
        StagedOutput holder;
        ASSERT_TRUE(holder.lockShapefile(a));
        ASSERT_TRUE(holder.lockSqliteLayer(db(), "Roads"));
        const auto before = folderBytes(folder);
        const std::string reasonFile = m_folder + "/reason.txt";
        const ChildEnd other = runChild(0, [&] {
            StagedOutput staged;
            const bool replaced = replaceAddingOne(staged, a);
            std::ofstream(reasonFile) << staged.lastError() << "\n"
                                      << (staged.stageSqliteLayer(db(), "roads").empty() ? staged.lastError() : "");
            return replaced ? 0 : 1;
        });
        EXPECT_EQ(other.code, 1);
        std::ifstream in(reasonFile);
        const std::string pid = "process " + std::to_string(static_cast<long>(::getpid()));
        for (const char* output : {"a.shp", "roads"}) {
            std::string reason;
            std::getline(in, reason);
            EXPECT_NE(reason.find(pid), std::string::npos) << output << ": " << reason;
            EXPECT_NE(reason.find(output), std::string::npos) << reason;
        }
        fs::remove(reasonFile);
        EXPECT_EQ(folderBytes(folder), before);
    }
    // Let go: the lock files are gone and the output can be written.
    EXPECT_FALSE(anyStagingName(fileNames(folder)));
    StagedOutput staged;
    EXPECT_TRUE(replaceAddingOne(staged, a)) << staged.lastError();
    StagedOutput::setLockWaitSeconds(-1);
}

} // namespace VelStoreToolsTests
