// The order the triangulation adapter inserts its points in must be CGAL's
// spatial sort, tie for tie: it decides the mesh between co-circular points
// and the order of the faces. CGAL's sort on the same shuffled entries is
// the reference; the point sets are the ones where the partitions differ
// most in their ties and bounds: repeated coordinates, lines, equal points,
// and every short length.

#include "triangulate/HilbertOrder.h"

#include <CGAL/algorithm.h>
#include <CGAL/spatial_sort.h>
#include <boost/random/linear_congruential.hpp>
#include <boost/random/random_number_generator.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

// The entries as CGAL's points: the sort reads their coordinates only.
struct EntryTraits {
    typedef HilbertEntry Point_2;
    struct Less_x_2 {
        bool operator()(const HilbertEntry& a, const HilbertEntry& b) const { return a.xy[0] < b.xy[0]; }
    };
    struct Less_y_2 {
        bool operator()(const HilbertEntry& a, const HilbertEntry& b) const { return a.xy[1] < b.xy[1]; }
    };
    Less_x_2 less_x_2_object() const { return Less_x_2(); }
    Less_y_2 less_y_2_object() const { return Less_y_2(); }
};

std::vector<std::size_t> indices(const std::vector<HilbertEntry>& entries)
{
    std::vector<std::size_t> out;
    for (const HilbertEntry& entry : entries)
        out.push_back(entry.index);
    return out;
}

// The points of entries listed in input order (index i at place i), x and
// y side by side.
std::vector<double> coordinates(const std::vector<HilbertEntry>& entries)
{
    std::vector<double> xy;
    for (const HilbertEntry& entry : entries) {
        xy.push_back(entry.xy[0]);
        xy.push_back(entry.xy[1]);
    }
    return xy;
}

// The adapter's order: the shuffled entries, then hilbertOrder.
std::vector<std::size_t> adapterOrder(const std::vector<HilbertEntry>& entries)
{
    const std::vector<double> xy = coordinates(entries);
    std::vector<HilbertEntry> shuffled(entries.size());
    shuffledEntries(xy.data(), entries.size(), shuffled.data());
    hilbertOrder(shuffled.data(), shuffled.data() + shuffled.size());
    return indices(shuffled);
}

// The engine's shuffle of the entries in input order.
std::vector<HilbertEntry> engineShuffle(std::vector<HilbertEntry> entries)
{
    boost::rand48 random;
    boost::random_number_generator<boost::rand48, std::ptrdiff_t> shuffle(random);
    CGAL::cpp98::random_shuffle(entries.begin(), entries.end(), shuffle);
    return entries;
}

std::vector<std::size_t> engineOrder(std::vector<HilbertEntry> entries)
{
    CGAL::spatial_sort(entries.begin(), entries.end(), EntryTraits());
    return indices(entries);
}

// Diagonal: collinear points off the axes, each coordinate a tie of the
// other's order. Huge: few values of magnitudes near 1e15 and 1e300, many
// equal points. Zeros: 0 and -0, equal to the comparisons but told apart
// by their indices' order.
enum class Layout { Scattered, FewValues, Line, OnePoint, Grid, Diagonal, Huge, Zeros };

std::vector<HilbertEntry> points(Layout layout, std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> any(-1000.0, 1000.0);
    std::uniform_int_distribution<int> few(0, 5);
    const double huge[] = {-1e300, -3e15, -1e15, 1e15, 1e15 + 2.0, 1e300};
    std::vector<HilbertEntry> out;
    for (std::size_t i = 0; i < count; ++i) {
        HilbertEntry entry{{0.0, 0.0}, i};
        switch (layout) {
        case Layout::Scattered: entry.xy[0] = any(random); entry.xy[1] = any(random); break;
        case Layout::FewValues: entry.xy[0] = few(random); entry.xy[1] = few(random); break;
        case Layout::Line: entry.xy[0] = 7.0; entry.xy[1] = any(random); break;
        case Layout::OnePoint: entry.xy[0] = 3.0; entry.xy[1] = -2.0; break;
        case Layout::Grid: entry.xy[0] = static_cast<double>(i % 97); entry.xy[1] = static_cast<double>(i / 97); break;
        case Layout::Diagonal: entry.xy[0] = any(random); entry.xy[1] = entry.xy[0]; break;
        case Layout::Huge: entry.xy[0] = huge[few(random)]; entry.xy[1] = huge[few(random)]; break;
        case Layout::Zeros: entry.xy[0] = few(random) % 2 ? 0.0 : -0.0; entry.xy[1] = few(random) % 2 ? 0.0 : -0.0; break;
        }
        out.push_back(entry);
    }
    return out;
}

TEST(HilbertOrder, IsTheEngineSpatialSortTieForTie)
{
    struct Case {
        Layout layout;
        std::size_t count;
    };
    const Case cases[] = {
        {Layout::Scattered, 20000}, {Layout::FewValues, 20000}, {Layout::FewValues, 300}, {Layout::Line, 5000},
        {Layout::OnePoint, 1000},   {Layout::Grid, 9700},       {Layout::Scattered, 129},
        {Layout::Diagonal, 5000},   {Layout::Huge, 20000},      {Layout::Zeros, 3000},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const std::vector<HilbertEntry> entries = points(c.layout, c.count, seed);
            EXPECT_EQ(adapterOrder(entries), engineOrder(entries))
                << "layout " << static_cast<int>(c.layout) << " count " << c.count << " seed " << seed;
        }
    }
}

TEST(HilbertOrder, IsTheEngineSpatialSortForEveryShortLength)
{
    // Below the block of the partition, round the limits of the Hilbert and
    // multiscale steps and the three entries left to the insertion sort.
    for (std::size_t count = 0; count <= 200; ++count) {
        for (Layout layout : {Layout::Scattered, Layout::FewValues, Layout::Diagonal, Layout::Huge}) {
            const std::vector<HilbertEntry> entries = points(layout, count, static_cast<unsigned>(count));
            EXPECT_EQ(adapterOrder(entries), engineOrder(entries))
                << "layout " << static_cast<int>(layout) << " count " << count;
        }
    }
}

TEST(HilbertOrder, ShuffledEntriesAreTheEngineShuffleOfTheInputOrder)
{
    // Lengths round the steps the draws are made ahead by, and long ones,
    // with repeated points: each entry must land in the engine's place
    // with its own coordinates and index.
    for (std::size_t count : {0, 1, 2, 3, 31, 32, 33, 34, 65, 1000, 100003}) {
        for (Layout layout : {Layout::Scattered, Layout::FewValues}) {
            const std::vector<HilbertEntry> entries = points(layout, count, static_cast<unsigned>(count) + 7);
            const std::vector<double> xy = coordinates(entries);
            std::vector<HilbertEntry> ours(count);
            shuffledEntries(xy.data(), count, ours.data());
            const std::vector<HilbertEntry> theirs = engineShuffle(entries);
            ASSERT_EQ(indices(ours), indices(theirs)) << "layout " << static_cast<int>(layout) << " count " << count;
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(ours[i].xy[0], theirs[i].xy[0]) << "count " << count << " place " << i;
                ASSERT_EQ(ours[i].xy[1], theirs[i].xy[1]) << "count " << count << " place " << i;
            }
        }
    }
}

// Values that drive the median-of-three partitions of std::nth_element to
// split off a few entries at a time (McIlroy's adversary: a value is fixed
// only when a comparison needs it, low when it is the pivot candidate), so
// that the selection falls back to its heap.
std::vector<double> medianKiller(std::size_t count)
{
    const int gas = static_cast<int>(count);
    std::vector<int> value(count, gas);
    int solid = 0;
    std::size_t candidate = 0;
    const auto less = [&](std::size_t a, std::size_t b) {
        if (value[a] == gas && value[b] == gas) {
            if (a == candidate)
                value[a] = solid++;
            else
                value[b] = solid++;
        }
        if (value[a] == gas)
            candidate = a;
        else if (value[b] == gas)
            candidate = b;
        return value[a] < value[b];
    };
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::nth_element(order.begin(), order.begin() + count / 2, order.end(), less);
    // The values never fixed were only compared with fixed ones, below
    // them: any distinct values above keep every answer, and give the heap
    // distinct entries to order.
    std::mt19937 random(static_cast<unsigned>(count));
    std::vector<int> high;
    for (int v : value) {
        if (v == gas)
            high.push_back(solid + static_cast<int>(high.size()));
    }
    std::shuffle(high.begin(), high.end(), random);
    std::vector<double> out;
    std::size_t next = 0;
    for (int v : value)
        out.push_back(v == gas ? high[next++] : v);
    return out;
}

TEST(HilbertOrder, PlacesTheNthAsTheStandardLibraryEvenWhenTheMedianIsDefeated)
{
    for (std::size_t count : {std::size_t(1000), std::size_t(4096), std::size_t(777)}) {
        const std::vector<double> killer = medianKiller(count);
        std::vector<HilbertEntry> entries;
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back(HilbertEntry{{killer[i], 0.0}, i});
        for (std::size_t nth : {count / 2, std::size_t(0), count - 1, count / 3}) {
            std::vector<HilbertEntry> ours = entries;
            std::vector<HilbertEntry> theirs = entries;
            placeNthByX(ours.data(), ours.data() + nth, ours.data() + ours.size());
            std::nth_element(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(nth), theirs.end(),
                             [](const HilbertEntry& a, const HilbertEntry& b) { return a.xy[0] < b.xy[0]; });
            EXPECT_EQ(indices(ours), indices(theirs)) << "count " << count << " nth " << nth;
        }
    }
}

TEST(HilbertOrder, PlacesTheNthAsTheStandardLibraryRoundTheBlockOfThePartition)
{
    // Ranges of one block of the partition's masks and a little more, and
    // long ones, with ties, equal values of either sign and huge values.
    const std::size_t counts[] = {4, 5, 63, 64, 65, 66, 67, 128, 129, 130, 131, 1000, 5000};
    for (std::size_t count : counts) {
        for (Layout layout : {Layout::Scattered, Layout::FewValues, Layout::Huge, Layout::Zeros, Layout::OnePoint}) {
            const std::vector<HilbertEntry> entries = points(layout, count, static_cast<unsigned>(count) + 3);
            for (std::size_t nth : {std::size_t(0), count / 2, count - 1}) {
                std::vector<HilbertEntry> ours = entries;
                std::vector<HilbertEntry> theirs = entries;
                placeNthByX(ours.data(), ours.data() + nth, ours.data() + ours.size());
                std::nth_element(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(nth), theirs.end(),
                                 [](const HilbertEntry& a, const HilbertEntry& b) { return a.xy[0] < b.xy[0]; });
                EXPECT_EQ(indices(ours), indices(theirs))
                    << "layout " << static_cast<int>(layout) << " count " << count << " nth " << nth;
            }
        }
    }
}

} // namespace
} // namespace Algorithm
} // namespace Vel
