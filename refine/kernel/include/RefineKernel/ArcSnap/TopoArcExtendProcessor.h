#pragma once

// Closes the small gaps at the dangling ends of the line arcs of a planar
// topology, chiefly in river networks. A dangle node is a node with one
// spoke whose arc is not closed (this topology lists a closed arc once at
// its node, so a loop's node has one spoke too and is no dangle).
//
// The river passes move coordinates only:
//  - processRiverMinDist snaps each dangle onto the vertices of the other
//    arcs in the closed square of half side minDistanceEpsilon round it.
//    Candidates are grouped by exact position (a dangle lying exactly on a
//    position an earlier group registered joins the group opened first),
//    and each group meets at the dangle of its first candidate. A candidate
//    vertex that ends its arc takes every arc at that end's node along, so
//    no junction is split.
//  - processRiverMaxDist joins a dangle to a dangle ahead of it within
//    maxDistanceEpsilon: of the dangles in the square, the one at the
//    largest angle (at least 135 degrees) between the chord of the dangle's
//    arc and the direction to it, the earlier in node order on a tie; a
//    dangle whose best partner is taken stays as it is.
// Neither pass calls a topology update: the moved dangles and the vertices
// they met share positions but stay separate nodes and arcs (and the
// topology's indexes keep the old boxes) until the caller normalises or
// rebuilds the topology. processRiver runs the minimum-distance pass alone.
//
// The doubtful-end work reuses the records and steps of TopoArcProcessor:
// processDoubtablePos finds the dangling ends within maxDistanceEpsilon of
// a segment of another arc (one position for each segment the table of the
// detection keeps; a two-vertex arc is tested at both its vertices, so
// that its direction does not decide), and dealProcessUnits groups them by
// exact coincidence, carries each unit onto its target and cleans the
// topology (normalize and the planar steps with pseudo-node removal) until
// a detection finds nothing. A unit near a segment goes first where the
// straight continuation of its dangling end crosses that segment ahead of
// the end and within maxDistanceEpsilon of it, else to the foot of its mean
// point there; a target within the zero tolerance of a segment vertex is
// that vertex. An end node of another arc moves with every arc at its node.
//
// The vertices near a dangle are found by testing the vertices of each arc
// the arc index gives against the dangle's square, and the segments near a
// dangling end in a segment tree built once for each long arc: the same
// vertices and segments as a tree for each pair would give.
//
// The loop is bounded as the family's loops are (ArcSnap::PassBound):
// dealProcessUnits returns false, says why (getErrorMessage) and leaves the
// last positions when two passes in a row leave no fewer positions or after
// kMaxPasses passes.
//
// Order: dangles, links and used nodes follow the node list; positions are
// sorted by arc creation serial, the other arcs of a dangling end taken in
// creation order and their segments in index order. The processor never
// owns the topology; it owns its records, which reset and destroy free.

#include <RefineKernel/ArcSnap/ArcLines.h>
#include <RefineKernel/ArcSnap/DoubtfulPosition.h>
#include <RefineKernel/ArcSnap/PassSteps.h>
#include <RefineKernel/ArcSnap/ProcessUnitSet.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcExtendProcessor {
public:
    typedef ArcSnap::IntersectionInformation IntersectionInformation;
    typedef ArcSnap::IntersectionNode IntersectionNode;
    typedef ArcSnap::ProcessUnit ProcessUnit;
    typedef ArcSnap::InsertPointTopoArc InsertPointTopoArc;

    // The pass bound of dealProcessUnits.
    static constexpr int kMaxPasses = 64;

    TopoArcExtendProcessor();
    ~TopoArcExtendProcessor();
    // Copies the parameters and the topology pointer; the copy's positions
    // and units start empty.
    TopoArcExtendProcessor(const TopoArcExtendProcessor& other);
    TopoArcExtendProcessor& operator=(const TopoArcExtendProcessor& other);

    static TopoArcExtendProcessor* create();
    // Resets and deletes the processor and clears the pointer; null is fine.
    static void destroy(TopoArcExtendProcessor*& processor);

    void setMinDistanceEpsilon(double value) { m_minDistanceEpsilon = value; }
    double getMinDistanceEpsilon() const { return m_minDistanceEpsilon; }
    void setMaxDistanceEpsilon(double value) { m_maxDistanceEpsilon = value; }
    double getMaxDistanceEpsilon() const { return m_maxDistanceEpsilon; }
    // The clean-ups enter every arc and node into the indexes one at a time
    // (the topology is the same; kept to compare with).
    void setCleanUpEntersOneByOne(bool value) { m_cleanUp.entersOneByOne = value; }
    void setFuzzyTolerance(double value) { m_cleanUp.fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_cleanUp.intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_cleanUp.redundancyVertexTolerance = value; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setLinkArcStyle(unsigned char style) { m_cleanUp.linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_cleanUp.linkArcStyle; }

    // ---- River passes (coordinates only) -----------------------------------
    // Each returns false, changing nothing, without a topology.
    bool processRiver();
    bool processRiverMinDist();
    bool processRiverMaxDist();

    // ---- Doubtful dangling ends --------------------------------------------
    // Empties the positions, then fills them from the topology; false,
    // finding nothing, without a topology.
    bool processDoubtablePos();
    // The processing loop: true when it ended with no position left (at
    // once without one); false without a topology or when a bound stopped
    // it.
    bool dealProcessUnits();
    // Forms the units of the current positions: exact point boxes, the
    // second vertex of a (w, w+1) position.
    void cacProcessUnits();
    // Moves the units once: all of them when none has a segment node, else
    // only those with segment nodes (the others are found again next pass).
    void processData();
    // The mean point of unit `unit`.
    void calcFittingFirstSecondPoint(std::uint64_t unit, Geometries::Point& point) const;
    // Clears the vector, then appends a copy of the dangling vertex of every
    // position, in list order.
    void getIntersectInformation(Geometries::GeoVectorT<Geometries::Point>& points) const;
    // Empties the positions, the units and the unit entries; parameters and
    // topology stay.
    void reset();

    // The crossing X of the infinite lines (R, Q) and (a, b), where Q is
    // vertex i of the arc (its first or last) and R its neighbour on the
    // arc; false when they are parallel or the arc has fewer than two
    // vertices.
    static bool blCrossSegment(const Algorithm::TopoArc* arc, std::uint64_t i, const Geometries::Point& a,
                               const Geometries::Point& b, Geometries::Point& out);
    // The extension of the end at vertex i meets segment (a, b): the
    // crossing lies on the segment, ahead of the end, (X - Q).(Q - R) >= 0
    // (a crossing behind the end would fold the end back over its arc), and
    // within reach of the end (the snap distance: a shallow approach would
    // else carry the end far along the other arc).
    static bool extensionMeets(const Algorithm::TopoArc* arc, std::uint64_t i, const Geometries::Point& a,
                               const Geometries::Point& b, double reach, Geometries::Point& crossing);
    // One spoke, and its arc not closed.
    static bool isDangleNode(const Algorithm::TopoNode* node);

    const std::vector<IntersectionInformation>& getIntersectionInfos() const { return m_intersectionInfos; }
    const std::vector<ProcessUnit>& getProcessUnits() const { return m_units.units(); }
    // Passes of the last dealProcessUnits.
    int getPassCount() const { return m_bound.passes(); }
    // Why the last call returned false; empty after one that succeeded.
    const std::string& getErrorMessage() const { return m_error; }

private:
    // ---- River passes (TopoArcExtendProcessor/River.cpp) -------------------
    struct RiverCandidate;
    void collectRiverCandidates(std::vector<RiverCandidate>& candidates);
    void groupRiverCandidates(const std::vector<RiverCandidate>& candidates, std::vector<std::size_t>& groupOf,
                              std::size_t& groups);

    // ---- Doubtful ends (TopoArcExtendProcessor/DanglingEnds.cpp) -----------
    class SegmentCache;
    void testDanglingEnd(Algorithm::TopoArc* arc, std::uint64_t i, SegmentCache& segments,
                         std::vector<Algorithm::TopoArc*>& found, std::vector<std::uint64_t>& hits);
    void testSegmentsOf(Algorithm::TopoArc* arc, std::uint64_t i, Algorithm::TopoArc* near,
                        const std::vector<std::uint64_t>& segments);
    void moveToTarget(const ProcessUnit& unit, const Geometries::Point& target);
    void snapSegmentUnit(std::size_t unit, ArcSnap::ProcessUnitSet::SegmentInsertion& insertion);
    // processCloseArc for an arc end in a unit, with every arc at the end's
    // node (the dangling end's node holds its own arc alone).
    void moveEndNode(const IntersectionNode& node, const Geometries::Point& target);

    double m_minDistanceEpsilon = 0.0;
    double m_maxDistanceEpsilon = 0.0;
    // fuzzyTolerance, intersectionEpsilon, redundancyVertexTolerance and
    // linkArcStyle (7), handed to the topology before each clean-up.
    ArcSnap::CleanUpSettings m_cleanUp;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<IntersectionInformation> m_intersectionInfos;
    // The arcs' own lines (no working copies in this class).
    ArcSnap::ArcLines m_lines;
    // processUnits and insertPoints.
    ArcSnap::ProcessUnitSet m_units{m_lines};

    ArcSnap::PassBound m_bound{kMaxPasses};
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel
