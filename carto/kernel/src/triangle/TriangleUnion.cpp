#include <CartoKernel/triangle/TriangleUnion.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kTwoPi = 6.283185307179586476925286766559;

// A corner: the coordinates only.
struct Xy {
    double x;
    double y;
};

// Twice the signed area of a, b, c (positive counter-clockwise), taken from
// offsets to a so that large projected coordinates do not cancel it away.
double orientation(const Xy& a, const Xy& b, const Xy& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// One use of an edge by a triangle: the key holds the lower index in the
// high half; sign +1 when the triangle runs from the lower to the higher
// index.
struct EdgeUse {
    std::uint64_t key;
    int sign;
    std::uint32_t triangle;
};

std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

void addEdge(std::vector<EdgeUse>& uses, std::uint32_t a, std::uint32_t b, std::uint32_t triangle)
{
    uses.push_back(EdgeUse{edgeKey(a, b), a < b ? 1 : -1, triangle});
}

bool useLess(const EdgeUse& a, const EdgeUse& b) { return a.key < b.key; }

// How many of the directed edges a->b, b->c, c->a the sorted uses hold in
// the opposite direction.
int reverseMatches(const std::vector<EdgeUse>& sorted, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    int matches = 0;
    const std::uint32_t corners[4] = {a, b, c, a};
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t key = edgeKey(corners[i], corners[i + 1]);
        const int opposite = corners[i] < corners[i + 1] ? -1 : 1;
        auto it = std::lower_bound(sorted.begin(), sorted.end(), EdgeUse{key, 0, 0}, useLess);
        for (; it != sorted.end() && it->key == key; ++it)
            if (it->sign == opposite) {
                ++matches;
                break;
            }
    }
    return matches;
}

// An outline edge, the set on its left, with the triangle that holds it.
struct BoundaryEdge {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t triangle;
};

// A closed walk of outline edges: its points at [begin, end) of the loop
// points.
struct Loop {
    std::size_t begin;
    std::size_t end;
    std::uint32_t triangle; // the triangle left of the first edge
    double area;            // twice the signed area
    double minX, minY, maxX, maxY;
};

// The lists of one union, kept from call to call (one set a thread) so that
// a run of small unions allocates only its result.
struct Workspace {
    std::vector<Xy> distinct;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> order;
    std::vector<Xy> points;
    std::vector<TriangleUnion::IndexedTriangle> triangles;
    std::vector<std::uint32_t> used;
    std::vector<EdgeUse> uses;
    std::vector<std::uint32_t> flat;
    // Outline edges sorted by start, with the first edge of each point.
    std::vector<BoundaryEdge> edges;
    std::vector<std::uint32_t> firstEdge;
    std::vector<char> walked;
    // The walk being cut into loops: its edges, and where each point's
    // leaving edge sits in it.
    std::vector<std::uint32_t> stack;
    std::vector<std::uint32_t> stackPosition;
    std::vector<Loop> loops;
    std::vector<std::uint32_t> loopPoints;
    std::vector<std::size_t> shells;
    std::vector<std::pair<std::size_t, std::size_t>> holes;
};

// Unions of more triangles than this give their lists back afterwards.
constexpr std::size_t kKeptTriangles = 1 << 14;

Workspace& workspace()
{
    static thread_local Workspace kept;
    return kept;
}

class Tracer {
public:
    // Every point is a corner of some triangle (the indices are compact).
    Tracer(const std::vector<Xy>& points, const std::vector<TriangleUnion::IndexedTriangle>& triangles, Workspace& ws)
        : m_points(points), m_triangles(triangles), m_edges(ws.edges), m_firstEdge(ws.firstEdge), m_used(ws.walked),
          m_stack(ws.stack), m_stackPosition(ws.stackPosition), m_loops(ws.loops), m_loopPoints(ws.loopPoints),
          m_ws(ws)
    {
        m_edges.clear();
        m_loops.clear();
        m_loopPoints.clear();
    }

    Geometries::Geometry* run();

private:
    bool collectBoundary();
    std::uint32_t nextEdge(std::uint32_t edge, std::uint32_t start) const;
    void traceLoops();
    void emitLoop(std::size_t first);
    bool loopContains(const Loop& loop, const Xy& p) const;
    Xy sampleOf(const Loop& loop) const;
    LinearRing* ringOf(const Loop& loop) const;

    const std::vector<Xy>& m_points;
    const std::vector<TriangleUnion::IndexedTriangle>& m_triangles;
    std::vector<BoundaryEdge>& m_edges;
    std::vector<std::uint32_t>& m_firstEdge;
    std::vector<char>& m_used;
    std::vector<std::uint32_t>& m_stack;
    std::vector<std::uint32_t>& m_stackPosition;
    std::vector<Loop>& m_loops;
    std::vector<std::uint32_t>& m_loopPoints;
    Workspace& m_ws;
};

bool Tracer::collectBoundary()
{
    const std::size_t n = m_points.size();
    std::vector<EdgeUse>& uses = m_ws.uses;
    uses.clear();
    uses.reserve(m_triangles.size() * 3);
    std::vector<std::uint32_t>& flat = m_ws.flat;
    flat.clear();
    for (std::uint32_t t = 0; t < m_triangles.size(); ++t) {
        std::uint32_t a = m_triangles[t][0];
        std::uint32_t b = m_triangles[t][1];
        std::uint32_t c = m_triangles[t][2];
        if (a >= n || b >= n || c >= n)
            return false;
        if (a == b || b == c || c == a)
            continue;
        const double turn = orientation(m_points[a], m_points[b], m_points[c]);
        if (turn == 0) {
            flat.push_back(t);
            continue;
        }
        if (turn < 0)
            std::swap(b, c);
        addEdge(uses, a, b, t);
        addEdge(uses, b, c, t);
        addEdge(uses, c, a, t);
    }
    std::sort(uses.begin(), uses.end(), useLess);
    if (!flat.empty()) {
        // A triangle without area has no orientation of its own: it takes
        // the one that fits its neighbours, so that it closes the seam
        // between them instead of leaving a slit. With no neighbour it adds
        // nothing.
        const std::size_t before = uses.size();
        for (std::uint32_t t : flat) {
            const std::uint32_t a = m_triangles[t][0];
            const std::uint32_t b = m_triangles[t][1];
            const std::uint32_t c = m_triangles[t][2];
            const int forward = reverseMatches(uses, a, b, c);
            const int backward = reverseMatches(uses, a, c, b);
            if (forward == 0 && backward == 0)
                continue;
            const std::uint32_t second = forward >= backward ? b : c;
            const std::uint32_t third = forward >= backward ? c : b;
            addEdge(uses, a, second, t);
            addEdge(uses, second, third, t);
            addEdge(uses, third, a, t);
        }
        if (uses.size() != before)
            std::sort(uses.begin(), uses.end(), useLess);
    }

    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i;
        int net = 0;
        while (j < uses.size() && uses[j].key == uses[i].key)
            net += uses[j++].sign;
        if (net != 0) {
            const int sign = net > 0 ? 1 : -1;
            std::uint32_t triangle = uses[i].triangle;
            for (std::size_t k = i; k < j; ++k)
                if (uses[k].sign == sign)
                    triangle = uses[k].triangle;
            const std::uint32_t low = static_cast<std::uint32_t>(uses[i].key >> 32);
            const std::uint32_t high = static_cast<std::uint32_t>(uses[i].key & 0xffffffffu);
            for (int copies = std::abs(net); copies > 0; --copies)
                m_edges.push_back(sign > 0 ? BoundaryEdge{low, high, triangle} : BoundaryEdge{high, low, triangle});
        }
        i = j;
    }
    if (m_edges.empty())
        return false;

    std::sort(m_edges.begin(), m_edges.end(), [](const BoundaryEdge& a, const BoundaryEdge& b) {
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    });
    m_firstEdge.assign(n + 1, 0);
    for (const BoundaryEdge& edge : m_edges)
        ++m_firstEdge[edge.from + 1];
    for (std::size_t v = 0; v < n; ++v)
        m_firstEdge[v + 1] += m_firstEdge[v];
    return true;
}

// The edge the outline takes after `edge`: at a point with one leaving edge
// that one; where the outline passes a point more than once, the first
// leaving edge clockwise from the way back, so that the set's corner between
// the two edges holds no other outline edge. Edges already walked are passed
// over except the walk's start; kNone when nothing is left.
std::uint32_t Tracer::nextEdge(std::uint32_t edge, std::uint32_t start) const
{
    const std::uint32_t v = m_edges[edge].to;
    const std::uint32_t begin = m_firstEdge[v];
    const std::uint32_t end = m_firstEdge[v + 1];
    if (end - begin == 1)
        return begin == start || !m_used[begin] ? begin : kNone;
    const Xy& at = m_points[v];
    const Xy& back = m_points[m_edges[edge].from];
    const double reference = std::atan2(back.y - at.y, back.x - at.x);
    std::uint32_t best = kNone;
    double bestTurn = 0;
    for (std::uint32_t e = begin; e < end; ++e) {
        if (e != start && m_used[e])
            continue;
        const Xy& to = m_points[m_edges[e].to];
        double turn = reference - std::atan2(to.y - at.y, to.x - at.x);
        if (turn <= 0)
            turn += kTwoPi;
        if (best == kNone || turn < bestTurn) {
            best = e;
            bestTurn = turn;
        }
    }
    return best;
}

void Tracer::traceLoops()
{
    m_used.assign(m_edges.size(), 0);
    m_stackPosition.assign(m_points.size(), kNone);
    for (std::uint32_t start = 0; start < m_edges.size(); ++start) {
        if (m_used[start])
            continue;
        m_stack.clear();
        std::uint32_t edge = start;
        bool closed = false;
        while (edge != kNone) {
            if (edge == start && !m_stack.empty()) {
                closed = true;
                break;
            }
            m_used[edge] = 1;
            // A point met again closes a loop of the edges since its last
            // leaving edge: the walk is cut there into simple rings.
            const std::uint32_t from = m_edges[edge].from;
            if (m_stackPosition[from] != kNone)
                emitLoop(m_stackPosition[from]);
            m_stackPosition[from] = static_cast<std::uint32_t>(m_stack.size());
            m_stack.push_back(edge);
            edge = nextEdge(edge, start);
        }
        if (closed && !m_stack.empty())
            emitLoop(0);
        for (std::uint32_t e : m_stack)
            m_stackPosition[m_edges[e].from] = kNone;
    }
}

void Tracer::emitLoop(std::size_t first)
{
    Loop loop;
    loop.triangle = m_edges[m_stack[first]].triangle;
    loop.begin = m_loopPoints.size();
    for (std::size_t i = first; i < m_stack.size(); ++i) {
        m_loopPoints.push_back(m_edges[m_stack[i]].from);
        m_stackPosition[m_edges[m_stack[i]].from] = kNone;
    }
    loop.end = m_loopPoints.size();
    m_stack.resize(first);
    if (loop.end - loop.begin < 3) {
        m_loopPoints.resize(loop.begin);
        return;
    }
    const std::uint32_t* vertices = m_loopPoints.data() + loop.begin;
    const std::size_t count = loop.end - loop.begin;
    const Xy& origin = m_points[vertices[0]];
    double area = 0;
    loop.minX = loop.maxX = origin.x;
    loop.minY = loop.maxY = origin.y;
    for (std::size_t i = 1; i + 1 < count; ++i)
        area += orientation(origin, m_points[vertices[i]], m_points[vertices[i + 1]]);
    for (std::size_t i = 0; i < count; ++i) {
        const Xy& p = m_points[vertices[i]];
        loop.minX = std::min(loop.minX, p.x);
        loop.maxX = std::max(loop.maxX, p.x);
        loop.minY = std::min(loop.minY, p.y);
        loop.maxY = std::max(loop.maxY, p.y);
    }
    if (area == 0) {
        m_loopPoints.resize(loop.begin);
        return;
    }
    loop.area = area;
    m_loops.push_back(loop);
}

// Even-odd crossing test; the point is never on the loop (it is inside a
// triangle of the set, away from every outline edge).
bool Tracer::loopContains(const Loop& loop, const Xy& p) const
{
    if (p.x < loop.minX || p.x > loop.maxX || p.y < loop.minY || p.y > loop.maxY)
        return false;
    bool inside = false;
    const std::uint32_t* vertices = m_loopPoints.data() + loop.begin;
    const std::size_t count = loop.end - loop.begin;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const Xy& a = m_points[vertices[i]];
        const Xy& b = m_points[vertices[j]];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

// A point inside the set next to the loop: the centre of the triangle left
// of its first edge.
Xy Tracer::sampleOf(const Loop& loop) const
{
    const TriangleUnion::IndexedTriangle& t = m_triangles[loop.triangle];
    const Xy& a = m_points[t[0]];
    const Xy& b = m_points[t[1]];
    const Xy& c = m_points[t[2]];
    return Xy{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}

// The loop reversed (shells clockwise, holes counter-clockwise) and closed.
LinearRing* Tracer::ringOf(const Loop& loop) const
{
    const std::uint32_t* vertices = m_loopPoints.data() + loop.begin;
    const std::size_t count = loop.end - loop.begin;
    Geometries::GeoVectorT<Point> points;
    points.reserve(count + 1);
    const Xy& first = m_points[vertices[0]];
    points.push_back(Point(first.x, first.y));
    for (std::size_t i = count; i-- > 0;) {
        const Xy& p = m_points[vertices[i]];
        points.push_back(Point(p.x, p.y));
    }
    return GeometryFactory::createLinearRing(std::move(points));
}

Geometries::Geometry* Tracer::run()
{
    if (!collectBoundary())
        return nullptr;
    traceLoops();

    std::vector<std::size_t>& shells = m_ws.shells;
    shells.clear();
    for (std::size_t i = 0; i < m_loops.size(); ++i)
        if (m_loops[i].area > 0)
            shells.push_back(i);
    if (shells.empty())
        return nullptr;
    // Each hole with its shell, as (shell, loop): sorted, the holes of a
    // shell come together in loop order.
    std::vector<std::pair<std::size_t, std::size_t>>& holes = m_ws.holes;
    holes.clear();
    for (std::size_t i = 0; i < m_loops.size(); ++i) {
        const Loop& loop = m_loops[i];
        if (loop.area > 0)
            continue;
        std::size_t owner = 0;
        if (shells.size() > 1) {
            // The smallest shell around the set's side of the hole: a shell
            // inside another's hole is smaller than that other one.
            const Xy sample = sampleOf(loop);
            double ownerArea = 0;
            for (std::size_t s = 0; s < shells.size(); ++s) {
                const Loop& shell = m_loops[shells[s]];
                if ((ownerArea == 0 || shell.area < ownerArea) && loopContains(shell, sample)) {
                    owner = s;
                    ownerArea = shell.area;
                }
            }
        }
        holes.emplace_back(owner, i);
    }
    std::sort(holes.begin(), holes.end());

    Geometries::GeoVectorT<Polygon*> polygons;
    if (shells.size() > 1)
        polygons.reserve(shells.size());
    std::size_t nextHole = 0;
    for (std::size_t s = 0; s < shells.size(); ++s) {
        Geometries::GeoVectorT<LinearRing*> shellHoles;
        for (; nextHole < holes.size() && holes[nextHole].first == s; ++nextHole)
            shellHoles.push_back(ringOf(m_loops[holes[nextHole].second]));
        Polygon* polygon = GeometryFactory::createPolygon(ringOf(m_loops[shells[s]]), shellHoles, true);
        if (shells.size() == 1)
            return polygon;
        polygons.push_back(polygon);
    }
    return GeometryFactory::createMultiPolygon(polygons, true);
}

// The union traced from the workspace's lists, which a large union frees.
Geometries::Geometry* traced(const std::vector<Xy>& points, const std::vector<TriangleUnion::IndexedTriangle>& triangles,
                             Workspace& ws)
{
    Geometries::Geometry* result = Tracer(points, triangles, ws).run();
    if (triangles.size() > kKeptTriangles)
        ws = Workspace();
    return result;
}

} // namespace

Geometries::Geometry* TriangleUnion::unite(const std::vector<Point>& points, const std::vector<IndexedTriangle>& triangles)
{
    if (triangles.empty())
        return nullptr;
    // The corners in use, renumbered densely: the work then scales with
    // the triangles, not with a large shared point array.
    Workspace& ws = workspace();
    std::vector<std::uint32_t>& used = ws.used;
    used.clear();
    used.reserve(triangles.size() * 3);
    for (const IndexedTriangle& t : triangles)
        for (std::uint32_t i : t) {
            if (i >= points.size())
                return nullptr;
            used.push_back(i);
        }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<Xy>& local = ws.points;
    local.clear();
    local.reserve(used.size());
    for (std::uint32_t i : used) {
        if (std::isnan(points[i].getX()) || std::isnan(points[i].getY()))
            return nullptr;
        local.push_back(Xy{points[i].getX(), points[i].getY()});
    }
    std::vector<IndexedTriangle>& renumbered = ws.triangles;
    renumbered.resize(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            renumbered[t][k] = static_cast<std::uint32_t>(
                std::lower_bound(used.begin(), used.end(), triangles[t][k]) - used.begin());
    return traced(local, renumbered, ws);
}

Geometries::Geometry* TriangleUnion::unite(const std::vector<Point>& corners)
{
    const std::size_t count = corners.size() / 3;
    if (count == 0 || count * 3 >= kNone)
        return nullptr;
    // Equal corners (-0 taken as 0) are one point: each distinct corner is
    // filed once in a small hash table, then the distinct ones are numbered
    // in order of x, then y.
    Workspace& ws = workspace();
    std::vector<Xy>& distinct = ws.distinct;
    distinct.clear();
    std::vector<std::uint32_t>& cornerIds = ws.used;
    cornerIds.resize(count * 3);
    std::size_t slotCount = 16;
    while (slotCount < 2 * cornerIds.size())
        slotCount *= 2;
    std::vector<std::uint32_t>& slots = ws.slots;
    slots.assign(slotCount, kNone);
    for (std::size_t i = 0; i < cornerIds.size(); ++i) {
        if (std::isnan(corners[i].getX()) || std::isnan(corners[i].getY()))
            return nullptr;
        const Xy p{corners[i].getX() + 0.0, corners[i].getY() + 0.0};
        std::uint64_t bx = 0;
        std::uint64_t by = 0;
        std::memcpy(&bx, &p.x, sizeof bx);
        std::memcpy(&by, &p.y, sizeof by);
        const std::uint64_t h = (bx ^ (by * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
        std::size_t slot = static_cast<std::size_t>(h >> 40) & (slotCount - 1);
        while (slots[slot] != kNone && (distinct[slots[slot]].x != p.x || distinct[slots[slot]].y != p.y))
            slot = (slot + 1) & (slotCount - 1);
        if (slots[slot] == kNone) {
            slots[slot] = static_cast<std::uint32_t>(distinct.size());
            distinct.push_back(p);
        }
        cornerIds[i] = slots[slot];
    }
    std::vector<std::uint32_t>& order = ws.order;
    order.resize(distinct.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<std::uint32_t>(k);
    std::sort(order.begin(), order.end(), [&distinct](std::uint32_t a, std::uint32_t b) {
        return distinct[a].x != distinct[b].x ? distinct[a].x < distinct[b].x : distinct[a].y < distinct[b].y;
    });
    std::vector<Xy>& points = ws.points;
    points.resize(order.size());
    // The number of each distinct corner, in the table's slots' stead.
    std::vector<std::uint32_t>& number = ws.slots;
    number.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        points[k] = distinct[order[k]];
        number[order[k]] = static_cast<std::uint32_t>(k);
    }
    std::vector<IndexedTriangle>& triangles = ws.triangles;
    triangles.resize(count);
    for (std::size_t i = 0; i < cornerIds.size(); ++i)
        triangles[i / 3][i % 3] = number[cornerIds[i]];
    return traced(points, triangles, ws);
}

} // namespace CartoKernel
} // namespace Vel
