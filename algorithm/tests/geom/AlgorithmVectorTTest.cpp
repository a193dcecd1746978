#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;

namespace {

std::vector<int> contents(const AlgorithmVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

AlgorithmVectorT<int> make(std::initializer_list<int> values)
{
    AlgorithmVectorT<int> v;
    for (int x : values)
        v.push_back(x);
    return v;
}

} // namespace

TEST(AlgorithmVectorT, CheckedAccessThrowsTheStandardMessageUncheckedDoesNot)
{
    AlgorithmVectorT<int> v = make({1, 2, 3});
    EXPECT_EQ(v.at(2), 3);
    try {
        v.at(3);
        FAIL() << "at(size) must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "invalid vector<T> subscript");
    }
    const AlgorithmVectorT<int>& c = v;
    EXPECT_THROW(c.at(7), std::out_of_range);
}

TEST(AlgorithmVectorT, PopBackOnEmptyIsHarmless)
{
    AlgorithmVectorT<double> v;
    v.pop_back();
    EXPECT_TRUE(v.empty());
    v.push_back(1.5);
    v.pop_back();
    v.pop_back();
    EXPECT_EQ(v.size(), 0u);
}

TEST(AlgorithmVectorT, InsertAndEraseRanges)
{
    AlgorithmVectorT<int> source = make({1, 2, 3});

    AlgorithmVectorT<int> reversed = make({9});
    reversed.insert(reversed.cend(), source.crbegin(), source.crend());
    EXPECT_EQ(contents(reversed), (std::vector<int>{9, 3, 2, 1}));

    AlgorithmVectorT<int> forward = make({9});
    forward.insert(forward.cbegin(), source.cbegin(), source.cend());
    EXPECT_EQ(contents(forward), (std::vector<int>{1, 2, 3, 9}));

    // A range taken from the container itself.
    AlgorithmVectorT<int> self = make({4, 5});
    self.insert(self.cend(), self.cbegin(), self.cend());
    EXPECT_EQ(contents(self), (std::vector<int>{4, 5, 4, 5}));

    AlgorithmVectorT<int> e = make({1, 2, 3, 4, 5});
    auto it = e.erase(e.cbegin() + 1, e.cbegin() + 3);
    EXPECT_EQ(*it, 4);
    EXPECT_EQ(contents(e), (std::vector<int>{1, 4, 5}));
    it = e.erase(e.cbegin() + 1, e.cbegin() + 1);
    EXPECT_EQ(*it, 4);
    it = e.erase(e.cbegin());
    EXPECT_EQ(*it, 4);
    EXPECT_EQ(contents(e), (std::vector<int>{4, 5}));
}

TEST(AlgorithmVectorT, MovedFromContainerIsEmptyAndUsable)
{
    AlgorithmVectorT<int> a = make({1, 2});
    AlgorithmVectorT<int> b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2}));
    a.push_back(7);
    EXPECT_EQ(contents(a), (std::vector<int>{7}));

    AlgorithmVectorT<int> c = make({5});
    c = std::move(b);
    EXPECT_EQ(contents(c), (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.empty());
    b.push_back(3);
    EXPECT_EQ(b.size(), 1u);
}

TEST(AlgorithmVectorT, NestedContainersAreCopiedDeeply)
{
    AlgorithmVectorT<AlgorithmVectorT<int> > outer;
    outer.push_back(make({1, 2}));
    outer.resize(3);
    EXPECT_TRUE(outer[2].empty());
    AlgorithmVectorT<AlgorithmVectorT<int> > copy(outer);
    copy[0][1] = 99;
    copy[0].push_back(100);
    EXPECT_EQ(contents(outer[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(contents(copy[0]), (std::vector<int>{1, 99, 100}));
    copy = copy;
    EXPECT_EQ(copy[0].size(), 3u);
}

TEST(AlgorithmVectorT, PointerElementsAreNotOwned)
{
    TopoArc* arc = TopoArc::createArc();
    {
        AlgorithmVectorT<TopoArc*> arcs(2);
        EXPECT_EQ(arcs[0], nullptr);
        arcs[1] = arc;
        arcs.clear();
    }
    // The arc is still alive: setting a field must be fine under ASan.
    arc->setID(4);
    EXPECT_EQ(arc->getID(), 4);
    TopoArc::destroyArc(arc);
    EXPECT_EQ(arc, nullptr);
}

TEST(AlgorithmVectorT, GrowingPastTheLargestSizeThrowsLengthError)
{
    AlgorithmVectorT<int> v;
    try {
        v.reserve(static_cast<std::size_t>(-1));
        FAIL() << "reserve beyond max_size must throw";
    } catch (const std::length_error& e) {
        EXPECT_EQ(std::string(e.what()), "vector<T> too long");
    }
    EXPECT_THROW(v.resize(static_cast<std::size_t>(-1)), std::length_error);
    EXPECT_TRUE(v.empty());
}
