#pragma once

// Measures the importance of every road stroke (the arcs sharing a name id,
// one node of the dual graph over name ids) for a road hierarchy: its
// length over the longest stroke's, its betweenness over the largest, its
// degree centrality, and the weight (betweenness x length) / (degree + 1).
// Nothing is deleted. The driver reads every arc of every weighted stroke
// with its stroke's values through getArcInfos.
//
// Each run indexes the topology's arcs afresh and starts with empty
// tables, so that nothing of an earlier topology is read.

#include <RoadGraphOps/Select/RoadSelectKernel.h>

#include <Network/NetworkVectorT.h>

#include <map>
#include <memory>

namespace Vel {
namespace RoadGraphOps {

class RoadNetworkHierarchicalSelect : public RoadSelectKernel {
public:
    typedef Network::NetworkVectorT<Network::NetNode*> NodeList;
    typedef std::map<int, double> StrokeTable;

    RoadNetworkHierarchicalSelect();
    ~RoadNetworkHierarchicalSelect() override;

    static RoadNetworkHierarchicalSelect* create();
    // Deletes the kernel and clears the pointer; null is fine.
    static void destroy(RoadNetworkHierarchicalSelect*& kernel);

    // Forgets the regions, the arc index and the stroke tables; the
    // settings, the selected layers and the layer maps stay.
    void reset();

    // The stroke measures. False without topology or graph, for a graph
    // without nodes, when no stroke has length or betweenness, or when a
    // centrality cannot be had; the tables of the steps that ran stay.
    bool process();

    // Each false for an empty node list; the first value of a stroke stays.
    bool cacStrokeBC(const NodeList& nodes);
    bool cacStrokeCC(const NodeList& nodes);
    bool cacStrokeDC(const NodeList& nodes);
    bool cacStrokeLength(const NodeList& nodes);
    bool cacStrokeWeight(const NodeList& nodes);

    // Appends, for every stroke with all four of weight, length,
    // betweenness and degree (ascending id), each of its arcs with the
    // stroke's values; the closeness list stays untouched.
    void getArcInfos(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& bc,
                     Algorithm::AlgorithmVectorT<double>& cc, Algorithm::AlgorithmVectorT<double>& dc,
                     Algorithm::AlgorithmVectorT<double>& length, Algorithm::AlgorithmVectorT<double>& weight) const;

    const StrokeTable& getStrokeBC() const { return m_strokeBC; }
    const StrokeTable& getStrokeCC() const { return m_strokeCC; }
    const StrokeTable& getStrokeDC() const { return m_strokeDC; }
    const StrokeTable& getStrokeLength() const { return m_strokeLength; }
    const StrokeTable& getStrokeWeight() const { return m_strokeWeight; }

private:
    struct FilterRelease {
        void operator()(RefineKernel::TopologyArcFilter* filter) const;
    };
    // A centrality over its largest value (false when that is not above 0),
    // or as it is.
    bool relativeCentrality(const NodeList& nodes, int kind, bool scaled, StrokeTable& table);

    std::unique_ptr<RefineKernel::TopologyArcFilter, FilterRelease> m_arcFilter;
    StrokeTable m_strokeBC;
    StrokeTable m_strokeCC;
    StrokeTable m_strokeDC;
    StrokeTable m_strokeLength;
    StrokeTable m_strokeWeight;
};

} // namespace RoadGraphOps
} // namespace Vel
