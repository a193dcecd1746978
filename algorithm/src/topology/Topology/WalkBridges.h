#pragma once

// The bridges of a topology's arcs (the arcs whose removal parts their two
// ends), found once the ring walks of one face repair have taken as many
// steps as the topology has arcs, for the walks still to come. A ring walk
// that comes to a bridge not on its way so far has all it could reach past
// the bridge behind it: it would go round all of that and come back along
// the bridge, closing nothing there, to turn as from any spoke it came back
// by. Past that point of the repair it turns at once.
//
// The arcs and nodes do not change while the repair places its arcs (only
// faces and islands are made), so the bridges found hold until its end.
// The search costs what the walks had cost already: a repair whose walks
// are short never makes it.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class Topology::WalkBridges {
public:
    explicit WalkBridges(Topology& topology) : m_topology(topology), m_previous(topology.m_walkBridges)
    {
        m_topology.m_walkBridges = this;
    }
    ~WalkBridges() { m_topology.m_walkBridges = m_previous; }
    WalkBridges(const WalkBridges&) = delete;
    WalkBridges& operator=(const WalkBridges&) = delete;

    // The steps of a walk just made.
    void spend(std::size_t steps)
    {
        m_spent += steps;
        if (!m_known && m_spent >= m_topology.m_arcs.size())
            find();
    }

    // The counts of arcs and nodes are those the bridges were found among,
    // should an arc come or go all the same.
    bool isBridge(const TopoArc* arc) const
    {
        return m_known && m_arcsFound == m_topology.getTopoArcsSize() &&
               m_nodesFound == m_topology.getTopoNodesSize() && m_bridges.contains(arc);
    }

private:
    // A depth-first search over every node (Tarjan's low points), without
    // recursion: an arc to a child is a bridge when nothing below the child
    // reaches above it but through that arc. Arcs are told apart by
    // identity, so that two arcs between the same nodes are no bridges;
    // closed arcs and arcs without both nodes are none either.
    void find()
    {
        m_known = true;
        m_arcsFound = m_topology.getTopoArcsSize();
        m_nodesFound = m_topology.getTopoNodesSize();
        const AlgorithmVectorT<TopoNode*>& nodes = m_topology.m_nodes;
        TopologyPointerMap<TopoNode> place;
        place.reserve(nodes.size());
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> low;
        order.reserve(nodes.size());
        low.reserve(nodes.size());
        struct Frame {
            TopoNode* node;
            std::size_t at;
            const TopoArc* parent;
            std::size_t next;
        };
        std::vector<Frame> stack;
        auto reach = [&](TopoNode* node, const TopoArc* parent) {
            const std::size_t at = order.size();
            place.set(node, at);
            order.push_back(static_cast<std::uint32_t>(at));
            low.push_back(static_cast<std::uint32_t>(at));
            stack.push_back(Frame{node, at, parent, 0});
        };
        for (TopoNode* root : nodes) {
            if (root == nullptr || place.find(root) != nullptr)
                continue;
            reach(root, nullptr);
            while (!stack.empty()) {
                Frame& frame = stack.back();
                if (frame.next < frame.node->getArcSpokeSize()) {
                    const TopoArc* spoke = frame.node->getSpoke(frame.next++);
                    if (spoke == nullptr || spoke == frame.parent)
                        continue;
                    TopoNode* far =
                        spoke->getStartNode() == frame.node ? spoke->getEndNode() : spoke->getStartNode();
                    if (far == nullptr || far == frame.node)
                        continue;
                    const std::size_t at = frame.at;
                    if (const std::size_t* there = place.find(far)) {
                        if (order[*there] < low[at])
                            low[at] = order[*there];
                    } else {
                        reach(far, spoke);
                    }
                    continue;
                }
                const std::size_t at = frame.at;
                const TopoArc* parent = frame.parent;
                stack.pop_back();
                if (parent == nullptr)
                    continue;
                const std::size_t above = stack.back().at;
                if (low[at] < low[above])
                    low[above] = low[at];
                if (low[at] > order[above])
                    m_bridges.insert(parent);
            }
        }
    }

    Topology& m_topology;
    WalkBridges* m_previous;
    std::size_t m_spent = 0;
    bool m_known = false;
    std::size_t m_arcsFound = 0;
    std::size_t m_nodesFound = 0;
    TopologyPointerSet<TopoArc> m_bridges;
};

} // namespace Algorithm
} // namespace Vel
