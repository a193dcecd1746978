// The width split of every Liechtenstein land-use polygon at w = 20 m: the
// two sides must add up to the source, barely overlap and be valid.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/split/PolygonWidthSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonWidthSplit;
using Geometries::Geometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer builds run much slower, so they test only the entries at index 0, 8, 16 and so
// on. With a stride of 1 the remainder is always 0 and nothing is skipped.
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

constexpr double kWidth = 20;
// Scaled by the source area: a polygon of 10000 square metres may be off by 0.00001.
constexpr double kRelativeTolerance = 1e-9;

double area(const Geometry* geometry)
{
    // A missing side counts as 0, so the sum below also holds when one side takes the whole
    // source.
    return geometry == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(geometry);
}

TEST(PolygonWidthSplitRealDataTest, LandUseSidesAddUpToTheSource)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(folder, "landuse");
    ASSERT_TRUE(reader.isOpen());
    PolygonWidthSplit splitter;
    // These settings are made once, so the loop relies on reset keeping them.
    splitter.setWidthEpsilon(kWidth);
    splitter.setFuzzyTolerance(1e-6);
    splitter.setIntersectionEpsilon(1e-9);
    splitter.setRedundancyVertexTolerance(1e-6);
    std::size_t index = 0;
    std::size_t split = 0;
    for (const auto& entry : reader.polygons()) {
        if (index++ % kSampleStride != 0)
            continue;
        const Geometries::Polygon* polygon = entry.second.get();
        const double source = area(polygon);
        // Written as a negation so that a NaN area is skipped as well as a zero one.
        if (!(source > 0))
            continue;
        SCOPED_TRACE(entry.first);
        splitter.setSourcePolygon(polygon);
        splitter.split();
        const Geometry* wide = splitter.getWidePart();
        const Geometry* thin = splitter.getThinPart();
        ASSERT_TRUE(wide != nullptr || thin != nullptr);
        EXPECT_NEAR(area(wide) + area(thin), source, kRelativeTolerance * source);
        for (const Geometry* side : {wide, thin}) {
            if (side != nullptr) {
                EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(side), 1);
            }
        }
        if (wide != nullptr && thin != nullptr) {
            ++split;
            // The caller owns the result and destroys it below. The check in between is an EXPECT,
            // which does not return early and leak it.
            Geometry* overlap = GeosBridge::GeometryAlgo::intersection(wide, thin);
            EXPECT_LT(area(overlap), kRelativeTolerance * source);
            Geometries::GeometryFactory::destoryGeometry(overlap);
        }
        // Both sides belong to the splitter's current result, so their last use must come before
        // this call.
        splitter.reset();
    }
    // Without this the test would pass even if no polygon were ever divided into two sides.
    EXPECT_GT(split, 0u);
}

} // namespace

#endif
