// The thinning records and the road-net simplifier's order of passes.

#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoKernel/network/RoadNetSimplifier.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include "arcedit/ArcEditTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ArcEditTest;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::CartoKernel::PointGroupSimplifyPara;
using Vel::CartoKernel::RoadNetSimplifier;
using Vel::CartoKernel::RoadNetSimplifyPara;

// Checks the thinning records on their own, then the simplifier that reads them. The simplifier
// tests build a topology from passesFixture, hand its raw pointer to a RoadNetSimplifier, add a
// record and call dealRoadNetSelection, then judge the run by the removed or the live arcs. The
// topology, the record and setRecordRemovedArcs have to be in place before that call. Most tests
// start from arc cleanup alone; the steps combined here add the faces, so that the area test
// begins with them already built.
constexpr std::uint16_t kSteps = Vel::Algorithm::kStepsArcCleanup | Vel::Algorithm::kStepFaces;

TEST(RoadNetSimplifyPara, DefaultsCloneAndClear)
{
    RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
    EXPECT_EQ(record->getDangleStyle(), 1u);
    EXPECT_EQ(record->getBackBoneAngleEpsilon(), 0.6);
    EXPECT_FALSE(record->getIsolation() || record->getDangle() || record->getBackBone() || record->getIsland());
    EXPECT_EQ(record->getIsolationTolerance() + record->getDangleTolerance() + record->getBackBoneTolerance() +
                  record->getBackBoneArea() + record->getIslandLength() + record->getIslandArea(),
              0.0);
    EXPECT_EQ(record->getBackBoneStyle(), 0u);
    EXPECT_EQ(record->getRestrictLayerCount(), 0);

    record->setIsland(true);
    record->setIslandLength(5.0);
    record->setIslandArea(7.0);
    AlgorithmVectorT<int> fids;
    fids.push_back(3);
    record->addRestrictCluster(2, fids);
    RoadNetSimplifyPara* copy = record->clone();
    EXPECT_TRUE(copy->getIsland());
    EXPECT_EQ(copy->getIslandLength(), 5.0);
    EXPECT_EQ(copy->getIslandArea(), 7.0);
    ASSERT_EQ(copy->getRestrictLayerCount(), 1);
    EXPECT_EQ(copy->getRestrictLayerID(0), 2);
    // Changes the copy's list in place through the returned reference. The original must still
    // hold only 3, which a clone sharing its lists would break.
    copy->getRestrictLayerFIDs(0).push_back(4);
    EXPECT_EQ(flat(record->getRestrictLayerFIDs(0)), std::vector<int>{3});

    // Clearing drops the restrict layers only: the island switch and its length survive.
    record->clear();
    EXPECT_EQ(record->getRestrictLayerCount(), 0);
    EXPECT_TRUE(record->getIsland());
    EXPECT_EQ(record->getIslandLength(), 5.0);
    // Destroying also sets the caller's pointer to null, so the second call below receives null
    // and has to accept it.
    RoadNetSimplifyPara::destroy(record);
    EXPECT_EQ(record, nullptr);
    RoadNetSimplifyPara::destroy(record);
    RoadNetSimplifyPara::destroy(copy);

    PointGroupSimplifyPara* points = PointGroupSimplifyPara::create();
    EXPECT_FALSE(points->getIntersection() || points->getDangle() || points->getBend() || points->getFlat() ||
                 points->getPsudoNode());
    EXPECT_EQ(points->getIntersectionSelect() + points->getBendSelect() + points->getFlatSelect(), 0);
    points->addRestrictCluster(1, fids);
    PointGroupSimplifyPara* pointsCopy = points->clone();
    // The list handed to both records still holds just 3, because the 4 above went into a clone's
    // own list.
    pointsCopy->getRestrictLayerFIDs(0).clear();
    EXPECT_EQ(flat(points->getRestrictLayerFIDs(0)), std::vector<int>{3});
    PointGroupSimplifyPara::destroy(points);
    PointGroupSimplifyPara::destroy(pointsCopy);
}

// One network where each pass removes an arc of its own:
//  - 10, a short dangle at a junction of two long roads (dangle pass);
//  - 20, a short isolated line (isolation pass);
//  - 30, a closed arc hanging at J, which 50 joins to junction K of the long
//    roads 60 and 61 (island pass); 50 becomes a dangle once 30 is gone
//    (second dangle pass) and 60 with 61 an isolated line once 50 is gone
//    (second isolation pass);
//  - 40, the longest side within the limit of a triangle with long spokes
//    at its corners (backbone pass).
std::vector<LineSpec> passesFixture()
{
    // Each entry gives the points, the feature ID and the layer. The triangle's sides are 10 (41),
    // about 8.49 (40) and about 7.21 (42) long. The ring 30 measures 20 around, and the dangles 10
    // and 50 are 1 and 2 long.
    return {
        {{{0, 0}, {100, 0}}, 11, 0},
        {{{100, 0}, {200, 0}}, 12, 0},
        {{{100, 0}, {100, 1}}, 10, 0},
        {{{0, 300}, {5, 300}}, 20, 0},
        {{{500, 0}, {505, 0}, {505, 5}, {500, 5}, {500, 0}}, 30, 0},
        {{{500, 0}, {500, -2}}, 50, 0},
        {{{450, -2}, {500, -2}}, 60, 0},
        {{{500, -2}, {550, -2}}, 61, 0},
        {{{1000, 0}, {1010, 0}}, 41, 0},
        {{{1010, 0}, {1004, 6}}, 40, 0},
        {{{1004, 6}, {1000, 0}}, 42, 0},
        {{{1000, 0}, {980, 0}}, 43, 0},
        {{{1010, 0}, {1030, 0}}, 44, 0},
        {{{1004, 6}, {1004, 26}}, 45, 0},
    };
}

// Switches on all four kinds of pass with limits fitted to passesFixture. The caller owns the
// returned record and must either hand it to a simplifier or destroy it.
RoadNetSimplifyPara* passesRecord()
{
    RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
    record->setDangle(true);
    // Takes in 10 (length 1) and 50 (length 2), but none of the spokes of 20.
    record->setDangleTolerance(3.0);
    record->setDangleStyle(0);
    record->setIsolation(true);
    // Lies between the two long roads: 60 with 61 makes 100 and goes, 11 with 12 makes 200 and
    // stays. The line as a whole counts, since 11 and 12 are only 100 each. The triangle with its
    // spokes totals about 86 and stays too, as it branches.
    record->setIsolationTolerance(150.0);
    record->setIsland(true);
    record->setIslandLength(100.0);
    record->setBackBone(true);
    // Falls between the sides 40 (8.49) and 41 (10), so 41 is out of reach and 40 is the longest
    // candidate.
    record->setBackBoneTolerance(9.0);
    return record;
}

// Keeps the order of the removal record, so comparing the result with a list checks the sequence
// of passes as well as the set of arcs.
std::vector<int> removedIds(RoadNetSimplifier& simplifier)
{
    std::vector<int> ids;
    for (const TopoArc* arc : simplifier.getRemovedArcs())
        ids.push_back(arc->getID());
    return ids;
}

TEST(RoadNetSimplifier, PassOrderInRemovalRecord)
{
    TopologyPtr t = buildTopology(passesFixture(), Vel::Algorithm::kStepsArcCleanup);
    RoadNetSimplifier simplifier;
    simplifier.setTopology(t.get());
    // With this off, 60 and 61 are expected as two entries of the record, although they form a
    // single line once 50 is gone.
    simplifier.setRemovePsudoNode(false);
    simplifier.setRecordRemovedArcs(true);
    // Passing true hands the record over, so the test does not destroy it; with false the
    // simplifier keeps a copy and the caller's record remains the caller's.
    simplifier.addPointGroupSimplifyPara(passesRecord(), true);
    simplifier.dealRoadNetSelection();
    // Read as passes: dangle (10), isolation (20), island (30), backbone (40), dangle again (50),
    // isolation again (60, 61). The repeats come after the backbone pass, hence 40 before 50.
    EXPECT_EQ(removedIds(simplifier), (std::vector<int>{10, 20, 30, 40, 50, 60, 61}));
    expectConsistent(*t);

    // The copies outlive the topology until clear, which keeps the settings.
    t.reset();
    for (const TopoArc* arc : simplifier.getRemovedArcs()) {
        // A recorded copy has no link to a node, since the nodes go with the topology, but it
        // carries its own line.
        EXPECT_EQ(arc->getStartNode(), nullptr);
        EXPECT_GT(arc->getLineString()->getLength(), 0.0);
    }
    simplifier.setStrokeLength(12.0);
    simplifier.setPOIRelateArcLength(3.0);
    simplifier.clear();
    EXPECT_TRUE(simplifier.getRemovedArcs().empty());
    EXPECT_EQ(simplifier.getPointGroupSimplifyParaCount(), 0u);
    EXPECT_EQ(simplifier.getTopology(), nullptr);
    EXPECT_EQ(simplifier.getStrokeLength(), 12.0);
    EXPECT_EQ(simplifier.getPOIRelateArcLength(), 3.0);
    EXPECT_FALSE(simplifier.getRemovePsudoNode());
    EXPECT_TRUE(simplifier.getRecordRemovedArcs());
}

TEST(RoadNetSimplifier, NetPolygonsOnlyForBackbone)
{
    {
        TopologyPtr t = buildTopology(passesFixture(), Vel::Algorithm::kStepsArcCleanup);
        const std::size_t arcs = liveArcs(*t).size();
        RoadNetSimplifier simplifier;
        simplifier.setTopology(t.get());
        // A null record is accepted as an entry: the run must neither remove an arc nor build net
        // polygons.
        simplifier.addPointGroupSimplifyPara(nullptr, true);
        simplifier.dealRoadNetSelection();
        EXPECT_EQ(liveArcs(*t).size(), arcs);
        EXPECT_EQ(t->getNetPolygonsSize(), 0u);
    }
    TopologyPtr t = buildTopology(passesFixture(), Vel::Algorithm::kStepsArcCleanup);
    const std::size_t arcs = liveArcs(*t).size();
    RoadNetSimplifier simplifier;
    simplifier.setTopology(t.get());
    RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
    // The backbone tolerance stays at its default of 0, so no side is short enough to go. The pass
    // still needs faces, and the run has to build them because the topology came without any.
    record->setBackBone(true);
    simplifier.addPointGroupSimplifyPara(record, true);
    simplifier.dealRoadNetSelection();
    EXPECT_EQ(liveArcs(*t).size(), arcs);
    EXPECT_GT(t->getNetPolygonsSize(), 0u);
}

// The triangle's face has the area 30: a backbone area of 0 or below means
// no limit, a positive one below 30 keeps the face.
TEST(RoadNetSimplifier, BackboneAreaLimit)
{
    // With 31 the face of 30 is within the limit again, so 40 goes as it does without a limit. The
    // ring's face never loses its arc here: that arc is 20 long, above the tolerance of 9.
    for (double area : {0.0, -5.0, 10.0, 31.0}) {
        SCOPED_TRACE(area);
        TopologyPtr t = buildTopology(passesFixture(), kSteps);
        RoadNetSimplifier simplifier;
        simplifier.setTopology(t.get());
        simplifier.setRecordRemovedArcs(true);
        RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
        record->setBackBone(true);
        record->setBackBoneTolerance(9.0);
        record->setBackBoneArea(area);
        simplifier.addPointGroupSimplifyPara(record, true);
        simplifier.dealRoadNetSelection();
        EXPECT_EQ(removedIds(simplifier), area == 10.0 ? std::vector<int>{} : std::vector<int>{40});
    }
}

TEST(RoadNetSimplifier, RecordAddedAsCopy)
{
    TopologyPtr t = buildTopology(passesFixture(), Vel::Algorithm::kStepsArcCleanup);
    RoadNetSimplifier simplifier;
    simplifier.setTopology(t.get());
    simplifier.setRecordRemovedArcs(true);
    RoadNetSimplifyPara* record = passesRecord();
    simplifier.addPointGroupSimplifyPara(record, false);
    // Switching everything off after the record was added must not reach the simplifier's copy, so
    // all seven arcs of the full run still go.
    record->setIsolation(false);
    record->setDangle(false);
    record->setIsland(false);
    record->setBackBone(false);
    simplifier.dealRoadNetSelection();
    EXPECT_EQ(removedIds(simplifier).size(), 7u);
    EXPECT_NE(simplifier.getPointGroupSimplifyPara(0), record);
    RoadNetSimplifyPara::destroy(record);
}

} // namespace
