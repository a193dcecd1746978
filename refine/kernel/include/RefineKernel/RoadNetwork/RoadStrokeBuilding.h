#ifndef VEL_REFINEKERNEL_ROADSTROKEBUILDING_H
#define VEL_REFINEKERNEL_ROADSTROKEBUILDING_H

// Road strokes grown from the most important arcs of the dual graph.
//
// A stroke is a chain of arcs that continue one another through the nodes
// as one road, its seed arc in the middle. Seeds are taken in descending
// order of their importance in the dual graph of the network (arcs linked
// where they meet): the CRITIC-weighted sum of the criteria geoLinkMode
// selects, 0x1 length, 0x2 degree, 0x4 closeness and 0x8 betweenness. From
// its seed a stroke grows through both end nodes: a node of two spokes
// always continues it; at a junction the link mode sorts the candidates
// into preference classes (RoadLinkRoutines.h), the two lower classes keep
// only candidates deflected by at most angleEpsilon (radians) from
// straight, and the straightest candidate of the best class wins (with
// geoNodeLinkMode not 0, the most important one under that mask). With
// strategy bit 0x2 a step is taken only when the chosen arc, seen from the
// same node, chooses the current arc back. An arc that no seed reaches is
// a stroke of its own. Stroke i gives its arcs the name id
// resetStartNameID + i; an arc in several strokes keeps one (layer id,
// stroke name id) pair per stroke in its shared name ids, and an arc in one
// stroke keeps the shared list it had when process began.
//
// The arcs are those added by addTopoArc, else those of the line topology.
// The object never owns them; while a run simplifies (simplifyEpsilon above
// 0) the arcs hold simplified copies of their lines, and they have their
// own lines back when process returns. Ties in every order fall to the
// arcs' creation order, so a run gives the same strokes every time.
//
// With strategy bits 0x1 and 0x2 together, strokes that end at one
// junction, one continuing the other, are merged, the most important
// stroke (dual graph over the strokes' name ids) first, and renumbered.
// Bit 0x4 grows the strokes of every source feature on their own first,
// then merges them across junctions whatever the other bits.
//
// Then the two halves of a road that crosses another as two T-junctions
// take one name id: across a connector arc at most linkStrokeEpsilon long
// whose two junctions each have one side arc of another stroke, on
// opposite sides of it and pointing in opposite directions (T-node links),
// and between two junctions at most linkStrokeDistanceEpsilon apart on one
// arc whose branches point away from each other along the line through
// both (H-node links); both within hLinkAngleEpsilon of exactly opposite.
// Linked strokes share the smallest name id of their group; the stroke
// list is not changed. A node takes part in one link at most; 0 switches
// either link off.

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace Network {
class TopologyToNetGraph;
} // namespace Network

namespace RefineKernel {

class DualGraphImportance;
class KeptSharedNameIDs;
class TopologyArcFilter;

class RoadStrokeBuilding {
public:
    typedef Algorithm::AlgorithmVectorT<RoadArcList> StrokeList;

    // strategyMode bits.
    static constexpr unsigned char kStrategyMerge = 0x1;
    static constexpr unsigned char kStrategyMutual = 0x2;
    static constexpr unsigned char kStrategyPerEntity = 0x4;

    RoadStrokeBuilding();
    ~RoadStrokeBuilding();
    // Owns its graph builder, name index and weights.
    RoadStrokeBuilding(const RoadStrokeBuilding&) = delete;
    RoadStrokeBuilding& operator=(const RoadStrokeBuilding&) = delete;

    static RoadStrokeBuilding* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(RoadStrokeBuilding*& building);

    // Empties the strokes, the arcs and the working state and forgets the
    // topology; the parameters and the layer link modes stay.
    void reset();

    void setLineTopology(Algorithm::Topology* topology) { m_lineTopology = topology; }
    Algorithm::Topology* getTopology() const { return m_lineTopology; }
    // Appends the arcs; nulls are left out.
    void addTopoArc(const RoadArcList& arcs);
    // The added arcs, else the line topology's arc list, else an empty list.
    RoadArcList& getTopoArcs();

    // A layer keeps the first mode given for it; arcs of several features
    // use linkMode whatever their layer.
    void addLayerLinkMode(int layerID, unsigned char mode) { m_layerLinkModes.emplace(layerID, mode); }
    // 0: candidates by angle alone; 1 to 15: the link-arc classes; above
    // 15 no junction continues a stroke. Default 1.
    void setLinkMode(unsigned char value) { m_linkMode = value; }
    // Criteria of the seed order; default 3 (length and degree).
    void setGeoLinkMode(unsigned char value) { m_geoLinkMode = value; }
    // 0 (default): the straightest candidate wins; otherwise the candidate
    // most important under this mask (criteria outside geoLinkMode count
    // nothing).
    void setGeoNodeLinkMode(unsigned char value) { m_geoNodeLinkMode = value; }
    // Default 1.
    void setStrategyMode(unsigned char value) { m_strategyMode = value; }
    void setResetStartNameID(int value) { m_resetStartNameID = value; }
    // The attribute bit of the link-arc classes (RoadLinkRoutines.h).
    void setMaxAttributeID(std::uint64_t value) { m_maxAttributeID = value; }
    // Largest deflection (radians) of the lower classes; default 1.047.
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    // Above 0: strokes are formed on lines simplified with this tolerance.
    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    void setLinkStrokeEpsilon(double value) { m_linkStrokeEpsilon = value; }
    double getLinkStrokeEpsilon() const { return m_linkStrokeEpsilon; }
    void setLinkStrokeDistanceEpsilon(double value) { m_linkStrokeDistanceEpsilon = value; }
    double getLinkStrokeDistanceEpsilon() const { return m_linkStrokeDistanceEpsilon; }
    void setHLinkAngleEpsilon(double value) { m_hLinkAngleEpsilon = value; }

    // Builds the strokes, numbers them, merges and links them as set.
    // False, changing nothing, when there are no arcs (no topology set and
    // none added, or an empty topology); the reason is in getErrorMessage.
    bool process();
    const std::string& getErrorMessage() const { return m_error; }

    StrokeList& getStrokeResult() { return m_strokeResult; }

private:
    typedef Algorithm::TopoSerialSet<Algorithm::TopoArc> ArcSet;

    typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> NodeSet;

    // The driver and its steps.
    bool processAS();
    bool processFL();
    // Empties what reset empties but keeps the topology and the shared
    // name-id lists kept for the run.
    void clearRunState();
    bool cacProcessArcs(RoadArcList& arcs) const;
    void setProcessArcSet(const RoadArcList& arcs);
    void sortArcs();
    void cacStrokes();
    bool cacStrokeArc(Algorithm::TopoArc* arc, RoadArcList& stroke);
    bool cacStrokeArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
                      std::unordered_set<const Algorithm::TopoNode*>& visited, RoadArcList& stroke);
    void addInitialStroke(const RoadArcList& stroke);
    void resetNameID();
    void resetNameID(const StrokeList& strokes, int firstNameID);

    // Continuation at a node.
    unsigned char linkModeOf(const Algorithm::TopoArc* arc) const;
    const RoadArcList& nodeSpokes(const Algorithm::TopoNode* node, RoadArcList& scratch) const;
    bool cacExtendArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc*& nextArc,
                      Algorithm::TopoNode*& nextNode) const;
    bool cacExtendArc2(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Algorithm::TopoArc*& nextArc,
                       Algorithm::TopoNode*& nextNode) const;
    bool getPossibleArcs(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, RoadArcList& list) const;
    void cacPossibleArcs(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, RoadArcList& list) const;
    std::uint64_t getBestArc(const RoadArcList& list, const Algorithm::TopoArc* arc,
                             const Algorithm::TopoNode* node) const;
    std::uint64_t getBestAngleArc(const RoadArcList& list, const Algorithm::TopoArc* arc,
                                  const Algorithm::TopoNode* node) const;
    double cacAngle2(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                     const Algorithm::TopoArc* other) const;
    bool withinAngle(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node,
                     const Algorithm::TopoArc* other) const;
    double cacArcImportance(std::uint64_t key, unsigned char mask) const;

    // Merging across junctions.
    void cacStrokes2();
    void cacStrokes22();
    void mergeAtJunctions(StrokeList& strokes);
    // The junction ends of a stroke among the run's arcs (code 0), else its
    // one node (1, closed), its two nodes (2) or its two farthest nodes (3).
    // inStroke tells the stroke's arcs.
    typedef std::function<bool(const Algorithm::TopoArc*)> ArcTest;
    signed char cacStrokeNode(const RoadArcList& stroke, const ArcTest& inStroke,
                              std::vector<Algorithm::TopoNode*>& nodes) const;

    // T- and H-node links.
    RoadArcList nameIndexArcs() const;
    void dealTNodeLink(NodeSet& linkedNodes);
    void dealHNodeLink(NodeSet& linkedNodes);

    // The dual graph's criteria and weights.
    bool cacDualGraphParameters(bool useNameID);

    struct NetGraphBuilderRelease {
        void operator()(Network::TopologyToNetGraph* builder) const;
    };

    std::unique_ptr<Network::TopologyToNetGraph, NetGraphBuilderRelease> m_netGraphBuilder;
    std::unique_ptr<TopologyArcFilter> m_arcFilter;
    // The weights (criticWeight) and the node index (dualGraphNodeIndex).
    std::unique_ptr<DualGraphImportance> m_dualGraph;
    Algorithm::Topology* m_lineTopology = nullptr;
    RoadArcList m_topoArcs;
    ArcSet m_processArcSet;
    StrokeList m_strokeResult;
    // Only asked whether it holds an arc (and how many), never walked: a
    // hash set, since every candidate at every node is looked up.
    std::unordered_set<const Algorithm::TopoArc*> m_strokedArcs;
    std::map<int, unsigned char> m_layerLinkModes;
    unsigned char m_linkMode = 1;
    unsigned char m_geoLinkMode = 3;
    unsigned char m_geoNodeLinkMode = 0;
    unsigned char m_strategyMode = kStrategyMerge;
    int m_resetStartNameID = 0;
    double m_angleEpsilon = 1.047;
    double m_simplifyEpsilon = 0.0;
    double m_linkStrokeEpsilon = 0.0;
    double m_linkStrokeDistanceEpsilon = 0.0;
    double m_hLinkAngleEpsilon = 0.0;
    // The seed order: (node key, importance), most important first.
    std::vector<std::pair<std::uint64_t, double> > m_importanceOrder;
    std::uint64_t m_maxAttributeID = 0;

    // The shared name-id lists of the run's arcs as process found them.
    std::unique_ptr<KeptSharedNameIDs> m_keptSharedNameIDs;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel

#endif
