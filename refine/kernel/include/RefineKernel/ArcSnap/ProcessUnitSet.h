#pragma once

// The process units of one pass of a doubtful-position processor, and the
// grouping and snapping steps that the processors of the family share.
//
// Grouping (build): the positions, in their (arc, vertex index) order, are
// put one by one into units through an R-tree of the units' inner and end
// nodes, each under the box of its vertex grown by the rule's epsilon. A
// position whose vertex box (grown too, unless it is a segment position and
// the rule says segment positions search ungrown) meets an entry joins the
// unit of the first entry the search gives, else it makes a unit of its
// own. Each position brings two nodes: its own vertex (an end node at index
// 0 or the last index, else an inner node) and what it lies near (a vertex,
// or a segment node for a segment position). Segment nodes get no entry
// while the units are formed.
//
// Snapping: the mean point of a unit, the segment it snaps onto (the
// nearest segment line to a point, and the foot there), the special case of
// a unit whose arcs already run through the nearer end of its one segment,
// and the segment pass: the units with segment nodes are snapped one by one
// in the order of their segment nodes' vertex indexes, the chosen foot is
// inserted into the segment's arc, and the entries of that arc behind it
// move up by one, so that later units on the same arc still name the right
// vertices. What a unit moves is the caller's (SegmentSnap).
//
// Every line is read and written through the processor's ArcLines. Unit
// indexes are positions in units() and never change within a pass.

#include <RefineKernel/ArcSnap/ArcLines.h>
#include <RefineKernel/ArcSnap/DoubtfulPosition.h>

#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

struct GroupingRule {
    // Half side added to every box of the unit index; 0 groups vertices
    // that coincide exactly.
    double epsilon = 0.0;
    // A segment position searches with its vertex box grown by epsilon too
    // (false: ungrown, so it joins only a member within epsilon on each
    // axis).
    bool segmentSearchGrown = false;
    // For a position near (w, w+1), the nearer of the two vertices is taken
    // when both lie inside the circle (the first on a tie); false takes
    // vertex w+1 always.
    bool nearerOfPair = true;
};

// How a segment end is found to lie on an arc's line: a vertex-exact side
// test on the line's segments, or the GEOS touches and contains predicates.
enum class OnLineTest { SideTest, GeosPredicates };

class ProcessUnitSet {
public:
    // What snapping one unit of the segment pass decided: whether the
    // target goes into a segment, into which of the unit's segment nodes,
    // and the target.
    struct SegmentInsertion {
        bool insert = false;
        std::size_t segmentNode = 0;
        Geometries::Point target{0.0, 0.0};
    };

    explicit ProcessUnitSet(ArcLines& lines) : m_lines(lines) {}
    ProcessUnitSet(const ProcessUnitSet&) = delete;
    ProcessUnitSet& operator=(const ProcessUnitSet&) = delete;

    // cacProcessUnits: forms the units of the positions (emptied first).
    void build(const std::vector<IntersectionInformation>& positions, const GroupingRule& rule);
    // Deletes the units and the entries.
    void clear();

    std::vector<ProcessUnit>& units() { return m_units; }
    const std::vector<ProcessUnit>& units() const { return m_units; }
    std::vector<InsertPointTopoArc>& insertPoints() { return m_insertPoints; }
    const std::vector<InsertPointTopoArc>& insertPoints() const { return m_insertPoints; }
    void clearInsertPoints() { m_insertPoints.clear(); }

    // blExistThirdPoint: some unit has a segment node.
    bool hasSegmentNode() const;
    // calcFittingFirstSecondPoint: the mean of the unit's inner and end
    // node vertices (segment nodes do not count).
    Geometries::Point meanPoint(std::size_t unit) const;
    // minLinePoint: the segment node whose line (through its vertices s and
    // s+1) lies nearest to the point, the first on a tie, and the
    // perpendicular foot on that line (it may lie beyond the segment).
    // False when the unit has no segment node left on its line.
    bool nearestSegment(const ProcessUnit& unit, const Geometries::Point& fit, std::size_t& chosen,
                        Geometries::Point& foot) const;
    // processMutiPolygon: a unit of inner nodes and one segment node whose
    // inner vertices all lie near arcs that already run through the nearer
    // end of the segment (at more than one degree and within 5 epsilon)
    // has those vertices moved onto that end; true when it was.
    bool snapOntoTouchedSegmentEnd(std::size_t unit, double epsilon, OnLineTest test);

    // The snap of a unit with segment nodes that TopoArcProcessor and the
    // self-position processor share: the foot of the fitting point on the
    // nearest segment line; unless the unit's arcs already run through the
    // segment's nearer end (snapOntoTouchedSegmentEnd), the inner vertices
    // move onto the foot, the end vertices with every arc at their nodes,
    // and the foot is to go into that segment.
    void snapOntoSegment(std::size_t unit, const Geometries::Point& fit, double epsilon, OnLineTest test,
                         SegmentInsertion& insertion);

    // The segment pass. snap(unit index, insertion) moves what the unit
    // moves and fills the insertion; each unit is snapped once, in the
    // order of its segment nodes' vertex indexes. The entries are deleted
    // at the end.
    template <class SegmentSnap>
    void segmentPass(SegmentSnap snap);

    // updateProcessUnits: after point (the foot of the unit of entry
    // `inserted`) went into arc after vertex s, the entries of that arc
    // behind s move up by one, and so does a segment node on the same
    // segment whose own unit's foot lies farther from vertex s; each shifted
    // index is written into its node. `inserted` indexes insertPoints().
    void updateProcessUnits(Algorithm::TopoArc* arc, std::uint64_t s, std::size_t inserted,
                            const Geometries::Point& point);
    // Writes the entry's vertex index into its node.
    void setIndexOfProcessUnitValue(const InsertPointTopoArc& entry);

private:
    void placePosition(const IntersectionInformation& position, const GroupingRule& rule,
                       Algorithm::RTree<std::uint64_t>& tree, bool first);
    void addPositionNodes(const IntersectionInformation& position, const GroupingRule& rule, std::uint64_t unit,
                          std::vector<std::uint64_t>& added);
    void enterEntries(const std::vector<std::uint64_t>& added, const GroupingRule& rule,
                      Algorithm::RTree<std::uint64_t>& tree);
    // The work list of the segment pass: the type-3 entries in the order
    // they are snapped; leaves insertPoints sorted by (arc, vertex index).
    std::vector<InsertPointTopoArc> segmentWorkList();
    void insertFoot(std::size_t unit, const SegmentInsertion& insertion);
    bool liesOnLine(const Geometries::Point& point, const Algorithm::TopoArc* arc, OnLineTest test) const;

    ArcLines& m_lines;
    std::vector<ProcessUnit> m_units;
    std::vector<InsertPointTopoArc> m_insertPoints;
};

template <class SegmentSnap>
void ProcessUnitSet::segmentPass(SegmentSnap snap)
{
    const std::vector<InsertPointTopoArc> work = segmentWorkList();
    std::vector<bool> done(m_units.size(), false);
    for (const InsertPointTopoArc& entry : work) {
        if (done[entry.unitIndex])
            continue;
        done[entry.unitIndex] = true;
        SegmentInsertion insertion;
        snap(static_cast<std::size_t>(entry.unitIndex), insertion);
        if (insertion.insert)
            insertFoot(static_cast<std::size_t>(entry.unitIndex), insertion);
    }
    m_insertPoints.clear();
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
