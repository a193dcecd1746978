// The survey's copy of a triangle group matches a topology copy of the
// same group in everything a tree and a skeleton read: per triangle its
// arcs, nodes and neighbours in the same positions, shared alike (the
// copy's arcs and nodes stand for the topology copy's one for one), with
// the same points and areas; and it stays right when its room is reused.

#include "triangle/TriangleGroupCopy.h"

#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>

#include "../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using CartoKernel::TriangleGenerate;
using CartoKernel::TriangleGroupCopy;

typedef TriangleGroupCopy::TriTopoPolygonList CopiedGroup;

bool sameCopiedBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Entities of the topology copy paired with those of the group copy: each
// pairing must hold wherever the entity comes up again.
template <class T>
void expectPaired(std::map<const T*, const T*>& pairs, std::map<const T*, const T*>& back, const T* expected,
                  const T* actual)
{
    ASSERT_EQ(expected == nullptr, actual == nullptr);
    if (expected == nullptr)
        return;
    const auto found = pairs.emplace(expected, actual).first;
    EXPECT_EQ(found->second, actual);
    const auto reverse = back.emplace(actual, expected).first;
    EXPECT_EQ(reverse->second, expected);
}

void expectSameCopy(const CopiedGroup& group, TriangleGroupCopy& copy)
{
    std::unique_ptr<DelaunayTopology> expected(DelaunayTopology::copyDelaunay(group));
    copy.copy(group);
    const CopiedGroup& want = expected->getTriTopoPolygons();
    const CopiedGroup& got = copy.triangles();
    ASSERT_EQ(want.size(), got.size());
    std::map<const TriTopoPolygon*, const TriTopoPolygon*> triangles, trianglesBack;
    for (std::size_t t = 0; t < want.size(); ++t)
        expectPaired(triangles, trianglesBack, static_cast<const TriTopoPolygon*>(want[t]),
                     static_cast<const TriTopoPolygon*>(got[t]));
    std::map<const TriTopoArc*, const TriTopoArc*> arcs, arcsBack;
    std::map<const TriTopoNode*, const TriTopoNode*> nodes, nodesBack;
    for (std::size_t t = 0; t < want.size(); ++t) {
        SCOPED_TRACE(t);
        const TriTopoPolygon* a = want[t];
        const TriTopoPolygon* b = got[t];
        EXPECT_TRUE(b->getFlag());
        EXPECT_TRUE(sameCopiedBits(a->getArea(), b->getArea()));
        ASSERT_EQ(a->getArcsSize(), b->getArcsSize());
        ASSERT_EQ(a->getNodesSize(), b->getNodesSize());
        ASSERT_EQ(a->getNeighborPolygonSize(), b->getNeighborPolygonSize());
        for (unsigned long long i = 0; i < a->getNodesSize(); ++i) {
            expectPaired<TriTopoNode>(nodes, nodesBack, a->getNode(i), b->getNode(i));
            EXPECT_TRUE(a->getNode(i)->getPoint() == b->getNode(i)->getPoint());
            EXPECT_EQ(a->getNode(i)->getID(), b->getNode(i)->getID());
        }
        for (unsigned long long i = 0; i < a->getArcsSize(); ++i) {
            const TriTopoArc* arcA = a->getArc(i);
            const TriTopoArc* arcB = b->getArc(i);
            expectPaired(arcs, arcsBack, arcA, arcB);
            expectPaired(nodes, nodesBack, arcA->getStartNode(), arcB->getStartNode());
            expectPaired(nodes, nodesBack, arcA->getEndNode(), arcB->getEndNode());
            EXPECT_EQ(arcA->getType(), arcB->getType());
            // An arc with an end outside the group is a copy in both.
            if (arcA->getStartNode() == nullptr || arcA->getEndNode() == nullptr) {
                EXPECT_TRUE(sameCopiedBits(arcA->getArcLength(), arcB->getArcLength()));
            }
        }
        for (unsigned long long i = 0; i < a->getNeighborPolygonSize(); ++i) {
            const auto found = triangles.find(a->getNeighborPolygon(i));
            ASSERT_NE(found, triangles.end());
            EXPECT_EQ(found->second, b->getNeighborPolygon(i));
        }
    }
}

class CopiedInterior {
public:
    explicit CopiedInterior(const char* polygon)
    {
        RepairTest::GeometryPtr geometry = RepairTest::wkt(polygon);
        m_generate.addSourceGeometry(geometry.get(), -1);
        m_generate.buildDelaunayTopo(false, true, false, 2, false, false);
    }
    CopiedGroup group() const { return m_generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true); }

private:
    TriangleGenerate m_generate;
};

TEST(TriangleGroupCopyTest, MatchesTheTopologyCopyOfWholeAndPartialGroups)
{
    // An L with a hole (a cycle and a branch), a strip, one triangle.
    CopiedInterior shape("POLYGON ((0 0, 20 0, 40 0, 40 10, 25 10, 12 10, 12 25, 12 40, 0 40, 0 20, 0 0), "
                          "(3 3, 8 3, 8 7, 3 7, 3 3))");
    CopiedInterior strip("POLYGON ((0 0, 10 0, 20 1, 30 0, 30 2, 20 3, 10 2, 0 2, 0 0))");
    CopiedInterior single("POLYGON ((0 0, 4 0, 1 3, 0 0))");
    const CopiedGroup whole = shape.group();
    ASSERT_GE(whole.size(), 12u);
    // Every other triangle, backwards: neighbours outside the group drop
    // out and the ranks come in another order than the source's.
    CopiedGroup partial;
    for (std::size_t i = whole.size(); i-- > 0;) {
        if (i % 2 == 0)
            partial.push_back(whole[i]);
    }
    // Repeats and a null entry are skipped.
    CopiedGroup repeated = strip.group();
    repeated.push_back(repeated[0]);
    repeated.insert(repeated.begin() + 1, nullptr);
    repeated.push_back(repeated[2]);

    const CopiedGroup groups[] = {whole, partial, repeated, single.group(), CopiedGroup(), whole};
    // One copy for all, a larger group before smaller ones and after.
    TriangleGroupCopy copy;
    for (const CopiedGroup& group : groups)
        expectSameCopy(group, copy);
}

// Triangles put together arc by arc, whose third arc may end at a fourth
// node that the triangle (three nodes already) does not take.
class LooseTriangles {
public:
    ~LooseTriangles()
    {
        for (TriTopoPolygon* triangle : m_triangles)
            TriTopoPolygon::destroy(triangle);
        for (TriTopoArc* arc : m_arcs)
            TriTopoArc::destroy(arc);
        for (TriTopoNode* node : m_nodes)
            TriTopoNode::destroy(node);
    }
    TriTopoNode* node(double x, double y)
    {
        m_nodes.push_back(TriTopoNode::create());
        m_nodes.back()->setPoint(Geometries::Point(x, y));
        return m_nodes.back();
    }
    TriTopoPolygon* triangle(TriTopoNode* a, TriTopoNode* b, TriTopoNode* c, TriTopoNode* d)
    {
        TriTopoPolygon* triangle = TriTopoPolygon::create();
        const TriTopoNode* ends[3][2] = {{a, b}, {b, c}, {c, d}};
        for (const auto& end : ends) {
            m_arcs.push_back(TriTopoArc::create());
            m_arcs.back()->setStartNode(const_cast<TriTopoNode*>(end[0]));
            m_arcs.back()->setEndNode(const_cast<TriTopoNode*>(end[1]));
            triangle->addArc(m_arcs.back());
        }
        m_triangles.push_back(triangle);
        return triangle;
    }

private:
    std::vector<TriTopoNode*> m_nodes;
    std::vector<TriTopoArc*> m_arcs;
    std::vector<TriTopoPolygon*> m_triangles;
};

TEST(TriangleGroupCopyTest, ArcEndsOutsideTheGroupAreNullInTheCopy)
{
    LooseTriangles loose;
    TriTopoNode* n[6] = {loose.node(0, 0), loose.node(4, 0), loose.node(0, 3),
                         loose.node(5, 5), loose.node(9, 5), loose.node(5, 9)};
    // The last arc of the first triangle ends at n[3], a corner of the
    // second triangle only.
    TriTopoPolygon* first = loose.triangle(n[0], n[1], n[2], n[3]);
    TriTopoPolygon* second = loose.triangle(n[3], n[4], n[5], n[3]);
    CopiedGroup alone;
    alone.push_back(first);
    CopiedGroup both = alone;
    both.push_back(second);
    TriangleGroupCopy copy;
    expectSameCopy(alone, copy);
    ASSERT_EQ(copy.triangles().size(), 1u);
    EXPECT_EQ(copy.triangles()[0]->getArc(2)->getEndNode(), nullptr);
    expectSameCopy(both, copy);
    ASSERT_EQ(copy.triangles().size(), 2u);
    EXPECT_EQ(copy.triangles()[0]->getArc(2)->getEndNode(), n[3]);
}

} // namespace
