// Queries, id set operations and classification over layers made the way the
// system makes them.

#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreImport.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <climits>

namespace VelStoreToolsTests {

using StoreTools::DataStoreFilter;

namespace {

// Copies the strings of a result list into std::string and frees the originals through
// DataStoreFilter::freeString, the counterpart of the calls that made them. The list is cleared
// afterwards so that no freed pointer stays in it; a second call on the same list therefore yields
// nothing.
std::vector<std::string> texts(StoreCoreVectorT<char*>& list)
{
    std::vector<std::string> result;
    for (char* text : list) {
        result.push_back(text != nullptr ? text : "<null>");
        DataStoreFilter::freeString(text);
    }
    list.clear();
    return result;
}

} // namespace

TEST_F(StoreToolsTest, SpatialAndAttributeQueriesOverASQLiteLayer)
{
    DataStore* store = create(DatastoreType_Sqlite, "q.sqlite", "pts");
    ASSERT_NE(store, nullptr);
    fill(store, {5, 9, 3, 7, 8, 1}, {"a", "b", "c", "d", "e", "f"}); // FIDs 1..6 at (0,0)..(5,5)

    // The box reaches to 3.5, so it holds the points (0,0) to (3,3), which are FIDs 1 to 4.
    // Disjoint has to give exactly the rest.
    GeometryPtr box = wkt("POLYGON ((-0.5 -0.5, 3.5 -0.5, 3.5 3.5, -0.5 3.5, -0.5 -0.5))");
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(store, box.get(), SpatialOperations_Intersects, false)),
        (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(store, box.get(), SpatialOperations_Disjoint, false)),
        (std::vector<int>{5, 6}));
    GeometryPtr line = wkt("LINESTRING (1 1, 3 3)");
    // Three points lie on the line, but Within leaves out those that only touch its boundary. The
    // boundary of a line is its two ends, (1,1) and (3,3), so only (2,2) with FID 3 remains.
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(store, line.get(), SpatialOperations_Within, true)),
        (std::vector<int>{3}));
    EXPECT_EQ(ids(DataStoreFilter::attributeFilterQuery(store, "CODE > 6")), (std::vector<int>{2, 4, 5}));
    // A null expression sets no condition and selects the whole layer.
    EXPECT_EQ(ids(DataStoreFilter::attributeFilterQuery(store, nullptr)).size(), 6u);
    // Both conditions must hold: CODE > 6 gives 2, 4 and 5, the box gives 1 to 4, and 2 and 4 are
    // in both.
    EXPECT_EQ(ids(DataStoreFilter::filterQuery(store, "CODE > 6", box.get(), SpatialOperations_Intersects)),
        (std::vector<int>{2, 4}));
    // Without a geometry only the attribute condition counts, whatever the operation says.
    EXPECT_EQ(ids(DataStoreFilter::filterQuery(store, "\"CODE\" = 5", nullptr, SpatialOperations_Intersects)),
        (std::vector<int>{1}));
}

// The split-value query compares numbers as numbers and texts by their
// leading characters; a feature without a value is in no list.
TEST_F(StoreToolsTest, SplitValueQueryComparesByNumberOrByLeadingCharacters)
{
    DataStore* store = create(DatastoreType_Sqlite, "split.sqlite", "pts");
    ASSERT_NE(store, nullptr);
    // "a中" in the layer's own code page.
    const bool utf8 = store->GetFeatureSchema()->GetStringEncoding() == StoreCore::Encoding_UTF8;
    fill(store, {5, 9, 3, 7, 10}, {"ab", "b", "abc", utf8 ? "a\xe4\xb8\xad" : "a\xd6\xd0", "c"}); // FIDs 1..5
    Feature unset(-1, "", store->GetFeatureSchema());
    unset.SetGeometry(Geometries::GeometryFactory::createPoint(9, 9), true);
    // The id is kept so that the loop can check by name that this feature turns up in none of the
    // lists.
    const int none = store->InsertFeature(&unset); // neither CODE nor NAME
    store->ResetReading();
    struct Case {
        const char* field;
        const char* value;
        // Number of leading characters compared, with 0 for the whole text. Equal to "ab" over 2
        // characters finds both "ab" and "abc"; over the whole text only "ab". Asking for "a中x"
        // over 2 characters compares just "a中" and finds FID 4.
        uint64_t length;
        // 0 takes what lies below the value, 1 what lies above, 2 what equals it. Any other
        // number, 3 here, selects nothing. For CODE and 7, the codes 5 and 3 are below, 9 and 10
        // above.
        int type;
        std::vector<int> expected;
    } cases[] = {
        {"CODE", "7", 0, 0, {1, 3}},
        {"CODE", "7", 0, 1, {2, 5}},
        {"CODE", "7", 0, 2, {4}},
        // 10 is above 8 as a number, below it as a text.
        {"CODE", "8", 0, 1, {2, 5}},
        {"NAME", "ab", 0, 2, {1}},
        {"NAME", "ab", 2, 2, {1, 3}},
        {"NAME", "b", 0, 0, {1, 3, 4}},
        // One character is one, however many bytes it takes.
        {"NAME", "a\xe4\xb8\xadx", 2, 2, {4}},
        {"NAME", "b", 0, 1, {5}},
        {"NAME", "b", 0, 3, {}},
        {"MISSING", "b", 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value + " " + std::to_string(c.length) + " "
            + std::to_string(c.type));
        const std::vector<int> found = ids(DataStoreFilter::attributeFilterQuery(store, c.field, c.value, c.length, c.type));
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(std::count(found.begin(), found.end(), none), 0);
    }
}

TEST_F(StoreToolsTest, SpatialQueryIsExactOverAShapefileToo)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    // Shapefile ids start at 0, those of the SQLite layers at 1, so expected lists cannot be
    // shared between the two providers.
    DataStore* store = create(DatastoreType_SHP, "pts.shp", "pts");
    ASSERT_NE(store, nullptr);
    fill(store, {5, 9, 3, 7}, {"a", "b", "c", "d"}); // FIDs 0..3
    // The L-shaped polygon's envelope holds all four points; the polygon
    // itself leaves out (3, 3).
    GeometryPtr below = wkt("POLYGON ((-1 -1, 4 -1, 4 2.5, 2.5 2.5, 2.5 4, -1 4, -1 -1))");
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(store, below.get(), SpatialOperations_Intersects, false)),
        (std::vector<int>{0, 1, 2}));
    // Disjoint needs the exact test as much as Intersects does: judged by envelopes alone, (3, 3)
    // would count as touched and be missing here.
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(store, below.get(), SpatialOperations_Disjoint, false)),
        (std::vector<int>{3}));
}

TEST(AggregateOperateTest, CombinesIdListsOnceEach)
{
    // Results keep the order of the first list, and the union then adds what only the second has:
    // 5, 1, 3 from a, then 9 and 7 from b. The 1 that a holds twice comes out once.
    struct Case {
        StoreTools::AggregateType type;
        std::vector<int> expected;
    } cases[] = {
        {StoreTools::AggregateType_Union, {5, 1, 3, 9, 7}},
        {StoreTools::AggregateType_Intersection, {1, 3}},
        {StoreTools::AggregateType_Difference, {5}},
    };
    for (const Case& c : cases) {
        StoreCoreVectorT<int> a;
        for (int id : {5, 1, 3, 1})
            a.push_back(id);
        StoreCoreVectorT<int> b;
        for (int id : {9, 3, 1, 7})
            b.push_back(id);
        StoreCoreVectorT<int> out;
        // An entry left from before; it must be gone from the result, since the output is replaced
        // and not appended to.
        out.push_back(99);
        EXPECT_TRUE(DataStoreFilter::aggregateOperate(a, b, out, c.type));
        EXPECT_EQ(ids(out), c.expected) << c.type;
        // The result may go over an input.
        EXPECT_TRUE(DataStoreFilter::aggregateOperate(a, b, a, c.type));
        EXPECT_EQ(ids(a), c.expected) << c.type;
    }
    StoreCoreVectorT<int> a;
    StoreCoreVectorT<int> out;
    // A type the call does not know is reported as failure.
    EXPECT_FALSE(DataStoreFilter::aggregateOperate(a, a, out, static_cast<StoreTools::AggregateType>(4)));
}

TEST_F(StoreToolsTest, ClassifyFieldGivesDistinctValuesWithCountsAndIds)
{
    DataStore* store = create(DatastoreType_Sqlite, "c.sqlite", "cls");
    ASSERT_NE(store, nullptr);
    fill(store, {10, 9, 100, 9, 10, 9}, {"b", "a", "b", "a", "", "a"}); // FIDs 1..6

    StoreCoreVectorT<char*> plain = DataStoreFilter::classifyField(store, "CODE", -1);
    // Numbers are sorted as numbers; sorted as texts, "10" and "100" would come before "9".
    EXPECT_EQ(texts(plain), (std::vector<std::string>{"9", "10", "100"}));

    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fids;
    // Three parallel lists: entry i holds a value, how many features have it and their ids joined
    // by commas. The field is found although its name is given in lower case.
    StoreCoreVectorT<char*> byName = DataStoreFilter::classifyField(store, "name", counts, fids, -1);
    // The empty text is a value like the others and sorts first. Value "a" has count 3 and ids
    // 2,4,6.
    EXPECT_EQ(texts(byName), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(ids(counts), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(texts(fids), (std::vector<std::string>{"5", "2,4,6", "1,3"}));

    StoreCoreVectorT<const char*> fields;
    fields.push_back("NAME");
    fields.push_back("CODE");
    // With several fields the key is the combination, joined by commas in the order of the field
    // list. So "b" splits into "b,10" and "b,100", and the feature without a name gives ",10". The
    // counts list still holds the previous answer here and must be replaced.
    StoreCoreVectorT<char*> pairs = DataStoreFilter::classifyField(store, fields, counts, fids);
    EXPECT_EQ(texts(pairs), (std::vector<std::string>{",10", "a,9", "b,10", "b,100"}));
    EXPECT_EQ(ids(counts), (std::vector<int>{1, 3, 1, 1}));
    EXPECT_EQ(texts(fids), (std::vector<std::string>{"5", "2,4,6", "1", "3"}));

    // For an unknown field the old contents of counts must go too, so that a caller cannot take
    // them for the new answer.
    StoreCoreVectorT<char*> missing = DataStoreFilter::classifyField(store, "NO_SUCH", counts, fids, -1);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(counts.empty());
    // The store's schema is read with every field again afterwards.
    EXPECT_FALSE(store->GetFeatureSchema()->GetField(3)->IsIgnored());
}

TEST_F(StoreToolsTest, DistinctValueFidsKeepTheLowestIdOfEachValue)
{
    DataStore* store = create(DatastoreType_Sqlite, "d.sqlite", "dist");
    ASSERT_NE(store, nullptr);
    fill(store, {10, 9, 100, 9, 10, 9}, {"b", "a", "b", "a", "", "a"}); // FIDs 1..6

    struct Case {
        const char* field;
        std::vector<int> expected;
    };
    // The first feature to carry a value stands for it: code 10 is in 1 and 5 and yields 1, code 9
    // is in 2, 4 and 6 and yields 2.
    const Case cases[] = {
        {"CODE", {1, 2, 3}},
        {"NAME", {1, 2, 5}}, // the feature without a name is a value of its own
        {"NO_SUCH", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(DataStoreFilter::distinctValueFIDs(store, c.field)), c.expected) << c.field;
    EXPECT_TRUE(DataStoreFilter::distinctValueFIDs(nullptr, "CODE").empty());
}

TEST_F(StoreToolsTest, ClassifyValueFidsGroupsTheListedIdsByValue)
{
    DataStore* store = create(DatastoreType_Sqlite, "v.sqlite", "vals");
    ASSERT_NE(store, nullptr);
    fill(store, {10, 9, 100, 9, 10, 9}, {"b", "a", "b", "a", "", "a"}); // FIDs 1..6

    // One call of classifyValueFIDs: the ids handed in and the groups expected back. Only listed
    // ids are grouped: feature 4 also has code 9, yet it is absent from the first case's result.
    struct Case {
        const char* field;
        std::vector<int> listed;
        std::vector<std::vector<int>> expected;
    };
    const Case cases[] = {
        // Groups in value order, each in the order of the list.
        {"CODE", {6, 5, 3, 2, 1}, {{6, 2}, {5, 1}, {3}}},
        {"NAME", {4, 5}, {{5}, {4}}},
        // An id the store lacks belongs to no value.
        {"CODE", {3, 77}, {{3}}},
        // Without the field every listed id is one group.
        {"NO_SUCH", {4, 2, 77}, {{4, 2, 77}}},
        {"CODE", {}, {}},
    };
    for (const Case& c : cases) {
        StoreCoreVectorT<int> listed;
        for (int id : c.listed)
            listed.push_back(id);
        StoreCoreVectorT<StoreCoreVectorT<int>> groups;
        EXPECT_TRUE(DataStoreFilter::classifyValueFIDs(store, c.field, listed, groups)) << c.field;
        std::vector<std::vector<int>> got;
        for (const StoreCoreVectorT<int>& group : groups)
            got.push_back(std::vector<int>(group.begin(), group.end()));
        EXPECT_EQ(got, c.expected) << c.field;
    }
    StoreCoreVectorT<StoreCoreVectorT<int>> groups;
    // A missing store is a failure, unlike a missing field or an empty list, which the cases above
    // accept with true.
    EXPECT_FALSE(DataStoreFilter::classifyValueFIDs(nullptr, "CODE", StoreCoreVectorT<int>(), groups));
}

TEST_F(StoreToolsTest, BlockReaderReadsExactlyTheSelection)
{
    DataStore* store = create(DatastoreType_Sqlite, "r.sqlite", "many");
    ASSERT_NE(store, nullptr);
    // Codes run from 0 while the ids start at 1, so the feature with id n has code n - 1.
    std::vector<int> codes(2500);
    std::vector<std::string> names(2500, "n");
    for (int i = 0; i < 2500; ++i)
        codes[static_cast<size_t>(i)] = i;
    fill(store, codes, names);

    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    int blocks = 0;
    int read = 0;
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features)) {
        ASSERT_EQ(fids.size(), features.size());
        ++blocks;
        read += static_cast<int>(features.size());
    }
    EXPECT_EQ(read, 2500);
    // 2500 features take three blocks, so the pass crosses two block borders, the places where a
    // feature could be lost or read twice.
    EXPECT_EQ(blocks, 3);

    StoreCoreVectorT<int> selection;
    // Given unsorted and with an id the layer lacks. The sorted pass returns 3, 7, 2000 and passes
    // over 99999 without failing.
    for (int id : {2000, 7, 99999, 3})
        selection.push_back(id);
    reader.setFilterSelection(selection);
    reader.resetReading(true);
    ASSERT_TRUE(reader.getNextBlock(fids, features));
    EXPECT_EQ(ids(fids), (std::vector<int>{3, 7, 2000}));
    // Id 2000 carries code 1999, which shows that the features stand in the same order as the ids.
    EXPECT_EQ(features[2]->Attributemap().at(1).toInt32(), 1999);
    ASSERT_NE(features[0]->GetGeometry(), nullptr);
    // A caller that keeps a feature takes it out of the list.
    Feature* kept = features[0];
    // Must happen before the next getNextBlock, which releases the features still in the list. The
    // one taken out then belongs to the caller, who destroys it below.
    features.erase(features.begin());
    EXPECT_FALSE(reader.getNextBlock(fids, features));
    Feature::DestroyFeature(kept);

    // An empty selection selects nothing; it is not the same as having no selection, which reads
    // the whole layer.
    reader.setFilterSelection(StoreCoreVectorT<int>());
    reader.resetReading(false);
    EXPECT_FALSE(reader.getNextBlock(fids, features));
    // A block still held is released with the reader.
    reader.setFilterSelection(selection);
    reader.resetReading(false);
    EXPECT_TRUE(reader.getNextBlock(fids, features));
    // The reader still refers to the caller's list of the last block: reset() releases the
    // features and empties that list as well, so no dead pointers stay in it.
    reader.reset();
    EXPECT_TRUE(features.empty());
}

TEST_F(StoreToolsTest, BlockReaderSelectionsByCopyAndByView)
{
    DataStore* store = create(DatastoreType_Sqlite, "v.sqlite", "few");
    ASSERT_NE(store, nullptr);
    fill(store, {0, 1, 2, 3, 4, 5}, {"a", "b", "c", "d", "e", "f"}); // FIDs 1..6
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreCoreVectorT<int> selection;
    for (int id : {5, 2, 42, 4})
        selection.push_back(id);

    // A view is read in the order given, or sorted without touching the
    // caller's list.
    reader.setFilterSelectionView(selection);
    // Without sorting, the ids come in the caller's order: 5, 2, 4. The 42, which the store lacks,
    // drops out without leaving a gap.
    reader.resetReading(false);
    ASSERT_TRUE(reader.getNextBlock(fids, features));
    EXPECT_EQ(ids(fids), (std::vector<int>{5, 2, 4}));
    reader.resetReading(true);
    ASSERT_TRUE(reader.getNextBlock(fids, features));
    EXPECT_EQ(ids(fids), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(ids(selection), (std::vector<int>{5, 2, 42, 4}));

    // A copy does not follow later changes of the caller's list; a view
    // replaced by a copy reads the copy.
    reader.setFilterSelection(selection);
    // Changed after the copy was taken and before the pass starts, so a reader that still looked
    // at the caller's list would find only 1.
    selection.clear();
    selection.push_back(1);
    reader.resetReading(false);
    ASSERT_TRUE(reader.getNextBlock(fids, features));
    EXPECT_EQ(ids(fids), (std::vector<int>{5, 2, 4}));
    // The same list as a view now gives its present content, the single id 1. Since the reader
    // refers to the list itself, the list has to stay alive during the pass.
    reader.setFilterSelectionView(selection);
    reader.resetReading(true);
    ASSERT_TRUE(reader.getNextBlock(fids, features));
    EXPECT_EQ(ids(fids), (std::vector<int>{1}));
    EXPECT_FALSE(reader.getNextBlock(fids, features));
}

// The pages of ids and the paged pass over them give every feature of the
// layer once, in ascending order, whatever the filters the store holds and
// with deleted features (the first, the last, a whole page) passed over.
TEST_F(StoreToolsTest, PagedPassReadsEveryFeatureOfEachProvider)
{
    // The same checks run over each provider. They number features differently, so the ids below
    // are always asked from the store and not computed.
    std::vector<DataStore*> stores{create(DatastoreType_Sqlite, "p.sqlite", "paged")};
    if (haveShapefiles())
        stores.push_back(create(DatastoreType_SHP, "paged.shp", "paged"));
    for (DataStore* store : stores) {
        ASSERT_NE(store, nullptr);
        std::vector<int> codes(2100);
        for (int i = 0; i < 2100; ++i)
            codes[static_cast<size_t>(i)] = i;
        fill(store, codes, std::vector<std::string>(2100, "n"));
        const std::vector<int> created = ids(store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects));
        ASSERT_EQ(created.size(), 2100u);
        StoreCoreVectorT<int> gone;
        // Deletes the first and last feature and positions 1024 to 2047. Of 2100 features, 2100 -
        // 2 - 1024 = 1074 remain, with a gap in the middle as long as a page of 1024.
        for (size_t at : {size_t(0), size_t(2099)})
            gone.push_back(created[at]);
        for (size_t at = 1024; at < 2048; ++at)
            gone.push_back(created[at]);
        ASSERT_TRUE(store->DeleteFeature(gone));
        store->ResetReading();
        // Both filters stay on the store during the passes. If paging obeyed them, at most the one
        // feature with code 5 could come out in place of all 1074.
        store->SetAttributeFilter("\"CODE\" = 5");
        store->SetSpatialFilterRect(0, 0, 1, 1, SpatialOperations_Intersects);
        std::vector<int> expected = ids(store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects));
        ASSERT_EQ(expected.size(), 2100u - gone.size());
        ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));

        // Pages go into one list; what it held before is not kept.
        StoreCoreVectorT<int> list(3, 42);
        // Fetches at most count ids that are greater than after. The last id of a page is
        // therefore the starting point for the next one.
        auto page = [&](int after, int count) {
            store->GetFeatureIdPage(after, count, list);
            return ids(list);
        };
        // Covers one id at a time, a size that does not divide the 1074 ids evenly, one as long as
        // the deleted run, and one larger than the layer.
        for (int size : {1, 7, 1024, 5000}) {
            std::vector<int> paged;
            // Starts below any possible id, since the bound itself is excluded; starting from 0
            // would lose a feature numbered 0.
            int after = INT_MIN;
            for (;;) {
                // An empty page means the end, so a page may not come back empty just because it
                // falls on deleted features: the loop would stop there and miss those behind the
                // gap.
                const std::vector<int> next = page(after, size);
                if (next.empty())
                    break;
                ASSERT_LE(next.size(), static_cast<size_t>(size));
                // Ids strictly above the bound keep the pages free of repeats and make sure that
                // the loop ends.
                ASSERT_GT(next.front(), after);
                paged.insert(paged.end(), next.begin(), next.end());
                after = next.back();
            }
            EXPECT_EQ(paged, expected) << store->GetLayerName() << ", pages of " << size;
        }
        // The edges: a page of no ids, a start at the last id, and a start at the largest int,
        // where a search from after + 1 would overflow.
        EXPECT_TRUE(page(INT_MIN, 0).empty());
        EXPECT_TRUE(page(expected.back(), 10).empty());
        EXPECT_TRUE(page(INT_MAX, 10).empty());

        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<Feature*> features;
        std::vector<int> read;
        reader.resetReadingPaged();
        while (reader.getNextBlock(fids, features)) {
            ASSERT_EQ(fids.size(), features.size());
            // Only an upper limit is checked, so a block may be shorter than kBlockSize before the
            // pass is over.
            ASSERT_LE(fids.size(), static_cast<size_t>(StoreTools::DataStoreRead::kBlockSize));
            for (size_t i = 0; i < fids.size(); ++i)
                ASSERT_EQ(features[i]->FID(), fids[i]);
            read.insert(read.end(), fids.begin(), fids.end());
        }
        EXPECT_EQ(read, expected) << store->GetLayerName();
        // With a selection the paged pass is the sorted pass of it.
        StoreCoreVectorT<int> selection;
        // Out of order, with a deleted feature between two that exist. The pass must sort them and
        // skip the deleted one, leaving expected[2] and expected[5].
        for (int id : {expected[5], created[0], expected[2]})
            selection.push_back(id);
        reader.setFilterSelectionView(selection);
        reader.resetReadingPaged();
        ASSERT_TRUE(reader.getNextBlock(fids, features));
        EXPECT_EQ(ids(fids), (std::vector<int>{expected[2], expected[5]}));
        EXPECT_FALSE(reader.getNextBlock(fids, features));
        // Takes the two filters off again once the passes are done.
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, SpatialOperations_Intersects, true);
    }
}

} // namespace VelStoreToolsTests

namespace VelStoreToolsTests {

TEST_F(StoreToolsTest, LayeredLayerWritesOneLayerPerValueBesideTheStore)
{
    // The feature count of a layer of the database, -1 when it is not there.
    auto countIn = [&](DataStore* store, const char* name) -> long {
        DataStore* layer = StoreTools::DataStoreImport::importDataStore(store->GetConnection(), name);
        const long count = layer != nullptr ? static_cast<long>(layer->GetFeatureCount(true)) : -1;
        StoreTools::DataStoreImport::releaseDataStoreAndConnection(layer, false);
        return count;
    };
    struct LayeredCase {
        DatastoreType type;
        const char* file;
    };
    for (const LayeredCase& c : {LayeredCase{DatastoreType_Sqlite, "split.sqlite"}, LayeredCase{DatastoreType_SHP, "pts.shp"}}) {
        if (c.type == DatastoreType_SHP && !haveShapefiles())
            continue;
        SCOPED_TRACE(c.file);
        DataStore* store = create(c.type, c.file, "pts");
        ASSERT_NE(store, nullptr);
        // Code 1 occurs twice and code 2 once, so the split must give pts_1 two features and pts_2
        // one. The layer name and the value make up the new name.
        fill(store, {1, 2, 1}, {"a", "b", "a"});
        // Without a list of values the split covers the distinct values found in the field.
        ASSERT_TRUE(DataStoreFilter::layeredLayer(store, "CODE", true, true, false)) << StoreCore::LastError::text();
        if (c.type == DatastoreType_Sqlite) {
            EXPECT_EQ(2, countIn(store, "pts_1"));
            EXPECT_EQ(1, countIn(store, "pts_2"));
        } else {
            // For shapefiles a layer is a file of its own next to the source, so its existence is
            // checked in place of a count.
            EXPECT_TRUE(std::filesystem::exists(m_folder + "/pts_1.shp"));
            EXPECT_TRUE(std::filesystem::exists(m_folder + "/pts_2.shp"));
        }
        // Without replace a name already taken refuses the split before
        // anything is written; with it the layers are written again.
        StoreCoreVectorT<const char*> values;
        // pts_2 exists from the first split, while 3 is a value that no feature has. The taken
        // name alone must refuse the call, and the error text has to name it.
        values.push_back("2");
        values.push_back("3");
        EXPECT_FALSE(DataStoreFilter::layeredLayer(store, "CODE", values, true, true, false));
        EXPECT_NE(std::string::npos, StoreCore::LastError::text().find("pts_2"));
        EXPECT_TRUE(DataStoreFilter::layeredLayer(store, "CODE", values, true, true, true));
        if (c.type == DatastoreType_Sqlite) {
            // Still one feature: replacing writes the layer anew, where appending to the old one
            // would give two.
            EXPECT_EQ(1, countIn(store, "pts_2"));
        }
        // A missing field writes nothing.
        EXPECT_FALSE(DataStoreFilter::layeredLayer(store, "NO_SUCH", false, true, true));
    }
}

} // namespace VelStoreToolsTests
