/*
 * Checks the overlapping pairs that BoxPairGrid reports against a test of every pair with
 * SegmentBoxIndex::overlaps. A grid is first built from the boxes and then visited with
 * forEachPair; build answers false for boxes it does not take, and a visit after that must report
 * nothing. The generated boxes come from fixed seeds and deliberately include repeats, zero widths
 * and shared corners, where a grid could report a pair twice or miss it.
 */
#include "index/BoxPairGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Vel::Algorithm::BoxPairGrid;
using Vel::Algorithm::SegmentBoxIndex;

namespace {

typedef SegmentBoxIndex::Box Box;
typedef std::set<std::pair<std::size_t, std::size_t> > Pairs;

// Quadratic reference answer. Starting j at i + 1 leaves out a box paired with itself and puts the
// smaller index first, the form the grid's pairs must have.
Pairs bruteForce(const std::vector<Box>& boxes)
{
    Pairs pairs;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (SegmentBoxIndex::overlaps(boxes[i], boxes[j]))
                pairs.emplace(i, j);
    return pairs;
}

// The grid takes the boxes and reports each overlapping pair once, as
// (smaller, larger), and no other.
void expectPairsOfBruteForce(const std::vector<Box>& boxes, const std::string& what)
{
    BoxPairGrid grid;
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
    // case.
    ASSERT_TRUE(grid.build(boxes)) << what;
    Pairs found;
    // Counted apart from the set, which would silently swallow a pair reported twice.
    std::size_t reported = 0;
    grid.forEachPair([&](std::size_t i, std::size_t j) {
        ++reported;
        EXPECT_LT(i, j) << what;
        found.emplace(i, j);
    });
    EXPECT_EQ(reported, found.size()) << what << ": a pair reported twice";
    EXPECT_EQ(found, bruteForce(boxes)) << what;
}

// Short segments' boxes over a square, a share of them twice (the two
// faces of a shared edge), some of length 0 and some touching at a corner.
std::vector<Box> segmentBoxes(std::size_t n, double extent, double length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0.0, extent);
    std::uniform_real_distribution<double> step(-length, length);
    std::vector<Box> boxes;
    // One pass can add up to three boxes, so the result may hold up to two more than n.
    while (boxes.size() < n) {
        const double x = at(random);
        const double y = at(random);
        // When the count so far is a multiple of 7, the first box included, x2 equals x and the
        // box has zero width.
        const double x2 = boxes.size() % 7 == 0 ? x : x + step(random);
        const double y2 = y + step(random);
        boxes.push_back(Box{std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)});
        // The count is taken after the push: the third box is repeated as the fourth, and the next
        // one, the fifth, gets a corner neighbour as the sixth.
        if (boxes.size() % 3 == 0)
            boxes.push_back(boxes.back());
        if (boxes.size() % 5 == 0) {
            const Box& b = boxes.back();
            // The new box starts exactly at b's upper corner, so the two share a single point. It
            // is built before push_back can move the storage b refers to.
            boxes.push_back(Box{b.maxX, b.maxY, b.maxX + length, b.maxY + length});
        }
    }
    return boxes;
}

} // namespace

TEST(BoxPairGridTest, ReportsEveryOverlappingPairOnce)
{
    // Boxes in a few cells and in many, boxes wider than a cell, a cluster
    // beside a sparse part, and boxes on whole numbers (cell borders).
    struct Case {
        const char* what;
        std::vector<Box> boxes;
    };
    std::vector<Box> clustered = segmentBoxes(400, 1000.0, 20.0, 3);
    for (const Box& b : segmentBoxes(200, 300.0, 5.0, 4))
        clustered.push_back(b);
    std::vector<Box> lattice;
    // Even j gives zero-width boxes and odd j boxes one wide: i = 2, j = 3 spans x 2..3 and y
    // 3..4, so neighbours meet on whole numbers.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            lattice.push_back(Box{double(i), double(j), double(i + (j % 2)), double(j + 1)});
    const std::vector<Case> cases = {
        {"one box", {Box{1.0, 1.0, 2.0, 2.0}}},
        {"two equal points", {Box{1.0, 1.0, 1.0, 1.0}, Box{1.0, 1.0, 1.0, 1.0}, Box{3.0, 1.0, 3.0, 1.0}}},
        {"boxes on one line", {Box{0.0, 5.0, 1.0, 5.0}, Box{1.0, 5.0, 4.0, 5.0}, Box{4.5, 5.0, 9.0, 5.0}}},
        {"short segments", segmentBoxes(2000, 1000.0, 15.0, 1)},
        {"long segments", segmentBoxes(300, 1000.0, 120.0, 2)},
        {"cluster and sparse part", clustered},
        {"lattice", lattice},
        {"negative coordinates", segmentBoxes(500, 1e6, 3e4, 5)},
    };
    for (Case c : cases) {
        // The shift puts x on both sides of 0 and all of y below it. The case is a copy, and the
        // expected pairs are worked out from the shifted boxes.
        if (std::string(c.what) == "negative coordinates")
            for (Box& b : c.boxes)
                b = Box{b.minX - 7e5, b.minY - 2e6, b.maxX - 7e5, b.maxY - 2e6};
        expectPairsOfBruteForce(c.boxes, c.what);
    }
}

TEST(BoxPairGridTest, RefusesBoxesItCannotServe)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The 200 equal boxes fill one unit square, while a single far point stretches the extent to
    // 1e6 each way.
    std::vector<Box> crowded(200, Box{0.0, 0.0, 1.0, 1.0});
    crowded.push_back(Box{1e6, 1e6, 1e6, 1e6});
    std::vector<Box> spanning = segmentBoxes(200, 1000.0, 10.0, 6);
    for (int k = 0; k < 20; ++k)
        spanning.push_back(Box{0.0, 0.0, 1000.0, 1000.0});
    struct Case {
        const char* what;
        std::vector<Box> boxes;
    };
    // In the overflow case each coordinate is finite, but the width 1.7e308 + 1.7e308 exceeds the
    // largest double and becomes infinite.
    const std::vector<Case> cases = {
        {"no boxes", {}},
        {"not a number", {Box{0.0, 0.0, 1.0, 1.0}, Box{nan, 0.0, 1.0, 1.0}}},
        {"infinite", {Box{0.0, 0.0, 1.0, 1.0}, Box{0.0, 0.0, inf, 1.0}}},
        {"overflowing extent", {Box{-1.7e308, 0.0, -1.7e308, 0.0}, Box{1.7e308, 0.0, 1.7e308, 0.0}}},
        {"all at one point", std::vector<Box>(50, Box{2.0, 3.0, 2.0, 3.0})},
        {"dense cluster in a wide extent", crowded},
        {"boxes over the whole extent", spanning},
    };
    for (const Case& c : cases) {
        BoxPairGrid grid;
        EXPECT_FALSE(grid.build(c.boxes)) << c.what;
        bool visited = false;
        // A refused build must leave no pairs behind, not even for the boxes that were fine by
        // themselves.
        grid.forEachPair([&](std::size_t, std::size_t) { visited = true; });
        EXPECT_FALSE(visited) << c.what;
    }
}
