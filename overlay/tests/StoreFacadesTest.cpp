// The store tool facades over SQLite layers: what comes back is what the
// store tools give for the same call.

#include "FacadeTestSupport.h"

#include <OverlayOps/DataSchemaModify.h>
#include <OverlayOps/DataStoreExtract.h>

#include <StoreCore/Connection.h>
#include <StoreTools/DataStoreFilter.h>

namespace OverlayOpsTests {

using OverlayOps::DataStoreExtract;
using OverlayOps::DataStoreImport;
using OverlayOps::DataStoreSetup;

namespace {

// Empties a list of texts the library allocated: each is copied, then released through the facade.
// The final clear drops the freed pointers, so the same list can be passed to another call.
std::vector<std::string> takeTexts(StoreCoreVectorT<char*>& list)
{
    std::vector<std::string> result;
    for (char* text : list) {
        result.push_back(text != nullptr ? text : "<null>");
        DataStoreExtract::freeString(text);
    }
    list.clear();
    return result;
}

} // namespace

TEST(FidSetTest, UnionIntersectionAndDifference)
{
    using Vel::StoreTools::AggregateType;
    struct Case {
        const char* name;
        std::vector<int> a, b;
        AggregateType type;
        std::vector<int> expected;
    };
    // Results keep the order of first appearance and are not sorted: {1, 3, 5} with {2, 3, 6}
    // gives {1, 3, 5, 2, 6}. Repeats within one input collapse as well, so {4, 4, 1} with {1, 7,
    // 7} gives {4, 1, 7}.
    const Case cases[] = {
        {"union", {1, 3, 5}, {2, 3, 6}, Vel::StoreTools::AggregateType_Union, {1, 3, 5, 2, 6}},
        {"intersection", {1, 3, 5}, {2, 3, 5, 6}, Vel::StoreTools::AggregateType_Intersection, {3, 5}},
        {"difference", {1, 3, 5}, {2, 3, 6}, Vel::StoreTools::AggregateType_Difference, {1, 5}},
        {"union with repeats", {4, 4, 1}, {1, 7, 7}, Vel::StoreTools::AggregateType_Union, {4, 1, 7}},
        {"difference by empty", {2, 1}, {}, Vel::StoreTools::AggregateType_Difference, {2, 1}},
        {"intersection with empty", {2, 1}, {}, Vel::StoreTools::AggregateType_Intersection, {}},
        {"union of empties", {}, {}, Vel::StoreTools::AggregateType_Union, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 99 is there to be overwritten. If results were appended to the output, it would show
        // up in every row, including those that expect an empty list.
        StoreCoreVectorT<int> a, b, out = idList({99});
        for (int id : c.a)
            a.push_back(id);
        for (int id : c.b)
            b.push_back(id);
        AggregateType type = c.type;
        ASSERT_TRUE(DataStoreExtract::aggregateOperate(a, b, out, type));
        EXPECT_EQ(ids(out), c.expected);
        // The caller's variable is read at the call; changing it afterwards
        // changes nothing that was computed.
        type = Vel::StoreTools::AggregateType_Union;
        EXPECT_EQ(ids(out), c.expected);
        EXPECT_EQ(ids(a), c.a);
        EXPECT_EQ(ids(b), c.b);
    }

    // The result may land in one of the inputs.
    StoreCoreVectorT<int> a = idList({1, 2, 3}), b = idList({2});
    AggregateType difference = Vel::StoreTools::AggregateType_Difference;
    // Here a is both input and output. Clearing the output before reading the inputs would lose
    // {1, 2, 3} and leave nothing to subtract 2 from.
    ASSERT_TRUE(DataStoreExtract::aggregateOperate(a, b, a, difference));
    EXPECT_EQ(ids(a), (std::vector<int>{1, 3}));

    AggregateType unknown = static_cast<AggregateType>(0);
    StoreCoreVectorT<int> out;
    // An operation that is not known is reported through the return value, so callers have to look
    // at it before using the output.
    EXPECT_FALSE(DataStoreExtract::aggregateOperate(a, b, out, unknown));
}

TEST_F(FacadeTest, QueriesAndClassesAreThoseOfTheStoreTools)
{
    DataStore* store = create("pts");
    ASSERT_NE(store, nullptr);
    fill(store, {5, 9, 3, 7, 9, 1}); // FIDs 1..6 at (0,0)..(5,5)

    // The edges run at half steps, so no point lies on the boundary. Points (0,0) to (3,3) are
    // inside, which are FIDs 1 to 4, while (4,4) and (5,5) are outside.
    GeometryPtr box = wkt("POLYGON ((-0.5 -0.5, 3.5 -0.5, 3.5 3.5, -0.5 3.5, -0.5 -0.5))");
    using Vel::StoreTools::DataStoreFilter;
    for (SpatialOperations op : {SpatialOperations_Intersects, SpatialOperations_Disjoint, SpatialOperations_Within}) {
        SCOPED_TRACE(op);
        // This only shows that the facade and the store tool agree. The fixed id lists after the
        // loop catch the case where both give the same wrong answer.
        EXPECT_EQ(ids(DataStoreExtract::spatialFilterQuery(store, box.get(), op, false)),
                  ids(DataStoreFilter::spatialFilterQuery(store, box.get(), op, false)));
    }
    EXPECT_EQ(ids(DataStoreExtract::spatialFilterQuery(store, box.get(), SpatialOperations_Intersects, false)),
              (std::vector<int>{1, 2, 3, 4}));
    // The codes above 6 are 9, 7 and 9, held by FIDs 2, 4 and 5. Adding the box drops FID 5 at
    // (4,4), which leaves {2, 4} for the combined query.
    EXPECT_EQ(ids(DataStoreExtract::attributeFilterQuery(store, "CODE > 6")), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(ids(DataStoreExtract::filterQuery(store, "CODE > 6", box.get(), SpatialOperations_Intersects)),
              (std::vector<int>{2, 4}));

    // The union of two selections, as the buffer selection combines them.
    StoreCoreVectorT<int> near = DataStoreExtract::spatialFilterQuery(store, box.get(), SpatialOperations_Intersects,
                                                                      false);
    StoreCoreVectorT<int> high = DataStoreExtract::attributeFilterQuery(store, "CODE >= 7");
    StoreCoreVectorT<int> both;
    // Intersection keeps the ids found in both selections: near is {1, 2, 3, 4} and high is {2, 4,
    // 5}, so {2, 4} remains, the same answer as the combined query above.
    Vel::StoreTools::AggregateType type = Vel::StoreTools::AggregateType_Intersection;
    ASSERT_TRUE(DataStoreExtract::aggregateOperate(near, high, both, type));
    EXPECT_EQ(ids(both), (std::vector<int>{2, 4}));

    StoreCoreVectorT<char*> classes = DataStoreExtract::classifyField(store, "CODE", -1);
    EXPECT_EQ(takeTexts(classes), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
    StoreCoreVectorT<int> counts;
    StoreCoreVectorT<char*> fidTexts;
    // The three lists run in parallel, one entry per class. The last class, "9", has count 2 and
    // the FID text "2,5", because two of the six points share that code.
    classes = DataStoreExtract::classifyField(store, "CODE", counts, fidTexts, -1);
    EXPECT_EQ(takeTexts(classes), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
    EXPECT_EQ(ids(counts), (std::vector<int>{1, 1, 1, 1, 2}));
    EXPECT_EQ(takeTexts(fidTexts), (std::vector<std::string>{"6", "3", "1", "4", "2,5"}));
    StoreCoreVectorT<const char*> names;
    names.push_back("CODE");
    names.push_back("NAME");
    // counts is emptied by hand before it is used again; takeTexts has already emptied fidTexts.
    counts.clear();
    classes = DataStoreExtract::classifyField(store, names, counts, fidTexts);
    // With several fields a class is the values joined by a comma. fill derives NAME from CODE, so
    // the pairs form the same classes as CODE alone and the last one again holds two features.
    EXPECT_EQ(takeTexts(classes).back(), "9,n9");
    EXPECT_EQ(counts.back(), 2);
    // Called only to release the texts; the copies it returns are not needed.
    takeTexts(fidTexts);
}

TEST_F(FacadeTest, StoresAreMadeFilledOpenedAndReleased)
{
    // The order of these two calls matters: the fixture appends each store to m_stores, so target
    // lands in slot 1, which is written to further down. Both layers live in the same data.sqlite,
    // which is what lets target be opened later on source's connection.
    DataStore* source = create("source");
    DataStore* target = create("target", "EPSG:4326", SpatialReferenceType_EPSG);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    fill(source, {10, 20, 30, 40});

    // Copying a selection.
    StoreCoreVectorT<int> fids = idList({2, 4});
    // FIDs 2 and 4 of source carry the codes 20 and 40.
    ASSERT_TRUE(DataStoreSetup::convertDataStore(source, fids, target));
    target->ResetReading();
    EXPECT_EQ(target->GetFeatureCount(true), 2);
    // Looks the copy up by its CODE, so the check does not depend on which ids the target gave to
    // the copied features.
    EXPECT_EQ(ids(DataStoreExtract::attributeFilterQuery(target, "CODE = 40")).size(), 1u);
    EXPECT_FALSE(DataStoreSetup::convertDataStore(nullptr, fids, target));

    EXPECT_TRUE(DataStoreSetup::isDataStoreGeographic(target));

    // Adding a field through the schema door: the store pointer may change.
    DataStore* edited = target;
    // The field is lent to the call through get and remains owned here, so it is destroyed at the
    // end of the test.
    std::unique_ptr<Field, void (*)(Field*)> field(Field::CreateField("AREA", "", DataType_Double, 18, 6, ""),
                                                   Field::DestroyField);
    ASSERT_TRUE(OverlayOps::DataSchemaModify::dataInsertField(edited, field.get()));
    ASSERT_NE(edited, nullptr);
    // TearDown releases whatever m_stores holds, so the slot must follow a changed pointer. From
    // here on edited is the one to use, not target.
    m_stores[1] = edited;
    EXPECT_GE(edited->GetFeatureSchema()->GetFieldIndex("AREA"), 0);

    // A layer in a database of its own, made with the other name of the
    // call, and a layer opened again on the connection of another.
    std::unique_ptr<FeatureSchema> schema(pointSchema());
    // Made without the fixture's helper, so it is not in m_stores and has to be released within
    // this test.
    DataStore* other = DataStoreSetup::createConnectionAndDataStore2(
        DatastoreType_Sqlite, (m_folder + "/other.sqlite").c_str(), "other", schema.get(), "",
        SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(other, nullptr);
    DataStore* reopened = DataStoreImport::importDataStore(source->GetConnection(), "target");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetFeatureCount(true), 2);
    // This connection belongs to source, which is still in use and is released in TearDown, hence
    // false. The store called other has a database to itself and is released with true.
    DataStoreImport::releaseDataStoreAndConnection(reopened, false);
    EXPECT_EQ(reopened, nullptr);
    DataStoreImport::releaseDataStoreAndConnection(other, true);
    EXPECT_EQ(other, nullptr);
    // The first release set the pointer to null, so releasing again must do nothing.
    DataStoreImport::releaseDataStoreAndConnection(other, true);
}

TEST(ValueFacadeTest, ValuesAndTheirTexts)
{
    Variant number = DataStoreExtract::getVariantValue(DataType_Double, 2.5);
    char* text = DataStoreExtract::getVariantString(number);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "2.5");
    DataStoreExtract::freeString(text);

    Variant whole = DataStoreExtract::getVariantValue(DataType_Int32, 7);
    text = DataStoreExtract::getVariantString(whole);
    EXPECT_STREQ(text, "7");
    DataStoreExtract::freeString(text);

    // The type comes from the first argument and not from the value passed: a text given with
    // Int32 becomes a number, just as the plain 7 above does.
    Variant fromText = DataStoreExtract::getVariantValue(DataType_Int32, "42");
    text = DataStoreExtract::getVariantString(fromText);
    EXPECT_STREQ(text, "42");
    // Texts of every facade class go back through that class.
    OverlayOps::DataStoreImport::freeString(text);

    // An empty value has no text at all: the result is null, not an empty string, so callers must
    // check before reading it.
    EXPECT_EQ(DataStoreExtract::getVariantString(Variant()), nullptr);
    DataStoreExtract::freeString(nullptr);
}

} // namespace OverlayOpsTests
