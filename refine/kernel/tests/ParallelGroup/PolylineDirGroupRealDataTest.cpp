// Direction groups on Liechtenstein: the residential land-use polygons that
// hold 20 or more road arcs as blocks, over one topology of the roads.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "DirGroupTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DirGroupTest::DirProbe;

RoadShapeTest::TopologyPtr dirRoadTopology()
{
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!roads.isOpen())
        return nullptr;
    // Names become name IDs in order of first meeting; an unnamed road is
    // a name of its own.
    std::map<std::string, int> names;
    int next = 0;
    RoadShapeTest::TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    for (int i = 0; i < roads.count(); ++i) {
        const std::string name = roads.text(i, "name");
        int id = next;
        if (name.empty())
            ++next;
        else if (names.emplace(name, next).second)
            ++next;
        else
            id = names[name];
        for (const KernelTest::OwnedGeometry& g : roads.linesOf(i))
            topology->addGeometry(g.get(), i, 0, 0, id);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

PolylineDirGroup::ArcList dirBlockArcs(Algorithm::Topology& topology, const Geometries::Polygon& block)
{
    PolylineDirGroup::ArcList arcs;
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&block);
    for (TopoArc* arc : topology.searchTopoArcs(block.getEnvelope()))
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
            arcs.push_back(arc);
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    return arcs;
}

double geosLength(const ArcSnapTest::GeosContext& geos, const TopoArc* arc)
{
    GEOSGeometry* line = geos.line(arc->getLineString());
    double length = 0;
    GEOSLength_r(geos.handle(), line, &length);
    GEOSGeom_destroy_r(geos.handle(), line);
    return length;
}

// The groups by creation serial, comparable across runs.
std::vector<std::vector<std::uint64_t> > dirGroupSerials(const DirProbe& probe)
{
    std::vector<std::vector<std::uint64_t> > out;
    for (const PolylineDirGroup::StrokeList& group : probe.m_dirGroups) {
        out.emplace_back();
        for (std::uint64_t stroke : group)
            out.back().push_back(probe.m_strokes[stroke]->getSerial());
    }
    return out;
}

TEST(PolylineDirGroupRealDataTest, ResidentialBlocks)
{
    RoadShapeTest::TopologyPtr topology = dirRoadTopology();
    KernelTest::ShapeLayerReader landuse(KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (topology == nullptr || !landuse.isOpen())
        GTEST_SKIP() << "the Liechtenstein data is not here";
    ArcSnapTest::GeosContext geos;

    std::size_t blocks = 0;
    std::size_t patterned = 0;
    for (auto& part : landuse.polygons()) {
        if (landuse.text(part.first, "landuse") != "residential")
            continue;
        const PolylineDirGroup::ArcList sources = dirBlockArcs(*topology, *part.second);
        if (sources.size() < 20)
            continue;
        ++blocks;
        SCOPED_TRACE(part.first);

        std::vector<std::vector<std::uint64_t> > firstRun;
        for (int run = 0; run < 2; ++run) {
            DirProbe probe;
            probe.setTopology(topology.get());
            probe.setBlockPolygon(part.second.get());
            probe.setSrsTopoArcs(sources);
            probe.setInterValDis(100);
            ASSERT_TRUE(probe.recognize());
            DirGroupTest::expectDirInvariants(probe);
            if (run == 1) {
                EXPECT_EQ(dirGroupSerials(probe), firstRun);
                continue;
            }
            firstRun = dirGroupSerials(probe);

            double parallel = 0;
            for (const TopoArc* arc : probe.getParallelTopoArcs())
                parallel += geosLength(geos, arc);
            double all = 0;
            for (const TopoArc* arc : probe.m_strokes)
                all += geosLength(geos, arc);
            const double ratio = probe.cacParallelRatio();
            EXPECT_NEAR(ratio, parallel / all, 1e-9 * (parallel / all));
            if (ratio > 0)
                ++patterned;

            // Without a direction tolerance no two strokes join.
            probe.reset();
            probe.setTopology(topology.get());
            probe.setBlockPolygon(part.second.get());
            probe.setSrsTopoArcs(sources);
            probe.setInterValDis(100);
            probe.setAngleDiffEpsilon(0);
            ASSERT_TRUE(probe.recognize());
            DirGroupTest::expectDirInvariants(probe);
            for (const PolylineDirGroup::StrokeList& group : probe.m_dirGroups)
                EXPECT_EQ(group.size(), 1u);
            EXPECT_EQ(probe.cacParallelRatio(), 0.0);
        }
    }
    EXPECT_GE(blocks, 3u);
    EXPECT_GT(patterned, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
