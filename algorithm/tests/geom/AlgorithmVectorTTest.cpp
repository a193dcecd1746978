#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoEntityPool.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoEntityPool;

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

namespace {

// An element that counts the live ones and whose copies can be made to
// throw; its move may throw too, so growth must copy (as std::vector does)
// to leave the container as it was when a copy fails.
struct Tracked {
    static int live;
    static int copiesBeforeThrow; // negative: never throws
    int value;

    Tracked(int v = -1) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value)
    {
        if (copiesBeforeThrow >= 0 && copiesBeforeThrow-- == 0)
            throw std::runtime_error("copy failed");
        ++live;
    }
    Tracked(Tracked&& other) noexcept(false) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;
int Tracked::copiesBeforeThrow = -1;

std::vector<int> valuesOf(const AlgorithmVectorT<Tracked>& v)
{
    std::vector<int> values;
    for (const Tracked& t : v)
        values.push_back(t.value);
    return values;
}

std::vector<int> valuesOf(const std::vector<Tracked>& v)
{
    std::vector<int> values;
    for (const Tracked& t : v)
        values.push_back(t.value);
    return values;
}

} // namespace

// Every growing, shrinking and reassigning member against std::vector as the
// model: the same elements and capacities after each step (elements that
// alias the container included, with and without room to spare), no element
// leaked or destroyed twice, and a copy that fails while the array grows
// leaves the container as it was. Once from no block, once from a block lent
// by an entity pool (the model reserves as much): the first growth moves
// out of it and hands the slot back, which the pool then serves again.
TEST(AlgorithmVectorT, ElementsAndCapacitiesFollowStdVector)
{
    for (const std::size_t lent : {std::size_t(0), std::size_t(8)}) {
        SCOPED_TRACE(lent == 0 ? "own blocks" : "from a lent block");
        TopoEntityPool pool;
        const std::size_t lentBytes = AlgorithmVectorT<Tracked>::blockBytes(lent);
        void* const room = lent == 0 ? nullptr : pool.allocate(lentBytes);
        AlgorithmVectorT<Tracked> v;
        std::vector<Tracked> model;
        if (lent != 0) {
            // Whatever the container held goes first.
            v.push_back(Tracked(1));
            v.takeLentBlock(room, lent);
            model.reserve(lent);
            EXPECT_TRUE(v.empty());
        }
        using Step = std::pair<const char*, void (*)(AlgorithmVectorT<Tracked>&, std::vector<Tracked>&)>;
        const Step steps[] = {
            {"push", [](auto& a, auto& b) { for (int i = 0; i < 5; ++i) { a.push_back(Tracked(i)); b.push_back(Tracked(i)); } }},
            {"push own element when full", [](auto& a, auto& b) {
                 while (a.size() < a.capacity()) { a.push_back(Tracked(6)); b.push_back(Tracked(6)); }
                 a.push_back(a[1]); b.push_back(b[1]); }},
            {"insert own element with room", [](auto& a, auto& b) { a.insert(a.cbegin() + 1, a.back()); b.insert(b.cbegin() + 1, b.back()); }},
            {"insert own element at the end", [](auto& a, auto& b) { a.insert(a.cend(), a[0]); b.insert(b.cend(), b[0]); }},
            {"insert without room", [](auto& a, auto& b) {
                 while (a.size() < a.capacity()) { a.push_back(Tracked(7)); b.push_back(Tracked(7)); }
                 a.insert(a.cbegin() + 2, Tracked(40)); b.insert(b.cbegin() + 2, Tracked(40)); }},
            {"insert a short range with room", [](auto& a, auto& b) {
                 a.reserve(a.size() + 2); b.reserve(b.size() + 2);
                 AlgorithmVectorT<Tracked> r(2); a.insert(a.cbegin() + 1, r.cbegin(), r.cend());
                 b.insert(b.cbegin() + 1, 2, Tracked()); }},
            {"insert a range longer than the tail with room", [](auto& a, auto& b) {
                 a.reserve(a.size() + 6); b.reserve(b.size() + 6);
                 AlgorithmVectorT<Tracked> r; std::vector<Tracked> s;
                 for (int i = 0; i < 5; ++i) { r.push_back(Tracked(60 + i)); s.push_back(Tracked(60 + i)); }
                 a.insert(a.cend() - 2, r.cbegin(), r.cend()); b.insert(b.cend() - 2, s.cbegin(), s.cend()); }},
            {"insert own range", [](auto& a, auto& b) {
                 a.insert(a.cbegin(), a.cbegin() + 1, a.cbegin() + 4);
                 const std::vector<Tracked> s(b.cbegin() + 1, b.cbegin() + 4); b.insert(b.cbegin(), s.cbegin(), s.cend()); }},
            {"insert own range reversed", [](auto& a, auto& b) {
                 a.insert(a.cbegin() + 3, a.crbegin(), a.crbegin() + 3);
                 const std::vector<Tracked> s(b.crbegin(), b.crbegin() + 3); b.insert(b.cbegin() + 3, s.cbegin(), s.cend()); }},
            {"erase one and a range", [](auto& a, auto& b) {
                 a.erase(a.cbegin() + 2); b.erase(b.cbegin() + 2);
                 a.erase(a.cbegin() + 1, a.cbegin() + 5); b.erase(b.cbegin() + 1, b.cbegin() + 5);
                 a.pop_back(); b.pop_back(); }},
            {"resize down, within and past the capacity", [](auto& a, auto& b) {
                 a.resize(3); b.resize(3); a.resize(a.capacity()); b.resize(b.capacity());
                 a.resize(a.size() + 1); b.resize(b.size() + 1); }},
            {"assign own element, fewer then more than the capacity", [](auto& a, auto& b) {
                 a.assign(2, a[1]); b.assign(2, b[1]); a.assign(a.capacity() + 3, a[0]); b.assign(b.capacity() + 3, b[0]); }},
            {"copy into a smaller and a larger container", [](auto& a, auto& b) {
                 AlgorithmVectorT<Tracked> small(2); small = a; a = small;
                 std::vector<Tracked> s(2); s = b; b = s; }},
            {"assign a range (rebuilt)", [](auto& a, auto& b) {
                 const AlgorithmVectorT<Tracked> r(a); a.assign(r.cbegin() + 1, r.cend());
                 b = std::vector<Tracked>(b.cbegin() + 1, b.cend()); }},
            {"clear keeps the capacity", [](auto& a, auto& b) { a.clear(); b.clear(); a.push_back(Tracked(1)); b.push_back(Tracked(1)); }},
        };
        for (const Step& step : steps) {
            step.second(v, model);
            SCOPED_TRACE(step.first);
            EXPECT_EQ(valuesOf(v), valuesOf(model));
            EXPECT_EQ(v.capacity(), model.capacity());
            EXPECT_EQ(Tracked::live, static_cast<int>(v.size() + model.size()));
        }

        // A failed copy while growing: push_back, insert, a range insert and
        // reserve each leave the elements, the capacity and the count as they were.
        for (int i = 0; v.size() < 4 || v.size() < v.capacity(); ++i)
            v.push_back(Tracked(80 + i));
        const std::vector<int> before = valuesOf(v);
        const std::size_t capacity = v.capacity();
        const Tracked extra(99);
        AlgorithmVectorT<Tracked> range;
        for (int i = 0; i < 3; ++i)
            range.push_back(Tracked(90 + i));
        const int live = Tracked::live;
        for (int failAt = 0; failAt < 3; ++failAt) {
            Tracked::copiesBeforeThrow = failAt;
            EXPECT_THROW(v.push_back(extra), std::runtime_error);
            Tracked::copiesBeforeThrow = failAt;
            EXPECT_THROW(v.insert(v.cbegin() + 1, extra), std::runtime_error);
            Tracked::copiesBeforeThrow = failAt;
            EXPECT_THROW(v.insert(v.cbegin() + 1, range.cbegin(), range.cend()), std::runtime_error);
            Tracked::copiesBeforeThrow = failAt;
            EXPECT_THROW(v.reserve(capacity * 2), std::runtime_error);
            Tracked::copiesBeforeThrow = -1;
            EXPECT_EQ(valuesOf(v), before);
            EXPECT_EQ(v.capacity(), capacity);
            EXPECT_EQ(Tracked::live, live);
        }
        if (lent != 0) {
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer build never serves a freed slot again; one handed
            // back is poisoned.
            EXPECT_NE(__asan_address_is_poisoned(room), 0);
#else
            void* const again = pool.allocate(lentBytes);
            EXPECT_EQ(again, room);
            TopoEntityPool::release(again);
#endif
        }
    }
    EXPECT_EQ(Tracked::live, 0);
}

// A lent block stays the container's room for as long as it fits, goes with
// a move and stays when its pool is gone; it is freed once, by whichever
// container holds it last (the sanitizer build sees a slot freed twice or
// never).
TEST(AlgorithmVectorT, LentBlockMovesWithItsElementsAndOutlivesItsPool)
{
    // Values only: the container never reads what they point to.
    int marks[2] = {};
    TopoArc* const arcs[3] = {nullptr, reinterpret_cast<TopoArc*>(&marks[0]), reinterpret_cast<TopoArc*>(&marks[1])};
    AlgorithmVectorT<TopoArc*> kept;
    {
        TopoEntityPool pool;
        AlgorithmVectorT<TopoArc*> spokes;
        void* const room = pool.allocate(AlgorithmVectorT<TopoArc*>::blockBytes(2));
        spokes.takeLentBlock(room, 2);
        spokes.push_back(arcs[1]);
        spokes.push_back(arcs[2]);
        const TopoArc* const* at = spokes.data();
        EXPECT_EQ(spokes.capacity(), 2u);
        EXPECT_GT(static_cast<const void*>(at), room);
        const AlgorithmVectorT<TopoArc*> copy(spokes);
        EXPECT_NE(copy.data(), at);
        kept = std::move(spokes);
        EXPECT_EQ(kept.data(), at);
        EXPECT_EQ(kept.capacity(), 2u);
        EXPECT_TRUE(spokes.empty());
        EXPECT_EQ(copy.size(), 2u);
    }
    kept.insert(kept.cbegin(), arcs[0]);
    EXPECT_EQ(std::vector<TopoArc*>(kept.begin(), kept.end()), std::vector<TopoArc*>(arcs, arcs + 3));
    AlgorithmVectorT<TopoArc*> last;
    last.takeLentBlock(TopoEntityPool().allocate(AlgorithmVectorT<TopoArc*>::blockBytes(1)), 1);
    last.push_back(arcs[1]);
    kept = std::move(last);
    EXPECT_EQ(kept.size(), 1u);
}
