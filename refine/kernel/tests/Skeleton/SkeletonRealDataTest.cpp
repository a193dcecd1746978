// Skeleton lines of the Liechtenstein land use and of its waterways
// buffered by 10 m, judged with GEOS. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonRealDataSupport.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::LineCoordinates;
using SkeletonTest::coordinatesOf;

// Runs the line extractor and the optimiser over the data polygons and checks that the lines are
// clean and do not depend on what was processed before. runAll uses one extractor and one
// optimiser for the whole list and resets them after each polygon. The test calls it forward with
// GEOS judging and then in reverse without, so state left over from a neighbouring polygon would
// show as unequal coordinates.
struct SkeletonPolygons {
    std::vector<SkeletonTest::OwnedGeometry> polygons;
};

// No node with two spokes but where a closed arc meets itself.
void expectNoPseudoNodes(Algorithm::Topology* topology, std::size_t index)
{
    // Having no topology at all is accepted and simply leaves nothing to check.
    if (!topology)
        return;
    for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
        if (!node || node->getArcSpokes().size() != 2)
            continue;
        // A closed arc appears twice among its node's spokes, so equal pointers mean a loop and
        // different ones mean two arcs left unjoined.
        EXPECT_EQ(node->getArcSpokes()[0], node->getArcSpokes()[1]) << "polygon " << index;
    }
}

// Both lists are indexed by polygon position whatever the run order, so two runs can be compared
// entry by entry.
struct RunResults {
    std::vector<LineCoordinates> extracted;
    std::vector<LineCoordinates> optimised;
};

RunResults runAll(const SkeletonPolygons& data, bool reverse, const ArcSnapTest::GeosContext* judge)
{
    RunResults out;
    const std::size_t count = data.polygons.size();
    out.extracted.resize(count);
    out.optimised.resize(count);
    SkeletonLineExtract extract;
    SkeletonLinesOptimize optimize;
    optimize.setIsOptimizeDelaunay(false);
    for (std::size_t n = 0; n < count; ++n) {
        // In reverse with 4 polygons, n = 0 gives polygon 3 and n = 3 gives polygon 0.
        const std::size_t i = reverse ? count - 1 - n : n;
        const Geometries::Geometry* polygon = data.polygons[i].get();
        {
            auto generate = SkeletonTest::triangulate(polygon);
            extract.setTriangleGenerate(generate.get());
            extract.setDelaunayTopology(generate->getDelaunayTopology());
            extract.process();
            out.extracted[i] = coordinatesOf(extract.getResultSkeletonLines());
            if (judge) {
                SkeletonTest::expectCleanDataLines(*judge, polygon, extract.getResultSkeletonLines(), i);
                expectNoPseudoNodes(extract.getTopology(), i);
            }
            // Reset while generate is still alive, because the extractor holds raw pointers into
            // it until then.
            extract.reset();
        }
        {
            // A second triangulation keeps the optimiser's input apart from the one the extractor
            // has worked on.
            auto generate = SkeletonTest::triangulate(polygon);
            optimize.setTriangleGenerate(generate.get());
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.dealOptimizeSkeletonLines();
            out.optimised[i] = coordinatesOf(optimize.getResultSkeletonLines());
            if (judge)
                SkeletonTest::expectCleanDataLines(*judge, polygon, optimize.getResultSkeletonLines(), i);
            optimize.reset();
        }
    }
    return out;
}

TEST(SkeletonRealData, LandUseAndBufferedWaterwaysGiveCleanRepeatableLines)
{
    const SkeletonPolygons data{SkeletonTest::loadDataPolygons(true)};
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    const RunResults forward = runAll(data, false, &geos);
    std::size_t withLines = 0;
    for (const LineCoordinates& lines : forward.extracted)
        withLines += lines.empty() ? 0 : 1;
    // Guards against empty results that would compare equal in both runs. The division rounds
    // down, so 7 polygons need at least 4 with lines.
    EXPECT_GT(withLines, data.polygons.size() / 2);
    const RunResults backward = runAll(data, true, nullptr);
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        EXPECT_EQ(forward.extracted[i], backward.extracted[i]) << "polygon " << i;
        EXPECT_EQ(forward.optimised[i], backward.optimised[i]) << "polygon " << i;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
