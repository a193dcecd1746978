// Hole merging on real data: the holes of the 10 m contour bands of a DEM
// merged across strips up to two DEM cells wide. Every result must be valid, keep
// its source's exterior ring and hold each source hole in one of its
// holes. Every third band is taken, every 24th under the sanitizers.

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_CONTOUR_BANDS)

#include <CartoKernel/aggregate/PolygonHolesSimplify.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../repair/RepairTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonHolesSimplify;
using Geometries::Geometry;
using Geometries::Polygon;
using KernelTest::polygonsOf;
using KernelTest::ShapeLayerReader;
using RepairTest::GeometryPtr;
using RepairTest::ringArea;
using RepairTest::samePoints;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSampleStride = 24;
#else
constexpr int kSampleStride = 3;
#endif

// The DEM is in degrees, its cells 1/1200 degree wide: strips up to two
// cells wide are bridged.
constexpr double kGapLimit = 2.0 / 1200;

TEST(PolygonHolesSimplifyRealDataTest, ContourBandHolesMerged)
{
    if (!std::filesystem::exists(std::string(VEL_TEST_CONTOUR_BANDS) + ".shp"))
        GTEST_SKIP() << "no contour bands";
    ShapeLayerReader layer(VEL_TEST_CONTOUR_BANDS);
    ASSERT_TRUE(layer.isOpen());
    std::size_t holesBefore = 0;
    std::size_t holesAfter = 0;
    std::size_t bands = 0;
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        KernelTest::OwnedGeometry band = layer.polygon(i);
        if (!band || !RepairTest::isValid(band.get()))
            continue;
        SCOPED_TRACE(testing::Message() << "band " << layer.number(i, "ELEV_MIN"));
        PolygonHolesSimplify simplify;
        simplify.setDensityScale(-1);
        simplify.setDensityLength(kGapLimit / 4);
        simplify.setDistanceFilterEpsilon(kGapLimit);
        simplify.setSourceGeometry(band.get());
        simplify.mergeHolePolygons();
        const Geometry* result = simplify.getHoleMergedPolygon();
        ASSERT_NE(result, nullptr);
        ++bands;
        if (!RepairTest::isValid(result)) {
            char* reason = GeosBridge::GeometryAlgo::isValidReason(result);
            ADD_FAILURE() << "invalid: " << (reason == nullptr ? "?" : reason);
            GeosBridge::GeometryAlgo::freeBuffer(reason);
        }
        const std::vector<const Polygon*> in = polygonsOf(band.get());
        const std::vector<const Polygon*> out = polygonsOf(result);
        ASSERT_EQ(in.size(), out.size());
        for (std::size_t p = 0; p < in.size(); ++p) {
            EXPECT_TRUE(samePoints(out[p]->getExteriorRing(), in[p]->getExteriorRing()));
            holesBefore += in[p]->getInteriorRingsCount();
            holesAfter += out[p]->getInteriorRingsCount();
            std::vector<GeometryPtr> resultHoles;
            for (std::uint64_t h = 0; h < out[p]->getInteriorRingsCount(); ++h)
                resultHoles.push_back(ringArea(out[p]->getInteriorRing(h)));
            for (std::uint64_t h = 0; h < in[p]->getInteriorRingsCount(); ++h) {
                GeometryPtr hole = ringArea(in[p]->getInteriorRing(h));
                const Geometries::Envelope box = hole->getEnvelope();
                std::size_t holders = 0;
                for (const GeometryPtr& candidate : resultHoles)
                    if (candidate->getEnvelope().intersect(box) &&
                        GeosBridge::GeometryAlgo::covers(candidate.get(), hole.get()))
                        ++holders;
                EXPECT_EQ(holders, 1u) << "polygon " << p << ", hole " << h;
            }
        }
    }
    EXPECT_GT(bands, 0u);
    // The few bands taken under the sanitizers may have no holes close
    // enough to merge.
    if (kSampleStride < 8) {
        EXPECT_LT(holesAfter, holesBefore);
    }
    std::printf("%zu bands: %zu holes merged into %zu\n", bands, holesBefore, holesAfter);
}

} // namespace

#endif
