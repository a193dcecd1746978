// Ear clipping and edge flips over one simple ring, with exact predicates.

#include "triangulate/RingTriangulation.h"

#include "triangulate/RingPredicates.h"

#include <algorithm>
#include <cmath>

namespace Vel {
namespace Algorithm {

namespace {

// Ear clipping takes time with the square of the ring's length; above this
// many points the engine is the quicker.
const std::size_t kMostPoints = 512;

const std::int32_t NONE = -1;

// The box of the ring's edge from point k to the next.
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
    std::vector<EdgeBox> boxes;
    std::vector<EdgeStart> starts; // the ring's edges by their lowest x
    std::vector<std::int32_t> previous;
    std::vector<std::int32_t> next;
    std::vector<char> convex;
    // The points not convex, packed: their places and coordinates, and the
    // slot of every place in them (NONE for a convex point).
    std::vector<std::int32_t> reflex;
    std::vector<double> reflexX;
    std::vector<double> reflexY;
    std::vector<std::int32_t> reflexSlot;
    std::vector<std::int32_t> edgeSide;
    std::vector<std::int32_t> corners; // three ring places a triangle
    std::vector<std::int32_t> twins;   // per triangle side: the side across it, NONE on the ring
    std::vector<std::int32_t> stack;
};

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

    bool collect(const double* xy, std::size_t count);
    bool simple();
    bool orient();
    bool clip();
    bool flip();
    void list(std::vector<std::uint32_t>& triangles) const;

private:
    int turn(std::int32_t a, std::int32_t b, std::int32_t c) const
    {
        return RingPredicates::orientation(w.x[a], w.y[a], w.x[b], w.y[b], w.x[c], w.y[c]);
    }
    bool edgesMeet(std::uint32_t e, std::uint32_t f) const;
    bool isEar(std::int32_t v) const;
    void unlistReflex(std::int32_t v);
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
    std::int32_t n = 0;
};

bool RingRun::collect(const double* xy, std::size_t count)
{
    w.points.clear();
    w.x.clear();
    w.y.clear();
    if (count > kMostPoints)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const double px = xy[2 * i];
        const double py = xy[2 * i + 1];
        if (!std::isfinite(px) || !std::isfinite(py))
            return false;
        if (!w.x.empty() && px == w.x.back() && py == w.y.back())
            continue;
        w.points.push_back(static_cast<std::uint32_t>(i));
        w.x.push_back(px);
        w.y.push_back(py);
    }
    while (w.x.size() > 1 && w.x.back() == w.x.front() && w.y.back() == w.y.front()) {
        w.points.pop_back();
        w.x.pop_back();
        w.y.pop_back();
    }
    n = static_cast<std::int32_t>(w.x.size());
    return n >= 3;
}

// Edges e and f (edge k runs from point k to the next), which do not follow
// one another, share a point.
bool RingRun::edgesMeet(std::uint32_t e, std::uint32_t f) const
{
    const std::int32_t a = static_cast<std::int32_t>(e);
    const std::int32_t b = a + 1 == n ? 0 : a + 1;
    const std::int32_t c = static_cast<std::int32_t>(f);
    const std::int32_t d = c + 1 == n ? 0 : c + 1;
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
    std::vector<EdgeBox>& boxes = w.boxes;
    std::vector<EdgeStart>& starts = w.starts;
    boxes.resize(static_cast<std::size_t>(n));
    starts.resize(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t k1 = k + 1 == n ? 0 : k + 1;
        boxes[k] = EdgeBox{std::max(w.x[k], w.x[k1]), std::min(w.y[k], w.y[k1]), std::max(w.y[k], w.y[k1])};
        starts[k] = EdgeStart{std::min(w.x[k], w.x[k1]), static_cast<std::uint32_t>(k)};
    }
    std::sort(starts.begin(), starts.end(), [](const EdgeStart& a, const EdgeStart& b) { return a.left < b.left; });
    const std::uint32_t last = static_cast<std::uint32_t>(n - 1);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint32_t e = starts[i].edge;
        const EdgeBox& be = boxes[e];
        for (std::size_t j = i + 1; j < starts.size() && starts[j].left <= be.right; ++j) {
            const std::uint32_t f = starts[j].edge;
            const EdgeBox& bf = boxes[f];
            const std::uint32_t gap = e > f ? e - f : f - e;
            // Evaluated whole: the boxes of most pairs lie apart, and those
            // of edges that follow one another always overlap.
            const bool tested = (bf.top >= be.bottom) & (bf.bottom <= be.top) & (gap != 1) & (gap != last);
            if (tested && edgesMeet(e, f))
                return false;
        }
    }
    return true;
}

// Turns the ring counter-clockwise. Its lowest point (least x, then least
// y) is a convex corner of a simple ring.
bool RingRun::orient()
{
    std::int32_t m = 0;
    for (std::int32_t k = 1; k < n; ++k) {
        if (w.x[k] < w.x[m] || (w.x[k] == w.x[m] && w.y[k] < w.y[m]))
            m = k;
    }
    const int o = turn((m + n - 1) % n, m, (m + 1) % n);
    if (o == 0)
        return false;
    if (o < 0) {
        std::reverse(w.points.begin(), w.points.end());
        std::reverse(w.x.begin(), w.x.end());
        std::reverse(w.y.begin(), w.y.end());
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
        const std::int32_t p = w.reflex[k];
        if (p == a || p == c)
            continue;
        if (RingPredicates::orientation(ax, ay, vx, vy, px, py) >= 0 &&
            RingPredicates::orientation(vx, vy, cx, cy, px, py) >= 0 &&
            RingPredicates::orientation(cx, cy, ax, ay, px, py) >= 0)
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

// Ear clipping: the triangles in w.corners, their sides paired in w.twins.
bool RingRun::clip()
{
    w.previous.resize(static_cast<std::size_t>(n));
    w.next.resize(static_cast<std::size_t>(n));
    w.convex.resize(static_cast<std::size_t>(n));
    w.edgeSide.assign(static_cast<std::size_t>(n), NONE);
    w.reflexSlot.assign(static_cast<std::size_t>(n), NONE);
    w.reflex.clear();
    w.reflexX.clear();
    w.reflexY.clear();
    w.corners.resize(3 * static_cast<std::size_t>(n - 2));
    w.twins.assign(3 * static_cast<std::size_t>(n - 2), NONE);
    std::int32_t t = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        w.previous[k] = k == 0 ? n - 1 : k - 1;
        w.next[k] = k + 1 == n ? 0 : k + 1;
    }
    for (std::int32_t k = 0; k < n; ++k) {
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
    // edgeSide[k]: the triangle side on the edge from k to its next point of
    // the ring left to clip; NONE while that edge is the input ring's.
    std::int32_t left = n;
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
        link(side(t, 0), w.edgeSide[v]); // v to c, across from a
        link(side(t, 2), w.edgeSide[a]); // a to v, across from c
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
        v = c;
        tried = 0;
    }
    const std::int32_t a = w.previous[v];
    const std::int32_t c = w.next[v];
    if (turn(a, v, c) <= 0)
        return false;
    setCorners(t, a, v, c);
    link(side(t, 0), w.edgeSide[v]);
    link(side(t, 1), w.edgeSide[c]);
    link(side(t, 2), w.edgeSide[a]);
    return true;
}

// Lawson's flips to the constrained Delaunay triangulation: an inner edge
// whose far corner lies inside the circle of the triangle on this side is
// replaced by the other diagonal of the two triangles, until none is. False
// when some inner edge ends with its far corner exactly on that circle.
bool RingRun::flip()
{
    std::vector<std::int32_t>& stack = w.stack;
    stack.clear();
    const std::int32_t sides = static_cast<std::int32_t>(w.twins.size());
    for (std::int32_t s = 0; s < sides; ++s) {
        if (w.twins[s] > s)
            stack.push_back(s);
    }
    // A bound the flips of a triangulation of n points stay below.
    std::size_t flips = 0;
    const std::size_t mostFlips = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const auto across = [&](std::int32_t s) {
        const std::int32_t t = s / 3;
        const int i = s % 3;
        const std::int32_t u = w.twins[s] / 3;
        const int j = w.twins[s] % 3;
        const std::int32_t v0 = w.corners[3 * t + i];
        const std::int32_t v1 = w.corners[3 * t + (i + 1) % 3];
        const std::int32_t v2 = w.corners[3 * t + (i + 2) % 3];
        const std::int32_t far = w.corners[3 * u + j];
        return RingPredicates::inCircle(w.x[v0], w.y[v0], w.x[v1], w.y[v1], w.x[v2], w.y[v2], w.x[far], w.y[far]);
    };
    bool cocircular = false;
    while (!stack.empty()) {
        const std::int32_t s = stack.back();
        stack.pop_back();
        if (w.twins[s] == NONE)
            continue;
        const int inside = across(s);
        if (inside <= 0) {
            cocircular |= inside == 0;
            continue;
        }
        if (++flips > mostFlips)
            return false;
        const std::int32_t t = s / 3;
        const int i = s % 3;
        const std::int32_t u = w.twins[s] / 3;
        const int j = w.twins[s] % 3;
        const std::int32_t v0 = w.corners[3 * t + i];
        const std::int32_t v1 = w.corners[3 * t + (i + 1) % 3];
        const std::int32_t v2 = w.corners[3 * t + (i + 2) % 3];
        const std::int32_t far = w.corners[3 * u + j];
        if (turn(v0, v1, far) <= 0 || turn(v0, far, v2) <= 0)
            return false;
        // The outer sides: of t across v2 to v0 and v0 to v1, of u across
        // v1 to far and far to v2.
        const std::int32_t a1 = w.twins[side(t, (i + 1) % 3)];
        const std::int32_t a2 = w.twins[side(t, (i + 2) % 3)];
        const std::int32_t b1 = w.twins[side(u, (j + 1) % 3)];
        const std::int32_t b2 = w.twins[side(u, (j + 2) % 3)];
        // t becomes (v0, v1, far), u becomes (v0, far, v2).
        w.corners[3 * t] = v0;
        w.corners[3 * t + 1] = v1;
        w.corners[3 * t + 2] = far;
        w.corners[3 * u] = v0;
        w.corners[3 * u + 1] = far;
        w.corners[3 * u + 2] = v2;
        link(side(t, 0), b1);
        link(side(t, 1), side(u, 2));
        link(side(t, 2), a2);
        link(side(u, 0), b2);
        link(side(u, 1), a1);
        stack.insert(stack.end(), {side(t, 0), side(t, 2), side(u, 0), side(u, 1)});
    }
    // Every edge left was last tested as it stands (the flips test the
    // four edges round them again): when no test found four corners on one
    // circle, none are.
    if (!cocircular)
        return true;
    for (std::int32_t s = 0; s < sides; ++s) {
        if (w.twins[s] > s && across(s) >= 0)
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

bool triangulateSimpleRing(const double* xy, std::size_t count, std::vector<std::uint32_t>& triangles)
{
    triangles.clear();
    RingRun run(threadWork());
    if (!run.collect(xy, count) || !run.simple() || !run.orient() || !run.clip() || !run.flip())
        return false;
    run.list(triangles);
    return true;
}

} // namespace Algorithm
} // namespace Vel
