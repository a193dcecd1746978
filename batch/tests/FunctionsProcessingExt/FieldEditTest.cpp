// Missions 102, 120, 121, 149, 172 and 174: what the handlers decide from the
// mission text alone (the one field mode, the paired lists, the ordered
// value tables, the refusals before anything opens), replayed on a
// recording stand-in, then runs on small layers: in-place edits that take
// the layer's place only after success, empty layers removed, texts edited
// into outputs.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <sstream>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Every planned call as "setter=value", in the order the operator gets them.
std::string fieldRecordedCalls(const CallPlan& plan)
{
    std::ostringstream out;
    // Immediate calls are printed before deferred ones, so an expected text also fixes that order.
    // Looping over pointers avoids copying either list.
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            // tellp() is 0 while the stream is empty, so the separating space goes before each
            // call but the first. The equals sign is written even when the value is empty, which
            // is why expected texts hold pieces such as "setInsertString=".
            out << (out.tellp() > 0 ? " " : "") << call.setter << "=";
            // The generic lambda is compiled once for each type the value can hold. The tests on T
            // must be "if constexpr": a plain "if" would still compile the final stream insertion
            // for a list or a pair, which has no such operator.
            std::visit(
                [&out](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                        for (size_t i = 0; i < value.size(); ++i)
                            out << (i > 0 ? "," : "") << value[i];
                    } else if constexpr (std::is_same_v<T, TextPair>) {
                        // A pair prints just like a list of two strings, so the resulting text
                        // cannot tell one from the other.
                        out << value.first << "," << value.second;
                    } else if constexpr (std::is_same_v<T, unsigned char>) {
                        // Streamed directly, an unsigned char would come out as a character: 4
                        // would be a control code instead of the digit "4".
                        out << static_cast<int>(value);
                    } else {
                        out << value;
                    }
                },
                call.value);
        }
    }
    return out.str();
}

std::string fieldMission(int id, const std::string& body)
{
    // The body goes in unescaped, so callers must pass well-formed XML. For 102 the note becomes
    // "任务102".
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\">" + body + "</Mission>";
}

std::string fieldParaIn(const std::string& layers, const std::string& settings)
{
    // Empty settings still give a Parameter element, just one without children. Missions that take
    // a bare FilePath under ParaIn, such as 120 and 149, write out their text themselves.
    return "<ParaIn>" + layers + "<Parameter>" + settings + "</Parameter></ParaIn>";
}

class FieldEditMissions : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base one has to be called here,
        // before path() is used.
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
    }
};

// No layer is made in this test: in/a exists only as a name in the mission text, and planning has
// to succeed all the same.
TEST_F(FieldEditMissions, TheHandlersPlanTheCallsTheirMissionsAsk)
{
    // The calls are compared as one exact string, so a changed order, a missing setter or an extra
    // space fails the case; "what" labels it in the output.
    struct Case {
        const char* what;
        int id;
        std::string body;
        const char* calls;
    };
    const std::string layers = "<Layers><FilePath>in/a</FilePath></Layers>";
    // Some traces. Three names against two sizes plan no call at all, yet planning succeeds.
    // Precision "3" for X,Y reaches X alone. Type -1 leaves b without addFieldType while a gets 4.
    // The pairs b=1, a=2, b=3 become a,2,b,1: sorted by old value, the second b dropped. AUX has
    // no pairs but still gets an empty addAttribute, so fields and value lists stay equal in
    // number. Mission 149 lists field, maximum, minimum, and the calls come as minimum, maximum,
    // field.
    const Case cases[] = {
        {"delete wins over insert whatever the order", 102,
            layers + "<InsertField fieldType=\"0\" fieldSize=\"8\">N</InsertField><DeleteField>A,B</DeleteField>",
            "addDeleteField=A addDeleteField=B"},
        {"three names with two sizes insert nothing", 102,
            layers + "<InsertField fieldType=\"0,1,2\" fieldSize=\"8,9\">X,Y,Z</InsertField>", ""},
        {"insert passes each position's shape, a shorter precision list skipped", 102,
            layers + "<InsertField fieldType=\"0,1\" fieldSize=\"8,12\" precision=\"3\">X,Y</InsertField>",
            "addInsertField=X addFieldType=0 addFieldSize=8 addFieldPrecision=3 addInsertField=Y addFieldType=1 "
            "addFieldSize=12"},
        {"update passes the types of 0 or more only", 102,
            layers + "<UpdateField old=\"a,b\" new=\"c,d\" fieldType=\"4,-1\"/>",
            "addOldField=a addNewField=c addFieldType=4 addOldField=b addNewField=d"},
        {"old values in byte order, the first new value kept", 120,
            "<ParaIn><FilePath>in/a</FilePath><Parameter><FieldName note=\"CLASS\"><AttributeValue old=\"b\" "
            "new=\"1\"/><AttributeValue old=\"a\" new=\"2\"/><AttributeValue old=\"b\" new=\"3\"/></FieldName>"
            "<FieldName note=\"AUX\"/></Parameter></ParaIn>",
            "addField=CLASS addAttribute=a,2,b,1 addField=AUX addAttribute="},
        {"the range and field set in order", 149,
            "<ParaIn><FilePath>in/a</FilePath><Parameter><RandomField>R</RandomField><MaxValue>10</MaxValue>"
            "<MinValue>1</MinValue></Parameter></ParaIn>",
            "setMinRandomRange=1 setMaxRandomRange=10 setFieldName=R"},
        {"every text edit setter, defaults when absent", 172,
            fieldParaIn(layers, "<ChangeField>CLASS</ChangeField>") + "<ParaOut><FilePath>o/a</FilePath></ParaOut>",
            "setChangeField=CLASS setChangeType=1 setFieldSize=16 setInsertString= setPrecision=2 "
            "setStringModifyLength=2 setStringIndex=0"},
        {"the field and start level only", 174,
            fieldParaIn(layers, "<ChangeField>L</ChangeField><StartLevel>2</StartLevel>")
                + "<ParaOut><Layers><FilePath>o/a</FilePath></Layers></ParaOut>",
            "setFieldName=L setStartLevel=2"},
    };
    for (const Case& c : cases) {
        // A fresh plan for each case keeps calls of an earlier mission out of the comparison.
        CallPlan planned;
        // ASSERT ends the whole test when planning fails, because there would be no calls worth
        // comparing; a mere difference in calls lets the later cases run.
        ASSERT_TRUE(plan(c.id, fieldMission(c.id, c.body), planned)) << c.what << ": " << LastError::text();
        EXPECT_EQ(fieldRecordedCalls(planned), c.calls) << c.what;
    }
}

TEST_F(FieldEditMissions, LayersAndOutputsArePlannedWhereTheMissionsKeepThem)
{
    // One plan object serves all three missions, so the exact comparison of outputs at the end
    // also expects nothing left over from the earlier two.
    CallPlan planned;
    ASSERT_TRUE(plan(102,
        fieldMission(102, "<Layers><FilePath>in/a</FilePath><FilePath>in/b</FilePath></Layers><DeleteField>A</DeleteField>"),
        planned))
        << LastError::text();
    EXPECT_EQ(planned.layers("layer").size(), 2u);

    ASSERT_TRUE(plan(174,
        fieldMission(174, fieldParaIn("<Layers><FilePath>in/a</FilePath></Layers>",
                              "<SimplifyMethod>2</SimplifyMethod><CustomDefineLevel>1,,3,5</CustomDefineLevel>")
                + "<ParaOut><Layers><FilePath>o/a</FilePath></Layers></ParaOut>"),
        planned))
        << LastError::text();
    // The empty piece in "1,,3,5" is dropped, giving three levels and not four. This differs from
    // the paired lists of mission 102, where an empty piece is refused. A missing key or a value
    // of another type throws here and fails the test.
    EXPECT_EQ(std::get<std::vector<std::string>>(planned.values.at("CustomDefineLevel")),
        (std::vector<std::string>{"1", "3", "5"}));

    // 172: ParaOut's own children and those of the elements after it, each
    // parent counted from 0; a Layers element names no layer.
    ASSERT_TRUE(plan(172,
        fieldMission(172, fieldParaIn("<Layers><FilePath>in/a</FilePath><FilePath>in/b</FilePath></Layers>", "")
                + "<ParaOut><FilePath>o/a</FilePath><Layers><FilePath>o/x</FilePath></Layers></ParaOut>"
                  "<More><FilePath>o/c</FilePath><FilePath>o/d</FilePath><FilePath>o/e</FilePath></More>"),
        planned))
        << LastError::text();
    std::vector<std::string> outputs;
    for (const PlannedOutput& output : planned.outputs)
        outputs.push_back(std::string(output.element->value()) + "@" + std::to_string(output.templateIndex));
    // Each entry is the path and its place under its own parent. o/a is 0 in ParaOut; counting
    // starts again in More, so o/c is 0 and o/d is 1. o/x sits inside Layers and is passed over.
    // o/e would be 2, but the two sources only have places 0 and 1, and it is not planned.
    EXPECT_EQ(outputs, (std::vector<std::string>{"o/a@0", "o/c@0", "o/d@1"}));
}

TEST_F(FieldEditMissions, BadSettingsAreRefusedBeforeAnythingOpensNamingThem)
{
    // "named" is a part of the error text that must appear, such as element@attribute, so the rest
    // of the message may be worded freely.
    struct Case {
        const char* what;
        int id;
        std::string body;
        const char* named;
    };
    const std::string layers = "<Layers><FilePath>in/a</FilePath></Layers>";
    const std::string one = "<ParaIn><FilePath>in/a</FilePath><Parameter>";
    // The order matters: the run after the loop takes the unknown method by its index, 3, so new
    // cases belong at the end. In the first case "8,,9" has three pieces for two names; dropping
    // the empty one would hand 9 to Y, so the list is refused instead.
    const Case cases[] = {
        {"an empty size shifts the later sizes", 102, layers + "<InsertField fieldType=\"0,0\" fieldSize=\"8,,9\">X,Y</InsertField>",
            "InsertField@fieldSize"},
        {"an empty name shifts the later names", 102, layers + "<UpdateField old=\"a,,b\" new=\"c,d\"/>",
            "UpdateField@old"},
        {"a size that is no number", 102, layers + "<InsertField fieldType=\"0\" fieldSize=\"wide\">X</InsertField>",
            "InsertField@fieldSize"},
        {"an unknown method", 174,
            fieldParaIn(layers, "<SimplifyMethod>3</SimplifyMethod>") + "<ParaOut><Layers><FilePath>o/a</FilePath>"
                "</Layers></ParaOut>",
            "SimplifyMethod"},
        {"a level that is no number", 174,
            fieldParaIn(layers, "<SimplifyMethod>2</SimplifyMethod><CustomDefineLevel>1,x</CustomDefineLevel>")
                + "<ParaOut><Layers><FilePath>o/a</FilePath></Layers></ParaOut>",
            "CustomDefineLevel"},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        EXPECT_FALSE(plan(c.id, fieldMission(c.id, c.body), planned)) << c.what;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.what << ": " << LastError::text();
    }
    // Refused missions run nothing: the unknown method makes no output.
    EXPECT_FALSE(run(fieldMission(174, cases[3].body), dir_));
    // in/a was not made in this test, so a mission that went on to open its layers would fail for
    // a different reason. Matching this message shows that the method check is what stopped it.
    EXPECT_NE(LastError::text().find("请选择正确的方法!"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/a.shp")));
}

TEST_F(FieldEditMissions, InPlaceEditsReplaceTheLayerOnlyAfterSuccess)
{
    // The two texts of a shape fill CLASS and AUX, the fields that the missions below delete, map
    // and rename.
    makeLayer("in/a.shp", "a", {{0, 0, "house", "x", 10}, {20, 0, "shed", "y", 10}, {40, 0, "house", "z", 10}});
    makeLayer("in/b.shp", "b", {{0, 0, "yes", "w", 10}});
    ASSERT_TRUE(run(fieldMission(102, "<Layers><FilePath>in/a</FilePath><FilePath>in/b</FilePath></Layers>"
                                      "<DeleteField>AUX</DeleteField>"),
        dir_))
        << LastError::text();
    for (const char* layer : {"in/a.shp", "in/b.shp"}) {
        Vel::StoreCore::DataStore* store = openStore(path(layer));
        // This must be an ASSERT, since the next lines dereference the store.
        ASSERT_NE(store, nullptr) << layer;
        // A negative index means the schema has no such field. Checking CLASS as well shows that
        // the deletion took AUX and nothing more of the two.
        EXPECT_LT(store->GetFeatureSchema()->GetFieldIndex("AUX"), 0) << layer;
        EXPECT_GE(store->GetFeatureSchema()->GetFieldIndex("CLASS"), 0) << layer;
        // The store is given back before the next mission, which replaces in/a again.
        Vel::TaskRunner::releaseDataStore(store);
    }
    EXPECT_EQ(features(path("in/a.shp")), (std::vector<std::string>{"house", "shed", "house"}));

    // This runs on the layer the first mission already rewrote. "shed" matches no old value and
    // must come through unchanged.
    ASSERT_TRUE(run(fieldMission(120, "<ParaIn><FilePath>in/a</FilePath><Parameter><FieldName note=\"CLASS\">"
                                      "<AttributeValue old=\"house\" new=\"dwelling\"/></FieldName></Parameter>"
                                      "</ParaIn>"),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("in/a.shp")), (std::vector<std::string>{"dwelling", "shed", "dwelling"}));
    // The count covers stores held by the operators; it has to return to zero after failed runs
    // too, so the check is repeated at the end.
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // A rename onto a name the layer holds is refused by the operator: the
    // layer stays byte for byte, and no staged copy is left beside it.
    makeLayer("in/c.shp", "c", {{0, 0, "yes", "w", 10}});
    // Taken once c exists, and over the whole folder, so an added or missing file breaks the
    // comparison as surely as a changed byte, and a and b are covered too.
    const auto before = folderSnapshot("in");
    EXPECT_FALSE(run(fieldMission(102, "<Layers><FilePath>in/c</FilePath></Layers><UpdateField old=\"CLASS\" "
                                       "new=\"AUX\"/>"),
        dir_));
    EXPECT_FALSE(LastError::text().empty());
    EXPECT_EQ(folderSnapshot("in"), before);

    // With no layer that opens the mission fails, naming it.
    EXPECT_FALSE(run(fieldMission(102, "<Layers><FilePath>in/none</FilePath></Layers><DeleteField>AUX</DeleteField>"),
        dir_));
    EXPECT_NE(LastError::text().find("in/none"), std::string::npos) << LastError::text();
    // Without a Layers element there is no path to report, so the error names the element instead.
    EXPECT_FALSE(run(fieldMission(102, "<DeleteField>AUX</DeleteField>"), dir_));
    EXPECT_NE(LastError::text().find("Layers"), std::string::npos) << LastError::text();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(FieldEditMissions, RandomValuesAreWholeNumbersOfTheRangeInEveryFeature)
{
    makeLayer("in/a.shp", "a", {{0, 0, "p", "", 10}, {20, 0, "q", "", 10}, {40, 0, "r", "", 10}, {60, 0, "s", "", 10}});
    // A range that cannot be drawn from, or no field, leaves the layer as it
    // was, byte for byte.
    struct Refusal {
        const char* what;
        const char* settings;
        const char* named;
    };
    // The upper bound is excluded, so 3 to 4 holds only the number 3, and neighbouring features
    // must differ, which one number cannot provide. Both range refusals name MinValue. The last
    // case has a usable range and fails for its missing field alone.
    const Refusal refusals[] = {
        {"no bounds hold no whole number", "<RandomField>AUX</RandomField>", "MinValue"},
        {"one whole number cannot alternate", "<MinValue>3</MinValue><MaxValue>4</MaxValue><RandomField>AUX"
                                              "</RandomField>",
            "MinValue"},
        {"no field to write", "<MinValue>1</MinValue><MaxValue>10</MaxValue>", "RandomField"},
    };
    // One snapshot serves all three refusals, so harm done by an earlier one would show in the
    // later comparisons as well.
    const auto before = folderSnapshot("in");
    for (const Refusal& refusal : refusals) {
        // The std::string is needed: a literal and the settings pointer cannot be joined with + on
        // their own.
        EXPECT_FALSE(run(fieldMission(149, std::string("<ParaIn><FilePath>in/a</FilePath><Parameter>")
                                              + refusal.settings + "</Parameter></ParaIn>"),
            dir_))
            << refusal.what;
        EXPECT_NE(LastError::text().find(refusal.named), std::string::npos) << refusal.what << ": " << LastError::text();
        EXPECT_EQ(folderSnapshot("in"), before) << refusal.what;
    }
    ASSERT_TRUE(run(fieldMission(149, "<ParaIn><FilePath>in/a</FilePath><Parameter><MinValue>2</MinValue>"
                                      "<MaxValue>5</MaxValue><RandomField>AUX</RandomField></Parameter></ParaIn>"),
        dir_))
        << LastError::text();
    const std::vector<std::string> values = features(path("in/a.shp"));
    // An ASSERT, because the loop below would pass without checking anything if no features came
    // back.
    ASSERT_EQ(values.size(), 4u);
    std::string previous;
    for (const std::string& value : values) {
        // A value reads like "p/3", CLASS before the slash and AUX after it. With no slash, find()
        // gives npos, adding 1 wraps to 0, and the whole text "p" is kept, which then fails the
        // range check.
        const std::string drawn = value.substr(value.find('/') + 1);
        // For the range 2 to 5 the possible draws are 2, 3 and 4.
        EXPECT_TRUE(drawn == "2" || drawn == "3" || drawn == "4") << value;
        // Neighbouring features must not share a number. The first one is compared with the empty
        // string, which no accepted draw equals.
        EXPECT_NE(drawn, previous);
        previous = drawn;
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(FieldEditMissions, OnlyLayersWithoutFeaturesAreRemoved)
{
    makeLayer("in/full.shp", "full", {{0, 0, "p", "", 10}});
    makeLayer("in/empty.shp", "empty", std::vector<Shape>{});
    // in/none does not exist, yet the mission succeeds because the other layers open. The later
    // run, with in/none alone, fails and names it.
    ASSERT_TRUE(run(fieldMission(121, "<ParaIn><Layers><FilePath>in/full</FilePath><FilePath>in/empty</FilePath>"
                                      "<FilePath>in/none</FilePath></Layers></ParaIn>"),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("in/full.shp")), (std::vector<std::string>{"p"}));
    // A shapefile is a set of files, so its geometry, index and attribute parts must all be gone;
    // one left behind would be half a layer.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        EXPECT_FALSE(exists(path(std::string("in/empty") + ext))) << ext;
    EXPECT_FALSE(run(fieldMission(121, "<ParaIn><Layers><FilePath>in/none</FilePath></Layers></ParaIn>"), dir_));
    EXPECT_NE(LastError::text().find("in/none"), std::string::npos) << LastError::text();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(FieldEditMissions, FieldTextsAreEditedIntoTheOutputOfTheirSource)
{
    makeLayer("in/a.shp", "a", {{0, 0, "house", "", 10}, {20, 0, "shed", "", 10}});
    makeLayer("in/b.shp", "b", {{0, 0, "yes", "", 10}});
    // Sources and outputs pair up by position, in/a with o/a and in/b with o/b. Change type 4 with
    // AddString "L-" puts the text in front, so "house" becomes "L-house".
    ASSERT_TRUE(run(fieldMission(172, fieldParaIn("<Layers><FilePath>in/a</FilePath><FilePath>in/b</FilePath></Layers>",
                                          "<ChangeField>CLASS</ChangeField><ChangeType>4</ChangeType>"
                                          "<AddString>L-</AddString>")
                                          + "<ParaOut><FilePath>o/a</FilePath><FilePath>o/b</FilePath></ParaOut>"),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("o/a.shp")), (std::vector<std::string>{"L-house", "L-shed"}));
    EXPECT_EQ(features(path("o/b.shp")), (std::vector<std::string>{"L-yes"}));
    // Unlike the in-place missions above, this one must leave its source as it was.
    EXPECT_EQ(features(path("in/a.shp")), (std::vector<std::string>{"house", "shed"}));
    // No file at any depth below the output folder may carry this name fragment. The iterator
    // throws if the folder is missing, which also fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(path("o")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();

    // Outputs wrapped in Layers name no layer.
    EXPECT_FALSE(run(fieldMission(172, fieldParaIn("<Layers><FilePath>in/a</FilePath></Layers>", "")
                                           + "<ParaOut><Layers><FilePath>o/c</FilePath></Layers></ParaOut>"),
        dir_));
    // in/a exists and opened in the run before, so the error has to point at the outputs, not at
    // the source.
    EXPECT_NE(LastError::text().find("ParaOut"), std::string::npos) << LastError::text();
    EXPECT_FALSE(exists(path("o/c.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
