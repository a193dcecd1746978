// Mission 83 on small layers: its symbol entries with their carried-over
// texts, the library file found from the mission's folder (absolute as
// written, either separator), the outputs chosen by note, and what it
// refuses before an output is made.

#include "MissionRefusalFixture.h"

#include "../../src/OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Scarp teeth 0.75 mm long every 2 mm, on one side of the line.
const char kConfigSymbolLibrary[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PolylineSymbolStream>"
    "<PolylineSymbol type=\"FeatureLineSymbolType_ScarpSimple\" name=\"slope\">"
    "<LongLineInterval>2</LongLineInterval><LongLineSymbolLength>0.75</LongLineSymbolLength>"
    "<ShortLineSymbolLength>0.3</ShortLineSymbolLength><ShortLineOffset>1</ShortLineOffset>"
    "<Flag>1</Flag><Mode>1</Mode><IsMapScale>true</IsMapScale></PolylineSymbol>"
    "</PolylineSymbolStream>\n";

// values goes inside SymboldValues, where the field values belong, and rest follows it with Name
// and Scale. SymboldValues is written even when values is empty, because its presence is what
// makes an element count as an entry.
std::string configEntry(const std::string& values, const std::string& rest)
{
    return "<Parameter><SymboldValues>" + values + "</SymboldValues>" + rest + "</Parameter>";
}

// Each test builds its text with configEntry and mission, then either plans it to see how the
// entries are read or runs it to see what is drawn. The entries choose source lines by CLASS and
// name a symbol of the library in sym. The three parts therefore have to agree: the value scarp in
// the layer, the symbol name slope in the library, and both in the entry.
class SymbolConfigMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        fs::create_directories(path("sym"));
        // Lines 100 long; CLASS is the value the entries choose by.
        makeLayer("in/lines.shp", "lines", {{0, 0, "scarp", "", 0, {{100, 0}}}, {0, 50, "other", "", 0, {{100, 50}}}});
        // The library lies in a folder beside in, so a relative path to it resolves only from the
        // mission's folder and not from that of the source layer.
        writeFile(path("sym/lines.xml"), kConfigSymbolLibrary);
    }

    // config is the element that names the library. Left empty, the mission can still be planned,
    // which the entry test uses, but running it is refused.
    std::string mission(const std::string& config, const std::string& entries,
        const std::string& outputs = "<FilePath note=\"dstDataStore_Line\">o/1.shp</FilePath>") const
    {
        return operatorMission(83,
            "<FilePath note=\"srsDataStore\">in/lines</FilePath>" + config
                + "<SymboldFields><UpDownLineField>CLASS</UpDownLineField></SymboldFields>" + entries,
            outputs);
    }
};

TEST_F(SymbolConfigMissionTest, EntriesCarryOverWhatTheyLeaveOut)
{
    struct Case {
        const char* label;
        std::string entries;
        std::vector<std::string> read; // pair, value, up value, name and scale of each entry
    };
    // Each entry is flattened into one string, so a failure shows all its parts at once. An empty
    // name leaves two spaces in a row, as in "single a/  0", and a scale that no entry has set
    // reads 0.
    const auto text = [](const SymbolEntryPlan& entry) {
        return std::string(entry.pair ? "pair " : "single ") + entry.fieldValue + "/" + entry.upFieldValue + " "
            + entry.symbolName + " " + std::to_string(static_cast<int>(entry.symbolScale));
    };
    // In the pair case the second entry gives only its down value e and Scale 500, so u and cut
    // come from the first: "pair e/u cut 500". In the last case Other has no SymboldValues, so it
    // is skipped and its Name x must not be carried into the entry after it either.
    const std::vector<Case> cases = {
        {"a second entry without Name takes the first one's",
            configEntry("<FieldValue>a</FieldValue>", "<Name>slope</Name><Scale>1000</Scale>")
                + configEntry("<FieldValue>b</FieldValue>", ""),
            {"single a/ slope 1000", "single b/ slope 1000"}},
        {"an empty Name is empty, a missing FieldValue carried",
            configEntry("<FieldValue>a</FieldValue>", "<Name>slope</Name>") + configEntry("", "<Name></Name>"),
            {"single a/ slope 0", "single a/  0"}},
        {"a DownFieldValue makes a pair, its up value carried on",
            configEntry("<DownFieldValue>d</DownFieldValue><UpFieldValue>u</UpFieldValue>", "<Name>cut</Name>")
                + configEntry("<DownFieldValue>e</DownFieldValue>", "<Scale>500</Scale>"),
            {"pair d/u cut 0", "pair e/u cut 500"}},
        {"an element without SymboldValues is no entry, whatever its name",
            configEntry("<FieldValue>a</FieldValue>", "") + "<Other><Name>x</Name></Other>"
                + "<Entry><SymboldValues><FieldValue>c</FieldValue></SymboldValues></Entry>",
            {"single a/  0", "single c/  0"}},
    };
    for (const Case& c : cases) {
        // A new plan for each case keeps texts from one case from being carried into the next.
        CallPlan planned;
        ASSERT_TRUE(plan(83, mission("", c.entries), planned)) << c.label << LastError::text();
        std::vector<std::string> read;
        for (const SymbolEntryPlan& entry : planSymbolEntries(planned))
            read.push_back(text(entry));
        EXPECT_EQ(read, c.read) << c.label;
    }
}

TEST_F(SymbolConfigMissionTest, TheLibraryIsFoundFromTheMissionFolderAndDrawnIntoTheOutputsOfTheirNotes)
{
    // scarp matches the first of the two source lines and slope the one symbol in the library.
    const std::string entries = configEntry("<FieldValue>scarp</FieldValue>", "<Name>slope</Name><Scale>1000</Scale>");
    struct Case {
        const char* label;
        std::string config;
        std::string outputs;
        bool lines;
        bool polygons;
    };
    // The first path holds a single backslash once C++ has read the escape. The second is absolute
    // and must not have the mission's folder put in front of it. The third leaves out the line
    // output, which is no error as long as the polygon one is there.
    const std::vector<Case> cases = {
        {"relative with a backslash", "<A note=\"configFile\">sym\\lines.xml</A>",
            "<FilePath note=\"dstDataStore_Line\">o/1.shp</FilePath>", true, false},
        {"absolute as written", "<A note=\"configFile\">" + path("sym/lines.xml") + "</A>",
            "<FilePath note=\"dstDataStore_Line\">o/1.shp</FilePath>", true, false},
        {"a polygon output alone", "<A note=\"configFile\">sym/lines.xml</A>",
            "<FilePath note=\"dstDataStore_Polygon\">o/2.shp</FilePath>", false, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // The text is kept to show at the end of the round that drawing only reads the library and
        // does not write it back.
        const std::string before = readFile(path("sym/lines.xml"));
        ASSERT_TRUE(run(mission(c.config, entries, c.outputs), dir_)) << c.label << LastError::text() << log();
        // Both files are checked in each case, so an output made without being asked for fails
        // too.
        EXPECT_EQ(exists(path("o/1.shp")), c.lines) << c.label;
        EXPECT_EQ(exists(path("o/2.shp")), c.polygons) << c.label;
        if (c.lines) {
            // Only the chosen line is drawn, with its attributes.
            const std::vector<std::string> drawn = features(path("o/1.shp"));
            // With no features the loop below would check nothing and pass, so an empty output has
            // to stop the test first.
            ASSERT_FALSE(drawn.empty()) << c.label;
            for (const std::string& feature : drawn)
                EXPECT_EQ(feature, "scarp") << c.label;
            EXPECT_EQ(layerGeometryType("o/1.shp"), Vel::Geometries::GeometryType_LineString) << c.label;
        } else {
            EXPECT_EQ(layerGeometryType("o/2.shp"), Vel::Geometries::GeometryType_Polygon) << c.label;
        }
        EXPECT_EQ(readFile(path("sym/lines.xml")), before) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(SymbolConfigMissionTest, RefusalsNameTheirCauseAndMakeNoOutput)
{
    // The text ends inside an open tag, so the file exists but cannot be parsed. The refusal must
    // name the file, just as it does for a missing one.
    writeFile(path("sym/broken.xml"), "<PolylineSymbolStream><PolylineSymbol");
    const std::string entries = configEntry("<FieldValue>scarp</FieldValue>", "<Name>slope</Name>");
    const std::string config = "<A note=\"configFile\">sym/lines.xml</A>";
    // Each case gives a label, the mission text and the words the refusal must name. The two texts
    // built without mission() also lack SymboldFields, yet it is the source that has to be named.
    const std::vector<MissionRefusal> cases = {
        {"a missing library file", mission("<A note=\"configFile\">sym/none.xml</A>", entries), "sym/none.xml"},
        {"no library file given", mission("", entries), "configFile"},
        {"a file that is no library", mission("<A note=\"configFile\">sym/broken.xml</A>", entries), "sym/broken.xml"},
        {"the source does not open",
            operatorMission(83, "<FilePath note=\"srsDataStore\">in/none</FilePath>" + config + entries,
                "<FilePath note=\"dstDataStore_Line\">o/1.shp</FilePath>"),
            "in/none"},
        {"without a source", operatorMission(83, config + entries, "<FilePath note=\"dstDataStore_Line\">o/1.shp</FilePath>"),
            "srsDataStore"},
        {"no output of either note", mission(config, entries, "<FilePath note=\"other\">o/1.shp</FilePath>"),
            "dstDataStore_Line"},
        {"the output cannot be made",
            mission(config, entries, "<FilePath note=\"dstDataStore_Line\">blocker/1.shp</FilePath>"), "ParaOut"},
    };
    expectRefused(cases, {"in/lines.shp", "sym/lines.xml"});
}

} // namespace
} // namespace MissionTest
