#include "TracedOverlay.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix2T.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr int kUnsure = 2;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kNoRing = std::numeric_limits<std::size_t>::max();

// Whether a - b is exact as d.
bool exactDifference(double a, double b, double d)
{
    const double bVirtual = a - d;
    const double aVirtual = d + bVirtual;
    return (bVirtual - b) + (a - aVirtual) == 0.0;
}

// The sign of the determinant of the offsets u = b - a, v = c - a when the
// rounded one is too small to tell: exact when the offsets are.
[[gnu::noinline]] int closeTurn(double ax, double ay, double bx, double by, double cx, double cy, double ux,
                                double uy, double vx, double vy)
{
    if (!exactDifference(bx, ax, ux) || !exactDifference(by, ay, uy) || !exactDifference(cx, ax, vx) ||
        !exactDifference(cy, ay, vy))
        return kUnsure;
    return static_cast<int>(Mathematics::Matrix2T<double>(ux, uy, vx, vy).signOfDeterminant());
}

// The turn of a, b, c: +1 counter-clockwise, -1 clockwise, 0 in a line,
// exact. The rounded determinant decides beyond its error bound (from the
// rounded offsets); below it the determinant of the offsets is signed
// exactly when the offsets themselves are exact (nearby points of like
// magnitude), and kUnsure is given otherwise.
template <class P>
inline int turnOf(const P& a, const P& b, const P& c)
{
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double vx = c.x - a.x;
    const double vy = c.y - a.y;
    const double l = ux * vy;
    const double r = uy * vx;
    const double det = l - r;
    const double bound = 3.3306690738754716e-16 * (std::fabs(l) + std::fabs(r));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    // A point on another (shared corners): no turn.
    if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0))
        return 0;
    return closeTurn(a.x, a.y, b.x, b.y, c.x, c.y, ux, uy, vx, vy);
}

// The box of count points into the min and max fields of out.
template <class B>
void boxOf(const TracedOverlay::Xy* points, std::size_t count, B& out)
{
    out.minX = out.maxX = points[0].x;
    out.minY = out.maxY = points[0].y;
    for (std::size_t k = 1; k < count; ++k) {
        out.minX = std::min(out.minX, points[k].x);
        out.maxX = std::max(out.maxX, points[k].x);
        out.minY = std::min(out.minY, points[k].y);
        out.maxY = std::max(out.maxY, points[k].y);
    }
}

template <class P>
bool same(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether p lies in the closed box of a and b (on the segment when the
// three are collinear).
template <class P>
bool within(const P& p, const P& a, const P& b)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether d - p and r - p point the same way, the three being collinear.
template <class P>
bool sameWay(const P& p, const P& r, const P& d)
{
    auto sign = [](double v, double o) { return v > o ? 1 : (v < o ? -1 : 0); };
    return sign(r.x, p.x) == sign(d.x, p.x) && sign(r.y, p.y) == sign(d.y, p.y);
}

// The turn at the lowest-leftmost point of a simple closed ring given
// without its closing point: +1 counter-clockwise, -1 clockwise, otherwise
// undecided.
template <class P>
int ringTurn(const P* points, std::size_t count)
{
    std::size_t low = 0;
    for (std::size_t k = 1; k < count; ++k)
        if (points[k].x < points[low].x || (points[k].x == points[low].x && points[k].y < points[low].y))
            low = k;
    const int turn = turnOf(points[(low + count - 1) % count], points[low], points[(low + 1) % count]);
    return turn == 1 || turn == -1 ? turn : 0;
}

// Counts the crossings of the closed ring of `count` points, point k at
// pointAt(k), with the ray from p in +x; 0 when p lies on the ring, kUnsure
// when a test cannot be decided, 1 otherwise.
template <class PointAt, class P>
int countCrossings(std::size_t count, PointAt pointAt, const P& p, int& crossings)
{
    for (std::size_t k = 0; k < count; ++k) {
        const P& a = pointAt(k);
        const P& b = pointAt((k + 1) % count);
        const bool straddles = (a.y > p.y) != (b.y > p.y);
        if (!straddles && !within(p, a, b))
            continue;
        const int turn = turnOf(a, b, p);
        if (turn == kUnsure)
            return kUnsure;
        if (turn == 0 && within(p, a, b))
            return 0;
        // Upwards, the edge passes right of p when p lies left of it.
        if (straddles && (b.y > a.y) == (turn > 0))
            ++crossings;
    }
    return 1;
}

} // namespace

// The rings of a set, without repeated points and without the closing
// one, each with its orientation: false for a ring of fewer than three
// points or without a decided turn.
bool TracedOverlay::addRings(const Shape& shape, int source)
{
    for (const Shape::Ring& input : shape.rings) {
        Ring ring;
        ring.first = m_ringPoints.size();
        for (std::size_t k = input.first; k < input.first + input.count; ++k) {
            const Xy& p = shape.points[k];
            if (m_ringPoints.size() == ring.first || !same(m_ringPoints.back(), p))
                m_ringPoints.push_back(p);
        }
        while (m_ringPoints.size() > ring.first + 1 && same(m_ringPoints.back(), m_ringPoints[ring.first]))
            m_ringPoints.pop_back();
        ring.count = m_ringPoints.size() - ring.first;
        if (ring.count < 3)
            return false;
        const Xy* points = m_ringPoints.data() + ring.first;
        const int turn = ringTurn(points, ring.count);
        if (turn == 0)
            return false;
        ring.source = source;
        ring.interiorLeft = (turn > 0) != input.hole;
        boxOf(points, ring.count, ring);
        m_rings.push_back(ring);
    }
    return true;
}

void TracedOverlay::markOn(std::size_t ring, std::size_t segment, const Xy& p, bool crossing)
{
    const Ring& r = m_rings[ring];
    const std::size_t start = r.first + segment;
    const std::size_t end = r.first + (segment + 1) % r.count;
    if (same(p, m_ringPoints[start]))
        m_splitsAtVertex[start] = true;
    else if (same(p, m_ringPoints[end]))
        m_splitsAtVertex[end] = true;
    else
        m_splits.push_back(SplitPoint{ring, segment, p, crossing});
}

// Segment i of ring r against segment j of ring s, whose boxes meet: every
// end of one lying on the other splits both there, and so does a crossing
// between their ends (at GEOS's point); an undecided test fails.
bool TracedOverlay::meet(std::size_t r, std::size_t i, std::size_t s, std::size_t j)
{
    const Ring& ringR = m_rings[r];
    const Ring& ringS = m_rings[s];
    const std::size_t i0 = ringR.first + i;
    const std::size_t i1 = ringR.first + (i + 1) % ringR.count;
    const std::size_t j0 = ringS.first + j;
    const std::size_t j1 = ringS.first + (j + 1) % ringS.count;
    const Xy& p0 = m_ringPoints[i0];
    const Xy& p1 = m_ringPoints[i1];
    const Xy& q0 = m_ringPoints[j0];
    const Xy& q1 = m_ringPoints[j1];
    const int o1 = turnOf(p0, p1, q0);
    const int o2 = turnOf(p0, p1, q1);
    const int o3 = turnOf(q0, q1, p0);
    const int o4 = turnOf(q0, q1, p1);
    if (o1 == kUnsure || o2 == kUnsure || o3 == kUnsure || o4 == kUnsure)
        return false;
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        // A crossing between the ends: both split at the point GEOS's
        // noding takes, which the noded outlines are checked against.
        Point at;
        if (!GeosBridge::GeometryAlgo::segmentIntersection(Point(p0.x, p0.y), Point(p1.x, p1.y), Point(q0.x, q0.y),
                                                           Point(q1.x, q1.y), at))
            return false;
        const Xy x{at.getX(), at.getY()};
        m_crossed = true;
        markOn(r, i, x, true);
        markOn(s, j, x, true);
        return true;
    }
    // An end on the other segment (turn 0, within its box) splits it there
    // and its own ring at that end.
    auto endOn = [this](int turn, std::size_t end, const Xy& a, const Xy& b, std::size_t ring, std::size_t segment) {
        const Xy point = m_ringPoints[end];
        if (turn == 0 && within(point, a, b)) {
            markOn(ring, segment, point, false);
            m_splitsAtVertex[end] = 1;
        }
    };
    endOn(o1, j0, p0, p1, r, i);
    endOn(o2, j1, p0, p1, r, i);
    endOn(o3, i0, q0, q1, s, j);
    endOn(o4, i1, q0, q1, s, j);
    return true;
}

bool TracedOverlay::findMeetings()
{
    m_splitsAtVertex.assign(m_ringPoints.size(), 0);
    m_segmentBoxes.resize(m_ringPoints.size());
    for (const Ring& ring : m_rings) {
        m_splitsAtVertex[ring.first] = 1;
        for (std::size_t k = 0; k < ring.count; ++k) {
            const Xy& a = m_ringPoints[ring.first + k];
            const Xy& b = m_ringPoints[ring.first + (k + 1) % ring.count];
            m_segmentBoxes[ring.first + k] =
                Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
    }
    for (std::size_t r = 0; r < m_rings.size(); ++r)
        for (std::size_t s = r + 1; s < m_rings.size(); ++s) {
            const Ring& a = m_rings[r];
            const Ring& b = m_rings[s];
            if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY)
                continue;
            const Box* boxesA = m_segmentBoxes.data() + a.first;
            const Box* boxesB = m_segmentBoxes.data() + b.first;
            for (std::size_t i = 0; i < a.count; ++i) {
                const Box& p = boxesA[i];
                if (p.maxX < b.minX || b.maxX < p.minX || p.maxY < b.minY || b.maxY < p.minY)
                    continue;
                for (std::size_t j = 0; j < b.count; ++j) {
                    const Box& q = boxesB[j];
                    if (p.maxX < q.minX || q.maxX < p.minX || p.maxY < q.minY || q.maxY < p.minY)
                        continue;
                    if (!meet(r, i, s, j))
                        return false;
                }
            }
        }
    return true;
}

std::uint32_t TracedOverlay::idOf(const Xy& p)
{
    // Equal coordinates hash alike (0 and -0 too, being equal).
    const double x = p.x == 0 ? 0.0 : p.x;
    const double y = p.y == 0 ? 0.0 : p.y;
    std::uint64_t bx = 0;
    std::uint64_t by = 0;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    std::uint64_t h = (bx ^ (by * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
    const std::size_t mask = m_idSlots.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(h >> 40) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t id = m_idSlots[slot];
        if (id == kNone) {
            m_idSlots[slot] = static_cast<std::uint32_t>(m_points.size());
            break;
        }
        if (same(m_points[id], p))
            return id;
    }
    m_points.push_back(p);
    m_on[0].push_back(0);
    m_on[1].push_back(0);
    return static_cast<std::uint32_t>(m_points.size() - 1);
}

// Each ring with its split points, closed, as point ids, and where it is
// split. Split points go in the order GEOS's noding gives them along their
// segment: by the segment's main axis, then by the other, each the way the
// segment runs.
void TracedOverlay::nodeRings()
{
    std::sort(m_splits.begin(), m_splits.end(), [this](const SplitPoint& a, const SplitPoint& b) {
        if (a.ring != b.ring)
            return a.ring < b.ring;
        if (a.segment != b.segment)
            return a.segment < b.segment;
        const Ring& ring = m_rings[a.ring];
        const Xy& p0 = m_ringPoints[ring.first + a.segment];
        const Xy& p1 = m_ringPoints[ring.first + (a.segment + 1) % ring.count];
        const double dx = p1.x - p0.x;
        const double dy = p1.y - p0.y;
        const double xWay = dx >= 0 ? 1.0 : -1.0;
        const double yWay = dy >= 0 ? 1.0 : -1.0;
        const double ax = xWay * a.at.x, bx = xWay * b.at.x, ay = yWay * a.at.y, by = yWay * b.at.y;
        if (std::fabs(dx) >= std::fabs(dy))
            return ax != bx ? ax < bx : ay < by;
        return ay != by ? ay < by : ax < bx;
    });
    m_noded.clear();
    m_nodedSplits.clear();
    m_nodedCrossings.clear();
    // At least four slots per point there can be.
    std::size_t slots = 64;
    while (slots < 4 * (m_ringPoints.size() + m_splits.size()))
        slots *= 2;
    m_idSlots.assign(slots, kNone);
    std::size_t split = 0;
    for (std::size_t r = 0; r < m_rings.size(); ++r) {
        Ring& ring = m_rings[r];
        ring.nodedFirst = m_noded.size();
        for (std::size_t k = 0; k <= ring.count; ++k) {
            const std::size_t at = ring.first + k % ring.count;
            m_noded.push_back(idOf(m_ringPoints[at]));
            m_nodedSplits.push_back(k == ring.count || m_splitsAtVertex[at] ? 1 : 0);
            m_nodedCrossings.push_back(0);
            if (k == ring.count)
                break;
            for (; split < m_splits.size() && m_splits[split].ring == r && m_splits[split].segment == k; ++split) {
                const std::uint32_t id = idOf(m_splits[split].at);
                const char crossing = m_splits[split].crossing ? 1 : 0;
                if (m_noded.back() == id) {
                    m_nodedCrossings.back() |= crossing;
                    continue;
                }
                m_noded.push_back(id);
                m_nodedSplits.push_back(1);
                m_nodedCrossings.push_back(crossing);
            }
        }
        ring.nodedCount = m_noded.size() - ring.nodedFirst;
        std::vector<char>& on = m_on[ring.source];
        for (std::size_t k = ring.nodedFirst; k < m_noded.size(); ++k)
            on[m_noded[k]] = 1;
    }
}

// After splitting at crossings (points GEOS rounds), the split outlines
// must meet only at split points, or GEOS's noding check would fail and
// its overlay take another way. Segments without a rounded end lie on the
// given ones, whose meetings are all split points: only pairs with a
// segment ending at a crossing are looked at.
bool TracedOverlay::nodedOutlinesMeetAtSplits() const
{
    // The segments, those ending at a crossing first.
    std::vector<Segment>& segments = m_segments;
    segments.clear();
    auto rounded = [this](std::size_t at) { return m_nodedCrossings[at] || m_nodedCrossings[at + 1]; };
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t r = 0; r < m_rings.size(); ++r)
            for (std::size_t k = 0; k + 1 < m_rings[r].nodedCount; ++k)
                if (rounded(m_rings[r].nodedFirst + k) == (pass == 0)) {
                    // Written in place, field by field.
                    Segment& segment = segments.emplace_back();
                    segment.ring = r;
                    segment.at = m_rings[r].nodedFirst + k;
                    const Xy& p0 = m_points[m_noded[segment.at]];
                    const Xy& p1 = m_points[m_noded[segment.at + 1]];
                    segment.minX = std::min(p0.x, p1.x);
                    segment.minY = std::min(p0.y, p1.y);
                    segment.maxX = std::max(p0.x, p1.x);
                    segment.maxY = std::max(p0.y, p1.y);
                }
    // Whether the point at noded position pa, an end of segment a, may touch
    // segment b at its end pb.
    auto endsMayTouch = [this](const Segment& a, std::size_t pa, const Segment& b, std::size_t pb) {
        if (m_noded[pa] != m_noded[pb])
            return false;
        if (m_nodedSplits[pa] && m_nodedSplits[pb])
            return true;
        if (a.ring != b.ring)
            return false;
        const Ring& ring = m_rings[a.ring];
        const std::size_t last = ring.nodedFirst + ring.nodedCount - 1;
        // Neighbouring segments share their middle point; the first and
        // last share the ring's first point (a split point).
        return pa == pb || (pa == ring.nodedFirst && pb == last) || (pb == ring.nodedFirst && pa == last);
    };
    for (std::size_t i = 0; i < segments.size() && rounded(segments[i].at); ++i) {
        const Segment& a = segments[i];
        const Xy& a0 = m_points[m_noded[a.at]];
        const Xy& a1 = m_points[m_noded[a.at + 1]];
        for (std::size_t j = i + 1; j < segments.size(); ++j) {
            const Segment& b = segments[j];
            if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY)
                continue;
            const Xy& b0 = m_points[m_noded[b.at]];
            const Xy& b1 = m_points[m_noded[b.at + 1]];
            const int o1 = turnOf(a0, a1, b0);
            const int o2 = turnOf(a0, a1, b1);
            const int o3 = turnOf(b0, b1, a0);
            const int o4 = turnOf(b0, b1, a1);
            if (o1 == kUnsure || o2 == kUnsure || o3 == kUnsure || o4 == kUnsure)
                return false;
            if (o1 * o2 < 0 && o3 * o4 < 0)
                return false;
            // Each end of one on the other must be an end of both.
            const std::size_t aEnds[2] = {a.at, a.at + 1};
            const std::size_t bEnds[2] = {b.at, b.at + 1};
            const int onA[2] = {o1, o2};
            const int onB[2] = {o3, o4};
            for (int e = 0; e < 2; ++e) {
                if (onA[e] == 0 && within(m_points[m_noded[bEnds[e]]], a0, a1) &&
                    !endsMayTouch(b, bEnds[e], a, aEnds[0]) && !endsMayTouch(b, bEnds[e], a, aEnds[1]))
                    return false;
                if (onB[e] == 0 && within(m_points[m_noded[aEnds[e]]], b0, b1) &&
                    !endsMayTouch(a, aEnds[e], b, bEnds[0]) && !endsMayTouch(a, aEnds[e], b, bEnds[1]))
                    return false;
            }
        }
    }
    return true;
}

// The noded rings cut at their split points into pieces, in ring order from
// each ring's first point; a piece equal to an earlier one (either way
// round) is that edge, which then carries both inputs' sides.
bool TracedOverlay::buildEdges()
{
    for (const Ring& ring : m_rings) {
        const int side = ring.interiorLeft ? 1 : -1;
        std::size_t pieceStart = ring.nodedFirst;
        for (std::size_t k = ring.nodedFirst + 1; k < ring.nodedFirst + ring.nodedCount; ++k) {
            if (!m_nodedSplits[k])
                continue;
            const std::size_t count = k - pieceStart + 1;
            const std::uint32_t* piece = m_noded.data() + pieceStart;
            pieceStart = k;
            bool merged = false;
            for (Edge& edge : m_edges) {
                if (edge.count != count)
                    continue;
                const std::uint32_t* stored = m_edgePoints.data() + edge.first;
                int way = 0;
                if (std::equal(piece, piece + count, stored))
                    way = 1;
                else if (std::equal(piece, piece + count, std::reverse_iterator<const std::uint32_t*>(stored + count)))
                    way = -1;
                if (way == 0)
                    continue;
                int& label = edge.side[ring.source];
                if (label != 0)
                    return false;
                label = side * way;
                merged = true;
                break;
            }
            if (merged)
                continue;
            Edge edge{m_edgePoints.size(), count, {0, 0}, {false, false}};
            edge.side[ring.source] = side;
            m_edges.push_back(edge);
            m_edgePoints.insert(m_edgePoints.end(), piece, piece + count);
        }
    }
    return true;
}

// Point k of the ring as split.
TracedOverlay::NodedPoint TracedOverlay::nodedPoint(const Ring& ring) const
{
    return NodedPoint{m_noded.data() + ring.nodedFirst, m_points.data()};
}

// 1 inside set `source`, -1 outside, 0 on its outline, kUnsure; by the
// rings as split (after a crossing they may bend by a rounding there).
int TracedOverlay::location(int source, const Xy& p) const
{
    int crossings = 0;
    for (const Ring& ring : m_rings) {
        if (ring.source != source)
            continue;
        if (!m_crossed && (p.x > ring.maxX || p.y < ring.minY || p.y > ring.maxY))
            continue;
        const int found = countCrossings(ring.nodedCount - 1, nodedPoint(ring), p, crossings);
        if (found != 1)
            return found;
    }
    return crossings % 2 == 1 ? 1 : -1;
}

// Whether the way from point `point` toward point `toward` enters set
// `source`, judged by the pieces of its outline at `point`: the first of them
// counter-clockwise from the way bounds the sector it runs in. 1 inside,
// -1 outside, kUnsure when a turn cannot be decided or the way runs along
// the outline.
int TracedOverlay::sideAt(int source, std::uint32_t point, std::uint32_t toward) const
{
    const Xy& p = m_points[point];
    const Xy& d = m_points[toward];
    // The half turn from the way (0: under half a turn, 1: from half a
    // turn on) of the direction to q.
    auto half = [&p, &d](const Xy& q, int turn) { return turn > 0 ? 0 : (turn < 0 || !sameWay(p, d, q) ? 1 : 2); };
    bool found = false;
    bool interiorCw = false;
    std::uint32_t best = kNone;
    int bestHalf = 0;
    auto consider = [&](std::uint32_t end, bool interiorCcw) -> bool {
        const Xy& q = m_points[end];
        const int turn = turnOf(p, d, q);
        if (turn == kUnsure)
            return false;
        const int h = half(q, turn);
        if (h == 2)
            return false;
        if (found) {
            if (h > bestHalf)
                return true;
            if (h == bestHalf) {
                const int order = turnOf(p, m_points[best], q);
                if (order == kUnsure || order == 0)
                    return false;
                if (order > 0)
                    return true;
            }
        }
        found = true;
        best = end;
        bestHalf = h;
        interiorCw = !interiorCcw;
        return true;
    };
    for (const Edge& edge : m_edges) {
        const int side = edge.side[source];
        if (side == 0)
            continue;
        const std::uint32_t* ids = m_edgePoints.data() + edge.first;
        if (ids[0] == point && !consider(ids[1], side > 0))
            return kUnsure;
        if (ids[edge.count - 1] == point && !consider(ids[edge.count - 2], side < 0))
            return kUnsure;
    }
    if (!found)
        return kUnsure;
    return interiorCw ? 1 : -1;
}

// Where each piece lies in the set whose outline it is not on: by a point
// of it off that outline; a piece with both ends on that outline (and no
// point between) by the way it leaves its first end.
bool TracedOverlay::locate()
{
    for (Edge& edge : m_edges) {
        const std::uint32_t* ids = m_edgePoints.data() + edge.first;
        for (int source = 0; source < 2; ++source) {
            if (edge.side[source] != 0)
                continue;
            const std::vector<char>& on = m_on[source];
            std::size_t k = 0;
            while (k < edge.count && on[ids[k]])
                ++k;
            int found = kUnsure;
            if (k < edge.count) {
                found = location(source, m_points[ids[k]]);
                if (found == 0)
                    return false;
            } else {
                found = sideAt(source, ids[0], ids[1]);
            }
            if (found == kUnsure)
                return false;
            edge.inside[source] = found > 0;
        }
    }
    return true;
}

// The result's outline as GEOS's polygon builder links it. At a point
// where several pieces of the outline meet, the pieces are taken
// counter-clockwise; each arriving piece first continues with the next
// leaving piece counter-clockwise (maximal rings, the first piece of each
// in input order starting it), and then, within its maximal ring, with the
// leaving piece before it clockwise (minimal rings). The minimal rings of a
// maximal ring are taken in its order; of them one shell takes the others
// as its holes, and without a shell they are placed later.
bool TracedOverlay::traceResult(Operation operation)
{
    for (std::size_t e = 0; e < m_edges.size(); ++e) {
        const Edge& edge = m_edges[e];
        bool leftIn[2];
        bool rightIn[2];
        for (int source = 0; source < 2; ++source) {
            leftIn[source] = edge.side[source] != 0 ? edge.side[source] > 0 : edge.inside[source];
            rightIn[source] = edge.side[source] != 0 ? edge.side[source] < 0 : edge.inside[source];
        }
        const bool left = operation == Union ? leftIn[0] || leftIn[1] : leftIn[0] && !leftIn[1];
        const bool right = operation == Union ? rightIn[0] || rightIn[1] : rightIn[0] && !rightIn[1];
        if (left == right)
            continue;
        const std::uint32_t* ids = m_edgePoints.data() + edge.first;
        const std::uint32_t first = ids[0];
        const std::uint32_t last = ids[edge.count - 1];
        m_halfEdges.push_back(right ? HalfEdge{e, true, first, last, ids[1], ids[edge.count - 2]}
                                    : HalfEdge{e, false, last, first, ids[edge.count - 2], ids[1]});
    }
    const std::size_t count = m_halfEdges.size();
    if (count == 0)
        return false;

    // The pieces at each point: where each leaves and where it arrives.
    m_nodeStart.assign(m_points.size() + 1, 0);
    for (const HalfEdge& half : m_halfEdges) {
        ++m_nodeStart[half.from + 1];
        ++m_nodeStart[half.to + 1];
    }
    for (std::size_t v = 0; v < m_points.size(); ++v)
        m_nodeStart[v + 1] += m_nodeStart[v];
    m_positions.resize(2 * count);
    m_fill.assign(m_nodeStart.begin(), m_nodeStart.end() - 1);
    for (std::uint32_t h = 0; h < count; ++h) {
        const HalfEdge& half = m_halfEdges[h];
        m_positions[m_fill[half.from]++] = Position{h, true, half.leavingToward};
        m_positions[m_fill[half.to]++] = Position{h, false, half.arrivingFrom};
    }
    bool decided = true;
    for (std::size_t v = 0; v < m_points.size() && decided; ++v) {
        const std::size_t begin = m_nodeStart[v];
        const std::size_t end = m_nodeStart[v + 1];
        if (end - begin <= 2) {
            if (end - begin == 1 || (end - begin == 2 && m_positions[begin].out == m_positions[begin + 1].out))
                return false;
            continue;
        }
        // Counter-clockwise from the positive x axis, by quadrant and turn.
        const Xy& at = m_points[v];
        auto quadrant = [&at](const Xy& p) {
            return p.x >= at.x ? (p.y >= at.y ? 0 : 3) : (p.y >= at.y ? 1 : 2);
        };
        auto before = [&](const Position& a, const Position& b) {
            const Xy& pa = m_points[a.toward];
            const Xy& pb = m_points[b.toward];
            const int qa = quadrant(pa);
            const int qb = quadrant(pb);
            if (qa != qb)
                return qa < qb;
            const int turn = turnOf(at, pa, pb);
            if (turn == 0 || turn == kUnsure)
                decided = false;
            return turn > 0;
        };
        std::sort(m_positions.begin() + static_cast<std::ptrdiff_t>(begin),
                  m_positions.begin() + static_cast<std::ptrdiff_t>(end), before);
        // Around a point the result and the rest alternate.
        for (std::size_t k = begin; k < end; ++k)
            if (m_positions[k].out == m_positions[begin + (k + 1 - begin) % (end - begin)].out)
                return false;
    }
    if (!decided)
        return false;
    // Where each piece leaves its point among the positions there.
    m_leavingAt.resize(count);
    for (std::size_t k = 0; k < m_positions.size(); ++k)
        if (m_positions[k].out)
            m_leavingAt[m_positions[k].half] = static_cast<std::uint32_t>(k);

    // Maximal rings: the first call at a point links them all, starting
    // after the leaving piece that called.
    m_nextMax.assign(count, kNone);
    m_linked.assign(m_points.size(), 0);
    for (std::uint32_t h = 0; h < count; ++h) {
        const std::uint32_t v = m_halfEdges[h].from;
        if (m_linked[v])
            continue;
        m_linked[v] = true;
        const std::size_t begin = m_nodeStart[v];
        const std::size_t n = m_nodeStart[v + 1] - begin;
        const std::size_t self = m_leavingAt[h] - begin;
        std::uint32_t arriving = kNone;
        for (std::size_t step = 1; step <= n; ++step) {
            const Position& position = m_positions[begin + (self + step) % n];
            if (arriving == kNone) {
                if (!position.out)
                    arriving = position.half;
            } else if (position.out) {
                m_nextMax[arriving] = position.half;
                arriving = kNone;
            }
        }
        if (arriving != kNone)
            return false;
    }
    m_maxRing.assign(count, kNone);
    m_maxStarts.clear();
    for (std::uint32_t h = 0; h < count; ++h) {
        if (m_maxRing[h] != kNone)
            continue;
        const std::uint32_t ring = static_cast<std::uint32_t>(m_maxStarts.size());
        m_maxStarts.push_back(h);
        std::uint32_t e = h;
        do {
            if (m_maxRing[e] != kNone || m_nextMax[e] == kNone)
                return false;
            m_maxRing[e] = ring;
            e = m_nextMax[e];
        } while (e != h);
    }

    // Minimal rings: at each point of a maximal ring, starting after its
    // first leaving piece there, each arriving piece of the ring goes on
    // with the leaving piece of the ring held from before.
    m_nextMin.assign(count, kNone);
    for (std::uint32_t ring = 0; ring < m_maxStarts.size(); ++ring) {
        std::uint32_t e = m_maxStarts[ring];
        do {
            const std::uint32_t v = m_halfEdges[e].from;
            const std::size_t begin = m_nodeStart[v];
            const std::size_t n = m_nodeStart[v + 1] - begin;
            const std::size_t self = m_leavingAt[e] - begin;
            std::uint32_t held = e;
            for (std::size_t step = 1; step < n; ++step) {
                const Position& position = m_positions[begin + (self + step) % n];
                if (m_maxRing[position.half] != ring)
                    continue;
                if (!position.out && m_nextMin[position.half] != kNone) {
                    held = kNone;
                    break;
                }
                if (held == kNone) {
                    if (position.out)
                        held = position.half;
                } else if (!position.out) {
                    m_nextMin[position.half] = held;
                    held = kNone;
                }
            }
            if (held != kNone)
                return false;
            e = m_nextMax[e];
        } while (e != m_maxStarts[ring]);
    }

    m_minRing.assign(count, kNone);
    for (std::uint32_t ring = 0; ring < m_maxStarts.size(); ++ring) {
        const std::size_t firstOfRing = m_outRings.size();
        std::uint32_t e = m_maxStarts[ring];
        do {
            if (m_minRing[e] == kNone && !traceMinimalRing(e))
                return false;
            e = m_nextMax[e];
        } while (e != m_maxStarts[ring]);
        std::size_t shell = kNoRing;
        for (std::size_t r = firstOfRing; r < m_outRings.size(); ++r) {
            if (m_outRings[r].hole)
                continue;
            if (shell != kNoRing)
                return false;
            shell = r;
        }
        if (shell != kNoRing)
            m_shellOrder.push_back(shell);
        for (std::size_t r = firstOfRing; r < m_outRings.size(); ++r) {
            if (!m_outRings[r].hole)
                continue;
            if (shell == kNoRing) {
                m_freeHoles.push_back(r);
            } else {
                m_outRings[r].shell = shell;
                m_holeOrder.push_back(r);
            }
        }
    }
    return !m_shellOrder.empty();
}

bool TracedOverlay::traceMinimalRing(std::uint32_t start)
{
    const std::uint32_t id = static_cast<std::uint32_t>(m_outRings.size());
    OutRing ring;
    ring.first = m_outPoints.size();
    std::uint32_t h = start;
    do {
        if (m_minRing[h] != kNone || m_nextMin[h] == kNone)
            return false;
        m_minRing[h] = id;
        const HalfEdge& half = m_halfEdges[h];
        const Edge& edge = m_edges[half.edge];
        const std::uint32_t* ids = m_edgePoints.data() + edge.first;
        // Every piece from its second point: the ring starts one point
        // along its first piece and is closed at the end.
        for (std::size_t k = 1; k < edge.count; ++k)
            m_outPoints.push_back(m_points[ids[half.forward ? k : edge.count - 1 - k]]);
        h = m_nextMin[h];
    } while (h != start);
    ring.count = m_outPoints.size() - ring.first;
    if (ring.count < 3)
        return false;
    const int turn = ringTurn(m_outPoints.data() + ring.first, ring.count);
    if (turn == 0)
        return false;
    ring.hole = turn > 0;
    m_outPoints.push_back(m_outPoints[ring.first]);
    ++ring.count;
    boxOf(m_outPoints.data() + ring.first, ring.count, ring);
    ring.shell = kNoRing;
    m_outRings.push_back(ring);
    return true;
}

// Each hole to the smallest shell around it: among the shells whose box
// holds the hole's (and is not the same box), those holding the hole's
// first point that is not one of their own corners, on their outline
// included; of two, the one whose box lies in the other's.
bool TracedOverlay::placeHoles()
{
    for (std::size_t holeIndex : m_freeHoles) {
        OutRing& hole = m_outRings[holeIndex];
        std::size_t best = kNoRing;
        for (std::size_t s : m_shellOrder) {
            const OutRing& shell = m_outRings[s];
            if (shell.minX == hole.minX && shell.maxX == hole.maxX && shell.minY == hole.minY &&
                shell.maxY == hole.maxY)
                continue;
            if (hole.minX < shell.minX || hole.maxX > shell.maxX || hole.minY < shell.minY || hole.maxY > shell.maxY)
                continue;
            const Xy* shellPoints = m_outPoints.data() + shell.first;
            const Xy* test = nullptr;
            for (std::size_t k = hole.first; k < hole.first + hole.count && test == nullptr; ++k) {
                bool corner = false;
                for (std::size_t m = 0; m < shell.count && !corner; ++m)
                    corner = same(shellPoints[m], m_outPoints[k]);
                if (!corner)
                    test = &m_outPoints[k];
            }
            if (test == nullptr)
                return false;
            int crossings = 0;
            const int location =
                countCrossings(shell.count - 1, [shellPoints](std::size_t k) -> const Xy& { return shellPoints[k]; },
                               *test, crossings);
            if (location == kUnsure)
                return false;
            if (location == 1 && crossings % 2 == 0)
                continue;
            if (best == kNoRing) {
                best = s;
                continue;
            }
            const OutRing& current = m_outRings[best];
            if (current.minX <= shell.minX && shell.maxX <= current.maxX && current.minY <= shell.minY &&
                shell.maxY <= current.maxY)
                best = s;
        }
        if (best == kNoRing)
            return false;
        hole.shell = best;
        m_holeOrder.push_back(holeIndex);
    }
    return true;
}

void TracedOverlay::write(Shape& out) const
{
    out.clear();
    auto copy = [this, &out](const OutRing& ring) {
        out.rings.push_back(Shape::Ring{out.points.size(), ring.count, ring.hole});
        out.points.insert(out.points.end(), m_outPoints.begin() + static_cast<std::ptrdiff_t>(ring.first),
                          m_outPoints.begin() + static_cast<std::ptrdiff_t>(ring.first + ring.count));
    };
    for (std::size_t s : m_shellOrder) {
        copy(m_outRings[s]);
        for (std::size_t hole : m_holeOrder)
            if (m_outRings[hole].shell == s)
                copy(m_outRings[hole]);
    }
}

bool TracedOverlay::overlay(const Shape& a, const Shape& b, Operation operation, Shape& out)
{
    m_ringPoints.clear();
    m_rings.clear();
    m_splits.clear();
    m_points.clear();
    m_on[0].clear();
    m_on[1].clear();
    m_edgePoints.clear();
    m_edges.clear();
    m_halfEdges.clear();
    m_outPoints.clear();
    m_outRings.clear();
    m_shellOrder.clear();
    m_freeHoles.clear();
    m_holeOrder.clear();
    m_crossed = false;
    if (a.rings.empty() || b.rings.empty() || !addRings(a, 0) || !addRings(b, 1) || !findMeetings())
        return false;
    nodeRings();
    if (m_crossed && !nodedOutlinesMeetAtSplits())
        return false;
    if (!buildEdges() || !locate() || !traceResult(operation) || !placeHoles())
        return false;
    write(out);
    return true;
}

bool TracedOverlay::uniteRange(const std::vector<Shape>& parts, const std::vector<std::size_t>& order,
                               std::size_t begin, std::size_t end, Shape& out)
{
    if (end - begin == 1) {
        out = parts[order[begin]];
        return true;
    }
    if (end - begin == 2)
        return overlay(parts[order[begin]], parts[order[begin + 1]], Union, out);
    const std::size_t middle = (begin + end) / 2;
    Shape first;
    Shape second;
    return uniteRange(parts, order, begin, middle, first) && uniteRange(parts, order, middle, end, second) &&
           overlay(first, second, Union, out);
}

bool TracedOverlay::unite(const std::vector<Shape>& parts, Shape& out)
{
    if (parts.empty() || parts.size() > 10)
        return false;
    struct Centre {
        double x;
        double y;
    };
    std::vector<Centre> centres;
    for (const Shape& part : parts) {
        if (part.points.empty())
            return false;
        Box box;
        boxOf(part.points.data(), part.points.size(), box);
        centres.push_back(Centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2});
    }
    std::vector<std::size_t> order(parts.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&centres](std::size_t a, std::size_t b) {
        return centres[a].y != centres[b].y ? centres[a].y < centres[b].y : centres[a].x < centres[b].x;
    });
    return uniteRange(parts, order, 0, order.size(), out);
}

bool TracedOverlay::Shape::assign(const Geometry& geometry)
{
    clear();
    auto takeRing = [this](const LinearRing* ring, bool hole) {
        if (ring == nullptr)
            return false;
        rings.push_back(Ring{points.size(), ring->getPointsCount(), hole});
        for (const Point& p : ring->getPoints())
            points.push_back(Xy{p.getX(), p.getY()});
        return true;
    };
    auto takePolygon = [&takeRing](const Polygon* polygon) {
        if (polygon == nullptr || !takeRing(polygon->getExteriorRing(), false))
            return false;
        for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
            if (!takeRing(polygon->getInteriorRing(k), true))
                return false;
        return true;
    };
    if (geometry.getGeometryType() == Geometries::GeometryType_Polygon)
        return takePolygon(static_cast<const Polygon*>(&geometry));
    if (geometry.getGeometryType() != Geometries::GeometryType_MultiPolygon)
        return false;
    const Geometries::MultiPolygon& members = static_cast<const Geometries::MultiPolygon&>(geometry);
    for (std::uint64_t k = 0; k < members.getCount(); ++k)
        if (!takePolygon(members.getPolygon(k)))
            return false;
    return !rings.empty();
}

void TracedOverlay::Shape::assignRing(const Geometries::GeoVectorT<Point>& ring)
{
    clear();
    for (const Point& p : ring)
        points.push_back(Xy{p.getX(), p.getY()});
    rings.push_back(Ring{0, points.size(), false});
}

void TracedOverlay::Shape::assignTriangle(const Xy& a, const Xy& b, const Xy& c)
{
    clear();
    points.insert(points.end(), {a, b, c, a});
    rings.push_back(Ring{0, 4, false});
}

Geometry* TracedOverlay::Shape::toGeometry() const
{
    auto ringOf = [this](const Ring& ring) {
        Geometries::GeoVectorT<Point> out;
        out.reserve(ring.count);
        for (std::size_t k = ring.first; k < ring.first + ring.count; ++k)
            out.push_back(Point(points[k].x, points[k].y));
        return GeometryFactory::createLinearRing(std::move(out));
    };
    Geometries::GeoVectorT<Polygon*> polygons;
    for (const Ring& ring : rings) {
        if (!ring.hole)
            polygons.push_back(GeometryFactory::createPolygon(ringOf(ring), true));
        else if (!polygons.empty())
            polygons.back()->addInteriorRing(ringOf(ring), true);
    }
    if (polygons.empty())
        return nullptr;
    if (polygons.size() == 1)
        return polygons.front();
    return GeometryFactory::createMultiPolygon(polygons, true);
}

} // namespace CartoKernel
} // namespace Vel
