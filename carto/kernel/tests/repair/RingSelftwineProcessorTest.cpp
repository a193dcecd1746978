// Ring self-intersection repair: detection, the faces kept and dropped by
// the hole rate and the hole area epsilon, and the lifecycle.

#include <CartoKernel/repair/RingSelftwineProcessor.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "RepairTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::RingSelftwineProcessor;
using Geometries::LineString;
using Geometries::Polygon;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// A figure-eight of two triangles meeting at one crossing: the left lobe
// has half height h1, the right one h2, so the left lobe's area is
// (h1/h2)^2 of the right one's.
GeometryPtr figureEight(double h1, double h2)
{
    std::ostringstream text;
    text << "LINEARRING (0 " << -h1 << ", 10 " << h2 << ", 10 " << -h2 << ", 0 " << h1 << ", 0 " << -h1 << ")";
    return wkt(text.str());
}

std::vector<double> rebuiltAreas(RingSelftwineProcessor& processor, const GeometryPtr& ring)
{
    processor.reset();
    processor.setSourceRing(static_cast<const LineString*>(ring.get()));
    EXPECT_TRUE(processor.isSelftwine());
    processor.dealRingSelftwine();
    std::vector<double> areas;
    for (const Polygon* polygon : processor.getResultPolygons()) {
        EXPECT_TRUE(RepairTest::isValid(polygon)) << RepairTest::toWkt(polygon);
        areas.push_back(polygon->getAera());
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

TEST(RingSelftwineProcessorTest, FaceSelectionByHoleRateAndAreaEpsilon)
{
    struct Case {
        const char* name;
        double h1;
        double holeRate;
        double holeAreaEpsilon;
        std::size_t faces;
    };
    // Right lobe area 41.67 with h2 = 5; the left lobe is (h1/5)^2 of it.
    const Case cases[] = {
        {"both lobes above 5 %", 1.25, 0.05, 0, 2},
        {"lobe of 4 % dropped", 1.0, 0.05, 0, 1},
        {"small lobe kept by area epsilon", 1.0, 0.05, 1.0, 2},
        {"equal lobes both kept", 5.0, 0.05, 0, 2},
        {"equal lobes kept at rate 0.99", 5.0, 0.99, 0, 2},
        // Without any threshold nothing is small: both faces stay.
        {"no thresholds keep every face", 1.0, 0, 0, 2},
        {"negative thresholds keep every face", 1.0, -1, -1, 2},
        // A rate of 1 or more makes every face small; the largest stays.
        {"largest kept at rate 1", 1.0, 1.0, 0, 1},
        {"largest kept at rate 2", 5.0, 2.0, 0, 1},
    };
    RingSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processor.setHoleRate(c.holeRate);
        processor.setHoleAreaEpsilon(c.holeAreaEpsilon);
        const std::vector<double> areas = rebuiltAreas(processor, figureEight(c.h1, 5));
        ASSERT_EQ(areas.size(), c.faces);
        // The largest lobe is always among the results.
        EXPECT_NEAR(areas.back(), 5 * 10 * 5.0 / (c.h1 + 5), 1e-6);
    }
}

TEST(RingSelftwineProcessorTest, ForcedRebuildOfSimpleRingGivesItsFace)
{
    RingSelftwineProcessor processor;
    GeometryPtr square = wkt("LINEARRING (0 0, 10 0, 10 10, 0 10, 0 0)");
    processor.setSourceRing(static_cast<const LineString*>(square.get()));
    EXPECT_FALSE(processor.isSelftwine());
    processor.dealRingSelftwine();
    EXPECT_TRUE(processor.getResultPolygons().empty());
    processor.setIsRingSelftwine(true);
    EXPECT_TRUE(processor.isSelftwine());
    processor.dealRingSelftwine();
    ASSERT_EQ(processor.getResultPolygons().size(), 1u);
    EXPECT_DOUBLE_EQ(processor.getResultPolygons()[0]->getAera(), 100.0);

    // A ring that runs round a small inner loop through a spike: the inner
    // loop (4 % of the outer face) is a small hole and goes.
    GeometryPtr looped = wkt("LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0, 4 4, 4 6, 6 6, 6 4, 4 4, 0 0)");
    processor.reset();
    processor.setSourceRing(static_cast<const LineString*>(looped.get()));
    processor.setIsRingSelftwine(true);
    processor.dealRingSelftwine();
    ASSERT_EQ(processor.getResultPolygons().size(), 1u);
    EXPECT_EQ(processor.getResultPolygons()[0]->getInteriorRingsCount(), 0u);
    EXPECT_DOUBLE_EQ(processor.getResultPolygons()[0]->getAera(), 100.0);
}

TEST(RingSelftwineProcessorTest, DetectionCacheAndRejectedRings)
{
    RingSelftwineProcessor processor;
    EXPECT_FALSE(processor.isSelftwine());

    GeometryPtr open = wkt("LINESTRING (0 0, 10 10, 10 0, 0 10)");
    processor.setSourceRing(static_cast<const LineString*>(open.get()));
    processor.setSourceRing(nullptr);
    processor.setIsRingSelftwine(true);
    EXPECT_FALSE(processor.isSelftwine());
    processor.dealRingSelftwine();
    EXPECT_TRUE(processor.getResultPolygons().empty());

    // A true answer is kept until reset, even for another ring.
    processor.reset();
    GeometryPtr bowTie = figureEight(5, 5);
    processor.setSourceRing(static_cast<const LineString*>(bowTie.get()));
    EXPECT_TRUE(processor.isSelftwine());
    GeometryPtr square = wkt("LINEARRING (0 0, 10 0, 10 10, 0 10, 0 0)");
    processor.setSourceRing(static_cast<const LineString*>(square.get()));
    EXPECT_TRUE(processor.isSelftwine());
    processor.reset();
    EXPECT_FALSE(processor.isSelftwine());

    // A false answer is tested again.
    processor.setSourceRing(static_cast<const LineString*>(square.get()));
    EXPECT_FALSE(processor.isSelftwine());
    processor.setSourceRing(static_cast<const LineString*>(bowTie.get()));
    EXPECT_TRUE(processor.isSelftwine());

    // Settings survive reset.
    processor.setHoleRate(0.2);
    processor.setFuzzyTolerance(1e-3);
    processor.reset();
    EXPECT_DOUBLE_EQ(processor.getHoleRate(), 0.2);
    EXPECT_DOUBLE_EQ(processor.getFuzzyTolerance(), 1e-3);
}

} // namespace
