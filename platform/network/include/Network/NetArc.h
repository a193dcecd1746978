#pragma once

// An arc of a network graph, from its start node to its end node. Its id is
// the identity of what it stands for: in a primal graph the creation serial
// of its topology arc, in a dual graph the address of the topology node
// where its two ends meet.
//
// An arc made by create belongs to its maker until NetGraph::addArc takes
// it.

#include <cstdint>

namespace Vel {
namespace Network {

class NetGraph;
class NetNode;

class NetArc {
public:
    NetArc() = default;
    NetArc(const NetArc&) = delete;
    NetArc& operator=(const NetArc&) = delete;

    static NetArc* create() { return new NetArc(); }
    // Deletes an arc that is in no graph and clears the pointer; an arc a
    // graph owns is left to the graph (the pointer is still cleared).
    static void destroy(NetArc*& arc);

    std::uint64_t getID() const { return m_id; }
    void setID(std::uint64_t id) { m_id = id; }
    double getWeight() const { return m_weight; }
    void setWeight(double weight) { m_weight = weight; }

    // Only before the arc enters a graph: afterwards the ends stay as they
    // were and the call gives false.
    bool setStartNode(NetNode* node);
    bool setEndNode(NetNode* node);
    NetNode* getStartNode() const { return m_start; }
    NetNode* getEndNode() const { return m_end; }

private:
    friend class NetGraph;

    std::uint64_t m_id = 0;
    double m_weight = 0.0;
    NetNode* m_start = nullptr;
    NetNode* m_end = nullptr;
    const NetGraph* m_owner = nullptr;
};

} // namespace Network
} // namespace Vel
