#pragma once

// Decides which roads of a road network survive at a smaller scale. Every
// stroke (the arcs sharing a name id, one node of the dual graph over name
// ids) is scored by its betweenness, closeness and degree, scaled by the
// largest of each; its weight is the score times its length. The weakest
// strokes are then deleted from the topology until the quota set by the
// select rates is used up: one quota over all selected layers, or one per
// layer. Target regions raise or lower the weights of the strokes that run
// through them; strokes touching an unselected layer, and optionally those
// on the network's outer boundary, are never deleted. In only-classify mode
// nothing is deleted and every arc gets its stroke's weight as its grade.
//
// Ties: strokes of equal weight go shorter first, then by name id, so that
// strokes whose centralities are all 0 rank by length alone.
//
// Calling order: set the graph and the topology, add target regions, run
// classifyProcess, then selectProcess; read grades with getArcGrades.

#include <RoadGraphOps/Select/RoadSelectKernel.h>

#include <Algorithm/topology/TopoSerial.h>
#include <Network/NetworkVectorT.h>

#include <map>
#include <vector>

namespace Vel {
namespace Network {
class NetNode;
}

namespace RoadGraphOps {

class RoadNetworkSelect : public RoadSelectKernel {
public:
    // One record per graph node.
    struct NetNodeInformation {
        Network::NetNode* node = nullptr;
        double length = 0;
        double score = 0;
        double weight = 0;
        unsigned char classMark = 0;
    };
    typedef std::vector<NetNodeInformation*> NodeInfoList;

    RoadNetworkSelect() = default;
    ~RoadNetworkSelect() override;

    static RoadNetworkSelect* create();
    // Deletes the kernel and clears the pointer; null is fine.
    static void destroy(RoadNetworkSelect*& kernel);

    // Forgets the node records, the boundary region and the target regions;
    // the settings, the selected layers and the layer maps stay.
    void reset();

    // Node scores, stroke lengths and node weights, in records made afresh.
    // The weights stay when the graph has no nodes or a centrality cannot
    // be had.
    void classifyProcess();
    // Deletes (or, in only-classify mode, grades) the weakest strokes.
    // Nothing happens without selected layers or topology. A complete run
    // empties the selected layers.
    void selectProcess();
    // Appends every graded arc and its grade, by the arcs' creation order.
    void getArcGrades(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& grades) const;

    const NodeInfoList& getNodeInfos() const { return m_nodeInfos; }

    // Whether one of the arc's layers (own, common, linked, shared-name) is
    // in the set; false for an empty set.
    static bool isArcInLayers(const Algorithm::TopoArc* arc, const std::set<int>& layers);

private:
    struct Stroke {
        double weight;
        int id;
        double length;
        TopoArcVector arcs;
    };

    bool cacBCValue(const Network::NetworkVectorT<Network::NetNode*>& nodes);
    void cacLength(NodeInfoList& infos);
    void classify(NodeInfoList& infos, NodeInfoList& first, NodeInfoList& second, NodeInfoList& third);
    void cacWeight(NodeInfoList& first, NodeInfoList& second, NodeInfoList& third);

    void applyTargets(std::vector<Stroke>& strokes) const;
    void protectBoundary(Algorithm::TopoSerialSet<Algorithm::TopoArc>& boundaryArcs);

    NodeInfoList m_nodeInfos;
    std::map<Algorithm::TopoArc*, double, Algorithm::TopoSerialLess> m_arcGrades;
};

} // namespace RoadGraphOps
} // namespace Vel
