// Corner cutting: styles 1 and 2 over disjoint triples, 9 over every
// vertex and 10 over the sharp corners only.

#include "SmoothStyles.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {
namespace smooth {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;

namespace {

constexpr double kCutZero = 1e-9;
const double kHalfPi = GeometryAlgorithm::GeoALG_PI / 2;

// The disjoint triples (0, 1, 2), (3, 4, 5) ... are the first 3 * (n / 3)
// points; the one or two after them are the rest points, kept as they
// stand. A closed line is grouped the same way, so its closing point stays
// last and no point is lost to a closing triple.
typedef void (*TripleCut)(const XY& a, const XY& b, const XY& c, Points& out);

bool triplePasses(const Points& in, bool closed, double rate, TripleCut cut, Points& out)
{
    out = in;
    Points next;
    for (double r = 0; r < rate; ++r) {
        const std::size_t triples = out.size() / 3;
        if (triples == 0)
            break; // every further pass would leave the points as they are
        next.clear();
        for (std::size_t t = 0; t < triples; ++t) {
            cut(out[3 * t], out[3 * t + 1], out[3 * t + 2], next);
            if (next.size() > kVertexCap)
                return false;
        }
        next.insert(next.end(), out.begin() + static_cast<std::ptrdiff_t>(3 * triples), out.end());
        if (next.size() > kVertexCap)
            return false;
        const bool unchanged = next.size() == out.size() &&
                               std::equal(next.begin(), next.end(), out.begin(), same);
        out.swap(next);
        if (unchanged)
            break;
    }
    if (closed && !out.empty() && !same(out.front(), out.back()))
        out.push_back(out.front());
    return true;
}

void erasedCapeTriple(const XY& a, const XY& b, const XY& c, Points& out)
{
    out.push_back(a);
    out.push_back(lerp(a, b, 0.75));
    out.push_back(lerp(c, b, 0.75));
    out.push_back(c);
}

// Whether the foot of p on the line a-b falls within the segment.
bool footWithin(const XY& a, const XY& b, const XY& p)
{
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(point(a), point(b), point(p), foot, kCutZero);
    return GeometryAlgorithm::checkPointOnLine(point(a), point(b), foot, kCutZero);
}

// A triple whose construction fails (a zero-length leg, parallel lines)
// passes through unchanged: dropping it would cut a gap into the line.
void tangentErasedCapeTriple(const XY& a, const XY& b, const XY& c, Points& out)
{
    const double d1 = dist(a, b), d2 = dist(c, b);
    Point p, q;
    bool built = d1 != 0 && d2 != 0;
    if (built) {
        const XY m{(d2 * a.x + d1 * c.x) / (d1 + d2), (d2 * a.y + d1 * c.y) / (d1 + d2)};
        const XY along = b.y != m.y ? XY{b.x + 1, b.y + (m.x - b.x) / (b.y - m.y)} : XY{b.x, b.y + 1};
        const XY o{(3 * b.x - m.x) / 2, (3 * b.y - m.y) / 2};
        const XY r = lerp(a, b, 0.5), t = lerp(b, c, 0.5);
        built = GeometryAlgorithm::cacPointOn2Line(point(b), point(along), point(o), point(r), p, kCutZero) &&
                GeometryAlgorithm::cacPointOn2Line(point(b), point(along), point(o), point(t), q, kCutZero);
    }
    if (!built) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        return;
    }
    const XY w = lerp(a, xy(p), 0.75), x = lerp(b, xy(p), 0.75);
    const XY y = lerp(b, xy(q), 0.75), z = lerp(c, xy(q), 0.75);
    out.push_back(a);
    if (footWithin(a, b, w))
        out.push_back(w);
    if (footWithin(a, b, x))
        out.push_back(x);
    out.push_back(b);
    if (footWithin(b, c, y))
        out.push_back(y);
    if (footWithin(b, c, z))
        out.push_back(z);
    out.push_back(c);
}

// Every vertex replaced by the two points at the fraction a of its legs; an
// open line keeps its end points, a closed one is closed again.
void cutCornersOnce(const Points& in, double a, bool closed, Points& out)
{
    const std::size_t segments = in.size() - 1;
    out.resize(closed ? 2 * segments + 1 : 2 * segments);
    XY* o = out.data();
    if (!closed)
        *o++ = in.front();
    for (std::size_t k = 0; k < segments; ++k) {
        const XY p = in[k];
        const XY q = in[k + 1];
        if (closed || k != 0)
            *o++ = XY{p.x + a * (q.x - p.x), p.y + a * (q.y - p.y)};
        if (closed || k + 1 != segments)
            *o++ = XY{q.x + a * (p.x - q.x), q.y + a * (p.y - q.y)};
    }
    *o = closed ? out.front() : in.back();
}

struct Triple {
    XY a, b, c;
};

// The overlapping triples (i, i + 1, i + 2); a closed list adds the corner
// at its first point, (n - 2, 0, 1).
void overlapTriples(const Points& in, std::vector<Triple>& out)
{
    out.clear();
    for (std::size_t i = 0; i + 2 < in.size(); ++i)
        out.push_back(Triple{in[i], in[i + 1], in[i + 2]});
    if (in.size() >= 3 && same(in.front(), in.back()))
        out.push_back(Triple{in[in.size() - 2], in[0], in[1]});
}

// The corner at b cut k times, each pass cutting every corner of the last
// pass's points between a and c; a and c are not returned.
void cutCornerLocally(const Triple& corner, double ratio, int passes, Points& out)
{
    std::vector<Triple> triples{corner};
    Points d;
    for (int r = 0; r < passes; ++r) {
        const bool lastPass = r + 1 == passes;
        d.clear();
        if (!lastPass)
            d.push_back(corner.a);
        for (const Triple& t : triples) {
            d.push_back(lerp(t.b, t.a, ratio));
            d.push_back(lerp(t.b, t.c, ratio));
        }
        if (!lastPass) {
            d.push_back(corner.c);
            overlapTriples(d, triples);
        }
    }
    out.insert(out.end(), d.begin(), d.end());
}

bool isSharpCorner(const Triple& t)
{
    const double angle = GeometryAlgorithm::cacAngle(point(t.b), point(t.a), point(t.c), kCutZero);
    const double offLine = GeometryAlgorithm::cacPtDistToLine(point(t.c), point(t.a), point(t.b), false, false, kCutZero);
    const double span = (t.a.x - t.c.x) * (t.a.x - t.c.x) + (t.a.y - t.c.y) * (t.a.y - t.c.y);
    // cacPtDistToLine gives the plain distance when c equals a: squared here.
    const double offSquared = span == 0 ? offLine * offLine : offLine;
    return offSquared / span > 0.5 || angle < kHalfPi;
}

} // namespace

bool erasedCape(const Points& in, bool closed, double rate, Points& out)
{
    // Each pass turns every triple into four points: the sizes are known
    // before any pass runs.
    std::size_t size = in.size();
    for (double r = 0; r < rate && size >= 3; ++r) {
        size = 4 * (size / 3) + size % 3;
        if (size > kVertexCap)
            return false;
    }
    return triplePasses(in, closed, rate, erasedCapeTriple, out);
}

bool tangentErasedCape(const Points& in, bool closed, double rate, Points& out)
{
    return triplePasses(in, closed, rate, tangentErasedCapeTriple, out);
}

bool erasedCapeTension(const Points& in, bool closed, double rate, double tension, Points& out, Points& spare)
{
    if (in.size() < 3)
        return false;
    const double a = 0.05 + 0.4 * tension;
    out = in;
    for (double r = 0; r < rate; ++r) {
        if (2 * out.size() > kVertexCap)
            return false;
        cutCornersOnce(out, a, closed, spare);
        out.swap(spare);
    }
    return true;
}

bool adaptiveErasedCapeTension(const Points& in, bool closed, double rate, double tension, Points& out)
{
    if (in.size() < 3)
        return false;
    const double a = 0.05 + 0.4 * tension;
    const int passes = static_cast<int>(rate);
    const std::size_t perCorner = std::size_t(2) << (passes - 1);
    std::vector<Triple> triples;
    overlapTriples(in, triples);
    out.clear();
    if (!closed)
        out.push_back(in.front());
    for (const Triple& t : triples) {
        if (isSharpCorner(t)) {
            if (out.size() + perCorner > kVertexCap)
                return false;
            cutCornerLocally(t, a, passes, out);
        } else {
            out.push_back(t.b);
        }
    }
    if (closed)
        out.push_back(out.front());
    else
        out.push_back(in.back());
    return out.size() <= kVertexCap;
}

} // namespace smooth
} // namespace RefineKernel
} // namespace Vel
