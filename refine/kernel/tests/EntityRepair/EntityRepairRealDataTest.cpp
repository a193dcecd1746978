// The power-line repair on real lines: the Liechtenstein roads with a 3 m
// stretch cut out of the middle of every tenth arc longer than 50 m,
// repaired with links and extensions at 5 m.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "EntityRepairTestSupport.h"
#include "MiddleCut.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
// Inside the support namespace: its names come first whatever a unity
// batch brings in from other test files.
namespace RepairTest {
namespace EntityRepairRealDataTesting {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;

const double kCut = 3;

struct Cut {
    XY a, b;
    bool straight;
};

struct CutRoads {
    std::vector<Path> lines;
    std::vector<Cut> cuts;
};

Path pathOfLine(const Geometries::LineString& line)
{
    Path path;
    for (const Point& p : line.getPoints())
        path.emplace_back(p.getX(), p.getY());
    return path;
}

// The line without the stretch of kCut round its middle, as two lines; a
// cut counts as straight more than 1 m (twice the fuzzy tolerance) from the
// vertices of its segment.
void cutMiddle(const Path& path, CutRoads& out)
{
    MiddleCut cut;
    if (!RepairTest::cutMiddle(path, kCut, 1, cut))
        return;
    out.lines.push_back(cut.first);
    out.lines.push_back(cut.second);
    out.cuts.push_back({cut.a, cut.b, cut.straight});
}

// The roads built once, their arcs read back and every tenth open arc
// longer than 50 m cut in the middle.
CutRoads cutRoads()
{
    CutRoads roads;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        return roads;
    Topology topology;
    topology.setFuzzyTolerance(0.5);
    for (int i = 0; i < reader.count(); ++i)
        for (const KernelTest::OwnedGeometry& g : reader.linesOf(i))
            topology.addGeometry(g.get(), i, 1, 0, -1);
    topology.dealNodeArcTopology(Algorithm::kStepsArcCleanup);
    std::size_t index = 0;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        const Geometries::LineString& line = *arc->getLineString();
        const Path path = pathOfLine(line);
        if (index++ % 10 == 0 && line.getLength() > 50 && arc->getStartNode() != arc->getEndNode())
            cutMiddle(path, roads);
        else
            roads.lines.push_back(path);
    }
    return roads;
}

std::unique_ptr<Topology> buildRoads(const CutRoads& roads)
{
    std::unique_ptr<Topology> topology(new Topology());
    topology->setFuzzyTolerance(0.5);
    int id = 0;
    for (const Path& path : roads.lines) {
        Geometries::LineString* line = Geometries::GeometryFactory::createLineString(pointsOf(path));
        topology->addGeometry(line, ++id, 1, 0, -1);
        Geometries::GeometryFactory::destoryGeometry(line);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    return topology;
}

std::vector<Path> repair(Topology& topology)
{
    PowerLineGeoRepair repair;
    repair.setTopology(&topology);
    repair.setProMode(6);
    repair.setConnectDisEpsilon(5);
    repair.setCollinearAngleEpsilon(10 * M_PI / 180);
    repair.setCollinearLineDisEpsilon(1);
    repair.process();
    std::vector<Path> links;
    for (const TopoArc* arc : repair.getInsertArcs())
        links.push_back(pathOf(arc));
    return links;
}

// Whether a dangling end other than the two cut ends lies within 5 m of
// either.
bool otherDangleNear(Topology& topology, const Cut& cut)
{
    for (const XY& end : {cut.a, cut.b}) {
        Geometries::Envelope window(end.first - 5, end.second - 5, end.first + 5, end.second + 5);
        for (TopoNode* node : topology.searchTopoNodes(window)) {
            if (node->getArcSpokeSize() != 1 || near(node->getPoint(), cut.a) || near(node->getPoint(), cut.b))
                continue;
            if (std::hypot(node->getPoint().getX() - end.first, node->getPoint().getY() - end.second) < 5)
                return true;
        }
    }
    return false;
}

TEST(EntityRepairRealDataTest, CutRoadsAreClosedByOneLinkEach)
{
    const CutRoads roads = cutRoads();
    if (roads.lines.empty())
        GTEST_SKIP() << "no Liechtenstein roads";
    ASSERT_FALSE(roads.cuts.empty());
    std::unique_ptr<Topology> topology = buildRoads(roads);
    std::set<std::pair<double, double>> dangles;
    for (const TopoNode* node : topology->getTopoNodes())
        if (node->getArcSpokeSize() == 1)
            dangles.insert(XY(node->getPoint().getX(), node->getPoint().getY()));
    std::vector<const Cut*> expected;
    for (const Cut& cut : roads.cuts) {
        const TopoNode* a = nodeAt(*topology, cut.a);
        const TopoNode* b = nodeAt(*topology, cut.b);
        if (cut.straight && a != nullptr && b != nullptr && a->getArcSpokeSize() == 1 &&
            b->getArcSpokeSize() == 1 && !otherDangleNear(*topology, cut))
            expected.push_back(&cut);
    }
    ASSERT_GT(expected.size(), 10u);
    RecordProperty("checkedCuts", static_cast<int>(expected.size()));

    const std::vector<Path> links = repair(*topology);
    for (const Cut* cut : expected) {
        std::size_t joining = 0;
        for (const Path& link : links)
            joining += samePath({cut->a, cut->b}, link) ? 1 : 0;
        EXPECT_EQ(1u, joining) << "cut at (" << cut->a.first << ", " << cut->a.second << ")";
    }
    for (const Path& link : links)
        EXPECT_EQ(1u, dangles.count(link.front())) << "a link starts at (" << link.front().first << ", "
                                                   << link.front().second << ")";
    EXPECT_LE(danglingNodes(*topology), dangles.size());
    EXPECT_TRUE(consistent(*topology));

    std::unique_ptr<Topology> again = buildRoads(roads);
    const std::vector<Path> second = repair(*again);
    ASSERT_EQ(links.size(), second.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(links[i], second[i]);
}

} // namespace
} // namespace EntityRepairRealDataTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel

#endif
