// Doubtful positions of the Liechtenstein roads and waterways in one
// topology, snapped away at 0.5 m in plain and in speed mode, and the result
// judged with GEOS: no position is left, the topology is consistent, no two
// arcs cross in their interiors, every vertex stays within 5 epsilon of the
// input lines and the total length barely changes.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include "ArcSnapTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)
#include "ArcSnapDataSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build reads the southern eighth of the data: a band keeps
// whole neighbourhoods, where the near misses lie.
const std::size_t kShare = 8;
#else
const std::size_t kShare = 1;
#endif

const double kDataEpsilon = 0.5;

double totalLength(Algorithm::Topology& topology)
{
    double length = 0.0;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        length += arc->getLineString()->getLength();
    return length;
}

TEST(TopoArcProcessorRealData, LiechtensteinRoadsAndWaterwaysLeaveNoNearMiss)
{
    const std::vector<std::pair<Path, int> > input = readLiechtensteinLines({"roads", "waterways"}, kShare);
    if (input.empty())
        GTEST_SKIP() << "the Liechtenstein roads and waterways are not available";
    const GeosContext geos;
    for (bool speed : {false, true}) {
        SCOPED_TRACE(speed ? "speed mode" : "plain mode");
        TopologyPtr topology = buildOfPaths(input);
        const double lengthBefore = totalLength(*topology);
        const std::size_t before = freshPositions(*topology, kDataEpsilon);
        // Real near misses, not a few.
        EXPECT_GT(before, 40u / kShare);
        ASSERT_TRUE(snapsClean(*topology, kDataEpsilon, speed));
        EXPECT_EQ(interiorCrossings(*topology, geos), 0u);
        EXPECT_LE(farthestVertex(*topology, input, geos), 5 * kDataEpsilon);
        const double lengthAfter = totalLength(*topology);
        EXPECT_LT(std::fabs(lengthAfter - lengthBefore), 0.001 * lengthBefore);
    }
}

} // namespace
} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel

#endif
