// Bend removal on the 20 m contours of an SRTM tile (in UTM) with a width
// limit of 20 m: no result crosses itself, as GEOS judges it.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS) && defined(VEL_TEST_SRTM_CONTOURS)

#include <CartoKernel/line/LineStringCurves.h>

#include <Geometries/LineString.h>

#include "support/ShapeLayerReader.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vel;
using CartoKernel::LineStringCurves;
using Geometries::LineString;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

// GEOS's simplicity of the line (a ring that only closes on itself is
// simple).
bool isSimple(GEOSContextHandle_t geos, const LineString* line)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(line->getPointsCount()), 2);
    for (std::uint64_t k = 0; k < line->getPointsCount(); ++k) {
        GEOSCoordSeq_setX_r(geos, sequence, static_cast<unsigned>(k), line->getPoint(k).getX());
        GEOSCoordSeq_setY_r(geos, sequence, static_cast<unsigned>(k), line->getPoint(k).getY());
    }
    GEOSGeometry* geometry = GEOSGeom_createLineString_r(geos, sequence);
    const char simple = GEOSisSimple_r(geos, geometry);
    GEOSGeom_destroy_r(geos, geometry);
    return simple == 1;
}

TEST(LineCurvesRealDataTest, SrtmContoursAtTwentyMetresNeverCrossThemselves)
{
    ShapeLayerReader layer(VEL_TEST_SRTM_CONTOURS);
    if (!layer.isOpen())
        GTEST_SKIP() << "no contours";
    const std::vector<OwnedGeometry> contours = layer.lines();
    ASSERT_FALSE(contours.empty());
    GEOSContextHandle_t geos = GEOS_init_r();
    std::size_t processed = 0, changed = 0, crossing = 0, collapsed = 0;
    for (std::size_t i = 0; i < contours.size(); i += kSampleStride) {
        const auto* contour = static_cast<const LineString*>(contours[i].get());
        if (contour->getPointsCount() < 4 || !isSimple(geos, contour))
            continue;
        LineStringCurves curves;
        curves.setWidthEpsilon(20);
        curves.addSourceLineString(contour);
        OwnedGeometry result(curves.process());
        ASSERT_NE(result, nullptr) << "contour " << i;
        const auto* line = static_cast<const LineString*>(result.get());
        ++processed;
        if (line->getPointsCount() != contour->getPointsCount())
            ++changed;
        // A small closed contour may shrink to a there-and-back line of
        // fewer than four points: collapsed, not crossing.
        if (line->isClosed() && line->getPointsCount() < 4) {
            ++collapsed;
            continue;
        }
        if (line->getPointsCount() >= 2 && !isSimple(geos, line)) {
            ++crossing;
            ADD_FAILURE() << "contour " << i << " crosses itself";
        }
    }
    GEOS_finish_r(geos);
    EXPECT_GT(processed, 0u);
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(crossing, 0u);
    // Small hill-top rings narrower than the limit collapse; most lines do
    // not.
    EXPECT_LT(collapsed, processed / 2) << processed << " processed, " << changed << " changed";
}

} // namespace

#endif
