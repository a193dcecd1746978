// Area-maintaining simplification of every Liechtenstein building at a
// resolution of 1 m with the default base values: every result must be
// GEOS-valid and cover at least half of its footprint (a ring turned back
// about the wrong centre or by the wrong angle lands beside its footprint).
// A long run of slanted edges is cut down to three edges by design, which
// can leave an irregular footprint with less than half its area: such a
// footprint must cover half of itself when runs are kept.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/building/BuildingSimplify.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::BuildingSimplify;
using Geometries::Geometry;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSampleStride = 8;
#else
constexpr int kSampleStride = 1;
#endif

TEST(BuildingSimplifyRealDataTest, LiechtensteinBuildingsAtOneMetre)
{
    const std::string path = KernelTest::sharedDataFolder("liechtenstein/buildings");
    ShapeLayerReader layer(path);
    if (!layer.isOpen())
        GTEST_SKIP() << "no Liechtenstein buildings";
    BuildingSimplify simplify;
    simplify.setResolution(false, -1);
    simplify.initialize();
    std::size_t read = 0, made = 0, invalid = 0, displaced = 0, changed = 0, runsCut = 0;
    auto shareKept = [&](const Geometry* result, const Geometry* source) {
        OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(result, source));
        const double shared = common ? GeosBridge::GeometryAlgo::getArea(common.get()) : 0.0;
        return shared / GeosBridge::GeometryAlgo::getArea(source);
    };
    for (int i = 0; i < layer.count(); i += kSampleStride) {
        OwnedGeometry building = layer.polygon(i);
        if (!building)
            continue;
        ++read;
        ASSERT_TRUE(simplify.setGeometry(building.get())) << "record " << i;
        simplify.preprocessAreaMaintained(false);
        OwnedGeometry result(simplify.generalizeAreaMaintained());
        ASSERT_NE(nullptr, result) << "record " << i;
        ++made;
        if (!GeosBridge::GeometryAlgo::equalsexact(result.get(), building.get(), 1e-9))
            ++changed;
        if (GeosBridge::GeometryAlgo::isValid(result.get()) != 1) {
            ++invalid;
            ADD_FAILURE() << "record " << i << " is not valid";
            continue;
        }
        if (shareKept(result.get(), building.get()) >= 0.5)
            continue;
        simplify.setGeometry(building.get());
        simplify.preprocessAreaMaintained(true);
        OwnedGeometry kept(simplify.generalizeAreaMaintained());
        ASSERT_NE(nullptr, kept);
        const double share = shareKept(kept.get(), building.get());
        if (share >= 0.5 && GeosBridge::GeometryAlgo::isValid(kept.get()) == 1) {
            ++runsCut;
            continue;
        }
        ++displaced;
        ADD_FAILURE() << "record " << i << " covers " << share << " of its footprint";
    }
    std::printf("[ building ] area-maintained at 1 m: %zu footprints, %zu results, %zu changed, %zu invalid, "
                "%zu displaced, %zu below half only with slanted runs cut\n",
                read, made, changed, invalid, displaced, runsCut);
    EXPECT_GT(read, 3723u / kSampleStride - 1);
    EXPECT_GT(changed, 0u);
}

} // namespace

#endif
