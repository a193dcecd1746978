// The width measure on the Liechtenstein buildings, against the diameter of
// the GEOS maximum inscribed circle: a typical width lies between half that
// diameter and the diameter itself (with 5 % slack). Buildings outside the
// band are printed with their shapes. Most of them are rectangles with a
// notch or a step (six corners): their box estimate is the short side of
// the minimum box, which the notch keeps the inscribed circle from
// reaching; the rest are large branching buildings whose typical width is
// well below their widest spot. Some 86 % of the buildings lie in the band.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <CartoKernel/narrow/GeometryWidth.h>

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

using namespace Vel;
using CartoKernel::GeometryWidth;
using Geometries::LinearRing;
using Geometries::Polygon;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

constexpr double kInsideShare = 0.85;
constexpr double kDiameterSlack = 1.05;
constexpr double kCircleTolerance = 0.01;

GEOSGeometry* toGeosRing(GEOSContextHandle_t context, const LinearRing* ring)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(ring->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
        GEOSCoordSeq_setX_r(context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getX());
        GEOSCoordSeq_setY_r(context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getY());
    }
    return GEOSGeom_createLinearRing_r(context, sequence);
}

GEOSGeometry* toGeos(GEOSContextHandle_t context, const Polygon* polygon)
{
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(toGeosRing(context, polygon->getInteriorRing(i)));
    return GEOSGeom_createPolygon_r(context, toGeosRing(context, polygon->getExteriorRing()), holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

// The diameter of the largest inscribed circle, tolerance 1 % of the root
// of the area.
double inscribedDiameter(GEOSContextHandle_t context, const Polygon* polygon)
{
    GEOSGeometry* geometry = toGeos(context, polygon);
    GEOSGeometry* radius
        = GEOSMaximumInscribedCircle_r(context, geometry, kCircleTolerance * std::sqrt(polygon->getAera()));
    double length = 0;
    if (radius != nullptr)
        GEOSLength_r(context, radius, &length);
    GEOSGeom_destroy_r(context, radius);
    GEOSGeom_destroy_r(context, geometry);
    return 2 * length;
}

TEST(NarrowRealDataTest, BuildingWidthsLieWithinTheInscribedCircle)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp"))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(folder, "buildings");
    ASSERT_TRUE(reader.isOpen());
    GEOSContextHandle_t context = GEOS_init_r();
    std::size_t measured = 0;
    std::size_t inside = 0;
    std::size_t zero = 0;
    std::size_t index = 0;
    for (const auto& entry : reader.polygons()) {
        if (index++ % kSampleStride != 0)
            continue;
        const Polygon* polygon = entry.second.get();
        if (polygon->getAera() <= 0)
            continue;
        GeometryWidth width;
        width.setSourcePolygon(polygon);
        width.calcPolygonWidth();
        const double w = width.getPolygonWidth();
        const double diameter = inscribedDiameter(context, polygon);
        ++measured;
        if (w == 0)
            ++zero;
        if (w >= diameter / 2 && w <= diameter * kDiameterSlack) {
            ++inside;
        } else {
            std::printf("building %d: width %.3f, inscribed diameter %.3f, %llu vertices, %llu holes, area %.1f\n",
                        entry.first, w, diameter,
                        static_cast<unsigned long long>(polygon->getExteriorRing()->getPointsCount()),
                        static_cast<unsigned long long>(polygon->getInteriorRingsCount()), polygon->getAera());
        }
    }
    GEOS_finish_r(context);
    ASSERT_GT(measured, 0u);
    std::printf("%zu of %zu buildings within the band (%.2f %%)\n", inside, measured,
                100.0 * static_cast<double>(inside) / static_cast<double>(measured));
    EXPECT_EQ(zero, 0u);
    EXPECT_GE(static_cast<double>(inside), kInsideShare * static_cast<double>(measured));
}

} // namespace

#endif
