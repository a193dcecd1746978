#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include <Geometries/EnvelopeZ.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/HeapVectorTMembers.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>

using namespace Vel::Geometries;

namespace {

// Counts the scalar operator new calls made while a test asks for it (the
// array and aligned forms are left to the runtime).
thread_local bool countingAllocations = false;
thread_local long allocationsCounted = 0;

void* allocate(std::size_t size) noexcept
{
    if (countingAllocations)
        ++allocationsCounted;
    return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so that the compiler does not pair a free it inlined with the
// operator new that made the pointer.
[[gnu::noinline]] void release(void* p) noexcept
{
    std::free(p);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace {

// Heap allocations made by f.
template <class F>
long allocationsOf(F&& f)
{
    allocationsCounted = 0;
    countingAllocations = true;
    f();
    countingAllocations = false;
    return allocationsCounted;
}

GeoVectorT<int> makeInts(std::initializer_list<int> values)
{
    GeoVectorT<int> v;
    for (int i : values)
        v.push_back(i);
    return v;
}

std::vector<int> toStd(const GeoVectorT<int>& v)
{
    return std::vector<int>(v.begin(), v.end());
}

} // namespace

TEST(GeoVectorT, CheckedAccessThrowsWithTheSubscriptMessage)
{
    GeoVectorT<int> v = makeInts({1, 2, 3});
    EXPECT_EQ(v.at(2), 3);
    try {
        v.at(3);
        FAIL() << "at(size) must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    const GeoVectorT<int>& cv = v;
    EXPECT_THROW(cv.at(100), std::out_of_range);
}

TEST(GeoVectorT, TooLongRequestsThrowAndLeaveTheContainer)
{
    GeoVectorT<double> v(2);
    try {
        v.reserve(~0ull);
        FAIL() << "reserve beyond max_size must throw";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "vector<T> too long");
    }
    EXPECT_THROW(v.resize(~0ull), std::length_error);
    EXPECT_EQ(v.size(), 2u);
}

TEST(GeoVectorT, TooLongConstructionThrowsAndFreesWhatItTook)
{
    // The length is checked before the heap vector is taken: a throwing
    // constructor runs no destructor, so anything taken first would leak.
    // Several tries, so that the sanitizer build's leak check cannot miss
    // all of them behind a stale pointer left on the stack.
    for (int i = 0; i < 8; ++i) {
        try {
            GeoVectorT<double> v(~0ull);
            FAIL() << "constructing beyond max_size must throw";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "vector<T> too long");
        }
    }
    EXPECT_THROW(GeoVectorT<GeoVectorT<int>>(~0ull), std::length_error);
}

TEST(GeoVectorT, InsertRanges)
{
    GeoVectorT<int> v = makeInts({1, 2});
    const GeoVectorT<int> other = makeInts({7, 8, 9});

    v.insert(v.end(), other.crbegin(), other.crend());
    EXPECT_EQ(toStd(v), (std::vector<int>{1, 2, 9, 8, 7}));

    v.insert(v.begin() + 1, other.begin(), other.end());
    EXPECT_EQ(toStd(v), (std::vector<int>{1, 7, 8, 9, 2, 9, 8, 7}));

    // A range taken from the container itself, forwards and reversed.
    GeoVectorT<int> self = makeInts({1, 2, 3});
    self.insert(self.begin(), self.begin(), self.end());
    EXPECT_EQ(toStd(self), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    GeoVectorT<int> selfReversed = makeInts({1, 2, 3});
    selfReversed.insert(selfReversed.end(), selfReversed.crbegin(), selfReversed.crend());
    EXPECT_EQ(toStd(selfReversed), (std::vector<int>{1, 2, 3, 3, 2, 1}));

    GeoVectorT<int> pushed = makeInts({5});
    for (int i = 0; i < 100; ++i)
        pushed.push_back(pushed[0]);
    EXPECT_EQ(pushed.size(), 101u);
    EXPECT_EQ(pushed.back(), 5);
}

TEST(GeoVectorT, EraseAndPop)
{
    GeoVectorT<int> v = makeInts({1, 2, 3, 4});
    auto it = v.erase(v.begin() + 1);
    EXPECT_EQ(*it, 3);
    it = v.erase(v.begin() + 1, v.begin() + 1);
    EXPECT_EQ(it, v.begin() + 1);
    EXPECT_EQ(toStd(v), (std::vector<int>{1, 3, 4}));
    it = v.erase(v.begin(), v.end());
    EXPECT_EQ(it, v.end());
    EXPECT_TRUE(v.empty());
    v.pop_back();
    EXPECT_TRUE(v.empty());
}

namespace {

// An element with a virtual destructor, as the vertices have, counting the
// objects alive.
struct Tracked {
    static int alive;
    Tracked() { ++alive; }
    Tracked(const Tracked&) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    virtual ~Tracked() { --alive; }
};
int Tracked::alive = 0;

} // namespace

// Every way of dropping elements destroys each dropped element once and no
// other, the container's own end included.
TEST(GeoVectorT, DroppedElementsAreDestroyedOnce)
{
    struct Case {
        const char* name;
        void (*drop)(GeoVectorT<Tracked>&);
        std::size_t left;
    };
    const Case cases[] = {
        {"clear", [](GeoVectorT<Tracked>& v) { v.clear(); }, 0},
        {"resize down", [](GeoVectorT<Tracked>& v) { v.resize(2); }, 2},
        {"resize to the same", [](GeoVectorT<Tracked>& v) { v.resize(5); }, 5},
        {"erase one", [](GeoVectorT<Tracked>& v) { v.erase(v.begin() + 1); }, 4},
        {"erase a range", [](GeoVectorT<Tracked>& v) { v.erase(v.begin() + 1, v.begin() + 4); }, 2},
        {"erase all", [](GeoVectorT<Tracked>& v) { v.erase(v.begin(), v.end()); }, 0},
        {"pop back", [](GeoVectorT<Tracked>& v) { v.pop_back(); }, 4},
        {"assign fewer copies", [](GeoVectorT<Tracked>& v) { v.assign(3, Tracked()); }, 3},
        {"assign a shorter range", [](GeoVectorT<Tracked>& v) { v.assign(v.begin() + 3, v.end()); }, 2},
        {"assign more copies", [](GeoVectorT<Tracked>& v) { v.assign(7, Tracked()); }, 7},
    };
    for (const Case& c : cases) {
        {
            GeoVectorT<Tracked> v(5);
            ASSERT_EQ(Tracked::alive, 5) << c.name;
            c.drop(v);
            EXPECT_EQ(v.size(), c.left) << c.name;
            EXPECT_EQ(Tracked::alive, static_cast<int>(c.left)) << c.name;
        }
        EXPECT_EQ(Tracked::alive, 0) << c.name << ", then the container gone";
        Tracked::alive = 0;
    }
}

TEST(GeoVectorT, MovedFromContainersStayUsable)
{
    GeoVectorT<Point> a;
    a.push_back(Point(1, 1));
    a.push_back(Point(2, 2));
    GeoVectorT<Point> b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.size(), 2u);
    a.push_back(Point(3, 3));
    EXPECT_EQ(a.size(), 1u);

    GeoVectorT<Point> c;
    c.push_back(Point(9, 9));
    c = std::move(b);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(b.size(), 0u);
    b.push_back(Point(4, 4));
    c = std::move(c);
    EXPECT_EQ(c.size(), 2u);

    GeoVectorT<Point> d(c);
    d = d;
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].getX(), 2.0);
}

TEST(GeoVectorT, OwnsValuesButNotPointees)
{
    Point* p = GeometryFactory::createPoint(1, 2);
    {
        GeoVectorT<Point*> pointers;
        pointers.push_back(p);
        pointers.resize(3);
        EXPECT_EQ(pointers[1], nullptr);
        EXPECT_EQ(pointers[2], nullptr);
    }
    EXPECT_EQ(p->getX(), 1.0); // still alive
    GeometryFactory::destoryGeometry(p);

    // Values with prepared envelopes and nested containers are freed with
    // the container (the leak checker watches this).
    GeoVectorT<Point> points(3);
    points[0].getPreparedEnvelope();
    points.erase(points.begin());
    GeoVectorT<GeoVectorT<int>> nested(2);
    nested[0].push_back(1);
    nested.push_back(nested[0]);
    EXPECT_EQ(nested.back().size(), 1u);
    nested.resize(1);
}

TEST(GeoVectorT, AssignAndCapacity)
{
    GeoVectorT<long> v;
    v.assign(3, 5L);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], 5L);
    GeoVectorT<long> w;
    w.assign(v.begin(), v.begin() + 2);
    EXPECT_EQ(w.size(), 2u);
    w.assign(w.begin() + 1, w.end());
    EXPECT_EQ(w.size(), 1u);

    w.reserve(40);
    EXPECT_EQ(w.capacity(), 40u);
    w.reserve(10);
    EXPECT_EQ(w.capacity(), 40u);
    w.clear();
    EXPECT_EQ(w.capacity(), 40u);

    GeoVectorT<LineSegment> segments(1);
    segments.insert(segments.begin(), LineSegment(0, 0, 1, 1));
    EXPECT_EQ(segments[0].getEnd().getX(), 1.0);
}

TEST(GeoVectorT, EmptyContainersTakeNoHeapMemory)
{
    GeoVectorT<int> filled = makeInts({1, 2});
    GeoVectorT<int> emptied = makeInts({1});
    emptied.clear();
    const GeoVectorT<int> empty;
    // Each empty container, however made, is made without an allocation.
    EXPECT_EQ(allocationsOf([] { GeoVectorT<int> v; GeoVectorT<int> w(0); (void)v; (void)w; }), 0);
    EXPECT_EQ(allocationsOf([&] { GeoVectorT<int> copy(empty); (void)copy; }), 0);
    EXPECT_EQ(allocationsOf([&] { GeoVectorT<int> copy; copy = empty; (void)copy; }), 0);
    EXPECT_EQ(allocationsOf([&] { GeoVectorT<int> moved(std::move(filled)); (void)moved; }), 0);
    EXPECT_EQ(allocationsOf([] {
                  GeoVectorT<GeoVectorT<int>> lists(3);
                  lists.push_back(GeoVectorT<int>());
                  lists.resize(8);
              }),
              3); // the outer container's three arrays (each one block with its size), none for the lists
    EXPECT_EQ(allocationsOf([&] {
                  GeoVectorT<int> v;
                  v.reserve(0);
                  v.resize(0);
                  v.assign(empty.begin(), empty.end());
                  v.insert(v.end(), empty.begin(), empty.end());
                  v.pop_back();
                  v.clear();
              }),
              0);
    // The moved-from source and a copy of a cleared container are empty and usable.
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(filled.begin(), filled.end());
    filled.push_back(7);
    EXPECT_EQ(toStd(filled), (std::vector<int>{7}));
    GeoVectorT<int> copy(emptied);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.capacity(), 0u);
    EXPECT_EQ(emptied.capacity(), 1u); // clear keeps the storage

    // The first insertion allocates; a copy of a filled container has its own elements.
    GeoVectorT<int> first;
    EXPECT_GT(allocationsOf([&] { first.push_back(3); }), 0);
    GeoVectorT<int> second(first);
    second[0] = 4;
    EXPECT_EQ(first[0], 3);
    GeoVectorT<int> assigned;
    assigned = second;
    second.clear();
    assigned = second;
    EXPECT_TRUE(assigned.empty());
    EXPECT_EQ(assigned.capacity(), 1u);
    EXPECT_THROW(empty.at(0), std::out_of_range);
}

// Every exported element type links and behaves as a container: the list of
// instances compiled into the library must match the one the header declares.
template <class T>
class GeoVectorTInstances : public ::testing::Test {
};

using ExportedElementTypes = ::testing::Types<char, unsigned char, int, long, float, double, long long,
    unsigned long long, void*, const char*, Geometry*, Point*, PointZ*, PointID*, LineString*, LineStringZ*,
    LinearRing*, LinearRingZ*, Polygon*, PolygonZ*, Envelope*, EnvelopeZ*, LineSegment*, const Geometry*,
    const Point*, const PointZ*, const PointID*, const LineString*, const LineStringZ*, const LinearRing*,
    const LinearRingZ*, const Polygon*, const PolygonZ*, Point, PointZ, PointID, Envelope, EnvelopeZ, LineSegment,
    GeoVectorT<char>, GeoVectorT<unsigned char>, GeoVectorT<int>, GeoVectorT<long>, GeoVectorT<float>,
    GeoVectorT<double>, GeoVectorT<long long>, GeoVectorT<unsigned long long>, GeoVectorT<void*>,
    GeoVectorT<Geometry*>, GeoVectorT<const Geometry*>>;
TYPED_TEST_SUITE(GeoVectorTInstances, ExportedElementTypes);

TYPED_TEST(GeoVectorTInstances, BasicLifecycle)
{
    GeoVectorT<TypeParam> v(2);
    v.push_back(TypeParam());
    v.insert(v.begin(), v.back());
    GeoVectorT<TypeParam> copy(v);
    copy.erase(copy.begin());
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_NO_THROW(copy.at(2));
    EXPECT_THROW(copy.at(3), std::out_of_range);
    GeoVectorT<TypeParam> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    moved.resize(1);
    moved.pop_back();
    EXPECT_TRUE(moved.empty());
}

namespace {

// The lender's side of a lent block: allocations it made and freed.
long lentReleased = 0;
void* lastReleased = nullptr;

void releaseLent(void* allocation) noexcept
{
    ++lentReleased;
    lastReleased = allocation;
    std::free(allocation);
}

} // namespace

// A block lent with its release function is the container's room for as
// long as it fits, goes with a move, and is handed back to the lender once,
// wherever the container would free its own block; the elements stay.
TEST(GeoVectorT, LentBlockGoesBackToItsLenderOnce)
{
    using Points = GeoVectorT<Point>;
    struct Case {
        const char* name;
        // What is done to the container that holds the block, and the
        // container that holds the elements afterwards.
        Points (*step)(Points& v);
        // Whether the block is back by the time the step ends.
        bool releasedByStep;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"filled within its room",
         [](Points& v) { v.push_back(Point(1, 1)); v.push_back(Point(2, 2)); return Points(); }, false, {1, 2}},
        {"grown past its room",
         [](Points& v) { for (int i = 1; i <= 3; ++i) v.push_back(Point(i, i)); return Points(); }, true, {1, 2, 3}},
        {"moved out", [](Points& v) { v.push_back(Point(4, 4)); return Points(std::move(v)); }, false, {4}},
        {"assigned over", [](Points& v) { v.push_back(Point(5, 5)); v = Points(); return Points(); }, true, {}},
        {"cleared", [](Points& v) { v.push_back(Point(6, 6)); v.clear(); v.push_back(Point(7, 7)); return Points(); },
         false, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t room = 2;
        void* allocation = std::malloc(GeoVectorPolicy::kLentWordBytes + Points::blockBytes(room));
        lentReleased = 0;
        lastReleased = nullptr;
        {
            Points v;
            v.push_back(Point(9, 9)); // whatever the container held goes first
            v.takeLentBlock(GeoVectorPolicy::lentRoom(allocation, &releaseLent), room);
            EXPECT_TRUE(v.empty());
            EXPECT_EQ(v.capacity(), room);
            Points holder;
            const long made = allocationsOf([&] { holder = c.step(v); });
            EXPECT_EQ(lentReleased, c.releasedByStep ? 1 : 0);
            // Within its room the block serves without the heap.
            if (!c.releasedByStep) {
                EXPECT_EQ(made, 0);
            }
            const Points& kept = holder.empty() ? v : holder;
            std::vector<double> xs;
            for (const Point& p : kept)
                xs.push_back(p.getX());
            EXPECT_EQ(xs, c.xs);
        }
        EXPECT_EQ(lentReleased, 1);
        EXPECT_EQ(lastReleased, allocation);
    }
}
