// The part-count query and the regular-expression field edits over SQLite
// layers made the way the system makes them.

#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreCore/LastError.h>

#include <chrono>

namespace VelStoreToolsTests {

using StoreTools::DataStoreFilter;

namespace {

// Gives the tests a throwaway layer whose TEXT values are the input of the regex edits, and reads
// those values back from the store. The database file has a fixed name, so a test that needs a
// fresh layer per row must release the store and remove the file between rows.
class RegexFilterTest : public StoreToolsTest {
protected:
    // FEA_UID, TEXT (a text wide enough for long values), GEOMETRY; one
    // feature per value (ids from 1), each a point or, for a WKT, that shape.
    DataStore* layer(const std::vector<std::string>& values, const std::vector<std::string>& shapes = {})
    {
        std::unique_ptr<FeatureSchema> layerSchema(FeatureSchema::CreateFeatureSchema(""));
        layerSchema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        layerSchema->SetFIDColumn("FEA_UID");
        // The width has to hold the 100001-character value of the failure test; a narrower field
        // could cut it and change what the pattern meets.
        layerSchema->AddField(1, Field::CreateField("TEXT", "", DataType_String, 200000, 0, ""), true);
        layerSchema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        layerSchema->SetGeometryColumn("GEOMETRY");
        // The shapes of one layer mix points, multipoints and multipolygons, so the layer is
        // declared with the general collection type.
        layerSchema->SetGeomType(Geometries::GeometryType_GeometryCollection);
        DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(DatastoreType_Sqlite,
            (m_folder + "/regex.sqlite").c_str(), "values", layerSchema.get(), "", SpatialReferenceType_Uknown, true,
            false);
        // Failures here and in the insert below come back as null, so callers assert on the result
        // before using it.
        if (store == nullptr)
            return nullptr;
        m_stores.push_back(store);
        for (size_t i = 0; i < values.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(values[i].c_str()));
            // Shapes are matched to values by index. A "-" leaves the feature without a geometry,
            // and values beyond the end of shapes get the point (i, i), so tests about text alone
            // can omit shapes.
            if (i < shapes.size() && shapes[i] == "-") {
                // no geometry
            } else if (i < shapes.size()) {
                feature.SetGeometry(wkt(shapes[i]).release(), true);
            } else {
                feature.SetGeometry(Geometries::GeometryFactory::createPoint(double(i), double(i)), true);
            }
            if (store->InsertFeature(&feature) < 0)
                return nullptr;
        }
        store->ResetReading();
        return store;
    }

    static std::vector<std::string> values(DataStore* store)
    {
        std::vector<std::string> result;
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> block;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        // Ascending id order makes entry i of the result belong to the feature made from
        // values[i].
        reader.resetReading(true);
        while (reader.getNextBlock(fids, block)) {
            for (Feature* feature : block) {
                const bool has = feature != nullptr && feature->Attributemap().find(1);
                result.push_back(has ? std::string(feature->Attributemap().at(1).toString()) : "<none>");
            }
        }
        return result;
    }

    // An empty expression filters nothing out, so this is the id list of the whole layer.
    static StoreCoreVectorT<int> every(DataStore* store) { return DataStoreFilter::attributeFilterQuery(store, ""); }
};

} // namespace

TEST_F(RegexFilterTest, GeometryMultiQuerySplitsByPartCount)
{
    DataStore* store = layer({"a", "b", "c", "d", "e"},
        {"POINT (0 0)", "MULTIPOINT ((1 1), (2 2))", "MULTIPOINT ((3 3))", "-",
            "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"});
    ASSERT_NE(store, nullptr);
    // A multi-geometry of one member is a single-part feature; one without a
    // geometry has no parts at all.
    EXPECT_EQ(ids(DataStoreFilter::geometryMultiQuery(store, true)), (std::vector<int>{2, 5}));
    EXPECT_EQ(ids(DataStoreFilter::geometryMultiQuery(store, false)), (std::vector<int>{1, 3}));
    EXPECT_TRUE(DataStoreFilter::geometryMultiQuery(nullptr, true).empty());
}

TEST_F(RegexFilterTest, ReplacesAndSelectsCountedMatches)
{
    // The styles are bit flags for where a match may lie in the text; combined, they let a match
    // count wherever it is.
    const int all = DataStoreFilter::kRegexAtStart | DataStoreFilter::kRegexInside | DataStoreFilter::kRegexAtEnd;
    struct Row {
        const char* name;
        bool select;
        const char* pattern;
        const char* replacement; // replace rows
        // Capture group whose text becomes the new value; 0 stands for the whole match.
        int group;               // select rows
        // Counts matches from 0, and -1 takes the first. In "ab12cd34" the pattern for letters
        // then digits matches "ab12" and "cd34", so index 1 with group 1 gives "cd".
        int matchIndex;
        int style;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> fixture{"ab12cd34", "7x", "plain", "x-9-y"};
    // In the replacement, $2 and ${1} insert groups and $$ a plain dollar: "ab12" becomes "12ab$".
    // Position counts per match: in "ab12cd34" the 12 is inside and the 34 at the end, and the 7
    // of "7x" is at the start. A select row leaves the text alone when there is nothing to take.
    // With [0-9] and index 3, "ab12cd34" has a fourth match, 4, while the other texts keep their
    // value.
    const std::vector<Row> rows{
        {"every match replaced", false, "[0-9]+", "#", 0, -1, all, {"ab#cd#", "#x", "plain", "x-#-y"}},
        {"groups swapped", false, "([a-z]+)([0-9]+)", "$2${1}$$", 0, -1, all, {"12ab$34cd$", "7x", "plain", "x-9-y"}},
        {"only at the start", false, "[0-9]+", "", 0, -1, DataStoreFilter::kRegexAtStart,
            {"ab12cd34", "x", "plain", "x-9-y"}},
        {"only at the end", false, "[0-9]+", "", 0, -1, DataStoreFilter::kRegexAtEnd,
            {"ab12cd", "7x", "plain", "x-9-y"}},
        {"only inside", false, "[0-9]+", "_", 0, -1, DataStoreFilter::kRegexInside,
            {"ab_cd34", "7x", "plain", "x-_-y"}},
        {"empty matches insert", false, "^", "<", 0, -1, all, {"<ab12cd34", "<7x", "<plain", "<x-9-y"}},
        {"first match's group", true, "([a-z]+)([0-9]+)", nullptr, 2, -1, all, {"12", "7x", "plain", "x-9-y"}},
        {"second match's group", true, "([a-z]+)([0-9]+)", nullptr, 1, 1, all, {"cd", "7x", "plain", "x-9-y"}},
        {"whole match", true, "[0-9]", nullptr, 0, 0, all, {"1", "7", "plain", "9"}},
        {"absent match number stays", true, "[0-9]", nullptr, 0, 3, all, {"4", "7x", "plain", "x-9-y"}},
        {"unset group stays", true, "(q)?[0-9]", nullptr, 1, -1, all, {"ab12cd34", "7x", "plain", "x-9-y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The edits are written into the store, so a row needs a layer of its own; otherwise it
        // would start from the results of the row before.
        DataStore* store = layer(fixture);
        ASSERT_NE(store, nullptr);
        StoreCoreVectorT<int> fids = every(store);
        const bool done = row.select
            ? DataStoreFilter::regexSelectAtrribute(store, fids, "TEXT", row.pattern, row.group, row.matchIndex, row.style)
            : DataStoreFilter::regexMinusAtrribute(store, fids, "TEXT", row.pattern, row.replacement, row.style);
        EXPECT_TRUE(done) << LastError::text();
        EXPECT_EQ(values(store), row.expected);
        // The order matters: the connection is closed before its file is removed, and the entry is
        // popped so that m_stores does not keep a store already released.
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(m_stores.back(), true);
        m_stores.pop_back();
        std::filesystem::remove(m_folder + "/regex.sqlite");
    }
}

TEST_F(RegexFilterTest, OnlyTheListedFeaturesChange)
{
    DataStore* store = layer({"a1", "b2", "c3"});
    ASSERT_NE(store, nullptr);
    StoreCoreVectorT<int> second;
    second.push_back(2);
    ASSERT_TRUE(DataStoreFilter::regexMinusAtrribute(store, second, "TEXT", "[0-9]", "", 7));
    EXPECT_EQ(values(store), (std::vector<std::string>{"a1", "b", "c3"}));
    StoreCoreVectorT<int> none;
    // An empty id list means no features, not all of them. The call still succeeds, since there
    // was nothing to do.
    EXPECT_TRUE(DataStoreFilter::regexMinusAtrribute(store, none, "TEXT", "[a-z]", "", 7));
    EXPECT_EQ(values(store), (std::vector<std::string>{"a1", "b", "c3"}));
}

TEST_F(RegexFilterTest, FailuresNameTheirCauseAndWriteNothing)
{
    // The last value makes the nested group try every split of its run of
    // a's before it fails: the match limit ends it long before that.
    const std::string runaway = std::string(100000, 'a') + "b";
    struct Row {
        const char* name;
        bool select;
        const char* field;
        const char* pattern;
        int group;
        // Text that LastError must contain after the failure: the pattern, field, group number or
        // limit that caused it.
        std::string named;
    };
    const std::vector<Row> rows{
        {"invalid pattern", false, "TEXT", "(ab", 0, "\"(ab\""},
        {"missing field", false, "NOPE", "a", 0, "\"NOPE\""},
        {"group the pattern lacks", true, "TEXT", "(a)(b)", 3, "no group 3"},
        {"backtracking without end, replace", false, "TEXT", "(a+)+$", 0, "field \"TEXT\""},
        {"backtracking without end, select", true, "TEXT", "(a+)+$", 1, "match limit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The short value stands before the runaway one, so the run reaches the failing text only
        // after another feature.
        DataStore* store = layer({"a1", runaway});
        ASSERT_NE(store, nullptr);
        const std::vector<std::string> before = values(store);
        StoreCoreVectorT<int> fids = every(store);
        // Cleared after the layer is built and read, so the text checked below can only come from
        // the call under test.
        LastError::clear();
        const auto start = std::chrono::steady_clock::now();
        const bool done = row.select
            ? DataStoreFilter::regexSelectAtrribute(store, fids, row.field, row.pattern, row.group, -1, 7)
            : DataStoreFilter::regexMinusAtrribute(store, fids, row.field, row.pattern, "x", 7);
        // A generous ceiling: it is there to catch a search that tries the splits without a limit,
        // not to measure speed. The clock is steady, so changes of the system time do not disturb
        // it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_FALSE(done);
        EXPECT_NE(LastError::text().find(row.named), std::string::npos) << LastError::text();
        // Compares the whole layer with its state before the call: a failed edit may not leave a
        // partial result behind.
        EXPECT_EQ(values(store), before);
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(m_stores.back(), true);
        m_stores.pop_back();
        std::filesystem::remove(m_folder + "/regex.sqlite");
    }
}

} // namespace VelStoreToolsTests
