// Ring stretches and the ways of cutting an outline near its cut vertices:
// caps left out of both sides, sharp ends shared by both.

#include "EntityRing.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {
namespace EntityRing {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

const double kEntityCutPi = 3.14159265358979323846;
// Sides longer than this (data units) are not given up to a neighbouring
// short end edge by the first-point cut.
const double kEntityLongSide = 100.0;

// Squared distance in a straight line, not along the ring; ratios of these values are squares of
// length ratios.
double entitySquared(const LinearRing* ring, std::size_t a, std::size_t b)
{
    return GeometryAlgorithm::cacPtDist(ring->getPoint(a), ring->getPoint(b), false);
}

// These two helpers step through positions in the sorted list of cut vertices, not through ring
// indices, and wrap at its ends. The list must not be empty.
std::size_t entityNext(const std::vector<std::size_t>& v, std::size_t position)
{
    return position + 1 < v.size() ? position + 1 : 0;
}

std::size_t entityPrevious(const std::vector<std::size_t>& v, std::size_t position)
{
    return position > 0 ? position - 1 : v.size() - 1;
}

} // namespace

// Copies the ring from vertex a forward to vertex b. The last ring point repeats the first, so a
// stretch over the closure continues at 1: with 5 points, from 3 to 1 gives 3, 4, 1. Equal or
// out-of-range indices give null, which makeDoublePolyline accepts.
LineString* getLineStringFormIndexs(const LinearRing* ring, std::size_t a, std::size_t b)
{
    const std::size_t n = ring ? ring->getPointsCount() : 0;
    if (a == b || a >= n || b >= n)
        return nullptr;
    Geometries::GeoVectorT<Point> points;
    if (a < b) {
        for (std::size_t k = a; k <= b; ++k)
            points.push_back(ring->getPoint(k));
    } else {
        for (std::size_t k = a; k < n; ++k)
            points.push_back(ring->getPoint(k));
        for (std::size_t k = 1; k <= b; ++k)
            points.push_back(ring->getPoint(k));
    }
    return GeometryFactory::createLineString(std::move(points));
}

// Length along the ring from a forward to b, so swapping the arguments measures the rest of the
// ring. On a unit square with 5 points, from 3 to 1 adds the edges 3-4 and 0-1 and gives 2. Equal
// indices give 0, which the cuts below use to notice a doubled entry.
double cacStretchLength(const LinearRing* ring, std::size_t a, std::size_t b)
{
    const std::size_t n = ring ? ring->getPointsCount() : 0;
    if (a == b || a >= n || b >= n)
        return 0.0;
    double length = 0.0;
    auto add = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            length += Point::Distance(ring->getPoint(k), ring->getPoint(k + 1), true);
    };
    if (a < b) {
        add(a, b);
    } else {
        add(a, n - 1);
        add(0, b);
    }
    return length;
}

double cacVertexAngle(const LinearRing* ring, std::size_t a)
{
    const std::size_t n = ring->getPointsCount();
    // Indices 0 and n - 1 are the same place, so both take their neighbours from n - 2 and 1.
    const bool atClosure = a == 0 || a == n - 1;
    const Point& before = ring->getPoint(atClosure ? n - 2 : a - 1);
    const Point& after = ring->getPoint(atClosure ? 1 : a + 1);
    return GeometryAlgorithm::cacAngle(ring->getPoint(a), before, after, GeometryAlgorithm::GeoALG_ZERO);
}

// Builds one result from the stretches a to b and c to d; what lies between them is left out as a
// cap. Both follow the ring, so the two long sides run in opposite directions until the second is
// reversed. On a square, 0 to 1 and 2 to 3 become 0-1 and 3-2. With byFirst false, the second
// stretch leads and sets the direction.
void makeDoublePolyline(const LinearRing* ring, std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                        bool byFirst, GeometryList& out)
{
    LineString* first = getLineStringFormIndexs(ring, a, b);
    LineString* second = getLineStringFormIndexs(ring, c, d);
    LineString* lead = byFirst ? first : second;
    LineString* follow = byFirst ? second : first;
    // A null stretch is skipped here and below, so a result can hold a single line.
    if (follow)
        follow->reverse();
    Geometries::GeoVectorT<LineString*> parts;
    if (lead)
        parts.push_back(lead);
    if (follow)
        parts.push_back(follow);
    out.push_back(GeometryFactory::createMultiLineString(parts, true));
}

// The two sides together cover the whole ring and meet at both cut vertices, so no cap is dropped.
void cacDoubleLine1(const LinearRing* ring, std::size_t a, std::size_t b, bool byFirst, GeometryList& out)
{
    makeDoublePolyline(ring, a, b, b, a, byFirst, out);
}

// Handles a sharp tip at the start. The caller has put a second copy of that vertex into v, and i
// is the position of the first copy. Both sides meet at the tip, and the stretch from v[d] to v[c]
// at the far end is dropped. With v = 0, 0, 7, 9 and i = 0 the sides are 0 to 7 and 9 to 0.
bool cutAtSharpStart(const LinearRing* ring, std::size_t i, std::size_t j, const std::vector<std::size_t>& v,
                     const CutSettings& settings, GeometryList& out)
{
    const std::size_t n = v.size();
    std::size_t d = 0;
    std::size_t c = 0;
    if (n <= 4) {
        if (i == 0 && (j == 3 || j == 2)) {
            d = 2;
            c = 3;
        } else if (i == 1 && j == 3) {
            d = 3;
            c = 0;
        } else {
            return false;
        }
    } else if (i == 0 && j == n - 1) {
        d = n - 2;
        c = n - 1;
    } else if (j == i + 2) {
        d = j;
        c = entityNext(v, j);
    } else {
        return false;
    }
    // Three entries hold no far cap.
    if (d >= n || c >= n)
        return false;
    // A far stretch as wide as the limit or wider is no cap; the caller then goes on to the other
    // cuts.
    if (!(cacStretchLength(ring, v[d], v[c]) < settings.maxWidth))
        return false;
    makeDoublePolyline(ring, v[i], v[d], v[c], v[i], settings.byFirst, out);
    return true;
}

// The counterpart for a sharp tip at the far end: j is the position of the second copy of that
// vertex, both sides meet there, and the cap from v[d] to v[c] is looked for at the start.
bool cutAtSharpEnd(const LinearRing* ring, std::size_t i, std::size_t j, const std::vector<std::size_t>& v,
                   const CutSettings& settings, GeometryList& out)
{
    const std::size_t n = v.size();
    std::size_t d = 0;
    std::size_t c = 0;
    if (n <= 4) {
        if ((i == 0 || i == 1) && j == 3) {
            d = 0;
            c = 1;
        } else if (i == 0 && j == 2) {
            d = 3;
            c = 0;
        } else {
            return false;
        }
    } else if (i == 0 && j == n - 1) {
        d = 0;
        c = 1;
    } else if (j == i + 2) {
        d = entityPrevious(v, i);
        c = i;
    } else {
        return false;
    }
    if (d >= n || c >= n)
        return false;
    const std::size_t b = v[j];
    const double cap = cacStretchLength(ring, v[d], v[c]);
    if (!(cap < settings.maxWidth))
        return false;
    // When the cap crosses the ring's closure and the stretch before it is shorter, that stretch
    // is taken as the cap instead. With v = 0, 6, 6, 9, 10, i = 0 and j = 2, a stretch 9 to 10
    // shorter than 10 to 0 gives the sides 10 to 6 and 6 to 9.
    if (d == n - 1 && c == 0 && d - 1 != j && cacStretchLength(ring, v[d - 1], v[d]) < cap)
        makeDoublePolyline(ring, v[d], b, b, v[d - 1], settings.byFirst, out);
    else
        makeDoublePolyline(ring, v[c], b, b, v[d], settings.byFirst, out);
    return true;
}

// Cuts when the first corner stretch after the start is itself a large part of the side. It
// returns false, adding nothing to the output, when that stretch is short, and cutWithAdjacentEnd
// is tried next.
bool cutWithLongFirstSide(const LinearRing* ring, std::size_t i, std::size_t j, std::vector<std::size_t> v,
                          const CutSettings& settings, GeometryList& out)
{
    const std::size_t n = v.size();
    if (i + 1 >= n || j >= n)
        return false;
    const std::size_t a = v[i];
    const std::size_t b = v[j];
    const double x = cacStretchLength(ring, a, v[i + 1]);
    const double y = cacStretchLength(ring, a, b);
    // Both conditions must hold to give up: with a width of 10, a first stretch of 15 out of 40 is
    // refused, while 25 out of 60 exceeds twice the width and goes on.
    if (x / y <= 0.5 && x <= 2.0 * settings.maxWidth)
        return false;
    std::size_t e = j;
    if (j >= 1 && j - 1 > i) {
        const std::size_t p = v[j - 1];
        const double pb = entitySquared(ring, p, b);
        const double ab = entitySquared(ring, a, b);
        // The side ends one entry earlier when p and b form a short end edge: neighbouring or
        // coinciding vertices, or angles that add up to about pi, as between parallel sides, with
        // the edge under a fifth of the distance from a to b (0.04 is a ratio of squares).
        if (b - p == 1 || pb == 0.0 || ab == 0.0 ||
            (std::fabs(cacVertexAngle(ring, p) + cacVertexAngle(ring, b) - kEntityCutPi) < 0.27 && pb / ab < 0.04))
            e = j - 1;
    }
    if (e == n - 1) {
        cacDoubleLine1(ring, a, v[e], settings.byFirst, out);
        return true;
    }
    if (e == n - 2) {
        // One entry is left between the two ends. It belongs to the cap at whichever end it is
        // nearer to, and the longer gap becomes the second side.
        if (entitySquared(ring, a, v[n - 1]) <= entitySquared(ring, v[e], v[n - 1]))
            makeDoublePolyline(ring, a, v[e], v[e], v[e + 1], settings.byFirst, out);
        else
            makeDoublePolyline(ring, a, v[e], v[e + 1], a, settings.byFirst, out);
        return true;
    }
    const double length = ring->getLength();
    const double e1 = cacStretchLength(ring, v[e], v[e + 1]);
    const double e2 = cacStretchLength(ring, v[n - 1], a);
    // Caps that would take more than 30% of the outline are refused: with a ring length of 200, 70
    // is too much.
    if (!(length > 0.0) || (e1 + e2) / length > 0.3)
        return false;
    const std::size_t s = e1 > kEntityLongSide ? v[e] : v[e + 1];
    const std::size_t t = e2 > kEntityLongSide ? a : v[n - 1];
    makeDoublePolyline(ring, a, v[e], s, t, settings.byFirst, out);
    return true;
}

// Handles an end edge next to b. The list is taken by value because entries beyond the one after b
// are cut off here, while the caller still needs the full list if this returns false.
bool cutWithAdjacentEnd(const LinearRing* ring, std::size_t i, std::size_t j, std::vector<std::size_t> v,
                        const CutSettings& settings, GeometryList& out)
{
    if (i + 1 >= v.size() || j >= v.size() || j == 0)
        return false;
    const std::size_t a = v[i];
    const std::size_t b = v[j];
    const double widthSquared = settings.maxWidth * settings.maxWidth;
    std::size_t e = j;
    if (j + 1 < v.size()) {
        if (v[j - 1] == b) {
            v.resize(j + 1);
        } else {
            v.resize(j + 2);
            // p is the entry after b. It becomes the end of the first side, e, if the stretch
            // between them looks like the end edge; otherwise it is dropped from the list.
            const std::size_t p = v[j + 1];
            if (p - b == 1) {
                e = j + 1;
            } else {
                const double s1 = p == b ? 0.0 : entitySquared(ring, p, b);
                const double s2 = a == v[i + 1] ? 0.0 : entitySquared(ring, a, v[i + 1]);
                // A ratio of squared lengths, so the limit of 36 below means six times as long. It
                // stays 0 when either length is 0, for instance when the start is doubled, and the
                // width then decides instead.
                const double u = s1 != 0.0 && s2 != 0.0 ? s1 / s2 : 0.0;
                const double sum = cacVertexAngle(ring, p) + cacVertexAngle(ring, b);
                if (std::fabs(sum - kEntityCutPi) < 0.27 && u < 36.0) {
                    e = u != 0.0 || s1 < widthSquared ? j + 1 : j;
                } else {
                    const double atP = GeometryAlgorithm::cacAngle(ring->getPoint(p), ring->getPoint(p - 1),
                                                                   ring->getPoint(p + 1), GeometryAlgorithm::GeoALG_ZERO);
                    if (std::fabs(atP - kEntityCutPi / 2.0) < 0.17 && s1 < widthSquared) {
                        e = j + 1;
                    } else {
                        v.erase(v.begin() + static_cast<std::ptrdiff_t>(j + 1));
                        e = j;
                    }
                }
            }
        }
    }
    const std::size_t m = v.size();
    // The start and the chosen end must be neighbours in the list, either directly or across the
    // ring's closure; other layouts are left to the later cuts.
    if (!(e == i + 1 || (i == 0 && e == m - 1)))
        return false;
    if (m < 4) {
        cacDoubleLine1(ring, a, b, settings.byFirst, out);
        return true;
    }
    if (e == i + 1) {
        makeDoublePolyline(ring, a, v[e], v[entityNext(v, e)], v[entityPrevious(v, i)], settings.byFirst, out);
        return true;
    }
    const double x = cacStretchLength(ring, v[0], v[1]);
    std::size_t g = v[1];
    std::size_t h = v[e];
    // A zero stretch means the start vertex is doubled, so there is no near cap to compare with.
    // The far cap is dropped only if the remaining second side keeps more than 0.9 of the first
    // one's length.
    if (x == 0.0) {
        h = cacStretchLength(ring, v[1], v[e - 1]) / cacStretchLength(ring, v[e], v[0]) > 0.9 ? v[e - 1] : v[e];
    } else if (x <= settings.maxWidth) {
        // The far cap is dropped unless it is more than five times the near one: with a near cap
        // of 2, a far stretch of 12 stays part of the side.
        h = cacStretchLength(ring, v[e - 1], v[e]) / x > 5.0 ? v[e] : v[e - 1];
    } else {
        g = v[0];
        h = cacStretchLength(ring, v[e - 1], v[e]) < settings.maxWidth ? v[e - 1] : v[e];
    }
    makeDoublePolyline(ring, v[e], v[0], g, h, settings.byFirst, out);
    return true;
}

bool cutByEndCaps(const LinearRing* ring, std::size_t i, std::size_t j, const std::vector<std::size_t>& v,
                  const CutSettings& settings, GeometryList& out)
{
    const std::size_t n = v.size();
    if (i >= n || j >= n || i == j)
        return false;
    const std::size_t a = v[i];
    const std::size_t b = v[j];
    const double width = settings.maxWidth;
    // The cut vertices are neighbours in the list, so the first side is the stretch between them.
    // The stretches on either side of it are caps, and one wider than the limit stays in the
    // second side.
    if (i + 1 == j || j + 1 == i) {
        std::size_t next = v[entityNext(v, j)];
        std::size_t previous = v[entityPrevious(v, i)];
        if (cacStretchLength(ring, b, next) > width)
            next = b;
        if (cacStretchLength(ring, previous, a) > width)
            previous = a;
        makeDoublePolyline(ring, a, b, next, previous, settings.byFirst, out);
        return true;
    }
    if (i == 0 && j == n - 1) {
        const double x = cacStretchLength(ring, v[0], v[1]);
        std::size_t g = v[1];
        std::size_t h = 0;
        if (x == 0.0)
            h = cacStretchLength(ring, v[1], v[j - 1]) / cacStretchLength(ring, v[j], v[0]) <= 0.9 ? v[j] : v[j - 1];
        else
            h = cacStretchLength(ring, v[j - 1], v[j]) / x > 5.0 ? v[j] : v[j - 1];
        // Unlike the similar branch in cutWithAdjacentEnd, both ends are tested against the width
        // after the choice, and a cap that is too wide goes back to the side.
        if (cacStretchLength(ring, v[0], g) > width)
            g = v[0];
        if (cacStretchLength(ring, h, v[j]) > width)
            h = v[j];
        makeDoublePolyline(ring, v[j], v[0], g, h, settings.byFirst, out);
        return true;
    }
    // The cap at each end: the shorter adjacent corner stretch, when it is
    // shorter than the width; else the side ends at the cut vertex.
    auto cap = [&](std::size_t position, std::size_t& first, std::size_t& second) {
        const std::size_t at = v[position];
        const std::size_t next = v[entityNext(v, position)];
        const std::size_t previous = v[entityPrevious(v, position)];
        const double ahead = cacStretchLength(ring, at, next);
        const double behind = cacStretchLength(ring, previous, at);
        first = at;
        second = at;
        if (ahead <= behind) {
            if (ahead < width)
                second = next;
        } else if (behind < width) {
            first = previous;
        }
    };
    // l[0] to l[1] is the cap at i and l[2] to l[3] the cap at j, both in ring order; a cap that
    // was not found has two equal ends.
    std::size_t l[4];
    cap(i, l[0], l[1]);
    cap(j, l[2], l[3]);
    const std::size_t nI = v[entityNext(v, i)];
    const std::size_t nJ = v[entityNext(v, j)];
    // Two caps that touch would leave an empty side between them, so one moves on by an entry.
    // With v = 0, 3, 6, 9, i = 0 and j = 2, the caps 0-3 and 3-6 become 0-3 and 6-9, which leaves
    // the sides 9 to 0 and 3 to 6.
    if (l[1] == l[2]) {
        l[2] = l[3];
        l[3] = nJ;
    } else if (l[3] == l[0]) {
        l[0] = l[1];
        l[1] = nI;
        // l[2], l[3] keep their places: [L1, nI, L2, L3].
    }
    // The side that has the first cut vertex at one of its ends is passed first, so that byFirst
    // refers to it.
    if (l[1] == a || l[2] == a)
        makeDoublePolyline(ring, l[1], l[2], l[3], l[0], settings.byFirst, out);
    else
        makeDoublePolyline(ring, l[3], l[0], l[1], l[2], settings.byFirst, out);
    return true;
}

} // namespace EntityRing
} // namespace RefineKernel
} // namespace Vel
