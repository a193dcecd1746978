#include "index/CurveOrder.h"
#include "index/KeySlotTable.h"
#include "index/KeySort.h"
#include "index/SegmentBoxIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Vel::Algorithm::KeySlotTable;
using Vel::Algorithm::SegmentBoxIndex;

namespace {

std::vector<std::uint64_t> bruteForce(const std::vector<SegmentBoxIndex::Box>& boxes, const SegmentBoxIndex::Box& q)
{
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (SegmentBoxIndex::overlaps(boxes[i], q))
            ids.push_back(i);
    return ids;
}

// Packs the boxes into a rounded index (or one of quantized leaves),
// handing them over by their ids.
// The index with rounded leaves, searched with the exact boxes, finds what
// the exact index finds, in its order (left in found), and the positions
// it lists hold every box that overlaps the query.
void expectHitsOfExact(const SegmentBoxIndex& exact, const SegmentBoxIndex& index,
                       const std::vector<SegmentBoxIndex::Box>& boxes, const SegmentBoxIndex::Box& q, int k,
                       std::vector<std::uint64_t>& found)
{
    auto exactBox = [&](std::uint64_t id) { return boxes[id]; };
    std::vector<std::uint64_t> expected;
    exact.query(q, expected);
    index.query(q, found, exactBox);
    ASSERT_EQ(found, expected) << "query " << k;
    std::vector<std::uint64_t> positions;
    index.queryPositions(q, positions);
    std::vector<std::uint64_t> ids;
    for (std::uint64_t p : positions)
        if (SegmentBoxIndex::overlaps(q, boxes[index.idAt(p)]))
            ids.push_back(index.idAt(p));
    ASSERT_EQ(ids, expected) << "query " << k;
}

// A search of the index lists exactly the positions (of count) whose covers
// meet each query, whatever their order.
void expectPositionsWhoseCoversMeet(const SegmentBoxIndex& index, std::size_t count,
                                    const std::vector<SegmentBoxIndex::Box>& queries, const std::string& where)
{
    for (std::size_t k = 0; k < queries.size(); ++k) {
        const SegmentBoxIndex::Box& q = queries[k];
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 0; i < count; ++i)
            if (SegmentBoxIndex::overlaps(q, index.coverAt(i)))
                expected.push_back(i);
        std::vector<std::uint64_t> found;
        index.queryPositions(q, found);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << where << "query " << k;
    }
}

void packRoundedFrom(SegmentBoxIndex& index, const std::vector<SegmentBoxIndex::Box>& boxes, bool quantized = false)
{
    const SegmentBoxIndex::BoxSource source = [](const void* context, const std::uint32_t* ids, std::size_t n,
                                                 SegmentBoxIndex::Box* out) {
        const auto& from = *static_cast<const std::vector<SegmentBoxIndex::Box>*>(context);
        for (std::size_t k = 0; k < n; ++k)
            out[k] = from[ids[k]];
    };
    if (quantized)
        index.packQuantized(boxes.size(), source, &boxes);
    else
        index.packRounded(boxes.size(), source, &boxes);
}

} // namespace

TEST(SegmentBoxIndex, QueriesFindExactlyTheOverlappingBoxes)
{
    // Sizes around the fan-out and its powers, with degenerate boxes and
    // boxes that only touch the query; packed along the curve and in the
    // order added (boxes in no spatial order, the worst case for it).
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coordinate(0, 200);
    std::uniform_int_distribution<int> extent(0, 12);
    for (const bool curve : {true, false}) {
        for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 256u, 257u, 5000u}) {
            std::vector<SegmentBoxIndex::Box> boxes;
            SegmentBoxIndex index;
            for (std::size_t i = 0; i < count; ++i) {
                const double x = coordinate(random);
                const double y = coordinate(random);
                boxes.push_back(SegmentBoxIndex::Box{x, y, x + extent(random), y + extent(random)});
                index.add(boxes.back());
            }
            if (curve)
                index.pack();
            else
                index.packInAddedOrder();
            ASSERT_EQ(index.size(), count);
            if (!curve) {
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(index.idAt(i), i);
            }
            for (int k = 0; k < 200; ++k) {
                const double x = coordinate(random);
                const double y = coordinate(random);
                const SegmentBoxIndex::Box q{x, y, x + extent(random), y + extent(random)};
                std::vector<std::uint64_t> found;
                index.query(q, found);
                // The search by positions finds the same boxes, each position
                // naming its box and id.
                std::vector<std::uint64_t> positions;
                index.queryPositions(q, positions);
                ASSERT_EQ(positions.size(), found.size());
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    ASSERT_EQ(index.idAt(positions[i]), found[i]);
                    const SegmentBoxIndex::Box& b = index.boxAt(positions[i]);
                    const SegmentBoxIndex::Box& added = boxes[found[i]];
                    ASSERT_TRUE(b.minX == added.minX && b.minY == added.minY && b.maxX == added.maxX &&
                                b.maxY == added.maxY);
                }
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, bruteForce(boxes, q)) << count << " boxes";
            }
            // The packed order visits every box once.
            std::vector<std::uint64_t> visited;
            for (std::size_t i = 0; i < count; ++i)
                visited.push_back(index.idAt(i));
            std::sort(visited.begin(), visited.end());
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(visited[i], i);
        }
    }
}

TEST(SegmentBoxIndex, BoxesThatAreNotFiniteDoNotUpsetTheOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SegmentBoxIndex index;
    index.add(SegmentBoxIndex::Box{0, 0, 1, 1});
    index.add(SegmentBoxIndex::Box{nan, nan, nan, nan});
    index.add(SegmentBoxIndex::Box{-inf, 0, inf, 0});
    index.add(SegmentBoxIndex::Box{5, 5, 6, 6});
    index.pack();
    std::vector<std::uint64_t> found;
    index.query(SegmentBoxIndex::Box{5, 5, 5, 5}, found);
    EXPECT_NE(std::find(found.begin(), found.end(), 3u), found.end());
}

// A box that is not finite among finite ones: packing in the order added
// finds what packing along the curve finds (a not-a-number box inside a
// leaf would otherwise drop out of its node's cover, or spoil it).
TEST(SegmentBoxIndex, PackingInTheOrderAddedFindsWhatTheCurveOrderFinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const SegmentBoxIndex::Box odd :
         {SegmentBoxIndex::Box{nan, nan, nan, nan}, SegmentBoxIndex::Box{0, nan, 1, 1},
          SegmentBoxIndex::Box{-inf, 0, inf, 0}}) {
        SegmentBoxIndex curve;
        SegmentBoxIndex added;
        for (int i = 0; i < 40; ++i) {
            const SegmentBoxIndex::Box box = i == 20 ? odd : SegmentBoxIndex::Box{i * 10.0, 0, i * 10.0 + 12, 5};
            curve.add(box);
            added.add(box);
        }
        curve.pack();
        added.packInAddedOrder();
        for (int k = -2; k < 42; ++k) {
            const SegmentBoxIndex::Box q{k * 10.0 + 3, 1, k * 10.0 + 4, 2};
            std::vector<std::uint64_t> fromCurve;
            std::vector<std::uint64_t> fromAdded;
            curve.query(q, fromCurve);
            added.query(q, fromAdded);
            std::sort(fromCurve.begin(), fromCurve.end());
            std::sort(fromAdded.begin(), fromAdded.end());
            EXPECT_EQ(fromAdded, fromCurve) << "query at " << k;
        }
    }
}

TEST(SegmentBoxIndex, HilbertOrderWalksAGridFromNeighbourToNeighbour)
{
    // Point boxes at the centres of a side x side grid whose side is a power
    // of two: each cell of the grid is one square of the curve, so the curve
    // passes every cell once, each step to a cell sharing an edge, from a
    // corner.
    for (const int side : {2, 16, 64, 256}) {
        std::vector<SegmentBoxIndex::Box> boxes;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                boxes.push_back(SegmentBoxIndex::Box{double(i), double(j), double(i), double(j)});
        const std::vector<std::uint64_t> order = SegmentBoxIndex::hilbertOrder(boxes);
        ASSERT_EQ(order.size(), boxes.size());
        EXPECT_EQ(order.front(), 0u) << side;
        std::vector<char> seen(boxes.size(), 0);
        for (std::size_t k = 0; k < order.size(); ++k) {
            ASSERT_LT(order[k], boxes.size());
            ASSERT_FALSE(seen[order[k]]);
            seen[order[k]] = 1;
            if (k == 0)
                continue;
            const int step = std::abs(int(order[k] % side) - int(order[k - 1] % side)) +
                             std::abs(int(order[k] / side) - int(order[k - 1] / side));
            ASSERT_EQ(step, 1) << side << " x " << side << " at step " << k;
        }
    }
}

TEST(SegmentBoxIndex, HilbertOrderWithTheCallersExtentIsTheOrderFromTheSource)
{
    // The extent of the centres taken box by box in position order, as the
    // topology's packings take it while they list their entities, must give
    // the order the source alone gives: centres that are not finite passed
    // over, -0.0 and 0.0 kept as the first pass keeps them, one box, a few
    // (the plain sort) and many (the digit passes).
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::vector<std::vector<SegmentBoxIndex::Box> > cases;
    cases.push_back({SegmentBoxIndex::Box{3, 4, 3, 4}});
    cases.push_back({SegmentBoxIndex::Box{nan, 0, 1, 1}, SegmentBoxIndex::Box{0, -inf, 1, 1}});
    cases.push_back({SegmentBoxIndex::Box{0.0, 0.0, 0.0, 0.0}, SegmentBoxIndex::Box{-0.0, 1, -0.0, 1}});
    cases.push_back({SegmentBoxIndex::Box{nan, 0, 1, 1}, SegmentBoxIndex::Box{-0.0, -0.0, 0.0, 0.0},
                     SegmentBoxIndex::Box{0.0, 0.0, -0.0, -0.0}, SegmentBoxIndex::Box{-inf, 2, inf, 3},
                     SegmentBoxIndex::Box{5, 5, 6, 7}, SegmentBoxIndex::Box{-0.0, 9, -0.0, 9}});
    for (const std::size_t n : {std::size_t(900), std::size_t(5000)}) {
        std::vector<SegmentBoxIndex::Box> boxes;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = coordinate(random);
            const double y = coordinate(random);
            boxes.push_back(i % 97 == 0 ? SegmentBoxIndex::Box{x, nan, x, y}
                                        : SegmentBoxIndex::Box{x, y, x + 0.5 * (i % 3), y + 0.25 * (i % 5)});
        }
        cases.push_back(boxes);
    }
    // Many boxes of one centre: no digit pass moves them, the order (and
    // the caller's map of it) is left where the keys were made.
    cases.push_back(std::vector<SegmentBoxIndex::Box>(1500, SegmentBoxIndex::Box{2, 2, 3, 3}));
    const SegmentBoxIndex::BoxSource source = [](const void* context, const std::uint32_t* ids, std::size_t n,
                                                 SegmentBoxIndex::Box* out) {
        const SegmentBoxIndex::Box* boxes = static_cast<const SegmentBoxIndex::Box*>(context);
        for (std::size_t k = 0; k < n; ++k)
            out[k] = boxes[ids[k]];
    };
    for (const std::vector<SegmentBoxIndex::Box>& boxes : cases) {
        SegmentBoxIndex::CentreBounds bounds;
        for (const SegmentBoxIndex::Box& b : boxes)
            bounds.add(b.minX, b.minY, b.maxX, b.maxY);
        const std::vector<std::uint64_t> fromSource = SegmentBoxIndex::hilbertOrder(boxes.size(), source, boxes.data());
        // The topology's packings take the extent as they list the boxes.
        EXPECT_EQ(Vel::Algorithm::curve::curveOrder(
                      boxes.size(), [&boxes](std::size_t i) { return boxes[i]; }, bounds),
                  fromSource)
            << boxes.size() << " boxes";
        EXPECT_EQ(SegmentBoxIndex::hilbertOrder(boxes), fromSource) << boxes.size() << " boxes";
        // Handed to the source's order, the extent takes the place of its
        // first pass: the same order, each box read once, not twice.
        struct Counted {
            const SegmentBoxIndex::Box* boxes;
            mutable std::size_t reads;
        } counted{boxes.data(), 0};
        const SegmentBoxIndex::BoxSource countedSource = [](const void* context, const std::uint32_t* ids,
                                                            std::size_t n, SegmentBoxIndex::Box* out) {
            const Counted& from = *static_cast<const Counted*>(context);
            for (std::size_t k = 0; k < n; ++k)
                out[k] = from.boxes[ids[k]];
            from.reads += n;
        };
        EXPECT_EQ(SegmentBoxIndex::hilbertOrder(boxes.size(), countedSource, &counted, &bounds), fromSource)
            << boxes.size() << " boxes";
        EXPECT_EQ(counted.reads, boxes.size()) << boxes.size() << " boxes";
        // Or keep the centres as they list the boxes, with room for more.
        // Two passes, each by a taker of its own: the second goes on from
        // what the first handed back.
        Vel::Algorithm::curve::CurveCentres centres(boxes.size() + 7);
        const std::size_t half = boxes.size() / 2;
        for (const auto& [from, to] : {std::make_pair(std::size_t(0), half), std::make_pair(half, boxes.size())}) {
            Vel::Algorithm::curve::CurveCentres::Taker taker = centres.taker();
            for (std::size_t i = from; i < to; ++i)
                taker.add(boxes[i].minX, boxes[i].minY, boxes[i].maxX, boxes[i].maxY);
            centres.taken(taker);
        }
        ASSERT_TRUE(centres.kept());
        // The extent they keep is the one taken box by box, to the sign of
        // a zero corner.
        const SegmentBoxIndex::CentreBounds kept = centres.bounds();
        EXPECT_EQ(kept.any, bounds.any) << boxes.size() << " boxes";
        const double keptCorners[4] = {kept.minX, kept.minY, kept.maxX, kept.maxY};
        const double takenCorners[4] = {bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
        EXPECT_EQ(std::memcmp(keptCorners, takenCorners, sizeof keptCorners), 0) << boxes.size() << " boxes";
        // Each position as the sort leaves it goes through the caller's map.
        ASSERT_EQ(centres.size(), boxes.size());
        const std::unique_ptr<std::uint64_t[]> order =
            centres.curveOrder([](std::uint64_t at) { return at * 3 + 1; });
        std::vector<std::uint64_t> mapped;
        for (const std::uint64_t at : fromSource)
            mapped.push_back(at * 3 + 1);
        EXPECT_EQ(std::vector<std::uint64_t>(order.get(), order.get() + boxes.size()), mapped)
            << boxes.size() << " boxes";
    }
}

TEST(SegmentBoxIndex, CurveGridTakesEachCentreToTheCellsOfBothAxes)
{
    // Both axes are taken at once: each must land in the cell of its own
    // axis, centres that are not finite, below the extent or on its far
    // edge included.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SegmentBoxIndex::CentreBounds bounds;
    bounds.add(-10.0, 100.0, -10.0, 100.0);
    bounds.add(30.0, 100.5, 30.0, 100.5);
    const double scaleX = 65535.0 / 40.0;
    const double scaleY = 65535.0 / 0.5;
    const Vel::Algorithm::curve::CurveGrid grid(bounds);
    const double xs[] = {-10.0, 30.0, 29.9999999, 12.3456, -0.0, 0.0, -11.0, 31.0, 1e300, -1e300, inf, -inf, nan};
    const double ys[] = {100.0, 100.5, 100.25, 100.4999999, 99.0, 101.0, inf, -inf, nan, 0.0};
    for (const double x : xs)
        for (const double y : ys)
            EXPECT_EQ(grid.index(x, y),
                      Vel::Algorithm::curve::hilbertIndex(Vel::Algorithm::curve::cellOf(x, -10.0, scaleX),
                                                          Vel::Algorithm::curve::cellOf(y, 100.0, scaleY)))
                << x << ", " << y;
    // An extent of one point: every finite centre in cell 0 of both axes.
    SegmentBoxIndex::CentreBounds point;
    point.add(5.0, 5.0, 5.0, 5.0);
    const Vel::Algorithm::curve::CurveGrid single(point);
    EXPECT_EQ(single.index(5.0, 5.0), Vel::Algorithm::curve::hilbertIndex(0, 0));
    EXPECT_EQ(single.index(nan, inf), Vel::Algorithm::curve::hilbertIndex(0, 0));
}

TEST(SegmentBoxIndex, CurveKeysOfManyCentresAreTheKeysOfEachCentre)
{
    // The keys made four or eight centres at a time (eight where the
    // processor runs AVX2) must be those of index for each centre alone:
    // every cell of a few blocks of the grid (its corners, its middle,
    // where the curve's quadrants meet) and scattered cells, then centres
    // that are not finite or off the extent, each count of centres up to a
    // few past a multiple of eight (four taken after eight, the centres
    // left over one by one), the positions starting where the caller says.
    namespace curve = Vel::Algorithm::curve;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SegmentBoxIndex::CentreBounds unit;
    unit.add(0.0, 0.0, 0.0, 0.0);
    unit.add(65535.0, 65535.0, 65535.0, 65535.0);
    const curve::CurveGrid cellGrid(unit);
    std::vector<std::pair<double, double> > cells;
    for (const std::uint32_t cornerX : {0u, 32640u, 65280u})
        for (const std::uint32_t cornerY : {0u, 32640u, 65280u})
            for (std::uint32_t x = cornerX; x < cornerX + 256; ++x)
                for (std::uint32_t y = cornerY; y < cornerY + 256; ++y)
                    cells.emplace_back(x, y);
    std::mt19937 random(11);
    for (int k = 0; k < 100000; ++k)
        cells.emplace_back(random() & 0xFFFFu, random() & 0xFFFFu);
    const auto expectKeysOfEach = [](const curve::CurveGrid& grid, const std::vector<std::pair<double, double> >& at,
                                     std::uint64_t first) {
        std::vector<std::uint64_t> keys(at.size());
        std::vector<std::uint64_t> ys(at.size());
        for (std::size_t i = 0; i < at.size(); ++i) {
            std::memcpy(&keys[i], &at[i].first, sizeof(double));
            std::memcpy(&ys[i], &at[i].second, sizeof(double));
        }
        grid.keysOver(keys.data(), ys.data(), at.size(), first);
        for (std::size_t i = 0; i < at.size(); ++i)
            ASSERT_EQ(keys[i], (std::uint64_t(grid.index(at[i].first, at[i].second)) << 32) | (first + i))
                << at.size() << " centres, " << at[i].first << ", " << at[i].second;
    };
    expectKeysOfEach(cellGrid, cells, 0);
    // Each cell's key is its curve index.
    for (const auto& [x, y] : {std::make_pair(0.0, 0.0), std::make_pair(65535.0, 0.0), std::make_pair(0.0, 65535.0),
                               std::make_pair(65535.0, 65535.0), std::make_pair(12345.0, 54321.0)})
        EXPECT_EQ(cellGrid.index(x, y), curve::hilbertIndex(std::uint32_t(x), std::uint32_t(y)));
    SegmentBoxIndex::CentreBounds bounds;
    bounds.add(-10.0, 100.0, -10.0, 100.0);
    bounds.add(30.0, 100.5, 30.0, 100.5);
    const curve::CurveGrid grid(bounds);
    const std::vector<std::pair<double, double> > odd = {
        {-10.0, 100.0}, {30.0, 100.5}, {nan, 100.2}, {12.0, nan}, {inf, -inf}, {-inf, inf}, {-0.0, 0.0},
        {-11.0, 99.0},  {31.0, 101.0}, {1e300, -1e300}, {29.9999999, 100.4999999}, {0.5, 100.25}, {7.0, 100.1}};
    for (std::size_t n = 0; n <= odd.size(); ++n)
        for (const std::uint64_t first : {std::uint64_t(0), std::uint64_t(1000003)})
            expectKeysOfEach(grid, std::vector<std::pair<double, double> >(odd.begin(), odd.begin() + n), first);
}

TEST(SegmentBoxIndex, HilbertOrderOfManyBoxesKeepsBoxesOfOneCellInPositionOrder)
{
    // 40 distinct centres, each in a cell of its own (a small set, ordered
    // by one plain sort), then 5,000 boxes at those centres drawn at random:
    // the large order must follow the curve order of the centres and keep
    // the boxes of one centre in position order.
    std::mt19937 random(81);
    std::uniform_int_distribution<int> coordinate(0, 1000);
    std::vector<SegmentBoxIndex::Box> centres;
    centres.push_back(SegmentBoxIndex::Box{0, 0, 0, 0});
    centres.push_back(SegmentBoxIndex::Box{1000, 1000, 1000, 1000});
    while (centres.size() < 40) {
        const double x = coordinate(random);
        const double y = coordinate(random);
        centres.push_back(SegmentBoxIndex::Box{x - 0.5, y - 0.25, x + 0.5, y + 0.25});
    }
    std::vector<std::size_t> rank(centres.size());
    const std::vector<std::uint64_t> centreOrder = SegmentBoxIndex::hilbertOrder(centres);
    for (std::size_t k = 0; k < centreOrder.size(); ++k)
        rank[centreOrder[k]] = k;
    std::vector<SegmentBoxIndex::Box> boxes;
    std::vector<std::size_t> centreOf;
    std::uniform_int_distribution<std::size_t> pick(0, centres.size() - 1);
    for (std::size_t i = 0; i < 5000; ++i) {
        // Both frame corners first, so that the frame is the centres' own.
        centreOf.push_back(i < 2 ? i : pick(random));
        boxes.push_back(centres[centreOf.back()]);
    }
    std::vector<std::uint64_t> expected(boxes.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint64_t a, std::uint64_t b) { return rank[centreOf[a]] < rank[centreOf[b]]; });
    EXPECT_EQ(expected, SegmentBoxIndex::hilbertOrder(boxes));
}

TEST(SegmentBoxIndex, HilbertOrderOfManyBoxesAtFewCentres)
{
    // Thousands of boxes at a few centres: the digit passes whose digit
    // every key shares move nothing (all of them for one centre), and the
    // order must still be the centres' curve order with the boxes of one
    // centre in position order, wherever the passes leave the keys.
    struct Case {
        const char* name;
        std::vector<SegmentBoxIndex::Box> centres;
    };
    const Case cases[] = {
        {"one centre", {SegmentBoxIndex::Box{5, 5, 7, 9}}},
        {"two corners", {SegmentBoxIndex::Box{0, 0, 0, 0}, SegmentBoxIndex::Box{10, 10, 10, 10}}},
        {"a row",
         {SegmentBoxIndex::Box{0, 3, 0, 3}, SegmentBoxIndex::Box{4, 3, 4, 3}, SegmentBoxIndex::Box{9, 3, 9, 3}}},
        {"a column", {SegmentBoxIndex::Box{2, 8, 2, 8}, SegmentBoxIndex::Box{2, 0, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> rank(c.centres.size());
        const std::vector<std::uint64_t> centreOrder = SegmentBoxIndex::hilbertOrder(c.centres);
        for (std::size_t k = 0; k < centreOrder.size(); ++k)
            rank[centreOrder[k]] = k;
        for (const std::size_t count : {std::size_t(1024), std::size_t(3001)}) {
            std::vector<SegmentBoxIndex::Box> boxes;
            std::vector<std::size_t> centreOf;
            for (std::size_t i = 0; i < count; ++i) {
                // Every centre early (the frame is the centres' own), then
                // in an order that is not theirs.
                centreOf.push_back(i < c.centres.size() ? i : (i * 7 + i / 5) % c.centres.size());
                boxes.push_back(c.centres[centreOf.back()]);
            }
            std::vector<std::uint64_t> expected(count);
            for (std::size_t i = 0; i < count; ++i)
                expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](std::uint64_t a, std::uint64_t b) { return rank[centreOf[a]] < rank[centreOf[b]]; });
            EXPECT_EQ(expected, SegmentBoxIndex::hilbertOrder(boxes)) << count << " boxes";
        }
    }
}

TEST(SegmentBoxIndex, RoundedLeavesFindWhatTheExactBoxesFind)
{
    // Boxes a few units in the last place of a double apart, so that many
    // of them share one float: boxes that touch, overlap or miss by one
    // unit in the last place must be told apart by the exact boxes, and
    // none may be lost by the rounding (coordinates beyond the range of
    // float, a box that is not a number among them). The rounded index
    // must hold the tree, the order and the answers of pack().
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double origin;
        bool withNan;
    };
    for (const Case c : {Case{1e6 + 0.01, false}, Case{-1e6 - 0.01, false}, Case{123456.789, true},
                         Case{1e-30, false}, Case{3e38, false}, Case{-1e300, true}}) {
        SCOPED_TRACE(c.origin);
        const double unit = std::nextafter(c.origin, std::numeric_limits<double>::infinity()) - c.origin;
        std::mt19937 random(5);
        std::uniform_int_distribution<int> coordinate(0, 40);
        std::uniform_int_distribution<int> extent(0, 3);
        auto at = [&](int k) { return c.origin + k * unit; };
        std::vector<SegmentBoxIndex::Box> boxes;
        SegmentBoxIndex exact;
        SegmentBoxIndex rounded;
        for (int i = 0; i < 300; ++i) {
            const int x = coordinate(random);
            const int y = coordinate(random);
            boxes.push_back(SegmentBoxIndex::Box{at(x), at(y), at(x + extent(random)), at(y + extent(random))});
            if (c.withNan && i == 150)
                boxes.back().minY = nan;
            exact.add(boxes.back());
        }
        exact.pack();
        packRoundedFrom(rounded, boxes);
        ASSERT_TRUE(rounded.isRounded());
        ASSERT_EQ(rounded.size(), boxes.size());
        // Searched without the exact boxes, it would find too much.
        std::vector<std::uint64_t> unchecked;
        EXPECT_THROW(rounded.query(boxes.front(), unchecked), std::logic_error);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            ASSERT_EQ(rounded.idAt(i), exact.idAt(i));
            const SegmentBoxIndex::Box& b = boxes[rounded.idAt(i)];
            const SegmentBoxIndex::RoundedBox& r = rounded.roundedBoxAt(i);
            if (!std::isnan(b.minY)) {
                ASSERT_TRUE(r.minX <= b.minX && r.minY <= b.minY && r.maxX >= b.maxX && r.maxY >= b.maxY) << i;
            }
        }
        for (int k = 0; k < 300; ++k) {
            const int x = coordinate(random);
            const int y = coordinate(random);
            const SegmentBoxIndex::Box q{at(x), at(y), at(x + extent(random)), at(y + extent(random))};
            std::vector<std::uint64_t> found;
            ASSERT_NO_FATAL_FAILURE(expectHitsOfExact(exact, rounded, boxes, q, k, found));
            // (A box that is not a number is found only where the covers
            // above it keep it: the same in both.)
            std::sort(found.begin(), found.end());
            if (!c.withNan) {
                ASSERT_EQ(found, bruteForce(boxes, q)) << "query " << k;
            }
        }
    }
}

TEST(SegmentBoxIndex, BoxesFromASourcePackAsTheBoxesAdded)
{
    // An index packed from boxes the caller hands over in batches must be
    // the one packed from the same boxes added: the same ids in the same
    // leaf order, the added boxes rounded outward as its leaves, the same
    // answers. Sizes around
    // a node, a batch and the radix sort's threshold, the fewest boxes
    // whose order's pages the packing hands back, and one of more than
    // two of the steps in which it hands them back
    // (not a whole number of them), boxes at many scales
    // (some overlapping, some equal, one not a number); boxes added before
    // are dropped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t count : {0u, 1u, 16u, 17u, 255u, 256u, 257u, 1023u, 1024u, 3000u, 65536u, 1100000u}) {
        SCOPED_TRACE(count);
        std::mt19937 random(static_cast<unsigned>(count) + 11);
        std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
        std::uniform_real_distribution<double> extent(0.0, 5e4);
        std::vector<SegmentBoxIndex::Box> boxes;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = i % 7 == 3 && i > 0 ? boxes[i - 1].minX : coordinate(random);
            const double y = coordinate(random);
            boxes.push_back(SegmentBoxIndex::Box{x, y, x + extent(random), y + extent(random)});
        }
        if (count > 20)
            boxes[count / 2].maxX = nan;
        SegmentBoxIndex added;
        for (const SegmentBoxIndex::Box& b : boxes)
            added.add(b);
        added.pack();
        SegmentBoxIndex sourced;
        sourced.add(SegmentBoxIndex::Box{0.0, 0.0, 1.0, 1.0});
        std::vector<std::size_t> asked(count, 0);
        struct Source {
            const std::vector<SegmentBoxIndex::Box>* boxes;
            std::vector<std::size_t>* asked;
        } source{&boxes, &asked};
        const SegmentBoxIndex::BoxSource read = [](const void* context, const std::uint32_t* ids, std::size_t n,
                                                   SegmentBoxIndex::Box* out) {
            const Source& from = *static_cast<const Source*>(context);
            for (std::size_t k = 0; k < n; ++k) {
                ++(*from.asked)[ids[k]];
                out[k] = (*from.boxes)[ids[k]];
            }
        };
        sourced.packRounded(count, read, &source);
        ASSERT_TRUE(sourced.isRounded());
        ASSERT_EQ(sourced.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(sourced.idAt(i), added.idAt(i)) << i;
            const SegmentBoxIndex::RoundedBox a = SegmentBoxIndex::roundedOutward(added.boxAt(i));
            const SegmentBoxIndex::RoundedBox& b = sourced.roundedBoxAt(i);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
            ASSERT_GE(asked[i], 1u) << i;
        }
        // With the extent of the centres from the caller, who took it as
        // it read the boxes, the same leaves, and the order's first pass
        // over the source left out (a box past a node is read once for the
        // order and once for its leaf).
        SegmentBoxIndex::CentreBounds centres;
        for (const SegmentBoxIndex::Box& b : boxes)
            centres.add(b.minX, b.minY, b.maxX, b.maxY);
        std::vector<std::size_t> askedOnce(count, 0);
        Source once{&boxes, &askedOnce};
        SegmentBoxIndex withCentres;
        withCentres.packRounded(count, read, &once, &centres);
        ASSERT_EQ(withCentres.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(withCentres.idAt(i), added.idAt(i)) << i;
            const SegmentBoxIndex::RoundedBox& a = sourced.roundedBoxAt(i);
            const SegmentBoxIndex::RoundedBox& b = withCentres.roundedBoxAt(i);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
            ASSERT_EQ(askedOnce[i], count > SegmentBoxIndex::kLeafGroup ? 2u : 1u) << i;
        }
        auto exactBox = [&](std::uint64_t id) { return boxes[id]; };
        for (int k = 0; k < 200 && count > 0; ++k) {
            const double x = coordinate(random);
            const double y = coordinate(random);
            const SegmentBoxIndex::Box q{x, y, x + 4.0 * extent(random), y + 4.0 * extent(random)};
            std::vector<std::uint64_t> expected;
            std::vector<std::uint64_t> found;
            added.query(q, expected);
            sourced.query(q, found, exactBox);
            ASSERT_EQ(found, expected) << "query " << k;
        }
    }
}

TEST(SegmentBoxIndex, RoundedBoxIsTheTightestFloatBoxHoldingTheBox)
{
    // Each bound is the nearest float on its own side of the coordinate:
    // the coordinate itself when a float holds it, else beyond it with the
    // next float inward lying inside.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();
    for (const double v : {0.0, -0.0, 1e-50, -1e-50, 0.5, -0.5, 1e6 + 0.01, -1e6 - 0.01, 1.0 / 3.0, -1.0 / 3.0,
                           double(std::numeric_limits<float>::denorm_min()), double(std::numeric_limits<float>::max()),
                           3.4028235e38, -3.4028235e38, 1e39, -1e39, inf, -inf}) {
        SCOPED_TRACE(v);
        const SegmentBoxIndex::RoundedBox r = SegmentBoxIndex::roundedOutward(SegmentBoxIndex::Box{v, v, v, v});
        for (const float low : {r.minX, r.minY}) {
            EXPECT_TRUE(low == v || (low < v && std::nextafter(low, finf) > v)) << low;
        }
        for (const float high : {r.maxX, r.maxY}) {
            EXPECT_TRUE(high == v || (high > v && std::nextafter(high, -finf) < v)) << high;
        }
    }
    const SegmentBoxIndex::RoundedBox r = SegmentBoxIndex::roundedOutward(SegmentBoxIndex::Box{nan, 0, 0, nan});
    EXPECT_TRUE(std::isnan(r.minX) && std::isnan(r.maxY));
}

TEST(KeySlotTable, EveryKeyGetsTheSlotItWasAddedWith)
{
    // Slots of one key, runs ending or beginning on a word's edge (64 keys),
    // a slot spanning whole words, and words holding many slots.
    for (const std::vector<std::uint32_t>& lengths :
         {std::vector<std::uint32_t>{1}, std::vector<std::uint32_t>{64, 1, 63, 65, 2},
          std::vector<std::uint32_t>{63, 1, 1, 200, 1, 64, 64, 3},
          std::vector<std::uint32_t>(150, 1), std::vector<std::uint32_t>{129, 127, 1}}) {
        KeySlotTable table;
        std::vector<std::uint32_t> expected;
        for (std::uint32_t slot = 0; slot < lengths.size(); ++slot)
            for (std::uint32_t k = 0; k < lengths[slot]; ++k) {
                table.push_back(slot);
                expected.push_back(slot);
            }
        ASSERT_EQ(table.size(), expected.size());
        for (std::size_t key = 0; key < expected.size(); ++key)
            ASSERT_EQ(table[key], expected[key]) << "key " << key << " of " << lengths.size() << " slots";
    }
}

TEST(SegmentBoxIndex, QuantizedLeavesFindWhatTheRoundedOnesFind)
{
    // Four-byte leaves in steps of their node's cover: the same ids and
    // leaf order as pack(), every leaf's cover holding its box, and, with
    // the exact boxes, the same answers in the same order. Boxes at many
    // scales and far from the origin (where a step is a few units of the
    // last place), degenerate ones (the axis-parallel segments of a
    // mosaic), and one that is not a number or beyond float, which keeps
    // the rounded leaves.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double origin;
        double span;
        double extent;
        double odd; // a coordinate given to one box, 0 for none
    };
    for (const Case c : {Case{"small", 0.0, 1000.0, 30.0, 0.0}, Case{"far out", 5.2e6, 200.0, 10.0, 0.0},
                         Case{"units of the last place", 1e6, 1e-9, 1e-10, 0.0},
                         Case{"degenerate", -300.0, 500.0, 0.0, 0.0}, Case{"not a number", 0.0, 1000.0, 30.0, nan},
                         Case{"beyond float", 0.0, 1000.0, 30.0, 1e300}}) {
        for (const std::size_t count : {1u, 16u, 17u, 300u, 3000u}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
            std::mt19937 random(static_cast<unsigned>(count) + 3);
            std::uniform_real_distribution<double> coordinate(0.0, c.span);
            std::uniform_real_distribution<double> extent(0.0, c.extent);
            std::vector<SegmentBoxIndex::Box> boxes;
            SegmentBoxIndex exact;
            for (std::size_t i = 0; i < count; ++i) {
                const double x = c.origin + coordinate(random);
                const double y = c.origin + coordinate(random);
                // Every other box flat in x or in y, like a stair step.
                boxes.push_back(SegmentBoxIndex::Box{x, y, x + (i % 2 ? extent(random) : 0.0),
                                                     y + (i % 2 ? 0.0 : extent(random))});
                if (c.odd != 0.0 && i == count / 2)
                    boxes.back().maxX = c.odd;
                exact.add(boxes.back());
            }
            exact.pack();
            SegmentBoxIndex quantized;
            packRoundedFrom(quantized, boxes, true);
            const bool odd = c.odd != 0.0 || std::isnan(c.odd);
            EXPECT_EQ(quantized.isQuantized(), !odd);
            ASSERT_TRUE(quantized.isRounded());
            ASSERT_EQ(quantized.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(quantized.idAt(i), exact.idAt(i)) << i;
                const SegmentBoxIndex::Box& b = boxes[quantized.idAt(i)];
                const SegmentBoxIndex::Box cover = quantized.coverAt(i);
                if (!std::isnan(b.maxX)) {
                    ASSERT_TRUE(cover.minX <= b.minX && cover.minY <= b.minY && cover.maxX >= b.maxX &&
                                cover.maxY >= b.maxY)
                        << i;
                }
            }
            for (int k = 0; k < 200; ++k) {
                const double x = c.origin + coordinate(random);
                const double y = c.origin + coordinate(random);
                const double w = k % 3 == 0 ? 0.0 : 3 * extent(random);
                const SegmentBoxIndex::Box q{x, y, x + w, y + w};
                std::vector<std::uint64_t> found;
                ASSERT_NO_FATAL_FAILURE(expectHitsOfExact(exact, quantized, boxes, q, k, found));
            }
        }
    }
}

TEST(SegmentBoxIndex, QuantizedSearchMeetsEveryLeafWhoseCoverMeetsTheQuery)
{
    // The positions a quantized index lists are exactly those whose cover
    // (the box its steps stand for) overlaps the query: queries whose
    // bounds are the covers' own bounds (equal bounds meet), a unit in the
    // last place beside them (they do not), beyond every cover, a point,
    // infinite, and not a number (a bound that is not a number fails no
    // test, so it meets everything on that side).
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(29);
    for (const double origin : {0.0, -4.0e5, 6.3e6}) {
        std::uniform_real_distribution<double> coordinate(0.0, 700.0);
        std::uniform_real_distribution<double> extent(0.0, 25.0);
        std::vector<SegmentBoxIndex::Box> boxes;
        for (int i = 0; i < 2000; ++i) {
            const double x = origin + coordinate(random);
            const double y = origin + coordinate(random);
            boxes.push_back(SegmentBoxIndex::Box{x, y, x + extent(random), y + (i % 5 ? extent(random) : 0.0)});
        }
        SegmentBoxIndex index;
        packRoundedFrom(index, boxes, true);
        ASSERT_TRUE(index.isQuantized());
        std::vector<SegmentBoxIndex::Box> queries;
        for (std::size_t i = 0; i < boxes.size(); i += 37) {
            const SegmentBoxIndex::Box c = index.coverAt(i);
            const double w = 3.0 * extent(random);
            queries.push_back(SegmentBoxIndex::Box{c.maxX, c.maxY, c.maxX + w, c.maxY + w});
            queries.push_back(SegmentBoxIndex::Box{c.minX - w, c.minY - w, c.minX, c.minY});
            queries.push_back(SegmentBoxIndex::Box{std::nextafter(c.maxX, inf), c.minY, c.maxX + w, c.maxY});
            queries.push_back(SegmentBoxIndex::Box{c.minX - w, c.minY, std::nextafter(c.minX, -inf), c.maxY});
            queries.push_back(SegmentBoxIndex::Box{c.minX, c.minY, c.minX, c.minY});
            queries.push_back(SegmentBoxIndex::Box{nan, c.minY, c.maxX, c.maxY});
            queries.push_back(SegmentBoxIndex::Box{c.minX, c.minY, c.maxX, nan});
            queries.push_back(SegmentBoxIndex::Box{-inf, c.minY, c.minX, inf});
        }
        queries.push_back(SegmentBoxIndex::Box{origin - 100.0, origin - 100.0, origin - 50.0, origin - 50.0});
        queries.push_back(SegmentBoxIndex::Box{nan, nan, nan, nan});
        queries.push_back(SegmentBoxIndex::Box{-inf, -inf, inf, inf});
        expectPositionsWhoseCoversMeet(index, boxes.size(), queries, "origin " + std::to_string(origin) + " ");
    }
}

TEST(SegmentBoxIndex, QuantizedLeavesTakeTheTightestStepsOfTheirNodesCover)
{
    // Each quantized leaf holds the last step of its node's cover at or
    // below its rounded minimum and the first step at or above its rounded
    // maximum, and a search lists exactly the positions whose steps meet the
    // query. Covers with width, flat on one axis or both (segments on one
    // grid line, one point), and so narrow far from the origin that most
    // steps fall on the same value or the step width rounds to nothing.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far = 6.3e6;
    const double ulp = std::nextafter(far, inf) - far;
    struct Case {
        const char* name;
        double x;
        double y;
        double spanX;
        double spanY;
    };
    for (const Case c : {Case{"spread", 0.0, 0.0, 1000.0, 1000.0}, Case{"flat in x", 250.0, -40.0, 0.0, 900.0},
                         Case{"flat in both", -7.5, 3.25, 0.0, 0.0}, Case{"narrow far out", far, far, 1e-9, 40.0},
                         Case{"a few units of the last place", far, -far, 3 * ulp, 5 * ulp}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(41);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::vector<SegmentBoxIndex::Box> boxes;
        for (int i = 0; i < 700; ++i) {
            const double x0 = c.x + c.spanX * share(random);
            const double x1 = c.x + c.spanX * share(random);
            const double y0 = c.y + c.spanY * share(random);
            const double y1 = c.y + c.spanY * share(random);
            boxes.push_back(
                SegmentBoxIndex::Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
        SegmentBoxIndex rounded;
        packRoundedFrom(rounded, boxes);
        SegmentBoxIndex quantized;
        packRoundedFrom(quantized, boxes, true);
        ASSERT_TRUE(quantized.isQuantized());
        // Step k of [low, high] and the tightest steps, by trying them all.
        const auto bound = [](double low, double high, int k) {
            return k >= 255 ? high : low + static_cast<double>(k) * ((high - low) * (1.0 / 255.0));
        };
        const auto below = [&](double v, double low, double high) {
            int k = 255;
            while (k > 0 && bound(low, high, k) > v)
                --k;
            return bound(low, high, k);
        };
        const auto above = [&](double v, double low, double high) {
            int k = 0;
            while (k < 255 && bound(low, high, k) < v)
                ++k;
            return bound(low, high, k);
        };
        const std::size_t group = SegmentBoxIndex::kLeafGroup;
        for (std::size_t first = 0; first < boxes.size(); first += group) {
            const std::size_t last = std::min(boxes.size(), first + group);
            SegmentBoxIndex::Box node{inf, inf, -inf, -inf};
            for (std::size_t i = first; i < last; ++i) {
                const SegmentBoxIndex::RoundedBox& r = rounded.roundedBoxAt(i);
                node = SegmentBoxIndex::Box{std::min<double>(node.minX, r.minX), std::min<double>(node.minY, r.minY),
                                            std::max<double>(node.maxX, r.maxX), std::max<double>(node.maxY, r.maxY)};
            }
            for (std::size_t i = first; i < last; ++i) {
                ASSERT_EQ(quantized.idAt(i), rounded.idAt(i)) << i;
                const SegmentBoxIndex::RoundedBox& r = rounded.roundedBoxAt(i);
                const SegmentBoxIndex::Box cover = quantized.coverAt(i);
                EXPECT_EQ(cover.minX, below(r.minX, node.minX, node.maxX)) << i;
                EXPECT_EQ(cover.minY, below(r.minY, node.minY, node.maxY)) << i;
                EXPECT_EQ(cover.maxX, above(r.maxX, node.minX, node.maxX)) << i;
                EXPECT_EQ(cover.maxY, above(r.maxY, node.minY, node.maxY)) << i;
            }
        }
        std::vector<SegmentBoxIndex::Box> queries;
        for (std::size_t i = 0; i < boxes.size(); i += 23) {
            const SegmentBoxIndex::Box b = quantized.coverAt(i);
            queries.push_back(b);
            queries.push_back(SegmentBoxIndex::Box{b.maxX, b.maxY, b.maxX, b.maxY});
            queries.push_back(SegmentBoxIndex::Box{std::nextafter(b.maxX, inf), b.minY, inf, b.maxY});
            queries.push_back(SegmentBoxIndex::Box{-inf, std::nextafter(b.minY, -inf), b.maxX,
                                                   std::nextafter(b.minY, -inf)});
            queries.push_back(SegmentBoxIndex::Box{b.minX, nan, std::nextafter(b.minX, inf), b.maxY});
        }
        expectPositionsWhoseCoversMeet(quantized, boxes.size(), queries, "");
    }
}

TEST(KeySort, SortsInPlaceAsTheLibrarySorts)
{
    // Sizes around the plain sort's threshold and many buckets deep, keys
    // spread over all 64 bits, crowded in a few upper bits (like a curve
    // index over a small area) or repeated.
    struct Case {
        const char* name;
        std::size_t count;
        unsigned keptBits; // the random bits kept, from the top
        unsigned repeats;  // every key this many times
    };
    // A range dealt into fewer buckets than the largest pass takes: a few
    // hundred or thousand words, alone or as the buckets one pass leaves.
    for (const Case c : {Case{"tiny", 5, 64, 1}, Case{"at the threshold", 256, 64, 1}, Case{"spread", 100000, 64, 1},
                         Case{"few upper bits", 100000, 12, 1}, Case{"repeated", 60000, 40, 3},
                         Case{"low bits only", 50000, 0, 1}, Case{"a few hundred", 700, 64, 1},
                         Case{"a few thousand", 5000, 64, 2}, Case{"buckets of hundreds", 900000, 64, 1},
                         Case{"few bits in hundreds", 3000, 9, 1}}) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(c.count + c.keptBits);
        std::vector<std::uint64_t> keys;
        for (std::size_t i = 0; keys.size() < c.count; ++i) {
            std::uint64_t key = c.keptBits == 0 ? 0 : random() & (~std::uint64_t(0) << (64 - c.keptBits));
            key |= c.keptBits == 0 ? random() & 0xFFFF : 0;
            for (unsigned r = 0; r < c.repeats && keys.size() < c.count; ++r)
                keys.push_back(key);
        }
        std::vector<std::uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        // The same keys cut to their upper 40 bits, as words of a table
        // read and written one by one.
        struct Words {
            std::vector<std::uint64_t> values;
            std::uint64_t get(std::size_t i) const { return values[i]; }
            void set(std::size_t i, std::uint64_t value) { values[i] = value; }
        } words;
        for (std::uint64_t key : keys)
            words.values.push_back(key >> 24);
        std::vector<std::uint64_t> expectedWords = words.values;
        std::sort(expectedWords.begin(), expectedWords.end());
        Vel::Algorithm::sortKeysInPlace(keys.data(), keys.size());
        ASSERT_EQ(keys, expected);
        Vel::Algorithm::sortWordsInPlace(words, words.values.size(), 40);
        ASSERT_EQ(words.values, expectedWords);
    }
}

TEST(KeySort, SortsPointsAsTheLibrarySortsByXThenY)
{
    // Points of a lattice (few x values, many points to each), spread over
    // every magnitude and both signs, crossing a power of two (the
    // exponent changes within the range), of one x or one point only, and
    // sizes round the plain sort's threshold.
    struct P {
        double x;
        double y;
    };
    enum Kind { Lattice, Spread, AcrossPowerOfTwo, OneX, OnePoint, Tiny };
    struct Case {
        const char* name;
        Kind kind;
        std::size_t count;
    };
    for (const Case c : {Case{"empty", Lattice, 0}, Case{"one", Spread, 1}, Case{"below the threshold", Spread, 255},
                         Case{"at the threshold", Lattice, 256}, Case{"lattice", Lattice, 200000},
                         Case{"spread, both signs", Spread, 100000}, Case{"across a power of two", AcrossPowerOfTwo, 50000},
                         Case{"one x", OneX, 5000}, Case{"one point", OnePoint, 3000},
                         Case{"tiny and subnormal", Tiny, 20000}}) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(c.count + c.kind);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<P> points;
        // Every seventh point repeats an earlier one.
        for (std::size_t i = 0; points.size() < c.count; ++i) {
            if (i % 7 == 3) {
                points.push_back(points[random() % points.size()]);
                continue;
            }
            switch (c.kind) {
            case Lattice:
                points.push_back(P{500000.0 + 10.0 * double(random() % 300), 5200000.0 + 10.0 * double(random() % 300)});
                break;
            case Spread:
                points.push_back(P{std::ldexp(unit(random), int(random() % 200) - 100),
                                   std::ldexp(unit(random), int(random() % 200) - 100)});
                break;
            case AcrossPowerOfTwo:
                points.push_back(P{524288.0 + double(int(random() % 2001) - 1000) * 0.25, double(random() % 7)});
                break;
            case OneX:
                points.push_back(P{-3.5, unit(random)});
                break;
            case OnePoint:
                points.push_back(P{1.0, 2.0});
                break;
            case Tiny:
                // Adding 0.0 turns the -0.0 of an underflow into 0.0, as the
                // sort asks.
                points.push_back(P{std::ldexp(unit(random), -1070 + int(random() % 60)) + 0.0, unit(random)});
                break;
            }
        }
        std::vector<P> expected = points;
        std::sort(expected.begin(), expected.end(),
                  [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        Vel::Algorithm::sortPointsInPlace(points.data(), points.size());
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(std::memcmp(&points[i].x, &expected[i].x, sizeof(double)), 0) << i;
            ASSERT_EQ(std::memcmp(&points[i].y, &expected[i].y, sizeof(double)), 0) << i;
        }
    }
}
