#ifndef VEL_REFINEKERNEL_POINTCUTTOPOARC_H
#define VEL_REFINEKERNEL_POINTCUTTOPOARC_H

// Puts nodes into a built topology at given points: every arc whose line
// passes through the small square around a point (half side: the split
// tolerance), and whose end nodes lie outside it, is cut there into pieces.
// A point that cuts nothing becomes a free node, unless a node already lies
// within its square.
//
// A cut at interior points changes no face: the arc is replaced by its
// pieces in place (Topology::splitArcInPlace), the pieces taking its faces
// and a new node of two spokes standing at each cut. When the pieces would
// need the topology's general insertion (a node or another arc within the
// fitting reach of a cut, pseudo nodes to be joined, coordinates to be
// rounded or cleaned, point features on the arc) the cut removes the arc
// (Topology::updateRemoveArc) and inserts its pieces
// (Topology::updateInsertArc) instead. A point whose square meets one arc
// away from every node and every other arc has its cut queued: each arc is
// split once into the pieces of all its queued cuts, when the run ends or
// before a point that needs the pass-by-pass search, with the result that
// cutting point after point gives (the same pieces; the record then lists
// no piece cut again). Every piece carries the cut arc's
// id, layer id, name id, attribute, flag and feature-id lists, so the cut
// arc's source features stay with its pieces.
//
// With update recording on (the default) nothing that a cut removed is
// deleted: the caller fetches the record (getTopoUpdateInfo) and passes it
// to Topology::updateArcPostProcess. A two-point arc cut in place gives its
// line to its last piece and answers for its points from its end nodes
// (Topology::takeLineAtNodes): the removed arcs are read before the
// topology is edited again. The record names the pieces that still
// exist as new arcs, the arcs cut as removed arcs, and the faces the general
// updates took out and made (a cut in place takes out and makes none). With
// recording off every update is completed at once.
//
// Cut points: for each segment of the arc whose envelope meets the square,
// the point of the segment nearest to the point (the point itself when it
// lies on the segment), kept when it lies within the square; a cut point met
// twice (the point at a shared vertex) is taken once, and no piece gets a
// doubled vertex. A point is examined pass after pass until no arc through
// its square is left to cut; the passes over one point are bounded, and a
// point that hits the bound is counted (getPassLimitHits).
//
// The object owns the points it was given; copies are not supported.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
class NetPolygon;
class TopoUpdateInfo;
} // namespace Algorithm

namespace RefineKernel {

class PointCutTopoArc {
public:
    typedef Geometries::GeoVectorT<Geometries::Point*> PointVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;

    static constexpr double kDefaultSplitTolerance = 1e-8;
    // Ratio of new arcs to arcs held above which an insertion rebuilds all faces.
    static constexpr double kRebuildRatio = 0.2;

    PointCutTopoArc();
    ~PointCutTopoArc();
    PointCutTopoArc(const PointCutTopoArc&) = delete;
    PointCutTopoArc& operator=(const PointCutTopoArc&) = delete;

    static PointCutTopoArc* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(PointCutTopoArc*& cutter);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Half side of the square searched round each point; 0 or less is
    // replaced by the default when the cutting runs.
    void setSplitTolerance(double tolerance) { m_splitTolerance = tolerance; }
    double getSplitTolerance() const { return m_splitTolerance; }
    // A point whose square meets no arc becomes a free node (unless a node
    // lies within the square).
    void setProcessFuzzy(bool value) { m_processFuzzy = value; }
    bool getProcessFuzzy() const { return m_processFuzzy; }
    void setDoUpdateInfo(bool value) { m_doUpdateInfo = value; }
    bool getDoUpdateInfo() const { return m_doUpdateInfo; }
    // Handed to the topology's updates: join arcs at pseudo nodes. The two
    // pieces of a fresh cut meet at a pseudo node and may be joined again.
    void setDeletePsudoNode(bool value) { m_deletePsudoNode = value; }
    bool getDeletePsudoNode() const { return m_deletePsudoNode; }
    // Cuts that change no face are made in place (the default); false sends
    // every cut through the general removal and insertion.
    void setCutInPlace(bool value) { m_allowCutInPlace = value; }
    bool getCutInPlace() const { return m_allowCutInPlace; }

    // Null is ignored. With takeOver the point itself is kept and released
    // with this object; otherwise a copy is kept.
    void addPoint(Geometries::Point* point, bool takeOver);
    // addPoint for each element; null elements are skipped.
    void addPoints(PointVector& points, bool takeOver);
    // A copy of the node's point; the node is neither changed nor owned.
    // Null is ignored. The flag is accepted for symmetry with addPoint.
    void addNode(Algorithm::TopoNode* node, bool takeOver);
    // addNode for the nodes in order, stopping at the first null node.
    void addNodes(TopoNodeVector& nodes, bool takeOver);
    std::size_t getPointCount() const { return m_points.size(); }
    const Geometries::Point* getPoint(std::size_t index) const { return m_points[index]; }

    // Cuts the arcs at every point given, in the order given. Nothing
    // happens without a topology.
    void dealPtCut();

    // Appends the recorded new arcs, removed arcs, removed faces and new
    // faces to the record's lists; empty lists when recording was off. The
    // record covers the cutting runs since it was last fetched: once fetched
    // it is the caller's (who post-processes it), and the next run records
    // afresh.
    void getTopoUpdateInfo(Algorithm::TopoUpdateInfo& info);
    const TopoArcVector& getAddedArcs() const { return m_addedArcs; }
    const TopoArcVector& getRemovedArcs() const { return m_removedArcs; }
    // Points whose passes reached the bound during the last dealPtCut.
    std::size_t getPassLimitHits() const { return m_passLimitHits; }
    // Cuts made in place during the last dealPtCut.
    std::size_t getCutsInPlace() const { return m_cutsInPlace; }
    // Cuts made during the last dealPtCut, in place or not: the nodes put
    // on arcs.
    std::size_t getCutCount() const { return m_cutCount; }

private:
    // An arc recorded with its creation serial, read while the arc was at
    // hand.
    struct SerialArc {
        Algorithm::TopoArc* arc;
        std::uint64_t serial;
    };
    // A cut point by its coordinates and the segment it lies on.
    struct CutPoint {
        double x, y;
        std::uint64_t segment;
        Geometries::Point point() const { return Geometries::Point(x, y); }
        bool isAt(const Geometries::Point& p) const { return x == p.getX() && y == p.getY(); }
    };
    // The cuts of one arc in line order. Most arcs get one or two: those
    // stay in the entry itself, and only more take the heap. The heap's
    // room is told by the count (see insertMore), so the entry holds a
    // pointer there, not a vector: a run queues an entry per arc cut, all
    // of it fresh memory.
    class CutList {
    public:
        std::size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        const CutPoint* data() const { return m_more != nullptr ? m_more.get() : m_local; }
        const CutPoint& operator[](std::size_t i) const { return data()[i]; }
        void insert(std::size_t at, const CutPoint& cut);

    private:
        // insert for a list that is or goes on the heap.
        void insertMore(std::size_t at, const CutPoint& cut);

        static constexpr std::size_t kLocal = 2;
        std::size_t m_count = 0;
        CutPoint m_local[kLocal];
        std::unique_ptr<CutPoint[]> m_more;
    };

    void cutAtPoint(std::size_t index);
    // Notes the cut of a point whose square meets one arc away from every
    // node and every other arc, to be made with the arc's other cuts in one
    // split (flushQueuedCuts). False, nothing noted, when the point needs
    // cutAtPoint: the cut then sees the queued cuts made.
    bool queueCut(std::size_t index);
    // What the topology says about a point's box, before any queued cut is
    // looked at: the one arc passing near it (null when a node lies in the
    // box, or no arc or more than one passes near) and, from first on in
    // the segment list, the count segments of that arc passing near.
    struct Probe {
        Algorithm::TopoArc* arc = nullptr;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // A segment passing near a point, by index along the arc, and its ends.
    struct ProbeSegment {
        std::size_t segment;
        double ax, ay, bx, by;
    };
    // Half side of the box a probe searches round a point.
    double queueReach() const;
    void probe(double x, double y, Probe& found, std::vector<ProbeSegment>& segments);
    // A point to probe and where its probe goes.
    struct ProbeAt {
        double x, y;
        Probe* found;
    };
    // probe for each point in order, the segments appended in that order;
    // each point's probe comes in empty (as Probe() makes it). The points
    // come in runs of neighbours, run r ending before runEnds[r], each
    // run's points searched together.
    void probeMany(const ProbeAt* at, const std::size_t* runEnds, std::size_t runs,
                   std::vector<ProbeSegment>& segments);
    // The index searches of probeMany for the n points of one run from
    // at, their hits appended to m_searchHits and their starts kept from
    // m_hitStarts[base] on. The arc index is searched from start, found for
    // a window round every point of the group (from its root when null).
    using ArcSearchStart = Algorithm::RTree<Algorithm::TopoArc*>::SearchStart;
    void searchRun(const ProbeAt* at, std::size_t n, std::size_t base, double r, const ArcSearchStart* start);
    // searchRun for each of the runs of a group (at most kProbeGroupRuns,
    // with every node known to have spokes), the index searched from start
    // for all of them at once.
    void searchRuns(const ProbeAt* at, const std::size_t* runEnds, std::size_t runs, double r,
                    const ArcSearchStart& start);
    // The hits of the run's n points among the entries found round them all
    // (m_runNodes and the count arc entries from arcs), as a search of each
    // point's box finds them; false, nothing taken, when the entries are too
    // many to be filtered point by point.
    using RunArcEntry = std::pair<Algorithm::RTreeRect, Algorithm::TopoArc*>;
    bool takeRunEntries(const ProbeAt* at, std::size_t n, std::size_t base, double r, const RunArcEntry* arcs,
                        std::size_t count);
    // The index searches of the run's points one by one.
    void searchPoints(const ProbeAt* at, std::size_t n, std::size_t base, double r, const ArcSearchStart* start);
    // Probes the points first..last - 1 into m_probes, in an order that
    // keeps the searches local.
    void probeBlock(std::size_t first, std::size_t last);
    // queueCut on a probe of the topology as it stands.
    // loadedAhead: the point is one of the last loadQueuedAhead, whose
    // places of the arcs in the queue hold.
    bool queueProbed(std::size_t index, const Probe& found, const std::vector<ProbeSegment>& segments,
                     bool loadedAhead = false);
    // Loads ahead what queueProbed reads for the probed points first..last - 1
    // (at most kAheadMost), and notes where their arcs stand in the queue.
    void loadQueuedAhead(std::size_t first, std::size_t last);
    // Noted by loadQueuedAhead for the points from m_aheadFirst on: the
    // place in m_queued of each one's arc, kNotQueued for an arc not queued
    // then. The queue only grows until the topology changes, which voids
    // the probes; an arc queued since sets its bit in m_aheadQueued, and a
    // point whose arc was not queued looks it up when its bit is set.
    static constexpr std::size_t kAheadMost = 16;
    static constexpr std::size_t kNotQueued = static_cast<std::size_t>(-1);
    std::size_t m_aheadFirst = 0;
    std::size_t m_aheadPlaces[kAheadMost] = {};
    std::uint64_t m_aheadQueued = 0;
    // Splits every arc with queued cuts once into all its pieces. The last
    // split of a run lets the queue's room go before the indexes are
    // packed, which may then take it.
    void flushQueuedCuts(bool last = false);
    // True when the arc was replaced by its pieces.
    bool cutEveryArc(double x, double y, Geometries::LineString* line, const Geometries::Envelope& square,
                     Algorithm::TopoArc* arc);
    // Replaces the arc by its pieces in place and records it; false,
    // nothing changed, when the topology refuses.
    bool splitInPlace(Algorithm::TopoArc* arc, const TopoArcVector& pieces);
    std::vector<std::uint64_t> getArcSegmentSearchRes(const Geometries::LineString* line,
                                                      const Geometries::Envelope& square) const;
    // Fills pieces (emptied first) with the pieces of the line between the
    // cut points, none with a doubled vertex; each takes the arc's
    // identifiers and attribute. With lineOwner (the arc holding the line)
    // the last piece may take the line over (Topology::takeLineAtNodes).
    // The other pieces' lines lie in slots of m_linePool.
    void makePieces(const Geometries::LineString* line, const CutPoint* cuts, std::size_t cutCount,
                    const Algorithm::TopoArc* arc, TopoArcVector& pieces,
                    Algorithm::TopoArc* lineOwner = nullptr);
    // True when a node, or an arc other than the cut one, lies within the
    // topology's fitting reach of a joint between two pieces: the cut is
    // then left to the general insertion.
    bool jointsMeetOthers(const Algorithm::TopoArc* arc, const TopoArcVector& pieces) const;
    void updateNewTopoArc(Algorithm::TopoArc* arc, TopoArcVector& pieces);
    // With recording off: deletes the arcs cut in place so far.
    void completePendingSplits();
    void record(Algorithm::TopoUpdateInfo& info);
    // Forgets what the runs so far recorded (the caller fetched it).
    void clearRecord();
    // Fills the lists from the running records, leaving out new arcs and
    // faces that a later update deleted without listing them.
    void keepLiveAddedArcs();
    void addNodeToTopology(std::size_t index);
    bool isCloseToTopoNodes(const Geometries::Envelope& square) const;
    static bool isNotCloseToArcNode(const Algorithm::TopoArc* arc, const Geometries::Envelope& square);

    // The points in the order given: the ones taken over themselves, held
    // in m_ownedPoints, and copies of the others, held in m_copiedPoints (a
    // deque keeps their addresses as it grows and takes its room in blocks,
    // not one allocation per point).
    std::vector<const Geometries::Point*> m_points;
    std::vector<Algorithm::OwnedGeometry<Geometries::Point> > m_ownedPoints;
    std::deque<Geometries::Point> m_copiedPoints;
    Algorithm::Topology* m_topology = nullptr;
    double m_splitTolerance = kDefaultSplitTolerance;
    bool m_processFuzzy = true;
    bool m_doUpdateInfo = true;
    // The running records; the lists are filled from them, in creation
    // order, when a cutting run ends. New entities by address with the
    // envelope they had when recorded.
    std::unordered_map<Algorithm::TopoArc*, Geometries::Envelope> m_addedArcEnvelopes;
    std::unordered_map<Algorithm::NetPolygon*, Geometries::Envelope> m_addedPolygonEnvelopes;
    // The pieces of cuts in place, in the order made; those cut again are
    // among the removed arcs.
    std::vector<SerialArc> m_splitPieces;
    // The envelopes of the first pieces of m_splitPieces, taken before each
    // general update for every piece made since the one before.
    std::vector<Geometries::Envelope> m_splitEnvelopes;
    // Removed arcs in the order met; ordered by creation, each once, when
    // the lists are filled.
    std::vector<SerialArc> m_removed;
    // The removed arcs cut in place since the last general update that
    // gave their lines to their pieces and answer from their nodes.
    TopoArcVector m_removedAtNodes;
    Algorithm::TopoSerialSet<Algorithm::NetPolygon> m_removedPolygons;
    TopoArcVector m_addedArcs;
    TopoArcVector m_removedArcs;
    NetPolygonVector m_addedNetPolygons;
    NetPolygonVector m_removedNetPolygons;
    // The record was handed to the caller since the last run.
    bool m_recordFetched = false;
    bool m_deletePsudoNode = false;
    // Set for a cutting run: cuts may be made in place (Topology::splitArcInPlace).
    bool m_cutInPlace = false;
    bool m_allowCutInPlace = true;
    // With recording off, the arcs cut in place, deleted once the rings no
    // longer list them.
    Algorithm::TopoUpdateInfo m_pendingSplits;
    // A cut went through the general removal and insertion, which may
    // delete new arcs without listing them.
    bool m_generalUpdates = false;
    // The pieces of m_splitPieces made before the last general update: only
    // those may have been deleted without being listed.
    std::size_t m_piecesBeforeGeneral = 0;
    std::size_t m_passLimitHits = 0;
    std::size_t m_cutsInPlace = 0;
    std::size_t m_cutCount = 0;
    // Cuts queued for a split in place: each arc with its cuts in line
    // order, the arcs in the order first cut.
    struct QueuedArc {
        explicit QueuedArc(Algorithm::TopoArc* cutArc) : arc(cutArc) {}
        Algorithm::TopoArc* arc;
        CutList cuts;
    };
    // Kept with its room from one run of queued cuts to the next.
    std::vector<QueuedArc> m_queued;
    // The queued arcs' places in m_queued, by address.
    Algorithm::TopologyPointerMap<Algorithm::TopoArc> m_queuedIndex;

    // Scratch of flushQueuedCuts: the pieces of one arc.
    TopoArcVector m_flushPieces;
    // Room for the lines of the pieces: a run makes a line per cut. The
    // lines go to the topology's arcs and are deleted like any line, also
    // after this object is gone (see TopoEntityPool).
    Algorithm::TopoEntityPool m_linePool;
    // Scratch of queueCut.
    std::vector<std::pair<CutPoint, std::size_t> > m_candidates;
    std::vector<ProbeSegment> m_liveSegments;
    // Scratch of probeMany: the arcs the index finds round the points, the
    // first of each point's (or kNoSearch), their lines and vertex counts.
    std::vector<Algorithm::TopoArc*> m_searchHits;
    std::vector<std::size_t> m_hitStarts;
    std::vector<const Geometries::LineString*> m_hitLines;
    std::vector<std::size_t> m_hitCounts;
    // Scratch of probeMany: the nodes and arcs in the window round a run
    // of points, with their index rectangles.
    std::vector<std::pair<Algorithm::RTreeRect, Algorithm::TopoNode*> > m_runNodes;
    std::vector<std::pair<Algorithm::RTreeRect, Algorithm::TopoArc*> > m_runArcs;
    // Scratch of searchRuns.
    Algorithm::RTree<Algorithm::TopoArc*>::ManySearch m_runSearch;
    // The probes of the points m_probeFirst..m_probeLast - 1, made since
    // the topology last changed.
    std::vector<Probe> m_probes;
    // Whether every node of the topology has spokes, known since the
    // topology last changed other than by splits in place: a node then
    // lies in a box only where an arc found there ends.
    enum class NodesOnArcs { kUnknown, kYes, kNo };
    NodesOnArcs m_nodesOnArcs = NodesOnArcs::kUnknown;
    // Set while probeBlock probes with every node known to have spokes:
    // the probes then search no node index.
    bool m_nodesByArcs = false;
    std::vector<ProbeSegment> m_probeSegments;
    // A point of a block in the order probeBlock probes them: its place on
    // a Z curve over the block, its place in the block, and its
    // coordinates, kept with the order (the points themselves lie apart in
    // memory and are read in list order only).
    struct ProbeOrder {
        std::uint32_t key;
        std::uint32_t at;
        double x, y;
        bool operator<(const ProbeOrder& other) const { return key != other.key ? key < other.key : at < other.at; }
    };
    // Scratch of probeBlock: the order and the room its sort uses.
    std::vector<ProbeOrder> m_probeOrder;
    std::vector<ProbeOrder> m_probeOrderSpare;
    std::size_t m_probeFirst = 0;
    std::size_t m_probeLast = 0;
};

} // namespace RefineKernel
} // namespace Vel

#endif
