// Area-maintaining simplification of every Liechtenstein building at a
// resolution of 1 m with the default base values: every result must be
// GEOS-valid and cover at least half of its footprint (a ring turned back
// about the wrong centre or by the wrong angle lands beside its footprint).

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
    std::size_t read = 0, made = 0, invalid = 0, displaced = 0, changed = 0;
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
        OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(result.get(), building.get()));
        const double shared = common ? GeosBridge::GeometryAlgo::getArea(common.get()) : 0.0;
        if (shared < 0.5 * GeosBridge::GeometryAlgo::getArea(building.get())) {
            ++displaced;
            ADD_FAILURE() << "record " << i << " covers " << shared << " of its footprint";
        }
    }
    std::printf("[ building ] area-maintained at 1 m: %zu footprints, %zu results, %zu changed, %zu invalid, "
                "%zu displaced\n",
                read, made, changed, invalid, displaced);
    EXPECT_GT(read, 3723u / kSampleStride - 1);
    EXPECT_GT(changed, 0u);
}

} // namespace

#endif
