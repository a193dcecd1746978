#pragma once

// Collapses narrow double arcs: two arcs that run between the same two
// places, each end within distanceEpsilon (epsilon) of the other arc's end
// nodes, and along each other (every vertex of the second within 10 epsilon
// of the first's line, GeometryAlgorithm::polylineCollinear). Both arcs of
// such a pair become the straight segment between the end nodes of one of
// them, and the clean-up that follows merges the two into one arc that
// carries both features.
//
// Detection (processDoubtablePos) looks, for every arc that is not closed,
// at the arcs that meet a node within epsilon of its start node and a node
// within epsilon of its end node, in creation order, through an index of
// the nodes local to the call. Such an arc must run between the two places:
// one of its ends at a node near the start, its other end at a node near
// the end. (Touching both neighbourhoods with one end is not enough: a
// short arc at a junction would otherwise pair with every arc leaving the
// junction in its direction, and straightening that arc would drag its far
// junction onto the short one.) A pair is listed from each arc for which the
// test holds, so (A, B) and (B, A) may both be there; the second visit
// changes nothing.
//
// Collapsing (dealProcessUnits): each pair goes onto the end nodes of its
// first arc, or of its second when only the second was collapsed before.
// Each arc keeps its direction (its end nearer the first node goes there)
// and every arc at a node that moves moves its end with it, so a junction
// at either end stays joined. Then the topology is cleaned with link-arc
// style 7: normalize, the planar steps and the pseudo-node merge.
//
// The pairs name arcs of the topology as it was at detection; the clean-up
// frees them, so a detection and reset empty the list first.

#include <RefineKernel/ArcSnap/ArcLines.h>
#include <RefineKernel/ArcSnap/PassSteps.h>

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcNarrowProcessor {
public:
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoArc*> ArcPair;
    // The collinearity tolerance in epsilons.
    static constexpr double kCollinearEpsilons = 10.0;
    // The link-arc style of the clean-up, whatever getLinkArcStyle says.
    static constexpr unsigned char kCleanUpLinkArcStyle = 7;

    TopoArcNarrowProcessor() = default;
    ~TopoArcNarrowProcessor() = default;
    TopoArcNarrowProcessor(const TopoArcNarrowProcessor&) = delete;
    TopoArcNarrowProcessor& operator=(const TopoArcNarrowProcessor&) = delete;

    static TopoArcNarrowProcessor* create();
    // Deletes the processor and clears the pointer; null is fine.
    static void destroy(TopoArcNarrowProcessor*& processor);

    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    // The clean-ups enter every arc and node into the indexes one at a time
    // (the topology is the same; kept to compare with).
    void setCleanUpEntersOneByOne(bool value) { m_cleanUp.entersOneByOne = value; }
    void setFuzzyTolerance(double value) { m_cleanUp.fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_cleanUp.intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_cleanUp.redundancyVertexTolerance = value; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Read by the driver to build its topology.
    void setLinkArcStyle(unsigned char style) { m_cleanUp.linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_cleanUp.linkArcStyle; }

    // Replaces the pairs by the narrow pairs of the topology; false,
    // finding nothing, without a topology.
    bool processDoubtablePos();
    // Collapses every pair, then cleans the topology (also with no pair);
    // false without a topology.
    bool dealProcessUnits();
    // Turns the arc into the straight segment between the two points: the
    // end nearer `start` goes there and the other to `end`, each with every
    // arc at its node, and the inner vertices go.
    void dealArc(Algorithm::TopoArc* arc, const Geometries::Point& start, const Geometries::Point& end);
    // Empties the pairs; parameters and topology stay.
    void reset() { m_narrowArcPairs.clear(); }

    const std::vector<ArcPair>& getNarrowArcPairs() const { return m_narrowArcPairs; }

private:
    // The nodes of the topology under the boxes of their points, each
    // under its position in `nodes`.
    struct NodeIndex {
        Algorithm::RTree<std::uint64_t> tree;
        std::vector<Algorithm::TopoNode*> nodes;
    };

    // getNodeNearlyArcs: adds to `arcs` every spoke, other than `arc`, of
    // the nodes within epsilon of `node` (the node itself included), and
    // those nodes to `nodes`.
    void getNodeNearlyArcs(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, const NodeIndex& index,
                           Algorithm::TopoSerialSet<Algorithm::TopoArc>& arcs,
                           std::vector<const Algorithm::TopoNode*>& nodes) const;

    double m_distanceEpsilon = 0.0;
    // fuzzyTolerance, intersectionEpsilon, redundancyVertexTolerance and
    // linkArcStyle; the clean-up takes the tolerances only.
    ArcSnap::CleanUpSettings m_cleanUp;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<ArcPair> m_narrowArcPairs;
    // Own lines: a moved end takes its node along.
    ArcSnap::ArcLines m_lines;
};

} // namespace RefineKernel
} // namespace Vel
