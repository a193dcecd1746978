// The touching-river passes and the name repair on the Liechtenstein
// waterways (76 lines, 27 named, two closed riverbank rings), built with the
// arc clean-up steps and named by the name field (name ID 0: no name).

#include <HydroKernel/Identity/RepairEntityInfo.h>
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include "RiverNetTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RiverNetWaterways.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;

// Runs TouchMainRive and RepairEntityInfo on the named waterways and checks what each must
// preserve. The river test compares total length and name IDs between the input and the separate
// result topology. The repair test takes a snapshot of each arc, repairs the same topology in
// place and walks the arcs again in the same order. Both record counts as test properties, which
// are reported but not checked.
double touchRealLength(Algorithm::Topology& topology, std::set<int>& names)
{
    double total = 0.0;
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr) {
            total += arc->getLineString()->getLength();
            names.insert(arc->getNameID());
        }
    return total;
}

TEST(TouchMainRiveRealDataTest, RiversCoverTheNetworkWithItsOwnNames)
{
    RiverNetTest::TopologyPtr working = RiverNetTest::readNamedWaterways();
    if (!working)
        GTEST_SKIP() << "no Liechtenstein waterways";
    std::set<int> inputNames;
    const double inputLength = touchRealLength(*working, inputNames);
    const std::size_t inputArcs = working->getTopoArcsSize();

    TouchMainRive rivers;
    rivers.setTopology(working.get());
    rivers.setAngleEpsilon(0.2);
    // The list is flat and read in twos, so these two zeros make the single pair (0, 0).
    Algorithm::AlgorithmVectorT<int> voidIds;
    voidIds.push_back(0);
    voidIds.push_back(0);
    rivers.setVoidNameIDs(voidIds);
    rivers.process();

    // getTopology gives the result topology owned by rivers, not the working one passed to
    // setTopology, so rivers must outlive this reference.
    Algorithm::Topology& result = *rivers.getTopology();
    std::set<int> resultNames;
    // Arcs may stay in the working topology, for example a ring without a dangling node. Their
    // length is measured for the failure message.
    const double leftLength = touchRealLength(*working, resultNames);
    // The call above also collected the names left in the working topology; without this they
    // would be checked as names of the result.
    resultNames.clear();
    const double resultLength = touchRealLength(result, resultNames);
    EXPECT_GT(rivers.getPasses(), 1u);
    EXPECT_GT(result.getTopoArcsSize(), 0u);
    // The result must hold the whole input length, leftover arcs included. The tolerance is
    // relative, one millionth of the input length, to allow for rounding in the sums.
    EXPECT_NEAR(resultLength, inputLength, 1e-6 * inputLength) << leftLength << " left in the working topology";
    for (int name : resultNames)
        EXPECT_EQ(inputNames.count(name), 1u) << "name ID " << name << " is not the input's";
    RefineKernel::TopologyCheck check;
    check.setTopology(&result);
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    RecordProperty("input_arcs", static_cast<int>(inputArcs));
    RecordProperty("result_arcs", static_cast<int>(result.getTopoArcsSize()));
    RecordProperty("passes", static_cast<int>(rivers.getPasses()));
    RecordProperty("left_arcs", static_cast<int>(working->getTopoArcsSize()));
    int dangling = 0;
    for (const Algorithm::TopoNode* node : working->getTopoNodes())
        dangling += node != nullptr && node->getArcSpokeSize() == 1 ? 1 : 0;
    RecordProperty("left_dangling_nodes", dangling);
}

TEST(TouchMainRiveRealDataTest, NameRepairOnlyLowersTheUnnamedAndKeepsTheGeometry)
{
    RiverNetTest::TopologyPtr topology = RiverNetTest::readNamedWaterways();
    if (!topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    struct Before {
        const TopoArc* arc;
        int layer;
        int name;
        unsigned char flag;
        std::vector<std::pair<double, double> > points;
    };
    std::vector<Before> before;
    std::size_t unnamedBefore = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // The points are copied as plain pairs, so the snapshot does not change if the repair
        // alters the arc's line.
        Before b{arc, arc->getLayerID(), arc->getNameID(), arc->getFlag(), {}};
        for (const auto& p : arc->getLineString()->getPoints())
            b.points.push_back({p.getX(), p.getY()});
        before.push_back(b);
        unnamedBefore += arc->getNameID() == 0 ? 1 : 0;
    }
    RepairEntityInfo repair;
    repair.setTopology(topology.get());
    repair.setAngleEpsilon(0.2);
    Algorithm::AlgorithmVectorT<int> voidIds;
    voidIds.push_back(0);
    voidIds.push_back(0);
    repair.setVoidNameIDs(voidIds);
    repair.repairArcFeature();

    // This must stop the test on failure: the walk below takes one snapshot entry for each arc and
    // would run past the end of before if arcs had been added.
    ASSERT_EQ(topology->getTopoArcsSize(), before.size()) << "an arc added or deleted";
    std::size_t unnamedAfter = 0;
    std::size_t changed = 0;
    std::size_t i = 0;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // i moves on only for non-null slots, as in the first walk, so entry and arc stay in step.
        const Before& b = before[i++];
        // If the order had changed, the comparisons below would set one arc against another's
        // snapshot.
        ASSERT_EQ(arc, b.arc);
        unnamedAfter += arc->getNameID() == 0 ? 1 : 0;
        // A change of layer ID alone also counts as a repair, so changed can exceed the drop in
        // unnamed arcs.
        const bool identityChanged = arc->getLayerID() != b.layer || arc->getNameID() != b.name;
        changed += identityChanged ? 1 : 0;
        if (identityChanged)
            EXPECT_TRUE(Algorithm::TopologyUtil::isTopoArcFlag(arc, 1)) << "a repaired arc without flag bit 1";
        else
            EXPECT_EQ(arc->getFlag(), b.flag) << "an unrepaired arc's flag changed";
        std::vector<std::pair<double, double> > points;
        for (const auto& p : arc->getLineString()->getPoints())
            points.push_back({p.getX(), p.getY()});
        // Exact equality of the doubles is intended, since a repair may change IDs and flags but
        // not move a point.
        EXPECT_EQ(points, b.points) << "an arc reshaped";
    }
    EXPECT_LT(unnamedAfter, unnamedBefore);
    // Shows that the repair did some work, so the flag check for repaired arcs ran at least once.
    EXPECT_GT(changed, 0u);
    RecordProperty("unnamed_before", static_cast<int>(unnamedBefore));
    RecordProperty("unnamed_after", static_cast<int>(unnamedAfter));
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
