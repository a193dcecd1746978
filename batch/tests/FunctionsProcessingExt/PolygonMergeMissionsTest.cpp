// Missions 100, 122 and 124: their plans read from mission text alone (the
// scaled buffer, the setter order, the field pairs, the priority lists),
// then runs on small layers: a destination changed only after success, the
// error layers of 124 with their template's fields, and failures that leave
// every input as it was.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <map>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Builds a one-mission document. The settings land in a Parameter element that is written even
// when they are empty, so a mission with no Parameter at all has to be spelled out by hand, as the
// failure cases do for 103. Nothing is escaped: callers pass finished XML.
std::string mergeMission(int id, const std::string& paraIn, const std::string& settings, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "<Parameter>" + settings + "</Parameter></ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

// An empty role leaves the note attribute out altogether. Every layer goes in as a FilePath, in
// the order given.
std::string mergeLayers(const std::string& role, const std::vector<std::string>& layers)
{
    std::string text = role.empty() ? "<Layers>" : "<Layers note=\"" + role + "\">";
    // Only a "<" at position 0 counts as markup. "a" becomes <FilePath>a</FilePath>, while an
    // entry that brings its own element, such as one with split="true", is copied unchanged.
    for (const std::string& layer : layers)
        text += layer.rfind("<", 0) == 0 ? layer : "<FilePath>" + layer + "</FilePath>";
    return text + "</Layers>";
}

// Every call of the plan as "setter" or "setter=value".
std::vector<std::string> mergeCalls(const CallPlan& plan)
{
    std::vector<std::string> calls;
    // Immediate calls come first and deferred calls after them, so the expected lists in the plan
    // tests follow that order and not simply the order of the mission text.
    for (const std::vector<PlannedCall>* list : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *list) {
            std::string text = call.setter;
            // to_string writes six decimals, and the cut keeps everything up to the last character
            // that is not 0. 20 gives "20.000000" and then "20.", 0 gives "0.", 2.5 gives "2.5";
            // whole numbers therefore end in a point. A value of a type not handled here adds
            // nothing, so the comparison sees only the setter's name.
            if (const double* value = std::get_if<double>(&call.value))
                text += "=" + std::to_string(*value).substr(0, std::to_string(*value).find_last_not_of('0') + 1);
            else if (const TextPair* pair = std::get_if<TextPair>(&call.value))
                text += "=" + pair->first + "/" + pair->second;
            else if (const std::string* value = std::get_if<std::string>(&call.value))
                text += "=" + *value;
            calls.push_back(text);
        }
    }
    return calls;
}

TEST(PolygonMergeMissionPlan, ShrinkExpandScalesItsBufferAndKeepsTheSetterOrder)
{
    struct Case {
        const char* settings;
        const char* offset;
    };
    // With a scale of 10000 the distance 2 becomes 2 * 10000 / 1000 = 20. A scale of 0 or none
    // leaves the 2 as written. An empty or absent BufferDis still plans the call, with 0.
    for (const Case& c : {Case{"<Scale>10000</Scale><BufferDis>2</BufferDis>", "setOffSetDis=20."},
             Case{"<Scale>0</Scale><BufferDis>2</BufferDis>", "setOffSetDis=2."},
             Case{"<BufferDis>2</BufferDis>", "setOffSetDis=2."},
             Case{"<Scale>10000</Scale><BufferDis></BufferDis>", "setOffSetDis=0."},
             Case{"<Scale>10000</Scale>", "setOffSetDis=0."}}) {
        ParsedMission parsed(mergeMission(122, mergeLayers("", {"a"}), c.settings, mergeLayers("Any", {"o"})));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(122), parsed.mission(), "/job", plan)) << c.settings;
        // Whole lists are compared, so a call that is added, dropped or moved fails the test. The
        // six setters after the offset are checked by name and place only.
        EXPECT_EQ(mergeCalls(plan), (std::vector<std::string>{c.offset, "setEndType", "setJoinType",
                                        "setPolyFillType", "setNormalize", "setSmallOutPut", "setMultiPart"}))
            << c.settings;
        // Outputs are made whatever their note.
        EXPECT_EQ(plan.outputs.size(), 1u);
    }
}

TEST(PolygonMergeMissionPlan, AnnexPairsEachValueWithItsPriority)
{
    struct Case {
        const char* semantics;
        bool planned;
        std::vector<std::string> calls; // the Semantics calls
    };
    // Values and priorities are comma lists matched by position: "forest,grass" with "2,1" gives
    // forest/2 and grass/1. A field name alone is enough for a plan without pairs. Two values
    // against one priority are refused, and so is the fourth case, whose lists are equally long
    // but whose priority is no number and which has no FieldName. With no Semantics at all the
    // mission is still planned.
    const std::vector<Case> cases = {
        {"<Semantics><FieldName>landuse</FieldName><PriorityFieldValue>forest,grass</PriorityFieldValue>"
         "<Priority>2,1</Priority></Semantics>",
            true, {"setPriorityFieldName=landuse", "addPriorityFieldValue=forest/2", "addPriorityFieldValue=grass/1"}},
        {"<Semantics><FieldName>landuse</FieldName></Semantics>", true, {"setPriorityFieldName=landuse"}},
        {"<Semantics><FieldName>landuse</FieldName><PriorityFieldValue>forest,grass</PriorityFieldValue>"
         "<Priority>2</Priority></Semantics>",
            false, {}},
        {"<Semantics><PriorityFieldValue>forest</PriorityFieldValue><Priority>high</Priority></Semantics>", false, {}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(mergeMission(124, mergeLayers("", {"<FilePath split=\"true\">a</FilePath>"}), c.semantics,
            mergeLayers("DstDataStores", {"o"})));
        CallPlan plan;
        // A refused case leaves its message behind. Without this reset the search for "Semantics"
        // below could succeed on the text of an earlier case.
        LastError::clear();
        ASSERT_EQ(planMission(*findMissionTable(124), parsed.mission(), "/job", plan), c.planned) << c.semantics;
        if (!c.planned) {
            EXPECT_NE(LastError::text().find("Semantics"), std::string::npos) << LastError::text();
            continue;
        }
        std::vector<std::string> semantics;
        for (const std::string& call : mergeCalls(plan)) {
            // The plan holds other calls besides those under test, so they are picked out by the
            // word "Priority". setPriorityType contains it too and has to be excluded, or it would
            // turn up in lists that do not expect it.
            if (call.find("Priority") != std::string::npos && call.find("setPriorityType") == std::string::npos)
                semantics.push_back(call);
        }
        EXPECT_EQ(semantics, c.calls) << c.semantics;
    }
}

TEST(PolygonMergeMissionPlan, AggregateTakesTheKeyPairFirstAndEveryElementAfterTheFirstField)
{
    // PrimaryField stands second in the text, yet its pair AUX/CLASS is planned first, followed by
    // the index call. Then each element from the first Field onward gives a pair, whatever its
    // name: Field, PrimaryField a second time, and Other, whose absent srcField leaves the left
    // side blank as "/AUX".
    ParsedMission parsed(mergeMission(100, "<SrcFilePath>a</SrcFilePath><DstFilePath>b</DstFilePath>",
        "<Field srcField=\"CLASS\" dstField=\"AUX\"/><PrimaryField srcField=\"AUX\" dstField=\"CLASS\"/>"
        "<Other dstField=\"AUX\"/>",
        ""));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(100), parsed.mission(), "/job", plan));
    EXPECT_EQ(mergeCalls(plan), (std::vector<std::string>{"addFieldPair=AUX/CLASS", "setPrimaryFieldIndex",
                                    "addFieldPair=CLASS/AUX", "addFieldPair=AUX/CLASS", "addFieldPair=/AUX"}));
    // Mission 100 has both its layers in ParaIn: the destination is an existing layer to be added
    // to, not an output to be made.
    EXPECT_EQ(plan.layers("source").size(), 1u);
    EXPECT_EQ(plan.layers("destination").size(), 1u);
}

// Gives each run a fresh set of small layers in the folder "in". Of a feature's two texts the
// first is CLASS and the second AUX, which is also the order in which features() lists them, as in
// "old/k1".
class PolygonMergeMissionRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // p1 and p2 lie 1 apart (0 to 10, then from 11), close enough to be joined by small
        // distances, while p3 at 40 stands well clear.
        makeLayer("in/p.shp", "p", {{0, 0, "p1", "k1", 10}, {11, 0, "p2", "k2", 10}, {40, 0, "p3", "k3", 10}});
        // Shares the key k1 with p1 but has another CLASS, so a result shows which of the two was
        // kept.
        makeLayer("in/known.shp", "known", {{0, 0, "old", "k1", 10}});
        makeLayer("in/points.shp", "points", {{1, 1, "x", "k9"}});
        makeLayer("in/adjacent.shp", "adjacent", {{0, 0, "a1", "", 10}, {10, 0, "a2", "", 10}, {20, 0, "a3", "", 2}});
    }

    // Field names in schema order. A layer that cannot be opened and one without a schema both
    // give an empty list.
    std::vector<std::string> fieldNames(const std::string& file) const
    {
        std::vector<std::string> names;
        DataStore* store = openStore(path(file));
        if (store == nullptr)
            return names;
        const Vel::StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        // The null test sits in the loop condition instead of an early return, so the store is
        // released on that path as well. The names are already copied into strings by then.
        for (uint64_t i = 0; schema != nullptr && i < schema->GetFieldCount(); ++i)
            names.push_back(schema->GetField(i)->Name());
        Vel::TaskRunner::releaseDataStore(store);
        return names;
    }
};

TEST_F(PolygonMergeMissionRun, AggregateAppendsOnlyMissingKeysToItsDestination)
{
    ASSERT_TRUE(run(mergeMission(100, "<SrcFilePath>in/p</SrcFilePath><DstFilePath>in/known</DstFilePath>",
                        "<PrimaryField srcField=\"AUX\" dstField=\"AUX\"/><Field srcField=\"CLASS\" dstField=\"CLASS\"/>",
                        ""),
        dir_))
        << LastError::text();
    // p1 is left out because its AUX, k1, is already in the destination; the old feature keeps its
    // own CLASS. p2 and p3 are appended after it.
    EXPECT_EQ(features(path("in/known.shp")), (std::vector<std::string>{"old/k1", "p2/k2", "p3/k3"}));
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();
}

TEST_F(PolygonMergeMissionRun, FailuresLeaveEveryInputAsItWas)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"100 without its destination", mergeMission(100, "<SrcFilePath>in/p</SrcFilePath>", "", ""), "DstFilePath"},
        {"100 whose destination does not exist",
            mergeMission(100, "<SrcFilePath>in/p</SrcFilePath><DstFilePath>in/none</DstFilePath>", "", ""), "in/none"},
        {"100 whose destination refuses the source's polygons",
            mergeMission(100, "<SrcFilePath>in/p</SrcFilePath><DstFilePath>in/points</DstFilePath>",
                "<Field srcField=\"CLASS\" dstField=\"CLASS\"/>", ""),
            ""},
        {"122 whose first output cannot be made while the second can",
            mergeMission(122, mergeLayers("", {"in/p", "in/known"}), "",
                mergeLayers("DstDataStores", {"blocker/p", "in/known"})),
            "in/known"},
        {"103 without Parameter",
            "<Mission id=\"103\"><ParaIn><FilePath note=\"srsDataStore\">in/p</FilePath></ParaIn><ParaOut>"
            "<FilePath>in/p</FilePath></ParaOut></Mission>",
            "Parameter"},
        {"103 whose first output cannot be made while the second can",
            mergeMission(103, "<FilePath note=\"srsDataStore\">in/p</FilePath><FilePath note=\"srsDataStore\">"
                              "in/known</FilePath>",
                "", "<FilePath>blocker/p</FilePath><FilePath>in/known</FilePath>"),
            "in/known"},
        {"124 without a split layer",
            mergeMission(124, mergeLayers("", {"in/p"}), "", mergeLayers("DstDataStores", {"in/p"})), "split"},
        {"124 with an unpaired priority list",
            mergeMission(124, mergeLayers("", {"<FilePath split=\"true\">in/p</FilePath>"}),
                "<Semantics><FieldName>CLASS</FieldName><PriorityFieldValue>p1</PriorityFieldValue></Semantics>",
                mergeLayers("DstDataStores", {"in/p"})),
            "Semantics"},
    };
    // "blocker" is a plain file, so no layer can be created at blocker/p, which makes a first
    // output fail on demand. It lies outside "in" and does not disturb the snapshots.
    writeFile(path("blocker"), "a file where a folder should be");
    for (const Case& c : cases) {
        // Taken anew for each case, so a changed input is reported under the label of the mission
        // that changed it.
        const auto before = folderSnapshot("in");
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.label << ": " << LastError::text();
        // A failed run has to give back its stores too; one still held would also be counted
        // against the cases after it.
        EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0) << c.label;
    }
}

TEST_F(PolygonMergeMissionRun, MergeByClassWritesEachSourceIntoItsOwnOutput)
{
    // CLASS values start with "c" here and with "p" in in/p, so the first letter of a result tells
    // which source it came from.
    makeLayer("in/c.shp", "c", {{0, 40, "c1", "x", 10}, {11, 40, "c2", "y", 10}});
    // Sources and outputs pair by position. The second source does not exist, yet the third still
    // goes to o/3 and does not move up to o/2. Neither the missing tool layer nor the class field
    // NOSUCH stops the mission.
    ASSERT_TRUE(run(mergeMission(103,
                        "<FilePath note=\"srsDataStore\" classField=\"AUX\">in/p</FilePath>"
                        "<FilePath note=\"srsDataStore\" classField=\"AUX\">in/none</FilePath>"
                        "<FilePath note=\"srsDataStore\" classField=\"NOSUCH\">in/c</FilePath>"
                        "<FilePath note=\"toolDataStore\">in/none</FilePath>",
                        "<BufferDis>2</BufferDis>", "<FilePath>o/1</FilePath><FilePath>o/2</FilePath><FilePath>o/3</FilePath>"),
        dir_))
        << LastError::text();
    // Each output holds the results of the source it was made after.
    const std::vector<std::string> first = features(path("o/1.shp"));
    const std::vector<std::string> third = features(path("o/3.shp"));
    // The loops below would pass on an empty list without checking anything, so both results must
    // first be shown to hold features.
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(third.empty());
    for (const std::string& feature : first)
        EXPECT_EQ(feature[0], 'p') << feature;
    for (const std::string& feature : third)
        EXPECT_EQ(feature[0], 'c') << feature;
    EXPECT_FALSE(exists(path("o/2.shp")));
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

TEST_F(PolygonMergeMissionRun, SplitAggregationRunsEveryIndexedPass)
{
    // The pass index is added to the layer names, so pass 2 reads in/p2 and writes o/r2. p3 is
    // left out on purpose; in/p exists, but must not stand in for it.
    for (const char* name : {"p2", "p4"})
        makeLayer(std::string("in/") + name + ".shp", name, {{0, 0, name, "", 10}, {10, 0, "big", "", 30}});
    const std::string paraIn = mergeLayers("", {"<FilePath split=\"true\">in/p</FilePath>"});
    // No feature in these layers has this AUX value, so the selection picks none of them.
    const std::string selection = "<SplitAggregationSelection>AUX = 'none'</SplitAggregationSelection>";
    // Passes 2, 3 and 4: the third has no layer and fails alone.
    ASSERT_TRUE(run(mergeMission(110, paraIn,
                        selection + "<MissionWhileNum>3</MissionWhileNum><MissionWhileStartIndex>2</MissionWhileStartIndex>",
                        mergeLayers("DstDataStores", {"o/r"})),
        dir_))
        << LastError::text();
    EXPECT_FALSE(features(path("o/r2.shp")).empty());
    EXPECT_FALSE(exists(path("o/r3.shp")));
    EXPECT_FALSE(features(path("o/r4.shp")).empty());
    EXPECT_FALSE(exists(path("o/r.shp")));
    // Clears the first run's results, so that the checks below see only what later runs write.
    fs::remove_all(path("o"));
    // One pass from 0: the names as written.
    ASSERT_TRUE(run(mergeMission(110, paraIn, selection + "<MissionWhileNum>1</MissionWhileNum>",
                        mergeLayers("DstDataStores", {"o/r"})),
        dir_))
        << LastError::text();
    EXPECT_FALSE(features(path("o/r.shp")).empty());
    // No pass to run, or only passes that fail: the mission fails.
    EXPECT_FALSE(run(mergeMission(110, paraIn, "<MissionWhileNum>0</MissionWhileNum><MissionWhileStartIndex>2</MissionWhileStartIndex>",
                         mergeLayers("DstDataStores", {"o/none"})),
        dir_));
    // A count below zero is refused just like 0, and is not run as a single pass.
    EXPECT_FALSE(run(mergeMission(110, paraIn, "<MissionWhileNum>-3</MissionWhileNum>",
                         mergeLayers("DstDataStores", {"o/none"})),
        dir_));
    EXPECT_NE(LastError::text().find("MissionWhileNum"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/none.shp")));
    EXPECT_EQ(Vel::TaskRunner::OperatorMission::OperatorStores::heldCount(), 0);
}

TEST_F(PolygonMergeMissionRun, AnnexErrorLayersKeepTheTemplatesFields)
{
    // Selects a3, the small polygon of size 2 beside a2, as the one to be split up.
    ASSERT_TRUE(run(mergeMission(124, mergeLayers("", {"<FilePath split=\"true\">in/adjacent</FilePath>"}),
                        "<SplitAggregationSelection>CLASS = 'a3'</SplitAggregationSelection>",
                        mergeLayers("DstDataStores", {"o/annexed"}) + mergeLayers("DstErrorDataStores", {"o/errors"})),
        dir_))
        << LastError::text();
    EXPECT_FALSE(features(path("o/annexed.shp")).empty());
    // The error layer is made even when nothing goes into it. Checking the file first tells an
    // empty layer from one that was never written.
    EXPECT_TRUE(exists(path("o/errors.shp")));
    EXPECT_TRUE(features(path("o/errors.shp")).empty());
    // Compares names and their order; field types and widths are not covered.
    EXPECT_EQ(fieldNames("o/errors.shp"), fieldNames("in/adjacent.shp"));
}

TEST_F(PolygonMergeMissionRun, ShrinkExpandIntoItsOwnInputReplacesItAfterSuccess)
{
    // The same path is input and output, so the source must stay readable until the result is
    // complete. The offset here is 1 * 1000 / 1000 = 1.
    ASSERT_TRUE(run(mergeMission(122, mergeLayers("", {"in/p"}), "<Scale>1000</Scale><BufferDis>1</BufferDis>",
                        mergeLayers("DstDataStores", {"in/p"})),
        dir_))
        << LastError::text();
    EXPECT_FALSE(features(path("in/p.shp")).empty());
    // Results and sources share this folder, so a staging file left behind would lie among the
    // layers.
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().filename().string().find("velstage"), std::string::npos) << entry.path();
}

} // namespace
} // namespace MissionTest
