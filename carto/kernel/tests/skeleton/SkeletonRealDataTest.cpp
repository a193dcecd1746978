// Skeleton lines on real data: the lines traced through the triangulation
// of the buffered Rhine, and the sharp-angle repair of the skeleton lines of
// the Liechtenstein land-use polygons, each inside its own polygon.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::SkeletonExtraction;
using CartoKernel::SkeletonLineRepairAngle;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every eighth polygon keeps the run to seconds.
constexpr int kSampleStride = 8;
#else
// With a stride of 1 the land-use test visits each record of its layer; the waterways test does
// not use the stride.
constexpr int kSampleStride = 1;
#endif

std::string layerPath(const char* relative)
{
    // Gives the layer path without an extension: layerPresent adds ".shp" itself, and the same
    // bare path goes to ShapeLayerReader.
    return std::string(VEL_SHARED_DATA_DIR) + "/" + relative;
}

bool layerPresent(const std::string& path)
{
    return std::filesystem::exists(path + ".shp");
}

} // namespace

TEST(SkeletonRealDataTest, MidpointLinesOfTheBufferedRhineLieInsideIt)
{
    const std::string path = layerPath("liechtenstein/waterways");
    // A missing layer skips the test, while a layer that is there but cannot be opened fails it at
    // the assertion on isOpen().
    if (!layerPresent(path))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(path);
    ASSERT_TRUE(reader.isOpen());
    MultiLineString* rhine = GeometryFactory::createMultiLineString();
    for (int i = 0; i < reader.count(); ++i) {
        if (reader.text(i, "name") != "Rhein")
            continue;
        // release() makes the OwnedGeometry give up its line, so it is not freed at the end of the
        // loop while rhine still refers to it. The cast takes each part to be a LineString without
        // checking.
        for (OwnedGeometry& part : reader.linesOf(i))
            rhine->addLineString(static_cast<LineString*>(part.release()), true);
    }
    ASSERT_GT(rhine->getCount(), 0u);
    OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(rhine));
    // Destroyed before the assertion on united, because a failed ASSERT returns from the test at
    // once and would skip a later cleanup.
    GeometryFactory::destoryGeometry(rhine);
    ASSERT_TRUE(united);
    OwnedGeometry area(GeosBridge::GeometryAlgo::buffer(united.get(), 50));
    ASSERT_TRUE(area);

    CartoKernel::TriangleGenerate generate;
    generate.addSourceGeometry(area.get(), -1);
    generate.buildDelaunayTopo(false, true, false, 2, false, false);
    ASSERT_NE(generate.getDelaunayTopology(), nullptr);

    std::unique_ptr<MultiLineString, KernelTest::GeometryRelease> lines(
        SkeletonExtraction::extractFilterSkeletonLinesByMidpoint(*generate.getDelaunayTopology()));
    ASSERT_TRUE(lines);
    // Without a line the loop below would check nothing and still pass.
    ASSERT_GT(lines->getCount(), 0u);
    // Each segment runs inside one flagged triangle.
    for (std::uint64_t i = 0; i < lines->getCount(); ++i)
        EXPECT_TRUE(GeosBridge::GeometryAlgo::coveredBy(lines->getGeometry(i), area.get())) << "line " << i;
}

TEST(SkeletonRealDataTest, RepairedLandUseSkeletonsStayInsideTheirPolygons)
{
    const std::string path = layerPath("liechtenstein/landuse");
    if (!layerPresent(path))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader reader(path);
    ASSERT_TRUE(reader.isOpen());
    int polygons = 0;
    int repaired = 0;
    // The stride counts records, not usable polygons: with 8 it reads records 0, 8, 16 and so on,
    // and a record skipped below is not replaced by the next one.
    for (int record = 0; record < reader.count(); record += kSampleStride) {
        OwnedGeometry polygon = reader.polygon(record);
        if (!polygon)
            continue;
        std::unique_ptr<MultiLineString, KernelTest::GeometryRelease> skeleton(
            SkeletonExtraction::extractSkeletonLines(polygon.get()));
        // Only a skeleton that is covered by its polygon before the repair goes on, so a line
        // found outside afterwards comes from the steps that follow and not from the extraction.
        // The null test must stay first, since the other two dereference the skeleton.
        if (!skeleton || skeleton->getCount() == 0 || !GeosBridge::GeometryAlgo::coveredBy(skeleton.get(), polygon.get()))
            continue;
        ++polygons;
        // A new topology for each record, so arcs of different polygons never meet at common
        // nodes.
        Algorithm::Topology topology;
        topology.addGeometry(skeleton.get(), record, 0, 0, -1);
        topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        SkeletonLineRepairAngle::ArcList arcs;
        for (Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc != nullptr)
                arcs.push_back(arc);
        // A raw pointer that has to be destroyed by hand at the end of the pass. The checks in
        // between are EXPECT and not ASSERT, so a failure does not leave the loop body before
        // that.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(polygon.get());
        SkeletonLineRepairAngle repair;
        repair.setTopology(&topology);
        repair.setPreparedSourcePolygon(prepared);
        repair.setInArcs(arcs);
        repair.setCanRepairArcs(arcs);
        if (repair.process())
            ++repaired;
        // The arcs are read from the topology again instead of from the list built above, so arcs
        // that the repair added or replaced are checked as well. This runs even when process()
        // returned false.
        for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            if (arc == nullptr)
                continue;
            EXPECT_TRUE(GeosBridge::GeometryAlgo::coveredBy(arc->getLineString(), polygon.get())) << "record " << record;
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    // Shows that the skips above did not drop all records, which would leave the containment check
    // unused.
    EXPECT_GT(polygons, 0);
    EXPECT_GT(repaired, 0) << "some land-use skeleton has a sharp junction";
}

#endif // VEL_TEST_HAVE_SHAPELIB
