// Polygon aggregation: groups of polygons linked by short gap triangles.

#include <CartoKernel/aggregate/PolygonAggregate.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonAggregate;
using RepairTest::wkt;

// Plain nested vectors, so that results compare directly with brace lists. Both the order of the
// groups and the order inside each group count.
typedef std::vector<std::vector<std::uint64_t>> Groups;

// The ring repeats its first corner at the end, as WKT requires of a closed ring. std::to_string
// writes six decimals, enough for the corners used here.
std::string unitSquare(double x, double y)
{
    const std::string x0 = std::to_string(x);
    const std::string x1 = std::to_string(x + 1);
    const std::string y0 = std::to_string(y);
    const std::string y1 = std::to_string(y + 1);
    return "POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 +
           ", " + x0 + " " + y0 + "))";
}

// Copies the index lists into the plain type, so the groups returned do not depend on the
// aggregator's lifetime.
Groups result(const PolygonAggregate& aggregate)
{
    PolygonAggregate::IndexLists lists;
    aggregate.getAggregateResult(lists);
    Groups groups;
    for (const auto& list : lists)
        groups.emplace_back(list.begin(), list.end());
    return groups;
}

// A square's position in the corner list is the index expected in the groups.
Groups aggregateSquares(const std::vector<std::pair<double, double>>& corners, double threshold, double factor)
{
    PolygonAggregate aggregate;
    aggregate.setRegionThreshold(threshold);
    for (const auto& corner : corners)
        aggregate.addGeometry(wkt(unitSquare(corner.first, corner.second)).get());
    aggregate.aggregatePolygons(factor);
    return result(aggregate);
}

TEST(PolygonAggregateTest, LengthLimitDecidesWhichGapsLink)
{
    // Unit squares 0.4 apart: the gap triangles have mean edges of about
    // 0.4 to 0.5 (the boundaries are densified at 0.2).
    const std::vector<std::pair<double, double>> row = {{0, 0}, {1.4, 0}, {2.8, 0}};
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        double threshold;
        double factor;
        Groups groups;
    };
    // With a gap of 0.4, the limit 0.2 * 3 = 0.6 links neighbours and 0.2 * 1 = 0.2 does not;
    // factor 0 leaves 0.2 or 0.6 from the threshold itself. In the case with a square at x = 20,
    // squares 0 and 2 are the close pair, and their group comes before {1} because 0 is its
    // smallest member.
    const Case cases[] = {
        {"limit 0.6 links the row", row, 0.2, 3, {{0, 1, 2}}},
        {"limit 0.2 links nothing", row, 0.2, 1, {{0}, {1}, {2}}},
        {"factor 0 falls back to the threshold", row, 0.2, 0, {{0}, {1}, {2}}},
        {"factor 0 with a wide threshold links", row, 0.6, 0, {{0, 1, 2}}},
        {"groups by smallest member", {{0, 0}, {20, 0}, {1.4, 0}}, 0.2, 3, {{0, 2}, {1}}},
        {"a lone polygon", {{0, 0}}, 0.2, 3, {{0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aggregateSquares(c.corners, c.threshold, c.factor), c.groups);
    }
}

TEST(PolygonAggregateTest, GroupsOutliveResetUntilTheNextRun)
{
    PolygonAggregate aggregate;
    aggregate.setRegionThreshold(0.2);
    for (double x : {0.0, 1.4})
        aggregate.addGeometry(wkt(unitSquare(x, 0)).get());
    // The null must appear in no group: the runs below expect just the indices 0 and 1.
    aggregate.addGeometry(nullptr);
    aggregate.aggregatePolygons(1);
    EXPECT_EQ(result(aggregate), (Groups{{0}, {1}}));
    // A second run on the same polygons starts from a fresh triangulation.
    aggregate.aggregatePolygons(3);
    EXPECT_EQ(result(aggregate), (Groups{{0, 1}}));
    // Reset drops the sources but not the last groups, which stay readable until another run
    // replaces them.
    aggregate.reset();
    EXPECT_EQ(result(aggregate), (Groups{{0, 1}}));

    // The next run works on the polygons added after the reset.
    for (double x : {0.0, 5.0})
        aggregate.addGeometry(wkt(unitSquare(x, 0)).get());
    aggregate.aggregatePolygons(3);
    // Indices start again at 0 after the reset. The new squares are 4 apart, far over the limit of
    // 0.6, so they stay single; a source left from before would show up as an extra index.
    EXPECT_EQ(result(aggregate), (Groups{{0}, {1}}));
}

} // namespace
