// The necks of every Liechtenstein building (densified to 1 m, average
// length and single height 3 m): the cut building and its necks add up to
// the building, and every neck lies inside it.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/narrow/PolygonNeckProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonNeckProcessor;
using Geometries::Geometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

constexpr double kRelativeTolerance = 1e-9;

double area(const Geometry* geometry)
{
    return geometry == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(geometry);
}

TEST(PolygonNeckRealDataTest, BuildingsAndTheirNecksAddUp)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp"))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(folder, "buildings");
    ASSERT_TRUE(reader.isOpen());
    PolygonNeckProcessor processor;
    processor.setDensityScal(-1);
    processor.setDensityThreshold(1);
    processor.setAverageLengthThreshold(3);
    processor.setSingleHeightThreshold(3);
    std::size_t index = 0;
    std::size_t withNeck = 0;
    for (const auto& entry : reader.polygons()) {
        if (index++ % kSampleStride != 0)
            continue;
        const Geometries::Polygon* building = entry.second.get();
        const double source = area(building);
        if (!(source > 0))
            continue;
        SCOPED_TRACE(entry.first);
        processor.setSourceGeometry(building);
        processor.calcResultGeometry();
        double total = area(processor.getResultGeometry());
        for (const Geometry* neck : processor.getNeckGeometry()) {
            total += area(neck);
            Geometry* outside = GeosBridge::GeometryAlgo::difference(neck, building);
            EXPECT_LT(area(outside), kRelativeTolerance * source);
            Geometries::GeometryFactory::destoryGeometry(outside);
        }
        if (!processor.getNeckGeometry().empty())
            ++withNeck;
        EXPECT_NEAR(total, source, kRelativeTolerance * source);
        processor.reset();
    }
    // Only a handful of buildings have a neck: the sampled eighth under the
    // sanitizers may hold none of them.
    if (kSampleStride == 1) {
        EXPECT_GT(withNeck, 0u);
    }
}

} // namespace

#endif
