#pragma once

// Hand-made triangle topologies for the triangle tree tests: exact
// coordinates, areas and neighbour orders, so that trees, trims and
// skeleton points can be predicted.

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TreeTest {

using Geometries::Point;
typedef DelaunayBinaryTree::TriBinaryTree Tree;
typedef DelaunayBinaryTree::TriBinaryNode Node;
typedef std::array<int, 3> Corners;

// Builds into the topology: nodes from the points (with attributes when
// given), one arc per side shared by the triangles that have it, and the
// neighbours of each triangle in the order of its arcs, or in the order
// given by neighbourOrder (triangle -> neighbour indices).
inline void buildMesh(DelaunayTopology& topology, const std::vector<Point>& points,
                      const std::vector<Corners>& triangles, const std::vector<double>& attributes = {},
                      const std::map<int, std::vector<int> >& neighbourOrder = {})
{
    std::vector<TriTopoNode*> nodes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        TriTopoNode* node = new TriTopoNode(points[i]);
        node->setID(static_cast<int>(i));
        if (i < attributes.size())
            node->setAttribute(attributes[i]);
        topology.addTriTopoNodeDirectly(node);
        nodes.push_back(node);
    }
    std::map<std::pair<int, int>, TriTopoArc*> arcs;
    std::vector<TriTopoPolygon*> built;
    for (const Corners& c : triangles) {
        TriTopoPolygon* triangle = new TriTopoPolygon();
        for (int e = 0; e < 3; ++e) {
            const int a = c[e];
            const int b = c[(e + 1) % 3];
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            TriTopoArc*& arc = arcs[key];
            if (arc) {
                arc->setRightPolygon(triangle);
            } else {
                arc = new TriTopoArc();
                arc->setStartNode(nodes[a]);
                arc->setEndNode(nodes[b]);
                arc->setLeftPolygon(triangle);
                nodes[a]->addArcSpoke(arc);
                nodes[b]->addArcSpoke(arc);
                topology.addTriTopoArcDirectly(arc);
            }
            triangle->addArc(arc);
        }
        built.push_back(triangle);
    }
    for (std::size_t t = 0; t < built.size(); ++t) {
        const auto order = neighbourOrder.find(static_cast<int>(t));
        if (order != neighbourOrder.end()) {
            for (int n : order->second)
                built[t]->addNeighborPolygon(built[n]);
            continue;
        }
        for (unsigned long long e = 0; e < 3; ++e) {
            TriTopoArc* arc = built[t]->getArc(e);
            TriTopoPolygon* other = arc->getLeftPolygon() == built[t] ? arc->getRightPolygon() : arc->getLeftPolygon();
            if (other)
                built[t]->addNeighborPolygon(other);
        }
    }
    for (TriTopoPolygon* triangle : built)
        topology.addTriTopoPolygonDirectly(triangle);
}

// A strip of n unit squares along the x axis, each cut by the diagonal
// from (i, 0) to (i + 1, 1); listed lower triangle first, so that the first
// end triangle in list order is the upper triangle at x = 0. Node i is
// (i, 0), node n + 1 + i is (i, 1).
inline void buildCorridor(DelaunayTopology& topology, int n)
{
    std::vector<Point> points;
    for (int i = 0; i <= n; ++i)
        points.push_back(Point(i, 0));
    for (int i = 0; i <= n; ++i)
        points.push_back(Point(i, 1));
    std::vector<Corners> triangles;
    for (int i = 0; i < n; ++i) {
        const int b0 = i, b1 = i + 1, t0 = n + 1 + i, t1 = n + 2 + i;
        triangles.push_back(Corners{b0, b1, t1});
        triangles.push_back(Corners{b0, t1, t0});
    }
    buildMesh(topology, points, triangles);
}

// A junction triangle J (0,0) (4,0) (0,4) with one triangle on each side:
// below (area 5, listed first: the root), left (area 3) and beyond the long
// side (area 8). J lists its neighbours below, left, beyond, so the arm of
// area 3 becomes the left child and the arm of 8 the right child. The areas
// of the arms can be chosen: each arm triangle's apex is placed for it.
inline void buildY(DelaunayTopology& topology, double below = 5, double left = 3, double beyond = 8)
{
    // Side lengths 4, 4 and 4 * sqrt(2); the apex distance gives the area.
    const double d = beyond / (2.0 * std::sqrt(2.0));
    const std::vector<Point> points = {Point(0, 0), Point(4, 0), Point(0, 4), Point(2, -below / 2.0),
                                       Point(-left / 2.0, 2), Point(2 + d / std::sqrt(2.0), 2 + d / std::sqrt(2.0))};
    const std::vector<Corners> triangles = {Corners{0, 3, 1}, Corners{0, 1, 2}, Corners{0, 2, 4},
                                            Corners{1, 5, 2}};
    buildMesh(topology, points, triangles, {}, {{1, {0, 2, 3}}});
}

inline std::vector<Point> linePoints(const Geometries::LineString* line)
{
    std::vector<Point> out;
    for (std::uint64_t i = 0; line && i < line->getPointsCount(); ++i)
        out.push_back(Point(line->getPoint(i).getX(), line->getPoint(i).getY()));
    return out;
}

inline void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected, double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].getX(), expected[i].getX(), tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].getY(), expected[i].getY(), tolerance) << "point " << i;
    }
}

// Every node, pre-order right first.
inline std::vector<Node*> allNodes(const Tree* tree)
{
    std::vector<Node*> out;
    std::vector<Node*> stack;
    if (tree && tree->root)
        stack.push_back(tree->root);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        if (n->left)
            stack.push_back(n->left);
        if (n->right)
            stack.push_back(n->right);
    }
    return out;
}

// Parent links agree with child links and no node has a right child alone.
inline void expectWellFormed(const Tree* tree)
{
    for (const Node* n : allNodes(tree)) {
        if (n->left) {
            EXPECT_EQ(n->left->parent, n);
        }
        if (n->right) {
            EXPECT_EQ(n->right->parent, n);
            EXPECT_NE(n->left, nullptr);
        }
    }
    if (tree && tree->root) {
        EXPECT_EQ(tree->root->parent, nullptr);
    }
}

} // namespace TreeTest
} // namespace Algorithm
} // namespace Vel
