/*
 * Runs the intersection node operator over a few crossing or overlapping lines and compares the
 * points it writes with the nodes worked out by hand. A NodeRun carries the stores and settings of
 * one run; nodesOf hands them to a new operator, builds the topology, processes, exports and
 * returns the written points. The node tables vary one or two settings at a time. Other tests use
 * an operator directly to look into its topology, to process twice and to use it again after
 * reset.
 */
#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataIntersectionNode.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

namespace TopoOpsTests {
namespace {

using OverlayOps::DataIntersectionNode;

// Layer A: a line along the x axis crossed by a line of its own at x = 5;
// layer B: a line crossing A's first line at x = 8.
const std::vector<std::string> kNodeLayerA = {"LINESTRING(0 0,10 0)", "LINESTRING(5 -5,5 5)"};
// Meets layer A at (8 0) only, so that is the one node with arcs of both layers.
const std::vector<std::string> kNodeLayerB = {"LINESTRING(8 -5,8 5)"};

struct NodeRun {
    std::vector<DataStore*> origins;
    // Left empty, no node is dropped for its layers.
    std::vector<DataStore*> intersections;
    // False asks for a node that all the listed layers reach; true is content with one of them.
    bool anyOf = false;
    bool arcSplit = true;
    unsigned char processMode = 0;
    // Method 2 with a spokeSize of 0 keeps nodes with more than 0 arcs, hence every node that has
    // an arc. Method 1 asks for exactly spokeSize arcs.
    int selectMethod = 2;
    std::uint64_t spokeSize = 0;
};

class DataIntersectionNodeTest : public TopoOpsTest {
protected:
    std::vector<std::string> nodesOf(const NodeRun& run, std::size_t* topologyNodes = nullptr)
    {
        DataStore* result = resultLayer(("n" + std::to_string(m_nodeRuns++)).c_str(), Geometries::GeometryType_Point);
        DataIntersectionNode* op = DataIntersectionNode::create();
        // The filter layers may be added before the origin stores they refer to, as here, or after
        // them, as in the test that processes twice.
        for (DataStore* store : run.intersections)
            op->addIntersectionLayer(store);
        for (DataStore* store : run.origins)
            op->addOriginDataStore(store);
        op->setResultDataStore(result);
        op->setIsAnyOfIntersectionLayer(run.anyOf);
        op->setArcSplit(run.arcSplit);
        op->setProcessMode(run.processMode);
        op->setSelectMethod(run.selectMethod);
        op->setSpokeArcSize(run.spokeSize);
        op->buildTopology();
        op->process();
        if (topologyNodes != nullptr && op->getDataSpatialCheck()->getTopology() != nullptr)
            *topologyNodes = op->getDataSpatialCheck()->getTopology()->getTopoNodesSize();
        // As a rule of the export, false also stands for an empty selection, so the return value
        // must agree with the selected nodes.
        EXPECT_EQ(op->exportResultData(), !op->getSelectedNodes().empty());
        DataIntersectionNode::destroy(op);
        return wktsOf(result);
    }

    // Turns whole-number pairs into the expected texts, {8, 0} becoming POINT (8 0), and
    // normalises them for comparison with what wktsOf returns.
    static std::vector<std::string> pointsOf(const std::vector<std::pair<int, int> >& points)
    {
        std::vector<std::string> texts;
        for (const auto& p : points)
            texts.push_back("POINT (" + std::to_string(p.first) + " " + std::to_string(p.second) + ")");
        return normalised(texts);
    }

    int m_nodeRuns = 0;
};

TEST_F(DataIntersectionNodeTest, LayerFiltersAndModes)
{
    DataStore* a = layerOf("a", Geometries::GeometryType_LineString, kNodeLayerA);
    DataStore* b = layerOf("b", Geometries::GeometryType_LineString, kNodeLayerB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Three lines give six ends; A crosses itself at (5 0) and B crosses A at (8 0), which makes
    // eight nodes.
    const std::vector<std::string> everyNode = pointsOf({{0, 0}, {10, 0}, {5, -5}, {5, 5}, {5, 0}, {8, -5},
                                                         {8, 5}, {8, 0}});
    const std::vector<std::string> crossingAB = pointsOf({{8, 0}});
    struct Case {
        const char* label;
        NodeRun run;
        std::vector<std::string> expected;
    };
    // Each block below starts from a new NodeRun, so a setting changed for one case does not leak
    // into the next.
    std::vector<Case> cases;
    {
        NodeRun run;
        run.origins = {a, b};
        cases.push_back({"defaults: every node with an arc", run, everyNode});
    }
    {
        NodeRun run;
        run.origins = {a, b};
        run.intersections = {a, b};
        cases.push_back({"A and B, all of them", run, crossingAB});
    }
    {
        NodeRun run;
        run.origins = {a, b};
        // B is listed twice on purpose of the table: the repeat changes nothing, and B's two ends
        // and its crossing with A remain.
        run.intersections = {b, b};
        run.anyOf = true;
        cases.push_back({"B, any of", run, pointsOf({{8, -5}, {8, 5}, {8, 0}})});
    }
    {
        NodeRun run;
        run.origins = {a};
        // B is no origin store here, so asking for both layers would leave no node at all; with a
        // single origin store the filter is not applied and A's five nodes remain.
        run.intersections = {a, b};
        cases.push_back({"one origin store ignores the layers", run,
                         pointsOf({{0, 0}, {10, 0}, {5, -5}, {5, 5}, {5, 0}})});
    }
    {
        // A null store before B: B keeps the builder's layer id 1 (it used
        // to be numbered 2, which no arc carries).
        NodeRun run;
        run.origins = {a, nullptr, b};
        run.intersections = {a, b};
        cases.push_back({"a null store before B", run, crossingAB});
    }
    {
        NodeRun run;
        run.origins = {a, b};
        // At (5 0) and at (8 0) two lines cross and each is cut in two, which gives four arcs; a
        // line end has one arc and is dropped.
        run.selectMethod = 1;
        run.spokeSize = 4;
        cases.push_back({"four arcs", run, pointsOf({{5, 0}, {8, 0}})});
    }
    {
        NodeRun run;
        run.origins = {a, b};
        run.selectMethod = 7;
        cases.push_back({"an unknown method selects nothing", run, {}});
    }
    {
        NodeRun run;
        run.origins = {a, b};
        // Without splitting, nodes arise at the six line ends only, so (5 0) and (8 0) are
        // missing.
        run.arcSplit = false;
        cases.push_back({"arc split off finds no crossing", run,
                         pointsOf({{0, 0}, {10, 0}, {5, -5}, {5, 5}, {8, -5}, {8, 5}})});
    }
    for (const Case& c : cases)
        EXPECT_EQ(nodesOf(c.run), c.expected) << c.label;
}

// B reaches the nodes of the stretch it shares with A through the shared
// arc's common features; process mode 1 keeps exactly those, 2 drops them
// and 3 keeps nothing.
TEST_F(DataIntersectionNodeTest, SharedArcsReachTheirOtherLayers)
{
    DataStore* a = layerOf("a", Geometries::GeometryType_LineString, {"LINESTRING(0 0,10 0)"});
    // Lies wholly on A, which is cut into the stretches 0 to 2, 2 to 6 and 6 to 10; B gets no arc
    // of its own.
    DataStore* b = layerOf("b", Geometries::GeometryType_LineString, {"LINESTRING(2 0,6 0)"});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::vector<std::string> stretch = pointsOf({{2, 0}, {6, 0}});
    {
        // The premise: the stretch is one arc of A that lists B's feature
        // among its common features, so B reaches its nodes only that way.
        DataIntersectionNode op;
        // The order of adding sets the layer ids checked below: A is 0 and B is 1.
        op.addOriginDataStore(a);
        op.addOriginDataStore(b);
        op.buildTopology();
        Algorithm::Topology* topology = op.getDataSpatialCheck()->getTopology();
        ASSERT_NE(topology, nullptr);
        int sharedArcs = 0;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr || arc->getCommonFIDs().empty())
                continue;
            ++sharedArcs;
            EXPECT_EQ(arc->getLayerID(), 0);
            // Stops the test before the list is indexed if it is too short; its first entry is the
            // layer id of B.
            ASSERT_GE(arc->getCommonFIDs().size(), 2u);
            EXPECT_EQ(arc->getCommonFIDs()[0], 1);
        }
        // Also proves that the checks in the loop ran, since a topology without a shared arc would
        // pass them unseen.
        EXPECT_EQ(sharedArcs, 1);
    }
    struct Case {
        const char* label;
        std::vector<DataStore*> intersections;
        unsigned char mode;
        std::vector<std::string> expected;
    };
    // The mode rows list no layers, so the process mode alone decides there. In the row with B
    // only, the result would be empty if common features were not followed.
    const Case cases[] = {
        {"A and B", {a, b}, 0, stretch},
        {"B only", {b}, 0, stretch},
        {"mode 1: shared arcs", {}, 1, stretch},
        {"mode 2: no shared arc", {}, 2, pointsOf({{0, 0}, {10, 0}})},
        {"mode 3 selects nothing", {}, 3, {}},
    };
    for (const Case& c : cases) {
        NodeRun run;
        run.origins = {a, b};
        run.intersections = c.intersections;
        run.processMode = c.mode;
        EXPECT_EQ(nodesOf(run), c.expected) << c.label;
    }
}

TEST_F(DataIntersectionNodeTest, ASecondProcessWritesNothingTwice)
{
    DataStore* a = layerOf("a", Geometries::GeometryType_LineString, kNodeLayerA);
    DataStore* b = layerOf("b", Geometries::GeometryType_LineString, kNodeLayerB);
    DataStore* result = resultLayer("result", Geometries::GeometryType_Point);
    ASSERT_NE(a, nullptr);
    DataIntersectionNode op;
    op.addOriginDataStore(a);
    op.addOriginDataStore(b);
    op.addIntersectionLayer(a);
    op.addIntersectionLayer(b);
    op.setResultDataStore(result);
    op.buildTopology();
    op.process();
    // The topology is built once and serves both passes; the second must not add (8 0) to the
    // selection again.
    op.process();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(result), pointsOf({{8, 0}}));

    // reset drops the intersection layers: a reused operator writes every
    // node of its new store.
    DataStore* again = resultLayer("again", Geometries::GeometryType_Point);
    // The origin store, result store and topology are set up anew after this call.
    op.reset();
    op.addOriginDataStore(b);
    op.setResultDataStore(again);
    op.buildTopology();
    op.process();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    // A is no longer an origin, so nothing crosses B and only its two ends are nodes.
    EXPECT_EQ(wktsOf(again), pointsOf({{8, -5}, {8, 5}}));
}

} // namespace
} // namespace TopoOpsTests
