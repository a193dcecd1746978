#pragma once

// Hand-made triangle meshes for the skeleton tests: exact coordinates and
// neighbour orders, so that traced lines can be predicted.

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace KernelTest {

typedef std::array<int, 3> Corners;

// A library list (GeoVectorT, AlgorithmVectorT) of the given items.
template <class List, class Range>
List listOf(const Range& items)
{
    List out;
    for (const auto& item : items)
        out.push_back(item);
    return out;
}
template <class List>
List listOf(std::initializer_list<typename List::value_type> items)
{
    List out;
    for (const auto& item : items)
        out.push_back(item);
    return out;
}

// Nodes from the points, one arc per side shared by the triangles that have
// it, and the neighbours of each triangle in the order of its sides.
inline void buildMesh(Algorithm::DelaunayTopology& topology, const std::vector<Geometries::Point>& points,
                      const std::vector<Corners>& triangles)
{
    using namespace Algorithm;
    std::vector<TriTopoNode*> nodes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        TriTopoNode* node = new TriTopoNode(points[i]);
        node->setID(static_cast<int>(i));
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
            TriTopoArc*& arc = arcs[std::make_pair(std::min(a, b), std::max(a, b))];
            if (arc != nullptr) {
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
    for (TriTopoPolygon* triangle : built) {
        for (unsigned long long e = 0; e < 3; ++e) {
            TriTopoArc* arc = triangle->getArc(e);
            TriTopoPolygon* other = arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
            if (other != nullptr)
                triangle->addNeighborPolygon(other);
        }
        topology.addTriTopoPolygonDirectly(triangle);
    }
}

// A strip of n triangles along the x axis starting at x0: bottom nodes at
// (x0 + 2i, 0), top nodes at (x0 + 2i + 1, 2); triangle k alternates
// between pointing up and down, so each inner triangle has two neighbours.
inline void appendStrip(std::vector<Geometries::Point>& points, std::vector<Corners>& triangles, int n,
                        double x0)
{
    const int base = static_cast<int>(points.size());
    const int pairs = n / 2 + 1;
    for (int i = 0; i <= pairs; ++i)
        points.push_back(Geometries::Point(x0 + 2 * i, 0));
    for (int i = 0; i <= pairs; ++i)
        points.push_back(Geometries::Point(x0 + 2 * i + 1, 2));
    const int top = base + pairs + 1;
    for (int k = 0; k < n; ++k) {
        const int i = k / 2;
        if (k % 2 == 0)
            triangles.push_back(Corners{base + i, base + i + 1, top + i});
        else
            triangles.push_back(Corners{base + i + 1, top + i + 1, top + i});
    }
}

} // namespace KernelTest
} // namespace Vel
