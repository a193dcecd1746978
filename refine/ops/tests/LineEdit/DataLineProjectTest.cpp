/*
 * Tests the joining of arcs into one line, and the replacement of whole road chains by their
 * simplified line. The first test links arcs and nodes by hand and calls chainLine() directly,
 * without any layers. The others go through the operation, where process() has to succeed before
 * outPut() can write, and where every source layer needs a result layer of its own.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataLineProject.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LineEditTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::RefineOps::DataLineProject;
using Vel::StoreCore::LastError;

// Arcs and nodes linked by hand, released in the end.
struct ProjectTestChain {
    std::vector<TopoArc*> arcs;
    std::vector<TopoNode*> nodes;
    ProjectTestChain() = default;
    ProjectTestChain(const ProjectTestChain&) = delete;
    ProjectTestChain& operator=(const ProjectTestChain&) = delete;
    ~ProjectTestChain()
    {
        // The arcs are cut loose from their nodes before they are destroyed, and the nodes are
        // destroyed last, so no arc still refers to a node that is already gone.
        for (TopoArc*& arc : arcs) {
            arc->setStartNode(nullptr);
            arc->setEndNode(nullptr);
            TopoArc::destroyArc(arc);
        }
        for (TopoNode*& node : nodes)
            TopoNode::destroyTopoNode(node);
    }
    TopoNode* node(double x, double y)
    {
        // Arcs meet only by sharing a node object. Exact comparison is enough because the ends
        // that should meet are written with the same numbers in the test.
        for (TopoNode* n : nodes)
            if (n->getPoint().getX() == x && n->getPoint().getY() == y)
                return n;
        nodes.push_back(TopoNode::createTopoNode(Vel::Geometries::Point(x, y), 0));
        return nodes.back();
    }
    void add(const std::string& line)
    {
        GeometryPtr g = wkt(line);
        // Cloned because g frees its geometry when add() returns, while the arc lives on until the
        // chain is destroyed.
        auto* l = static_cast<Vel::Geometries::LineString*>(g->clone());
        TopoArc* arc = TopoArc::createArc(l, true);
        const Vel::Geometries::Point& s = l->getPoint(0);
        const Vel::Geometries::Point& e = l->getPoint(l->getPointsCount() - 1);
        arc->setStartNode(node(s.getX(), s.getY()));
        arc->setEndNode(node(e.getX(), e.getY()));
        // Each arc is entered at both of its nodes. A node with two entries is a join through
        // which the chain can go on, and one with a single entry is a dead end.
        arc->getStartNode()->addArcSpoke(arc);
        arc->getEndNode()->addArcSpoke(arc);
        arcs.push_back(arc);
    }
};

class DataLineProjectTest : public RefineOpsFolderTest {
public:
    DataLineProjectTest() : RefineOpsFolderTest("refineops-project") {}
};

TEST_F(DataLineProjectTest, AChainLineRunsThroughEveryArcWithEachJoinOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> arcs;
        Vertices expected;
    };
    // Three arcs of three vertices make 9, and the two joins at x 10 and x 20 are counted once
    // each, which leaves the 7 expected vertices. The middle arc is drawn from 20 to 10 and has to
    // be read backwards.
    const std::vector<Case> cases = {
        {"one arc is its own line", {"LINESTRING (0 0, 5 1, 10 0)"}, {{0, 0}, {5, 1}, {10, 0}}},
        {"the middle arc runs against the chain",
         {"LINESTRING (0 0, 5 1, 10 0)", "LINESTRING (20 0, 15 1, 10 0)", "LINESTRING (20 0, 25 1, 30 0)"},
         {{0, 0}, {5, 1}, {10, 0}, {15, 1}, {20, 0}, {25, 1}, {30, 0}}},
        // The first arc's end is a dead end: the chain runs on from its start.
        {"the chain grows in front of the first arc",
         {"LINESTRING (10 0, 15 1, 20 0)", "LINESTRING (0 0, 5 1, 10 0)"},
         {{0, 0}, {5, 1}, {10, 0}, {15, 1}, {20, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTestChain chain;
        for (const std::string& arc : c.arcs)
            chain.add(arc);
        Vel::Algorithm::AlgorithmVectorT<TopoArc*> list;
        for (TopoArc* arc : chain.arcs)
            list.push_back(arc);
        // The caller owns the returned line, so it goes straight into a smart pointer.
        GeometryPtr line(DataLineProject::chainLine(list));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(verticesOf(line.get()), c.expected);
    }
}

TEST_F(DataLineProjectTest, ChainsAreReplacedByTheirSimplifiedLineAndWrittenPerFeature)
{
    // Three roads meeting end to end: one chain through two pseudo nodes.
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 5 0.2, 10 0)", "LINESTRING (20 0, 15 -0.2, 10 0)",
                                           "LINESTRING (20 0, 25 0.2, 30 0)"});
    DataStore* result = emptyLike(roads, m_data + "/result.shp");
    DataLineProject* op = DataLineProject::create();
    // Nothing has been processed yet, so there is nothing to write and the answer must be false.
    EXPECT_FALSE(op->outPut());
    op->addOperateDataStore(roads);
    op->addResOperateDataStore(result);
    // The middle vertices are only 0.2 off the axis, well below this tolerance, so the simplified
    // chain is the straight line from (0 0) to (30 0).
    op->setEpsilon(1);
    op->setSimplifyType(3);
    ASSERT_TRUE(op->process()) << LastError::text();
    ASSERT_TRUE(op->outPut()) << LastError::text();
    DataLineProject::destroy(op);
    TestGeos geos;
    double length = 0;
    std::set<int> codes;
    for (const WrittenLine& line : writtenLines(result)) {
        codes.insert(line.code);
        for (const auto& vertex : line.vertices)
            EXPECT_NEAR(vertex.second, 0, 1e-9);
    }
    for (const auto& entry : contentOf(result).geometries)
        length += geos.length(entry.second);
    // Although the three roads form one chain, the result must still contain a feature for each
    // source code.
    EXPECT_EQ(codes, (std::set<int>{0, 1, 2}));
    // The pieces must add up to the length of the chain, 3 * 10 = 30; a piece lost or written
    // twice would change the sum.
    EXPECT_NEAR(length, 30, 1e-6);
}

TEST_F(DataLineProjectTest, UnequalListsAreRefused)
{
    DataStore* roads = lineLayer("roads", {"LINESTRING (0 0, 10 0)"});
    DataLineProject* op = DataLineProject::create();
    op->addOperateDataStore(roads);
    // One source and no result layer yet; below it is one source against two results. Both
    // directions of a mismatch must be refused.
    EXPECT_FALSE(op->process());
    op->addResOperateDataStore(emptyLike(roads, m_data + "/a.shp"));
    op->addResOperateDataStore(emptyLike(roads, m_data + "/b.shp"));
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("2 result layers"), std::string::npos) << LastError::text();
    DataLineProject::destroy(op);
}

} // namespace
