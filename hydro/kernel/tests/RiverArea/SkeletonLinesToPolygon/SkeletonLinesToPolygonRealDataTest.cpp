// Skeleton lines of the Rhine riverbank polygons of the Liechtenstein
// waterways reconciled with the Rhine centre lines.

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <memory>
#include <vector>

namespace Vel {
namespace HydroKernel {

TEST(SkeletonLinesToPolygonRealDataTest, RhineRiverbankSkeletonsMeetTheRhineInsideTheirPolygons)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        GTEST_SKIP() << "no shared data";
    std::vector<KernelTest::OwnedGeometry> banks;
    std::vector<KernelTest::OwnedGeometry> rhine;
    for (int i = 0; i < layer.count(); ++i) {
        if (layer.text(i, "waterway") == "riverbank") {
            KernelTest::OwnedGeometry polygon = layer.polygon(i);
            if (polygon)
                banks.push_back(std::move(polygon));
        } else if (layer.text(i, "waterway") == "river" && layer.text(i, "name") == "Rhein") {
            for (KernelTest::OwnedGeometry& line : layer.linesOf(i))
                rhine.push_back(std::move(line));
        }
    }
    ASSERT_FALSE(banks.empty());
    ASSERT_FALSE(rhine.empty());

    int processed = 0;
    for (const KernelTest::OwnedGeometry& bank : banks) {
        CartoKernel::TriangleGenerate generate;
        generate.addSourceGeometry(bank.get(), -1);
        generate.buildDelaunayTopo(false, true, false, 2, false, false);
        ASSERT_NE(generate.getDelaunayTopology(), nullptr);
        std::unique_ptr<Geometries::MultiLineString, KernelTest::GeometryRelease> skeleton(
            CartoKernel::SkeletonExtraction::extractSkeletonLines(bank.get()));
        if (!skeleton || skeleton->getCount() == 0)
            continue;

        SkeletonLinesToPolygon run;
        std::vector<const Geometries::LineString*> existing;
        for (const KernelTest::OwnedGeometry& line : rhine)
            if (GeosBridge::GeometryAlgo::intersects(line.get(), bank.get())) {
                run.addOrigialLine(static_cast<Geometries::LineString*>(line->clone()));
                existing.push_back(static_cast<const Geometries::LineString*>(line.get()));
            }
        if (existing.empty())
            continue;
        for (std::uint64_t k = 0; k < skeleton->getCount(); ++k)
            run.addExtractLine(static_cast<Geometries::LineString*>(skeleton->getGeometry(k)->clone()));
        run.setSrsPolygon(static_cast<const Geometries::Polygon*>(bank.get()));
        run.setDelaunayTopology(generate.getDelaunayTopology());
        run.setExtendDistanceEpsilon(100);
        // A polygon whose skeleton lies wholly in the river area leaves nothing
        // to link: false.
        if (!run.process())
            continue;
        ++processed;
        const Geometries::Geometry* result = run.getResultExtractLines();
        if (result == nullptr)
            continue;
        std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> grown(
            GeosBridge::GeometryAlgo::buffer(bank.get(), 1e-6));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::coveredBy(result, grown.get()));
        for (const Geometries::LineString* line : existing)
            EXPECT_FALSE(GeosBridge::GeometryAlgo::crosses(result, line));
        RefineKernel::TopologyCheck check;
        check.setTopology(run.getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
    EXPECT_GT(processed, 0);
}

} // namespace HydroKernel
} // namespace Vel

#endif
