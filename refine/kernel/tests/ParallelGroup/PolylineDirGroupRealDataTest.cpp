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

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using DirGroupTest::DirProbe;

// Measures an arc with GEOS, so that the ratio under test is checked against lengths it did not
// compute itself.
double geosLength(const ArcSnapTest::GeosContext& geos, const TopoArc* arc)
{
    GEOSGeometry* line = geos.line(arc->getLineString());
    double length = 0;
    GEOSLength_r(geos.handle(), line, &length);
    // The geometry was created for this call and belongs to it, so it is released here with the
    // same handle that made it.
    GEOSGeom_destroy_r(geos.handle(), line);
    return length;
}

// The groups by creation serial, comparable across runs.
std::vector<std::vector<std::uint64_t> > dirGroupSerials(const DirProbe& probe)
{
    // The groups hold indices into m_strokes. Serials name the arcs themselves, so equal output
    // means the same arcs in the same order.
    std::vector<std::vector<std::uint64_t> > out;
    for (const PolylineDirGroup::StrokeList& group : probe.m_dirGroups) {
        out.emplace_back();
        for (std::uint64_t stroke : group)
            out.back().push_back(probe.m_strokes[stroke]->getSerial());
    }
    return out;
}

// Prepares a new or used probe for one block. The polygon and topology stay owned by data, which
// must therefore outlive the probe's use of them. Callers change further parameters after this
// call, because it starts with a reset.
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
    // The data set is optional, so a missing one skips the test instead of failing it.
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
        // The tolerance scales with the expected ratio. In a block without parallel strokes it is
        // zero, and the ratio must then be exactly 0.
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
        // Each stroke that was not handed back forms a group of its own, so the two counts must
        // add up to the number of strokes.
        EXPECT_EQ(again.m_dirGroups.size(), again.m_strokes.size() - again.getUnProcessTopoArcs().size());
        for (const PolylineDirGroup::StrokeList& group : again.m_dirGroups)
            EXPECT_EQ(group.size(), 1u);
        // A group of one stroke has no parallel partner and adds nothing to the ratio, hence an
        // exact 0.
        EXPECT_EQ(again.cacParallelRatio(), 0.0);
    }
    EXPECT_GE(data.polygons.size(), 3u);
    // The loop would also pass if no block showed a pattern, so at least one must have a ratio
    // above 0.
    EXPECT_GT(patterned, 0u);
}

// Keeps the order of the list, so comparing two results also catches a change of order that a set
// would hide.
std::vector<std::uint64_t> serialsOf(const PolylineDirGroup::ArcList& arcs)
{
    std::vector<std::uint64_t> out;
    for (const TopoArc* arc : arcs)
        out.push_back(arc->getSerial());
    return out;
}

// process over the blocks with the faces of the roads built, stepNumber 2:
// every thinned row keeps its boundary strokes and no more than
// stepNumber + 1 strokes between two it keeps.
TEST(PolylineDirGroupRealDataTest, ResidentialBlocksThinned)
{
    DirGroupData::ResidentialBlocks data;
    if (!data.load(20, true))
        GTEST_SKIP() << "the Liechtenstein data is not here";
    const std::uint64_t step = 2;
    std::size_t thinnedRows = 0;
    // Boundaries between two different faces, or a face and none.
    std::size_t withFaceBoundary = 0;
    std::size_t kept = 0;
    for (std::size_t block = 0; block < data.polygons.size(); ++block) {
        SCOPED_TRACE(block);
        DirProbe probe;
        loadResidentialBlock(probe, data, block);
        probe.setStepNumber(step);
        ASSERT_TRUE(probe.process());
        DirGroupTest::expectDirInvariants(probe);
        // Boundaries are kept per group under the same index, which the loop over the groups
        // relies on.
        ASSERT_EQ(probe.m_groupBoundaryArcs.size(), probe.m_dirGroups.size());

        const std::set<const TopoArc*> sources(data.arcs[block].begin(), data.arcs[block].end());
        const std::set<const TopoArc*> results(probe.getResultTopoArcs().begin(), probe.getResultTopoArcs().end());
        const std::set<const TopoArc*> handedBack(probe.getUnProcessTopoArcs().begin(),
                                                  probe.getUnProcessTopoArcs().end());
        // The set drops repeats, so equal sizes mean that no arc was returned twice.
        EXPECT_EQ(results.size(), probe.getResultTopoArcs().size());
        for (const TopoArc* arc : results) {
            EXPECT_EQ(sources.count(arc), 1u);
            // An arc is either a result or handed back, never both.
            EXPECT_EQ(handedBack.count(arc), 0u);
            // A straight stroke of a group.
            const std::uint64_t stroke = probe.strokeOf(arc);
            // An assertion that stops the test, since an index outside the strokes would make the
            // group lookup that follows meaningless.
            ASSERT_LT(stroke, probe.m_strokes.size());
            EXPECT_LT(probe.groupOf(arc), probe.m_dirGroups.size());
        }
        for (const TopoArc* arc : handedBack)
            EXPECT_EQ(sources.count(arc), 1u);
        kept += results.size();

        for (std::size_t g = 0; g < probe.m_dirGroups.size(); ++g) {
            const PolylineDirGroup::StrokeList& group = probe.m_dirGroups[g];
            // Single strokes and groups picked out by filterByExtension are not held to the
            // spacing rule. The 100 matches the interval set when the block was loaded.
            if (group.size() < 2 || probe.filterByExtension(group, 100, probe.m_angleDiffEpsilon))
                continue;
            ++thinnedRows;
            // Positions within the row, not stroke indices. They are collected in rising order,
            // which the binary search below needs.
            std::vector<std::uint64_t> keptAt;
            for (std::uint64_t p = 0; p < group.size(); ++p)
                if (results.count(probe.m_strokes[group[p]]) != 0)
                    keptAt.push_back(p);
            // Boundaries are positions in the row too, so group[p] has to translate them before
            // m_strokes is read.
            for (std::uint64_t p : probe.m_groupBoundaryArcs[g]) {
                EXPECT_TRUE(std::binary_search(keptAt.begin(), keptAt.end(), p)) << "boundary " << p;
                const TopoArc* arc = probe.m_strokes[group[p]];
                if (arc->getLeftPolygon() != arc->getRightPolygon())
                    ++withFaceBoundary;
            }
            // Written as k + 1 < size so that an empty list does not wrap around. With a step of
            // 2, kept positions 1 and 5 leave 3 strokes out, which is just allowed; 1 and 6 would
            // leave out 4 and fail.
            for (std::size_t k = 0; k + 1 < keptAt.size(); ++k)
                EXPECT_LE(keptAt[k + 1] - keptAt[k] - 1, step + 1) << "row " << g;
        }

        // A second object gives the same lists.
        DirProbe again;
        loadResidentialBlock(again, data, block);
        again.setStepNumber(step);
        ASSERT_TRUE(again.process());
        EXPECT_EQ(serialsOf(again.getResultTopoArcs()), serialsOf(probe.getResultTopoArcs()));
        EXPECT_EQ(serialsOf(again.getUnProcessTopoArcs()), serialsOf(probe.getUnProcessTopoArcs()));
    }
    // The checks inside the loops prove nothing if no row gets that far, so the counters make sure
    // that rows were thinned, face boundaries met and arcs kept.
    EXPECT_GT(thinnedRows, 0u);
    EXPECT_GT(withFaceBoundary, 0u);
    EXPECT_GT(kept, 0u);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
