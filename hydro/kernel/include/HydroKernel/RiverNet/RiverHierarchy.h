#pragma once

// River hierarchy: takes the lowest order off a river network held in a
// topology, which is edited in place (not owned).
//
// Level 0 deletes the arcs with one net polygon on both sides (merging the
// pseudo nodes that leaves). Level 2 decides every single arc (an arc with
// a dangling end) at the junction where it meets the network, by the
// lengths of the arcs there and how straight they continue each other.
// Level 3 settles, pass after pass, the chains that level 2 left dangling
// through new pseudo nodes: each chain from an open node to the first node
// of another spoke count than 2 is one unit, the chains are grouped by
// that far node and the short ones deleted by length and straightness.
//
// Every angle is the chord angle at a node: the angle between the far end
// nodes of two arcs (pi: straight on). Open nodes and kept isolated arcs
// are held by creation serial and outlive a run; each run first drops
// those the topology no longer holds, so that nothing deleted is read.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <set>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class RiverHierarchy {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> TopoArcSet;
    typedef std::set<Algorithm::TopoNode*, Algorithm::TopoSerialLess> TopoNodeSet;
    typedef std::set<std::uint64_t> SerialSet;

    // One chain from a node outwards through pseudo nodes.
    struct FalseSingleArc {
        TopoArcVector arcs;                       // from the start node outwards
        Algorithm::TopoNode* startNode = nullptr; // the node the chain was built from
        Algorithm::TopoNode* endNode = nullptr;   // the first node of another spoke count than 2
        double length = 0.0;                      // summed line lengths
        std::uint64_t pseudoNodeCount = 0;        // arcs minus one
        double weightedLength = 0.0;              // pseudoNodeCount times length
    };

    RiverHierarchy() = default;
    RiverHierarchy(const RiverHierarchy& other) = default;
    RiverHierarchy& operator=(const RiverHierarchy& other) = default;
    virtual ~RiverHierarchy() = default;

    static RiverHierarchy* create();
    // A new object with every default: nothing of this one is copied.
    virtual RiverHierarchy* clone() const;
    virtual void dispose();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    double getLengthEpsilon() const { return m_lengthEpsilon; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    // The serials of the nodes level 3 still has to settle, and of the
    // isolated arcs level 2 kept.
    const SerialSet& getOpenNodes() const { return m_openNodes; }
    const SerialSet& getKeptIsolatedArcs() const { return m_keptIsolatedArcs; }

    // Levels 0 to 3 on the topology; nothing without one.
    void process();
    // Appends the arcs with the same non-null net polygon on both sides, in
    // the topology's arc order; deletes nothing.
    void processLevel0(TopoArcVector& arcs);
    // Level 1 has no work.
    void processLevel1(TopoArcVector& arcs);
    // Appends the level-2 deletions (an arc may come more than once); adds
    // to the open nodes and the kept isolated arcs; deletes nothing.
    void processLevel2(TopoArcVector& arcs);
    // The passes over the dangling chains; deletes what they settle.
    void processLevel3();

    // The single arcs at the junction of a single arc, appended to the
    // deletion list; settled holds the arcs decided in this run.
    void getSingleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* danglingNode, Algorithm::TopoNode* junction,
                      TopoArcVector& deletions, TopoArcSet& settled);
    // Of two single arcs a and b beside the main arc at the node, the one
    // to delete.
    Algorithm::TopoArc* cacRemoveSingleArc(Algorithm::TopoArc* mainArc, Algorithm::TopoNode* node,
                                           Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;
    // Of three single arcs at the node, the one opposite the widest pair.
    Algorithm::TopoArc* cacRemoveSingleArc(Algorithm::TopoNode* node, Algorithm::TopoArc* a, Algorithm::TopoArc* b,
                                           Algorithm::TopoArc* c) const;
    // Keeps the single arc straightest with the through arc at the junction
    // and appends the others.
    void deleteOnlyOneNoSingleArcs(Algorithm::TopoNode* junction, Algorithm::TopoArc* throughArc,
                                   TopoArcVector& deletions, TopoArcSet& settled);
    // The chord angle of two arcs at the node, 0 to pi.
    double cacAngle(Algorithm::TopoNode* node, Algorithm::TopoArc* a, Algorithm::TopoArc* b) const;
    // The first arc at the node that starts and ends there; null for none.
    Algorithm::TopoArc* cacIslandSingleArc(Algorithm::TopoNode* node) const;

    // Appends the chain that starts with the arc and goes on through the
    // node.
    void getFalseSingleArc(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TopoArcVector& arcs) const;
    // The chain from the node's first arc; the node must have an arc.
    void cacFalseSingleArc(Algorithm::TopoNode* node, FalseSingleArc& record) const;
    double getLength(const FalseSingleArc& record) const;
    // Deletes one of two chains that meet at a node of three arcs (into the
    // deletion set, its start node into the settled set).
    void chooseFlaseSigle(TopoArcSet& deletions, const FalseSingleArc& a, const FalseSingleArc& b,
                          TopoNodeSet& settled) const;
    // The same rule when at least one of the chains is a single arc.
    void chooseTrueOrFlaseSigle(TopoArcSet& deletions, const FalseSingleArc& a, const FalseSingleArc& b,
                                TopoNodeSet& settled) const;

    // The number of level-3 passes of the last process.
    std::size_t getLevel3Passes() const { return m_level3Passes; }

protected:
    bool nearlyStraight(double angle) const;
    // Drops the open nodes and kept isolated arcs the topology no longer
    // holds.
    void dropGoneEntries();

    Algorithm::Topology* m_topology = nullptr;
    double m_lengthEpsilon = 0.0;
    double m_angleEpsilon = 0.0;
    SerialSet m_keptIsolatedArcs;
    SerialSet m_openNodes;
    std::size_t m_level3Passes = 0;
};

} // namespace HydroKernel
} // namespace Vel
