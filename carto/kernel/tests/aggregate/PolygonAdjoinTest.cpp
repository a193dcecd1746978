// Adjoining: the bridge of short gap triangles split along the gap's
// skeleton line, each side given to its polygon.

#include <CartoKernel/aggregate/PolygonAdjoin.h>

#include <Geometries/Envelope.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonAdjoin;
using RepairTest::wkt;

// Two 4 x 4 squares of area 16 with a gap of width 1 between them. The strip fills that gap
// exactly, so its area is 4 and an even split adds 2 to each square.
const char* kLeft = "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))";
const char* kRight = "POLYGON ((5 0, 9 0, 9 4, 5 4, 5 0))";
const char* kStrip = "POLYGON ((4 0, 5 0, 5 4, 4 4, 4 0))";

// Checks each polygon for validity on the way. Rounding to six decimals and sorting let the
// callers compare with exact literals, whatever order the results come in.
std::vector<double> areas(const PolygonAdjoin::GeometryList& list)
{
    std::vector<double> result;
    for (const Geometries::Geometry* geometry : list) {
        EXPECT_TRUE(RepairTest::isValid(geometry));
        result.push_back(std::round(RepairTest::area(geometry) * 1e6) / 1e6);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Each parsed geometry is a temporary that dies at the end of its statement, so the tests rely on
// the adjoiner not needing the caller's object afterwards.
void addAll(PolygonAdjoin& adjoin, const std::vector<const char*>& polygons)
{
    for (const char* polygon : polygons)
        adjoin.addGeometry(wkt(polygon).get());
}

TEST(PolygonAdjoinTest, GapTrianglesWithinTheLimitBecomeTheSharedBoundary)
{
    struct Case {
        const char* name;
        double threshold;
        double factor;
        bool bridge;
        std::vector<double> areas;
    };
    // The limit is threshold times factor, or the threshold alone when the factor is 0. Triangles
    // across the gap have edges of at least 1, so 0.5 * 4 = 2 accepts them and 0.5 * 1 = 0.5 does
    // not. With the gap accepted each square grows to 16 + 4 / 2 = 18.
    const Case cases[] = {
        {"limit 2 keeps the gap", 0.5, 4, true, {18, 18}},
        {"limit 0.5 keeps nothing", 0.5, 1, false, {16, 16}},
        {"factor 0 uses the threshold", 0.5, 0, false, {16, 16}},
        {"factor 0 with a wide threshold", 1.5, 0, true, {18, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonAdjoin adjoin;
        adjoin.setRegionThreshold(c.threshold);
        addAll(adjoin, {kLeft, kRight});
        adjoin.adjoinTopologize(c.factor);
        EXPECT_EQ(adjoin.getBridgePolygon() != nullptr, c.bridge);
        EXPECT_EQ(adjoin.getSkeletonLine() != nullptr, c.bridge);
        EXPECT_EQ(areas(adjoin.getAdjoinPolygons()), c.areas);
        if (c.bridge) {
            EXPECT_NEAR(RepairTest::area(adjoin.getBridgePolygon()), 4, 1e-6);
            // The two results meet along the skeleton line of the gap, which
            // runs from one end of the gap to the other inside it.
            RepairTest::GeometryPtr common(GeosBridge::GeometryAlgo::intersection(
                adjoin.getAdjoinPolygons()[0], adjoin.getAdjoinPolygons()[1]));
            // Stops here on a null intersection, which the lines below would dereference.
            ASSERT_TRUE(common);
            // No common area means that the two results touch without overlapping.
            EXPECT_NEAR(RepairTest::area(common.get()), 0, 1e-9);
            const Geometries::Envelope box = common->getEnvelope();
            EXPECT_GE(box.getMinX(), 4 - 1e-9);
            EXPECT_LE(box.getMaxX(), 5 + 1e-9);
            EXPECT_NEAR(box.getMinY(), 0, 1e-9);
            EXPECT_NEAR(box.getMaxY(), 4, 1e-9);
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(adjoin.getSkeletonLine(), common.get()));
        }
    }
}

// The second bridge set must replace the first, which lies inside the left square and would leave
// the gap open.
TEST(PolygonAdjoinTest, AGivenBridgeIsUsedWithoutTriangulating)
{
    PolygonAdjoin adjoin;
    adjoin.setRegionThreshold(0.5);
    addAll(adjoin, {kLeft, kRight});
    adjoin.setBridgePolygon(wkt("POLYGON ((1 1, 2 1, 2 2, 1 2, 1 1))").get());
    adjoin.setBridgePolygon(wkt(kStrip).get());
    EXPECT_TRUE(RepairTest::sameShape(adjoin.cacBridgeGeometry(4), wkt(kStrip).get()));
    adjoin.adjoinTopologize(4);
    EXPECT_FALSE(adjoin.isTriangulated());
    EXPECT_TRUE(RepairTest::sameShape(adjoin.getBridgePolygon(), wkt(kStrip).get()));
    // A bridge given from outside brings no skeleton line with it, so nothing divides it between
    // the squares: 16 + 16 + 4 = 36 in one polygon.
    EXPECT_EQ(adjoin.getSkeletonLine(), nullptr);
    // Without a skeleton arc the squares and the bridge dissolve into one.
    EXPECT_EQ(areas(adjoin.getAdjoinPolygons()), std::vector<double>{36});
}

TEST(PolygonAdjoinTest, OverlapsDissolveUnlessASkeletonArcSeparates)
{
    const char* overlapping = "POLYGON ((2 0, 6 0, 6 4, 2 4, 2 0))";
    struct Case {
        const char* name;
        const char* skeleton;
        std::vector<double> areas;
    };
    // The squares overlap for x from 2 to 4, and their union is 6 x 4 = 24. The line at x = 3 runs
    // past the union at both ends, so it cuts it right through into two halves of 3 x 4 = 12.
    const Case cases[] = {
        {"no skeleton", nullptr, {24}},
        {"skeleton across the overlap", "LINESTRING (3 -1, 3 5)", {12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonAdjoin adjoin;
        addAll(adjoin, {kLeft, overlapping});
        if (c.skeleton != nullptr)
            adjoin.setSkeletonLine(wkt(c.skeleton).get());
        adjoin.adjoinTopologize(1);
        EXPECT_EQ(areas(adjoin.getAdjoinPolygons()), c.areas);
        // The source list still counts both inputs after they have dissolved into one result; only
        // the reset empties it.
        EXPECT_EQ(adjoin.getOriginPolygons().size(), 2u);
        adjoin.reset();
        EXPECT_TRUE(adjoin.getOriginPolygons().empty());
        EXPECT_TRUE(adjoin.getAdjoinPolygons().empty());
    }
}

} // namespace
