// Bend removal of the Liechtenstein land use at 5 m: every result must be
// valid under GEOS, and only polygons smaller than 5 m x 5 m may vanish.
// Invalid results and lost polygons are printed.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <CartoKernel/simplify/PolygonSimplifier.h>

#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonSimplifier;
using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// With 8, the loop tests the entries at positions 0, 8, 16 and so on, which keeps the slower run
// under AddressSanitizer short.
constexpr std::size_t kSampleStride = 8;
#else
// Any index modulo 1 is 0, so no entry is passed over.
constexpr std::size_t kSampleStride = 1;
#endif

// Used both as the simplifier's tolerance and, squared, as the area below which a polygon may
// vanish (5 x 5 = 25). The summary line spells that limit out as text, so the two have to change
// together.
constexpr double kTolerance = 5.0;

// Copies the ring vertex by vertex, closing vertex included, since GEOS accepts only closed rings.
// The new ring takes over the sequence, which is why it is not destroyed here.
GEOSGeometry* toGeosRing(GEOSContextHandle_t context, const LinearRing* ring)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(ring->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
        GEOSCoordSeq_setX_r(context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getX());
        GEOSCoordSeq_setY_r(context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getY());
    }
    return GEOSGeom_createLinearRing_r(context, sequence);
}

// The polygon takes over the shell and the hole rings but not the array that lists them, so a
// local vector is enough and one destroy of the result frees everything.
GEOSGeometry* toGeos(GEOSContextHandle_t context, const Polygon* polygon)
{
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(toGeosRing(context, polygon->getInteriorRing(i)));
    return GEOSGeom_createPolygon_r(context, toGeosRing(context, polygon->getExteriorRing()), holes.data(),
                                    static_cast<unsigned>(holes.size()));
}

// Closing vertices count too: a plain square gives 5.
std::size_t vertexCount(const Polygon* polygon)
{
    std::size_t count = polygon->getExteriorRing()->getPointsCount();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        count += polygon->getInteriorRing(i)->getPointsCount();
    return count;
}

bool valid(GEOSContextHandle_t context, const Polygon* polygon)
{
    // A closed ring needs at least four points, the last repeating the first, so shorter ones are
    // turned down before anything is built in GEOS.
    if (polygon->getExteriorRing() == nullptr || polygon->getExteriorRing()->getPointsCount() < 4)
        return false;
    GEOSGeometry* geometry = toGeos(context, polygon);
    // The GEOS call answers 2 when it fails with an exception, so only an exact 1 counts as valid.
    const bool ok = geometry != nullptr && GEOSisValid_r(context, geometry) == 1;
    GEOSGeom_destroy_r(context, geometry);
    return ok;
}

TEST(SimplifyRealDataTest, LandUseAtFiveMetres)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(folder, "landuse");
    ASSERT_TRUE(reader.isOpen());
    GEOSContextHandle_t context = GEOS_init_r();
    std::size_t count = 0;
    std::size_t invalid = 0;
    std::size_t lost = 0;
    std::size_t small = 0;
    std::size_t index = 0;
    std::size_t verticesBefore = 0;
    std::size_t verticesAfter = 0;
    std::size_t unchanged = 0;
    for (const auto& entry : reader.polygons()) {
        // The index advances for skipped entries as well, otherwise the stride would not step
        // through the layer evenly.
        if (index++ % kSampleStride != 0)
            continue;
        const Polygon* polygon = entry.second.get();
        // Sources GEOS rejects are not the simplifier's to answer for.
        if (!valid(context, polygon))
            continue;
        ++count;
        OwnedGeometry result(PolygonSimplifier::simplify(static_cast<const Geometry*>(polygon), kTolerance));
        // No result means the polygon vanished. One of area 20 is counted as small, one of area 30
        // as lost and fails the test at the end.
        if (!result) {
            if (polygon->getAera() < kTolerance * kTolerance) {
                ++small;
            } else {
                ++lost;
                std::printf("land use %d lost: area %.1f, %llu vertices\n", entry.first, polygon->getAera(),
                            static_cast<unsigned long long>(polygon->getExteriorRing()->getPointsCount()));
            }
            continue;
        }
        // Has to hold before the downcast on the next line.
        ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
        const auto* simplified = static_cast<const Polygon*>(result.get());
        // Reached only for polygons that survived, so both totals cover the same set and can be
        // compared.
        verticesBefore += vertexCount(polygon);
        verticesAfter += vertexCount(simplified);
        // Compares numbers of vertices only; the coordinates may still differ.
        if (vertexCount(polygon) == vertexCount(simplified))
            ++unchanged;
        if (!valid(context, static_cast<const Polygon*>(result.get()))) {
            ++invalid;
            std::printf("land use %d: invalid result, area %.1f, %llu vertices\n", entry.first, polygon->getAera(),
                        static_cast<unsigned long long>(polygon->getExteriorRing()->getPointsCount()));
        }
    }
    GEOS_finish_r(context);
    // Printed ahead of the checks so that the figures are there when one of them fails.
    std::printf("%zu polygons: %zu invalid, %zu lost, %zu below 25 m2 vanished; vertices %zu to %zu, %zu with "
                "as many vertices as before\n",
                count, invalid, lost, small, verticesBefore, verticesAfter, unchanged);
    // With no polygon tested, the two zero counts below would hold without proving anything.
    ASSERT_GT(count, 0u);
    EXPECT_EQ(invalid, 0u);
    EXPECT_EQ(lost, 0u);
}

} // namespace

#endif
