// The arc extension processor on the Liechtenstein data: the river pass on
// the waterways at 2 m, and the doubtful dangling ends of the roads and
// waterways at 5 m, judged with GEOS.

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include "ArcSnapTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "ArcSnapDataSupport.h"
#include "DanglingEndMeasure.h"

#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build reads the southern eighth of the roads and waterways.
const std::size_t kExtendShare = 8;
#else
const std::size_t kExtendShare = 1;
#endif

// The farthest that a node of the result lies from the nearest node of the
// input.
double farthestNodeMove(Topology& result, Topology& input, double reach)
{
    double farthest = 0.0;
    for (const TopoNode* node : result.getTopoNodes()) {
        const Point& p = node->getPoint();
        double least = -1.0;
        for (const TopoNode* before : input.findTopoNode(p, reach)) {
            const double d = std::sqrt(Point::Distance(p, before->getPoint(), false));
            least = least < 0 ? d : std::min(least, d);
        }
        farthest = std::max(farthest, least < 0 ? 2 * reach : least);
    }
    return farthest;
}

TEST(TopoArcExtendProcessorRealData, WaterwayDanglesSnapOntoTheVerticesWithinTwoMetres)
{
    const double distance = 2.0;
    const std::vector<std::pair<Path, int> > input = readLiechtensteinLines({"waterways"}, 1);
    if (input.empty())
        GTEST_SKIP() << "the Liechtenstein waterways are not available";
    TopologyPtr topology = buildOfPaths(input);
    const std::size_t before = danglesNearOtherVertices(*topology, distance);
    EXPECT_GT(before, 0u);
    TopoArcExtendProcessor processor;
    processor.setTopology(topology.get());
    processor.setMinDistanceEpsilon(distance);
    ASSERT_TRUE(processor.processRiver());
    topology->normalize();
    EXPECT_EQ(danglesNearOtherVertices(*topology, distance), 0u) << "of " << before;
    EXPECT_TRUE(consistentTopology(*topology));
}

TEST(TopoArcExtendProcessorRealData, RoadAndWaterwayDanglingEndsWithinFiveMetresAreCarriedOntoTheirArcs)
{
    const double distance = 5.0;
    const std::vector<std::pair<Path, int> > input =
        readLiechtensteinLines({"roads", "waterways"}, kExtendShare);
    if (input.empty())
        GTEST_SKIP() << "the Liechtenstein roads and waterways are not available";
    const GeosContext geos;
    TopologyPtr topology = buildOfPaths(input);
    TopologyPtr original = buildOfPaths(input);
    const std::size_t before = danglesNearOtherArcs(*topology, distance);
    EXPECT_GT(before, 10u / kExtendShare);
    TopoArcExtendProcessor processor;
    processor.setTopology(topology.get());
    processor.setMaxDistanceEpsilon(distance);
    ASSERT_TRUE(processor.processDoubtablePos());
    EXPECT_TRUE(processor.dealProcessUnits()) << processor.getErrorMessage();
    const std::size_t after = danglesNearOtherArcs(*topology, distance);
    EXPECT_LT(after, before) << processor.getPassCount() << " passes";
    EXPECT_EQ(interiorCrossings(*topology, geos), 0u);
    EXPECT_LE(farthestNodeMove(*topology, *original, 2 * distance), distance);
    EXPECT_TRUE(consistentTopology(*topology));
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel

#endif
