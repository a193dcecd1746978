// Quadrangle classes of real footprints: every Liechtenstein building ring
// of four corners is concave exactly when its area is below that of its
// convex hull.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/similarity/QuadrangleIdentify.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::QuadrangleIdentify;
using KernelTest::ShapeLayerReader;

// Relative, so that rounding in the two areas does not make a convex ring look concave: with a
// hull of 100 the ring must fall short by more than 1e-7.
constexpr double kRelativeHullGap = 1e-9;

TEST(QuadrangleRealDataTest, ConcaveExactlyWhenSmallerThanTheHull)
{
    const std::string path = KernelTest::sharedDataFolder("liechtenstein") + "/buildings";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no " << path << ".shp";
    ShapeLayerReader layer(path);
    ASSERT_TRUE(layer.isOpen());
    // One object serves the whole layer, which relies on process starting from empty lists for
    // each ring. No angle or length setting is made, as the checks below only tell concave and
    // non-quadrangle rings from the rest.
    QuadrangleIdentify identify;
    std::size_t quadrangles = 0;
    std::size_t concave = 0;
    for (const auto& record : layer.polygons()) {
        const Geometries::LinearRing* ring = record.second->getExteriorRing();
        // Four corners plus the closing point make five; other rings are passed over and not
        // counted.
        if (ring == nullptr || ring->getPointsCount() != 5)
            continue;
        ++quadrangles;
        identify.setOriginalRing(ring);
        const signed char kind = identify.process(0);
        RepairTest::GeometryPtr outline(Geometries::GeometryFactory::createPolygon(ring, false));
        RepairTest::GeometryPtr hull(GeosBridge::GeometryAlgo::convexHull(outline.get()));
        ASSERT_TRUE(hull);
        const double hullArea = RepairTest::area(hull.get());
        const bool smaller = ring->getAera() < hullArea * (1 - kRelativeHullGap);
        // The equality checks both directions: a concave class needs a smaller area, and a smaller
        // area needs the concave class. A mismatch is reported with its record and the loop goes
        // on.
        EXPECT_EQ(kind == QuadrangleIdentify::kConcave, smaller)
            << "record " << record.first << ": class " << int(kind) << ", " << RepairTest::toWkt(ring);
        EXPECT_NE(kind, QuadrangleIdentify::kNotQuadrangle);
        concave += kind == QuadrangleIdentify::kConcave ? 1 : 0;
    }
    // Without this lower bound the test would pass even if the layer gave no four-corner ring at
    // all.
    EXPECT_GT(quadrangles, 100u);
    std::printf("%zu four-corner buildings, %zu concave\n", quadrangles, concave);
}

} // namespace

#endif
