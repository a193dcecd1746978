#include <Algorithm/index/PointCellCensus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

using Vel::Algorithm::PointCellCensus;

namespace {

struct CensusPoint {
    double x;
    double y;
};

// What a count promises about the points held: none in the window for 0;
// for 1, no point in the window but sole, which is held.
// A window over more cells than are counted may be declined (-1).
void expectCensusPromiseKept(const PointCellCensus& census, const std::map<std::uintptr_t, CensusPoint>& held,
                             const double min[2], const double max[2], bool mayDecline)
{
    std::uintptr_t sole = 0;
    const int count = census.count(min, max, sole);
    if (mayDecline && count == -1)
        return;
    ASSERT_GE(count, 0);
    std::vector<std::uintptr_t> inside;
    for (const auto& entry : held) {
        const CensusPoint& p = entry.second;
        if (min[0] <= p.x && p.x <= max[0] && min[1] <= p.y && p.y <= max[1])
            inside.push_back(entry.first);
    }
    if (count == 0) {
        EXPECT_TRUE(inside.empty()) << "window [" << min[0] << ", " << max[0] << "] x [" << min[1] << ", " << max[1]
                                    << "] holds " << inside.size() << " points";
    } else if (count == 1) {
        EXPECT_EQ(held.count(sole), 1u) << "sole " << sole << " is not held";
        EXPECT_LE(inside.size(), 1u);
        if (!inside.empty()) {
            EXPECT_EQ(inside.front(), sole);
        }
    } else {
        EXPECT_GE(held.size(), 2u);
    }
}

} // namespace

// Points on both sides of cell borders (negative coordinates too), entered
// and taken out in a random order: every window's count keeps its promise,
// and a window far from every point is seen empty, also once the table has
// grown several times.
TEST(PointCellCensus, CountsKeepTheirPromiseAcrossCellBordersAndGrowth)
{
    struct Case {
        double side;
        double origin;
        int steps;
        int cells; // per axis
    };
    // The last enters thousands of cells: the table grows past its first
    // size several times.
    const Case cases[] = {{0.16, 0.0, 200, 13}, {0.16, -0.8, 200, 13}, {1.0, 5.0e5, 300, 13}, {0.16, 0.0, 9000, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << ", origin " << c.origin << ", " << c.steps << " steps");
        PointCellCensus census;
        census.start(c.side);
        ASSERT_TRUE(census.active());
        std::mt19937 random(17);
        // Coordinates on a border, a hair either side of one, or mid-cell.
        const double offsets[] = {0.0, -1e-12, 1e-12, 0.5 * c.side, -0.5 * c.side};
        auto coordinate = [&]() {
            const int cell = static_cast<int>(random() % static_cast<unsigned>(c.cells)) - c.cells / 2;
            return c.origin + cell * c.side + offsets[random() % 5];
        };
        std::map<std::uintptr_t, CensusPoint> held;
        std::uintptr_t nextId = 0x1000;
        const double halves[] = {0.0, 0.01, 0.08, 0.3 * c.side, 2.0 * c.side};
        for (int step = 0; step < c.steps; ++step) {
            if (!held.empty() && random() % 3 == 0) {
                auto gone = held.begin();
                std::advance(gone, static_cast<long>(random() % held.size()));
                census.remove(gone->second.x, gone->second.y, gone->first);
                held.erase(gone);
            } else {
                const CensusPoint p{coordinate(), coordinate()};
                nextId += 16;
                census.add(p.x, p.y, nextId);
                held[nextId] = p;
            }
            ASSERT_TRUE(census.active());
            const double centre[2] = {coordinate(), coordinate()};
            for (double half : halves) {
                const double min[2] = {centre[0] - half, centre[1] - half};
                const double max[2] = {centre[0] + half, centre[1] + half};
                expectCensusPromiseKept(census, held, min, max, half > c.side);
            }
        }
        // Far from every point (a cell row of its own): nothing there.
        std::uintptr_t sole = 0;
        const double farMin[2] = {c.origin + (c.cells + 100.5) * c.side, c.origin};
        const double farMax[2] = {c.origin + (c.cells + 100.6) * c.side, c.origin};
        EXPECT_EQ(census.count(farMin, farMax, sole), 0);
    }
}

// The census says it cannot tell rather than guess: a window over too many
// cells, a census never started, and one stopped by a point it cannot
// number or by a removal of a point it does not hold.
TEST(PointCellCensus, CannotTellWhenItCannotCountExactly)
{
    std::uintptr_t sole = 0;
    const double min[2] = {0.0, 0.0};
    const double small[2] = {0.1, 0.1};
    const double wide[2] = {20.0, 0.1};

    PointCellCensus idle;
    EXPECT_EQ(idle.count(min, small, sole), -1);

    PointCellCensus census;
    census.start(1.0);
    census.add(0.05, 0.05, 0x40);
    EXPECT_EQ(census.count(min, small, sole), 1);
    EXPECT_EQ(sole, 0x40u);
    EXPECT_EQ(census.count(min, wide, sole), -1);

    census.add(std::numeric_limits<double>::quiet_NaN(), 0.0, 0x50);
    EXPECT_FALSE(census.active());
    EXPECT_EQ(census.count(min, small, sole), -1);

    census.start(1.0);
    census.add(0.05, 0.05, 0x40);
    census.remove(3.5, 3.5, 0x60);
    EXPECT_FALSE(census.active());

    for (double side : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
        census.start(side);
        EXPECT_FALSE(census.active()) << side;
    }
}

// A census of a large build's size: hundreds of thousands of cells, so that
// the table outgrows the ordinary heap and is moved from block to block as
// it grows. Every cell keeps its count and its sole point through the
// growth and through removals, and a census started again on the same
// object holds nothing of the old one.
TEST(PointCellCensus, LargeTablesKeepEveryCellThroughGrowthAndRestart)
{
    const int columns = 640;
    const int rows = 500; // 320,000 cells, some with a second point
    const double side = 0.16;
    auto centre = [&](int i, int j, double* min, double* max) {
        const double x = (i + 0.5) * side;
        const double y = -(j + 0.5) * side;
        min[0] = x - 0.01;
        min[1] = y - 0.01;
        max[0] = x + 0.01;
        max[1] = y + 0.01;
    };
    auto idOf = [&](int i, int j, int second) {
        return static_cast<std::uintptr_t>((static_cast<std::uintptr_t>(j) * columns + i) * 32 + 16 + second * 8);
    };
    // Held at the end: the points of the even columns.
    auto isHeld = [&](std::uintptr_t id) {
        if (id < 16 || (id - 16) % 8 != 0)
            return false;
        const std::uintptr_t cell = (id - 16) / 32;
        const std::uintptr_t second = (id - 16) % 32 / 8;
        const int i = static_cast<int>(cell % columns);
        const int j = static_cast<int>(cell / columns);
        return j < rows && i % 2 == 0 && (second == 0 || (second == 1 && (i + j) % 7 == 0));
    };
    PointCellCensus census;
    census.start(side);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            double min[2], max[2];
            centre(i, j, min, max);
            census.add(min[0] + 0.01, min[1] + 0.01, idOf(i, j, 0));
            if ((i + j) % 7 == 0)
                census.add(min[0], max[1], idOf(i, j, 1));
        }
    ASSERT_TRUE(census.active());
    // Every other column loses its points again (the second one first).
    for (int j = 0; j < rows; ++j)
        for (int i = 1; i < columns; i += 2) {
            double min[2], max[2];
            centre(i, j, min, max);
            if ((i + j) % 7 == 0)
                census.remove(min[0], max[1], idOf(i, j, 1));
            census.remove(min[0] + 0.01, min[1] + 0.01, idOf(i, j, 0));
        }
    ASSERT_TRUE(census.active());
    int wrong = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            double min[2], max[2];
            centre(i, j, min, max);
            std::uintptr_t sole = 0;
            const int count = census.count(min, max, sole);
            const int expected = i % 2 == 1 ? 0 : ((i + j) % 7 == 0 ? 2 : 1);
            // Two cells that share a key share a count: a count may be
            // larger, and a count of 1 may name the other cell's point, but
            // never one that is not held, and never another one when this
            // cell holds a point.
            bool kept = count >= expected && count <= 2;
            if (count == 1)
                kept = kept && (expected == 1 ? sole == idOf(i, j, 0) : isHeld(sole));
            if (!kept)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    census.start(side);
    ASSERT_TRUE(census.active());
    std::uintptr_t sole = 0;
    double min[2], max[2];
    centre(0, 0, min, max);
    EXPECT_EQ(census.count(min, max, sole), 0);
    census.add(min[0] + 0.01, min[1] + 0.01, 0x40);
    EXPECT_EQ(census.count(min, max, sole), 1);
    EXPECT_EQ(sole, 0x40u);
    census.stop();
    EXPECT_EQ(census.count(min, max, sole), -1);
}
