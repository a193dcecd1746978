// Ear clipping and edge flips over a polygon of simple rings, with exact signs.

#include "triangulate/RingTriangulation.h"

#include "triangulate/RingPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

// Ear clipping takes time with the square of the ring's length; above this
// many points the engine is the quicker.
const std::size_t kMostPoints = 512;
// Every hole is tested against every other and bridged by a search over
// all edges; more holes go to the engine.
const std::size_t kMostRings = 9;

const std::int32_t NONE = -1;

// The box of a ring's edge, less its lowest x.
struct EdgeBox {
    double right;
    double bottom;
    double top;
};

// An edge by the lowest x of its box.
struct EdgeStart {
    double left;
    std::uint32_t edge;
};

// The lists of one run, kept from call to call.
struct Work {
    std::vector<std::uint32_t> points; // input index of every distinct ring point, counter-clockwise
    std::vector<double> x;             // their coordinates
    std::vector<double> y;
    std::vector<EdgeStart> starts; // the ring's edges by their lowest x
    std::vector<EdgeBox> boxes;    // their boxes, in that order
    std::vector<std::int32_t> ringStart; // first place of every ring, and the end of the last
    std::vector<std::int32_t> following; // the next place along the place's own ring
    std::vector<std::int32_t> previous; // along the ring to clip, holes bridged in
    std::vector<std::int32_t> next;
    std::vector<char> bridged;               // per place: a bridge ends there
    std::vector<std::int32_t> bridgeEdges;   // per bridge: the places both its ways start at
    std::vector<std::int32_t> bridgeSides;   // the triangle sides on them
    std::vector<std::pair<double, std::int32_t> > candidates;
    // Per place: 1 for a convex corner; a word, not a char, so that its
    // stores do not make the compiler reload every list from the object.
    std::vector<std::int32_t> convex;
    // The points not convex, packed: their places and coordinates, and the
    // slot of every place in them (set and read for those points only).
    std::vector<std::int32_t> reflex;
    std::vector<double> reflexX;
    std::vector<double> reflexY;
    std::vector<std::int32_t> reflexSlot;
    std::vector<std::int32_t> edgeSide;
    std::vector<std::int32_t> corners; // three ring places a triangle
    std::vector<std::int32_t> twins;   // per triangle side: the side across it, NONE on the ring
    std::vector<std::int32_t> stack;
};

// Lists read by place alone only grow: the places beyond this run's are
// left as they were, not written anew at every run that has more places
// than the one before. (The run's own places are all written before they
// are read.)
template <class T>
void growTo(std::vector<T>& list, std::size_t size)
{
    if (list.size() < size)
        list.resize(size);
}

// The lists of the calling thread. Reached once a run: a thread-local
// object of a shared library is looked up through a call, which inlined code
// would repeat at every use.
__attribute__((noinline)) Work& threadWork()
{
    thread_local Work work;
    return work;
}

class RingRun {
public:
    explicit RingRun(Work& work) : w(work) {}

    bool collect(const double* xy, const std::size_t* ringEnds, std::size_t ringCount);
    bool simple();
    bool orient();
    bool nested(const double* holePoints) const;
    bool bridge();
    bool clip();
    bool flip();
    void list(std::vector<std::uint32_t>& triangles) const;

private:
    int turn(std::int32_t a, std::int32_t b, std::int32_t c) const
    {
        return RingPredicates::orientation(w.x[a], w.y[a], w.x[b], w.y[b], w.x[c], w.y[c], turnBound);
    }
    bool edgesMeet(std::uint32_t e, std::uint32_t f) const
    {
        return segmentsMeet(static_cast<std::int32_t>(e), w.following[e], static_cast<std::int32_t>(f),
                            w.following[f]);
    }
    bool segmentsMeet(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const;
    int ringSide(double px, double py, std::int32_t ring) const;
    bool inWedge(std::int32_t v, std::int32_t before, std::int32_t after, std::int32_t t) const;
    bool bridgeHole(std::int32_t ring);
    std::int32_t copyPlace(std::int32_t v);
    // Inlined (these two): a few loads and stores, made at every cut.
    inline void attach(std::int32_t side, std::int32_t onEdge) __attribute__((always_inline));
    inline void unlistReflex(std::int32_t v) __attribute__((always_inline));
    bool isEar(std::int32_t v) const;
    // The side of the triangle on the ring, counter-clockwise from a corner.
    std::int32_t side(std::int32_t t, int i) const { return 3 * t + i; }
    void setCorners(std::int32_t t, std::int32_t a, std::int32_t b, std::int32_t c)
    {
        w.corners[3 * t] = a;
        w.corners[3 * t + 1] = b;
        w.corners[3 * t + 2] = c;
    }
    void link(std::int32_t a, std::int32_t b)
    {
        w.twins[a] = b;
        if (b != NONE)
            w.twins[b] = a;
    }

    Work& w;
    std::int32_t n = 0;      // distinct ring points
    std::int32_t rings = 0;
    std::int32_t places = 0; // ring points and the copies the bridges add
    std::size_t inner = 0;   // inner edges clipping put on the flips' stack
    // Bounds the signs of ring points are decided beyond at once (see
    // RingPredicates::orientationSpanBound).
    double turnBound = std::numeric_limits<double>::infinity();
    double circleBound = std::numeric_limits<double>::infinity();
};

bool RingRun::collect(const double* xy, const std::size_t* ringEnds, std::size_t ringCount)
{
    w.ringStart.clear();
    // Fewer than three points make no ring.
    if (ringCount == 0 || ringCount > kMostRings || ringEnds[ringCount - 1] > kMostPoints ||
        ringEnds[ringCount - 1] < 3)
        return false;
    // Room for every input point; the distinct ones are written from the
    // first place on.
    const std::size_t most = ringEnds[ringCount - 1];
    growTo(w.points, most);
    growTo(w.x, most);
    growTo(w.y, most);
    growTo(w.following, most);
    std::uint32_t* const points = w.points.data();
    double* const x = w.x.data();
    double* const y = w.y.data();
    std::int32_t* const following = w.following.data();
    // The box of the points: repeats lie on points kept.
    double left = xy[0], right = xy[0], bottom = xy[1], top = xy[1];
    std::int32_t m = 0; // points kept
    std::size_t i = 0;
    bool finite = true;
    for (std::size_t r = 0; r < ringCount && finite; ++r) {
        const std::int32_t first = m;
        w.ringStart.push_back(first);
        for (; i < ringEnds[r]; ++i) {
            const double px = xy[2 * i];
            const double py = xy[2 * i + 1];
            if (!std::isfinite(px) || !std::isfinite(py)) {
                finite = false;
                break;
            }
            if (m > first && px == x[m - 1] && py == y[m - 1])
                continue;
            left = std::min(left, px);
            right = std::max(right, px);
            bottom = std::min(bottom, py);
            top = std::max(top, py);
            points[m] = static_cast<std::uint32_t>(i);
            x[m] = px;
            y[m] = py;
            ++m;
        }
        while (m > first + 1 && x[m - 1] == x[first] && y[m - 1] == y[first])
            --m;
        if (m - first < 3) {
            finite = false;
            break;
        }
        for (std::int32_t k = first; k < m; ++k)
            following[k] = k + 1 == m ? first : k + 1;
    }
    if (!finite)
        return false;
    n = m;
    rings = static_cast<std::int32_t>(ringCount);
    w.ringStart.push_back(n);
    const double span = std::max(right - left, top - bottom);
    turnBound = RingPredicates::orientationSpanBound(span);
    circleBound = RingPredicates::inCircleSpanBound(span);
    return true;
}

// Segments a to b and c to d, which share no end place, share a point.
bool RingRun::segmentsMeet(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const
{
    const int o1 = turn(a, b, c);
    const int o2 = turn(a, b, d);
    if (o1 * o2 > 0)
        return false;
    const int o3 = turn(c, d, a);
    const int o4 = turn(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    // A point on the other edge's line meets it when it lies within the
    // edge's box (exact: the point is on the line).
    const auto within = [&](std::int32_t p, std::int32_t s, std::int32_t t) {
        return std::min(w.x[s], w.x[t]) <= w.x[p] && w.x[p] <= std::max(w.x[s], w.x[t]) &&
               std::min(w.y[s], w.y[t]) <= w.y[p] && w.y[p] <= std::max(w.y[s], w.y[t]);
    };
    return (o1 == 0 && within(c, a, b)) || (o2 == 0 && within(d, a, b)) || (o3 == 0 && within(a, c, d)) ||
           (o4 == 0 && within(b, c, d));
}

// No two edges that do not follow one another meet: the edges are swept by
// their lowest x, and only edges whose boxes overlap are tested. (Edges that
// follow one another meet beyond their common point only when they turn
// back along one line, which clipping finds.)
bool RingRun::simple()
{
    std::vector<EdgeStart>& starts = w.starts;
    std::vector<EdgeBox>& boxes = w.boxes;
    const std::size_t count = static_cast<std::size_t>(n);
    // One more start, beyond every box, ends the sweep's inner loop.
    growTo(starts, count + 1);
    growTo(boxes, count);
    const double* x = w.x.data();
    const double* y = w.y.data();
    const std::int32_t* following = w.following.data();
    for (std::int32_t k = 0; k < n; ++k)
        starts[k] = EdgeStart{std::min(x[k], x[following[k]]), static_cast<std::uint32_t>(k)};
    std::sort(starts.begin(), starts.begin() + n,
              [](const EdgeStart& a, const EdgeStart& b) { return a.left < b.left; });
    starts[count] = EdgeStart{std::numeric_limits<double>::infinity(), 0};
    // The rest of every box in the order of the sweep, so that the pairs
    // are read from one list, one after the other.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t k = starts[i].edge;
        const std::int32_t k1 = following[k];
        boxes[i] = EdgeBox{std::max(x[k], x[k1]), std::min(y[k], y[k1]), std::max(y[k], y[k1])};
    }
    const EdgeStart* start = starts.data();
    const EdgeBox* box = boxes.data();
    for (std::size_t i = 0; i < count; ++i) {
        const EdgeBox be = box[i];
        for (std::size_t j = i + 1; start[j].left <= be.right; ++j) {
            // Most boxes that overlap are of edges that follow one another.
            if (box[j].top < be.bottom || box[j].bottom > be.top)
                continue;
            const std::uint32_t e = start[i].edge;
            const std::uint32_t f = start[j].edge;
            if (following[e] != static_cast<std::int32_t>(f) && following[f] != static_cast<std::int32_t>(e) &&
                edgesMeet(e, f))
                return false;
        }
    }
    return true;
}

// Turns the outer ring counter-clockwise and the holes clockwise, so that
// the polygon lies left of every edge. A ring's lowest point (least x, then
// least y) is a convex corner of it.
bool RingRun::orient()
{
    for (std::int32_t r = 0; r < rings; ++r) {
        const std::int32_t first = w.ringStart[r];
        const std::int32_t end = w.ringStart[r + 1];
        std::int32_t m = first;
        for (std::int32_t k = first + 1; k < end; ++k) {
            if (w.x[k] < w.x[m] || (w.x[k] == w.x[m] && w.y[k] < w.y[m]))
                m = k;
        }
        const int o = turn(m == first ? end - 1 : m - 1, m, w.following[m]);
        if (o == 0)
            return false;
        if ((o < 0) == (r == 0)) {
            std::reverse(w.points.begin() + first, w.points.begin() + end);
            std::reverse(w.x.begin() + first, w.x.begin() + end);
            std::reverse(w.y.begin() + first, w.y.begin() + end);
        }
    }
    return true;
}

// +1 when the point lies inside the ring, -1 outside, 0 on it.
int RingRun::ringSide(double px, double py, std::int32_t ring) const
{
    bool inside = false;
    for (std::int32_t a = w.ringStart[ring]; a < w.ringStart[ring + 1]; ++a) {
        const std::int32_t b = w.following[a];
        const bool aAbove = w.y[a] > py;
        const bool bAbove = w.y[b] > py;
        const int o = RingPredicates::orientation(w.x[a], w.y[a], w.x[b], w.y[b], px, py);
        if (o == 0 && std::min(w.x[a], w.x[b]) <= px && px <= std::max(w.x[a], w.x[b]) &&
            std::min(w.y[a], w.y[b]) <= py && py <= std::max(w.y[a], w.y[b]))
            return 0;
        // An edge crossing the point's level to its right: upwards the
        // point is on its left.
        if (aAbove != bAbove && (bAbove ? o > 0 : o < 0))
            inside = !inside;
    }
    return inside ? 1 : -1;
}

// The rings, which do not meet, nest as a polygon's: every hole inside the
// outer ring and outside the other holes, and every hole point inside its
// hole, so that the engine empties exactly the holes.
bool RingRun::nested(const double* holePoints) const
{
    for (std::int32_t r = 1; r < rings; ++r) {
        const std::int32_t first = w.ringStart[r];
        if (ringSide(w.x[first], w.y[first], 0) <= 0)
            return false;
        for (std::int32_t q = 1; q < rings; ++q) {
            if (q != r && ringSide(w.x[first], w.y[first], q) >= 0)
                return false;
        }
        if (ringSide(holePoints[2 * (r - 1)], holePoints[2 * (r - 1) + 1], r) <= 0)
            return false;
    }
    return true;
}

// Whether the way from v to t leaves v into the polygon, strictly between
// the edges before and after it.
bool RingRun::inWedge(std::int32_t v, std::int32_t before, std::int32_t after, std::int32_t t) const
{
    const int intoBefore = turn(before, v, t);
    const int intoAfter = turn(v, after, t);
    if (turn(before, v, after) > 0)
        return intoBefore > 0 && intoAfter > 0;
    return intoBefore > 0 || intoAfter > 0;
}

// A new place at the point of place v.
std::int32_t RingRun::copyPlace(std::int32_t v)
{
    const std::size_t at = static_cast<std::size_t>(places);
    growTo(w.points, at + 1);
    growTo(w.x, at + 1);
    growTo(w.y, at + 1);
    growTo(w.previous, at + 1);
    growTo(w.next, at + 1);
    w.points[at] = w.points[v];
    w.x[at] = w.x[v];
    w.y[at] = w.y[v];
    w.previous[at] = NONE;
    w.next[at] = NONE;
    return places++;
}

// Joins the hole to the ring to clip by a bridge and its way back: from a
// place of the ring to the hole's rightmost point, round the hole, back to
// copies of both. The bridge is the nearest way that leaves both ends into
// the polygon and meets no edge on its way (nor an earlier bridge); only
// points that no bridge ends on yet are tried.
bool RingRun::bridgeHole(std::int32_t ring)
{
    const std::int32_t first = w.ringStart[ring];
    const std::int32_t end = w.ringStart[ring + 1];
    std::int32_t h = first;
    for (std::int32_t k = first + 1; k < end; ++k) {
        if (w.x[k] > w.x[h] || (w.x[k] == w.x[h] && w.y[k] > w.y[h]))
            h = k;
    }
    std::vector<std::pair<double, std::int32_t> >& candidates = w.candidates;
    candidates.clear();
    for (std::int32_t q = 0; q < places; ++q) {
        if (w.next[q] == NONE)
            continue;
        const double dx = w.x[q] - w.x[h];
        const double dy = w.y[q] - w.y[h];
        candidates.emplace_back(dx * dx + dy * dy, q);
    }
    std::sort(candidates.begin(), candidates.end());
    const std::int32_t hBefore = first == h ? end - 1 : h - 1;
    const std::int32_t hAfter = w.following[h];
    for (const auto& candidate : candidates) {
        const std::int32_t q = candidate.second;
        if (w.bridged[q] || !inWedge(q, w.previous[q], w.next[q], h) || !inWedge(h, hBefore, hAfter, q))
            continue;
        bool clear = true;
        for (std::int32_t a = 0; a < places && clear; ++a) {
            const std::int32_t b = w.next[a] == NONE ? w.following[a] : w.next[a];
            if (a == h || b == h || a == q || b == q)
                continue;
            clear = !segmentsMeet(h, q, a, b);
        }
        if (!clear)
            continue;
        // q, h, round the hole to h, then copies of h and q, and on.
        const std::int32_t after = w.next[q];
        const std::int32_t h2 = copyPlace(h);
        const std::int32_t q2 = copyPlace(q);
        w.bridged.resize(static_cast<std::size_t>(places), 0);
        w.bridged[q] = w.bridged[q2] = w.bridged[h] = w.bridged[h2] = 1;
        std::int32_t k = h;
        std::int32_t last = hBefore;
        for (;;) {
            const std::int32_t following = w.following[k];
            w.previous[following] = k;
            w.next[k] = following;
            if (k == last)
                break;
            k = following;
        }
        w.next[q] = h;
        w.previous[h] = q;
        w.next[last] = h2;
        w.previous[h2] = last;
        w.next[h2] = q2;
        w.previous[q2] = h2;
        w.next[q2] = after;
        w.previous[after] = q2;
        w.bridgeEdges.push_back(q);
        w.bridgeEdges.push_back(h2);
        return true;
    }
    return false;
}

// The ring to clip: the outer ring with every hole bridged in.
bool RingRun::bridge()
{
    places = n;
    w.bridgeEdges.clear();
    const std::int32_t end = w.ringStart[1];
    // The outer ring's places are all set below; only the holes' start
    // outside the ring to clip.
    growTo(w.previous, static_cast<std::size_t>(n));
    growTo(w.next, static_cast<std::size_t>(n));
    if (rings > 1) {
        std::fill(w.previous.begin() + end, w.previous.begin() + n, NONE);
        std::fill(w.next.begin() + end, w.next.begin() + n, NONE);
        w.bridged.assign(static_cast<std::size_t>(n), 0);
    }
    for (std::int32_t k = 0; k < end; ++k) {
        w.previous[k] = k == 0 ? end - 1 : k - 1;
        w.next[k] = k + 1 == end ? 0 : k + 1;
    }
    for (std::int32_t r = 1; r < rings; ++r) {
        if (!bridgeHole(r))
            return false;
    }
    return true;
}

// Corner v with its neighbours makes a convex triangle with no other point
// of the ring left inside it or on its sides. Only points that are not
// convex can be: of the points in the triangle, one farthest from the side
// opposite v sees v, and its two edges lead away from v, so its angle is at
// least straight.
bool RingRun::isEar(std::int32_t v) const
{
    if (!w.convex[v])
        return false;
    const std::int32_t a = w.previous[v];
    const std::int32_t c = w.next[v];
    const double ax = w.x[a], ay = w.y[a], vx = w.x[v], vy = w.y[v], cx = w.x[c], cy = w.y[c];
    const double left = std::min({ax, vx, cx});
    const double right = std::max({ax, vx, cx});
    const double bottom = std::min({ay, vy, cy});
    const double top = std::max({ay, vy, cy});
    const std::size_t count = w.reflex.size();
    const double* rx = w.reflexX.data();
    const double* ry = w.reflexY.data();
    for (std::size_t k = 0; k < count; ++k) {
        const double px = rx[k];
        const double py = ry[k];
        // Evaluated whole: most points lie outside the box.
        const bool boxed = (px >= left) & (px <= right) & (py >= bottom) & (py <= top);
        if (!boxed)
            continue;
        // The other copy of a bridge's end does not bar a corner standing
        // on the same point.
        if ((px == ax && py == ay) || (px == cx && py == cy))
            continue;
        if (RingPredicates::orientation(ax, ay, vx, vy, px, py, turnBound) >= 0 &&
            RingPredicates::orientation(vx, vy, cx, cy, px, py, turnBound) >= 0 &&
            RingPredicates::orientation(cx, cy, ax, ay, px, py, turnBound) >= 0)
            return false;
    }
    return true;
}

// Point v has turned convex: it leaves the packed list of the others.
void RingRun::unlistReflex(std::int32_t v)
{
    w.convex[v] = 1;
    const std::size_t slot = static_cast<std::size_t>(w.reflexSlot[v]);
    const std::size_t last = w.reflex.size() - 1;
    const std::int32_t moved = w.reflex[last];
    w.reflex[slot] = moved;
    w.reflexX[slot] = w.reflexX[last];
    w.reflexY[slot] = w.reflexY[last];
    w.reflexSlot[moved] = static_cast<std::int32_t>(slot);
    w.reflexSlot[v] = NONE;
    w.reflex.pop_back();
    w.reflexX.pop_back();
    w.reflexY.pop_back();
}

// The triangle side s lies on the edge of the ring to clip that onEdge
// names: the side on its other face, NONE for an input ring's edge, or a
// way of a bridge, whose two sides are paired once clipping is done. Every
// inner edge, paired, goes on the stack of edges the flips test first.
void RingRun::attach(std::int32_t s, std::int32_t onEdge)
{
    if (onEdge >= 0) {
        link(s, onEdge);
        w.stack[inner++] = s;
    } else if (onEdge == NONE) {
        w.twins[s] = NONE;
    } else {
        w.bridgeSides[static_cast<std::size_t>(-2 - onEdge)] = s;
    }
}

// Ear clipping: the triangles in w.corners, their sides paired in w.twins.
bool RingRun::clip()
{
    const std::size_t count = static_cast<std::size_t>(places);
    growTo(w.convex, count);
    growTo(w.edgeSide, count);
    growTo(w.reflexSlot, count);
    w.reflex.clear();
    w.reflexX.clear();
    w.reflexY.clear();
    // Every side is written once: the ring's and the bridges' as their
    // triangle is cut, the others as the triangle across them is.
    w.corners.resize(3 * (count - 2));
    w.twins.resize(3 * (count - 2));
    // The inner edges, one side each: three fewer than the places, and one
    // more for each bridge, whose two ways become one inner edge (with
    // eight holes more than the places).
    const std::size_t innerMost = count + w.bridgeEdges.size() / 2;
    if (w.stack.size() < innerMost + 4)
        w.stack.resize(innerMost + 4);
    inner = 0;
    w.bridgeSides.assign(w.bridgeEdges.size(), NONE);
    std::int32_t t = 0;
    for (std::int32_t k = 0; k < places; ++k) {
        w.edgeSide[k] = NONE;
        const std::int32_t a = w.previous[k];
        const std::int32_t c = w.next[k];
        const int turned = turn(a, k, c);
        // Straight on, the edges may turn back over one another.
        if (turned == 0 && ((w.x[a] != w.x[k]) ? (w.x[a] > w.x[k]) == (w.x[c] > w.x[k])
                                                : (w.y[a] > w.y[k]) == (w.y[c] > w.y[k])))
            return false;
        w.convex[k] = turned > 0;
        if (!w.convex[k]) {
            w.reflexSlot[k] = static_cast<std::int32_t>(w.reflex.size());
            w.reflex.push_back(k);
            w.reflexX.push_back(w.x[k]);
            w.reflexY.push_back(w.y[k]);
        }
    }
    for (std::size_t b = 0; b < w.bridgeEdges.size(); ++b)
        w.edgeSide[static_cast<std::size_t>(w.bridgeEdges[b])] = -2 - static_cast<std::int32_t>(b);
    // edgeSide[k]: the triangle side on the edge from k to its next point of
    // the ring left to clip (see attach).
    std::int32_t left = places;
    std::int32_t v = 0;
    std::int32_t tried = 0;
    while (left > 3) {
        if (!isEar(v)) {
            v = w.next[v];
            if (++tried > left)
                return false;
            continue;
        }
        const std::int32_t a = w.previous[v];
        const std::int32_t c = w.next[v];
        setCorners(t, a, v, c);
        attach(side(t, 0), w.edgeSide[v]); // v to c, across from a
        attach(side(t, 2), w.edgeSide[a]); // a to v, across from c
        w.edgeSide[a] = side(t, 1);      // the new edge from a to c
        ++t;
        w.next[a] = c;
        w.previous[c] = a;
        w.next[v] = NONE;
        --left;
        if (!w.convex[a] && turn(w.previous[a], a, c) > 0)
            unlistReflex(a);
        if (!w.convex[c] && turn(a, c, w.next[c]) > 0)
            unlistReflex(c);
        v = w.next[c];
        tried = 0;
    }
    const std::int32_t a = w.previous[v];
    const std::int32_t c = w.next[v];
    if (turn(a, v, c) <= 0)
        return false;
    setCorners(t, a, v, c);
    attach(side(t, 0), w.edgeSide[v]);
    attach(side(t, 1), w.edgeSide[c]);
    attach(side(t, 2), w.edgeSide[a]);
    // The two ways of a bridge are one inner edge.
    for (std::size_t b = 0; b + 1 < w.bridgeSides.size(); b += 2) {
        if (w.bridgeSides[b] < 0 || w.bridgeSides[b + 1] < 0)
            return false;
        link(w.bridgeSides[b], w.bridgeSides[b + 1]);
        w.stack[inner++] = w.bridgeSides[b];
    }
    return true;
}

// Lawson's flips to the constrained Delaunay triangulation: an inner edge
// whose far corner lies inside the circle of the triangle on this side is
// replaced by the other diagonal of the two triangles, until none is. False
// when some inner edge ends with its far corner exactly on that circle.
bool RingRun::flip()
{
    const std::int32_t sides = static_cast<std::int32_t>(w.twins.size());
    // The lists other than the stack do not grow here: read through their
    // first entries. The stack holds its sides in its first `pending`
    // entries, at first the inner edges clipping made, and grows by
    // doubling.
    std::int32_t* const twins = w.twins.data();
    std::int32_t* const corners = w.corners.data();
    const double* const x = w.x.data();
    const double* const y = w.y.data();
    std::vector<std::int32_t>& room = w.stack;
    std::int32_t* stack = room.data();
    std::size_t pending = inner;
    // A bound the flips of a triangulation of n points stay below.
    std::size_t flips = 0;
    const std::size_t mostFlips = static_cast<std::size_t>(places) * static_cast<std::size_t>(places);
    // The corner after each corner of a triangle, counter-clockwise.
    static const int kAfter[3] = {1, 2, 0};
    const auto link = [twins](std::int32_t a, std::int32_t b) {
        twins[a] = b;
        if (b != NONE)
            twins[b] = a;
    };
    // Side s, at corner i of triangle t, runs from v0 to v1, v2 the corner
    // opposite; far is the corner of the triangle across it opposite s.
    const double bound = circleBound;
    const auto farInCircle = [x, y, corners, bound](std::int32_t s, std::int32_t across) {
        const std::int32_t t = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) / 3);
        const int i1 = kAfter[s - 3 * t];
        const std::int32_t v0 = corners[s];
        const std::int32_t v1 = corners[3 * t + i1];
        const std::int32_t v2 = corners[3 * t + kAfter[i1]];
        const std::int32_t far = corners[across];
        return RingPredicates::inCircle(x[v0], y[v0], x[v1], y[v1], x[v2], y[v2], x[far], y[far], bound);
    };
    bool cocircular = false;
    while (pending != 0) {
        const std::int32_t s = stack[--pending];
        const std::int32_t across = twins[s];
        if (across == NONE)
            continue;
        // t with s at corner i (v0 to v1, then v2), u across it with the
        // side at corner j, its far corner opposite.
        const std::int32_t t = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) / 3);
        const std::int32_t u = static_cast<std::int32_t>(static_cast<std::uint32_t>(across) / 3);
        const int i1 = kAfter[s - 3 * t];
        const int i2 = kAfter[i1];
        const int j1 = kAfter[across - 3 * u];
        const int j2 = kAfter[j1];
        const std::int32_t v0 = corners[s];
        const std::int32_t v1 = corners[3 * t + i1];
        const std::int32_t v2 = corners[3 * t + i2];
        const std::int32_t far = corners[across];
        const int inside =
            RingPredicates::inCircle(x[v0], y[v0], x[v1], y[v1], x[v2], y[v2], x[far], y[far], bound);
        if (inside <= 0) {
            cocircular |= inside == 0;
            continue;
        }
        if (++flips > mostFlips)
            return false;
        if (turn(v0, v1, far) <= 0 || turn(v0, far, v2) <= 0)
            return false;
        // The outer sides: of t across v2 to v0 and v0 to v1, of u across
        // v1 to far and far to v2.
        const std::int32_t a1 = twins[3 * t + i1];
        const std::int32_t a2 = twins[3 * t + i2];
        const std::int32_t b1 = twins[3 * u + j1];
        const std::int32_t b2 = twins[3 * u + j2];
        // t becomes (v0, v1, far), u becomes (v0, far, v2).
        corners[3 * t] = v0;
        corners[3 * t + 1] = v1;
        corners[3 * t + 2] = far;
        corners[3 * u] = v0;
        corners[3 * u + 1] = far;
        corners[3 * u + 2] = v2;
        link(side(t, 0), b1);
        link(side(t, 1), side(u, 2));
        link(side(t, 2), a2);
        link(side(u, 0), b2);
        link(side(u, 1), a1);
        if (pending + 4 > room.size()) {
            room.resize(2 * room.size());
            stack = room.data();
        }
        stack[pending] = side(t, 0);
        stack[pending + 1] = side(t, 2);
        stack[pending + 2] = side(u, 0);
        stack[pending + 3] = side(u, 1);
        pending += 4;
    }
    // Every edge left was last tested as it stands (the flips test the
    // four edges round them again): when no test found four corners on one
    // circle, none are.
    if (!cocircular)
        return true;
    for (std::int32_t s = 0; s < sides; ++s) {
        if (twins[s] > s && farInCircle(s, twins[s]) >= 0)
            return false;
    }
    return true;
}

void RingRun::list(std::vector<std::uint32_t>& triangles) const
{
    triangles.resize(w.corners.size());
    for (std::size_t k = 0; k < w.corners.size(); ++k)
        triangles[k] = w.points[static_cast<std::size_t>(w.corners[k])];
}

} // namespace

bool triangulateSimpleRings(const double* xy, const std::size_t* ringEnds, std::size_t ringCount,
                            const double* holePoints, std::vector<std::uint32_t>& triangles)
{
    triangles.clear();
    RingRun run(threadWork());
    if (!run.collect(xy, ringEnds, ringCount) || !run.simple() || !run.orient() || !run.nested(holePoints) ||
        !run.bridge() || !run.clip() || !run.flip())
        return false;
    run.list(triangles);
    return true;
}

} // namespace Algorithm
} // namespace Vel
