// Paths that missions name: file names given in another case than on disk,
// and paths with drive letters.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <algorithm>
#include <iterator>

namespace MissionTest {
namespace {

class MissionPathsTest : public MissionFixture {
protected:
    void makeSet(const std::string& stem)
    {
        for (const char* extension : {".shp", ".shx", ".dbf"})
            writeFile(path(stem) + extension, stem + extension);
    }

    // Every file and folder under the test folder but the batch log, as
    // relative paths, sorted.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
            const std::string name = std::filesystem::relative(entry.path(), dir_).string();
            if (name != TaskRunner::kBatchLogFileName)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> shapefiles() const
    {
        std::vector<std::string> names;
        for (const std::string& name : listing()) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".shp") == 0)
                names.push_back(name);
        }
        return names;
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }
};

TEST_F(MissionPathsTest, StoreNamesAreFoundIgnoringCaseAndKeptAsGiven)
{
    struct Case {
        const char* what;
        std::vector<std::string> sets;     // shapefile sets on disk
        std::vector<std::string> missions; // run in order; the last one's outcome is checked
        bool succeeds;
        std::vector<std::string> after;    // the ".shp" files afterwards
        std::string logged;                // a part of the batch log
    };
    const Case cases[] = {
        {"delete finds the set ignoring case", {"Roads", "rivers"},
            {"<Mission id=\"32\"><ParaIn><FilePath>roads.shp</FilePath></ParaIn></Mission>"}, true, {"rivers.shp"},
            "/Roads.shp\"。"},
        {"two names differing in case are an error", {"Roads", "ROADS"},
            {"<Mission id=\"32\"><ParaIn><FilePath>roads.shp</FilePath></ParaIn></Mission>"}, false,
            {"ROADS.shp", "Roads.shp"}, "\"ROADS.shp\", \"Roads.shp\""},
        {"deleting a missing set says so", {"rivers"},
            {"<Mission id=\"32\"><ParaIn><FilePath>Roads.shp</FilePath></ParaIn></Mission>"}, true,
            {"rivers.shp"}, "无需删除：\"" + path("Roads.shp") + "\" 不存在。"},
        {"rename keeps the case it is given", {"roads"},
            {"<Mission id=\"40\"><Name a=\"Roads.shp\" b=\"MainRoads\"/></Mission>"}, true, {"MainRoads.shp"},
            "/roads.shp\"。"},
        {"a renamed set is deleted by its new name", {"Roads"},
            {"<Mission id=\"40\"><Name a=\"Roads.shp\" b=\"Streets.shp\"/></Mission>",
                "<Mission id=\"32\"><ParaIn><FilePath>Streets.shp</FilePath></ParaIn></Mission>"},
            true, {}, ""},
        {"rename refuses a name two sets match", {"Roads", "ROADS"},
            {"<Mission id=\"40\"><Name a=\"roads\" b=\"Streets\"/></Mission>"}, false, {"ROADS.shp", "Roads.shp"},
            "\"ROADS.shp\", \"Roads.shp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder stays (it is the working folder, where the log goes).
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(entry.path());
        for (const std::string& set : c.sets)
            makeSet(set);
        bool outcome = false;
        for (const std::string& mission : c.missions)
            outcome = run(mission, dir_);
        EXPECT_EQ(outcome, c.succeeds);
        EXPECT_EQ(shapefiles(), c.after);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
}

TEST_F(MissionPathsTest, InputsAndOutputsAreFoundIgnoringCase)
{
    makeLayer("Roads.shp", "Roads", {{0, 0, "a"}, {5, 5, "b"}, {9, 9, "a"}});
    makeLayer("Selected.shp", "Selected", {{1, 1, "old"}});
    // The input named in lower case opens; the output named in lower case
    // replaces the set on disk instead of making a second one beside it.
    ASSERT_TRUE(run("<Mission id=\"88\"><ParaIn><FilePath>roads</FilePath><Field>CLASS</Field></ParaIn>"
                    "<ParaOut><FilePath>selected.shp</FilePath></ParaOut></Mission>",
        dir_));
    EXPECT_EQ(shapefiles(), (std::vector<std::string>{"Roads.shp", "Selected.shp"}));
    EXPECT_EQ(features(path("Selected.shp")), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(log().find("/Roads.shp\"。"), std::string::npos) << log();
}

// Layer names of a database are compared without regard to case by the
// database itself: deletion and rename reach the layer in either case.
TEST_F(MissionPathsTest, DatabaseLayersAreFoundIgnoringCase)
{
    makeLayer("Data.sqlite", "Roads", {{1, 1, "a"}});
    makeLayer("Data.sqlite", "Rivers", {{1, 1, "r"}});
    EXPECT_TRUE(run("<Mission id=\"32\"><ParaIn><FilePath>roads</FilePath></ParaIn></Mission>", path("Data.sqlite")));
    EXPECT_TRUE(run("<Mission id=\"40\"><Name a=\"rivers\" b=\"Streams\"/></Mission>", path("Data.sqlite")));
    // A layer named "<database>;<layer>" with the database file in another case.
    EXPECT_TRUE(run("<Mission id=\"32\"><FilePath>" + path("data.sqlite") + ";streams</FilePath></Mission>", ""));
    EXPECT_EQ(features(path("Data.sqlite;Roads")), std::vector<std::string>{});
    EXPECT_EQ(log().find("无需删除"), std::string::npos) << log();
    EXPECT_NE(log().find("/Data.sqlite\"。"), std::string::npos) << log();
    EXPECT_EQ(features(path("Data.sqlite;Rivers")), std::vector<std::string>{});
}

TEST_F(MissionPathsTest, DriveLettersAreRefusedBeforeAnythingIsCreated)
{
    makeLayer("roads.shp", "roads", {{0, 5, "main", "", 0, {{20, 5}}}, {10, 0, "main", "", 0, {{10, 20}}}});
    const std::string topology = "<Mission id=\"16\"><ParaIn><Layers><FilePath>roads</FilePath></Layers><Parameter>"
                                 "<ExportTopoConnectionString>%</ExportTopoConnectionString></Parameter></ParaIn>"
                                 "</Mission>";
    auto with = [](std::string text, const std::string& value) { return text.replace(text.find('%'), 1, value); };
    const std::string missions[] = {
        with(topology, "Z:\\out\\topo"),
        with(topology, "Z:/out/topo.sqlite;topo"),
        "<Mission id=\"16\"><ParaIn><Layers><FilePath>Z:\\data\\roads</FilePath></Layers></ParaIn></Mission>",
        "<Mission id=\"88\"><ParaIn><FilePath>roads</FilePath><Field>CLASS</Field></ParaIn>"
        "<ParaOut><FilePath> z:/out/main.shp</FilePath></ParaOut></Mission>",
        "<Mission id=\"32\"><ParaIn><FilePath>Z:\\data\\roads.shp</FilePath></ParaIn></Mission>",
        "<Mission id=\"40\"><Name a=\"roads\" b=\"Z:/out/roads\"/></Mission>",
    };
    const std::vector<std::string> before = listing();
    for (const std::string& mission : missions) {
        SCOPED_TRACE(mission);
        EXPECT_FALSE(run(mission, dir_));
        EXPECT_EQ(listing(), before);
    }
    // A mission file whose base has a drive letter runs none of its missions.
    writeFile(path("job.xml"), "<CartoJobFile><RelativePath>Z:\\data</RelativePath>"
                               "<Mission id=\"32\"><ParaIn><FilePath>roads</FilePath></ParaIn></Mission>"
                               "</CartoJobFile>");
    const std::vector<std::string> withJob = listing();
    EXPECT_FALSE(TaskRunner::FunctionsProcessing::DoXMLFile(path("job.xml").c_str(), nullptr, false));
    EXPECT_EQ(listing(), withJob);

    const std::string text = log();
    size_t refusals = 0;
    for (size_t at = text.find("本系统没有盘符"); at != std::string::npos;
         at = text.find("本系统没有盘符", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, std::size(missions) + 1) << text;
    EXPECT_NE(text.find("\"Z:\\out\\topo\" 以盘符开头"), std::string::npos) << text;
}

} // namespace
} // namespace MissionTest
