// The narrow split of the Liechtenstein waterways, the rivers buffered by
// 40 m and every other line by 4 m, united; each polygon split at w = 20 m
// with a skeleton topology of the waterway lines named by their `name`:
// thin and wide parts add up to the polygon, and the Rhine comes out as a
// wide stroke of the polygon that holds it.

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "split/NarrowSplitData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonNarrowSplit;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the large polygons, the Rhine's among them, are
// left out.
constexpr std::uint64_t kMaxVertices = 3000;
constexpr bool kRhineChecked = false;
#else
constexpr std::uint64_t kMaxVertices = ~static_cast<std::uint64_t>(0);
constexpr bool kRhineChecked = true;
#endif

constexpr double kRelativeTolerance = 1e-9;
constexpr double kWidth = 20;

TEST(NarrowSplitRealDataTest, BufferedWaterways)
{
    if (!BranchSplitData::layerPresent("waterways"))
        GTEST_SKIP() << "no waterways layer";
    const NarrowSplitData::Waterways water = NarrowSplitData::waterways();
    ASSERT_FALSE(water.lines.lines.empty());
    ASSERT_GE(water.rhine, 0);
    const auto polygons = NarrowSplitData::bufferedWaterways(water);
    ASSERT_FALSE(polygons.empty());

    PolygonNarrowSplit split;
    split.setFuzzyTolerance(1e-6);
    split.setIntersectionEpsilon(1e-9);
    split.setRedundancyVertexTolerance(1e-6);
    split.setWidthEpsilon(kWidth);
    split.setProcessMode(3);
    bool rhineChecked = false;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        Geometries::Polygon* source = polygons[i].get();
        if (source->getExteriorRing()->getPointsCount() >= kMaxVertices)
            continue;
        const bool holdsRhine = NarrowSplitData::holdsLine(source, water, water.rhine);
        const double sourceArea = GeometryAlgorithm::cacGeometryArea(source);
        split.setSkeletonLineTopology(BranchSplitData::skeletonFor(water.lines, source));
        split.setSourcePolygon(source, false);
        ASSERT_TRUE(split.split()) << "polygon " << i;
        const double thin = GeometryAlgorithm::cacGeometryArea(split.getThinPart());
        const double wide = GeometryAlgorithm::cacGeometryArea(split.getWidePart());
        EXPECT_NEAR(thin + wide, sourceArea, kRelativeTolerance * sourceArea) << "polygon " << i;
        if (holdsRhine) {
            const auto& names = split.getWideStrokeNameID();
            EXPECT_NE(std::find(names.begin(), names.end(), water.rhine), names.end()) << "polygon " << i;
            rhineChecked = true;
        }
        split.reset();
    }
    if (kRhineChecked) {
        EXPECT_TRUE(rhineChecked);
    }
}

} // namespace

#endif
