#include "index/SplitPointTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using Vel::Algorithm::SplitPointTable;

namespace {

typedef std::vector<std::pair<double, double> > SplitPointList;

// The two end vertices of a key's segment, as a run hands them to add().
struct KeyEnds {
    double sx, sy, ex, ey;
};

// Integer ends on the grid the filled points come from, a few of them
// equal (a key with a segment of no length).
KeyEnds endsOf(std::uint64_t key)
{
    const double sx = static_cast<double>(key * 7 % 41);
    const double sy = static_cast<double>(key * 3 % 41);
    if (key % 53 == 0)
        return KeyEnds{sx, sy, sx, sy};
    return KeyEnds{sx, sy, static_cast<double>((key * 5 + 1) % 41), static_cast<double>((key * 11 + 2) % 41)};
}

// Whether two points are the same to the bit: a zero's sign counts, and a
// coordinate that is not a number matches one that is not either.
bool samePointBits(const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    const auto sameBits = [](double u, double v) {
        return (std::isnan(u) && std::isnan(v)) || (u == v && std::signbit(u) == std::signbit(v));
    };
    return sameBits(a.first, b.first) && sameBits(a.second, b.second);
}

bool addPoint(SplitPointTable& table, std::uint64_t key, double x, double y, const KeyEnds& ends)
{
    return table.add(key, x, y, ends.sx, ends.sy, ends.ex, ends.ey);
}

bool addPoint(SplitPointTable& table, std::uint64_t key, double x, double y)
{
    return addPoint(table, key, x, y, endsOf(key));
}

SplitPointList splitListOf(const SplitPointTable& table, std::uint64_t key, const KeyEnds& ends)
{
    SplitPointList points;
    for (std::uint64_t e = table.first(key); e != SplitPointTable::kNone; e = table.next(e)) {
        if (SplitPointTable::isVertex(e))
            points.emplace_back(SplitPointTable::vertexOf(e) == 0 ? std::make_pair(ends.sx, ends.sy)
                                                                  : std::make_pair(ends.ex, ends.ey));
        else
            points.emplace_back(table.x(e), table.y(e));
    }
    return points;
}

SplitPointList splitListOf(const SplitPointTable& table, std::uint64_t key)
{
    return splitListOf(table, key, endsOf(key));
}

// Keys with lists of every length from none to a few dozen points, some
// offered twice, over enough points to fill several blocks of the pool.
// About half the points offered are one of the key's own ends, and some
// keys take nothing else: lists that hold ends only, lists that start
// inside the segment and take ends after, and lists that took ends before
// their first point inside.
void fillSplitTable(SplitPointTable& table, std::vector<SplitPointList>& model, std::size_t keys)
{
    std::mt19937 random(7u);
    table.reset(keys);
    model.assign(keys, SplitPointList());
    std::uniform_int_distribution<std::size_t> anyKey(0, keys - 1);
    std::uniform_int_distribution<int> coordinate(0, 40);
    for (std::size_t n = 0; n < 12 * keys; ++n) {
        // A few keys take many points, most take a handful or none.
        const std::size_t key = n % 97 == 0 ? n % 13 : anyKey(random) % (keys / 2 + 1);
        const KeyEnds ends = endsOf(key);
        double x = coordinate(random);
        double y = coordinate(random);
        if (key % 5 == 0 || x < 20) {
            x = static_cast<int>(y) % 2 == 0 ? ends.sx : ends.ex;
            y = static_cast<int>(y) % 2 == 0 ? ends.sy : ends.ey;
        }
        bool known = false;
        for (const auto& p : model[key])
            known = known || (p.first == x && p.second == y);
        EXPECT_EQ(addPoint(table, key, x, y), !known);
        if (!known)
            model[key].emplace_back(x, y);
    }
}

} // namespace

TEST(SplitPointTable, SettledListsReadAsTheyWereFilledAndFreeFromTheBack)
{
    const std::size_t keys = 40000;
    SplitPointTable table;
    std::vector<SplitPointList> model;
    fillSplitTable(table, model, keys);
    std::size_t total = 0;
    for (const SplitPointList& points : model)
        total += points.size();
    ASSERT_GT(total, std::size_t(3) << 16);
    // Every kind of list is there: ends only, and ends with other points.
    std::size_t endsOnly = 0;
    std::size_t mixed = 0;
    for (std::size_t key = 0; key < keys; ++key) {
        const KeyEnds ends = endsOf(key);
        std::size_t atEnds = 0;
        for (const auto& p : model[key])
            atEnds += (p.first == ends.sx && p.second == ends.sy) || (p.first == ends.ex && p.second == ends.ey);
        endsOnly += atEnds != 0 && atEnds == model[key].size();
        mixed += atEnds != 0 && atEnds < model[key].size();
    }
    EXPECT_GT(endsOnly, keys / 10);
    EXPECT_GT(mixed, keys / 10);
    EXPECT_EQ(table.size(), total);
    for (std::size_t key = 0; key < keys; key += 7)
        EXPECT_EQ(splitListOf(table, key), model[key]) << key;

    table.settle();
    EXPECT_TRUE(table.settled());
    EXPECT_EQ(table.size(), total);
    for (std::size_t key = 0; key < keys; ++key)
        ASSERT_EQ(splitListOf(table, key), model[key]) << key;
    for (std::size_t first = 0; first < keys; first += 501) {
        bool any = false;
        for (std::size_t key = first; key < std::min(keys, first + 3); ++key)
            any = any || !model[key].empty();
        EXPECT_EQ(table.anyIn(first, std::min(keys, first + 3)), any) << first;
    }

    // Read from the last key to the first, releasing behind: every key read
    // still holds its points (the sanitizer build catches a freed block).
    for (std::size_t key = keys; key-- > 0;) {
        ASSERT_EQ(splitListOf(table, key), model[key]) << key;
        table.releaseFrom(key);
    }

    // The table fills again after a reset.
    table.reset(3);
    EXPECT_TRUE(addPoint(table, 2, 1.0, 2.0));
    EXPECT_FALSE(addPoint(table, 2, 1.0, 2.0));
    EXPECT_FALSE(table.settled());
    table.settle();
    EXPECT_EQ(splitListOf(table, 2), (SplitPointList{{1.0, 2.0}}));
    EXPECT_TRUE(splitListOf(table, 0).empty());
    EXPECT_FALSE(table.anyIn(0, 2));
}

// The split reads the keys of one arc at a time, from the last arc to the
// first, and releases from an arc's first key once its pieces are made: the
// lower arcs still ask whether they have points and read their lists, up to
// the key released last (the heads the release drops lie past it).
TEST(SplitPointTable, ArcsReadFromTheLastAfterReleasingBehind)
{
    const std::size_t keys = 40000;
    SplitPointTable table;
    std::vector<SplitPointList> model;
    fillSplitTable(table, model, keys);
    table.settle();
    std::mt19937 random(11u);
    std::uniform_int_distribution<std::size_t> width(1, 40);
    std::size_t last = keys;
    while (last > 0) {
        const std::size_t first = last > 40 ? last - width(random) : 0;
        bool any = false;
        for (std::size_t key = first; key < last; ++key)
            any = any || !model[key].empty();
        ASSERT_EQ(table.anyIn(first, last), any) << first;
        for (std::size_t key = first; key < last; ++key)
            ASSERT_EQ(splitListOf(table, key), model[key]) << key;
        table.releaseFrom(first);
        last = first;
    }
}

// A list past the length where a key looks points up through a set instead
// of walking its list (a segment crossed by many lines) keeps the order of
// arrival and the same notion of an equal point: both coordinates equal, so
// 0.0 and -0.0 are one point and NaN equals nothing.
TEST(SplitPointTable, LongListsKeepOrderAndEquality)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SplitPointTable table;
    table.reset(3);
    SplitPointList model;
    std::vector<std::pair<double, double> > offered;
    for (int i = 0; i < 5000; ++i) {
        offered.emplace_back(i % 700, 0.5 * (i % 3));
        if (i % 1000 == 10) {
            offered.emplace_back(0.0, -0.0);
            offered.emplace_back(-0.0, 0.0);
            offered.emplace_back(nan, 1.0);
        }
    }
    for (const auto& p : offered) {
        bool known = false;
        for (const auto& q : model)
            known = known || (q.first == p.first && q.second == p.second);
        ASSERT_EQ(addPoint(table, 1, p.first, p.second), !known) << p.first << " " << p.second;
        if (!known)
            model.push_back(p);
        // Another key filling beside it keeps its own short list.
        addPoint(table, 0, 1.0, 1.0);
    }
    const SplitPointList read = splitListOf(table, 1);
    ASSERT_EQ(read.size(), model.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (std::isnan(model[i].first)) {
            EXPECT_TRUE(std::isnan(read[i].first)) << i;
            continue;
        }
        EXPECT_EQ(read[i], model[i]) << i;
    }
    EXPECT_EQ(splitListOf(table, 0), (SplitPointList{{1.0, 1.0}}));
    EXPECT_TRUE(splitListOf(table, 2).empty());
    table.settle();
    EXPECT_EQ(splitListOf(table, 1).size(), model.size());

    // After a reset the key starts short again.
    table.reset(2);
    EXPECT_TRUE(addPoint(table, 1, 3.0, 4.0));
    EXPECT_FALSE(addPoint(table, 1, 3.0, 4.0));
    EXPECT_EQ(splitListOf(table, 1), (SplitPointList{{3.0, 4.0}}));
}

// A key's own ends, kept without their coordinates while nothing else
// splits its segment, read back in their order of arrival with the bits
// they were offered, before and after the first point inside the segment,
// and after settle(). A point equal to an end but for the sign of a zero is
// that end when the end came first, and a point of its own, with its own
// bits, when it came first.
TEST(SplitPointTable, EndsReadInTheirOrderOfArrivalWithTheirBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Offer {
        double x, y;
        bool added;
    };
    struct Case {
        const char* name;
        KeyEnds ends;
        std::vector<Offer> offers;
    };
    const KeyEnds unit{0.0, 0.0, 1.0, 0.0};
    const std::vector<Case> cases = {
        {"start, then end", unit, {{0.0, 0.0, true}, {1.0, 0.0, true}, {0.0, 0.0, false}}},
        {"end, then start", unit, {{1.0, 0.0, true}, {0.0, 0.0, true}, {1.0, 0.0, false}}},
        {"both ends, then inside", unit, {{1.0, 0.0, true}, {0.0, 0.0, true}, {0.5, 0.0, true}, {1.0, 0.0, false}}},
        {"an end, inside, the other end", unit, {{1.0, 0.0, true}, {0.25, 0.0, true}, {0.0, 0.0, true}}},
        {"inside first, then both ends", unit,
         {{0.75, 0.0, true}, {0.0, 0.0, true}, {1.0, 0.0, true}, {0.75, 0.0, false}, {0.0, 0.0, false}}},
        {"a zero end, then its other sign", unit, {{0.0, 0.0, true}, {-0.0, 0.0, false}, {0.0, -0.0, false}}},
        {"the other sign of a zero end, then the end", unit, {{-0.0, 0.0, true}, {0.0, 0.0, false}, {1.0, 0.0, true}}},
        {"the other sign of a zero end after the end", unit, {{1.0, 0.0, true}, {0.0, -0.0, true}, {0.0, 0.0, false}}},
        {"a segment of no length", KeyEnds{2.0, 3.0, 2.0, 3.0}, {{2.0, 3.0, true}, {2.0, 3.0, false}}},
        {"ends that are not numbers", KeyEnds{nan, 0.0, 1.0, nan}, {{nan, 0.0, true}, {nan, 0.0, true}, {1.0, nan, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's key among neighbours that hold an end each and a list.
        SplitPointTable table;
        table.reset(4);
        const KeyEnds other{5.0, 5.0, 6.0, 6.0};
        addPoint(table, 0, 6.0, 6.0, other);
        addPoint(table, 2, 5.5, 5.5, other);
        std::vector<std::pair<double, double> > expected;
        for (const Offer& offer : c.offers) {
            EXPECT_EQ(addPoint(table, 1, offer.x, offer.y, c.ends), offer.added) << offer.x << " " << offer.y;
            if (offer.added)
                expected.emplace_back(offer.x, offer.y);
        }
        EXPECT_EQ(table.size(), expected.size() + 2);
        for (const bool settled : {false, true}) {
            if (settled)
                table.settle();
            const SplitPointList read = splitListOf(table, 1, c.ends);
            ASSERT_EQ(read.size(), expected.size()) << settled;
            for (std::size_t i = 0; i < read.size(); ++i)
                EXPECT_TRUE(samePointBits(read[i], expected[i]))
                    << settled << " " << i << ": " << read[i].first << " " << read[i].second;
            EXPECT_EQ(splitListOf(table, 0, other), (SplitPointList{{6.0, 6.0}}));
            EXPECT_EQ(splitListOf(table, 2, other), (SplitPointList{{5.5, 5.5}}));
            EXPECT_TRUE(splitListOf(table, 3, other).empty());
            EXPECT_TRUE(table.anyIn(1, 2));
            EXPECT_FALSE(table.anyIn(3, 4));
        }
        // Released from the back, the lower keys still read.
        table.releaseFrom(2);
        EXPECT_EQ(splitListOf(table, 1, c.ends).size(), expected.size());
        EXPECT_EQ(splitListOf(table, 0, other), (SplitPointList{{6.0, 6.0}}));
    }
}

// A key's own vertex offered by addVertex() is taken as add() takes the
// vertex's coordinates: the same answers, count and list, bit for bit,
// whatever came before (either end, a point inside, a zero of the other
// sign) and for ends that are equal, equal but for a zero's sign, or not
// numbers.
TEST(SplitPointTable, OwnVertexAddedAsItsCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // vertex 0 or 1: that end offered by addVertex() to one table and by
    // add() to the other; -1: the point offered by add() to both.
    struct Offer {
        int vertex;
        double x, y;
    };
    const Offer start{0, 0, 0};
    const Offer end{1, 0, 0};
    const std::vector<KeyEnds> endPairs = {
        {0.0, 0.0, 1.0, 0.0}, {1.0, 2.0, -0.0, 0.0}, {2.0, 3.0, 2.0, 3.0},
        {0.0, 0.0, -0.0, 0.0}, {-0.0, 1.0, 0.0, 1.0}, {nan, 0.0, 1.0, nan},
    };
    const std::vector<std::vector<Offer> > sequences = {
        {start, end, start, end},
        {end, start, end},
        {end, end, start},
        {start, {-1, 0.5, 0.25}, end, start},
        {{-1, 0.25, 0.5}, end, start, end},
        {{-1, -0.0, 0.0}, start, end},
        {{-1, 0.0, -0.0}, end, start},
        {{-1, -0.0, 1.0}, end, start},
        {{-1, 1.0, 0.0}, start, end},
    };
    for (std::size_t e = 0; e < endPairs.size(); ++e) {
        const KeyEnds& ends = endPairs[e];
        for (std::size_t q = 0; q < sequences.size(); ++q) {
            SCOPED_TRACE(::testing::Message() << "ends " << e << ", offers " << q);
            SplitPointTable byVertex;
            SplitPointTable byPoint;
            byVertex.reset(3);
            byPoint.reset(3);
            for (const Offer& offer : sequences[q]) {
                const double x = offer.vertex < 0 ? offer.x : offer.vertex == 0 ? ends.sx : ends.ex;
                const double y = offer.vertex < 0 ? offer.y : offer.vertex == 0 ? ends.sy : ends.ey;
                const bool added =
                    offer.vertex < 0 ? addPoint(byVertex, 1, x, y, ends)
                                     : byVertex.addVertex(1, static_cast<unsigned>(offer.vertex), ends.sx, ends.sy,
                                                          ends.ex, ends.ey);
                EXPECT_EQ(added, addPoint(byPoint, 1, x, y, ends)) << offer.vertex << " " << x << " " << y;
            }
            EXPECT_EQ(byVertex.size(), byPoint.size());
            const SplitPointList read = splitListOf(byVertex, 1, ends);
            const SplitPointList expected = splitListOf(byPoint, 1, ends);
            ASSERT_EQ(read.size(), expected.size());
            for (std::size_t i = 0; i < read.size(); ++i)
                EXPECT_TRUE(samePointBits(read[i], expected[i]))
                    << i << ": " << read[i].first << " " << read[i].second;
            for (std::uint64_t e2 = byVertex.first(1), e1 = byPoint.first(1);
                 e2 != SplitPointTable::kNone || e1 != SplitPointTable::kNone;
                 e2 = byVertex.next(e2), e1 = byPoint.next(e1)) {
                ASSERT_EQ(SplitPointTable::isVertex(e2), SplitPointTable::isVertex(e1));
                if (SplitPointTable::isVertex(e2)) {
                    EXPECT_EQ(SplitPointTable::vertexOf(e2), SplitPointTable::vertexOf(e1));
                }
            }
        }
    }
}

// Most keys of a run hold their two ends alone and only a few have a list
// of points inside their segments. Whatever share of the keys has lists
// (none, a few, about as many as the table keeps apart from the others,
// more, all of them), filled in random order among the ends of every key,
// each list reads back in its order of arrival before and after settle(),
// and while the keys are released from the back.
TEST(SplitPointTable, ListsReadBackWhateverShareOfKeysHasThem)
{
    struct Case {
        std::size_t keys;
        // One key in this many takes points inside its segment (0: none).
        std::size_t listEvery;
    };
    const std::vector<Case> cases = {{100, 3},   {300, 0},   {300, 1},  {5000, 200}, {5000, 9},
                                     {5000, 8},  {5000, 7},  {5000, 2}, {60000, 50}, {60000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys << " keys, lists every " << c.listEvery);
        std::mt19937 random(static_cast<unsigned>(c.keys + c.listEvery));
        // Both ends of every key, and three points inside for each listed
        // key (one offered twice), shuffled together.
        struct Offer {
            std::uint64_t key;
            double x, y;
        };
        std::vector<Offer> offers;
        for (std::uint64_t key = 0; key < c.keys; ++key) {
            const KeyEnds ends = endsOf(key);
            offers.push_back(Offer{key, ends.sx, ends.sy});
            offers.push_back(Offer{key, ends.ex, ends.ey});
            // Spread over the keys, not in a block at the start.
            if (c.listEvery != 0 && (key * 7919) % c.listEvery == 0)
                for (int k = 0; k < 4; ++k)
                    offers.push_back(Offer{key, 100.0 + static_cast<double>(key), 0.5 + (k % 3)});
        }
        std::shuffle(offers.begin(), offers.end(), random);
        SplitPointTable table;
        table.reset(c.keys);
        std::vector<SplitPointList> model(c.keys);
        for (const Offer& offer : offers) {
            bool known = false;
            for (const auto& p : model[offer.key])
                known = known || (p.first == offer.x && p.second == offer.y);
            ASSERT_EQ(addPoint(table, offer.key, offer.x, offer.y), !known) << offer.key;
            if (!known)
                model[offer.key].emplace_back(offer.x, offer.y);
        }
        for (std::uint64_t key = 0; key < c.keys; ++key)
            ASSERT_EQ(splitListOf(table, key), model[key]) << key;
        table.settle();
        for (std::uint64_t key = 0; key < c.keys; ++key)
            ASSERT_EQ(splitListOf(table, key), model[key]) << key;
        std::uniform_int_distribution<std::size_t> width(1, 30);
        for (std::size_t last = c.keys; last > 0;) {
            const std::size_t first = last > 30 ? last - width(random) : 0;
            for (std::size_t key = first; key < last; ++key)
                ASSERT_EQ(splitListOf(table, key), model[key]) << key;
            ASSERT_TRUE(table.anyIn(first, last));
            table.releaseFrom(first);
            last = first;
        }
    }
}
