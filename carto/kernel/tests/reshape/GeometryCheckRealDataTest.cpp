// Vertex statistics on real data: the sharp vertices of the Liechtenstein
// roads.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/reshape/GeometryCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryCheck;
using Geometries::LineString;

// The vertex walk's answer is checked against a second calculation: the angle at each reported
// index is worked out again from its two neighbours and must lie under the same limit.
TEST(GeometryCheckRealData, RoadVerticesSharperThanTwentyDegrees)
{
    const std::string path = KernelTest::sharedDataFolder("liechtenstein") + "/roads";
    // Just the .shp file is looked for, while the reader takes the path without an extension.
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no Liechtenstein roads";
    KernelTest::ShapeLayerReader layer(path);
    const std::vector<KernelTest::OwnedGeometry> roads = layer.lines();
    ASSERT_GT(roads.size(), 2000u);

    const double limit = 20 * M_PI / 180;
    std::size_t flagged = 0;
    double smallest = M_PI;
    for (const KernelTest::OwnedGeometry& road : roads) {
        GeometryCheck::LineList lines;
        GeometryCheck::IndexLists lists;
        // Passing false asks for angles below the limit; lines receives pointers into the road, so
        // the road must outlive them.
        GeometryCheck::statisticsGeometryVertex(road.get(), limit, false, lines, lists);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lists.size(), 1u);
        const LineString* line = lines[0];
        const std::uint64_t n = line->getPointsCount();
        for (unsigned long long i : lists[0]) {
            ASSERT_LT(i, n);
            // Index 0 is reported for a closed line, whose last point repeats the first. The
            // neighbour before it is therefore n - 2: with 5 points, vertex 0 lies between 3 and
            // 1. Using n - 1 would give an edge of zero length.
            const std::uint64_t before = i == 0 ? n - 2 : i - 1;
            const std::uint64_t after = i == 0 ? 1 : i + 1;
            const double angle =
                Algorithm::GeometryAlgorithm::cacAngle(line->getPoint(i), line->getPoint(before), line->getPoint(after),
                                                       Algorithm::GeometryAlgorithm::GeoALG_ZERO);
            EXPECT_LT(angle, limit);
            smallest = std::min(smallest, angle);
            ++flagged;
        }
    }
    EXPECT_EQ(flagged, 17u);
    EXPECT_NEAR(smallest * 180 / M_PI, 0.51, 0.01);
}

} // namespace

#endif
