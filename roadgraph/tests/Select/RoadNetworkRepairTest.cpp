// The repair after a selection: dead ends bring back the deleted roads they
// met, loose pieces and spurs go by the length rule inside the boundary
// region, and chains run through pseudo nodes.

#include <RoadGraphOps/Select/RoadNetworkSelect.h>

#include "RefineOpsTestSupport.h"
#include "support/RoadSelectTestNetwork.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

using RoadSelectTest::Road;
using RoadSelectTest::RoadNet;

// The kernel with its boundary region settable, as a selection with the
// boundary flag would leave it.
class RepairProbe : public RoadNetworkSelect {
public:
    using RoadSelectKernel::setBoundaryRegion;
};

struct RepairFilterRelease {
    void operator()(RefineKernel::TopologyArcFilter* f) const { RefineKernel::TopologyArcFilter::destroy(f); }
};

// Road A (1) ends on road B (2) at (1, 0); C (3) leaves B at (2, 0) and D
// (4) joins A and C below. B's outer arcs end free.
std::vector<Road> repairTJunction()
{
    return {Road{1, 0, {{{1, 0}, {1, -2}}}},
            Road{2, 0, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}}},
            Road{3, 0, {{{2, 0}, {2, -2}}}},
            Road{4, 0, {{{0, -2}, {1, -2}}, {{1, -2}, {2, -2}}}}};
}

void repairRun(RoadNet& net, RepairProbe& kernel, const std::vector<int>& deletedNames)
{
    kernel.setTopology(net.topology.get());
    kernel.addSelectLayerID(0);
    kernel.addSelectLayerID(1);
    kernel.addSelectLayerID(2);
    RoadSelectKernel::TopoArcVector doomed;
    for (Algorithm::TopoArc* arc : net.topology->getTopoArcs())
        for (int name : deletedNames)
            if (arc != nullptr && arc->getNameID() == name)
                doomed.push_back(arc);
    std::unique_ptr<RefineKernel::TopologyArcFilter, RepairFilterRelease> filter(
        RefineKernel::TopologyArcFilter::create());
    kernel.repairProcess(doomed, filter.get());
}

// B is deleted: A's and C's ends are free now, so B's arc between them
// comes back; its two arcs that ended free before do not.
TEST(RoadNetworkRepair, DeadEndsBringBackTheRoadTheyMet)
{
    RoadNet net = RoadSelectTest::networkOf(repairTJunction());
    RepairProbe kernel;
    kernel.setSimLen(0);
    repairRun(net, kernel, {2});
    const std::map<int, double> expected{{1, 2.0}, {2, 1.0}, {3, 2.0}, {4, 2.0}};
    EXPECT_EQ(net.lengthByName(), expected);
    EXPECT_NE(net.arcBetween({1, 0}, {2, 0}), nullptr);
    EXPECT_EQ(net.arcBetween({0, 0}, {1, 0}), nullptr);

    // An unselected layer's road stays deleted.
    RoadNet other = RoadSelectTest::networkOf(repairTJunction());
    RepairProbe unselected;
    unselected.setSimLen(0);
    unselected.setTopology(other.topology.get());
    unselected.addSelectLayerID(5);
    RoadSelectKernel::TopoArcVector doomed;
    for (Algorithm::TopoArc* arc : other.topology->getTopoArcs())
        if (arc->getNameID() == 2)
            doomed.push_back(arc);
    std::unique_ptr<RefineKernel::TopologyArcFilter, RepairFilterRelease> filter(
        RefineKernel::TopologyArcFilter::create());
    unselected.repairProcess(doomed, filter.get());
    EXPECT_EQ(other.lengthByName().count(2), 0u);
}

// With nothing deleted, the loose piece E (length 2) and the spurs of B and
// D (length 1 each) meet the length rule.
TEST(RoadNetworkRepair, LoosePiecesAndSpursByLength)
{
    struct Case {
        const char* name;
        double simLen;
        bool region; // a region holding the spurs' free ends, not E's
        double e, b, d;
    };
    const Case cases[] = {
        {"simLen < 0: every piece and spur", -1, false, 0, 1, 1},
        {"simLen = 0: nothing by length", 0, false, 2, 3, 2},
        {"a piece exactly as long as its threshold stays", 2, false, 2, 1, 1},
        {"longer threshold: the piece goes too", 3, false, 0, 1, 1},
        {"a piece whose free ends lie outside the region stays", 3, true, 2, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<Road> roads = repairTJunction();
        roads.push_back(Road{5, 0, {{{10, 10}, {12, 10}}}});
        RoadNet net = RoadSelectTest::networkOf(roads);
        RepairProbe kernel;
        kernel.setSimLen(c.simLen);
        if (c.region)
            kernel.setBoundaryRegion(GeosBridge::GeometryPreparedAlgo::create(
                RefineOpsTestSupport::wkt("POLYGON ((-1 -3, 4 -3, 4 1, -1 1, -1 -3))").get()));
        repairRun(net, kernel, {});
        std::map<int, double> left = net.lengthByName();
        EXPECT_DOUBLE_EQ(left[5], c.e) << c.name;
        EXPECT_DOUBLE_EQ(left[2], c.b) << c.name;
        EXPECT_DOUBLE_EQ(left[4], c.d) << c.name;
        EXPECT_DOUBLE_EQ(left[1], 2.0) << c.name;
    }
}

// A loose piece of two layers (length 20) goes by the larger own length
// unless one of them is negative; a piece of a layer without its own
// length after it uses the overall one.
TEST(RoadNetworkRepair, PiecesAcrossLayers)
{
    struct Case {
        const char* name;
        double second;
        bool goes;
    };
    const Case cases[] = {{"own lengths 50 and -1", -1, false}, {"own lengths 50 and 10", 10, true}};
    for (const Case& c : cases) {
        RoadNet net = RoadSelectTest::networkOf({Road{6, 0, {{{20, 0}, {30, 0}}}}, Road{6, 1, {{{30, 0}, {40, 0}}}},
                                                 Road{7, 2, {{{50, 0}, {51, 0}}}}});
        RepairProbe kernel;
        kernel.setSimLen(0);
        kernel.addLayerSimLen(0, 50);
        kernel.addLayerSimLen(1, c.second);
        kernel.addLayerSimLen(1, 1000); // the first value stays
        repairRun(net, kernel, {});
        std::map<int, double> left = net.lengthByName();
        EXPECT_EQ(left.count(6) == 0, c.goes) << c.name;
        EXPECT_DOUBLE_EQ(left[7], 1.0) << c.name;
    }
}

TEST(RoadNetworkRepair, ChainsThroughPseudoNodes)
{
    RoadNet net = RoadSelectTest::networkOf({Road{1, 0, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}}},
                                             Road{2, 0, {{{2, 0}, {2, 1}}}},
                                             Road{3, 0, {{{10, 0}, {11, 0}, {11, 1}, {10, 0}}}}});
    Algorithm::TopoArc* first = net.arcBetween({0, 0}, {1, 0});
    Algorithm::TopoArc* second = net.arcBetween({1, 0}, {2, 0});
    Algorithm::TopoArc* ring = net.arcBetween({10, 0}, {10, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(ring, nullptr);
    struct Case {
        const char* name;
        Algorithm::TopoArc* arc;
        Algorithm::TopoNode* node;
        std::size_t length;
    };
    const Algorithm::TopoNode* endOfFirst = first->getStartNode()->getPoint().getX() == 1 ? first->getStartNode()
                                                                                        : first->getEndNode();
    const Algorithm::TopoNode* freeOfFirst = endOfFirst == first->getStartNode() ? first->getEndNode()
                                                                                 : first->getStartNode();
    const Case cases[] = {
        {"on through a pseudo node, up to the junction", first, const_cast<Algorithm::TopoNode*>(endOfFirst), 2},
        {"towards a free end: the arc alone", first, const_cast<Algorithm::TopoNode*>(freeOfFirst), 1},
        {"a ring arc alone", ring, ring->getStartNode(), 1},
    };
    for (const Case& c : cases) {
        RoadSelectKernel::TopoArcVector chain;
        RoadSelectKernel::getPsudoNodeArcs(c.arc, c.node, chain);
        ASSERT_EQ(chain.size(), c.length) << c.name;
        EXPECT_EQ(chain[0], c.arc) << c.name;
        if (c.length == 2) {
            EXPECT_EQ(chain[1], second) << c.name;
        }
    }
    EXPECT_TRUE(RoadSelectKernel::isContainBoundaryPreparedPolygon(nullptr, second));
    GeosBridge::PreparedGeometry* region = GeosBridge::GeometryPreparedAlgo::create(
        RefineOpsTestSupport::wkt("POLYGON ((-1 -1, 5 -1, 5 5, -1 5, -1 -1))").get());
    EXPECT_FALSE(RoadSelectKernel::isContainBoundaryPreparedPolygon(region, second)) << "no free end";
    EXPECT_TRUE(RoadSelectKernel::isContainBoundaryPreparedPolygon(region, first));
    GeosBridge::GeometryPreparedAlgo::destroy(region);
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
