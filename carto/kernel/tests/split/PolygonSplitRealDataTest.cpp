// PolygonSplit over the topology of the Czech cadastral parcels: the pieces
// of every net polygon without islands keep its area, and every skeleton
// line lies inside the polygon.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include "split/LayerTopology.h"

#include <CartoKernel/split/PolygonSplit.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace Vel;
using CartoKernel::PolygonSplit;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth polygon keeps the run to seconds.
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

TEST(PolygonSplitRealDataTest, ParcelPiecesKeepTheAreaAndSkeletonsStayInside)
{
    const std::string path = std::string(VEL_SHARED_DATA_DIR) + "/cadastre-cz/parcely";
    if (!std::filesystem::exists(path + ".shp"))
        GTEST_SKIP() << "no parcels at " << path;
    SplitTest::OwnedTopology topology = SplitTest::layerTopology(path);
    ASSERT_NE(topology, nullptr);
    ASSERT_GT(topology->getNetPolygonsSize(), 100u);

    // Plain, then with the two skeleton repairs; one object serves every
    // polygon of a run.
    for (bool repairs : {false, true}) {
        SCOPED_TRACE(repairs ? "with repairs" : "plain");
        PolygonSplit split;
        split.setRepairSmallAngle(repairs);
        split.setOptimizeSplitArc(repairs);
        std::size_t tested = 0;
        std::size_t splitCount = 0;
        for (std::size_t i = 0; i < topology->getNetPolygonsSize(); i += kSampleStride) {
            const Algorithm::NetPolygon* polygon = topology->getNetPolygon(i);
            if (polygon == nullptr || polygon->getIslandPolygonSize() != 0)
                continue;
            const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
            ASSERT_NE(shape, nullptr);
            split.reset();
            split.setSourcePolygon(polygon);
            split.calcSplitedPolygons();
            ++tested;
            const double area = std::fabs(shape->getAera());
            double sum = 0;
            for (const Geometries::Geometry* piece : split.getSplitedPolygons())
                sum += std::fabs(static_cast<const Geometries::Polygon*>(piece)->getAera());
            EXPECT_NEAR(sum, area, 1e-9 * area) << "polygon " << i;
            if (split.getSplitedPolygons().size() > 1)
                ++splitCount;
            GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(shape);
            ASSERT_NE(prepared, nullptr);
            for (const Geometries::Geometry* line : split.getSkeletonLines())
                EXPECT_TRUE(GeosBridge::GeometryPreparedAlgo::preparedcovers(prepared, line)) << "polygon " << i;
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        }
        EXPECT_GT(tested, 10u);
        EXPECT_GT(splitCount, 0u);
    }
}

} // namespace

#endif
