#pragma once

// A node of a network graph. Its id is the identity of what it stands for:
// in a primal graph the creation serial of its topology node, in a dual
// graph over arcs the address of its topology arc, in a graph over name ids
// the name id (sign-extended to 64 bits).
//
// A node made by create belongs to its maker until it enters a graph (as an
// end of an arc given to NetGraph::addArc, or by NetGraph::addNode); the
// graph then owns it. The lists keep the order in which arcs reached the
// node; NetGraph::addArc fills them, and the add members are there for
// graphs assembled by hand.

#include <Network/NetworkVectorT.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Network {

class NetArc;
class NetGraph;

class NetNode {
public:
    explicit NetNode(std::uint64_t id = 0) : m_id(id) {}
    NetNode(const NetNode&) = delete;
    NetNode& operator=(const NetNode&) = delete;

    static NetNode* create() { return new NetNode(); }
    // Deletes a node that is in no graph and clears the pointer; a node a
    // graph owns is left to the graph (the pointer is still cleared).
    static void destroy(NetNode*& node);

    std::uint64_t getID() const { return m_id; }
    void setID(std::uint64_t id) { m_id = id; }
    // A free number of the caller's; 0 unless set.
    std::uint64_t getAttribute() const { return m_attribute; }
    void setAttribute(std::uint64_t value) { m_attribute = value; }
    double getWeight() const { return m_weight; }
    void setWeight(double weight) { m_weight = weight; }

    // Arc ends at the node: a closed arc counts twice, as an in and an out
    // arc.
    std::size_t getDegree() const { return m_inArcs.size() + m_outArcs.size(); }
    std::size_t getInDegree() const { return m_inArcs.size(); }
    std::size_t getOutDegree() const { return m_outArcs.size(); }

    void addAdjacentNode(NetNode* node) { m_adjacentNodes.push_back(node); }
    void addAdjacentArc(NetArc* arc) { m_adjacentArcs.push_back(arc); }
    void addInArc(NetArc* arc) { m_inArcs.push_back(arc); }
    void addOutArc(NetArc* arc) { m_outArcs.push_back(arc); }
    const NetworkVectorT<NetNode*>& getAdjacentNodes() const { return m_adjacentNodes; }
    const NetworkVectorT<NetArc*>& getAdjacentArcs() const { return m_adjacentArcs; }
    const NetworkVectorT<NetArc*>& getInArcs() const { return m_inArcs; }
    const NetworkVectorT<NetArc*>& getOutArcs() const { return m_outArcs; }

private:
    friend class NetGraph;

    std::uint64_t m_id;
    std::uint64_t m_attribute = 0;
    double m_weight = 0.0;
    NetworkVectorT<NetNode*> m_adjacentNodes;
    NetworkVectorT<NetArc*> m_adjacentArcs;
    NetworkVectorT<NetArc*> m_inArcs;
    NetworkVectorT<NetArc*> m_outArcs;
    // The graph that owns the node and the node's place in its list.
    const NetGraph* m_owner = nullptr;
    std::size_t m_position = 0;
};

} // namespace Network
} // namespace Vel
