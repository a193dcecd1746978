/*
 * Offsets a polyline sideways by a fixed or a gradually changing distance. offsetPairs moves each
 * vertex along the bisector of its corner, which can leave loops and places where the line runs
 * too close to itself. cleanOffsetLine removes these with repeated calls of walk: one pass cuts at
 * crossings (meet), later ones bridge near approaches (approach). SegmentGrid only narrows down
 * the segments to test. The public functions copy the vertices, choose a direction and a side, and
 * return new geometry, or null when fewer than two points go in or come out.
 */
#include <OrnamentKernel/geom/LineAlgorithm.h>

#include "geom/OffsetCleaning.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace Vel {
namespace OrnamentKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;

namespace {

// Serves as a tolerance for lengths, for products of two lengths and for angles alike, so changing
// it shifts tests of different scale together.
constexpr double kEps = 1e-6;
constexpr double kTwoPi = 2.0 * M_PI;
// Extra room around a query box: the meeting test accepts products of
// distances up to kEps, so near-parallel segments a little apart may meet.
constexpr double kQueryMargin = 1e-3;

struct Pt {
    double x, y;
};

Pt pt(const OffsetRecord& r)
{
    return {r.x, r.y};
}

// Sets only x and y; the record is otherwise as default-constructed.
OffsetRecord rec(const Pt& p)
{
    OffsetRecord r;
    r.x = p.x;
    r.y = p.y;
    return r;
}

// Along one straight segment this grows in proportion to the true distance, so walk can rank hits
// by it without a square root.
double manhattan(const Pt& a, const Pt& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y);
}

double euclid(const Pt& a, const Pt& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Signed distance of p from the line a -> b, positive on the left. A
// zero-length segment has no line and no sides: p's distance from it counts
// as on the left, so that it meets or comes near only what is close to it.
double side(const Pt& a, const Pt& b, const Pt& p)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0.0)
        return euclid(a, p);
    return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
}

// For a point already on the line c -> d this tells whether it lies between the ends: with x from
// 0 to 10, x = 4 gives 4 * -6 = -24 and passes, x = 12 gives 12 * 2 = 24 and fails.
bool inBox(const Pt& p, const Pt& c, const Pt& d)
{
    return (p.x - c.x) * (p.x - d.x) <= kEps && (p.y - c.y) * (p.y - d.y) <= kEps;
}

// The intersection of the lines a -> b and c -> d (a when they are parallel).
Pt lineIntersection(const Pt& a, const Pt& b, const Pt& c, const Pt& d)
{
    const double rx = b.x - a.x, ry = b.y - a.y;
    const double sx = d.x - c.x, sy = d.y - c.y;
    const double den = rx * sy - ry * sx;
    if (den == 0.0)
        return a;
    const double u = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
    return {a.x + u * rx, a.y + u * ry};
}

// Tells whether segments a -> b and c -> d meet, and where. Each pair of ends must not lie clearly
// on one side of the other line; out is set only when the result is true.
bool meet(const Pt& a, const Pt& b, const Pt& c, const Pt& d, Pt& out)
{
    const double sc = side(a, b, c), sd = side(a, b, d);
    if (sc * sd > kEps)
        return false;
    if (std::fabs(sc) > kEps || std::fabs(sd) > kEps) {
        const double sa = side(c, d, a), sb = side(c, d, b);
        if (sa * sb > kEps)
            return false;
        // An end that touches the other line is returned as it is, so a cut lands on an existing
        // vertex and not on a rounded intersection.
        if (std::fabs(sa) <= kEps)
            out = a;
        else if (std::fabs(sd) <= kEps)
            out = d;
        else if (std::fabs(sc) > kEps)
            out = std::fabs(sb) <= kEps ? b : lineIntersection(a, b, c, d);
        else
            out = c;
        return true;
    }
    // From here on c and d both lie on the line a -> b within kEps, so there is no single crossing
    // and an end inside the other segment is taken, a before d before b.
    if (inBox(a, c, d)) {
        out = a;
        return true;
    }
    if (inBox(d, a, b)) {
        out = d;
        return true;
    }
    // The end b counts only when d is nearer to b than to a in x or in y.
    if ((std::fabs(d.x - a.x) > std::fabs(d.x - b.x) || std::fabs(d.y - a.y) > std::fabs(d.y - b.y)) &&
        inBox(b, c, d)) {
        out = b;
        return true;
    }
    return false;
}

// The foot of p on the line a -> b (a on a zero-length segment).
Pt foot(const Pt& a, const Pt& b, const Pt& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0)
        return a;
    const double u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
    return {a.x + u * dx, a.y + u * dy};
}

// Finds a point p on a -> b and a point q on c -> d where the segments come within t of each
// other. The ends are tried in the order a, d, b, c and the first fit wins, which need not be the
// closest pair. For a (0,0), b (10,0), c (8,1), d (2,1) and t = 2, a fails because its foot (0,1)
// is outside c -> d; then d gives p = (2,0) and q = (2,1).
bool approach(const Pt& a, const Pt& b, const Pt& c, const Pt& d, double t, Pt& p, Pt& q)
{
    const double sc = side(a, b, c), sd = side(a, b, d);
    const double sa = side(c, d, a), sb = side(c, d, b);
    // Both ends beyond t on the same side rule out an approach; ends on opposite sides go on to
    // the tests below.
    if ((sc > t && sd > t) || (sc < -t && sd < -t))
        return false;
    if ((sa > t && sb > t) || (sa < -t && sb < -t))
        return false;
    // Being near the infinite line is not enough: the foot must fall inside the segment, or an end
    // must itself be within t.
    if (std::fabs(sa) <= t) {
        if (euclid(d, a) <= t) {
            p = a;
            q = d;
            return true;
        }
        const Pt f = foot(c, d, a);
        if (inBox(f, c, d)) {
            p = a;
            q = f;
            return true;
        }
        if (euclid(c, a) <= t) {
            p = a;
            q = c;
            return true;
        }
    }
    if (std::fabs(sd) <= t) {
        const Pt g = foot(a, b, d);
        if (inBox(g, a, b)) {
            p = g;
            q = d;
            return true;
        }
        if (euclid(d, b) <= t) {
            p = b;
            q = d;
            return true;
        }
    }
    if (std::fabs(sb) <= t) {
        const Pt h = foot(c, d, b);
        if (inBox(h, c, d)) {
            p = b;
            q = h;
            return true;
        }
        if (euclid(d, b) <= t) {
            p = b;
            q = d;
            return true;
        }
    }
    if (std::fabs(sc) <= t) {
        const Pt k = foot(a, b, c);
        // A dot product of the vectors from both ends: it is negative while k lies between a and
        // b.
        if ((k.x - a.x) * (k.x - b.x) + (k.y - a.y) * (k.y - b.y) < kEps) {
            p = k;
            q = c;
            return true;
        }
    }
    return false;
}

// A uniform grid of the segments k -> k+1 of a line, answering which later
// segments have a box that meets a query box. Segments crossing many cells
// are kept aside and tested on every query.
class SegmentGrid {
public:
    // Needs at least two vertices. The grid keeps a reference to v, which must outlive it
    // unchanged.
    explicit SegmentGrid(const OffsetRecords& v) : m_v(v)
    {
        const std::size_t segments = v.size() - 1;
        double minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
        double total = 0.0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            minX = std::min(minX, v[i].x);
            maxX = std::max(maxX, v[i].x);
            minY = std::min(minY, v[i].y);
            maxY = std::max(maxY, v[i].y);
            total += manhattan(pt(v[i - 1]), pt(v[i]));
        }
        m_minX = minX;
        m_minY = minY;
        const double extent = std::max(maxX - minX, maxY - minY);
        // The mean segment length sets the cell size. The second term limits a finite extent to
        // 4097 cells each way before the doubling below starts.
        double cell = std::max(total / static_cast<double>(segments), extent / 4096.0);
        // Coinciding vertices give a size of 0, which would be divided by next.
        if (!(cell > 0.0) || !std::isfinite(cell))
            cell = 1.0;
        // At most about 4 cells per segment.
        for (;;) {
            m_nx = static_cast<std::size_t>((maxX - minX) / cell) + 1;
            m_ny = static_cast<std::size_t>((maxY - minY) / cell) + 1;
            if (static_cast<double>(m_nx) * static_cast<double>(m_ny) <= 4.0 * static_cast<double>(segments) + 16.0)
                break;
            cell *= 2.0;
        }
        m_cell = cell;
        m_start.assign(m_nx * m_ny + 1, 0);
        std::vector<std::size_t> placed;
        // The first pass counts the entries of each cell, the second writes them into one shared
        // array. Both must skip the same wide segments, or the counts would not match what is
        // written.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < segments; ++k) {
                std::size_t x0, x1, y0, y1;
                range(std::min(v[k].x, v[k + 1].x), std::max(v[k].x, v[k + 1].x), std::min(v[k].y, v[k + 1].y),
                    std::max(v[k].y, v[k + 1].y), x0, x1, y0, y1);
                if ((x1 - x0 + 1) * (y1 - y0 + 1) > kWideCells) {
                    if (pass == 0)
                        m_wide.push_back(k);
                    continue;
                }
                for (std::size_t y = y0; y <= y1; ++y)
                    for (std::size_t x = x0; x <= x1; ++x) {
                        if (pass == 0)
                            ++m_start[y * m_nx + x + 1];
                        else
                            m_items[placed[y * m_nx + x]++] = k;
                    }
            }
            if (pass == 0) {
                for (std::size_t c = 1; c < m_start.size(); ++c)
                    m_start[c] += m_start[c - 1];
                m_items.resize(m_start.back());
                placed.assign(m_start.begin(), m_start.end() - 1);
            }
        }
        m_stamp.assign(segments, 0);
    }

    // Segments from first on whose box meets the box of a and b grown by
    // margin, in increasing order.
    void query(const Pt& a, const Pt& b, double margin, std::size_t first, std::vector<std::size_t>& out)
    {
        out.clear();
        // A new number per query makes all earlier stamps stale at once, without clearing them.
        // Stamps begin at 0 and the first query is 1.
        ++m_query;
        const double x0 = std::min(a.x, b.x) - margin, x1 = std::max(a.x, b.x) + margin;
        const double y0 = std::min(a.y, b.y) - margin, y1 = std::max(a.y, b.y) + margin;
        auto consider = [&](std::size_t k) {
            if (k < first || m_stamp[k] == m_query)
                return;
            m_stamp[k] = m_query;
            const OffsetRecord& c = m_v[k];
            const OffsetRecord& d = m_v[k + 1];
            if (std::max(c.x, d.x) < x0 || std::min(c.x, d.x) > x1 || std::max(c.y, d.y) < y0 ||
                std::min(c.y, d.y) > y1)
                return;
            out.push_back(k);
        };
        std::size_t cx0, cx1, cy0, cy1;
        range(x0, x1, y0, y1, cx0, cx1, cy0, cy1);
        for (std::size_t y = cy0; y <= cy1; ++y)
            for (std::size_t x = cx0; x <= cx1; ++x) {
                const std::size_t c = y * m_nx + x;
                for (std::size_t j = m_start[c]; j < m_start[c + 1]; ++j)
                    consider(m_items[j]);
            }
        for (std::size_t k : m_wide)
            consider(k);
        // Cells deliver segments out of order. walk lets the later of two equal hits win, so
        // sorting gives the same choice as its plain loop over all segments.
        std::sort(out.begin(), out.end());
    }

private:
    static constexpr std::size_t kWideCells = 64;

    // Values outside the grid fall into the border cells, so a query box that reaches past the
    // line still finds the segments at its edge. The negated test sends a value that is not a
    // number to cell 0.
    std::size_t cellOf(double value, double origin, std::size_t count) const
    {
        const double c = (value - origin) / m_cell;
        if (!(c > 0.0))
            return 0;
        if (c >= static_cast<double>(count - 1))
            return count - 1;
        return static_cast<std::size_t>(c);
    }

    void range(double x0, double x1, double y0, double y1, std::size_t& cx0, std::size_t& cx1, std::size_t& cy0,
        std::size_t& cy1) const
    {
        cx0 = cellOf(x0, m_minX, m_nx);
        cx1 = cellOf(x1, m_minX, m_nx);
        cy0 = cellOf(y0, m_minY, m_ny);
        cy1 = cellOf(y1, m_minY, m_ny);
    }

    const OffsetRecords& m_v;
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_cell = 1.0;
    std::size_t m_nx = 1;
    std::size_t m_ny = 1;
    std::vector<std::size_t> m_start;
    std::vector<std::size_t> m_items;
    std::vector<std::size_t> m_wide;
    // Number of the last query that looked at each segment; it keeps one that lies in several
    // cells from being reported twice.
    std::vector<std::uint64_t> m_stamp;
    std::uint64_t m_query = 0;
};

// One walk over v: with approachT < 0 the loop pass (meeting test), else an
// approach pass with that tolerance. Returns whether a cut changed the line.
bool walk(const OffsetRecords& v, double approachT, bool indexed, bool closed, OffsetRecords& out)
{
    // v needs at least one vertex and must not be the same object as out, which is cleared before
    // v is read.
    const std::size_t m = v.size();
    const bool approaching = approachT >= 0.0;
    out.clear();
    out.reserve(m);
    out.push_back(v[0]);
    std::unique_ptr<SegmentGrid> grid;
    if (indexed)
        grid = std::make_unique<SegmentGrid>(v);
    const double margin = (approaching ? approachT : 0.0) + kQueryMargin;
    std::vector<std::size_t> candidates;
    bool changed = false;
    bool cut = false;
    std::size_t i = 0;
    // Segment i can only be tested against segment i + 2 or later, which ends at vertex i + 3;
    // without such a vertex the rest is copied unchanged.
    while (i + 3 < m) {
        // A cut that landed on the end of its segment leaves nothing of it to walk, so the walk
        // moves on instead of testing a zero-length piece.
        if (cut && manhattan(pt(out.back()), pt(v[i + 1])) <= kEps) {
            ++i;
            cut = false;
            continue;
        }
        cut = false;
        // After a cut this is the cut point and not v[i], so only the remaining part of the
        // segment is tested.
        const Pt a = pt(out.back());
        const Pt b = pt(v[i + 1]);
        const Pt vi = pt(v[i]);
        double best = manhattan(vi, b);
        // Zero can stand for no hit, because tested segments start at i + 2.
        std::size_t bestK = 0;
        Pt bestP{}, bestQ{};
        auto test = [&](std::size_t k) {
            // On a closed line the last segment follows the first one, as
            // segment i + 1 follows segment i: their shared end is no loop.
            if (closed && i == 0 && k + 2 == m)
                return;
            Pt p{}, q{};
            const bool hit = approaching ? approach(a, b, pt(v[k]), pt(v[k + 1]), approachT, p, q)
                                         : meet(a, b, pt(v[k]), pt(v[k + 1]), p);
            if (!hit)
                return;
            const double dist = manhattan(vi, p);
            // The hit nearest to v[i] wins, and among equals the last one tested, which cuts out
            // the longest stretch.
            if (dist <= best) {
                best = dist;
                bestK = k;
                bestP = p;
                bestQ = q;
            }
        };
        if (indexed) {
            grid->query(a, b, margin, i + 2, candidates);
            for (std::size_t k : candidates)
                test(k);
        } else {
            for (std::size_t k = i + 2; k + 2 <= m; ++k)
                test(k);
        }
        if (bestK == 0) {
            out.push_back(v[i + 1]);
            ++i;
            continue;
        }
        if (manhattan(bestP, pt(out.back())) > kEps)
            out.push_back(rec(bestP));
        if (approaching) {
            // The gap between the two segments is bridged by a straight piece from bestP to bestQ.
            out.push_back(rec(bestQ));
            // If the hit merely joins two vertices that already follow each other, the line stays
            // the same; reporting a change would call for further passes without need.
            if (manhattan(bestP, pt(v[i + 1])) > kEps || manhattan(bestQ, pt(v[i + 2])) > kEps)
                changed = true;
        }
        // Everything between the hit and segment bestK is dropped. For (0,0), (10,0), (10,5),
        // (5,5), (5,-5) the first segment meets segment 3 at (5,0), which leaves (0,0), (5,0),
        // (5,-5).
        i = bestK;
        cut = true;
    }
    for (std::size_t j = i + 1; j < m; ++j)
        out.push_back(v[j]);
    return changed;
}

// The offset pair of every vertex; distances per vertex, signs kept.
void offsetPairs(const OffsetRecords& c, bool ring, const std::vector<double>& d, OffsetRecords& left,
    OffsetRecords& right)
{
    const std::size_t n = c.size();
    left.assign(n, OffsetRecord());
    right.assign(n, OffsetRecord());
    auto angle = [](const OffsetRecord& p, const OffsetRecord& q) {
        return GeometryAlgorithm::cacOrientationAngle(p.x, p.y, q.x, q.y, GeometryAlgorithm::GeoALG_ZERO);
    };
    auto wrap = [](double a) { return a > kTwoPi ? a - kTwoPi : a; };
    // A ring whose last vertex repeats its first joins both at the vertices
    // around the closure, so its offset closes too.
    const bool repeated = ring && n >= 4 && c[0].x == c[n - 1].x && c[0].y == c[n - 1].y;
    for (std::size_t i = 0; i < n; ++i) {
        const OffsetRecord& v = c[i];
        // An open end has no corner, so it moves at right angles to its only segment.
        if (!ring && i == 0) {
            const double a = angle(c[0], c[1]);
            const double l = wrap(a + M_PI / 2.0), r = wrap(a + 3.0 * M_PI / 2.0);
            left[i] = rec({v.x + d[i] * std::cos(l), v.y + d[i] * std::sin(l)});
            right[i] = rec({v.x + d[i] * std::cos(r), v.y + d[i] * std::sin(r)});
            continue;
        }
        if (!ring && i == n - 1) {
            // Measured backwards from the last vertex, which is why the quarter turns for left and
            // right are swapped compared with the first one.
            const double a = angle(c[n - 1], c[n - 2]);
            const double l = wrap(a + 3.0 * M_PI / 2.0), r = wrap(a + M_PI / 2.0);
            left[i] = rec({v.x + d[i] * std::cos(l), v.y + d[i] * std::sin(l)});
            right[i] = rec({v.x + d[i] * std::cos(r), v.y + d[i] * std::sin(r)});
            continue;
        }
        const OffsetRecord& prev = c[i == 0 ? (repeated ? n - 2 : n - 1) : i - 1];
        const OffsetRecord& next = c[i == n - 1 ? (repeated ? 1 : 0) : i + 1];
        const double a1 = angle(prev, v);
        const double a2 = angle(v, next);
        // The angle between the two segments on the left side: pi on a straight run, less at a
        // left turn. Half of it, added to the outgoing direction, gives the bisector.
        double theta = a1 - a2 + M_PI;
        if (theta < -kEps)
            theta += kTwoPi;
        if (theta >= kTwoPi)
            theta -= kTwoPi;
        double beta = a2 + theta / 2.0;
        if (beta > kTwoPi)
            beta -= kTwoPi;
        // Dividing by the sine keeps both neighbouring segments at distance d. For (0,0), (10,0),
        // (10,10) and d = 1, theta is pi / 2 and len about 1.414, so the middle vertex moves to
        // (9,1) on the left and (11,-1) on the right. Where the line doubles back on itself the
        // sine nears 0, and the vertex stays in place.
        const double len = std::fabs(theta) > kEps ? d[i] / std::sin(theta / 2.0) : 0.0;
        left[i] = rec({v.x + len * std::cos(beta), v.y + len * std::sin(beta)});
        right[i] = rec({v.x - len * std::cos(beta), v.y - len * std::sin(beta)});
    }
}

OffsetRecords copyVertices(const Geometries::LineString* line)
{
    OffsetRecords c(line->getPointsCount());
    for (std::size_t i = 0; i < c.size(); ++i) {
        c[i].x = line->getPoint(i).getX();
        c[i].y = line->getPoint(i).getY();
    }
    return c;
}

} // namespace

// Returns 1 for counter-clockwise, -1 for clockwise and 0 when there are under three points or the
// tested corner is flat. The corner is the rightmost vertex, the upper one on a tie: a simple ring
// cannot bend inwards there, so its turn gives the direction of the whole. The square (0,0),
// (4,0), (4,4), (0,4) is tested at (4,4), where the product is 16.
int ringOrientation(const OffsetRecords& points)
{
    const std::size_t n = points.size();
    if (n < 3)
        return 0;
    std::size_t v = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = points[i].x - points[v].x;
        if (dx > 0.0)
            v = i;
        else if (std::fabs(dx) < kEps && points[i].y > points[v].y)
            v = i;
    }
    const OffsetRecord& prev = points[v == 0 ? n - 1 : v - 1];
    const OffsetRecord& next = points[v == n - 1 ? 0 : v + 1];
    const OffsetRecord& p = points[v];
    const double c = (p.x - prev.x) * (next.y - p.y) - (p.y - prev.y) * (next.x - p.x);
    if (c > kEps)
        return 1;
    if (c < -kEps)
        return -1;
    return 0;
}

OffsetRecords cleanOffsetLine(const OffsetRecords& line, double t, bool indexed)
{
    const bool closed = line.size() >= 4 && manhattan(pt(line.front()), pt(line.back())) <= kEps;
    if (line.size() < 4)
        return line;
    OffsetRecords current;
    // Crossings go first, so that the approach passes start from a line already cut at them.
    walk(line, -1.0, indexed, closed, current);
    OffsetRecords next;
    // Each changing pass is followed by another; the cap bounds lines that
    // would keep changing.
    const std::size_t cap = std::max<std::size_t>(line.size(), 1);
    for (std::size_t pass = 0; pass < cap && current.size() >= 4; ++pass) {
        const bool changed = walk(current, t, indexed, closed, next);
        // The newest result is swapped into current before the test, so the last pass counts even
        // if it changed nothing.
        current.swap(next);
        if (!changed)
            break;
    }
    return current;
}

Geometries::LineString* LineAlgorithm::cacParallelPolyline(const Geometries::LineString* line, double distance)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    OffsetRecords c = copyVertices(line);
    // A line whose last vertex repeats its first is offset as a ring.
    const bool ring = line->getGeometryType() == Geometries::GeometryType_LinearRing ||
        (line->getPointsCount() >= 4 && line->getStart().getX() == line->getEnd().getX() &&
            line->getStart().getY() == line->getEnd().getY());
    if (ring) {
        // A ring found to be clockwise is turned, which puts its inside on the left, the side of a
        // positive distance.
        if (ringOrientation(c) == -1)
            std::reverse(c.begin(), c.end());
    } else {
        // An open line is made to run mainly rightwards or downwards, so the side depends on the
        // sign of the distance and not on how the line was drawn. From (10,0) to (0,0), dx is 10
        // and the line is reversed; a distance of 2 then gives y = 2. The result keeps the new
        // direction.
        const double dx = c.front().x - c.back().x;
        const double dy = c.front().y - c.back().y;
        if (dx > std::fabs(dy) || -dy > std::fabs(dx))
            std::reverse(c.begin(), c.end());
    }
    const double d = std::fabs(distance);
    OffsetRecords left, right;
    offsetPairs(c, ring, std::vector<double>(c.size(), d), left, right);
    // The sign only picks the side; its absolute value is both the offset and the tolerance for
    // approaches.
    const OffsetRecords cleaned = cleanOffsetLine(distance >= 0.0 ? left : right, d, true);
    if (cleaned.size() < 2)
        return nullptr;
    Geometries::LineString* out = GeometryFactory::createLineString();
    for (const OffsetRecord& r : cleaned)
        out->appendPoint(r.x, r.y);
    return out;
}

Geometries::Polygon* LineAlgorithm::cacParallelPolylineGradient(const Geometries::LineString* line, double d1,
    double d2)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    // Unlike the constant offset, the vertex order is kept, because d1 belongs to the first vertex
    // and d2 to the last.
    const OffsetRecords c = copyVertices(line);
    const std::size_t n = c.size();
    std::vector<double> d(n);
    // The distance changes evenly per vertex, not by length along the line: 4 to 1 over four
    // vertices gives 4, 3, 2, 1. The check for two points above keeps n - 1 from being 0.
    for (std::size_t i = 0; i < n; ++i)
        d[i] = d1 - (d1 - d2) * static_cast<double>(i) / static_cast<double>(n - 1);
    OffsetRecords left, right;
    offsetPairs(c, false, d, left, right);
    // One tolerance serves the whole line, so the larger of the two distances is used.
    const OffsetRecords cleaned = cleanOffsetLine(left, std::max(d1, d2), true);
    if (cleaned.size() < 2)
        return nullptr;
    Geometries::LinearRing* ring = GeometryFactory::createLinearRing();
    for (const OffsetRecord& r : cleaned)
        ring->appendPoint(r.x, r.y);
    Geometries::Polygon* polygon = GeometryFactory::createPolygon();
    polygon->setExteriorRing(ring, true);
    return polygon;
}

} // namespace OrnamentKernel
} // namespace Vel
