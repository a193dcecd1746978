#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Point;

struct ScatteredInput {
    double x;
    double y;
    double prior;
};

// Each point's id is its position in the list.
std::unique_ptr<ScatteredPointsSelect> scatteredMake(const std::vector<ScatteredInput>& points,
                                                     ScatteredPointsSelectStyle style, double rate)
{
    std::unique_ptr<ScatteredPointsSelect> select(new ScatteredPointsSelect());
    for (std::size_t i = 0; i < points.size(); ++i)
        select->addPoint(Point(points[i].x, points[i].y), points[i].prior, static_cast<int>(i), 0);
    select->setSelectStyle(style);
    select->setSelectRate(rate);
    return select;
}

// The ids of the selected points, in the order getSelectPoint gives them.
std::vector<int> scatteredIds(const ScatteredPointsSelect& select)
{
    std::vector<int> ids;
    for (std::uint64_t i = 0; i < select.getSelectCount(); ++i)
        ids.push_back(select.getSelectPoint(i)->id);
    EXPECT_EQ(nullptr, select.getSelectPoint(select.getSelectCount()));
    return ids;
}

// Ten points at distinct positions, priorities 1 to 3.
std::vector<ScatteredInput> scatteredTen()
{
    std::vector<ScatteredInput> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({static_cast<double>(i * 7 % 10), static_cast<double>(i * i % 7), 1.0 + i % 3});
    return points;
}

struct ScatteredCase {
    const char* name;
    std::vector<ScatteredInput> points;
    ScatteredPointsSelectStyle style;
    double rate;
    // The ids selected, in sorted order.
    std::vector<int> ids;
};

TEST(ScatteredPointsSelectTest, PriorityStyles)
{
    const ScatteredCase cases[] = {
        // Added with priority 2 first: the sort puts priority 1 first, and
        // the second point's radius 10 / 2 = 5 reaches it.
        {"spatial rate, radius 5 reaches", {{4, 0, 2}, {0, 0, 1}}, ScatteredPointsSelectStyle_SpatialRate, 10, {1}},
        {"spatial rate, radius 2.5 does not", {{4, 0, 4}, {0, 0, 1}}, ScatteredPointsSelectStyle_SpatialRate, 10,
         {1, 0}},
        {"spatial rate skips priority 0",
         {{0, 0, 0}, {50, 0, 1}, {100, 0, 0}},
         ScatteredPointsSelectStyle_SpatialRate,
         10,
         {1}},
        {"distribution coefficient in a row", {{0, 0, 1}, {5, 0, 2}, {10, 0, 3}},
         ScatteredPointsSelectStyle_DistributionCoefficient, 10, {0, 2}},
        // The isolated point's nearest neighbour lies farther than the
        // rate; coincident points reject the later one.
        {"distribution coefficient, coincident and isolated",
         {{0, 0, 1}, {0, 0, 2}, {100, 0, 3}},
         ScatteredPointsSelectStyle_DistributionCoefficient,
         10,
         {0, 2}},
        {"gravity keeps the first in priority order", {{1, 0, 3}, {0, 0, 1}, {2, 0, 2}},
         ScatteredPointsSelectStyle_Gravity, 0, {1}},
        // 1 / 100 < 1 selects the far point; the near one feels 1 / 1.
        {"gravity, far and near", {{0, 0, 1}, {100, 0, 1}, {1, 0, 1}}, ScatteredPointsSelectStyle_Gravity, 1,
         {0, 1}},
        {"style 0 selects nothing", {{0, 0, 1}, {50, 0, 1}}, ScatteredPointsSelectStyle_None, 10, {}},
        {"style 1 selects nothing", {{0, 0, 1}, {50, 0, 1}}, ScatteredPointsSelectStyle_Rand, 10, {}},
        {"style 7 selects nothing", {{0, 0, 1}, {50, 0, 1}}, ScatteredPointsSelectStyle_BufferCollison, 10, {}},
    };
    for (const ScatteredCase& c : cases) {
        std::unique_ptr<ScatteredPointsSelect> select = scatteredMake(c.points, c.style, c.rate);
        select->process();
        EXPECT_EQ(c.ids, scatteredIds(*select)) << c.name;
    }
}

// Circle growth removes points until more than n (1 - rate) are gone, and
// ends when no two remaining points lie apart.
TEST(ScatteredPointsSelectTest, CircleGrowthCountsAndEnds)
{
    struct GrowCase {
        const char* name;
        std::vector<ScatteredInput> points;
        double rate;
        std::size_t selected;
    };
    std::vector<ScatteredInput> coincident(4, ScatteredInput{1, 1, 2});
    const std::vector<ScatteredInput> ten = scatteredTen();
    const std::vector<ScatteredInput> five(ten.begin(), ten.begin() + 5);
    const GrowCase cases[] = {
        {"rate 0.5 over 10 removes 6", scatteredTen(), 0.5, 4},
        {"rate 1 / n ends with one left", five, 0.2, 1},
        {"rate 0 ends with one left", five, 0.0, 1},
        {"coincident points: nothing to grow", coincident, 0.5, 4},
        {"two apart and two on them", {{0, 0, 1}, {0, 0, 1}, {5, 0, 1}, {5, 0, 1}}, 0.0, 2},
        {"a single point", {{3, 3, 1}}, 0.5, 1},
    };
    for (const GrowCase& c : cases) {
        std::unique_ptr<ScatteredPointsSelect> select = scatteredMake(c.points, ScatteredPointsSelectStyle_CircleGrow,
                                                                      c.rate);
        select->process();
        EXPECT_EQ(c.selected, select->getSelectCount()) << c.name;
    }
}

// Points come back in the sorted order (prior, then layer), and a second
// run without reset adds to the first; reset empties both.
TEST(ScatteredPointsSelectTest, SortedOrderAndRepeatedRuns)
{
    ScatteredPointsSelect select;
    select.addPoint(Point(0, 0), 3, 10, 0);
    select.addPoint(Point(100, 0), 1, 11, 2);
    select.addPoint(Point(200, 0), 1, 12, 1);
    select.addPoint(Point(300, 0), 2, 13, 0);
    select.setSelectStyle(ScatteredPointsSelectStyle_SpatialRate);
    select.setSelectRate(10);
    select.process();
    EXPECT_EQ((std::vector<int>{12, 11, 13, 10}), scatteredIds(select));

    // Gravity at rate 0 selects only the first point, selected already:
    // the selection stays as it was.
    select.setSelectStyle(ScatteredPointsSelectStyle_Gravity);
    select.setSelectRate(0);
    select.process();
    EXPECT_EQ(4u, select.getSelectCount());

    select.reset();
    EXPECT_EQ(0u, select.getSelectCount());
    EXPECT_EQ(nullptr, select.getSelectPoint(0));
    select.addPoint(Point(0, 0), 1, 20, 0);
    select.addPoint(Point(1, 0), 1, 21, 0);
    select.process();
    // The style and rate stayed: gravity at rate 0 keeps the first.
    EXPECT_EQ((std::vector<int>{20}), scatteredIds(select));
    select.setSelectStyle(ScatteredPointsSelectStyle_SpatialRate);
    select.setSelectRate(0.5);
    select.process();
    EXPECT_EQ((std::vector<int>{20, 21}), scatteredIds(select));
}

std::vector<ScatteredInput> scatteredSquare(double low, double high)
{
    return {{low, low, 1}, {high, low, 1}, {high, high, 1}, {low, high, 1}};
}

std::vector<ScatteredInput> scatteredJoin(std::vector<ScatteredInput> a, const std::vector<ScatteredInput>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ScatteredPointsSelectTest, ConvexHullLayers)
{
    const std::vector<ScatteredInput> nested = scatteredJoin(scatteredSquare(0, 10), scatteredSquare(3, 7));
    const std::vector<ScatteredInput> three =
        scatteredJoin(scatteredJoin(scatteredSquare(0, 20), scatteredSquare(5, 15)), scatteredSquare(8, 12));
    struct HullCase {
        const char* name;
        std::vector<ScatteredInput> points;
        double rate;
        // Ids that must and must not be selected; the count selected.
        std::vector<int> in;
        std::vector<int> out;
        std::size_t count;
    };
    const HullCase cases[] = {
        {"two points", {{0, 0, 1}, {5, 5, 1}}, 0.5, {0, 1}, {}, 2},
        {"one layer", scatteredSquare(0, 10), 0.5, {0, 1, 2, 3}, {}, 4},
        {"rate 1 selects all", nested, 1.0, {0, 1, 2, 3, 4, 5, 6, 7}, {}, 8},
        {"rate above 1 selects all", nested, 1.5, {0, 1, 2, 3, 4, 5, 6, 7}, {}, 8},
        // One merged layer of eight (inner and outer corners taking turns),
        // quota 4: the outer corners lie farther than the mean spacing from
        // their successors. Unmerged, each square would keep its first two
        // (ids 0, 1, 4, 5).
        {"two nested squares merge", nested, 0.5, {0, 1, 2, 3}, {4, 5, 6, 7}, 4},
        // The centre is left over after peeling and never selected.
        {"the leftover centre", scatteredJoin(nested, {{5, 5, 1}}), 0.5, {0, 1, 2, 3}, {8}, 4},
        // Peeling stops at the three points on one line (ids 8 to 10): they
        // form no layer.
        {"collinear points end the peeling",
         scatteredJoin(nested, {{4, 5, 1}, {5, 5, 1}, {6, 5, 1}}),
         0.5,
         {0, 1, 2, 3},
         {8, 9, 10},
         4},
        {"all on one line: no layer", {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}}, 0.5, {0, 1, 2, 3}, {}, 4},
        // A duplicate of the outer corner (id 8) vanishes with its layer;
        // only the first input point there can be selected.
        {"a duplicate corner", scatteredJoin(nested, {{0, 0, 1}}), 0.5, {0, 1, 2, 3}, {8}, 4},
        // L = 3, target int(3 - 1.2) = 1: the outer two merge (8 points),
        // the inner square is carried over; N = 4 gives quotas 2 and 1.
        {"three layers, one merge", three, 0.4, {0, 1, 8}, {}, 3},
    };
    for (const HullCase& c : cases) {
        std::unique_ptr<ScatteredPointsSelect> select =
            scatteredMake(c.points, ScatteredPointsSelectStyle_ConvexHull, c.rate);
        select->process();
        const std::vector<int> ids = scatteredIds(*select);
        EXPECT_EQ(c.count, ids.size()) << c.name;
        for (const int id : c.in)
            EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << c.name << " id " << id;
        for (const int id : c.out)
            EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), id)) << c.name << " id " << id;
        // The hull style keeps the input order: the ids are the indices.
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_LT(ids[i - 1], ids[i]) << c.name;

    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
