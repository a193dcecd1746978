// The road repair on the Liechtenstein roads, a 3 m stretch cut out of the
// middle of every tenth arc longer than 50 m: hooks trimmed and ends linked
// at 5 m without taking junctions apart or turning roads round.

#include <RefineKernel/EntityRepair/RoadGeoRepair.h>

#include "EntityRepairTestSupport.h"
#include "MiddleCut.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LineString.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RepairTest {
namespace RoadRepairRealDataTesting {
namespace {

typedef std::pair<XY, XY> RoadRealSegment;

std::set<RoadRealSegment> roadRealSegments(Algorithm::Topology& topology)
{
    std::set<RoadRealSegment> segments;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        const Path path = pathOf(arc);
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            segments.insert(RoadRealSegment(path[i], path[i + 1]));
    }
    return segments;
}

TEST(RoadRepairRealDataTest, TrimmingAndLinkingKeepJunctionsAndDirections)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        GTEST_SKIP() << "no Liechtenstein roads";
    // The roads built once, and every tenth open arc longer than 50 m cut
    // by 3 m in its middle, so that there are gaps to link.
    std::vector<Path> lines;
    {
        Algorithm::Topology whole;
        whole.setFuzzyTolerance(0.5);
        for (int i = 0; i < reader.count(); ++i)
            for (const KernelTest::OwnedGeometry& g : reader.linesOf(i))
                whole.addGeometry(g.get(), i, 1, 0, -1);
        whole.dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        std::size_t index = 0;
        for (const Algorithm::TopoArc* arc : whole.getTopoArcs()) {
            MiddleCut cut;
            const Path path = pathOf(arc);
            if (index++ % 10 == 0 && arc->getLineString()->getLength() > 50 &&
                arc->getStartNode() != arc->getEndNode() && cutMiddle(path, 3, 1, cut)) {
                lines.push_back(cut.first);
                lines.push_back(cut.second);
            } else {
                lines.push_back(path);
            }
        }
    }
    Algorithm::Topology topology;
    buildRealPaths(topology, lines);

    std::map<XY, std::size_t> spokes;
    std::set<XY> dangles;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        const XY at(node->getPoint().getX(), node->getPoint().getY());
        spokes[at] = node->getArcSpokeSize();
        if (node->getArcSpokeSize() == 1)
            dangles.insert(at);
    }
    const std::size_t danglesBefore = dangles.size();
    const std::set<RoadRealSegment> input = roadRealSegments(topology);

    RoadGeoRepair repair;
    repair.setTopology(&topology);
    repair.setConnectDisEpsilon(5);
    repair.setCollinearAngleEpsilon(10 * M_PI / 180);
    repair.setCollinearLineDisEpsilon(1);
    repair.trimRoad();
    // Trimming only drops vertices at ends: every segment left is an input
    // segment in its input direction.
    std::size_t reversed = 0;
    for (const RoadRealSegment& s : roadRealSegments(topology))
        reversed += input.count(s) == 0 ? 1 : 0;
    EXPECT_EQ(reversed, 0u);
    // A trimmed end moved: its new place counts as a former dangling end.
    for (const Algorithm::TopoNode* node : topology.getTopoNodes())
        if (node->getArcSpokeSize() == 1)
            dangles.insert(XY(node->getPoint().getX(), node->getPoint().getY()));
    const std::size_t danglesAfterTrim = danglingNodes(topology);

    repair.processDoubleLineConnnect();
    RecordProperty("links", static_cast<int>(repair.getInsertArcs().size()));
    EXPECT_GT(repair.getInsertArcs().size(), 10u);
    for (const Algorithm::TopoArc* link : repair.getInsertArcs()) {
        const Path path = pathOf(link);
        EXPECT_EQ(dangles.count(path.front()), 1u)
            << "a link starts at (" << path.front().first << ", " << path.front().second << ")";
    }
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        const auto it = spokes.find(XY(node->getPoint().getX(), node->getPoint().getY()));
        if (it != spokes.end() && it->second >= 2) {
            EXPECT_GE(node->getArcSpokeSize(), it->second);
        }
    }
    std::size_t junctionsLeft = 0;
    std::size_t junctionsBefore = 0;
    for (const auto& entry : spokes) {
        if (entry.second < 2)
            continue;
        ++junctionsBefore;
        junctionsLeft += nodeAt(topology, entry.first) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(junctionsLeft, junctionsBefore);
    EXPECT_LE(danglingNodes(topology), danglesAfterTrim);
    EXPECT_LE(danglesAfterTrim, danglesBefore);
    EXPECT_LT(danglingNodes(topology), danglesBefore);
    EXPECT_TRUE(consistent(topology));
}

} // namespace
} // namespace RoadRepairRealDataTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel

#endif
