#pragma once

// Cuts a river network into rivers, tributary by tributary. Pass after
// pass the chains that start at dangling nodes are grouped by the node
// where they meet the rest of the network (their far node); at each such
// node the choice rules decide which chain goes on as the main river and
// which are tributaries that only touch it. A tributary is finished: copies
// of its arcs become one river of the result topology, named after the name
// ID that covers most of its length, and its arcs leave the working
// topology. The nodes left with two arcs are then pseudo nodes, through
// which the next pass's chains reach further, until the network is used up.
//
// When the passes end with arcs left (no dangling node, as for a ring, or a
// pass that finishes nothing), the finished rivers are added all the same,
// and each connected remainder becomes one river of its own (copies; the
// remainder stays in the working topology).
//
// Far nodes are visited in creation order, chains in the order of the
// working topology's node list. The object owns the result topology: it is
// released with the object, and getTopology hands it out without giving it
// away. Objects are not copied (two would share both topologies).

#include <HydroKernel/Identity/VoidNamePairs.h>
#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class TouchMainRive {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    // A chain from a dangling node through pseudo nodes, as the river
    // hierarchy records it.
    typedef RiverHierarchy::FalseSingleArc SingleArcStr;
    typedef std::vector<SingleArcStr> SingleArcList;
    typedef std::map<Algorithm::TopoNode*, SingleArcList, Algorithm::TopoSerialLess> FarNodeChains;
    // The copied arcs of one river of the result.
    typedef std::vector<TopoArcVector> RiverGroups;

    TouchMainRive();
    TouchMainRive(const TouchMainRive&) = delete;
    TouchMainRive& operator=(const TouchMainRive&) = delete;
    // Releases the result topology and any copies not yet added to it.
    virtual ~TouchMainRive();

    static TouchMainRive* create();
    // A new object with every default (and an empty result topology of its
    // own): nothing of this one is copied.
    virtual TouchMainRive* clone() const;
    virtual void dispose();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // The result topology; it stays owned by the object.
    Algorithm::Topology* getTopology() const { return m_resultTopology; }
    Algorithm::Topology* getWorkingTopology() const { return m_topology; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    // Replaces the flat list and adds its pairs to the void pairs.
    void setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids) { m_voidNames.set(ids); }
    const VoidNamePairs& getVoidNamePairs() const { return m_voidNames; }
    const TopoArcSet& getArcSet() const { return m_arcSet; }
    // The passes of the last process.
    std::size_t getPasses() const { return m_passes; }

    // The passes; nothing without a working topology.
    void process();
    // The chain of every dangling node of the working topology, in node
    // list order, under its far node.
    void category(FarNodeChains& chains);
    // Finishes the tributaries among the chains of one far node: their arcs
    // are appended to the deletion list and their copies form river groups.
    // An arc already in the deletion list is not finished again.
    void chooseMainRiver(SingleArcList& chains, TopoArcVector& deletions, RiverGroups& groups);
    // Names each group after the name ID of the greatest summed length (the
    // first met among equals) and moves its arcs to the result arcs.
    void updateAddArcsForNewTopogy(RiverGroups& groups);
    // Whether the lone chain at a three-arc node is a side branch.
    bool isDealBranchRiver(SingleArcList& chains);
    // The record of the chain that leaves the node along the arc.
    void cacFalseSingleArc(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, SingleArcStr& record) const;
    // The chain that starts with the arc and goes on through the node.
    void getFalseSingleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TopoArcVector& arcs) const;
    // The summed line lengths.
    double getLength(const TopoArcVector& arcs) const;
    // The chord angle of two arcs at the node, 0 to pi.
    double cacAngle(Algorithm::TopoNode* node, Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;

    // ---- Choice rules -------------------------------------------------------

    // Of two chains, the index (0 or 1) of the one to finish.
    std::size_t chooseTwoSingle(const SingleArcList& chains) const;
    // Of three chains, the index of the one to finish when their far node
    // has three arcs, of the one to keep when it has more.
    std::size_t chooseThreeSingle(const SingleArcList& chains) const;
    // Of four or more chains, the index of the first longest: the one kept.
    std::size_t chooseMoreSingle(const SingleArcList& chains) const;
    // The river hierarchy's choices with this object's angleEpsilon.
    Algorithm::TopoArc* cacRemoveSingleArc(Algorithm::TopoArc* mainArc, Algorithm::TopoNode* node,
                                           Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;
    Algorithm::TopoArc* cacRemoveSingleArc(Algorithm::TopoNode* node, Algorithm::TopoArc* a, Algorithm::TopoArc* b,
                                           Algorithm::TopoArc* c) const;

protected:
    // The angle at the node's point between two nodes' points.
    double nodeAngle(const Algorithm::TopoNode* at, const Algorithm::TopoNode* a, const Algorithm::TopoNode* b) const;
    // The far node of the chain leaving the far node along the last arc
    // there that ends none of the chains; null when every arc ends one.
    Algorithm::TopoNode* otherChainFarNode(const SingleArcList& chains) const;
    // Appends the chain's arcs to the deletion list and its copies as a
    // new group; nothing when an arc of it is already listed.
    void finish(const SingleArcStr& chain, TopoArcVector& deletions, RiverGroups& groups);
    // Each connected remainder of the working topology as one group.
    void remainderGroups(RiverGroups& groups) const;
    // Hands the result arcs to the result topology and empties the list.
    void addResultArcs();

    Algorithm::Topology* m_topology;
    Algorithm::Topology* m_resultTopology;
    double m_lengthEpsilon;
    double m_angleEpsilon;
    TopoArcSet m_arcSet;
    VoidNamePairs m_voidNames;
    TopoArcVector m_resultArcs;
    std::size_t m_passes;
    // The arcs finished in the current pass; only asked whether it holds
    // an arc, so a hash set serves.
    std::unordered_set<const Algorithm::TopoArc*> m_listed;
};

} // namespace HydroKernel
} // namespace Vel
