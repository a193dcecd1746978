#pragma once

// Finds every point where the given line strings meet one another (or, in
// self-intersect mode, where one line meets itself) with a left-to-right
// scan over their vertices, and cuts each line into pieces at those points.
//
// The vertices become event nodes and the segments event arcs; a node
// index by exact position merges equal points without any tolerance. The
// scan owns its nodes, arcs and the pieces it cuts: a caller that keeps a
// piece clones it before reset or destruction. Input lines are not owned
// and must outlive the scan's use of them.

#include <Algorithm/noding/EventArc.h>
#include <Algorithm/noding/EventNode.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class ScanIntersection {
public:
    typedef RTree<EventNode*, double, 2, double, 8, 4> EventNodeRTree;
    typedef RTree<EventArc*, double, 2, double, 8, 4> EventArcRTree;

    ScanIntersection();
    ~ScanIntersection();
    // The scan owns its nodes, arcs, pieces and index nodes: a member-wise
    // copy would free them twice, so it is not copied.
    ScanIntersection(const ScanIntersection&) = delete;
    ScanIntersection& operator=(const ScanIntersection&) = delete;

    static ScanIntersection* create();
    static void destroy(ScanIntersection*& scan);

    void addLineString(Geometries::LineString* line);
    // Self-intersect mode reports only where a line meets itself.
    void setSelfIntersectMode(bool mode) { m_selfIntersectMode = mode; }

    // Runs the whole scan; with preSplit each line is first cut at its own
    // crossings and the scan runs over the pieces and the uncut lines. A
    // second run without reset first destroys what the first made (its
    // pieces included) and runs over the same lines again.
    void process(bool preSplit);
    // Cuts the input lines at the intersection nodes; false when there is none.
    bool calcSplitLineStrings();
    // The pieces of the line (owned by the scan); false, the list untouched,
    // for a null line or one that was not cut.
    bool getSplitLines(const Geometries::LineString* line, Geometries::GeoVectorT<Geometries::LineString*>& pieces);

    // Null when the index is out of range.
    std::uint64_t getEventNodeCount() const { return m_eventNodes.size(); }
    EventNode* getEventNode(std::uint64_t index) const;
    std::uint64_t getEventArcCount() const { return m_eventArcs.size(); }
    EventArc* getEventArc(std::uint64_t index) const;
    // Intersection nodes in creation order.
    std::uint64_t getNewNodeCount() const { return m_intersectNodes.size(); }
    EventNode* getIntersectNode(std::uint64_t index) const;

    // Destroys pieces, nodes, arcs and piece copies, then resetInternal.
    void reset();
    // Empties every list and index without destroying what they point to.
    void resetInternal();

private:
    // Destroys what a run made (nodes, arcs, pieces, piece copies) and
    // empties the lists and indexes that hold it; the input lines stay.
    void destroyRunResults();

    typedef std::set<EventNode*, TopoSerialLess> NodeSet;
    // (found, point) pairs of one segment test.
    typedef std::vector<std::pair<bool, Geometries::Point> > PointList;
    // One arc met by the vertical line through the scan position.
    struct CrossRecord {
        double y;
        double angle;
        EventArc* arc;
    };

    void initializeEventNodesAndArcs(const std::vector<Geometries::LineString*>& lines);
    void initializeScanNodesAndArcs();
    bool updateScanNode();
    void calculate();
    void processRLInterLines(std::vector<EventNode*>& newNodes, int type);
    void processRLInterLine(EventNode* node, const std::vector<EventArc*>& related, EventArc* arc,
                            const Geometries::Envelope& envelope, bool single, int index, int type,
                            std::vector<EventNode*>& newNodes);
    void processRightSpoke(EventNode* node, const std::vector<EventArc*>& related, EventArc* arc,
                           std::vector<EventNode*>& newNodes);
    std::uint64_t calcPossibleIntersectArcs(const Geometries::Envelope& envelope,
                                            const std::vector<EventArc*>& related,
                                            std::vector<EventArc*>& candidates);
    void calcCrossRecords(const std::vector<EventArc*>& candidates, double x, std::vector<CrossRecord>& records) const;
    void calcInterIntersectPoint(EventArc* arc, EventArc* partner, std::vector<EventNode*>& newNodes);
    char calcInterPoint(EventArc* arc, EventArc* partner, PointList& points) const;
    bool isFoldBack(const EventArc* arc, const EventArc* partner) const;
    bool addEventNodeToTree(const Geometries::Point& point, EventNode*& node);
    void addIntersectSpokes(EventNode* node, EventArc* a, EventArc* b, bool mark);
    bool connectOhterArcs(const EventNode* node, const EventArc* a, const EventArc* b) const;
    void getRelatedLines(const EventNode* node, std::vector<EventArc*>& arcs) const;
    // The intersect spokes by leaving direction, most downward first.
    void orderSpokesByDirection(const EventNode* node, std::vector<EventArc*>& ordered) const;
    void preSplitLines();

    std::vector<Geometries::LineString*> m_lines;
    std::vector<EventNode*> m_eventNodes;
    std::vector<EventArc*> m_eventArcs;
    EventNodeRTree m_nodeTree;
    EventArcRTree m_arcTree;
    std::vector<std::uint64_t> m_scanGroup;
    NodeSet m_intersectNodes;
    std::map<const Geometries::LineString*, std::vector<Geometries::LineString*> > m_splitMap;
    std::map<const Geometries::LineString*, std::vector<Geometries::LineString*> > m_preSplitMap;
    bool m_selfIntersectMode;
};

} // namespace Algorithm
} // namespace Vel
