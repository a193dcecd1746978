// Direction groups on Liechtenstein: the residential land-use polygons that
// hold 20 or more road arcs as blocks, over one topology of the roads.

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "../ArcSnap/ArcSnapGeos.h"
#include "DirGroupTestSupport.h"
#include "ResidentialRoadBlocks.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DirGroupTest::DirProbe;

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

void loadResidentialBlock(DirProbe& probe, DirGroupData::ResidentialBlocks& data, std::size_t block)
{
    probe.reset();
    probe.setTopology(data.topology.get());
    probe.setBlockPolygon(data.polygons[block].get());
    probe.setSrsTopoArcs(data.arcs[block]);
    probe.setInterValDis(100);
}

TEST(PolylineDirGroupRealDataTest, ResidentialBlocks)
{
    DirGroupData::ResidentialBlocks data;
    if (!data.load(20))
        GTEST_SKIP() << "the Liechtenstein data is not here";
    ArcSnapTest::GeosContext geos;

    std::size_t patterned = 0;
    for (std::size_t block = 0; block < data.polygons.size(); ++block) {
        SCOPED_TRACE(block);
        DirProbe probe;
        loadResidentialBlock(probe, data, block);
        ASSERT_TRUE(probe.recognize());
        DirGroupTest::expectDirInvariants(probe);
        const std::vector<std::vector<std::uint64_t> > groups = dirGroupSerials(probe);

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

        // A second object on the same block finds the same groups.
        DirProbe again;
        loadResidentialBlock(again, data, block);
        ASSERT_TRUE(again.recognize());
        EXPECT_EQ(dirGroupSerials(again), groups);

        // Without a direction tolerance no two strokes join.
        loadResidentialBlock(again, data, block);
        again.setAngleDiffEpsilon(0);
        ASSERT_TRUE(again.recognize());
        DirGroupTest::expectDirInvariants(again);
        EXPECT_EQ(again.m_dirGroups.size(), again.m_strokes.size() - again.getUnProcessTopoArcs().size());
        for (const PolylineDirGroup::StrokeList& group : again.m_dirGroups)
            EXPECT_EQ(group.size(), 1u);
        EXPECT_EQ(again.cacParallelRatio(), 0.0);
    }
    EXPECT_GE(data.polygons.size(), 3u);
    EXPECT_GT(patterned, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
