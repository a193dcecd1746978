#pragma once

// The base of the linear-entity repairs (power lines, canals, roads,
// contours). A data-level operator builds a Topology of line layers, hands
// it over with setTopology, sets the tolerances and the mode, runs process
// and rebuilds its features from the edited topology. The object never owns
// the topology; it owns the arcs it creates (getInsertArcs), and the
// topology receives clones of them in one commit.
//
// Terms the family shares: a dangling end is a node with exactly one spoke;
// its end point P is the node's point and its direction point Q the arc
// vertex next to the node, so P - Q points out of the arc into the gap. A
// group is the list of dangling ends searchNeighborNode collects, the node
// it started from first. Every arc the family creates takes the layer ID
// and ID of one arc it links: that arc's own (copyArcIdentity), or the one
// of the lower layer of two (copyLowerLayerIdentity, the second arc on a
// tie).
//
// Without a topology the repair steps do nothing. A copy takes the topology
// pointer and the parameters and starts with no inserted arcs, so every arc
// has one owner.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class EntityGeoRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    // Keyed by creation serial, so "visited first" never depends on addresses.
    typedef std::set<Algorithm::TopoNode*, Algorithm::TopoSerialLess> TopoNodeSet;
    typedef std::vector<Algorithm::TopoNode*> TopoNodeGroup;

    // The relation of two ends of one vector of end pairs: codes 1 (same
    // direction, on one line), 2 (facing, on one line), 3 (same direction,
    // offset), 4 (facing, offset), 5 (neither). distance is the offset of
    // the second end point from the first end's line for codes 1 and 2, -1
    // for codes 3 and 4.
    struct TopoArcRelation {
        std::size_t first = 0;
        std::size_t second = 0;
        char relation = 0;
        double distance = -1;
    };

    // Bits of the pro mode (read by PowerLineGeoRepair::process).
    static constexpr int kDeleteShortArcs = 0x1;
    static constexpr int kLinkGroups = 0x2;
    static constexpr int kExtendDangles = 0x4;

    // Results of searchNeighborNode.
    static constexpr char kNotADangle = 1;
    static constexpr char kClosedArc = 2;
    static constexpr char kGroupFound = 3;

    static EntityGeoRepair* create();
    static void destroy(EntityGeoRepair*& repair);

    EntityGeoRepair();
    EntityGeoRepair(const EntityGeoRepair& other);
    EntityGeoRepair& operator=(const EntityGeoRepair& other);
    virtual ~EntityGeoRepair();

    // Clears the topology pointer and destroys the inserted arcs; the
    // tolerances and the mode stay.
    virtual void reset();
    // The base removes short arcs.
    virtual void process();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setConnectDisEpsilon(double value) { m_connectDisEpsilon = value; }
    double getConnectDisEpsilon() const { return m_connectDisEpsilon; }
    void setShortArcLengthEpsilon(double value) { m_shortArcLengthEpsilon = value; }
    double getShortArcLengthEpsilon() const { return m_shortArcLengthEpsilon; }
    void setProMode(int mode) { m_proMode = mode; }
    int getConnectProMode() const { return m_proMode; }

    // The arcs the repair created, owned by this object.
    TopoArcVector& getInsertArcs() { return m_insertArcs; }
    const TopoArcVector& getInsertArcs() const { return m_insertArcs; }

    // Removes the arcs shorter than the short arc length epsilon (strictly),
    // one at a time with the pseudo nodes left joined, starting over after
    // each removal because a join can make a new short arc.
    void deleteShortArcs();
    // Extends one dangling end along its last segment onto the nearest arc
    // it crosses within the connect distance epsilon; the new arc [end,
    // crossing] takes the dangling arc's identity and is appended to out.
    // Nothing is inserted into the topology.
    void processDangleArcExtend(Algorithm::TopoNode* node, TopoArcVector& out);

protected:
    // Collects into group the dangling ends chained to the node: an end
    // joins when it lies nearer than the connect distance epsilon to any
    // member. Answers kNotADangle for a node without exactly one spoke or
    // already visited, kClosedArc for a node on a closed arc (not marked
    // visited), kGroupFound otherwise, with every member visited.
    char searchNeighborNode(Algorithm::TopoNode* node, TopoNodeSet& visited, TopoNodeGroup& group);

    // Destroys the inserted arcs (a new run starts with none).
    void releaseInsertArcs();
    // Clones of the inserted arcs inserted into the topology in one update.
    void commitInsertArcs();

    Algorithm::Topology* m_topology = nullptr;
    double m_connectDisEpsilon = 0;
    double m_shortArcLengthEpsilon = 0;
    int m_proMode = 0;
    TopoArcVector m_insertArcs;
};

// The identity rules of new arcs: the source's layer ID and ID; or those of
// a when its layer ID is smaller than b's, otherwise b's.
void copyArcIdentity(Algorithm::TopoArc* target, const Algorithm::TopoArc* source);
void copyLowerLayerIdentity(Algorithm::TopoArc* target, const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
// A new arc on the line [p1, p2], without identity; the caller owns it.
Algorithm::TopoArc* createSegmentArc(const Geometries::Point& p1, const Geometries::Point& p2);

} // namespace RefineKernel
} // namespace Vel
