#pragma once

// Removes the near misses between the arcs of a planar topology: places
// where a vertex of one arc lies within distanceEpsilon (epsilon) of another
// arc without meeting it in a node (doubtful positions). The processor finds
// every doubtful position (processDoubtablePos), groups positions lying
// close together into process units, snaps each unit onto one point
// (inserting the point into a segment where it falls inside one), lets the
// topology re-node (normalize and the planar clean-up steps) and repeats
// (dealProcessUnits).
//
// Detection tests every vertex of every arc once (the last vertex of a
// closed arc, equal to its first, is not tested again) against the segments
// of the other arcs within epsilon. The shared end vertex of two arcs is no
// position. An inner vertex that comes back within epsilon of its arc's own
// end node, where that node is shared with the near arc, is recorded as a
// backtrack (DelVertex) and erased at the start of the next pass; a pass
// that erases a vertex that was not straight snaps nothing.
//
// Speed mode edits working copies of the lines and hands them back once a
// pass: through the topology's incremental update (updateModifyArc) when
// fewer than 5 % of the arcs and fewer than 1000 arcs changed, else by
// replacing the lines and cleaning the whole topology. Arcs that took part
// in a position carry arc flag 5 (bit 0x20), which nothing here clears, and
// the detections after the first test only flagged arcs. Weighted snapping
// snaps a unit onto the vertex of its arc with the lowest layer id (first
// end nodes, then inner nodes, the first on a tie) instead of its mean.
//
// Both loops are bounded: a loop ends when a detection finds nothing, when
// two passes in a row find no fewer positions than the pass before (a unit
// that snaps back and forth), or after kMaxPasses passes. dealProcessUnits
// returns false in the last two cases, says why (getErrorMessage) and
// leaves the positions the last detection found.
//
// The speed-mode forms of the moves (moveDoubtablePos2, move2DoubtablePos2,
// processCloseArc2) are the same steps on working copies: the shared line
// accessor (ArcSnap::ArcLines) writes to the copy, moves no node and knows a
// closed line by its equal first and last vertices.
//
// Arcs are ordered by creation serial wherever positions or units are
// sorted by arc; sorts are stable, with the order of the search as tie. The
// processor never owns the topology; it owns its records, which reset and
// destroy free.

#include <RefineKernel/ArcSnap/ArcLines.h>
#include <RefineKernel/ArcSnap/DoubtfulPosition.h>
#include <RefineKernel/ArcSnap/PassSteps.h>
#include <RefineKernel/ArcSnap/ProcessUnitSet.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcProcessor {
public:
    typedef ArcSnap::IntersectionInformation IntersectionInformation;
    typedef ArcSnap::IntersectionNode IntersectionNode;
    typedef ArcSnap::ProcessUnit ProcessUnit;
    typedef ArcSnap::InsertPointTopoArc InsertPointTopoArc;

    // A backtrack vertex, erased before grouping.
    struct DelVertex {
        Algorithm::TopoArc* arc = nullptr;
        std::uint64_t vertexIndex = 0;
        // kStraight when the arc runs straight through the vertex, else 0.
        std::uint64_t delType = 0;
    };
    static constexpr std::uint64_t kStraight = 4;

    // The pass bound of both processing loops.
    static constexpr int kMaxPasses = 64;
    // Arc flag number of the arcs that took part in a position.
    static constexpr int kPositionFlag = 5;

    TopoArcProcessor();
    ~TopoArcProcessor();
    TopoArcProcessor(const TopoArcProcessor&) = delete;
    TopoArcProcessor& operator=(const TopoArcProcessor&) = delete;

    static TopoArcProcessor* create();
    // Resets and deletes the processor and clears the pointer; null is fine.
    static void destroy(TopoArcProcessor*& processor);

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
    void setLinkArcStyle(unsigned char style) { m_cleanUp.linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_cleanUp.linkArcStyle; }
    // Angle limit (radians) of the small-angle passes.
    void setSmallAngleEpsilon(double value) { m_smallAngleEpsilon = value; }
    double getSmallAngleEpsilon() const { return m_smallAngleEpsilon; }
    void setWeightProcess(bool value) { m_weightProcess = value; }
    // Set before processDoubtablePos and left alone until dealProcessUnits
    // returns.
    void setSpeedMode(bool value) { m_speedMode = value; }
    bool getSpeedMode() const { return m_speedMode; }

    // Empties the backtrack records and the positions, then fills the
    // positions of the topology; false, finding nothing, without a
    // topology.
    bool processDoubtablePos();
    // The detection of the later passes in speed mode: the same, testing
    // only the vertices of arcs that carry flag 5.
    void processDoubtablePos2();
    // The processing loop (dealProcessUnits2 in speed mode). True when it
    // ended with no position left (at once without one); false without a
    // topology or when a bound stopped it.
    bool dealProcessUnits();
    // Clears the vector, then appends a copy of the doubtful vertex of
    // every position, in list order.
    void getIntersectInformation(Geometries::GeoVectorT<Geometries::Point>& points) const;
    // Deletes every record and empties the positions, the backtrack
    // records, the units, the unit entries and the working copies;
    // parameters and topology stay.
    void reset();

    // ---- Small angles (TopoArcProcessor/SmallAngle.cpp) ----------------------
    // Both passes edit the arcs' own lines and nodes whatever the speed
    // mode, and do nothing while smallAngleEpsilon (alpha) is 0 or below.
    // Positions found before either pass are stale afterwards.
    //
    // Spikes inside arcs: each sweep takes, in every arc of three vertices
    // or more, the last inner vertex P where the line turns back at an angle
    // below alpha, and moves the nearer of its two neighbours onto the line
    // of P and the other one (the foot of the perpendicular). An end vertex
    // stays where it is: the foot goes in beside it as a new vertex. The
    // topology is cleaned after every sweep. Sweeps repeat until one changes
    // nothing; a foot that lands where its vertex already is (a spike folded
    // flat by the sweep before) is no change. True when a sweep changed
    // nothing; false without a topology or when kMaxPasses sweeps did not
    // end it (getErrorMessage).
    bool dealSelfArcSmallAngle();
    // Wedges at nodes: at every node of two spokes or more, each pair of
    // spokes next to each other by angle (the last with the first, so a
    // node of two spokes has its pair handled twice) goes through
    // dealDoubleArcSmallAngle. No clean-up follows. False without a
    // topology.
    bool dealArcSmallAngle();
    // Opens the wedge between two arcs at the node when the angle between
    // their vertices next to it is alpha or below: the arc whose vertex lies
    // nearer the node (the second on a tie) has that vertex moved onto the
    // other arc's line through the node. An arc of two vertices moves its
    // far end instead, with every arc at the far node.
    void dealDoubleArcSmallAngle(Algorithm::TopoArc* first, Algorithm::TopoArc* second, Algorithm::TopoNode* node,
                                 double angle);
    // Sweeps of the last dealSelfArcSmallAngle.
    int getSpikeSweepCount() const { return m_spikeSweeps; }
    // What one spike sweep does to one line with the angle limit `angle`:
    // true when it changed a coordinate or added a vertex.
    static bool flattenSpike(Geometries::LineString& line, double angle);

    // Forms the units of the current positions (cacProcessUnits).
    void cacProcessUnits();
    // Snaps the units onto their mean points (processData) or, in weighted
    // mode, onto their lowest-layer vertices (weightProcessData).
    void processData();
    void weightProcessData();
    // The mean point of unit `unit`.
    void calcFittingFirstSecondPoint(std::uint64_t unit, Geometries::Point& point) const;

    // Both arcs given and sharing an end node (by node identity).
    static bool hasCommonNode(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b);
    // hasCommon, index is 0 or lastIndex, and that end point of near equals
    // the start or end point of arc exactly.
    static bool isFirstEndPointCommon(bool hasCommon, std::uint64_t index, std::uint64_t lastIndex,
                                      const Algorithm::TopoArc* near, const Algorithm::TopoArc* arc);
    // The point touches the arc's line or the line contains it (GEOS).
    static bool blOnArc(const Geometries::Point* point, const Algorithm::TopoArc* arc);
    // The same with a prepared point: prepared touches or prepared within.
    static bool blOnArc(const GeosBridge::PreparedGeometry* point, const Algorithm::TopoArc* arc);
    // Whether a pass that changed `changed` of `arcs` arcs hands its copies
    // back through the incremental update: fewer than 5 % and fewer than
    // 1000, both strict.
    static bool takesIncrementalUpdate(std::size_t changed, std::size_t arcs);

    const std::vector<IntersectionInformation>& getIntersectionInfos() const { return m_intersectionInfos; }
    const std::vector<DelVertex>& getDelVertices() const { return m_delVertices; }
    const std::vector<ProcessUnit>& getProcessUnits() const { return m_units.units(); }
    // Passes of the last dealProcessUnits, and how many of them handed the
    // working copies back incrementally.
    int getPassCount() const { return m_bound.passes(); }
    int getIncrementalUpdateCount() const { return m_incrementalUpdates; }
    // Why the last dealProcessUnits returned false; empty after a run that
    // left nothing.
    const std::string& getErrorMessage() const { return m_error; }

private:
    static constexpr const char* kPositionsName = "doubtful positions";

    struct VertexKey {
        const Algorithm::TopoArc* arc;
        std::uint64_t vertexIndex;
        bool operator==(const VertexKey& o) const { return arc == o.arc && vertexIndex == o.vertexIndex; }
    };
    struct VertexKeyHash {
        std::size_t operator()(const VertexKey& key) const;
    };

    // ---- Detection and the loop (TopoArcProcessor/Detection.cpp) ----------
    void detect(bool flaggedOnly);
    void testVertex(Algorithm::TopoArc* arc, std::uint64_t u, const ArcSnap::SegmentIndex& index,
                    std::vector<std::uint64_t>& hits);
    bool getFirstDelInIntersectResult(bool hasCommon, std::uint64_t index, std::uint64_t lastIndex,
                                      const Algorithm::TopoArc* near, const Geometries::Point& nearPoint,
                                      Algorithm::TopoArc* arc, std::uint64_t u);
    void flagDoubtablePosArc();
    // Erases the backtrack vertices and brings the positions in line; true
    // when every erased vertex was straight.
    bool eraseDelVertices();
    // The tolerances and the link-arc style go to the topology before each
    // clean-up; the clean-up re-nodes every arc (normalize, then the planar
    // steps 0x1-0x10 of the build).
    void handSettingsToTopology();
    void rebuildTopology();

    // ---- Units and snapping (TopoArcProcessor/Units.cpp) -------------------
    void snapUnits(bool weighted);
    Geometries::Point fittingPoint(std::size_t unit, bool weighted) const;
    void moveDoubtablePos(const std::vector<IntersectionNode>& nodes, Geometries::GeoVectorT<Geometries::Point>& ends,
                          char mode, const Geometries::Point& target);
    // Mode 2 moves every arc at each end node's node (ArcLines::moveNodeArcs,
    // which moves each arc end as processCloseArc does: ArcLines::moveArcEnd).
    void move2DoubtablePos(const std::vector<IntersectionNode>& nodes, char mode, const Geometries::Point& target);

    // ---- Small angles (TopoArcProcessor/SmallAngle.cpp) ----------------------
    // One spike sweep; true when it changed a coordinate or added a vertex.
    bool spikeSweep();

    // ---- Speed mode (TopoArcProcessor/SpeedMode.cpp) -----------------------
    bool dealProcessUnits2();
    // The weighted point: the vertex of the first end or inner node whose
    // arc has the least layer id.
    Geometries::Point weightedPoint(std::size_t unit) const;
    void handBackWorkingLines();

    double m_distanceEpsilon = 0.0;
    // fuzzyTolerance, intersectionEpsilon, redundancyVertexTolerance and
    // linkArcStyle, handed to the topology before each clean-up.
    ArcSnap::CleanUpSettings m_cleanUp;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<IntersectionInformation> m_intersectionInfos;
    std::vector<DelVertex> m_delVertices;
    std::unordered_set<VertexKey, VertexKeyHash> m_delVertexKeys;
    double m_smallAngleEpsilon = 0.0;
    bool m_weightProcess = false;
    bool m_speedMode = false;
    // The working copies (workingLines); own lines outside speed mode.
    ArcSnap::ArcLines m_lines;
    // processUnits and insertPoints.
    ArcSnap::ProcessUnitSet m_units{m_lines};

    ArcSnap::PassBound m_bound{kMaxPasses};
    int m_incrementalUpdates = 0;
    int m_spikeSweeps = 0;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel
