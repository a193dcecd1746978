// Operator missions on small layers: which inputs pair with which outputs,
// when an output takes its input's place, and that every failure names its
// cause and leaves no store open.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <set>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using Vel::TaskRunner::OperatorMission::OperatorStores;

// Each test writes a mission as XML text, runs it in the test's own folder through run(), and then
// judges it from outside: by the features read back, the files on disk, the log and the number of
// stores still held. SetUp builds the inputs before every test, so a test may replace or damage
// them. The tests with tables run many cases on that one set of inputs, so a case must clear the
// output folder itself, and the held count is checked after each run so that a leak shows at the
// case that caused it.
class OperatorStoresTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // The layers hold two, one and three features with names of their own, so an output filled
        // from the wrong input shows in its list of names.
        makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 10}, {20, 0, "a2", "", 10}});
        makeLayer("in/b.shp", "b", {{0, 20, "b1", "", 10}});
        makeLayer("in/c.shp", "c", {{40, 0, "c1", "", 10}, {40, 20, "c2", "", 10}, {60, 0, "c3", "", 10}});
        // The same two features as in/a.shp, but as layer a of a database, for the cases whose
        // base is a database instead of a folder.
        makeLayer("in.sqlite", "a", {{0, 0, "a1", "", 10}, {20, 0, "a2", "", 10}});
    }

    // Every file under the folder with its bytes.
    std::map<std::string, std::string> snapshot(const std::string& folder) const
    {
        // Keyed by full path with the bytes as value, so comparing two snapshots finds added,
        // removed and changed files alike. The folder must exist, or the iterator throws.
        // in.sqlite lies beside the folder in and is not part of snapshot("in").
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(path(folder))) {
            if (entry.is_regular_file())
                files[entry.path().string()] = readFile(entry.path().string());
        }
        return files;
    }
};

TEST_F(OperatorStoresTest, CopyModePairsOutputsWithTheirTemplates)
{
    struct Case {
        const char* label;
        std::vector<std::string> sources;
        std::vector<std::string> outputs;
        // Compared as an exact list, so the order of the features counts too: sources merged into
        // one output follow each other in mission order.
        std::map<std::string, std::vector<std::string>> written; // output file: its features
        std::vector<std::string> absent;
    };
    // Pairing goes by place, and an input that does not open keeps its place: with in/a, in/none,
    // in/c the third output gets c1 to c3 and o/2 is not written. Entries that start with a tag
    // must reach the mission as markup, not as a path. The third case relies on this to close its
    // Layers element and open a second one with the same note.
    const std::vector<Case> cases = {
        {"three sources into one output", {"in/a", "in/b", "in/c"}, {"o/all"},
            {{"o/all.shp", {"a1", "a2", "b1", "c1", "c2", "c3"}}}, {}},
        {"the second input does not open: outputs 1 and 3 after inputs 1 and 3", {"in/a", "in/none", "in/c"},
            {"o/1", "o/2", "o/3"}, {{"o/1.shp", {"a1", "a2"}}, {"o/3.shp", {"c1", "c2", "c3"}}}, {"o/2.shp"}},
        {"two output elements after the first source: the second source goes to the second output",
            {"in/a", "in/b"}, {"o/1", "</Layers><Layers note=\"DstDataStores\"><FilePath>o/2</FilePath>"},
            {{"o/1.shp", {"a1", "a2"}}, {"o/2.shp", {"b1"}}}, {}},
        {"a source marked as mosaic in another case is a source", {"<FilePath mosaic=\"True\">in/b</FilePath>"},
            {"o/b"}, {{"o/b.shp", {"b1"}}}, {}},
        {"an element whose name ends in FilePath opens, one in lower case does not",
            {"<OldFilePath>in/a</OldFilePath>", "<filepath>in/b</filepath>", "in/c"}, {"o/1", "o/2", "o/3"},
            {{"o/1.shp", {"a1", "a2"}}, {"o/3.shp", {"c1", "c2", "c3"}}}, {"o/2.shp"}},
    };
    for (const Case& c : cases) {
        // Outputs of an earlier case would spoil the checks: o/2.shp is written by the third case
        // and must be absent in the fifth.
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(192, operatorLayers("SourceDataStore", c.sources),
                            operatorLayers("DstDataStores", c.outputs)),
            dir_))
            << c.label << "\n" << log();
        for (const auto& written : c.written)
            EXPECT_EQ(features(path(written.first)), written.second) << c.label << " " << written.first;
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(OperatorStoresTest, AnOutputThatCannotBeMadeLeavesItsInputAlone)
{
    // A regular file stands where blocker/2 needs a folder, so the second output cannot be
    // created.
    writeFile(path("blocker"), "a file where a folder should be");
    const auto before = snapshot("in");
    // One failed output does not fail the mission: the pairs before and after it are still
    // written, and the log names the one that was not.
    EXPECT_TRUE(run(operatorMission(192, operatorLayers("SourceDataStore", {"in/a", "in/b", "in/c"}),
                        operatorLayers("DstDataStores", {"o/1", "blocker/2", "o/3"})),
        dir_));
    EXPECT_EQ(snapshot("in"), before);
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(features(path("o/3.shp")), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_NE(log().find("blocker/2"), std::string::npos) << log();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(OperatorStoresTest, AnOutputNamedLikeItsInputReplacesItOnlyAfterSuccess)
{
    struct Case {
        const char* label;
        std::string base;
        std::string input;    // as the mission names it
        std::string location; // as the fixture opens it
        const char* sql;
        bool succeeds;
    };
    // Success and refusal are each run on a folder and on a database. The condition on a field the
    // layer does not have makes the operator refuse after the mission has been read.
    const std::vector<Case> cases = {
        {"folder, success", dir_, "in/a", path("in/a.shp"), "", true},
        {"database, success", path("in.sqlite"), "a", path("in.sqlite") + ";a", "", true},
        {"folder, operator refusal", dir_, "in/a", path("in/a.shp"), "NOSUCHFIELD = 1", false},
        {"database, operator refusal", path("in.sqlite"), "a", path("in.sqlite") + ";a", "NOSUCHFIELD = 1", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = features(c.location);
        const auto files = snapshot("in");
        const std::string sqlFile = readFile(path("in.sqlite"));
        // Without a condition this gives a plain FilePath element; with one, for example,
        // <FilePath sql="NOSUCHFIELD = 1">in/a</FilePath>.
        const std::string layer = std::string("<FilePath") + (c.sql[0] != '\0' ? std::string(" sql=\"") + c.sql + "\"" : "")
            + ">" + c.input + "</FilePath>";
        // The output gets the same name as the input under the same base, so both mean one layer.
        EXPECT_EQ(run(operatorMission(244, operatorLayers("SrsDataStore", {layer}) + "<Parameter/>",
                          operatorLayers("DstDataStores", {c.input})),
                      c.base),
            c.succeeds)
            << c.label << "\n" << log();
        // Holds for both outcomes: a refusal keeps the old layer, and a success puts one with the
        // same feature names in its place.
        EXPECT_EQ(features(c.location), before) << c.label;
        // The whole test folder is searched, since a leftover could lie beside the input or beside
        // the database. Only the last part of each path is kept, so the name of the test folder
        // itself cannot match.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        for (const std::string& name : names) {
            EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << c.label << " " << name;
            EXPECT_EQ(name.find(".vel"), std::string::npos) << c.label << " " << name;
        }
        // Only a refusal must keep the input files byte for byte; a success may write them anew.
        if (!c.succeeds) {
            EXPECT_EQ(snapshot("in"), files) << c.label;
            // No temporary layer stays in the database.
            EXPECT_EQ(command("ogrinfo -ro -q '" + path("in.sqlite") + "'"), 0);
            // ogrinfo numbers the layers it lists. The space after "1: a" rules out a longer name
            // that begins with a, and no "2: " means there is no second layer.
            const std::string layers = readFile(path("command.out"));
            EXPECT_NE(layers.find("1: a "), std::string::npos) << layers;
            EXPECT_EQ(layers.find("2: "), std::string::npos) << layers;
        }
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(OperatorStoresTest, ASelectionThatMatchesNothingIsLoggedWithItsLayer)
{
    // An empty selection is no failure: the mission succeeds and the second pair is still written.
    EXPECT_TRUE(run(operatorMission(244,
                        operatorLayers("SrsDataStore", {"<FilePath sql=\"CLASS = 'zz'\">in/a</FilePath>", "in/b"}),
                        operatorLayers("DstDataStores", {"o/a", "o/b"})),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/b.shp")), (std::vector<std::string>{"b1"}));
    const std::string text = log();
    // The message must quote the layer and the condition as the mission gives them.
    EXPECT_NE(text.find("in/a 的 sql 条件“CLASS = 'zz'”未选中任何要素"), std::string::npos) << text;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(OperatorStoresTest, FailuresNameTheirCauseAndLeaveNothingOpen)
{
    // Uses the plural role, which missions 192, 243 and 244 read. Mission 213 reads DstDataStore,
    // so passing this text to it is itself a cause of refusal.
    const std::string out = operatorLayers("DstDataStores", {"o/x"});
    struct Case {
        const char* label;
        // The whole mission text, because the last case needs a mission with no ParaOut element at
        // all.
        std::string mission;
        const char* named;
    };
    // In the mosaic case one of the two sources is the mosaic layer, which leaves one source for
    // two outputs. The byte setting of 300 is over the limit of 255. In the case of mission 243,
    // in/b opens as the district layer but does not make up for the missing SrsDataStore input.
    const std::vector<Case> cases = {
        {"192 with every source a mosaic layer",
            operatorMission(192, operatorLayers("SourceDataStore", {"<FilePath mosaic=\"true\">in/a</FilePath>"}), out),
            "SourceDataStore"},
        {"192 mosaic mode with more outputs than sources",
            operatorMission(192,
                operatorLayers("SourceDataStore", {"in/a", "<FilePath mosaic=\"true\">in/b</FilePath>"}),
                operatorLayers("DstDataStores", {"o/x"}) + operatorLayers("DstDataStores", {"o/y"})),
            "输出图层多于源图层"},
        {"192 without any output", operatorMission(192, operatorLayers("SourceDataStore", {"in/a"}), ""),
            "DstDataStores"},
        {"213 with its outputs under the plural role",
            operatorMission(213, operatorLayers("SourceDataStore", {"in/a"}), out), "DstDataStore"},
        {"213 with no input that opens", operatorMission(213, operatorLayers("SourceDataStore", {"in/none"}), out),
            "in/none"},
        {"213 with a byte setting out of range",
            operatorMission(213, operatorLayers("SourceDataStore", {"in/a"}) + "<Parameter><LinkArcStyle>300"
                "</LinkArcStyle></Parameter>", operatorLayers("DstDataStore", {"o/x"})),
            "LinkArcStyle 300"},
        {"243 with no input that opens", operatorMission(243, operatorLayers("SrsDataStore", {"in/none"})
                + operatorLayers("DistrictDataStore", {"in/b"}), out), "in/none"},
        {"244 without ParaOut", "<Mission id=\"244\"><ParaIn>" + operatorLayers("SrsDataStore", {"in/a"})
                + "</ParaIn></Mission>", "ParaOut"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Two cases look for in/none, so the log of the one before must not answer for the next.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/x.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
