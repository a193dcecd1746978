// Copies of triangle subsets into topologies of their own.

#include <Algorithm/triangulate/DelaunayTopology.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

namespace {

// The entities of a triangle list, each once, in the order they are first
// met walking the list (triangles, then each triangle's arcs and nodes).
// That rank is the stable order every list of the copy is built in.
template <class T>
class RankedSet {
public:
    void add(T* item)
    {
        if (item && m_rank.emplace(item, m_items.size()).second)
            m_items.push_back(item);
    }
    const std::vector<T*>& items() const { return m_items; }

    // The members of the set among the given items, in rank order.
    template <class Range>
    std::vector<T*> membersOf(const Range& range) const
    {
        std::vector<std::pair<std::size_t, T*> > ranked;
        for (T* item : range) {
            auto it = item ? m_rank.find(item) : m_rank.end();
            if (it != m_rank.end())
                ranked.push_back(std::make_pair(it->second, item));
        }
        std::sort(ranked.begin(), ranked.end());
        ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
        std::vector<T*> out;
        out.reserve(ranked.size());
        for (const auto& entry : ranked)
            out.push_back(entry.second);
        return out;
    }

private:
    std::unordered_map<const T*, std::size_t> m_rank;
    std::vector<T*> m_items;
};

template <class T>
T* copyOf(const std::unordered_map<const T*, T*>& copies, const T* source)
{
    if (!source)
        return nullptr;
    auto it = copies.find(source);
    return it == copies.end() ? nullptr : it->second;
}

} // namespace

void DelaunayTopology::copyDelaunay(DelaunayTopology& target, const TriTopoPolygonList& triangles)
{
    // 1. The triangles, arcs and nodes to copy.
    RankedSet<TriTopoPolygon> sourceTriangles;
    RankedSet<TriTopoArc> sourceArcs;
    RankedSet<TriTopoNode> sourceNodes;
    for (TriTopoPolygon* triangle : triangles)
        sourceTriangles.add(triangle);
    for (TriTopoPolygon* triangle : sourceTriangles.items()) {
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
            sourceArcs.add(triangle->getArc(i));
        for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i)
            sourceNodes.add(triangle->getNode(i));
    }

    // 2. Nodes: point, attribute and id; their spokes are set in step 5.
    std::unordered_map<const TriTopoNode*, TriTopoNode*> nodeCopies;
    target.m_nodes.reserve(target.m_nodes.size() + sourceNodes.items().size());
    for (TriTopoNode* node : sourceNodes.items()) {
        TriTopoNode* copy = node->clone();
        copy->clearArcSpokes();
        nodeCopies[node] = copy;
        target.addTriTopoNodeDirectly(copy);
    }

    // 3. Arcs between the node copies; their sides are set in step 6.
    std::unordered_map<const TriTopoArc*, TriTopoArc*> arcCopies;
    target.m_arcs.reserve(target.m_arcs.size() + sourceArcs.items().size());
    for (TriTopoArc* arc : sourceArcs.items()) {
        TriTopoArc* copy = arc->clone();
        copy->setLeftPolygon(nullptr);
        copy->setRightPolygon(nullptr);
        copy->setStartNode(copyOf(nodeCopies, arc->getStartNode()));
        copy->setEndNode(copyOf(nodeCopies, arc->getEndNode()));
        arcCopies[arc] = copy;
        target.addTriTopoArcDirectly(copy);
    }

    // 4. Triangles rebuilt from the arc copies: flag true, type 0.
    std::unordered_map<const TriTopoPolygon*, TriTopoPolygon*> triangleCopies;
    target.m_triangles.reserve(target.m_triangles.size() + sourceTriangles.items().size());
    for (TriTopoPolygon* triangle : sourceTriangles.items()) {
        TriTopoPolygon* copy = new TriTopoPolygon();
        std::vector<TriTopoArc*> arcs;
        for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
            arcs.push_back(triangle->getArc(i));
        for (TriTopoArc* arc : sourceArcs.membersOf(arcs))
            copy->addArc(copyOf(arcCopies, arc));
        triangleCopies[triangle] = copy;
        target.addTriTopoPolygonDirectly(copy);
    }

    // 5. Spokes: the copied ones only.
    for (TriTopoNode* node : sourceNodes.items()) {
        TriTopoNode* copy = nodeCopies[node];
        for (TriTopoArc* arc : sourceArcs.membersOf(node->getArcSpokes()))
            copy->addArcSpoke(copyOf(arcCopies, arc));
    }

    // 6. Sides: an uncopied triangle leaves the side empty.
    for (TriTopoArc* arc : sourceArcs.items()) {
        TriTopoArc* copy = arcCopies[arc];
        copy->setLeftPolygon(copyOf(triangleCopies, static_cast<const TriTopoPolygon*>(arc->getLeftPolygon())));
        copy->setRightPolygon(copyOf(triangleCopies, static_cast<const TriTopoPolygon*>(arc->getRightPolygon())));
    }

    // 7. Neighbours: the copied ones only.
    for (TriTopoPolygon* triangle : sourceTriangles.items()) {
        std::vector<TriTopoPolygon*> neighbours;
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i)
            neighbours.push_back(triangle->getNeighborPolygon(i));
        TriTopoPolygon* copy = triangleCopies[triangle];
        for (TriTopoPolygon* neighbour : sourceTriangles.membersOf(neighbours))
            copy->addNeighborPolygon(triangleCopies[neighbour]);
    }
}

DelaunayTopology* DelaunayTopology::copyDelaunay(const TriTopoPolygonList& triangles)
{
    auto topology = std::make_unique<DelaunayTopology>();
    copyDelaunay(*topology, triangles);
    return topology.release();
}

DelaunayTopology* DelaunayTopology::clone(const TriTopoPolygonList& triangles) const
{
    DelaunayTopology* topology = copyDelaunay(triangles);
    topology->m_tinyAreaScale = m_tinyAreaScale;
    topology->m_triangleSkeletonMode = m_triangleSkeletonMode;
    return topology;
}

void DelaunayTopology::clone(DelaunayTopology& target, const TriTopoPolygonList& triangles) const
{
    copyDelaunay(target, triangles);
    target.m_tinyAreaScale = m_tinyAreaScale;
    target.m_triangleSkeletonMode = m_triangleSkeletonMode;
}

DelaunayTopology* DelaunayTopology::clone(bool flag) const
{
    return clone(getFlagedTriTopoPolygons(flag));
}

} // namespace Algorithm
} // namespace Vel
