// Douglas-Peucker simplification: a vertex survives when it lies farther than
// the tolerance from the chord of the stretch that holds it.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

using Indices = std::vector<std::size_t>;

// Vertex access over raw coordinate arrays or a point vector.
struct ArrayVertices {
    const double* xs;
    const double* ys;
    double x(std::size_t i) const { return xs[i]; }
    double y(std::size_t i) const { return ys[i]; }
};

struct PointVertices {
    const Point* points;
    double x(std::size_t i) const { return points[i].getX(); }
    double y(std::size_t i) const { return points[i].getY(); }
};

// Every vertex strictly between a and b is eligible.
struct AllBetween {
    template <class F>
    void forEach(std::size_t a, std::size_t b, F f) const
    {
        for (std::size_t i = a + 1; i < b; ++i)
            f(i);
    }
};

// Only the candidate vertices (sorted, unique) strictly between a and b.
struct CandidatesBetween {
    const Indices* sorted;
    template <class F>
    void forEach(std::size_t a, std::size_t b, F f) const
    {
        for (auto it = std::upper_bound(sorted->begin(), sorted->end(), a); it != sorted->end() && *it < b; ++it)
            f(*it);
    }
};

// cacPtDistToLine(P[a], P[b], P[i], true, false, zeroTol), inlined for the
// inner loop: the squared distance from the chord's line, or the plain
// distance from P[a] when the chord has no length.
struct ChordDistance {
    double xa, ya, dx, dy, lengthSquared, zeroTol;

    template <class V>
    ChordDistance(const V& v, std::size_t a, std::size_t b, double zero)
        : xa(v.x(a)), ya(v.y(a)), dx(v.x(b) - v.x(a)), dy(v.y(b) - v.y(a)), lengthSquared(dx * dx + dy * dy),
          zeroTol(zero)
    {
    }
    double operator()(double x, double y) const
    {
        if (lengthSquared == 0.0)
            return std::sqrt((x - xa) * (x - xa) + (y - ya) * (y - ya));
        const double c = (y - ya) * dx - (x - xa) * dy;
        const double d = c * c / lengthSquared;
        return d < -zeroTol ? -d : d;
    }
};

// Splits the stretch (a, b) and appends the kept vertices in pre-order: the
// farthest vertex, then those of its left part, then those of its right
// part. An explicit stack replaces the recursion so that long lines cannot
// exhaust the call stack; popping the left part first keeps the order.
template <class V, class Eligible>
void splitStretch(const V& v, const Eligible& eligible, std::size_t a, std::size_t b, double tolSquared,
    double zeroTol, Indices& result)
{
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    stack.emplace_back(a, b);
    while (!stack.empty()) {
        const std::size_t from = stack.back().first;
        const std::size_t to = stack.back().second;
        stack.pop_back();
        if (to <= from + 1)
            continue;
        const ChordDistance distance(v, from, to, zeroTol);
        bool found = false;
        std::size_t farthest = 0;
        double largest = 0.0;
        eligible.forEach(from, to, [&](std::size_t i) {
            const double d = distance(v.x(i), v.y(i));
            // Strictly larger: on equal distances the lowest index stays.
            if (!found || d > largest) {
                found = true;
                farthest = i;
                largest = d;
            }
        });
        if (!found || !(largest > tolSquared))
            continue;
        result.push_back(farthest);
        stack.emplace_back(farthest, to);
        stack.emplace_back(from, farthest);
    }
}

template <class V>
bool sameAsFirst(const V& v, std::size_t i)
{
    return v.x(i) == v.x(0) && v.y(i) == v.y(0);
}

// Steps shared by the point-sequence forms: trailing copies of the first
// vertex are set aside, the rest is split, and the set-aside end comes back.
// minRemaining is 0 for point sequences and 1 for raw arrays.
template <class V>
Indices simplifySequence(const V& v, std::size_t n, double tolSquared, double zeroTol, std::size_t minRemaining)
{
    Indices result;
    if (n < 2)
        return result;
    std::size_t e = n;
    while (e > minRemaining && sameAsFirst(v, e - 1))
        --e;
    if (e < 2)
        return result;
    result.push_back(0);
    if (e != 2)
        splitStretch(v, AllBetween(), 0, e - 1, tolSquared, zeroTol, result);
    if (e < n)
        result.push_back(e - 1);
    result.push_back(n - 1);
    return result;
}

// A closed ring that simplified to a triangle or a flat quadrilateral
// collapses to two vertices.
void applyClosedRingRule(const PointVertices& v, std::size_t n, double tolSquared, double zeroTol, Indices& result)
{
    if (v.x(0) != v.x(n - 1) || v.y(0) != v.y(n - 1))
        return;
    if (result.size() == 4) {
        const ChordDistance distance(v, result[0], result[1], zeroTol);
        if (distance(v.x(result[2]), v.y(result[2])) <= tolSquared)
            result.resize(2);
    } else if (result.size() == 3) {
        result.resize(2);
    }
}

Indices simplifyPoints(double tol, const GeoVectorT<Point>& points, bool closedRings, double zeroTol, bool sorted)
{
    const std::size_t n = points.size();
    const PointVertices v{ points.data() };
    const double tolSquared = tol * tol;
    Indices result = simplifySequence(v, n, tolSquared, zeroTol, 0);
    if (!result.empty() && closedRings)
        applyClosedRingRule(v, n, tolSquared, zeroTol, result);
    if (result.size() < 2)
        result.clear();
    if (sorted)
        std::sort(result.begin(), result.end());
    return result;
}

void copyInto(const Indices& result, AlgorithmVectorT<std::size_t>& out)
{
    out.clear();
    out.reserve(result.size());
    for (std::size_t index : result)
        out.push_back(index);
}

} // namespace

void GeometryAlgorithm::simplifyLines(double tol, int n, const double* xs, const double* ys, int& count,
    int*& indices, double zeroTol)
{
    count = 0;
    indices = nullptr;
    if (n < 2 || !xs || !ys)
        return;
    const ArrayVertices v{ xs, ys };
    Indices result = simplifySequence(v, static_cast<std::size_t>(n), tol * tol, zeroTol, 1);
    if (result.size() < 2)
        return;
    std::sort(result.begin(), result.end());
    count = static_cast<int>(result.size());
    indices = static_cast<int*>(::operator new(result.size() * sizeof(int)));
    for (std::size_t i = 0; i < result.size(); ++i)
        indices[i] = static_cast<int>(result[i]);
}

void GeometryAlgorithm::simplifyLines(double tol, const LineString* line, IndexVector& out, double zeroTol,
    bool sorted)
{
    if (!line) {
        out.clear();
        return;
    }
    simplifyLines(tol, line->getPoints(), out, zeroTol, sorted);
}

void GeometryAlgorithm::simplifyLines(double tol, const GeoVector<Point>& points, IndexVector& out, double zeroTol,
    bool sorted)
{
    copyInto(simplifyPoints(tol, points, true, zeroTol, sorted), out);
}

void GeometryAlgorithm::simplifyLines(double tol, const GeoVector<Point>& points, const IndexVector& candidates,
    IndexVector& out, double zeroTol, bool sorted)
{
    out.clear();
    const std::size_t n = points.size();
    if (n < 2 || candidates.empty())
        return;
    Indices set;
    set.reserve(candidates.size());
    for (std::size_t c : candidates) {
        // Indices past the end name no vertex.
        if (c < n)
            set.push_back(c);
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (set.empty())
        return;

    const PointVertices v{ points.data() };
    const std::size_t g = set.front();
    std::size_t h = set.back();
    while (h > g && v.x(h) == v.x(g) && v.y(h) == v.y(g))
        --h;
    if (h <= g)
        return;

    Indices result(1, g);
    splitStretch(v, CandidatesBetween{ &set }, g, h, tol * tol, zeroTol, result);
    result.push_back(h);
    if (sorted)
        std::sort(result.begin(), result.end());
    copyInto(result, out);
}

void GeometryAlgorithm::simplifyLines(double tol, Geometry* geometry, bool closedRings, double zeroTol)
{
    if (!geometry)
        return;
    GeoVector<LineString*> lines;
    GeometryUtil::getLineString(geometry, lines);
    for (LineString* line : lines) {
        if (!line)
            continue;
        const Indices kept = simplifyPoints(tol, line->getPoints(), closedRings, zeroTol, true);
        if (kept.empty()) {
            line->clear(true);
            continue;
        }
        GeoVector<Point> copies;
        copies.reserve(kept.size());
        for (std::size_t index : kept)
            copies.push_back(line->getPoint(index));
        line->clear(true);
        line->appendPoints(copies);
    }
}

} // namespace Algorithm
} // namespace Vel
