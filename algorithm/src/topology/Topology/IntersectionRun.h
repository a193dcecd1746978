#pragma once

// The working state of one intersection run of a topology: the arcs taking
// part (slots), their segments (keys, slot by slot in vertex order), a packed
// index of the segment boxes and the split points found for each segment.
//
// One run serves the arc-arc step over the whole topology, its partial form
// over a few arcs (with only the arcs near them loaded), and the
// self-intersection step of one arc at a time.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Point.h>

#include "index/KeySlotTable.h"
#include "index/NodePointTable.h"
#include "index/RecentPointFilter.h"
#include "index/SegmentBoxIndex.h"
#include "index/SplitPointTable.h"
#include "topology/Topology/PairShortcuts.h"
#include "topology/Topology/SegmentBundles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {

class Topology::IntersectionRun {
public:
    // tolerance: the near-miss distance; mode: the extension mode of the
    // segment intersection (3 both segments, 4 one of them).
    IntersectionRun(Topology& topology, double tolerance, unsigned char mode);

    IntersectionRun(const IntersectionRun&) = delete;
    IntersectionRun& operator=(const IntersectionRun&) = delete;

    // ---- Loading the segments -------------------------------------------

    // Every arc of the topology, in list order; all of them are tested.
    void initialArcSegments();
    // The given arcs that belong to the topology, tested against every arc
    // near them; false when none of them has a segment.
    bool initialArcSegments(const AlgorithmVectorT<TopoArc*>& arcs);
    // One arc alone, for its self-intersection.
    void initialArcSegments(TopoArc* arc);

    // The node twoSegmentIntersection's point for a pair that crosses
    // inside both segments becomes (see Topology::crossingSplitPoint).
    static bool crossingPoint(const Topology& topology, const Geometries::Point& as, const Geometries::Point& ae,
                              const Geometries::Point& bs, const Geometries::Point& be, Geometries::Point& at);

    // ---- The passes -----------------------------------------------------

    // Tests each segment of a tested arc against the segments of other arcs
    // whose boxes come within the tolerance, each pair once.
    void intersectArcs();
    // Tests the segments of the single loaded arc against one another.
    void arcSelfIntersection();
    // Frees the index and the per-segment lists once the passes are over,
    // and lays the split points out for reading.
    void releaseIndex();

    // ---- Results --------------------------------------------------------

    std::size_t slotCount() const { return m_arcs.size(); }
    TopoArc* arc(std::size_t slot) const { return m_arcs[slot]; }
    bool hasSplitPoints(std::size_t slot) const;
    // The split points of the slot's arc on its segment from vertex
    // `segment`: entry = firstPoint(...); while (entry != SplitPointTable::
    // kNone) { points().x(entry) ...; entry = points().next(entry); }, a
    // vertex entry being the segment's vertex (SplitPointTable::vertexOf)
    // as the run read it.
    std::size_t segmentCount(std::size_t slot) const { return m_firstKey[slot + 1] - m_firstKey[slot]; }
    std::uint64_t firstPoint(std::size_t slot, std::size_t segment) const
    {
        return m_points.first(m_firstKey[slot] + segment);
    }
    const SplitPointTable& points() const { return m_points; }
    // The point (x, y) of an entry listed on the segment from
    // segmentStart[0] to segmentStart[1]: a vertex entry is one of those
    // two, as the run read them.
    void pointOf(std::uint64_t entry, const Geometries::Point* segmentStart, double& x, double& y) const
    {
        if (SplitPointTable::isVertex(entry)) {
            const Geometries::Point& vertex = segmentStart[SplitPointTable::vertexOf(entry)];
            x = vertex.getX();
            y = vertex.getY();
        } else {
            x = m_points.x(entry);
            y = m_points.y(entry);
        }
    }
    // Whether a point listed on the segment from vertex s of a line of n
    // vertices, first to last, is the line's own first vertex on its first
    // segment or its last vertex on its last segment: neither is a split
    // point of the line.
    static bool isOwnEnd(std::size_t s, std::size_t n, double x, double y, const Geometries::Point& first,
                         const Geometries::Point& last)
    {
        return (s == 0 && x == first.getX() && y == first.getY()) ||
               (s + 2 == n && x == last.getX() && y == last.getY());
    }
    // Whether every point listed for the slot's arc, its segments counted
    // from vertex `vertexOffset` of its line, is the line's own first or last
    // vertex (isOwnEnd), or the slot has no line: Topology::createArcPoints
    // then finds no split point, and the arc stays whole. Most arcs of a
    // small partial run only meet the tested arcs at their nodes.
    bool listsOnlyOwnEnds(std::size_t slot, std::size_t vertexOffset) const;
    // Frees the split points of the slots from `slot` on, once read (the
    // slots are read from the last to the first).
    void releasePointsFrom(std::size_t slot) { m_points.releaseFrom(m_firstKey[slot]); }
    // Whether the run covers only part of the topology.
    bool isPartial() const { return m_partial; }
    // Whether the arcs this run splits are deleted when it ends: nothing
    // reads their vertices once their pieces are made.
    void setSplitArcsDeleted(bool deleted) { m_splitArcsDeleted = deleted; }
    bool splitArcsDeleted() const { return m_splitArcsDeleted; }

    // Buffers reused from arc to arc while the split points become pieces.
    SplitPointSequence& sequenceBuffer() const { return m_sequence; }
    // The sequence of the slot's arc (Topology::createArcPoints from vertex
    // 0), kept when one pass reads it before the split makes the pieces from
    // it: the split takes it instead of reading the split points again. The
    // kept sequences hold at most kKeptSequenceEntries entries together
    // (a small run keeps all of them, a large one those of the first slots
    // offered, up to the first that does not fit), and each is freed as it
    // is taken. keepSequence takes the sequence over and leaves `sequence`
    // empty (unless keeping stopped, when it leaves it as it was), and keeps
    // its pieces (forEachSplitPiece's begin and count of each) beside it;
    // takeSequence swaps the kept one into `into`, puts its pieces in
    // `pieces` and is false when none is kept.
    typedef std::vector<std::pair<std::size_t, std::size_t> > PieceBounds;
    void keepSequence(std::size_t slot, SplitPointSequence& sequence, const PieceBounds& pieces) const;
    bool takeSequence(std::size_t slot, SplitPointSequence& into, PieceBounds& pieces) const;
    std::vector<std::pair<double, Geometries::Point> >& segmentBuffer() const { return m_segmentPoints; }
    // The pieces made of the slot being split, each as its first entry in
    // the sequence buffer and its vertex count, while its two-point pieces
    // wait for their nodes without a line (see
    // Topology::addArcsAndDeleteOriginalArc); empty otherwise.
    PieceBounds& pieceBounds() const { return m_pieceBounds; }
    // An empty list for the pieces of an arc, with the room of the one last
    // handed back: a full split makes the pieces of every arc in turn, and
    // a list of their own cost each arc an allocation and a free.
    AlgorithmVectorT<TopoArc*> pieceList() const
    {
        AlgorithmVectorT<TopoArc*> list(std::move(m_pieceList));
        list.clear();
        return list;
    }
    void handBackPieceList(AlgorithmVectorT<TopoArc*>&& list) const { m_pieceList = std::move(list); }

    // The working lists of Topology::joinSettledChains, which runs after
    // most slots of a large split: kept from slot to slot instead of being
    // allocated and freed each time (each is cleared by its user).
    struct JoinBuffers {
        struct Chain {
            std::size_t first;
            std::size_t count;
            TopoNode* ends[2];
        };
        struct EndMove {
            TopoNode* end;
            TopoArc* arc;
            std::uint64_t serial;
        };
        std::vector<TopoNode*> nodes;
        std::vector<Chain> chains;
        std::vector<const Geometries::Point*> points;
        std::vector<EndMove> endMoves;
        // The open-addressed table of the nodes met, once there are many.
        std::vector<const TopoNode*> seen;
    };
    JoinBuffers& joinBuffers() const { return m_joinBuffers; }

    // ---- Nodes of the pieces --------------------------------------------

    // The node at the point, found or made as buildNodeAndArcTopo does it.
    // While nodes are matched exactly (fuzzy tolerance 0, or a split whose
    // points lie apart, see matchNodesExactly) the answers are remembered,
    // so each split point is looked up in the node index once.
    TopoNode* nodeAt(const Geometries::Point& point);
    // Asks ahead for where nodeAt will look the point up.
    void prefetchNodeAt(const Geometries::Point& point) const { m_nodeAt.prefetch(point.getX(), point.getY()); }
    // Asks ahead for the node that nodeAt will read there, once the slot
    // prefetchNodeAt asked for has come.
    void prefetchNodeFoundAt(const Geometries::Point& point) const
    {
        m_nodeAt.prefetchNode(point.getX(), point.getY());
    }
    // Whether the two above ask for anything: a small table stays in the
    // cache.
    bool nodeLookupsPrefetched() const { return m_nodeAt.prefetched(); }
    // Remembers every node of the topology at once (exact matching only):
    // a point then missing from the table has no node, and no search is
    // needed to know it.
    void rememberAllNodes();
    // Under a fuzzy tolerance, a split that merges early has every point it
    // looks a node up at more than twice the tolerance's reach from every
    // other point and node (Topology::prepareSplitMerging): the look-up
    // within the tolerance finds the node at exactly the point or none, as
    // the exact match does. From here on the run matches nodes exactly and
    // remembers every node, as with no tolerance.
    void matchNodesExactly();
    // Forgets the remembered nodes; needed before anything may delete a node.
    void forgetNodes();
    // Forgets one remembered node, which is about to be deleted.
    void forgetNode(const TopoNode* node) { m_nodeAt.erase(node); }
    // How many times the remembered nodes were forgotten.
    std::size_t nodesForgotten() const { return m_nodesForgotten; }

private:
    typedef std::uint64_t Key;

    void beginLoading(std::size_t arcCount);
    void addArc(TopoArc* arc, bool tested);
    // The same for an arc whose first vertex and segment count were read
    // already.
    void addArc(TopoArc* arc, const Geometries::Point* vertices, std::size_t segments, bool tested);
    // centres: the extent of the segments' centres when the loading took it
    // (see SegmentBoxIndex::packRounded).
    void pack(const SegmentBoxIndex::CentreBounds* centres = nullptr);

    std::size_t slotOf(Key key) const { return m_slotOfKey[key]; }
    std::uint64_t vertexOf(Key key) const { return key - m_firstKey[m_slotOfKey[key]]; }
    const Geometries::Point& startOf(Key key) const;
    const Geometries::Point& endOf(Key key) const;
    Geometries::LineSegment segment(Key key) const;
    SegmentBoxIndex::Box box(Key key) const;
    // The box of the segment from ends[0] to ends[1].
    static SegmentBoxIndex::Box boxOf(const Geometries::Point* ends);
    const std::set<IdLayerPair>* restrictionOf(const TopoArc* arc) const;

    // The pair tests and the recording of split points run for every pair
    // of segments whose boxes meet: declared inline, so that the library's
    // position-independent build inlines them into the passes instead of
    // calling each through the symbol table. Only this class's source uses
    // them.

    // Pair test of two segments of different arcs (or of non-adjacent
    // segments of one arc): the crossing, then the near misses both ways.
    inline void testSegmentPair(Key a, Key b);
    // Whether the pair is too far apart for its test to find anything
    // (PairShortcuts::apart).
    inline bool pairApart(Key a, Key b) const;
    // The pair test of a pair that is not apart.
    inline void testCloseSegmentPair(Key a, Key b);
    // Returns the location on a.
    unsigned char twoSegmentIntersection(Key a, Key b);
    // An end point of a near b's line, within b: split b at the foot and a
    // at that end point. hits counts the points recorded for the pair.
    void twoNearlySegmentIntersection(Key a, Key b, unsigned char& hits);
    // Adjacent segments i and j of one arc that fold back onto each other
    // within the tolerance (above 0).
    void adjacentNearMiss(Key i, Key j, Key last, bool closed);
    // Without a tolerance: adjacent segments i and j that turn back at
    // their shared vertex (turnsBackAt) and fold back exactly along one
    // line, overlapping beyond that vertex.
    void adjacentFoldBack(Key i, Key j);
    // Whether the directions of segments i and j are more than a right
    // angle apart (adjacent, they turn back at their shared vertex): the
    // test before adjacentFoldBack, which most vertices of a line fail.
    inline bool turnsBackAt(Key i, Key j) const;
    void twoNearlySegmentIntersectionSelf(Key a, Key b, Key last, bool closed);

    inline void maintainIntersectionList(Key key, const Geometries::Point& point);
    // maintainIntersectionList for the key's own start (0) or end (1)
    // vertex, given the segment's start and end as read.
    inline void maintainVertex(Key key, unsigned vertex, const Geometries::Point& start,
                               const Geometries::Point& end);
    // A crossing point found by a pair test: split every third segment
    // within the tolerance of it at its foot. With a tolerance of 0 no
    // segment lies strictly within it of a point: the pair tests (most of
    // whose hits are shared vertices) skip the call.
    void addFoundPoint(const Geometries::Point& point)
    {
        if (m_tolerance > 0.0)
            snapToFoundPoint(point);
    }
    void snapToFoundPoint(const Geometries::Point& point);

    Topology& m_topology;
    double m_tolerance;
    double m_squaredTolerance;
    unsigned char m_mode;
    bool m_partial;
    bool m_splitArcsDeleted = false;

    std::vector<TopoArc*> m_arcs;
    // The address of each slot's first vertex less that of m_firstKey[slot]
    // points: the start of key k's segment lies k points past it, so a
    // segment's points are one read from its slot, not two (the pair tests
    // and the packing read them in curve order, from slots all over the
    // run). An address number, since the difference need not point into
    // the line.
    std::vector<std::uintptr_t, LargeTableAllocator<std::uintptr_t> > m_vertexBases;
    // The feature pairs each slot's arc may be intersected with; null for any.
    std::vector<const std::set<IdLayerPair>*> m_restrictions;
    // Slot s owns keys [m_firstKey[s], m_firstKey[s + 1]).
    std::vector<Key> m_firstKey;
    KeySlotTable m_slotOfKey;
    // Whether the slot's segments are tested (all of them in a full run).
    std::vector<char> m_tested;

    SegmentBoxIndex m_index;
    SplitPointTable m_points;
    std::vector<Key> m_candidates;
    std::vector<Key> m_snapCandidates;
    // The leaf positions one group's search found.
    std::vector<std::uint64_t> m_groupCandidates;
    // What the pair loop reads of each segment found, side by side.
    struct NearSegment {
        SegmentBoxIndex::Box box;
        Key key;
        // The key from which the segment is paired with a tested arc: its
        // own key when it is tested (a pair of tested segments is tested
        // from the smaller key), the largest key when it is not (every
        // tested arc pairs with it). An arc keeps it when this is at least
        // the end of its own keys (see intersectArcs).
        Key pairedFrom;
    };
    // Every segment one group's search found, and the places in it of
    // those near each arc of the group, arc after arc.
    std::vector<NearSegment> m_groupSegments;
    std::vector<std::uint32_t> m_nearSegments;
    // The places in the group's list of an arc's near segments whose boxes
    // meet one segment's search box (testNearSegments).
    std::vector<std::uint32_t> m_boxHits;
    // Tests the tested segments at leaf positions [begin, end) against the
    // nearCount segments of the group's list `found` whose places are given
    // from near on, which hold every segment of another arc whose box
    // overlaps one of their search boxes, leaving out the tested ones of
    // keys below theirs: each box that meets a segment's search box is a
    // pair to test.
    // The bundles of long parallel segments whose covers meet the group's
    // search cover are searched too (their members are left out of the near
    // lists).
    // (Without bundles near, the loop is the one it was before bundles
    // came, for the runs over a mosaic that have none.)
    template <bool kBundles>
    void testNearSegments(std::size_t begin, std::size_t end, const NearSegment* found, const std::uint32_t* near,
                          std::size_t nearCount, const std::vector<const SegmentBundles::Bundle*>& bundles);

    // The pair tests of a bundled segment at the position.
    void testBundledSegment(std::size_t position);
    // intersectArcs for a run of a few thousand segments without bundles:
    // the pairs whose boxes meet found through a grid of cells
    // (BoxPairGrid) instead of the index groups' searches and sifts, each
    // segment then tested against the same candidates in the same order.
    // False, with nothing tested, when the run is large or tests fewer
    // than half of its segments, a box or the tolerance is not finite, or
    // the grid refuses the boxes.
    bool intersectThroughGrid();
    // Takes the bundle members a segment may not be apart from as its
    // candidates.
    struct MemberTaker;
    // Tests the segment of the key against its candidates (m_candidates),
    // those its arc's restriction allows, in ascending keys: the order of
    // the tests, and so of the split points recorded, does not depend on
    // the shape of the index.
    void testCandidates(Key key, std::size_t slot);

    // The long parallel segments of a partial run (the fans of join lines
    // a split inserts), searched by their lines instead of their boxes.
    SegmentBundles m_bundles;
    std::vector<const SegmentBundles::Bundle*> m_groupBundles;
    // While there are bundles: the index of the other segments, packed in
    // the leaf order of m_index, and the key of each of its ids. The group
    // searches and the snapping search it instead of m_index, whose nodes
    // hold the bundles' overlapping boxes.
    SegmentBoxIndex m_plainIndex;
    std::vector<Key> m_plainKeys;

    // The ends of a collinear overlap, reused from pair to pair (most
    // shared edges meet their twin in one).
    Geometries::GeoVectorT<Geometries::Point> m_overlap;

    // Found points snapped lately: a point found again adds nothing (a
    // point snapped twice adds its feet to the same segments twice, each
    // kept once), and the repeats come from neighbouring segments.
    RecentPointFilter m_snapped;
    NodePointTable m_nodeAt;
    // Whether m_nodeAt holds every node of the topology.
    bool m_allNodesRemembered;
    // Set by matchNodesExactly: nodes are matched exactly whatever the
    // tolerance.
    bool m_exactNodes = false;
    std::size_t m_nodesForgotten = 0;

    mutable SplitPointSequence m_sequence;
    static constexpr std::size_t kKeptSequenceEntries = std::size_t(1) << 14;
    mutable std::vector<SplitPointSequence> m_keptSequences;
    // The pieces of the kept sequences, one after the other, and where
    // each slot's lie.
    mutable PieceBounds m_keptPieces;
    mutable std::vector<std::pair<std::size_t, std::size_t> > m_keptPieceRanges;
    mutable std::size_t m_keptEntries = 0;
    mutable bool m_keepingStopped = false;
    mutable std::vector<std::pair<double, Geometries::Point> > m_segmentPoints;
    mutable PieceBounds m_pieceBounds;
    mutable AlgorithmVectorT<TopoArc*> m_pieceList;
    mutable JoinBuffers m_joinBuffers;
};

// The segment accessors run in every pair test: defined here so that they
// are inlined.
inline const Geometries::Point& Topology::IntersectionRun::startOf(Key key) const
{
    return reinterpret_cast<const Geometries::Point*>(m_vertexBases[slotOf(key)] + key * sizeof(Geometries::Point))[0];
}

inline const Geometries::Point& Topology::IntersectionRun::endOf(Key key) const
{
    return reinterpret_cast<const Geometries::Point*>(m_vertexBases[slotOf(key)] + key * sizeof(Geometries::Point))[1];
}

inline bool Topology::IntersectionRun::turnsBackAt(Key i, Key j) const
{
    return PairShortcuts::turnBack(startOf(i), endOf(i), startOf(j), endOf(j));
}

inline SegmentBoxIndex::Box Topology::IntersectionRun::boxOf(const Geometries::Point* ends)
{
    const Geometries::Point& a = ends[0];
    const Geometries::Point& b = ends[1];
    return SegmentBoxIndex::Box{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()),
                                std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
}

inline SegmentBoxIndex::Box Topology::IntersectionRun::box(Key key) const
{
    return boxOf(&startOf(key));
}

inline Geometries::LineSegment Topology::IntersectionRun::segment(Key key) const
{
    return Geometries::LineSegment(startOf(key), endOf(key));
}

} // namespace Algorithm
} // namespace Vel
