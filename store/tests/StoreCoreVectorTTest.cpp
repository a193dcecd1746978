#include <StoreCore/Feature.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

using namespace Vel::StoreCore;

TEST(StoreCoreVectorT, AccessAndBounds) {
    StoreCoreVectorT<int> v;
    v.pop_back(); // empty: nothing
    EXPECT_TRUE(v.empty());
    for (int i = 0; i < 5; ++i)
        v.push_back(i * 10);
    EXPECT_EQ(&v[2], &v.at(2));
    EXPECT_THROW(v.at(5), std::out_of_range);
    EXPECT_EQ(40, v.back());
    EXPECT_EQ(0, v.front());

    StoreCoreVectorT<double> zeros(3);
    EXPECT_EQ(0.0, zeros[2]);
    StoreCoreVectorT<Variant> invalid(2);
    EXPECT_EQ(DataType_Invalid, invalid[1].type());
    StoreCoreVectorT<Feature*> nulls(2);
    EXPECT_EQ(nullptr, nulls[0]);
}

TEST(StoreCoreVectorT, InsertEraseAndRanges) {
    StoreCoreVectorT<int> v;
    for (int i : {1, 2, 3})
        v.push_back(i);
    v.insert(v.begin() + 1, 9);              // 1 9 2 3
    auto next = v.erase(v.begin());          // 9 2 3
    EXPECT_EQ(9, *next);
    v.insert(v.end(), v.cbegin(), v.cend()); // from itself: 9 2 3 9 2 3
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(3, v[5]);
    next = v.erase(v.begin() + 1, v.begin() + 4); // 9 2 3
    EXPECT_EQ(2, *next);
    EXPECT_EQ(3u, v.size());

    StoreCoreVectorT<int> r;
    r.insert(r.begin(), v.crbegin(), v.crend()); // reversed: 3 2 9
    EXPECT_EQ(3, r[0]);
    EXPECT_EQ(9, r[2]);
    r.assign(v.cbegin() + 1, v.cend());
    EXPECT_EQ(2u, r.size());
    r.assign(4, 7);
    EXPECT_EQ(4u, r.size());
    r.clear();
    EXPECT_TRUE(r.empty());
    EXPECT_GE(r.capacity(), 4u);
}

TEST(StoreCoreVectorT, CopiesMovesAndOwnership) {
    StoreCoreVectorT<int> a(3, 5);
    StoreCoreVectorT<int> moved(std::move(a));
    EXPECT_EQ(0u, a.size());
    a.push_back(1); // usable again
    EXPECT_EQ(1u, a.size());
    StoreCoreVectorT<int> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(3u, assigned.size());
    EXPECT_EQ(0u, moved.size());

    StoreCoreVectorT<Variant> values;
    values.push_back(Variant("one"));
    values.push_back(Variant("two"));
    values.push_back(Variant("three"));
    StoreCoreVectorT<Variant> copy(values);
    EXPECT_NE(values[0].toString(), copy[0].toString());
    values.erase(values.begin() + 1);
    EXPECT_STREQ("one", values[0].toString());
    EXPECT_STREQ("three", values[1].toString());
    copy = copy;
    EXPECT_STREQ("two", copy[1].toString());

    StoreCoreVectorT<StoreCoreVectorT<int>> nested;
    nested.push_back(StoreCoreVectorT<int>(2, 1));
    StoreCoreVectorT<StoreCoreVectorT<int>> nestedCopy(nested);
    nestedCopy[0].push_back(9);
    EXPECT_EQ(2u, nested[0].size());

    Feature* feature = Feature::CreateFeature(4);
    {
        StoreCoreVectorT<Feature*> features;
        features.push_back(feature);
    }
    EXPECT_EQ(4, feature->FID()); // still alive
    Feature::DestroyFeature(feature);
}
