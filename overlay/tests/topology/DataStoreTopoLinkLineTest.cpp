// Joining line features into longer lines: the plain join, the joins per
// class field, and the named-line join with its unnamed segments.

#include "StoreTopoTestSupport.h"

#include <StoreCore/LastError.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <set>

namespace OverlayOpsTests {

namespace {

const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
// The order matters: the text at position i of a row goes to attribute i + 1, because FEA_UID
// takes key 0. AID is at position 1 here and so has key 2 in the schema.
const char* const kFields[] = {"CLS", "AID", "NAME", "EXTRA", "VMIN", "VMAX"};
// Must equal the number of names in kFields. The geometry field is added at kFieldCount + 1, here
// 7, right behind the last text field.
const int kFieldCount = 6;

// One feature: WKT and the texts of CLS, AID, NAME, EXTRA, VMIN, VMAX.
struct Row {
    std::string wkt;
    // May be shorter than the field list, and the fields left over are then not set: {"", "a"}
    // gives CLS an empty text and AID "a". It must not be longer than six, as the next key belongs
    // to the geometry.
    std::vector<std::string> values;
};

// One joined feature read back.
struct Joined {
    // Keyed by field name, with an entry for every name in kFields, so at() on one of those names
    // cannot throw.
    std::map<std::string, std::string> values;
    // Tells which pieces went into the line: two pieces of 10 joined end to end read back as 20.
    double length;
};

} // namespace

// Fixture for the joins. A test builds its source with rows() and its output with empty(), which
// share one field layout, runs a join between them, and reads the output back through joined() or
// summary(). Features come back in no promised order, so results are compared as sorted lists or
// multisets.
class LinkLineTest : public SpatialCheckTest {
protected:
    // Builds a shapefile store from the rows in their order. The title names both the file and the
    // layer, so each store of one test needs its own. A store that can't be created gives null,
    // which the tests check before going on.
    DataStore* rows(const char* title, const std::vector<Row>& features)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        // The loop gives the text fields keys 1 to 6, in step with the attribute numbers used when
        // the rows are inserted below.
        for (int i = 0; i < kFieldCount; ++i)
            schema->AddField(static_cast<std::uint64_t>(i + 1),
                             Field::CreateField(kFields[i], "", DataType_String, 30, 0, ""), true);
        schema->AddField(kFieldCount + 1, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(kLine);
        schema->SetStringEncoding(Encoding_UTF8);
        const std::string path = m_folder + "/" + title + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), title, schema.get(), "", SpatialReferenceType_Uknown, true, false);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow. Hence also the separate null check that follows.
        EXPECT_NE(store, nullptr) << path;
        if (store == nullptr)
            return nullptr;
        // Listed in the fixture's stores before the rows go in, so a failed insert doesn't leave
        // it unlisted. The tests never delete a store themselves.
        m_stores.push_back(store);
        for (const Row& row : features) {
            // Uses the schema as the store reports it, not the local one, which is gone once this
            // method returns.
            Feature feature(-1, "", store->GetFeatureSchema());
            for (std::size_t i = 0; i < row.values.size(); ++i)
                feature.AddAttribute(static_cast<int>(i + 1), Variant(row.values[i].c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(row.wkt.c_str()), true);
            // A negative result is a failed insert. The WKT in the message tells which row it was,
            // and the loop goes on with the others.
            EXPECT_GE(store->InsertFeature(&feature), 0) << row.wkt;
        }
        store->ResetReading();
        return store;
    }

    // With no rows only the schema is set up. Outputs are made this way so that every source field
    // has a field of the same name to go to.
    DataStore* empty(const char* title) { return rows(title, {}); }

    // Reads the whole store from its start, destroying each feature once its texts and length are
    // taken, and rewinds it again. A test can therefore call this several times on one store.
    static std::vector<Joined> joined(DataStore* store)
    {
        std::vector<Joined> result;
        store->ResetReading();
        const FeatureSchema* schema = store->GetFeatureSchema();
        while (Feature* feature = store->GetNextFeature()) {
            Joined item;
            for (const char* field : kFields) {
                const int key = schema->GetFieldIndex(field);
                // A field the store doesn't have reads as an empty text, the same as an empty
                // value.
                item.values[field] = key >= 0 ? textOf(feature, key) : std::string();
            }
            item.length = lineLength(feature->GetGeometry());
            result.push_back(item);
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        // The keys are compared as text, so a length of 10 sorts before 9. That is enough here,
        // since the order only has to be repeatable, not numeric.
        std::sort(result.begin(), result.end(), [](const Joined& a, const Joined& b) {
            return a.values.at("AID") + a.values.at("NAME") + std::to_string(a.length)
                < b.values.at("AID") + b.values.at("NAME") + std::to_string(b.length);
        });
        return result;
    }

    // "AID:length" of every output, sorted.
    static std::multiset<std::string> summary(DataStore* store, const char* field = "AID")
    {
        // A multiset, because equal outputs must be counted: two separate lines "x:10" are a
        // different result from one.
        std::multiset<std::string> result;
        for (const Joined& item : joined(store)) {
            char length[32];
            // %g keeps six significant digits, which hides rounding noise but not a missing
            // stretch: 34.142135... becomes "34.1421", while 19.95 stays apart from 20.
            std::snprintf(length, sizeof length, "%g", item.length);
            result.insert(item.values.at(field) + ":" + length);
        }
        return result;
    }
};

TEST_F(LinkLineTest, PlainJoinChainsOpenLinesAndPassesClosedOnesThrough)
{
    struct Case {
        const char* title;
        std::vector<Row> features;
        // Passed on as the last argument of the join; the cases that expect strokes set it.
        bool optimise;
        std::multiset<std::string> expected; // AID:length
    };
    // The lengths follow from the coordinates. The ring is 10 + 10 + 14.1421 = 34.1421. In "gap"
    // the pieces measure 10 and 9.95, so 20 is reached only if the join also bridges the 0.05
    // between them. In "single" the bend gives 10 + 11.1803.
    const std::vector<Case> cases = {
        {"chain",
         {{"LINESTRING (0 0, 10 0)", {"", "a"}}, {"LINESTRING (10 0, 20 0)", {"", "b"}},
          {"LINESTRING (50 0, 60 0, 60 10, 50 0)", {"", "ring"}}},
         false,
         {"a:20", "ring:34.1421"}},
        // Lines whose ends are 0.05 apart meet within the tolerance of 0.1.
        {"gap", {{"LINESTRING (0 0, 10 0)", {"", "a"}}, {"LINESTRING (10.05 0, 20 0)", {"", "b"}}}, false, {"a:20"}},
        // Strokes: the road runs straight through the T junction, the
        // branch stays its own line.
        {"tee",
         {{"LINESTRING (0 0, 10 0)", {"", "road"}}, {"LINESTRING (10 0, 10 10)", {"", "branch"}},
          {"LINESTRING (10 0, 20 0)", {"", "road2"}}},
         true,
         {"branch:10", "road:20"}},
        // A source of one open line gives a stroke of that line.
        {"single", {{"LINESTRING (0 0, 10 0, 20 5)", {"", "only"}}}, true, {"only:21.1803"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        DataStore* source = rows(c.title, c.features);
        DataStore* out = empty((std::string(c.title) + "_out").c_str());
        ASSERT_TRUE(source && out);
        // One tolerance of 0.1 serves all the cases; apart from "gap", lines that should join
        // share their end point exactly.
        ASSERT_TRUE(DataStoreTopo::topolinkLine(source, 0.1, out, c.optimise));
        std::multiset<std::string> got = summary(out);
        // The tee is left out on purpose: there the through line must carry the attributes of
        // "road", not those of "road2".
        if (std::string(c.title) == "chain" || std::string(c.title) == "gap") {
            // Either member may represent the chain.
            std::multiset<std::string> normalised;
            // Rewrites the prefix only, so "b:20" becomes "a:20" and the length is still compared.
            for (std::string item : got)
                normalised.insert(item.rfind("b:", 0) == 0 ? "a" + item.substr(1) : item);
            got = normalised;
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(LinkLineTest, PlainJoinRefusesNullAndEmptySourcesAndWritesLargeResultsInBlocks)
{
    DataStore* none = empty("none");
    DataStore* out = empty("out");
    ASSERT_TRUE(none && out);
    // A null source, a null output and a source without features each make the join return false,
    // unlike a missing class field, which only changes how it joins.
    EXPECT_FALSE(DataStoreTopo::topolinkLine(nullptr, 0.1, out, false));
    EXPECT_FALSE(DataStoreTopo::topolinkLine(none, 0.1, nullptr, false));
    EXPECT_FALSE(DataStoreTopo::topolinkLine(none, 0.1, out, false));
    // A refusal also leaves a text behind for the caller to show.
    EXPECT_FALSE(StoreCore::LastError::text().empty());
    // Nothing may have been written by the refused calls. The large join below relies on this, as
    // it writes to the same store and counts its features.
    EXPECT_EQ(out->GetFeatureCount(true), 0);

    // 600 lines of two pieces each: 600 outputs over two blocks, each with
    // the attributes of its own pieces (the length says which).
    std::vector<Row> features;
    // The rows lie 10 apart, far beyond the tolerance of 0.01, so a piece can only join its own
    // partner. For i = 8 the pieces run from 0 to 1 and from 1 to 3 at y = 80, giving a line of
    // length 3.
    for (int i = 0; i < 600; ++i) {
        const std::string y = std::to_string(i * 10);
        const std::string end = std::to_string(1 + i % 7);
        // Both pieces carry the same AID, so it doesn't matter which of them lends its attributes
        // to the joined line.
        features.push_back({"LINESTRING (0 " + y + ", 1 " + y + ")", {"", std::to_string(i)}});
        features.push_back({"LINESTRING (1 " + y + ", " + std::to_string(1 + 1 + i % 7) + " " + y + ")",
                            {"", std::to_string(i)}});
    }
    DataStore* many = rows("many", features);
    ASSERT_NE(many, nullptr);
    ASSERT_TRUE(DataStoreTopo::topolinkLine(many, 0.01, out, false));
    const std::vector<Joined> result = joined(out);
    ASSERT_EQ(result.size(), 600u);
    std::set<int> seen;
    for (const Joined& item : result) {
        // The AID is the loop index of the pieces, so the expected length can be worked out from
        // it without knowing the output order.
        const int i = std::stoi(item.values.at("AID"));
        // Attributes that slipped to a neighbouring line would show up here: index 7 expects
        // length 2, index 8 expects 3.
        EXPECT_NEAR(item.length, 2 + i % 7, 1e-9) << i;
        seen.insert(i);
    }
    // Together with the 600 results counted above, 600 different indices mean that each pair of
    // pieces was written exactly once.
    EXPECT_EQ(seen.size(), 600u);
}

// CLS, AID, NAME, EXTRA, VMIN, VMAX.
class LinkByClassTest : public LinkLineTest {
protected:
    // Builds the one source that the class tests share. gtest makes a new fixture for each test,
    // so every test starts with a store of its own.
    void SetUp() override
    {
        LinkLineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before a store is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_source = rows("classes", {
                                       // One feature: copied, never joined (it meets the B chain).
                                       {"LINESTRING (-10 0, 0 0)", {"A", "x", "", "", "9", "9"}},
                                       // A chain with minimum and maximum values 3, empty and 1.5.
                                       {"LINESTRING (0 0, 10 0)", {"B", "x", "", "", "3", "3"}},
                                       {"LINESTRING (10 0, 20 0)", {"B", "x", "", "", "", ""}},
                                       {"LINESTRING (20 0, 30 0)", {"B", "x", "", "", "1.5", "1.5"}},
                                       // The empty class: a chain of aid x, x, y.
                                       {"LINESTRING (0 50, 10 50)", {"", "x", "n", "", "", ""}},
                                       {"LINESTRING (10 50, 20 50)", {"", "x", "n", "", "", ""}},
                                       {"LINESTRING (20 50, 30 50)", {"", "y", "n", "", "", ""}},
                                       {"LINESTRING (30 50, 40 50)", {"", "y", "m", "", "", ""}},
                                   });
        ASSERT_NE(m_source, nullptr);
    }
    // Null until SetUp has run through. It is also listed in m_stores, like every store from
    // rows(), so it needs no cleanup here.
    DataStore* m_source = nullptr;
};

TEST_F(LinkByClassTest, ClassesJoinApartWithSinglesCopiedAndTheEmptyClassByFlag)
{
    struct Case {
        const char* title;
        // Decides what happens to lines whose class is empty: joined within their AID key when
        // true, copied one by one when false.
        bool linkEmpty;
        // Chooses the overload that takes lists of field names instead of single names.
        bool list;
        std::multiset<std::string> expected; // AID:length
    };
    // In each case A gives x:10 and B gives x:30. The four lines of the empty class make up the
    // rest: copied as four tens, joined per AID as x:20 and y:20, or keyed by AID and NAME, where
    // only the two x/n lines match and y/n and y/m stay apart.
    const std::vector<Case> cases = {
        {"keep_empty", false, false, {"x:10", "x:30", "x:10", "x:10", "y:10", "y:10"}},
        {"link_empty", true, false, {"x:10", "x:30", "x:20", "y:20"}},
        // The list form keys the empty class by AID and NAME together.
        {"link_empty_list", true, true, {"x:10", "x:30", "x:20", "y:10", "y:10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        DataStore* out = empty(c.title);
        ASSERT_NE(out, nullptr);
        if (c.list) {
            StoreCoreVectorT<const char*> classFields;
            classFields.push_back("CLS");
            StoreCoreVectorT<const char*> aidFields;
            aidFields.push_back("AID");
            aidFields.push_back("NAME");
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, classFields, out, aidFields, "", c.linkEmpty,
                                                    "VMIN", "VMAX", false));
        } else {
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, "CLS", out, "AID", "", c.linkEmpty, "VMIN",
                                                    "VMAX", false));
        }
        EXPECT_EQ(summary(out), c.expected);
        for (const Joined& item : joined(out)) {
            // A class with a single feature is copied, and its value must come through as it was.
            if (item.values.at("CLS") == "A") {
                EXPECT_EQ(item.values.at("VMIN"), "9");
            }
            // The chain holds 3, an empty value and 1.5. The minimum is 1.5 and not empty or 0, so
            // a member without a value takes no part in the comparison.
            if (item.values.at("CLS") == "B") {
                EXPECT_EQ(item.values.at("VMIN"), "1.5");
                EXPECT_EQ(item.values.at("VMAX"), "3");
            }
        }
    }
}

TEST_F(LinkByClassTest, MissingClassFieldFallsBackToThePlainJoinWithoutStrokes)
{
    DataStore* plain = empty("plain");
    ASSERT_NE(plain, nullptr);
    // The reference result comes from the plain join itself, with the same source and tolerance,
    // so the comparison needs no lengths written out by hand.
    ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, plain, false));
    // Summed up by CLS, since a join that still kept classes apart would differ here: B alone
    // would give a line of 30, though its chain also touches the A line.
    const std::multiset<std::string> expected = summary(plain, "CLS");

    StoreCoreVectorT<const char*> noFields;
    StoreCoreVectorT<const char*> aidFields;
    // Three ways to have no usable class field: a name the store doesn't know, a null name and
    // empty lists.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        DataStore* out = empty(("fallback" + std::to_string(variant)).c_str());
        ASSERT_NE(out, nullptr);
        // Every variant asks for strokes with its last argument, yet must match a reference made
        // without them: on this path the flag has no effect.
        if (variant == 0)
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, "NOPE", out, "AID", "", true, "VMIN", "VMAX", true));
        else if (variant == 1)
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, nullptr, out, "AID", "", true, "VMIN", "VMAX", true));
        else
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_source, 0.01, noFields, out, aidFields, "", true, "VMIN", "VMAX",
                                                    true));
        EXPECT_EQ(summary(out, "CLS"), expected);
    }
}

// Named lines: CLS, NAME, EXTRA (in the AID, NAME and EXTRA columns).
TEST_F(LinkLineTest, NamedLinesJoinPerNameAndExtraAndAbsorbUnnamedGaps)
{
    // Each class has its own band of y values, so lines of different classes never meet and each
    // class can be judged alone. AID only labels the pieces here; the checks below look at NAME,
    // EXTRA and length.
    DataStore* source = rows("named", {
        // Empty class: the empty name is a name like any other.
        {"LINESTRING (0 0, 10 0)", {"", "e1", "", "p"}},
        {"LINESTRING (10 0, 20 0)", {"", "e2", "", "p"}},
        // Class u: every line unnamed, grouped by EXTRA.
        {"LINESTRING (0 20, 10 20)", {"u", "u1", "", "p"}},
        {"LINESTRING (10 20, 20 20)", {"u", "u2", "", "p"}},
        {"LINESTRING (20 20, 30 20)", {"u", "u3", "", "q"}},
        // Class s: same name, different EXTRA: never joined.
        {"LINESTRING (0 40, 10 40)", {"s", "s1", "Main", "p"}},
        {"LINESTRING (10 40, 20 40)", {"s", "s2", "Main", "q"}},
        // Class r: Main absorbs the unnamed gap; two further unnamed pieces
        // join among themselves.
        {"LINESTRING (0 60, 10 60)", {"r", "r1", "Main", ""}},
        {"LINESTRING (10 60, 20 60)", {"r", "r2", "", ""}},
        {"LINESTRING (20 60, 30 60)", {"r", "r3", "Main", ""}},
        {"LINESTRING (50 60, 60 60)", {"r", "r4", "", ""}},
        {"LINESTRING (60 60, 70 60)", {"r", "r5", "", ""}},
        // Class c: Cross and Bar cross without sharing: both written whole.
        {"LINESTRING (0 80, 20 80)", {"c", "c1", "Bar", ""}},
        {"LINESTRING (10 70, 10 90)", {"c", "c2", "Cross", ""}},
        // Class t: West and East both absorb the gap between them; the
        // shared gap is written once. North crosses West.
        {"LINESTRING (0 100, 10 100)", {"t", "t1", "West", ""}},
        {"LINESTRING (10 100, 20 100)", {"t", "t2", "", ""}},
        {"LINESTRING (20 100, 30 100)", {"t", "t3", "East", ""}},
        {"LINESTRING (5 95, 5 105)", {"t", "t4", "North", ""}},
    });
    DataStore* out = empty("named_out");
    ASSERT_TRUE(source && out);
    // One of the two extra fields doesn't exist in the store. The join must still succeed,
    // grouping by the one that does.
    StoreCoreVectorT<const char*> extra;
    extra.push_back("EXTRA");
    extra.push_back("MISSING");
    // Captured to show that the join prints nothing, not even about the missing extra field.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DataStoreTopo::topolinkLine(source, 0.01, "CLS", "NAME", extra, out, false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Grouped by class so that a failure points at one situation. A class without any output reads
    // as an empty set and fails its comparison.
    std::map<std::string, std::multiset<std::string> > byClass;
    for (const Joined& item : joined(out)) {
        char length[32];
        std::snprintf(length, sizeof length, "%g", item.length);
        byClass[item.values.at("CLS")].insert(item.values.at("NAME") + "/" + item.values.at("EXTRA") + ":" + length);
    }
    EXPECT_EQ(byClass[""], (std::multiset<std::string>{"/p:20"}));
    // u2 and u3 touch at (20 20), but their EXTRA differs, so only u1 and u2 join.
    EXPECT_EQ(byClass["u"], (std::multiset<std::string>{"/p:20", "/q:10"}));
    EXPECT_EQ(byClass["s"], (std::multiset<std::string>{"Main/p:10", "Main/q:10"}));
    // Main is 10 + 10 + 10 with the unnamed middle piece, under its own name; r4 and r5 touch no
    // named line and make one unnamed line of 20.
    EXPECT_EQ(byClass["r"], (std::multiset<std::string>{"Main/:30", "/:20"}));
    EXPECT_EQ(byClass["c"], (std::multiset<std::string>{"Bar/:20", "Cross/:20"}));
    // The shared gap goes with East (the first kept line in key order);
    // West and North stay whole through their crossing.
    EXPECT_EQ(byClass["t"], (std::multiset<std::string>{"East/:20", "West/:10", "North/:10"}));
}

// Two unnamed tracks of the roads that cross: both joins node them at the
// crossing and rejoin the pieces, and the joined lines cover the tracks
// exactly, each stretch once.
TEST_F(LinkLineTest, CrossingTracksAreJoinedWithoutLosingAStretch)
{
    DataStore* source =
        rows("crossing", {{"LINESTRING (536281.0718579008243978 5212714.6723726177588105, "
                           "536273.4401900732191280 5212728.4172042449936271, "
                           "536303.1763218181440607 5212769.3062979960814118)",
                           {"track", "a", ""}},
                          {"LINESTRING (536288.4187119374983013 5212717.7289015147835016, "
                           "536241.5999083890346810 5212700.0399566823616624, "
                           "536199.3569968302035704 5212680.2899867845699191)",
                           {"track", "b", ""}}});
    ASSERT_NE(source, nullptr);
    // The plain pointer is kept for addLineString, while the GeometryPtr below owns the collection
    // and frees it even when an ASSERT leaves the test early.
    Geometries::MultiLineString* inputs = Geometries::GeometryFactory::createMultiLineString();
    GeometryPtr inputOwner(inputs);
    double total = 0;
    source->ResetReading();
    while (Feature* feature = source->GetNextFeature()) {
        inputs->addLineString(*static_cast<const Geometries::LineString*>(feature->GetGeometry()));
        // The input length is the yardstick for both joins; the two tracks measure about 163
        // together.
        total += lineLength(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    source->ResetReading();

    // Stays empty, so class and name alone decide what may join, and these are equal for both
    // tracks.
    StoreCoreVectorT<const char*> extra;
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "plain");
        DataStore* out = empty(named ? "crossing_named" : "crossing_plain");
        ASSERT_NE(out, nullptr);
        if (named)
            ASSERT_TRUE(DataStoreTopo::topolinkLine(source, 1e-6, "CLS", "NAME", extra, out, false));
        else
            ASSERT_TRUE(DataStoreTopo::topolinkLine(source, 1e-6, out, false));
        Geometries::MultiLineString* outputs = Geometries::GeometryFactory::createMultiLineString();
        GeometryPtr outputOwner(outputs);
        double written = 0;
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            // Has to be fatal: the static_cast in the next statement is unchecked and would
            // misread any other geometry type.
            ASSERT_EQ(feature->GetGeometry()->getGeometryType(), kLine);
            outputs->addLineString(*static_cast<const Geometries::LineString*>(feature->GetGeometry()));
            written += lineLength(feature->GetGeometry());
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        // Catches lost or doubled stretches, with room for rounding at the crossing: about 1.6e-7
        // on a total of 163.
        EXPECT_NEAR(written, total, 1e-9 * total);
#ifdef VEL_TEST_HAVE_GEOS
        // Equal length alone would not show a line that has moved or a loss balanced by a double,
        // so the two sets of lines are also overlaid.
        const double difference = gridSymDifferenceLength(inputs, outputs, 1e-6);
        // A negative value means that the overlay failed, which would otherwise pass the upper
        // bound below.
        ASSERT_GE(difference, 0.0);
        EXPECT_LT(difference, 1e-6 * total);
#endif
    }
}

TEST_F(LinkLineTest, NamedJoinWithoutClassOrNameFieldSaysWhyAndJoinsPlainly)
{
    // The names differ on purpose: a join by name would leave two lines, the plain join makes one.
    DataStore* source = rows("fields", {{"LINESTRING (0 0, 10 0)", {"r", "a", "Main"}},
                                        {"LINESTRING (10 0, 20 0)", {"r", "b", "Side"}}});
    ASSERT_NE(source, nullptr);
    StoreCoreVectorT<const char*> extra;
    struct Case {
        const char* title;
        const char* classField;
        const char* nameField;
        // Compared letter for letter, line breaks included. A missing name field passed as null
        // shows up as an empty name before the colon.
        const char* message;
    };
    const Case cases[] = {
        {"noclass", nullptr, "NAME", "\nclass field: not give.\n"},
        {"badclass", "KIND", "NAME", "\nKIND: not exist.\n"},
        {"badname", "CLS", "LABEL", "\nLABEL: not exist.\n"},
        {"nullname", "CLS", nullptr, "\n: not exist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        DataStore* out = empty(c.title);
        ASSERT_NE(out, nullptr);
        // Cleared for each case, so that the text compared below can only come from this call.
        StoreCore::LastError::clear();
        testing::internal::CaptureStdout();
        // A missing class or name field is no failure: the call returns true and the reason is
        // left in LastError, not printed.
        EXPECT_TRUE(DataStoreTopo::topolinkLine(source, 0.01, c.classField, c.nameField, extra, out, true));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(StoreCore::LastError::text(), c.message);
        // The plain join: Main and Side become one line.
        EXPECT_EQ(joined(out).size(), 1u);
    }
    // A null source, by contrast, is refused outright even though both field names exist.
    EXPECT_FALSE(DataStoreTopo::topolinkLine(nullptr, 0.01, "CLS", "NAME", extra, source, false));
}

} // namespace OverlayOpsTests
