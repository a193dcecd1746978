// The branch passes of the skeleton extraction on the Liechtenstein land use,
// judged with GEOS. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "SkeletonRealDataSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Builds the topology of given lines as process does, without the passes.
class ExtractBranchRawTopology : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::buildSkeletonLinesTopology;
};

// Counts the nodes where exactly one arc ends. A null topology gives 0 and null nodes are passed
// over.
std::size_t extractBranchFreeEnds(Algorithm::Topology* topology)
{
    std::size_t ends = 0;
    if (!topology)
        return ends;
    for (const Algorithm::TopoNode* node : topology->getTopoNodes())
        ends += node && node->getArcSpokeSize() == 1 ? 1 : 0;
    return ends;
}

// Extracts the lines of every polygon with one extractor and stores each result under its
// polygon's own index, so runs in either order compare directly. With a null judge the checks are
// skipped and pruned is not touched; with a judge it must point to a counter, which is added to,
// not reset.
std::vector<SkeletonTest::LineCoordinates> extractBranchRun(const std::vector<SkeletonTest::OwnedGeometry>& polygons,
                                                            bool reverse, const ArcSnapTest::GeosContext* judge,
                                                            std::size_t* pruned)
{
    const std::size_t count = polygons.size();
    std::vector<SkeletonTest::LineCoordinates> out(count);
    SkeletonLineExtract extract;
    extract.setTShapeLength(20);
    extract.setCrossLength(10);
    for (std::size_t n = 0; n < count; ++n) {
        // With 5 polygons the reversed run takes 4, 3, 2, 1, 0; counting n upwards keeps the
        // unsigned index from wrapping below zero.
        const std::size_t i = reverse ? count - 1 - n : n;
        // The extractor gets only raw pointers into generate, which lives for one turn of the
        // loop, so reset has to come before the turn ends.
        auto generate = SkeletonTest::triangulate(polygons[i].get());
        extract.setTriangleGenerate(generate.get());
        extract.setDelaunayTopology(generate->getDelaunayTopology());
        extract.process();
        out[i] = SkeletonTest::coordinatesOf(extract.getResultSkeletonLines());
        if (judge) {
            SkeletonTest::expectCleanDataLines(*judge, polygons[i].get(), extract.getResultSkeletonLines(), i);
            Algorithm::Topology* topology = extract.getTopology();
            if (topology) {
                for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
                    if (node && node->getArcSpokeSize() == 2) {
                        // Two spokes at a node are accepted only if they are the same, as where a
                        // closed ring starts and ends; two different arcs should have been joined
                        // into one.
                        EXPECT_EQ(node->getSpoke(0), node->getSpoke(1)) << "polygon " << i;
                    }
                }
            }
            // The raw lines of the walk, noded the same way, have at least
            // as many free ends.
            ExtractBranchRawTopology raw;
            for (Geometries::Geometry* line : extract.getSourceSkeletonLines())
                raw.addSourceSkeletonLine(line, false);
            raw.buildSkeletonLinesTopology();
            const std::size_t rawEnds = extractBranchFreeEnds(raw.getTopology());
            const std::size_t ends = extractBranchFreeEnds(topology);
            // A failed expectation does not stop the run, so the subtraction below still has to
            // hold when ends is larger: 5 raw and 7 left add 5 - 5 = 0 instead of wrapping.
            EXPECT_LE(ends, rawEnds) << "polygon " << i;
            *pruned += rawEnds - std::min(ends, rawEnds);
        }
        extract.reset();
    }
    return out;
}

TEST(SkeletonExtractBranchRealData, LandUseLinesStayCleanAndLoseFreeEnds)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(false);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    std::size_t pruned = 0;
    const auto forward = extractBranchRun(polygons, false, &geos, &pruned);
    // The passes do take branches away on real outlines.
    EXPECT_GT(pruned, 0u);
    std::size_t withLines = 0;
    for (const auto& lines : forward)
        withLines += lines.empty() ? 0 : 1;
    // The division rounds down: of 7 polygons at least 4 must give lines.
    EXPECT_GT(withLines, polygons.size() / 2);
    const auto backward = extractBranchRun(polygons, true, nullptr, nullptr);
    // The lines are compared unsorted, so their order must match as well as their coordinates.
    for (std::size_t i = 0; i < polygons.size(); ++i)
        EXPECT_EQ(forward[i], backward[i]) << "polygon " << i;
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
