// Skeleton lines of the Rhine riverbank polygons of the Liechtenstein
// waterways reconciled with the Rhine centre lines.

#include <HydroKernel/RiverArea/SkeletonLinesToPolygon.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <CartoKernel/split/PolygonSplit.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

// The skeleton lines of the bank as the polygon splitter makes them: the
// bank's outline in a topology with the parts of the drawn river outside
// it, which give the split nodes where the river meets the bank.
std::vector<KernelTest::OwnedGeometry> skeletonRealSplitLines(const Geometries::Geometry* bank,
                                                              const std::vector<const Geometries::LineString*>& rhine)
{
    std::vector<KernelTest::OwnedGeometry> lines;
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> topology(
        Algorithm::Topology::createTopology(), [](Algorithm::Topology* t) { Algorithm::Topology::destroyTopology(t); });
    const Geometries::Polygon* polygon = static_cast<const Geometries::Polygon*>(bank);
    topology->addGeometry(polygon->getExteriorRing(), 0, 0, 0, -1);
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        topology->addGeometry(polygon->getInteriorRing(h), 0, 0, 0, -1);
    for (std::size_t i = 0; i < rhine.size(); ++i) {
        std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> outside(
            GeosBridge::GeometryAlgo::difference(rhine[i], bank));
        if (outside)
            topology->addGeometry(outside.get(), int(i), 1, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcs | Algorithm::kStepFaces);
    std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> grown(GeosBridge::GeometryAlgo::buffer(bank, 1e-6));
    CartoKernel::PolygonSplit splitter;
    splitter.setSplitPsudoNode(false);
    // A bank the river enters once has one split node: it gets its main line.
    splitter.setSplitNodeCount(0);
    for (std::size_t f = 0; f < topology->getNetPolygonsSize(); ++f) {
        const Algorithm::NetPolygon* face = topology->getNetPolygon(f);
        if (face == nullptr || face->getPolygonWithIsland() == nullptr ||
            !GeosBridge::GeometryAlgo::coveredBy(face->getPolygonWithIsland(), grown.get()))
            continue;
        splitter.reset();
        splitter.setSourcePolygon(face);
        splitter.calcSkeletonLines();
        for (Geometries::Geometry* line : splitter.getSkeletonLines())
            if (line != nullptr && line->getGeometryType() == Geometries::GeometryType_LineString)
                lines.push_back(KernelTest::OwnedGeometry(line->clone()));
    }
    return lines;
}

std::vector<const Geometries::LineString*> skeletonRealLinesOf(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::LineString*> lines;
    if (geometry == nullptr)
        return lines;
    if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
        lines.push_back(static_cast<const Geometries::LineString*>(geometry));
        return lines;
    }
    if (geometry->getGeometryType() != Geometries::GeometryType_MultiLineString &&
        geometry->getGeometryType() != Geometries::GeometryType_GeometryCollection)
        return lines;
    const Geometries::GeometryCollection* all = static_cast<const Geometries::GeometryCollection*>(geometry);
    for (std::uint64_t k = 0; k < all->getCount(); ++k)
        for (const Geometries::LineString* line : skeletonRealLinesOf(all->getGeometry(k)))
            lines.push_back(line);
    return lines;
}

} // namespace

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
    int split = 0;
    for (const KernelTest::OwnedGeometry& bank : banks) {
        CartoKernel::TriangleGenerate generate;
        generate.addSourceGeometry(bank.get(), -1);
        generate.buildDelaunayTopo(false, true, false, 2, false, false);
        ASSERT_NE(generate.getDelaunayTopology(), nullptr);
        SkeletonLinesToPolygon run;
        std::vector<const Geometries::LineString*> existing;
        for (const KernelTest::OwnedGeometry& line : rhine)
            if (GeosBridge::GeometryAlgo::intersects(line.get(), bank.get())) {
                run.addOrigialLine(static_cast<Geometries::LineString*>(line->clone()));
                existing.push_back(static_cast<const Geometries::LineString*>(line.get()));
            }
        if (existing.empty())
            continue;
        const std::vector<KernelTest::OwnedGeometry> skeleton = skeletonRealSplitLines(bank.get(), existing);
        if (skeleton.empty())
            continue;
        ++split;
        for (const KernelTest::OwnedGeometry& line : skeleton)
            run.addExtractLine(static_cast<Geometries::LineString*>(line->clone()));
        run.setSrsPolygon(static_cast<const Geometries::Polygon*>(bank.get()));
        run.setDelaunayTopology(generate.getDelaunayTopology());
        // The cut end of the northern bank's line lies 107 m from the Rhine.
        // The snap folds the slivers of 1e-10 m the difference leaves where
        // the southern bank's line starts on the Rhine: a tolerance of 0, as
        // a caller may pass it, made them result lines crossing the Rhine and
        // is taken as the default snap.
        run.setExtendDistanceEpsilon(200);
        run.setFuzzyTolerance(0);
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

        // Inside the river area only the extension pieces remain, and each
        // ends on a drawn line; an end inside the area (off its outline) was
        // moved there and lies on a drawn line.
        Geometries::GeoVectorT<Geometries::LineString*> drawn;
        for (const Geometries::LineString* line : existing)
            drawn.push_back(static_cast<Geometries::LineString*>(line->clone()));
        std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> drawnLines(
            Geometries::GeometryFactory::createMultiLineString(drawn, true));
        const Geometries::Geometry* area = run.getBufferGeos();
        ASSERT_NE(area, nullptr);
        std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> outline(
            GeosBridge::GeometryAlgo::boundary(area));
        std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> inside(
            GeosBridge::GeometryAlgo::intersection(result, area));
        auto toDrawn = [&drawnLines](const Geometries::Point& p) {
            std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> point(
                Geometries::GeometryFactory::createPoint(p));
            return GeosBridge::GeometryAlgo::distance(point.get(), drawnLines.get());
        };
        // An extension piece is no longer than the extension distance and
        // ends on a drawn line.
        for (const Geometries::LineString* piece : skeletonRealLinesOf(inside.get()))
            if (piece->getLength() > 1e-6) {
                EXPECT_LE(piece->getLength(), 200 + 1e-6);
                EXPECT_LT(std::min(toDrawn(piece->getStart()), toDrawn(piece->getEnd())), 1e-6);
            }
        int moved = 0;
        for (const Geometries::LineString* line : skeletonRealLinesOf(result))
            for (const Geometries::Point& end : {line->getStart(), line->getEnd()}) {
                std::unique_ptr<Geometries::Geometry, KernelTest::GeometryRelease> point(
                    Geometries::GeometryFactory::createPoint(end));
                if (GeosBridge::GeometryAlgo::distance(point.get(), area) > 1e-6 ||
                    GeosBridge::GeometryAlgo::distance(point.get(), outline.get()) <= 1e-6)
                    continue;
                ++moved;
                EXPECT_LT(GeosBridge::GeometryAlgo::distance(point.get(), drawnLines.get()), 1e-6)
                    << end.getX() << " " << end.getY();
            }
        EXPECT_GT(moved, 0);
        RefineKernel::TopologyCheck check;
        check.setTopology(run.getTopology());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
    EXPECT_GT(split, 0);
    EXPECT_GT(processed, 0);
}

} // namespace HydroKernel
} // namespace Vel

#endif
