// Entity completion: which aided arcs touch one source layer at both ends,
// how the layer lists count, and the result list's life cycle.

#include <RefineKernel/EntityBuild/EntityCompletor.h>

#include "EntityBuildTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using EntityBuildTest::FeatureLine;

// Drives EntityCompletor over small topologies built from feature lines and compares the arcs it
// lists. The table test builds a new topology and completor per case, hands over source and aided
// layers, runs process, and then checks the listed arcs a second way through their end nodes.
// Another test takes a single completor through repeated runs, a copy and a reset, because results
// pile up between runs. The last test calls the static layer query directly on the two nodes of a
// shared arc. The completor receives raw topology pointers, while the tests keep ownership in a
// unique_ptr.
const int kCompletorS1 = 1;
const int kCompletorS2 = 2;
const int kCompletorAided = 5;

// The ids of the listed arcs, in order.
std::vector<int> completorIdsOf(const EntityCompletor& completor)
{
    std::vector<int> ids;
    for (const TopoArc* arc : completor.getAidedArcs())
        ids.push_back(arc->getID());
    return ids;
}

EntityCompletor::IntVector completorList(std::initializer_list<int> values)
{
    EntityCompletor::IntVector list;
    for (int value : values)
        list.push_back(value);
    return list;
}

// One row of the table. The expected ids are compared as a whole and in order, so a missing,
// extra, repeated or reordered arc fails the case.
struct CompletorCase {
    const char* name;
    std::vector<FeatureLine> lines;
    std::vector<int> sources;
    std::vector<int> aided;
    // The ids of the arcs listed (aided arcs are numbered from 50).
    std::vector<int> expected;
};

TEST(EntityCompletorTest, ListsAidedArcsTouchingOneSourceLayerAtBothEnds)
{
    // Two vertical lines of S1 at x = 0 and x = 10, one of S2 at x = 20.
    const std::vector<FeatureLine> posts = {{kCompletorS1, 1, {{0, 0}, {0, 10}}},
                                            {kCompletorS1, 2, {{10, 0}, {10, 10}}},
                                            {kCompletorS2, 3, {{20, 0}, {20, 10}}}};
    // Works on a copy of the posts, so no case sees another's lines. The extra lines come after
    // the posts, and their order matters to the cases about which feature is added first.
    const auto with = [&](std::vector<FeatureLine> more) {
        std::vector<FeatureLine> lines = posts;
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    // One and the same source layer has to meet both nodes. The arc from (10, 5) to (20, 5) has S1
    // at its start and S2 at its end, so it is not listed although both layers are asked for.
    // Where S1 is aided and S2 is the source, the S2 lines run along y = 0 and y = 10 from x = 10
    // to x = 20; they touch both ends of post 2 but not post 1, hence {2}. Listing follows the
    // order of the aided layers: {6, 5} gives {60, 50}.
    const std::vector<CompletorCase> cases = {
        {"both ends on S1", with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}}), {kCompletorS1}, {kCompletorAided}, {50}},
        {"start on S1, end on S2", with({{kCompletorAided, 50, {{10, 5}, {20, 5}}}}), {kCompletorS1, kCompletorS2},
         {kCompletorAided}, {}},
        {"one end free", with({{kCompletorAided, 50, {{0, 5}, {5, 15}}}}), {kCompletorS1}, {kCompletorAided}, {}},
        {"both ends on S1, only S2 asked", with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}}), {kCompletorS2},
         {kCompletorAided}, {}},
        {"ends meet only other aided arcs",
         with({{kCompletorAided, 50, {{30, 0}, {40, 0}}}, {kCompletorAided, 51, {{40, 0}, {40, 10}}}}),
         {kCompletorS1}, {kCompletorAided}, {}},
        // The shared arc is listed whichever feature owns it: both have id 50.
        {"an aided arc carrying an S1 feature sees S1 at both nodes",
         with({{kCompletorAided, 50, {{30, 0}, {40, 0}}}, {kCompletorS1, 50, {{30, 0}, {40, 0}}}}), {kCompletorS1},
         {kCompletorAided}, {50}},
        {"the same with the source line added first",
         with({{kCompletorS1, 50, {{30, 0}, {40, 0}}}, {kCompletorAided, 50, {{30, 0}, {40, 0}}}}), {kCompletorS1},
         {kCompletorAided}, {50}},
        {"a source layer listed twice changes nothing",
         with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}, {kCompletorAided, 51, {{10, 5}, {20, 5}}}}),
         {kCompletorS1, kCompletorS1}, {kCompletorAided}, {50}},
        {"an empty source list finds nothing", with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}}), {},
         {kCompletorAided}, {}},
        {"an aided layer the topology does not know", with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}}),
         {kCompletorS1}, {9}, {}},
        {"an S1 arc is listed when S1 is also aided and S2 sources it",
         with({{kCompletorS2, 6, {{10, 0}, {20, 0}}}, {kCompletorS2, 7, {{10, 10}, {20, 10}}}}), {kCompletorS2},
         {kCompletorS1}, {2}},
        {"two aided layers, each arc of its own layer once",
         with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}, {6, 60, {{0, 8}, {10, 8}}}}), {kCompletorS1},
         {6, kCompletorAided}, {60, 50}},
        {"an arc two aided entities share is listed once",
         with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}, {kCompletorAided, 51, {{0, 5}, {10, 5}}}}), {kCompletorS1},
         {kCompletorAided}, {50}},
        {"an arc of two aided layers is listed once",
         with({{kCompletorAided, 50, {{0, 5}, {10, 5}}}, {6, 60, {{0, 5}, {10, 5}}}}), {kCompletorS1},
         {kCompletorAided, 6}, {50}},
    };
    for (const CompletorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the completor, so the topology outlives the raw pointer handed over
        // below.
        std::unique_ptr<Topology> topology = EntityBuildTest::buildTopology(c.lines);
        EntityCompletor completor;
        completor.setTopology(topology.get());
        for (int layerId : c.sources)
            completor.addSrsLayerID(layerId);
        for (int layerId : c.aided)
            completor.addAidedLayerID(layerId);
        completor.process();
        EXPECT_EQ(completorIdsOf(completor), c.expected);
        // Checks the rule itself, apart from the expected ids: a single layer must meet both end
        // nodes. A layer at the start and a different one at the end leave every term false, so
        // such an arc would fail here.
        for (const TopoArc* arc : completor.getAidedArcs()) {
            bool sharedSource = false;
            for (int layerId : c.sources)
                sharedSource = sharedSource || (EntityBuildTest::nodeMeetsLayer(arc->getStartNode(), layerId) &&
                                                EntityBuildTest::nodeMeetsLayer(arc->getEndNode(), layerId));
            EXPECT_TRUE(sharedSource);
        }
    }
}

TEST(EntityCompletorTest, RunsAppendAndResetClearsEverything)
{
    // Arcs 50 and 51 both run from one S1 post to the other, so a run with S1 as source and the
    // aided layer lists exactly these two.
    std::unique_ptr<Topology> topology = EntityBuildTest::buildTopology(
        {{kCompletorS1, 1, {{0, 0}, {0, 10}}}, {kCompletorS1, 2, {{10, 0}, {10, 10}}},
         {kCompletorAided, 50, {{0, 5}, {10, 5}}}, {kCompletorAided, 51, {{0, 2}, {10, 2}}}});
    EntityCompletor completor;
    // Without a topology, process has to return quietly and leave the result empty.
    completor.process();
    EXPECT_TRUE(completor.getAidedArcs().empty()) << "no topology";

    completor.setTopology(topology.get());
    // S2 has no line in this topology. Setting it first and S1 afterwards shows that the second
    // call replaces the list: appending would leave two entries.
    completor.setSrsLayerIDs(completorList({kCompletorS2}));
    completor.setAidedLayerIDs(completorList({kCompletorAided}));
    completor.setSrsLayerIDs(completorList({kCompletorS1}));
    EXPECT_EQ(completor.getSrsLayerIDs().size(), 1u) << "set replaces the list";
    completor.process();
    EXPECT_EQ(completorIdsOf(completor), (std::vector<int>{50, 51}));
    // A second run without reset lists the arcs again.
    completor.process();
    EXPECT_EQ(completorIdsOf(completor), (std::vector<int>{50, 51, 50, 51}));

    // The copy takes over the topology pointer, the layer lists and the results gathered so far:
    // two arcs from each of two runs, four in all.
    EntityCompletor copy(completor);
    EXPECT_EQ(copy.getTopology(), topology.get());
    EXPECT_EQ(copy.getAidedArcs().size(), 4u);
    EXPECT_EQ(copy.getAidedLayerIDs().size(), 1u);

    // Reset also drops the topology pointer, but the topology itself stays alive in the unique_ptr
    // and is used again below.
    completor.reset();
    EXPECT_EQ(completor.getTopology(), nullptr);
    EXPECT_TRUE(completor.getSrsLayerIDs().empty());
    EXPECT_TRUE(completor.getAidedLayerIDs().empty());
    EXPECT_TRUE(completor.getAidedArcs().empty());
    // With the topology back in place, the empty layer lists are what keeps this run from finding
    // anything.
    completor.setTopology(topology.get());
    completor.process();
    EXPECT_TRUE(completor.getAidedArcs().empty()) << "the lists went with reset";

    EntityCompletor* made = EntityCompletor::create();
    EXPECT_EQ(made->getTopology(), nullptr);
    // Destroy also sets the caller's pointer to null, which the next line checks.
    EntityCompletor::destroy(made);
    EXPECT_EQ(made, nullptr);
}

// The nodes at (0, 0) and (10, 0) each meet a line of S1 and one of S2, added in opposite order,
// besides the arc that joins them. The result must still come out as 1, 2, 7.
TEST(EntityCompletorTest, EndsCommonLayers)
{
    std::unique_ptr<Topology> topology = EntityBuildTest::buildTopology(
        {{kCompletorS1, 1, {{0, 0}, {0, 10}}}, {kCompletorS2, 2, {{0, 0}, {-10, 0}}},
         {kCompletorS2, 3, {{10, 0}, {10, 10}}}, {kCompletorS1, 4, {{10, 0}, {20, 0}}},
         {kCompletorAided, 50, {{0, 0}, {10, 0}}}, {7, 8, {{0, 0}, {10, 0}}}});
    const TopoArc* aided = nullptr;
    // Finds the joining arc by its geometry, because two features share it and its direction is
    // not assumed. The x values of its ends add up to 10 either way round; the other arcs lying on
    // y = 0 give -10 and 30.
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc->getStartNode() != nullptr && arc->getPointsCount() == 2 && arc->getStartPoint().getY() == 0 &&
            arc->getEndPoint().getY() == 0 && arc->getStartPoint().getX() + arc->getEndPoint().getX() == 10)
            aided = arc;
    // Has to stop the test, since the arc is dereferenced below.
    ASSERT_NE(aided, nullptr);
    // Both nodes meet S1, S2, the aided layer and layer 7 (through the
    // shared arc itself).
    const EntityCompletor::IntVector layers =
        EntityCompletor::getArcEndsCommonLayers(kCompletorAided, aided->getStartNode(), aided->getEndNode());
    // The layer passed as first argument is left out of the answer, although both nodes meet it.
    EXPECT_EQ(std::vector<int>(layers.begin(), layers.end()), (std::vector<int>{kCompletorS1, kCompletorS2, 7}));
    // A missing end node gives an empty list, even though the other node meets several layers.
    EXPECT_TRUE(EntityCompletor::getArcEndsCommonLayers(kCompletorAided, aided->getStartNode(), nullptr).empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
