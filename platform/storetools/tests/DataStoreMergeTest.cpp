/*
 * Merges several stores into one target and checks the count, the order, the attributes and the
 * geometry of what was written. A merge object is created, given its sources and target, run with
 * beginMerge, read for its count or error, and destroyed last. The same sources go into a SQLite
 * target and, where the provider is built, a shapefile.
 */
#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreMerge.h>

#include <StoreCore/LastError.h>

namespace VelStoreToolsTests {
namespace {

using StoreTools::DataStoreMerge;

// The NAME of every feature of the store, by ascending id.
std::vector<std::string> names(DataStore* store)
{
    std::vector<std::string> result;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // Key 2 is NAME in the schema of the fixture's layers; key 1 is CODE.
        const char* text = feature->Attributemap().at(2).toString();
        // A std::string must not be built from a null pointer, so a missing text is listed as
        // empty. The feature belongs to the caller and is destroyed in each round.
        result.push_back(text != nullptr ? text : "");
        Feature::DestroyFeature(feature);
    }
    return result;
}

TEST_F(StoreToolsTest, MergeWritesEverySourceFeatureInSourceOrder)
{
    DataStore* first = create(DatastoreType_Sqlite, "a.sqlite", "a");
    DataStore* second = create(DatastoreType_Sqlite, "b.sqlite", "b");
    DataStore* empty = create(DatastoreType_Sqlite, "c.sqlite", "c");
    ASSERT_TRUE(first != nullptr && second != nullptr && empty != nullptr);
    fill(first, {1, 2}, {"a1", "a2"});
    fill(second, {3, 4, 5}, {"b1", "b2", "b3"});
    std::vector<DataStore*> targets{create(DatastoreType_Sqlite, "dst.sqlite", "dst")};
    if (haveShapefiles())
        targets.push_back(create(DatastoreType_SHP, "dst.shp", "dst"));
    for (DataStore* target : targets) {
        ASSERT_NE(target, nullptr);
        DataStoreMerge* merge = DataStoreMerge::create();
        ASSERT_NE(merge, nullptr);
        StoreCoreVectorT<DataStore*> sources;
        // A null entry and an empty store add nothing; the order is kept.
        for (DataStore* store : {second, static_cast<DataStore*>(nullptr), empty, first})
            sources.push_back(store);
        // Second comes before first, so the expected order b1, b2, b3, a1, a2 can only come from
        // the source list. The count is 3 + 0 + 0 + 2 = 5.
        merge->setSourceDataStore(sources);
        merge->setTargertDataStore(target);
        EXPECT_TRUE(merge->beginMerge()) << merge->error();
        EXPECT_EQ(merge->writtenCount(), 5);
        DataStoreMerge::destroy(merge);
        EXPECT_EQ(merge, nullptr);
        EXPECT_EQ(names(target), (std::vector<std::string>{"b1", "b2", "b3", "a1", "a2"}));
        // CODE 4 is the second feature of its source, which fill placed at x = 1, so a geometry
        // paired with the wrong row would show here.
        StoreCoreVectorT<int> found = StoreTools::DataStoreFilter::attributeFilterQuery(target, "CODE = 4");
        ASSERT_EQ(found.size(), 1u);
        Feature* feature = target->GetFeature(found[0]);
        ASSERT_NE(feature, nullptr);
        ASSERT_NE(feature->GetGeometry(), nullptr);
        EXPECT_EQ(feature->GetGeometry()->getEnvelope().getMinX(), 1.0);
        Feature::DestroyFeature(feature);
        // The sources are untouched.
        EXPECT_EQ(first->GetFeatureCount(true), 2);
        EXPECT_EQ(second->GetFeatureCount(true), 3);
    }
}

TEST_F(StoreToolsTest, MergeWithoutTargetFailsWithItsReason)
{
    DataStoreMerge* merge = DataStoreMerge::create();
    ASSERT_NE(merge, nullptr);
    StoreCore::LastError::clear();
    EXPECT_FALSE(merge->beginMerge());
    // The reason must be readable both from the merge object and from LastError.
    EXPECT_NE(merge->error().find("no target"), std::string::npos);
    EXPECT_NE(StoreCore::LastError::text().find("no target"), std::string::npos);
    DataStoreMerge::destroy(merge);
    DataStoreMerge* none = nullptr;
    // Destroying a null pointer is allowed and leaves it null.
    DataStoreMerge::destroy(none);
    EXPECT_EQ(none, nullptr);
}

} // namespace
} // namespace VelStoreToolsTests
