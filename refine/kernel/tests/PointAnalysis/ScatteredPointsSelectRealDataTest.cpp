// The Liechtenstein building centroids (priority by building class) and
// the road vertices (priority after every building) thinned by each style
// of the scattered selection and by the grid selector.

#include <RefineKernel/PointAnalysis/PointsGridSelector.h>
#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>

#include "PointAnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ScatteredPointsRealDataTesting {
namespace {

#ifdef VEL_TEST_HAVE_SHAPELIB

using Geometries::Point;

// Buildings on layer 0 (priority 1 to 4), road vertices on layer 1
// (priority 5); ids are positions in the list.
std::vector<ScatteredPoint> townPoints()
{
    std::vector<ScatteredPoint> points;
    // The size is read before the point is appended, so each id equals its point's index; the road
    // vertices below carry on the same numbering.
    for (const PointLable& lable : PointAnalysisTest::buildingLables(1.0, 1.0, 0.0))
        points.emplace_back(lable.x, lable.y, lable.prior + 1.0, static_cast<std::int32_t>(points.size()), 0);
    if (points.empty())
        return points;
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    // Without roads the buildings are dropped too, so callers need to test only for an empty list.
    if (!roads.isOpen())
        return std::vector<ScatteredPoint>();
    for (const KernelTest::OwnedGeometry& g : roads.lines()) {
        const auto* line = static_cast<const Geometries::LineString*>(g.get());
        // A vertex shared by two road lines goes in once for each line, at the same place but with
        // different ids.
        for (const Point& p : line->getPoints())
            points.emplace_back(p.getX(), p.getY(), 5.0, static_cast<std::int32_t>(points.size()), 1);
    }
    return points;
}

// The points within the square of the side around the centre of the
// 500 m cell holding the most buildings.
std::vector<ScatteredPoint> townWindow(const std::vector<ScatteredPoint>& points, double side)
{
    const double cellSide = 500.0;
    std::map<std::pair<long long, long long>, std::size_t> counts;
    // Only buildings are counted, though the window returned later holds road vertices as well.
    // floor keeps the cells equally wide across zero, where a plain cast would merge the two next
    // to it.
    for (const ScatteredPoint& p : points)
        if (p.layer == 0)
            ++counts[std::make_pair(static_cast<long long>(std::floor(p.x / cellSide)),
                                    static_cast<long long>(std::floor(p.y / cellSide)))];
    std::pair<long long, long long> densest(0, 0);
    std::size_t most = 0;
    for (const auto& entry : counts)
        if (entry.second > most) {
            most = entry.second;
            densest = entry.first;
        }
    // The half step leads from the cell's corner to its centre: x = 1234 falls in cell 2, whose
    // centre is 2.5 * 500 = 1250.
    const double cx = (static_cast<double>(densest.first) + 0.5) * cellSide;
    const double cy = (static_cast<double>(densest.second) + 0.5) * cellSide;
    std::vector<ScatteredPoint> window;
    // Points on the border count as inside. They keep their ids from the whole town, so in a
    // window an id is no longer an index.
    for (const ScatteredPoint& p : points)
        if (std::fabs(p.x - cx) <= side / 2 && std::fabs(p.y - cy) <= side / 2)
            window.push_back(p);
    return window;
}

// The selected points as (id, prior, x, y), in the selection's order.
struct ChosenPoint {
    std::int32_t id;
    double prior;
    double x;
    double y;
    // Exact equality of doubles is intended: selection passes coordinates and priorities through
    // unchanged, and a repeated run has to agree in each value.
    bool operator==(const ChosenPoint& o) const { return id == o.id && prior == o.prior && x == o.x && y == o.y; }
};

std::vector<ChosenPoint> runStyle(const std::vector<ScatteredPoint>& points, ScatteredPointsSelectStyle style,
                                  double rate)
{
    // A new selector for each call, so that no state of an earlier run can make two runs agree or
    // differ.
    ScatteredPointsSelect select;
    for (const ScatteredPoint& p : points)
        select.addPoint(Point(p.x, p.y), p.prior, p.id, p.layer);
    select.setSelectStyle(style);
    select.setSelectRate(rate);
    select.process();
    std::vector<ChosenPoint> chosen;
    for (std::uint64_t i = 0; i < select.getSelectCount(); ++i) {
        const ScatteredPoint* p = select.getSelectPoint(i);
        // The values are copied out because the pointer refers to a point of the local selector,
        // which is gone after the return.
        chosen.push_back(ChosenPoint{p->id, p->prior, p->x, p->y});
    }
    return chosen;
}

TEST(ScatteredPointsSelectRealDataTest, EveryStyleASubsetAndRepeatable)
{
    const std::vector<ScatteredPoint> town = townPoints();
    if (town.empty())
        GTEST_SKIP() << "no Liechtenstein buildings or roads";
    const std::vector<ScatteredPoint> window = townWindow(town, 1000.0);
    const std::vector<ScatteredPoint> small = townWindow(town, 300.0);
    // These minimum sizes keep the later checks from passing on a nearly empty window.
    ASSERT_GT(window.size(), 500u);
    ASSERT_GT(small.size(), 40u);
    struct StyleCase {
        const char* name;
        ScatteredPointsSelectStyle style;
        // Its scale depends on the style. For the spatial rate it is divided by the priority to
        // give a distance, which is why 60 stands beside values such as 0.2.
        double rate;
        const std::vector<ScatteredPoint>* points;
    };
    const StyleCase cases[] = {
        {"spatial rate", ScatteredPointsSelectStyle_SpatialRate, 60.0, &window},
        {"distribution coefficient", ScatteredPointsSelectStyle_DistributionCoefficient, 15.0, &window},
        {"gravity", ScatteredPointsSelectStyle_Gravity, 0.2, &window},
        {"circle growth", ScatteredPointsSelectStyle_CircleGrow, 0.3, &small},
        {"convex hull", ScatteredPointsSelectStyle_ConvexHull, 0.3, &window},
    };
    for (const StyleCase& c : cases) {
        const std::vector<ScatteredPoint>& input = *c.points;
        const std::vector<ChosenPoint> chosen = runStyle(input, c.style, c.rate);
        EXPECT_FALSE(chosen.empty()) << c.name;
        EXPECT_LT(chosen.size(), input.size()) << c.name;
        std::set<std::int32_t> seen;
        for (const ChosenPoint& p : chosen) {
            // The search goes by id because a window's ids are not positions in it.
            const auto at = std::find_if(input.begin(), input.end(),
                                         [&p](const ScatteredPoint& q) { return q.id == p.id; });
            ASSERT_NE(input.end(), at) << c.name;
            EXPECT_TRUE(at->x == p.x && at->y == p.y && at->prior == p.prior) << c.name << " id " << p.id;
            // insert reports false for an id already present, so a point selected twice fails
            // here.
            EXPECT_TRUE(seen.insert(p.id).second) << c.name << " id " << p.id;
        }
        // The comparison includes the order, so the second run must select the same points in the
        // same sequence.
        EXPECT_TRUE(runStyle(input, c.style, c.rate) == chosen) << c.name;

        if (c.style != ScatteredPointsSelectStyle_SpatialRate)
            continue;
        // In sorted order each selected point keeps rate / its prior from
        // every point selected before it.
        for (std::size_t b = 1; b < chosen.size(); ++b) {
            // The later point's priority sets the spacing: a road vertex with priority 5 needs 60
            // / 5 = 12, a building with priority 1 needs the full 60.
            const double rho = c.rate / chosen[b].prior;
            for (std::size_t a = 0; a < b; ++a) {
                const double dx = chosen[a].x - chosen[b].x;
                const double dy = chosen[a].y - chosen[b].y;
                // Squares are compared, which saves the root. The assertion stops at the first bad
                // pair, as the loop visits every pair.
                ASSERT_GE(dx * dx + dy * dy, rho * rho) << "ids " << chosen[a].id << " and " << chosen[b].id;
            }
        }
    }
}

TEST(ScatteredPointsSelectRealDataTest, GridKeepsItsCountPerCell)
{
    const std::vector<ScatteredPoint> town = townPoints();
    if (town.empty())
        GTEST_SKIP() << "no Liechtenstein buildings or roads";
    const int columns = 10;
    const int rows = 10;
    const int perCell = 20;
    PointsGridSelector* selector = PointsGridSelector::create();
    for (const ScatteredPoint& p : town) {
        // The call takes a pointer to a modifiable point while the town is const. With false the
        // selector makes its own copy, so this one may end with the iteration.
        ScatteredPoint copy(p);
        selector->addScatteredPoint(&copy, false);
    }
    selector->setGridWidthNum(columns);
    selector->setGridHeightNum(rows);
    selector->setGridSelNum(perCell);
    selector->setMinDistance(5.0);
    ASSERT_TRUE(selector->select());

    double minX = town[0].x, maxX = town[0].x, minY = town[0].y, maxY = town[0].y;
    for (const ScatteredPoint& p : town) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rebuilds the selector's grid from the extent of the points. A point on the far edge would
    // get index 10, one past the last column, so it is clamped to 9. Cells are numbered column by
    // column: column 2, row 3 is 2 * 10 + 3 = 23.
    const auto cellOf = [&](const ScatteredPoint& p) {
        const int i = std::min(columns - 1, static_cast<int>((p.x - minX) / ((maxX - minX) / columns)));
        const int j = std::min(rows - 1, static_cast<int>((p.y - minY) / ((maxY - minY) / rows)));
        return i * rows + j;
    };
    std::vector<std::size_t> inCell(columns * rows, 0);
    std::vector<std::size_t> keptInCell(columns * rows, 0);
    for (const ScatteredPoint& p : town)
        ++inCell[cellOf(p)];
    // The results are positions in the order of adding, which is the town's order, so they can
    // index the town directly.
    const Algorithm::AlgorithmVectorT<unsigned long long> kept = selector->getSelectedResult();
    ASSERT_FALSE(kept.empty());
    for (const unsigned long long index : kept) {
        // Checked before the index is used to read from the town.
        ASSERT_LT(index, town.size());
        ++keptInCell[cellOf(town[index])];
    }
    for (int c = 0; c < columns * rows; ++c) {
        // A cell may exceed 20 only if it was kept whole; once a single point of it is dropped,
        // the limit holds.
        EXPECT_TRUE(keptInCell[c] <= static_cast<std::size_t>(perCell) || keptInCell[c] == inCell[c]) << "cell " << c;
    }
    EXPECT_LT(kept.size(), town.size());
    PointsGridSelector::destroy(selector);
}

#else

// Both tests keep their names in a build without shapelib and show up as skipped.
TEST(ScatteredPointsSelectRealDataTest, EveryStyleASubsetAndRepeatable)
{
    GTEST_SKIP() << "built without shapelib";
}

TEST(ScatteredPointsSelectRealDataTest, GridKeepsItsCountPerCell)
{
    GTEST_SKIP() << "built without shapelib";
}

#endif

} // namespace
} // namespace ScatteredPointsRealDataTesting
} // namespace RefineKernel
} // namespace Vel
