// The scan-line intersector: event nodes are visited in increasing x, each
// group of nodes with equal x is tested against the arcs that cross the
// vertical line through it, and the intersection points found become new
// event nodes further right.

#include <Algorithm/noding/ScanIntersection.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <unordered_map>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Vector;

namespace {

// Process-wide time accumulators in seconds: right, left and intersect
// passes, adding new nodes, advancing the scan group, and two that nothing
// adds to. process() zeroes and prints them.
double g_timing[7] = {0, 0, 0, 0, 0, 0, 0};

typedef std::chrono::steady_clock Clock;

double secondsSince(const Clock::time_point& start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Orders points by x and then by y. Two equal points come out false both ways round, which
// std::sort and std::inplace_merge require. The comparison is exact, with no tolerance.
bool before(const Point& a, const Point& b)
{
    return a.getX() < b.getX() || (a.getX() == b.getX() && a.getY() < b.getY());
}

bool nodeBefore(const EventNode* a, const EventNode* b)
{
    return before(a->getPoint(), b->getPoint());
}

bool serialBefore(const EventArc* a, const EventArc* b)
{
    return a->getSerial() < b->getSerial();
}

// Sorts by serial and then drops repeats. std::unique compares pointers and removes neighbours
// only, so the sort must come first. The resulting order is also what the std::set_difference
// calls with serialBefore rely on.
void sortUnique(std::vector<EventArc*>& arcs)
{
    std::sort(arcs.begin(), arcs.end(), serialBefore);
    arcs.erase(std::unique(arcs.begin(), arcs.end()), arcs.end());
}

// Whether segments i and k of the line meet at a shared vertex with only
// zero-length segments (skipped by the scan) between them; shared gets that
// vertex's index on the line. The closing vertex of a closed line counts as
// shared between its last and its first segment.
bool segmentsAdjacent(const LineString* line, std::uint64_t i, std::uint64_t k, std::uint64_t& shared)
{
    if (i == k)
        return false;
    const std::uint64_t n = line->getPointsCount();
    const std::uint64_t low = std::min(i, k);
    const std::uint64_t high = std::max(i, k);
    bool straight = true;
    // Checks that points low + 1 to high coincide. For segments 2 and 3 the loop has nothing to
    // check and the shared vertex is 3. For segments 2 and 4 it compares points 4 and 3, so the
    // two are adjacent only if segment 3 has zero length.
    for (std::uint64_t v = low + 2; v <= high && straight; ++v)
        straight = line->getPoint(v) == line->getPoint(low + 1);
    if (straight) {
        shared = low + 1;
        return true;
    }
    if (!line->isClosed())
        return false;
    // Across the closing vertex: vertices high + 1 .. n - 1 and 0 .. low
    // all stand at the closing position.
    const Point& closing = line->getPoint(n - 1);
    for (std::uint64_t v = high + 1; v < n; ++v)
        if (line->getPoint(v) != closing)
            return false;
    for (std::uint64_t v = 0; v <= low; ++v)
        if (line->getPoint(v) != closing)
            return false;
    // The index is given as seen from segment i. In a closed line of five points, i = 0 with k = 3
    // yields 0, and i = 3 with k = 0 yields 4. Both indices stand at the same position.
    shared = (i == low) ? low : n - 1;
    return true;
}

} // namespace

ScanIntersection::ScanIntersection() : m_selfIntersectMode(false) {}

// The input lines are not deleted here. reset() frees the nodes, arcs and pieces made by the run
// and merely forgets the lines.
ScanIntersection::~ScanIntersection()
{
    reset();
}

ScanIntersection* ScanIntersection::create()
{
    return new ScanIntersection();
}

// Takes the pointer by reference so that the caller's variable is null afterwards. Passing a null
// pointer does nothing, because delete accepts null.
void ScanIntersection::destroy(ScanIntersection*& scan)
{
    delete scan;
    scan = nullptr;
}

// Keeps just the pointer and takes no ownership, so the line has to outlive its use here. A null
// line or one with fewer than two points is passed over when segments are loaded.
void ScanIntersection::addLineString(LineString* line)
{
    m_lines.push_back(line);
}

// Returns null for an index past the end. Positions are not stable during a sweep, since
// calculate() merges new nodes into the middle of the list.
EventNode* ScanIntersection::getEventNode(std::uint64_t index) const
{
    return index < m_eventNodes.size() ? m_eventNodes[index] : nullptr;
}

EventArc* ScanIntersection::getEventArc(std::uint64_t index) const
{
    return index < m_eventArcs.size() ? m_eventArcs[index] : nullptr;
}

// The container is filled by value and has no index of its own, so the element is reached by
// stepping from the beginning. Reading all nodes through this method therefore costs more and more
// per step.
EventNode* ScanIntersection::getIntersectNode(std::uint64_t index) const
{
    if (index >= m_intersectNodes.size())
        return nullptr;
    return *std::next(m_intersectNodes.begin(), static_cast<std::ptrdiff_t>(index));
}

// ---- Lifecycle --------------------------------------------------------------

void ScanIntersection::reset()
{
    destroyRunResults();
    resetInternal();
}

// Frees all that a run produced but keeps m_lines, so process() can start again from the same
// input. Pointers obtained earlier from getSplitLines(), getEventNode(), getEventArc() or
// getIntersectNode() are invalid after this call.
void ScanIntersection::destroyRunResults()
{
    for (auto& entry : m_splitMap)
        for (LineString* piece : entry.second)
            Geometries::GeometryFactory::destoryGeometry(piece);
    for (EventNode*& node : m_eventNodes)
        EventNode::destroy(node);
    for (EventArc*& arc : m_eventArcs) {
        arc->reset();
        EventArc::destroy(arc);
    }
    // These clones served as the lines of the arcs in a pre-split run, so they are freed after the
    // arcs that refer to them.
    for (auto& entry : m_preSplitMap)
        for (LineString* copy : entry.second)
            Geometries::GeometryFactory::destoryGeometry(copy);
    m_splitMap.clear();
    m_preSplitMap.clear();
    m_eventNodes.clear();
    m_eventArcs.clear();
    m_scanGroup.clear();
    m_intersectNodes.clear();
    m_nodeTree.removeAll();
    m_arcTree.removeAll();
}

// Clears the containers without freeing what they point to, and unlike destroyRunResults() also
// forgets the input lines. It must run after destroyRunResults(), or the nodes, arcs and pieces
// would be lost without being freed.
void ScanIntersection::resetInternal()
{
    m_splitMap.clear();
    m_eventNodes.clear();
    m_eventArcs.clear();
    m_lines.clear();
    m_scanGroup.clear();
    m_intersectNodes.clear();
    m_nodeTree.removeAll();
    m_arcTree.removeAll();
}

// ---- Initialisation ---------------------------------------------------------

bool ScanIntersection::addEventNodeToTree(const Point& point, EventNode*& node)
{
    const double xy[2] = {point.getX(), point.getY()};
    std::vector<EventNode*> hits = m_nodeTree.searchRect(xy, xy);
    if (!hits.empty()) {
        node = hits.front();
        return true;
    }
    node = EventNode::create(Point(point.getX(), point.getY()));
    m_nodeTree.insertRect(xy, xy, node);
    return false;
}

// Turns each segment of non-zero length into an arc between two shared nodes, then fills the arc
// tree, seeds the nodes where lines already meet, and sorts the nodes for the sweep.
void ScanIntersection::initializeEventNodesAndArcs(const std::vector<LineString*>& lines)
{
    for (LineString* line : lines) {
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        const std::uint64_t n = line->getPointsCount();
        for (std::uint64_t j = 0; j + 1 < n; ++j) {
            const Point& pa = line->getPoint(j);
            const Point& pb = line->getPoint(j + 1);
            // A zero-length segment has no left-to-right orientation and
            // meets nothing its neighbours do not: it is skipped.
            if (pa == pb)
                continue;
            EventNode* a = nullptr;
            EventNode* b = nullptr;
            if (addEventNodeToTree(pa, a)) {
                if (a->connectDiffTopoArc(line))
                    m_intersectNodes.insert(a);
            } else {
                m_eventNodes.push_back(a);
            }
            if (addEventNodeToTree(pb, b)) {
                if (b->connectDiffTopoArc(line))
                    m_intersectNodes.insert(b);
            } else {
                m_eventNodes.push_back(b);
            }
            // An arc runs from its smaller to its larger end in before() order, and the last
            // argument records whether that reverses the line's own direction. Segment (5,0) to
            // (2,1) starts at (2,1) with the flag true. A vertical segment starts at its lower
            // end. The index j stays that of the segment on the line, which cutting needs later.
            EventArc* arc = before(pa, pb) ? EventArc::create(line, a, b, j, false)
                                           : EventArc::create(line, b, a, j, true);
            arc->getStartEventNode()->addRightSpoke(arc);
            arc->getEndEventNode()->addLeftSpoke(arc);
            m_eventArcs.push_back(arc);
        }
    }

    for (EventArc* arc : m_eventArcs) {
        const Point& s = arc->getStartPoint();
        const Point& e = arc->getEndPoint();
        // The y values need their own min and max, because a falling arc starts at its higher end.
        const double min[2] = {std::min(s.getX(), e.getX()), std::min(s.getY(), e.getY())};
        const double max[2] = {std::max(s.getX(), e.getX()), std::max(s.getY(), e.getY())};
        m_arcTree.insertRect(min, max, arc);
    }

    // Done after all lines are loaded, because a node marked early may still gain spokes from
    // later segments. Copying both spoke lists gives calcSplitLineStrings() every segment that has
    // to be cut at this node.
    for (EventNode* node : m_intersectNodes) {
        for (EventArc* arc : node->getRightSpokes())
            node->addIntersectSpoke(arc);
        for (EventArc* arc : node->getLeftSpokes())
            node->addIntersectSpoke(arc);
    }

    // The sweep depends on this order: nodes with equal x must be neighbours for updateScanNode()
    // to collect them as one group.
    if (m_eventNodes.size() >= 2)
        std::sort(m_eventNodes.begin(), m_eventNodes.end(), nodeBefore);
}

void ScanIntersection::initializeScanNodesAndArcs()
{
    // After process() has loaded nodes this is skipped, so segments that were already cut
    // beforehand are not loaded a second time from the uncut lines.
    if (m_eventNodes.empty())
        initializeEventNodesAndArcs(m_lines);
    if (m_eventNodes.empty())
        return;
    // An empty group makes updateScanNode() begin at node 0.
    m_scanGroup.clear();
    updateScanNode();
}

// Cuts each line at its own crossings before lines are tested against each other. One inner scan
// is reused per line, and the pieces then enter this scan as separate LineString objects, so
// calcInterPoint(), which compares line pointers, treats two pieces of one line as different
// lines.
void ScanIntersection::preSplitLines()
{
    ScanIntersection inner;
    std::vector<LineString*> pieces;
    // The input lines stay as given, so that a later run sees them all.
    std::vector<LineString*> uncut;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        LineString* line = m_lines[i];
        inner.addLineString(line);
        inner.setSelfIntersectMode(true);
        // Passing false keeps the inner run from pre-splitting in turn, which would recurse
        // without end.
        inner.process(false);
        if (inner.calcSplitLineStrings()) {
            GeoVectorT<LineString*> split;
            inner.getSplitLines(line, split);
            std::vector<LineString*>& copies = m_preSplitMap[line];
            for (LineString* piece : split) {
                // The pieces belong to the inner scan and are freed by its reset() below, so
                // clones are kept. m_preSplitMap owns them under the original line, which lets
                // getSplitLines() find them when asked for that line.
                LineString* copy = piece->clone();
                copies.push_back(copy);
                pieces.push_back(copy);
            }
        } else {
            uncut.push_back(line);
        }
        // The arcs of a line that did not cut itself are made again below
        // from the line itself, which gives the same nodes and arcs.
        inner.reset();
    }
    uncut.insert(uncut.end(), pieces.begin(), pieces.end());
    initializeEventNodesAndArcs(uncut);
}

// ---- The sweep --------------------------------------------------------------

void ScanIntersection::process(bool preSplit)
{
    for (double& t : g_timing)
        t = 0.0;
    // A run over the same lines again starts from them alone: the nodes,
    // arcs and pieces of an earlier run would otherwise take the segments
    // in twice.
    destroyRunResults();
    if (preSplit)
        preSplitLines();
    else
        initializeEventNodesAndArcs(m_lines);
    initializeScanNodesAndArcs();

    // Each calculate() ends by moving to the next group. The loop stops when the move finds no
    // node left and leaves the group empty.
    while (!m_scanGroup.empty())
        calculate();
}

// Replaces the group by the next run of nodes with exactly equal x. With x values 0, 0, 2, 5 the
// successive groups are the indices {0, 1}, {2} and {3}, after which the group is empty and the
// result is false.
bool ScanIntersection::updateScanNode()
{
    if (m_eventNodes.empty())
        return false;
    // Must be read before the group is cleared, since the last index of the old group is the only
    // record of how far the sweep has come.
    const std::uint64_t first = m_scanGroup.empty() ? 0 : m_scanGroup.back() + 1;
    m_scanGroup.clear();
    if (first >= m_eventNodes.size())
        return false;
    const double x = m_eventNodes[first]->getXLocation();
    for (std::uint64_t i = first; i < m_eventNodes.size() && m_eventNodes[i]->getXLocation() == x; ++i)
        m_scanGroup.push_back(i);
    return true;
}

// Handles one group: three passes over its nodes, then merging of the nodes found, then the move
// to the next group. The merge has to precede the move, or a new node lying before the next known
// one would be passed by.
void ScanIntersection::calculate()
{
    if (m_scanGroup.empty())
        return;
    std::vector<EventNode*> newNodes;
    // The order matters. The right pass can attach intersect spokes to nodes of this same group,
    // and the later passes read the spoke counts afresh and so take them into account.
    for (int type = 1; type <= 3; ++type) {
        const Clock::time_point start = Clock::now();
        processRLInterLines(newNodes, type);
        g_timing[type - 1] += secondsSince(start);
    }
    if (!newNodes.empty()) {
        const Clock::time_point start = Clock::now();
        const std::uint64_t last = *std::max_element(m_scanGroup.begin(), m_scanGroup.end());
        // Every new node lies at or right of the scan position, so only the
        // unvisited tail needs ordering again; it is sorted already, so the
        // sorted new nodes are merged into it.
        std::sort(newNodes.begin(), newNodes.end(), nodeBefore);
        const std::ptrdiff_t oldSize = static_cast<std::ptrdiff_t>(m_eventNodes.size());
        m_eventNodes.insert(m_eventNodes.end(), newNodes.begin(), newNodes.end());
        // Only positions after the current group are touched, so visited nodes keep their indices.
        // With a group {3, 4} the merge starts at 5. A new node with the same x as the group also
        // lands there and is visited next, in a further group at that x.
        std::inplace_merge(m_eventNodes.begin() + static_cast<std::ptrdiff_t>(last + 1),
                           m_eventNodes.begin() + oldSize, m_eventNodes.end(), nodeBefore);
        g_timing[3] += secondsSince(start);
    }
    const Clock::time_point start = Clock::now();
    updateScanNode();
    g_timing[4] += secondsSince(start);
}

// Collects the arcs attached to a node, sorted by serial and without repeats. An arc may stand in
// more than one spoke list, and the callers compare the size of the result with tree hits and
// subtract it from them.
void ScanIntersection::getRelatedLines(const EventNode* node, std::vector<EventArc*>& arcs) const
{
    arcs.insert(arcs.end(), node->getRightSpokes().begin(), node->getRightSpokes().end());
    arcs.insert(arcs.end(), node->getLeftSpokes().begin(), node->getLeftSpokes().end());
    arcs.insert(arcs.end(), node->getIntersectSpokes().begin(), node->getIntersectSpokes().end());
    sortUnique(arcs);
}

// Orders the intersect spokes by the direction in which they leave the node to the right, measured
// from straight down. From (0,0), arcs ending at (4,-3), (4,0) and (4,3) come out in that
// sequence, so the front is the lowest arc and the back the highest.
void ScanIntersection::orderSpokesByDirection(const EventNode* node, std::vector<EventArc*>& ordered) const
{
    struct Keyed {
        double angle;
        double endX;
        EventArc* arc;
    };
    std::vector<Keyed> keyed;
    const Vector down(0.0, -1.0);
    auto add = [&](EventArc* arc, const Point& from) {
        const Point& end = arc->getEndPoint();
        // An arc that ends here has no part right of the node to test.
        if (end == from)
            return;
        keyed.push_back({Vector::Angle(down, end - from), end.getX(), arc});
    };
    for (EventArc* arc : node->getIntersectSpokes())
        add(arc, node->getPoint());
    if (keyed.size() > 1) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.angle != b.angle)
                return a.angle < b.angle;
            // Among arcs with the same direction, the one reaching further right comes first.
            return a.endX > b.endX;
        });
    }
    for (const Keyed& k : keyed)
        ordered.push_back(k.arc);
}

void ScanIntersection::processRLInterLines(std::vector<EventNode*>& newNodes, int type)
{
    // New nodes are held in newNodes until the passes are over, so these indices into m_eventNodes
    // stay valid throughout the loop.
    const std::vector<std::uint64_t> group(m_scanGroup);
    for (std::uint64_t index : group) {
        EventNode* node = m_eventNodes[index];
        const std::uint64_t count = type == 1 ? node->getRightSpokeSize() : node->getIntersectSpokeSize();
        if (count == 0)
            continue;
        std::vector<EventArc*> related;
        getRelatedLines(node, related);
        const Point& p = node->getPoint();

        if (type == 1) {
            // Every segment that starts here meets, right of here, only
            // segments that cross this vertical line or start later (and
            // test it themselves), so each is tested against all of them.
            for (EventArc* arc : node->getRightSpokes())
                processRightSpoke(node, related, arc, newNodes);
            continue;
        }
        // The left pass tests the two segments that become neighbours where
        // segments end, the intersect pass the outermost segments through a
        // crossing against their nearest neighbours.
        if (type == 2) {
            const double xy[2] = {p.getX(), p.getY()};
            std::vector<EventArc*> hits = m_arcTree.searchRect(xy, xy);
            // Fewer hits at the point than arcs already attached to the node is taken to mean that
            // no other arc passes here.
            if (hits.size() < related.size())
                continue;
            sortUnique(hits);
            std::vector<EventArc*> others;
            std::set_difference(hits.begin(), hits.end(), related.begin(), related.end(), std::back_inserter(others),
                                serialBefore);
            // The left spoke mainly marks the node's own place among the arcs at this x. When
            // several arcs qualify, the two around that place are tested against each other.
            if (!others.empty())
                processRLInterLine(node, related, node->getLeftSpoke(0), Envelope(p, p), true, 1, 2, newNodes);
            continue;
        }
        std::vector<EventArc*> ordered;
        orderSpokesByDirection(node, ordered);
        if (ordered.empty())
            continue;
        std::vector<EventArc*> tests;
        if (ordered.size() == 1) {
            tests.push_back(ordered.front());
        } else {
            // The position in this list becomes the index argument of processRLInterLine(): 0
            // looks for a neighbour above the node, 1 for one below. The highest arc must
            // therefore be added first.
            tests.push_back(ordered.back());
            tests.push_back(ordered.front());
        }
        for (std::size_t i = 0; i < tests.size(); ++i) {
            EventArc* arc = tests[i];
            // The box covers only the part of the arc to the right of the node, since what lies
            // left of the scan position has been dealt with.
            Envelope envelope(p, p);
            envelope.expandToInclude(arc->getEndPoint());
            processRLInterLine(node, related, arc, envelope, tests.size() == 1, static_cast<int>(i), type, newNodes);
        }
    }
}

// Finds arcs whose boxes touch the envelope and which are not attached to the node yet. The
// related list must be sorted by serial, as getRelatedLines() leaves it. Hits with serials 2, 5, 9
// and related arcs 2, 5 leave arc 9.
std::uint64_t ScanIntersection::calcPossibleIntersectArcs(const Envelope& envelope,
                                                          const std::vector<EventArc*>& related,
                                                          std::vector<EventArc*>& candidates)
{
    candidates.clear();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    std::vector<EventArc*> hits = m_arcTree.searchRect(min, max);
    if (hits.size() < related.size())
        return 0;
    sortUnique(hits);
    std::set_difference(hits.begin(), hits.end(), related.begin(), related.end(), std::back_inserter(candidates),
                        serialBefore);
    return candidates.size();
}

void ScanIntersection::processRightSpoke(EventNode* node, const std::vector<EventArc*>& related, EventArc* arc,
                                         std::vector<EventNode*>& newNodes)
{
    Envelope envelope(arc->getStartPoint(), arc->getStartPoint());
    envelope.expandToInclude(arc->getEndPoint());
    std::vector<EventArc*> candidates;
    if (calcPossibleIntersectArcs(envelope, related, candidates) == 0)
        return;
    const double x = node->getXLocation();
    for (EventArc* candidate : candidates) {
        // Keeps arcs whose x range includes the scan position. At x = 2 an arc from 0 to 5 is
        // tested now, while one from 3 to 6 waits until its own start node is reached.
        if (candidate->getStartPoint().getX() <= x && x <= candidate->getEndPoint().getX())
            calcInterIntersectPoint(arc, candidate, newNodes);
    }
}

// Records at which height each candidate crosses the vertical line at x. Candidates without a
// crossing get no record, so there may be fewer records than candidates.
void ScanIntersection::calcCrossRecords(const std::vector<EventArc*>& candidates, double x,
                                        std::vector<CrossRecord>& records) const
{
    const Vector down(0.0, -1.0);
    for (EventArc* c : candidates) {
        const Point& s = c->getStartPoint();
        const Point& e = c->getEndPoint();
        double ymin = std::min(s.getY(), e.getY());
        double ymax = std::max(s.getY(), e.getY());
        // A horizontal arc would give a probe of zero length, so the probe is stretched by one
        // each way: at y = 5 it runs from 4 to 6.
        if (ymin == ymax) {
            ymin -= 1.0;
            ymax += 1.0;
        }
        const LineSegment probe(x, ymin, x, ymax);
        const LineSegment::IntersectionResult hit = LineSegment::Intersection(LineSegment(s, e), probe, 1e-10);
        if (!hit.first)
            continue;
        // The angle is that of the part right of the crossing. It decides between arcs crossing at
        // the same height: the one heading lower sorts first, as it lies below just right of x.
        records.push_back({hit.second.getY(), Vector::Angle(down, e - hit.second), c});
    }
}

// Chooses which arcs to test by their vertical order at the scan position. A lone candidate is
// tested directly. Otherwise single places the arc itself among the records, and without it index
// selects the nearest record above (0) or below (1).
void ScanIntersection::processRLInterLine(EventNode* node, const std::vector<EventArc*>& related, EventArc* arc,
                                          const Envelope& envelope, bool single, int index, int type,
                                          std::vector<EventNode*>& newNodes)
{
    std::vector<EventArc*> candidates;
    const std::uint64_t count = calcPossibleIntersectArcs(envelope, related, candidates);
    if (count == 0)
        return;
    if (count == 1) {
        calcInterIntersectPoint(arc, candidates.front(), newNodes);
        return;
    }
    std::vector<CrossRecord> records;
    calcCrossRecords(candidates, node->getXLocation(), records);
    auto byHeight = [](const CrossRecord& a, const CrossRecord& b) {
        if (a.y != b.y)
            return a.y < b.y;
        return a.angle < b.angle;
    };
    EventArc* partner = nullptr;
    if (single) {
        // The arc's own record stands at the node's height with angle 0, ahead of records at the
        // same height with a larger angle.
        records.push_back({node->getYLocation(), 0.0, arc});
        std::stable_sort(records.begin(), records.end(), byHeight);
        std::size_t position = 0;
        while (position < records.size() && records[position].arc != arc)
            ++position;
        if (type == 2) {
            // Once an arc ends, the arcs around it become neighbours. With the node at height 4
            // and others at 1, 3 and 7, the sorted heights are 1, 3, 4, 7 and the arcs at 7 and 3
            // are tested. With nothing on one side there is no pair.
            if (position > 0 && position + 1 < records.size())
                calcInterIntersectPoint(records[position + 1].arc, records[position - 1].arc, newNodes);
            return;
        }
        // The neighbour above is preferred, and the one below is used only if there is none above.
        if (position + 1 < records.size() && records[position + 1].arc != nullptr)
            partner = records[position + 1].arc;
        else if (position > 0)
            partner = records[position - 1].arc;
    } else {
        const double y = node->getYLocation();
        std::vector<CrossRecord> side;
        for (const CrossRecord& r : records)
            if (index == 0 ? r.y > y : r.y < y)
                side.push_back(r);
        if (side.empty())
            return;
        std::stable_sort(side.begin(), side.end(), byHeight);
        partner = index == 0 ? side.front().arc : side.back().arc;
    }
    calcInterIntersectPoint(arc, partner, newNodes);
}

// ---- Intersections ----------------------------------------------------------

void ScanIntersection::addIntersectSpokes(EventNode* node, EventArc* a, EventArc* b, bool mark)
{
    node->addIntersectSpoke(a);
    node->addIntersectSpoke(b);
    if (mark)
        m_intersectNodes.insert(node);
}

bool ScanIntersection::connectOhterArcs(const EventNode* node, const EventArc* a, const EventArc* b) const
{
    // Three entries in one list cannot be just a and b, so the answer is known without comparing.
    // Shorter lists are searched for an arc that is neither.
    if (node->getLeftSpokeSize() >= 3 || node->getRightSpokeSize() >= 3 || node->getIntersectSpokeSize() > 2)
        return true;
    auto other = [a, b](const EventArc* arc) { return arc != a && arc != b; };
    for (const EventArc* arc : node->getLeftSpokes())
        if (other(arc))
            return true;
    for (const EventArc* arc : node->getRightSpokes())
        if (other(arc))
            return true;
    for (const EventArc* arc : node->getIntersectSpokes())
        if (other(arc))
            return true;
    return false;
}

// Computes where two arcs meet and registers each point found, either on an existing node or on a
// new one put in newNodes. The scan group must not be empty, since its x is the limit for accepted
// points.
void ScanIntersection::calcInterIntersectPoint(EventArc* arc, EventArc* partner, std::vector<EventNode*>& newNodes)
{
    if (arc == nullptr || partner == nullptr || m_scanGroup.empty())
        return;
    const double x = m_eventNodes[m_scanGroup.front()]->getXLocation();
    PointList points;
    const char outcome = calcInterPoint(arc, partner, points);
    if (outcome == 0)
        return;
    std::uint64_t shared = 0;
    const bool consecutive = outcome == 3 && arc->getLineString() == partner->getLineString()
                             && segmentsAdjacent(arc->getLineString(), arc->getIndexOnArc(),
                                                 partner->getIndexOnArc(), shared);
    for (const auto& found : points) {
        // Points left of the scan position are dropped. A node made there would have to go among
        // those already visited, which breaks the ordering that calculate() relies on when it
        // merges only the tail.
        if (!found.first || found.second.getX() < x)
            continue;
        EventNode* node = nullptr;
        if (!addEventNodeToTree(found.second, node)) {
            newNodes.push_back(node);
            addIntersectSpokes(node, arc, partner, true);
        } else if (consecutive) {
            // Two consecutive segments always meet at their shared vertex;
            // that counts only when something else meets there too.
            if (connectOhterArcs(node, arc, partner))
                addIntersectSpokes(node, arc, partner, true);
        } else {
            addIntersectSpokes(node, arc, partner, true);
        }
    }
}

// Tells whether the arc's free end lies on the partner. In the line (0,0), (10,0), (4,0), with
// segment 1 as arc and segment 0 as partner, the shared vertex is (10,0) and the free end (4,0)
// lies on the partner, so the result is true.
bool ScanIntersection::isFoldBack(const EventArc* arc, const EventArc* partner) const
{
    const LineString* line = arc->getLineString();
    std::uint64_t shared = 0;
    if (!segmentsAdjacent(line, arc->getIndexOnArc(), partner->getIndexOnArc(), shared))
        return false;
    const std::uint64_t j = arc->getIndexOnArc();
    // The vertex of the arc's segment that the partner does not share.
    const bool sharedIsFirst = line->getPoint(j) == line->getPoint(shared);
    const Point& vertex = line->getPoint(sharedIsFirst ? j + 1 : j);
    Envelope envelope(partner->getStartPoint(), partner->getStartPoint());
    // The box test comes first because closeness to the line alone is not taken as enough: the
    // vertex must also fall within the partner's extent.
    envelope.expandToInclude(partner->getEndPoint());
    if (!envelope.contain(vertex))
        return false;
    const double d = GeometryAlgorithm::cacPtDistToLine(partner->getStartPoint(), partner->getEndPoint(), vertex, true,
                                                        false, GeometryAlgorithm::GeoALG_ZERO);
    return d < 1e-20;
}

// Classifies how two arcs meet and appends the points. The result is 1 when the point is inside
// the arc, 2 when the arc's end meets the partner's inside, 3 when end meets end, and 5 or 6 for
// an overlap with one or two points. On 0 the caller ignores whatever was appended.
char ScanIntersection::calcInterPoint(EventArc* arc, EventArc* partner, PointList& points) const
{
    const bool sameLine = arc->getLineString() == partner->getLineString();
    // The mode decides which pairs count at all: with self-intersection on, only segments of one
    // line, otherwise only segments of different lines.
    if (m_selfIntersectMode) {
        if (!sameLine)
            return 0;
        std::uint64_t shared = 0;
        // Consecutive segments count only when one folds back over the other.
        if (segmentsAdjacent(arc->getLineString(), arc->getIndexOnArc(), partner->getIndexOnArc(), shared)
            && !isFoldBack(arc, partner))
            return 0;
    } else if (sameLine) {
        return 0;
    }
    const LineSegment a(arc->getStartPoint(), arc->getEndPoint());
    const LineSegment b(partner->getStartPoint(), partner->getEndPoint());
    // A pair may be tested from either side (the passes meet it from
    // different nodes). The crossing is always computed with the older
    // segment first, so both sides find the same point and so one node,
    // not two a few ulps apart with a sliver piece between them.
    const bool swapped = partner->getSerial() < arc->getSerial();
    const LineSegment::IntersectionInfo info =
        swapped ? LineSegment::IntersectionWithInformation(b, a, 0.0, 1e-10, 1)
                : LineSegment::IntersectionWithInformation(a, b, 0.0, 1e-10, 1);
    // With the arguments swapped, the first location describes the partner, so the two are
    // exchanged back before the result is judged from the arc's side.
    const LineSegment::IntersectionLocation onArc = swapped ? info.first.second : info.first.first;
    const LineSegment::IntersectionLocation onPartner = swapped ? info.first.first : info.first.second;
    const Point point(info.second.getX(), info.second.getY());
    if (onArc == LineSegment::InsideSegment) {
        points.push_back({true, point});
        return 1;
    }
    if (onArc == LineSegment::AtEndPoint) {
        points.push_back({true, point});
        if (onPartner == LineSegment::InsideSegment)
            return 2;
        if (onPartner == LineSegment::AtEndPoint)
            return 3;
        return 0;
    }
    if (onArc == LineSegment::CollinearOverlap) {
        GeoVectorT<Point> overlap;
        LineSegment::CollinearIntersectPoints(a, b, a.getEnvelope(), b.getEnvelope(), overlap);
        if (overlap.size() == 0) {
            points.push_back({false, Point(0.0, 0.0)});
            return 0;
        }
        for (const Point& p : overlap)
            points.push_back({true, Point(p.getX(), p.getY())});
        if (overlap.size() == 1)
            return 5;
        return overlap.size() == 2 ? 6 : 0;
    }
    points.push_back({false, Point(0.0, 0.0)});
    return 0;
}

// ---- Cutting ----------------------------------------------------------------

bool ScanIntersection::calcSplitLineStrings()
{
    if (m_intersectNodes.empty())
        return false;
    struct Cut {
        std::uint64_t index;
        double distance;
        // Points into the event node, which lives until destroyRunResults(), so it is good for the
        // whole of this function.
        const Point* point;
    };
    // Lines in the order in which their first cut is met.
    std::vector<LineString*> lines;
    std::unordered_map<const LineString*, std::vector<Cut> > cuts;
    for (EventNode* node : m_intersectNodes) {
        for (EventArc* arc : node->getIntersectSpokes()) {
            LineString* line = arc->getLineString();
            auto found = cuts.find(line);
            if (found == cuts.end()) {
                lines.push_back(line);
                found = cuts.emplace(line, std::vector<Cut>()).first;
            }
            // Distances are taken from the segment's first point in line direction, which for a
            // reversed arc is its end point. On a segment from (5,0) to (2,0) a cut at (4,0) thus
            // sorts before one at (3,0).
            const Point& first = arc->getStartEndReverse() ? arc->getEndPoint() : arc->getStartPoint();
            found->second.push_back(
                {arc->getIndexOnArc(), Point::Distance(first, node->getPoint(), false), &node->getPoint()});
        }
    }
    for (LineString* line : lines) {
        std::vector<Cut>& list = cuts[line];
        // cutAt below only moves forward along the line, so cuts must come by segment and then by
        // distance within the segment.
        std::stable_sort(list.begin(), list.end(), [](const Cut& a, const Cut& b) {
            if (a.index != b.index)
                return a.index < b.index;
            return a.distance < b.distance;
        });
        const std::uint64_t n = line->getPointsCount();
        std::vector<LineString*> pieces;
        Point previous = line->getPoint(0);
        std::uint64_t k = 0;
        // Builds the piece from the previous cut to q on segment g, adding the vertices in
        // between. For points P0 to P3 with cut A on segment 0 and B on segment 2, the pieces are
        // P0 A, then A P1 P2 B, then B P3.
        auto cutAt = [&](std::uint64_t g, const Point& q) {
            GeoVectorT<Point> points;
            points.push_back(previous);
            auto append = [&points](const Point& p) {
                // Skips a point equal to the last one, so a cut lying exactly on a vertex does not
                // put that vertex in twice.
                if (p != points[points.size() - 1])
                    points.push_back(Point(p.getX(), p.getY()));
            };
            for (std::uint64_t v = k + 1; v <= g; ++v)
                append(line->getPoint(v));
            append(q);
            // Cuts at one point coming from several arcs leave a piece of
            // one point, which is dropped.
            if (points.size() >= 2)
                pieces.push_back(Geometries::GeometryFactory::createLineString(points));
            previous = Point(q.getX(), q.getY());
            k = g;
        };
        for (const Cut& cut : list)
            cutAt(cut.index, *cut.point);
        // Closes the last piece at the end of the line. If the last cut is already there, only one
        // point remains and no piece is made.
        cutAt(n - 1, line->getPoint(n - 1));
        std::vector<LineString*>& stored = m_splitMap[line];
        // A repeated call replaces the pieces of the line, so pointers handed out for it before
        // become invalid.
        for (LineString* old : stored)
            Geometries::GeometryFactory::destoryGeometry(old);
        stored.swap(pieces);
    }
    return true;
}

// Fills pieces in order along the line and returns true if the line was cut. On false the argument
// is left untouched and the line is to be used whole. The pieces stay owned by this object, so the
// caller must not free them and should clone those needed after the next run or reset.
bool ScanIntersection::getSplitLines(const LineString* line, GeoVectorT<LineString*>& pieces)
{
    if (line == nullptr)
        return false;
    // A line cut at its own crossings was scanned as clones, so m_splitMap is keyed by those. Each
    // clone is replaced by its further pieces, which keeps the order along the original line.
    auto pre = m_preSplitMap.find(line);
    if (pre != m_preSplitMap.end()) {
        pieces.clear();
        for (LineString* copy : pre->second) {
            auto split = m_splitMap.find(copy);
            if (split == m_splitMap.end()) {
                // A piece that met nothing further stays whole.
                pieces.push_back(copy);
                continue;
            }
            for (LineString* piece : split->second)
                pieces.push_back(piece);
        }
        return true;
    }
    auto split = m_splitMap.find(line);
    if (split == m_splitMap.end())
        return false;
    pieces.clear();
    for (LineString* piece : split->second)
        pieces.push_back(piece);
    return true;
}

} // namespace Algorithm
} // namespace Vel
