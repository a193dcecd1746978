#pragma once

// Removes the near misses of a feature with itself: places where an arc
// comes within distanceEpsilon (epsilon) of another part of its own line,
// or of another arc of the same feature (same id and layer id). Near misses
// between different features are TopoArcProcessor's.
//
// The run (dealProcessUnits) repeats detection, grouping into process
// units, snapping and the topology clean-up until a detection finds
// nothing, with the records and the grouping and snapping steps of the
// doubtful-position family (ArcSnap): every line read and written is the
// arc's own, and a position may have nearArc equal to arc.
//
// Detection sorts the topology's own arc list in place by (layer id, id),
// stably, so the arcs of one feature lie together in their order before;
// the list keeps that order afterwards. Then, feature by feature:
//  - inside one arc: each vertex of an arc of more than two vertices
//    against the arc's own segments, leaving out the segments that end at
//    the vertex. Lines that are convex within fuzzyTolerance cannot come
//    back near themselves and are not tested, except an open arc whose two
//    ends lie within epsilon of each other (a C shape closing on itself). A
//    segment wholly inside the circle round a vertex, without crossing it,
//    is a position only for the arc's first or last vertex;
//  - between two arcs of the feature whose envelopes come within epsilon:
//    the inner vertices of each against the other's segments (both ways
//    round), so the shared end of two arcs at a node is no position.
//
// Snapping: a pass with segment nodes snaps those units onto the foot of
// their mean point on the nearest segment, as TopoArcProcessor does (the
// nearer segment end of an arc that already runs through it is decided by
// the exact GEOS predicates). Otherwise each unit's inner vertices move to
// its mean point, or, when the unit has end vertices, onto the end vertex
// of the lowest layer id (64-bit unsigned, the first on a tie), with every
// arc at those end vertices' nodes.
//
// The run is bounded as TopoArcProcessor's loops are: it ends when a
// detection finds nothing, when two passes in a row find no fewer positions
// than the pass before, or after kMaxPasses passes, returning false in the
// last two cases with the reason in getErrorMessage.
//
// The processor never owns the topology; it owns its records, which reset
// and destroy free.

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
} // namespace Algorithm

namespace RefineKernel {

class TopoArcSelfProcessor {
public:
    typedef ArcSnap::IntersectionInformation IntersectionInformation;
    typedef ArcSnap::IntersectionNode IntersectionNode;
    typedef ArcSnap::ProcessUnit ProcessUnit;
    typedef ArcSnap::InsertPointTopoArc InsertPointTopoArc;

    // The pass bound of the run.
    static constexpr int kMaxPasses = 64;

    TopoArcSelfProcessor() = default;
    ~TopoArcSelfProcessor() = default;
    TopoArcSelfProcessor(const TopoArcSelfProcessor&) = delete;
    TopoArcSelfProcessor& operator=(const TopoArcSelfProcessor&) = delete;

    static TopoArcSelfProcessor* create();
    // Deletes the processor and clears the pointer; null is fine.
    static void destroy(TopoArcSelfProcessor*& processor);

    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    // The clean-ups enter every arc and node into the indexes one at a time
    // (the topology is the same; kept to compare with).
    void setCleanUpEntersOneByOne(bool value) { m_cleanUp.entersOneByOne = value; }
    // Handed to the topology before each clean-up, and the tolerance of the
    // convexity test.
    void setFuzzyTolerance(double value) { m_cleanUp.fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_cleanUp.intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_cleanUp.redundancyVertexTolerance = value; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setLinkArcStyle(unsigned char style) { m_cleanUp.linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_cleanUp.linkArcStyle; }

    // The whole run. True when it ended with no position left; false
    // without a topology or when a bound stopped it.
    bool dealProcessUnits();
    // Replaces the positions by those of the topology (sorting its arc list
    // by layer id and id); false, finding nothing, without a topology.
    bool processDoubtablePos();
    // Clears the vector, then appends a copy of the doubtful vertex of
    // every position, in list order.
    void getIntersectInformation(Geometries::GeoVectorT<Geometries::Point>& points) const;
    // Empties the positions, the units and their entries; parameters and
    // topology stay.
    void reset();

    // Forms the units of the current positions (cacProcessUnits).
    void cacProcessUnits();
    // Snaps the units (processData).
    void processData();
    // The mean point of unit `unit`.
    void calcFittingFirstSecondPoint(std::uint64_t unit, Geometries::Point& point) const;

    const std::vector<IntersectionInformation>& getIntersectionInfos() const { return m_intersectionInfos; }
    const std::vector<ProcessUnit>& getProcessUnits() const { return m_units.units(); }
    // Passes of the last dealProcessUnits.
    int getPassCount() const { return m_bound.passes(); }
    // Why the last dealProcessUnits returned false.
    const std::string& getErrorMessage() const { return m_error; }

private:
    static constexpr const char* kPositionsName = "self positions";

    void sortArcsByFeature();
    // Positions inside the arcs of the feature [first, last) of the arc
    // list, and between its arcs.
    void detectInsideArcs(std::size_t first, std::size_t last);
    void detectBetweenArcs(std::size_t first, std::size_t last);
    void testOwnVertex(Algorithm::TopoArc* arc, std::uint64_t k, const ArcSnap::SegmentIndex& index,
                       std::vector<std::uint64_t>& hits);
    void testPair(Algorithm::TopoArc* a, Algorithm::TopoArc* b, ArcSnap::SegmentIndex& index,
                  std::vector<std::uint64_t>& hits);
    // A position for a hit of the segment (w, w+1) of `near` that crosses
    // the circle round the vertex; nothing when both ends lie within it.
    void recordCrossing(Algorithm::TopoArc* arc, std::uint64_t vertex, Algorithm::TopoArc* near, std::uint64_t w,
                        double d0, double d1);
    void record(Algorithm::TopoArc* arc, std::uint64_t vertex, Algorithm::TopoArc* near, std::uint64_t nearIndex1,
                std::uint64_t nearIndex2);

    double m_distanceEpsilon = 0.0;
    // fuzzyTolerance (also the convexity tolerance), intersectionEpsilon,
    // redundancyVertexTolerance and linkArcStyle.
    ArcSnap::CleanUpSettings m_cleanUp;
    Algorithm::Topology* m_topology = nullptr;
    std::vector<IntersectionInformation> m_intersectionInfos;
    // Own lines only: no working copies are ever made.
    ArcSnap::ArcLines m_lines;
    // processUnits and insertPoints.
    ArcSnap::ProcessUnitSet m_units{m_lines};

    ArcSnap::PassBound m_bound{kMaxPasses};
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel
