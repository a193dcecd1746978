#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"
#include "StepLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

// A step that would move a corner by more than this share of the larger
// flip is refused in favour of the smaller one.
constexpr double kZFlipShare = 1.5;
// Legs closer than this to one direction (or its reverse) count as parallel.
constexpr double kZParallel = 0.18;

struct ZWindow {
    Point p[4] = {noPoint(), noPoint(), noPoint(), noPoint()};
    int idx[4] = {-1, -1, -1, -1};
    bool valid() const { return idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[3] >= 0; }
};

// The stair-step test: the chord P3P0 properly crosses the middle edge and
// the ends lie on opposite sides of it.
bool zIsStep(const ZWindow& w)
{
    Point x(1e60, 1e60);
    if (GeometryAlgorithm::cacIntersectPoint(w.p[1], w.p[2], w.p[3], w.p[0], x, GeometryAlgorithm::GeoALG_ZERO) != 1)
        return false;
    const int s0 = sideOf(w.p[1], w.p[2], w.p[0]), s3 = sideOf(w.p[1], w.p[2], w.p[3]);
    return (s0 == 1 && s3 == 2) || (s0 == 2 && s3 == 1);
}

bool zNearRight(double angle, double limit) { return limit > std::fabs(angle - M_PI / 2.0); }

// The reflection of the corner through the midpoint of its neighbours.
Point zFlip(const Point& before, const Point& corner, const Point& after)
{
    return Point(before.getX() + after.getX() - corner.getX(), before.getY() + after.getY() - corner.getY());
}

struct ZFlipCandidate {
    bool found = false;
    bool firstCorner = true;
    double measure = 1e20;
};

Points zCopy(const LineString* line) { return line->getPoints(); }

bool zSamePoints(const Points& a, const LineString* line)
{
    const Points& b = line->getPoints();
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Edges by squared length, the start index breaking ties, so that runs
// repeat.
struct ZEdge {
    double length;
    int start;
    bool operator<(const ZEdge& o) const { return length != o.length ? length < o.length : start < o.start; }
};

std::vector<ZEdge> zSortedEdges(const LineString* line, bool closed)
{
    const Points& pts = line->getPoints();
    const int n = static_cast<int>(pts.size());
    std::vector<ZEdge> edges;
    edges.reserve(n);
    if (closed) {
        for (int i = 0; i <= n - 3; ++i)
            edges.push_back({Point::Distance(pts[i], pts[i + 1], false), i});
        edges.push_back({Point::Distance(pts[n - 2], pts[0], false), n - 2});
    } else {
        for (int i = 0; i <= n - 2; ++i)
            edges.push_back({Point::Distance(pts[i], pts[i + 1], false), i});
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

using ZOwnedLine = std::unique_ptr<LineString, void (*)(const Geometries::Geometry*)>;

ZOwnedLine zReversedCopy(const LineString* line)
{
    const Points& pts = line->getPoints();
    Points turned;
    turned.reserve(pts.size());
    for (std::size_t k = pts.size(); k > 0; --k)
        turned.push_back(pts[k - 1]);
    return ZOwnedLine(GeometryFactory::createLineString(std::move(turned)), &GeometryFactory::destoryGeometry);
}

// The start of every iteration of the short-edge passes: the clean-ups,
// and the end for a null line, four points or fewer, or a near-rectangle.
bool zShortEdgeStart(LineString*& line, const RectSimplifySettings& s, const Coords* clean)
{
    if (!cleanLineAfterEdit(line, s.redundancyVertexTolerance, s.sameLinePointAngle, clean))
        return false;
    if (line->getPointsCount() <= 4)
        return false;
    // Only a ring of four corners can be close to a rectangle.
    if (line->getPointsCount() == 5 && isClosedLine(line)) {
        ZOwnedLine ring(GeometryFactory::createLinearRing(line->getPoints()), &GeometryFactory::destoryGeometry);
        if (ring && static_cast<Geometries::LinearRing*>(ring.get())->isCloseToRectangle(15.0))
            return false;
    }
    return true;
}

} // namespace

namespace {

// The window of vertex i: it wraps over a ring's repeated point; the
// indices stay -1 where it leaves an open line.
ZWindow zWindowAt(const LineString* line, bool closed, int i, std::uint64_t n)
{
    ZWindow w;
    int idx[4];
    if (line == nullptr || !unitIndices(static_cast<int>(n), closed, i, idx))
        return w;
    const Points& pts = line->getPoints();
    for (int k = 0; k < 4; ++k) {
        w.idx[k] = idx[k];
        w.p[k] = pts[idx[k]];
    }
    return w;
}

// A unit reads the vertices from three before its short edge to four after
// its start.
constexpr int kZReachBefore = 3;
constexpr int kZReachAfter = 4;

// One edge of the step pass: its squared length and, when the rules admit
// its unit, the record. The record's indices are those of the line it was
// asked on (start `askedStart` of `askedPoints` points); `label` orders the
// edges as their start indices do, and stays while edits shift them.
struct ZStepNode {
    double length = 0.0;
    std::uint64_t label = 0;
    bool candidate = false;
    int askedStart = 0, askedPoints = 0;
    int slot = -1;
    RectPolygonSimplify::SimplifyPointInfo info;
};

// The order of the step pass's candidates: moveEnd, the middle edge's
// length, the edge's squared length and start; when the best of that order
// has bit 0x2 of moveEnd, acuteState and changeArea come first, the same
// order after them.
struct ZByEnd {
    bool operator()(const ZStepNode* x, const ZStepNode* y) const
    {
        if (x->info.moveEnd != y->info.moveEnd)
            return x->info.moveEnd < y->info.moveEnd;
        if (x->info.middleLength != y->info.middleLength)
            return x->info.middleLength < y->info.middleLength;
        if (x->length != y->length)
            return x->length < y->length;
        return x->label < y->label;
    }
};

struct ZByAcute {
    bool operator()(const ZStepNode* x, const ZStepNode* y) const
    {
        if (x->info.acuteState != y->info.acuteState)
            return x->info.acuteState < y->info.acuteState;
        if (x->info.changeArea != y->info.changeArea)
            return x->info.changeArea < y->info.changeArea;
        return ZByEnd()(x, y);
    }
};

// The candidates of the step pass in their two orders, and the record the
// pass applies: the best of them, its indices shifted from the line it was
// asked on (start `askedStart` of `askedPoints` points) to the edge's
// start on the line of n points.
class ZCandidates {
public:
    void insert(ZStepNode& node)
    {
        m_byEnd.insert(&node);
        m_byAcute.insert(&node);
    }
    void drop(ZStepNode& node)
    {
        if (!node.candidate)
            return;
        m_byEnd.erase(&node);
        m_byAcute.erase(&node);
        node.candidate = false;
    }
    void clear()
    {
        m_byEnd.clear();
        m_byAcute.clear();
    }
    const ZStepNode* best() const
    {
        if (m_byEnd.empty())
            return nullptr;
        const ZStepNode* node = *m_byEnd.begin();
        return (node->info.moveEnd & 0x2) != 0 ? *m_byAcute.begin() : node;
    }
    static void shifted(const ZStepNode& node, int start, int n, RectPolygonSimplify::SimplifyPointInfo& chosen)
    {
        chosen = node.info;
        // Reversed records count from the other end of the line.
        const int delta = chosen.forward == 1 ? start - node.askedStart
                                              : (n - start) - (node.askedPoints - node.askedStart);
        chosen.index0 += delta;
        chosen.index1 += delta;
        chosen.index2 += delta;
        chosen.index3 += delta;
    }

private:
    std::set<ZStepNode*, ZByEnd> m_byEnd;
    std::set<ZStepNode*, ZByAcute> m_byAcute;
};

// The edges of the step pass across its iterations. An edit changes the
// line in one place: the units whose vertices (three before the short edge
// to four after its start) all lie in the unchanged head or tail of the line
// keep their record, their indices shifted when asked for; the others, and
// the units by a ring's closing point, are asked anew. The candidates stay
// ordered in two sets, so the best is found without a walk over the line.
class ZStepEdges {
public:
    // Below this many points the rules' point-count tests may change with
    // an edit: everything is asked anew.
    static constexpr int kSmallLine = 10;

    // Brings the edges up to the line's points; ask(start, node) fills a
    // node's record (length and candidate set by the caller's rules).
    // `previous` is the line the edges were last brought up to (null the
    // first time).
    template <class Ask>
    void update(const Points& pts, const Coords* previous, bool closed, bool ccw, Ask ask)
    {
        const int n = static_cast<int>(pts.size());
        const int m = previous == nullptr ? 0 : static_cast<int>(previous->size());
        if (m == 0 || closed != m_closed || ccw != m_ccw || n < kSmallLine || m < kSmallLine) {
            m_candidates.clear();
            m_edges.clear();
            for (int start = 0; start <= n - 2; ++start) {
                m_edges.push_back(std::make_unique<ZStepNode>());
                m_edges.back()->label = label(start);
                refresh(start, ask);
            }
        } else {
            int head = 0, tail = 0;
            commonEnds(pts, *previous, head, tail);
            const int shift = n - m;
            const int first = std::max(0, head - kZReachAfter);
            const int lastNew = std::min(n - 2, n - tail + kZReachBefore - 1);
            const int lastOld = lastNew - shift;
            for (int k = first; k <= lastOld; ++k)
                drop(*m_edges[static_cast<std::size_t>(k)]);
            m_edges.erase(m_edges.begin() + first, m_edges.begin() + lastOld + 1);
            std::vector<std::unique_ptr<ZStepNode>> fresh;
            for (int k = first; k <= lastNew; ++k)
                fresh.push_back(std::make_unique<ZStepNode>());
            m_edges.insert(m_edges.begin() + first, std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
            labelRange(first, lastNew);
            for (int k = first; k <= lastNew; ++k)
                refresh(k, ask);
            // The units by the ring's closing point (or an open line's
            // ends) are asked anew every time.
            for (int k = 0; k <= std::min(kZReachAfter - 1, n - 2); ++k)
                if (k < first || k > lastNew)
                    refresh(k, ask);
            for (int k = std::max(kZReachAfter, n - 2 - kZReachBefore); k <= n - 2; ++k)
                if (k < first || k > lastNew)
                    refresh(k, ask);
        }
        m_closed = closed;
        m_ccw = ccw;
    }

    // The record the pass applies, its indices those of the current line;
    // false without a candidate.
    bool best(RectPolygonSimplify::SimplifyPointInfo& chosen) const
    {
        const ZStepNode* node = m_candidates.best();
        if (node == nullptr)
            return false;
        const auto at = std::lower_bound(m_edges.begin(), m_edges.end(), node->label,
            [](const std::unique_ptr<ZStepNode>& e, std::uint64_t label) { return e->label < label; });
        ZCandidates::shifted(*node, static_cast<int>(at - m_edges.begin()), static_cast<int>(m_edges.size()) + 1,
            chosen);
        return true;
    }

private:
    static constexpr std::uint64_t kLabelGap = std::uint64_t{1} << 32;
    static std::uint64_t label(int position) { return (static_cast<std::uint64_t>(position) + 1) * kLabelGap; }

    // Labels for the new edges first..last between their neighbours'; all
    // edges labelled again, in order, when there is no room left.
    void labelRange(int first, int last)
    {
        if (last < first)
            return;
        const std::uint64_t count = static_cast<std::uint64_t>(last - first + 1);
        const std::uint64_t low = first == 0 ? 0 : m_edges[static_cast<std::size_t>(first - 1)]->label;
        const std::uint64_t high = last + 1 < static_cast<int>(m_edges.size())
            ? m_edges[static_cast<std::size_t>(last + 1)]->label
            : low + (count + 1) * kLabelGap;
        const std::uint64_t step = (high - low) / (count + 1);
        if (step > 0) {
            for (std::uint64_t k = 0; k < count; ++k)
                m_edges[static_cast<std::size_t>(first) + k]->label = low + step * (k + 1);
            return;
        }
        // Relabelling keeps the order, so the sets stay ordered.
        for (std::size_t k = 0; k < m_edges.size(); ++k)
            m_edges[k]->label = label(static_cast<int>(k));
    }

    void drop(ZStepNode& node) { m_candidates.drop(node); }

    template <class Ask>
    void refresh(int start, Ask& ask)
    {
        ZStepNode& node = *m_edges[static_cast<std::size_t>(start)];
        drop(node);
        ask(start, node);
        if (node.candidate)
            m_candidates.insert(node);
    }

    bool m_closed = false, m_ccw = false;
    std::vector<std::unique_ptr<ZStepNode>> m_edges;
    ZCandidates m_candidates;
};

// The edges of the step pass over a long line held as a StepLine: one node
// per slot (the edge from that vertex to the next), the candidates ordered
// as ZStepEdges orders them. After an edit and its clean-ups only the units
// within reach of a touched vertex, and those by a ring's closing point or
// an open line's ends, are asked anew; the others keep their record and
// their place.
class ZStepSlots {
public:
    explicit ZStepSlots(int slots) : m_nodes(static_cast<std::size_t>(slots))
    {
        for (int k = 0; k < slots; ++k)
            m_nodes[static_cast<std::size_t>(k)].slot = k;
    }

    template <class Ask>
    void update(StepLine& ring, bool ccw, bool everything, Ask ask)
    {
        for (int slot : ring.takeRemoved())
            drop(node(slot));
        const std::vector<int> touched = ring.takeTouched();
        const int last = ring.count() - 2;
        std::vector<std::pair<int, int>> runs;
        if (everything || !m_ready || ccw != m_ccw) {
            runs.push_back({0, last});
        } else {
            runs.push_back({0, std::min(kZReachAfter - 1, last)});
            runs.push_back({std::max(0, last - kZReachAfter - 1), last});
            for (int slot : touched) {
                const int p = ring.positionOf(slot);
                runs.push_back({std::max(0, p - kZReachAfter), std::min(last, p + kZReachAfter)});
            }
            std::sort(runs.begin(), runs.end());
            std::vector<std::pair<int, int>> merged;
            for (const auto& r : runs) {
                if (!merged.empty() && r.first <= merged.back().second + 1)
                    merged.back().second = std::max(merged.back().second, r.second);
                else
                    merged.push_back(r);
            }
            runs.swap(merged);
        }
        std::vector<std::vector<int>> slots(runs.size());
        for (std::size_t r = 0; r < runs.size(); ++r) {
            int slot = ring.slotAt(runs[r].first);
            for (int p = runs[r].first; p <= runs[r].second; ++p, slot = ring.next(slot)) {
                drop(node(slot));
                slots[r].push_back(slot);
            }
        }
        for (std::size_t r = 0; r < runs.size(); ++r)
            if (!labelRun(ring, runs[r].first, runs[r].second, slots[r]))
                relabelAll(ring);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            for (std::size_t k = 0; k < slots[r].size(); ++k) {
                ZStepNode& e = node(slots[r][k]);
                ask(runs[r].first + static_cast<int>(k), e);
                if (e.candidate)
                    m_candidates.insert(e);
            }
        }
        m_ccw = ccw;
        m_ready = true;
    }

    bool best(const StepLine& ring, RectPolygonSimplify::SimplifyPointInfo& chosen) const
    {
        const ZStepNode* e = m_candidates.best();
        if (e == nullptr)
            return false;
        ZCandidates::shifted(*e, ring.positionOf(e->slot), ring.count(), chosen);
        return true;
    }

private:
    // Labels start mid-range, so that edges put before the first have room.
    static constexpr std::uint64_t kBase = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kGap = std::uint64_t{1} << 32;

    ZStepNode& node(int slot) { return m_nodes[static_cast<std::size_t>(slot)]; }

    void drop(ZStepNode& e) { m_candidates.drop(e); }

    // Labels for the run's edges between those of the edges around it;
    // false when there is no room left.
    bool labelRun(const StepLine& ring, int first, int lastOfRun, const std::vector<int>& run)
    {
        const int last = ring.count() - 2;
        const std::uint64_t c = run.size();
        if (first == 0 && lastOfRun == last) {
            for (std::uint64_t k = 0; k < c; ++k)
                node(run[k]).label = kBase + k * kGap;
            return true;
        }
        if (first == 0) {
            const std::uint64_t high = node(ring.slotAt(lastOfRun + 1)).label;
            if (high <= c * kGap)
                return false;
            for (std::uint64_t k = 0; k < c; ++k)
                node(run[k]).label = high - (c - k) * kGap;
            return true;
        }
        const std::uint64_t low = node(ring.slotAt(first - 1)).label;
        if (lastOfRun == last) {
            if (low >= ~std::uint64_t{0} - (c + 1) * kGap)
                return false;
            for (std::uint64_t k = 0; k < c; ++k)
                node(run[k]).label = low + (k + 1) * kGap;
            return true;
        }
        const std::uint64_t high = node(ring.slotAt(lastOfRun + 1)).label;
        const std::uint64_t step = high > low ? (high - low) / (c + 1) : 0;
        if (step == 0)
            return false;
        for (std::uint64_t k = 0; k < c; ++k)
            node(run[k]).label = low + step * (k + 1);
        return true;
    }

    // Every edge labelled again in ring order: the candidates' order
    // stays, so the sets stay ordered.
    void relabelAll(const StepLine& ring)
    {
        int slot = ring.start();
        for (int k = 0; k < ring.count() - 1; ++k, slot = ring.next(slot))
            node(slot).label = kBase + static_cast<std::uint64_t>(k) * kGap;
    }

    std::vector<ZStepNode> m_nodes;
    ZCandidates m_candidates;
    bool m_ccw = false, m_ready = false;
};

// The frame of the short-edge passes: iterations while the last one
// changed the line (iteration answers true), each opened by the clean-ups.
// An iteration is handed the line as the clean-ups left it and, from the
// second on, as they left it the time before.
template <class Iteration>
bool zShortEdgePass(LineString*& line, const RectSimplifySettings& s, ScanBound& bound, Iteration iteration)
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    if (s.limitLengthZ <= 0.0)
        return true;
    // What the last clean-up left: an iteration changes the line in one
    // place, so the next clean-up asks only the vertices around it.
    Coords clean, previous;
    bool cleaned = false;
    while (bound.next()) {
        if (!zShortEdgeStart(line, s, cleaned ? &clean : nullptr))
            return true;
        std::swap(clean, previous);
        takeCoords(static_cast<const LineString*>(line)->getPoints(), clean);
        if (!iteration(isClosedLine(line), clean, cleaned ? &previous : nullptr))
            return true;
        cleaned = true;
    }
    return true;
}

// Lines of at least this many points are stepped as a StepLine; below the
// small size the contiguous pass takes over (the clean-ups may reach their
// floor of points there).
constexpr int kZLongRing = 64;
constexpr int kZSmallRing = 16;

enum class ZLongEnd { Ended, HandOver, Pending };

// The four-unit step pass over a long line, iteration for iteration the
// contiguous pass: the clean-ups, the lines of four points or fewer and
// near-rectangles ending it, the best candidate applied. Ended: the pass
// is over, the line written back (or destroyed and nulled); HandOver: the
// line is written back for the contiguous pass to go on; Pending: the
// same, with `pending` the record still to apply to it.
ZLongEnd zLongRingSteps(LineString*& line, const RectSimplifySettings& s, ScanBound& bound,
    RectPolygonSimplify::SimplifyPointInfo& pending)
{
    using SimplifyPointInfo = RectPolygonSimplify::SimplifyPointInfo;
    const double tol = s.redundancyVertexTolerance;
    StepLine ring(static_cast<const LineString*>(line)->getPoints(), isClosedLine(line), tol < 0.0 ? -1.0 : tol * tol);
    ZStepSlots edges(ring.slots());
    const double L2 = s.limitLengthZ * s.limitLengthZ;
    auto writeBack = [&]() {
        Points pts;
        ring.take(pts);
        line->getPoints() = std::move(pts);
    };
    // The point count the last clean-up left, 0 before the first.
    int cleanCount = 0;
    for (;;) {
        // An open line whose ends came to meet is a ring from here on.
        if (ring.count() - ring.closeCount() < kZSmallRing || ring.endsMeet()) {
            writeBack();
            return ZLongEnd::HandOver;
        }
        if (!bound.next()) {
            writeBack();
            return ZLongEnd::Ended;
        }
        const int before = cleanCount;
        ring.removeCloseVertices();
        if (!ring.removeSameLinePoints(s.sameLinePointAngle,
                before == 0 || before < ZStepEdges::kSmallLine || ring.count() < ZStepEdges::kSmallLine)) {
            GeometryFactory::destoryGeometry(line);
            line = nullptr;
            return ZLongEnd::Ended;
        }
        cleanCount = ring.count();
        const int n = ring.count();
        if (n <= 4) {
            writeBack();
            return ZLongEnd::Ended;
        }
        if (n == 5 && ring.closed()) {
            Points pts;
            ring.take(pts);
            ZOwnedLine square(GeometryFactory::createLinearRing(pts), &GeometryFactory::destoryGeometry);
            if (square && static_cast<Geometries::LinearRing*>(square.get())->isCloseToRectangle(15.0)) {
                writeBack();
                return ZLongEnd::Ended;
            }
        }
        const bool closed = ring.closed();
        const bool ccw = closed && ring.counterclockwise(false);
        const LineView forward(ring, false), turned(ring, true);
        edges.update(ring, ccw, before == 0 || before < ZStepEdges::kSmallLine || n < ZStepEdges::kSmallLine,
            [&](int start, ZStepNode& node) {
                const int end = closed && start == n - 2 ? 0 : start + 1;
                node.length = Point::Distance(forward.at(start), forward.at(end), false);
                node.candidate = false;
                node.askedStart = start;
                node.askedPoints = n;
                if (node.length > L2)
                    return;
                SimplifyPointInfo info;
                int idx[4];
                if (!unitIndices(n, closed, start, idx))
                    return;
                const Point p0 = forward.at(idx[0]), p1 = forward.at(idx[1]), p2 = forward.at(idx[2]),
                            p3 = forward.at(idx[3]);
                const LineView* on = &forward;
                const LineView* other = &turned;
                std::uint64_t vertex = static_cast<std::uint64_t>(start);
                info.forward = 1;
                if (Point::Distance(p0, p1, false) < Point::Distance(p2, p3, false)) {
                    vertex = static_cast<std::uint64_t>(n - start - 2);
                    if (!unitIndices(n, closed, static_cast<int>(vertex), idx))
                        return;
                    info.forward = 0;
                    std::swap(on, other);
                }
                info.index0 = idx[0];
                info.index1 = idx[1];
                info.index2 = idx[2];
                info.index3 = idx[3];
                if (!fourUnitRules(s, *on, other, vertex, info))
                    return;
                SimplifyPointInfo judged = info;
                const LineView* judgedOn = &forward;
                if (info.forward == 0) {
                    judged.forward = 1;
                    judgedOn = &turned;
                }
                info.acuteState = editAcuteState(*judgedOn, judged, s.acuteAngleLimit);
                node.candidate = true;
                node.info = info;
            });
        SimplifyPointInfo chosen;
        if (!edges.best(ring, chosen)) {
            writeBack();
            return ZLongEnd::Ended;
        }
        // Every edit the StepLine takes removes vertices, so the line
        // changed.
        if (!ring.applyEdit(chosen)) {
            writeBack();
            pending = chosen;
            return ZLongEnd::Pending;
        }
    }
}

template <class Iteration>
bool zShortEdgePass(LineString*& line, const RectSimplifySettings& s, const char* pass, Iteration iteration)
{
    if (line == nullptr)
        return false;
    ScanBound bound(pass, line->getPointsCount());
    return zShortEdgePass(line, s, bound, iteration);
}

} // namespace

void RectPolygonSimplify::cacZShapePointUnit(Point& p0, Point& p1, Point& p2, Point& p3, int& index0, int& index1,
    int& index2, int& index3, bool closed, const LineString* line, int i, std::uint64_t n)
{
    const ZWindow w = zWindowAt(line, closed, i, n);
    p0 = w.p[0];
    p1 = w.p[1];
    p2 = w.p[2];
    p3 = w.p[3];
    index0 = w.idx[0];
    index1 = w.idx[1];
    index2 = w.idx[2];
    index3 = w.idx[3];
}

bool RectPolygonSimplify::dealZShape(LineString*& line) const
{
    bool any = false;
    if ((m_settings.dealStyle & kRectDealZOrder) != 0) {
        any = dealZShapeRectConcave(line) || any;
        any = dealZShapeNoRect(line) || any;
        any = dealZShapeRect(line) || any;
    } else {
        any = dealZShapeNoRect(line) || any;
        any = dealZShapeRect(line) || any;
        any = dealZShapeRectConcave(line) || any;
    }
    return any;
}

bool RectPolygonSimplify::dealZShapeRectConcave(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 3 || !isClosedLine(line))
        return false;
    return dealZShapeRectScans(line, true);
}

bool RectPolygonSimplify::dealZShapeRect(LineString*& line) const
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    return dealZShapeRectScans(line, false);
}

bool RectPolygonSimplify::dealZShapeRectScans(LineString*& line, bool concave) const
{
    const RectSimplifySettings& s = m_settings;
    MovedCorners moved;
    const bool ccw = Geometries::LinearRing::isCounterclockwise(line->getPoints());
    ScanBound bound(concave ? "the concave step pass" : "the step pass", line->getPointsCount());
    while (s.limitAreaZ > 0.0 && bound.next()) {
        const bool closed = isClosedLine(line);
        if (!cleanLine(line, s.redundancyVertexTolerance, s.sameLinePointAngle))
            return true;
        const double R = ringMeasure(line, closed, s.dealStyle);
        const int n = static_cast<int>(line->getPointsCount());
        if (n <= 4)
            return true;
        ZFlipCandidate best;
        ZWindow bestWindow;
        Point bestCorner = noPoint();
        for (int i = closed ? 0 : 1; i <= (closed ? n - 2 : n - 3); ++i) {
            const ZWindow w = zWindowAt(line, closed, i, static_cast<std::uint64_t>(n));
            if (!w.valid() || !zIsStep(w))
                continue;
            const Point &P0 = w.p[0], &P1 = w.p[1], &P2 = w.p[2], &P3 = w.p[3];
            if (!zNearRight(vertexAngle(P1, P0, P2), s.limitAngle) || !zNearRight(vertexAngle(P2, P1, P3), s.limitAngle))
                continue;
            const Point c1 = zFlip(P0, P1, P2), c2 = zFlip(P1, P2, P3);
            const double t = cacPointsMeasure({c1, P0, P1, P2, c1}, s.dealStyle);
            const double u = cacPointsMeasure({P1, P2, P3, c2, P1}, s.dealStyle);
            const double AZ = s.limitAreaZ;
            int choice = 0; // 1 first corner, 2 second corner
            if (concave) {
                if (t > AZ && u > AZ)
                    continue;
                const int turn = sideOf(P0, P1, P2);
                const bool concaveP1 = ccw ? turn == 2 : turn == 1;
                if (concaveP1) {
                    if (t > AZ || (u < AZ && t > kZFlipShare * u))
                        continue;
                    choice = 1;
                } else {
                    if (u > AZ || (t < AZ && u > kZFlipShare * t))
                        continue;
                    choice = 2;
                }
            } else {
                const double LZ = s.limitLengthZ;
                const double d01 = Point::Distance(P0, P1, true), d23 = Point::Distance(P2, P3, true);
                if (d01 < LZ && LZ < d23) {
                    choice = t < AZ ? 1 : 0;
                } else if (d23 < LZ && LZ < d01) {
                    choice = u < AZ ? 2 : 0;
                } else if (!(d01 < LZ && d23 < LZ)) {
                    choice = 0;
                } else if (!closed && (w.idx[0] == 0 || w.idx[3] == n - 1)) {
                    if (w.idx[0] == 0)
                        choice = (w.idx[3] == n - 1 && d23 >= d01) ? 1 : 2;
                    else
                        choice = 1;
                    if ((choice == 1 ? t : u) >= AZ)
                        choice = 0;
                } else {
                    // The corner whose flip straightens the outline.
                    const int im1 = prevVertexIndex(line, closed, w.idx[0]);
                    const int i4 = w.idx[3] == n - 1 ? 1 : w.idx[3] + 1;
                    const double tol = s.sameLinePointAngle;
                    auto straight = [tol](double angle) { return std::fabs(M_PI - angle) <= tol || angle < tol; };
                    const bool firstStraight = im1 >= 0 && straight(vertexAngle(P0, c1, line->getPoint(im1)));
                    const bool secondStraight = i4 < n && straight(vertexAngle(c2, P3, line->getPoint(i4)));
                    if (firstStraight && !secondStraight)
                        choice = t < AZ ? 1 : 0;
                    else if (firstStraight && secondStraight)
                        choice = (t < u && t < AZ) ? 1 : (t > u && u < AZ) ? 2 : 0;
                    else if (secondStraight)
                        choice = u < AZ ? 2 : 0;
                    else
                        choice = d01 <= d23 ? (t < AZ ? 1 : 0) : (u < AZ ? 2 : 0);
                }
            }
            if (choice == 0)
                continue;
            const bool first = choice == 1;
            const double measure = first ? t : u;
            if (R > 0.0 && !(measure / R < s.limitAreaZPercent))
                continue;
            if (!moved.admit(first ? P1 : P2, first ? c1 : c2, first))
                continue;
            if (measure < best.measure) {
                best.found = true;
                best.firstCorner = first;
                best.measure = measure;
                bestWindow = w;
                bestCorner = first ? c1 : c2;
            }
        }
        if (!best.found)
            return true;
        const Points before = zCopy(line);
        const int rangeFirst = best.firstCorner ? bestWindow.idx[0] : bestWindow.idx[1];
        const int rangeLast = best.firstCorner ? bestWindow.idx[2] : bestWindow.idx[3];
        replaceVertexRange(rangeFirst, rangeLast, bestCorner, line);
        dealVShapeMicro(line, rangeFirst, rangeLast, bestCorner, best.firstCorner, R);
        if (line == nullptr || zSamePoints(before, line))
            return true;
    }
    return true;
}

bool RectPolygonSimplify::dealZShapeNoRect(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    if (line == nullptr || line->getPointsCount() < 3 || s.limitAngleZ == 0.0)
        return false;
    ScanBound bound("the slanted step pass", line->getPointsCount());
    while (s.limitAreaZ > 0.0 && bound.next()) {
        const bool closed = isClosedLine(line);
        if (!cleanLine(line, s.redundancyVertexTolerance, s.sameLinePointAngle))
            return true;
        const double R = ringMeasure(line, closed, s.dealStyle);
        const int n = static_cast<int>(line->getPointsCount());
        if (n <= 4)
            return true;
        double best = 1e20;
        ZWindow bestWindow;
        Point bestB, bestC;
        for (int i = closed ? 0 : 1; i <= (closed ? n - 2 : n - 3); ++i) {
            const ZWindow w = zWindowAt(line, closed, i, static_cast<std::uint64_t>(n));
            if (!w.valid() || !zIsStep(w))
                continue;
            const Point &P0 = w.p[0], &P1 = w.p[1], &P2 = w.p[2], &P3 = w.p[3];
            const double a1 = vertexAngle(P1, P0, P2), a2 = vertexAngle(P2, P1, P3);
            if (std::fabs(a1 - a2) > s.limitAngleZ || (zNearRight(a1, s.limitAngle) && zNearRight(a2, s.limitAngle)))
                continue;
            const double g = Point::Distance(P1, P2, false);
            if (Point::Distance(P0, P1, false) < g || Point::Distance(P2, P3, false) < g)
                continue;
            const Point u = footOnLine(P2, P0, P1);
            const double measure = cacPointsMeasure({P1, P2, u, P1}, s.dealStyle);
            if (measure > s.limitAreaZ || (closed && R > 0.0 && !(measure < R * s.limitAreaZPercent)))
                continue;
            const Point mid = GeometryAlgorithm::cacPointOnLine(P1, P2, 0.5);
            const Point b = footOnLine(mid, P0, P1);
            const Point c = footOnLine(mid, P3, P2);
            const double sb = Point::Distance(P1, b, false), sc = Point::Distance(P2, c, false);
            if (sb <= 0.0 || sc <= 0.0) {
                if (sb != sc)
                    continue;
            } else if (std::max(sb / sc, sc / sb) > 2.0) {
                continue;
            }
            if (measure < best) {
                best = measure;
                bestWindow = w;
                bestB = b;
                bestC = c;
            }
        }
        if (best >= 1e20)
            return true;
        const Points before = zCopy(line);
        auto place = [&](int index, const Point& p) {
            line->getPoint(index) = p;
            if (closed && index == 0)
                line->getPoint(n - 1) = p;
        };
        place(bestWindow.idx[1], bestB);
        place(bestWindow.idx[2], bestC);
        if (zSamePoints(before, line))
            return true;
    }
    return true;
}

bool RectPolygonSimplify::dealZShapeRect3(LineString*& line, bool flag) const
{
    return dealZShapeRect3(line, flag, true);
}

bool RectPolygonSimplify::dealZShapeRect3(LineString*& line, bool flag, bool longRings) const
{
    const RectSimplifySettings& s = m_settings;
    const double L2 = s.limitLengthZ * s.limitLengthZ;
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    if (s.limitLengthZ <= 0.0)
        return true;
    ScanBound bound("the four-unit step pass", line->getPointsCount());
    if (longRings && line->getPointsCount() >= static_cast<std::uint64_t>(kZLongRing)) {
        SimplifyPointInfo pending;
        const ZLongEnd end = zLongRingSteps(line, s, bound, pending);
        if (end == ZLongEnd::Ended)
            return true;
        if (end == ZLongEnd::Pending) {
            Coords before;
            takeCoords(static_cast<const LineString*>(line)->getPoints(), before);
            updateLineString(line, pending);
            if (sameCoords(static_cast<const LineString*>(line)->getPoints(), before))
                return true;
        }
    }
    ZStepEdges edges;
    return zShortEdgePass(line, s, bound, [&](bool closed, const Coords& current, const Coords* previous) {
        const Points& pts = static_cast<const LineString*>(line)->getPoints();
        const int n = static_cast<int>(pts.size());
        const bool ccw = closed && Geometries::LinearRing::isCounterclockwise(pts);
        ZOwnedLine reversed(nullptr, &GeometryFactory::destoryGeometry);
        bool failed = false;
        auto reversedLine = [&]() {
            if (!reversed)
                reversed = zReversedCopy(line);
            return reversed.get();
        };
        edges.update(pts, previous, closed, ccw, [&](int start, ZStepNode& node) {
            const int end = closed && start == n - 2 ? 0 : start + 1;
            node.length = Point::Distance(pts[start], pts[end], false);
            node.candidate = false;
            node.askedStart = start;
            node.askedPoints = n;
            if (node.length > L2 || failed)
                return;
            SimplifyPointInfo info;
            Point p0, p1, p2, p3;
            cacZShapePointUnit(p0, p1, p2, p3, info.index0, info.index1, info.index2, info.index3, closed, line, start,
                static_cast<std::uint64_t>(n));
            if (info.index0 < 0 || info.index3 < 0)
                return;
            LineString* on = line;
            LineString* other = reversedLine();
            if (other == nullptr) {
                failed = true;
                return;
            }
            std::uint64_t vertex = static_cast<std::uint64_t>(start);
            info.forward = 1;
            if (Point::Distance(p0, p1, false) < Point::Distance(p2, p3, false)) {
                vertex = static_cast<std::uint64_t>(n - start - 2);
                cacZShapePointUnit(p0, p1, p2, p3, info.index0, info.index1, info.index2, info.index3, closed, other,
                    static_cast<int>(vertex), static_cast<std::uint64_t>(n));
                if (info.index0 < 0 || info.index3 < 0)
                    return;
                info.forward = 0;
                std::swap(on, other);
            }
            if (!processFourUnit(on, other, vertex, flag, info))
                return;
            // The edit judges itself in the record's own orientation: a
            // turned record on the copy that already runs that way.
            SimplifyPointInfo judged = info;
            LineString* judgedOn = line;
            if (info.forward == 0) {
                judged.forward = 1;
                judgedOn = reversedLine();
            }
            info.acuteState = isAcuteLineString(judgedOn, judged, s.acuteAngleLimit);
            node.candidate = true;
            node.info = info;
        });
        if (failed)
            return false;
        SimplifyPointInfo chosen;
        if (!edges.best(chosen))
            return false;
        updateLineString(line, chosen);
        return !sameCoords(line->getPoints(), current);
    });
}

bool RectPolygonSimplify::dealZShapeRect2(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    const double L2 = s.limitLengthZ * s.limitLengthZ;
    return zShortEdgePass(line, s, "the short-edge step pass", [&](bool closed, const Coords& before, const Coords*) {
        const int n = static_cast<int>(line->getPointsCount());
        const std::vector<ZEdge> edges = zSortedEdges(line, closed);
        bool changed = false;
        for (const ZEdge& e : edges) {
            if (e.length > L2 || changed)
                break;
            const ZWindow w = zWindowAt(line, closed, e.start, static_cast<std::uint64_t>(n));
            if (!w.valid())
                continue;
            const Point &P0 = w.p[0], &P1 = w.p[1], &P2 = w.p[2], &P3 = w.p[3];
            const double dA = Point::Distance(P0, P1, true), dB = Point::Distance(P2, P3, true);
            const double phi = Geometries::Vector::Angle(P0 - P1, P2 - P3);
            const bool parallel = phi < kZParallel || std::fabs(M_PI - phi) < kZParallel;
            const bool firstLonger = dA > dB;
            Point x(1e60, 1e60);
            const bool crossing = !parallel
                && GeometryAlgorithm::cacPointOn2Line(P0, P1, P2, P3, x, GeometryAlgorithm::GeoALG_ZERO);
            // L is the piece the edit cuts off; K the triangle at the legs' crossing.
            std::vector<Point> L;
            Point foot;
            if (firstLonger) {
                foot = footOnLine(P3, P0, P1);
                L = {P1, P2, P3, foot, P1};
            } else {
                foot = footOnLine(P0, P3, P2);
                L = {P1, P2, foot, P0, P1};
            }
            Point candidate = foot;
            bool useCrossing = false;
            if (crossing) {
                const double K = cacPointsArea({P1, P2, x, P1});
                const double near = firstLonger ? dB : dA;
                const Point& ea = firstLonger ? P2 : P1;
                const Point& eb = firstLonger ? P3 : P0;
                if (Point::Distance(x, ea, true) <= near && Point::Distance(x, eb, true) <= near)
                    L = firstLonger ? std::vector<Point>{P1, P2, foot, P3, P1} : std::vector<Point>{P1, P2, P0, foot, P1};
                auto areaOf = [](const std::vector<Point>& list) {
                    Points pts;
                    for (const Point& p : list)
                        pts.push_back(p);
                    return cacPointsArea(pts, pts.size());
                };
                if (areaOf(L) > K) {
                    candidate = x;
                    useCrossing = true;
                }
            }
            if (!useCrossing && n > 5) {
                // The step's far corner moves onto the next edge's line.
                int iy = -1;
                Point y(1e60, 1e60);
                bool hasY = false;
                if (firstLonger) {
                    const int i4 = nextVertexIndex(line, closed, w.idx[3]);
                    if (i4 >= 0)
                        hasY = GeometryAlgorithm::cacPointOn2Line(P0, P1, P3, line->getPoint(i4), y,
                            GeometryAlgorithm::GeoALG_ZERO);
                    iy = w.idx[3];
                } else {
                    const int im1 = prevVertexIndex(line, closed, w.idx[0]);
                    if (im1 >= 0)
                        hasY = GeometryAlgorithm::cacPointOn2Line(P2, P3, P0, line->getPoint(im1), y,
                            GeometryAlgorithm::GeoALG_ZERO);
                    iy = w.idx[0];
                }
                if (hasY && Point::Distance(y, foot, false) <= L2) {
                    L[firstLonger ? 3 : 2] = y;
                    Points pts;
                    for (const Point& p : L)
                        pts.push_back(p);
                    if (cacPointsArea(pts, pts.size()) > s.limitAreaZ)
                        continue;
                    SimplifyPointInfo move;
                    move.index1 = w.idx[1];
                    move.index2 = w.idx[2];
                    move.index3 = iy;
                    move.newPoint = y;
                    move.editKind = 0x02;
                    if (firstLonger) {
                        updateLineString(line, move);
                    } else {
                        // The mirror: P0 moves and the middle vertices go.
                        SimplifyPointInfo mirror = move;
                        mirror.index3 = w.idx[0];
                        updateLineString(line, mirror);
                    }
                    changed = true;
                    continue;
                }
            }
            L[firstLonger ? 3 : 2] = candidate;
            Points pts;
            for (const Point& p : L)
                pts.push_back(p);
            if (cacPointsArea(pts, pts.size()) > s.limitAreaZ)
                continue;
            if (useCrossing) {
                if (vertexAngle(x, P0, P3) < s.limitAngleZ)
                    continue;
                const double e1 = Point::Distance(x, firstLonger ? P1 : P2, true);
                const double e0 = Point::Distance(x, firstLonger ? P0 : P3, true);
                const double longer = std::max(dA, dB);
                if (longer > e1 && longer > e0 && e1 > e0 && e1 > s.limitLengthZ)
                    continue;
            }
            replaceVertexRange(w.idx[0], w.idx[3], candidate, line);
            changed = true;
        }
        return changed && !sameCoords(line->getPoints(), before);
    });
}

} // namespace CartoKernel
} // namespace Vel
