// Centre lines of eight-corner outlines with two notches: the T (notches
// flanking a stem) and the step (notches on opposite sides).

#include "NotchOutline.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace NotchOutline {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;

namespace {

// Turns an eight-corner outline with two notches into centre lines, with one builder for the T and
// one for the step. Both first renumber the corners so that the notch apexes sit at fixed indices;
// the helpers address corners and edges by those indices and give nonsense on a ring that has not
// been renumbered. Edge lengths and their ratios then pick a construction, whose point lists go to
// linesOf. The construction steps share one Crossing, and a failed intersection makes the builder
// return null.
constexpr int kFlatEndCap = 2;
constexpr int kBufferQuadrantSegments = 2;
constexpr double kStraightCover = 0.8;

// The two notches and the eight corners, or false.
bool twoNotches(const Geometries::LinearRing* ring, const std::vector<TriTopoPolygon*>& notches, Corners& corners,
                Notch& t1, Notch& t2)
{
    // The size test must come first, because the later operands index notches[0] and notches[1].
    // On false, the output arguments may be only partly filled.
    return notches.size() == 2 && cornersOf(ring, 8, corners) && notchOf(notches[0], t1) &&
           notchOf(notches[1], t2);
}

std::array<double, 8> lengthsOf(const Corners& v)
{
    std::array<double, 8> len{};
    for (int k = 0; k < 8; ++k)
        len[static_cast<std::size_t>(k)] = edgeLength(v, k);
    return len;
}

// One arm of the T, from the middle of its end edge to the junction of the centre lines. q is a
// plain distance to the junction, while h is the squared length that sticks out past the junction
// area, so h may only be compared with squared limits.
struct Arm {
    Point end;
    double q;
    double h;
};

// Places the junction where the bar's centre line meets the stem's, then drops arms too short to
// matter. With no arm dropped it writes to lists itself and returns an empty list; otherwise the
// returned list is the whole result.
PointList junctionLines(const Corners& v, double len0, double lTRemainLengthEpsilon, std::vector<PointList>& lists,
                        Crossing& crossing)
{
    const Point mA = mid(v[0], v[7]);
    const Point mB = mid(v[1], v[2]);
    const Point mC = mid(v[4], v[5]);
    const Point o = crossing.lines(mA, mB, mC, mid(v[3], v[6]));
    if (!crossing.ok)
        return PointList();
    // The bar arms are cut at the stem side nearest to them, the stem arm at the line joining the
    // two apexes. What lies outside the cut is the visible part of the arm.
    std::array<Arm, 3> arms = {Arm{mA, dist(mA, o), dist2(mA, crossing.lines(mA, o, v[5], v[6]))},
                               Arm{mB, dist(mB, o), dist2(mB, crossing.lines(mB, o, v[3], v[4]))},
                               Arm{mC, dist(mC, o), dist2(mC, crossing.lines(mC, o, v[3], v[6]))}};
    if (!crossing.ok)
        return PointList();
    std::array<int, 3> order = {0, 1, 2};
    // Sorts arm numbers, not arms, so that dropped[] and the choices below can still tell bar from
    // stem. Equal arms keep the order bar, bar, stem.
    std::stable_sort(order.begin(), order.end(), [&arms](int a, int b) {
        return arms[static_cast<std::size_t>(a)].h < arms[static_cast<std::size_t>(b)].h;
    });
    const Arm& h0 = arms[static_cast<std::size_t>(order[0])];
    const Arm& h1 = arms[static_cast<std::size_t>(order[1])];
    const Arm& h2 = arms[static_cast<std::size_t>(order[2])];
    const double x = lTRemainLengthEpsilon * lTRemainLengthEpsilon;
    bool dropped[3] = {false, false, false};
    int droppedCount = 0;
    // One arm goes if it sticks out less than the tolerance and the next is over twice as long to
    // the junction. With a tolerance of 10, x is 100, so an arm sticking out by 6 (h = 36)
    // qualifies. Failing that, two go if the longest sticks out over three times as far as the
    // second (9 on squares) and clearly outreaches both together.
    if (h1.q > 2.0 * h0.q && h0.h < x) {
        dropped[order[0]] = true;
        droppedCount = 1;
    } else if (h2.h > 9.0 * h1.h && h1.h < x && 0.8 * h2.q > h1.q + h0.q) {
        dropped[order[0]] = dropped[order[1]] = true;
        droppedCount = 2;
    }
    if (droppedCount == 0) {
        lists.push_back(listOf({mA, mB}));
        // The stem gets its own line only if it reaches more than a third of the outer side: with
        // len0 = 30, a stem of 11 is drawn and one of 9 is not.
        if (len0 < 3.0 * arms[2].q)
            lists.push_back(listOf({o, mC}));
        return PointList();
    }
    if (droppedCount == 1) {
        if (dropped[0])
            return listOf({mB, o, mC});
        if (dropped[1])
            return listOf({mA, o, mC});
        return listOf({mA, mB});
    }
    // One straight line from the remaining arm's end through the junction to
    // the opposite side.
    const int kept = order[2];
    const Point& r = arms[static_cast<std::size_t>(kept)].end;
    Point end;
    if (kept == 0)
        end = crossing.lines(r, o, v[1], v[2]);
    else if (kept == 1)
        end = crossing.lines(r, o, v[7], v[0]);
    else
        end = crossing.lines(r, o, v[0], v[1]);
    if (!crossing.ok)
        return PointList();
    return listOf({r, end});
}

// A line across the bar from the middle of the outer side, used when the T is much taller than
// wide. The stem end is the preferred target, then inner side 2, then inner side 6, with the
// middle between v[2] and v[7] as the fallback.
PointList dropLine(const Corners& v)
{
    const Point a = mid(v[0], v[1]);
    const Point onStemEnd = project(a, v[4], v[5]);
    if (GeometryAlgorithm::cacPointLeftRightOnLine(v[4], v[5], onStemEnd, GeometryAlgorithm::GeoALG_ZERO) == 3)
        return listOf({a, onStemEnd});
    Point end = mid(v[2], v[7]);
    const Point onInner2 = project(a, v[2], v[3]);
    const Point onInner6 = project(a, v[6], v[7]);
    if (GeometryAlgorithm::cacPointLeftRightOnLine(v[2], v[3], onInner2, GeometryAlgorithm::GeoALG_ZERO) == 3)
        end = onInner2;
    else if (GeometryAlgorithm::cacPointLeftRightOnLine(v[6], v[7], onInner6, GeometryAlgorithm::GeoALG_ZERO) == 3)
        end = onInner6;
    const double rho4 = GeometryAlgorithm::cacPtDistToLine(a, end, v[4], true, false, GeometryAlgorithm::GeoALG_ZERO);
    const double rho5 = GeometryAlgorithm::cacPtDistToLine(a, end, v[5], true, false, GeometryAlgorithm::GeoALG_ZERO);
    // Snaps to a stem-end corner that lies within 1.0 of the line, taking the nearer one. At equal
    // distances the end stays where it was.
    if (rho4 < 1.0 && rho4 < rho5)
        end = v[4];
    else if (rho5 < 1.0 && rho4 > rho5)
        end = v[5];
    return listOf({a, end});
}

PointList endLine(const Corners& v, const std::array<double, 8>& len)
{
    // Squares of lengths order the same way as the lengths, so this asks whether bar end 7 is
    // longer than the outer side. If not, the line runs along the bar.
    if (len[7] * len[7] > len[0] * len[0]) {
        const Point a = mid(v[0], v[1]);
        // Finds the edge facing the middle of the outer side. Measured from v[1], edge 2 covers
        // the first len[2], the stem end the next len[4], and edge 6 the rest. With len[0] = 10
        // and len[2] = 6 the ratio is 0.36 and edge 2 is hit; with len[2] = 3 and len[4] = 3 the
        // sum gives 0.6, hence the stem end.
        if (len[2] * len[2] / (len[0] * len[0]) > 0.25)
            return listOf({a, project(a, v[2], v[3])});
        if ((len[4] + len[2]) / len[0] > 0.5)
            return listOf({a, project(a, v[4], v[5])});
        return listOf({a, project(a, v[6], v[7])});
    }
    return listOf({mid(v[0], v[7]), mid(v[1], v[2])});
}

} // namespace

Geometry* buildTLines(const Geometries::LinearRing* ring, const std::vector<TriTopoPolygon*>& notches,
                      double fuzzyTolerance, double lTRemainLengthEpsilon)
{
    Corners corners;
    Notch t1;
    Notch t2;
    if (!twoNotches(ring, notches, corners, t1, t2))
        return nullptr;
    const int i1 = findCorner(corners, t1.apex, fuzzyTolerance);
    const int i2 = findCorner(corners, t2.apex, fuzzyTolerance);
    if (i1 < 0 || i2 < 0)
        return nullptr;
    Corners v;
    // The apexes of a T are three corners apart on the stem side. For i1 = 5 and i2 = 2 the start
    // is 7, which puts corner 5 at index 6 and corner 2 at index 3. In the opposite order the ring
    // is reversed, where corner i1 has index 7 - i1, so the same layout results.
    if (i1 == (i2 + 3) % 8)
        v = normalised(corners, i1 + 2, false);
    else if (i2 == (i1 + 3) % 8)
        v = normalised(corners, (7 - i1) + 2, true);
    else
        return nullptr;
    // Apexes at 3 and 6; edge 0 the bar's outer side, 1 and 7 the bar ends,
    // 2 and 6 its inner sides, 3 and 5 the stem sides, 4 the stem end.
    const std::array<double, 8> len = lengthsOf(v);
    // r compares the width with the full height (bar plus stem), g is the stem's share of the
    // width and d the bar's share of the height. The row is 0 for wide, 1 for tall and 2 for
    // nearly square outlines.
    const double r = len[0] / (len[1] + len[3]);
    const double g = len[4] / len[0];
    const double d = len[1] / (len[1] + len[3]);
    const int row = r > 1.5 ? 0 : (r < 2.0 / 3.0 ? 1 : 2);

    Crossing crossing;
    std::vector<PointList> lists;
    // Ignores the notches and treats the T as its enclosing box with corners x, v[1], v[0] and y.
    // Form 0 runs along the width, form 1 along the height, and form 2 takes whichever is longer,
    // with the width winning a tie.
    const auto box = [&](int form) {
        const Point x = crossing.lines(v[1], v[2], v[4], v[5]);
        const Point y = crossing.lines(v[7], v[0], v[4], v[5]);
        if (!crossing.ok)
            return PointList();
        if (form == 2)
            form = len[0] * len[0] < dist2(x, v[1]) ? 1 : 0;
        if (form == 1)
            return listOf({mid(x, y), mid(v[0], v[1])});
        return listOf({mid(x, v[1]), mid(y, v[0])});
    };
    // Ignores the bar's overhangs and extends the stem up to the outer side. The line follows the
    // stem unless orCross is set and the extended stem is wider than long.
    const auto stem = [&](bool orCross) {
        const Point x = crossing.lines(v[0], v[1], v[3], v[4]);
        const Point y = crossing.lines(v[0], v[1], v[5], v[6]);
        if (!crossing.ok)
            return PointList();
        if (orCross && dist2(y, x) > dist2(v[4], x))
            return listOf({mid(x, v[4]), mid(y, v[5])});
        return listOf({mid(y, x), mid(v[4], v[5])});
    };
    const auto barLine = [&]() { return listOf({mid(v[0], v[7]), mid(v[1], v[2])}); };

    // Example: lengths 30, 5, 10 and 8 for edges 0, 1, 3 and 4 give g = 0.27 and d = 0.33, so the
    // arms are weighed; a stem end of 20 gives g = 0.67 and leads to stem(true). The second test
    // also takes d of exactly 0.5, leaving the last two branches strictly above or below it.
    if (g < 0.5 && d < 0.5) {
        lists.push_back(junctionLines(v, len[0], lTRemainLengthEpsilon, lists, crossing));
    } else if (g <= 0.5 || d == 0.5) {
        lists.push_back(row == 0 ? barLine() : (row == 1 ? dropLine(v) : endLine(v, len)));
    } else if (d > 0.5) {
        lists.push_back(box(row == 0 ? 0 : (row == 1 ? 1 : 2)));
    } else {
        lists.push_back(row == 1 ? stem(false) : stem(true));
    }
    if (!crossing.ok)
        return nullptr;
    return linesOf(lists);
}

namespace {

// The first stepped construction on the corners v (lengths len).
PointList firstStepped(const Corners& v, const std::array<double, 8>& len, Crossing& c)
{
    // Each tail ends at the shorter of its two outer edges: 7 or 6 at the start, 2 or 3 at the
    // finish. Ties go to edges 7 and 3. The four cases below are the combinations, and the neck
    // runs between edges 0 and 4.
    const bool long7 = len[7] > len[6];
    const bool long3 = len[3] > len[2];
    if (!long7 && long3) {
        const Point s = mid(v[7], v[0]);
        const Point e = mid(v[2], v[3]);
        const Point f = along(v[6], v[5], len[7] / 2.0);
        const Point g = along(v[4], v[5], len[2] / 2.0);
        // f lies half of edge 7 along edge 5, level with the tail's centre. With len[7] = 4 and
        // len[5] = 1 it would pass the apex v[5], so one bend suffices; with len[5] = 3 it stays
        // on the edge and the path enters the neck through h.
        if (len[7] / 2.0 > len[5])
            return listOf({s, c.lines(s, f, g, e), e});
        const Point m = c.lines(v[6], v[5], v[0], v[1]);
        const Point l = c.lines(v[2], v[1], v[4], v[5]);
        const Point h = mid(m, v[5]);
        const Point ee = mid(v[1], l);
        return listOf({s, f, h, c.lines(h, ee, e, g), e});
    }
    if (long7 && !long3) {
        const Point s = mid(v[7], v[6]);
        const Point e = mid(v[4], v[3]);
        const Point g = along(v[0], v[1], len[6] / 2.0);
        const Point f = along(v[2], v[1], len[3] / 2.0);
        if (len[3] / 2.0 > len[1])
            return listOf({s, c.lines(e, f, g, s), e});
        const Point m = c.lines(v[6], v[5], v[0], v[1]);
        const Point l = c.lines(v[2], v[1], v[4], v[5]);
        const Point ee = mid(m, v[5]);
        const Point h = mid(v[1], l);
        return listOf({s, c.lines(ee, h, g, s), h, f, e});
    }
    if (long7 && long3) {
        const Point s = mid(v[7], v[6]);
        const Point e = mid(v[2], v[3]);
        const Point t = along(v[0], v[1], len[6] / 2.0);
        const Point ee = along(v[4], v[5], len[2] / 2.0);
        const Point m = mid(v[0], project(v[5], v[7], v[0]));
        const Point l = mid(v[4], project(v[1], v[3], v[4]));
        return listOf({s, c.lines(s, t, m, l), c.lines(e, ee, m, l), e});
    }
    const Point s = mid(v[7], v[0]);
    const Point e = mid(v[4], v[3]);
    const Point f = along(v[6], v[5], len[7] / 2.0);
    const Point g = along(v[2], v[1], len[3] / 2.0);
    const bool a = len[7] / 2.0 > len[5];
    const bool b = len[3] / 2.0 > len[1];
    // Both tails are too thick for a separate neck. Each end is shifted halfway towards the other
    // tail's centre level: len[3] = 10 and len[1] = 2 put that level 3 from v[0] on edge 7.
    if (a && b)
        return listOf({mid(along(v[0], v[7], len[3] / 2.0 - len[1]), s),
                       mid(e, along(v[4], v[3], len[7] / 2.0 - len[5]))});
    if (a)
        return listOf({s, c.lines(s, along(v[4], v[3], len[7] / 2.0 - len[5]), v[2], v[1]), g, e});
    if (b)
        return listOf({s, f, c.lines(e, along(v[0], v[7], len[3] / 2.0 - len[1]), v[6], v[5]), e});
    const Point fp = mid(along(v[7], v[0], len[5]), v[0]);
    const Point hp = mid(v[4], along(v[3], v[4], len[1]));
    return listOf({s, f, c.lines(v[6], v[5], fp, hp), c.lines(v[2], v[1], fp, hp), g, e});
}

// The second stepped construction, for steps whose shape decides neither
// way.
PointList secondStepped(const Corners& v, const std::array<double, 8>& len, Crossing& c)
{
    // Same choice of the shorter end edges as in firstStepped, but ties go to edges 6 and 2 here.
    const bool long6 = len[6] > len[7];
    const bool long2 = len[2] > len[3];
    if (!long6 && long2) {
        const Point s = mid(v[7], v[6]);
        const Point e = mid(v[4], v[3]);
        const Point h = along(v[0], v[1], len[6] / 2.0);
        const Point f = along(v[2], v[1], len[3] / 2.0);
        const Point p = c.lines(s, h, e, f);
        // p has to be checked before the distances below use it.
        if (!c.ok)
            return PointList();
        // True when the bend p falls into the notch at v[1], outside the outline. With len[6] =
        // len[3] = 6, len[0] = 4 and len[1] = 5, p is 3 from both edges and hence in the notch, so
        // the path detours over the centre lines of both bands.
        if (lineDistance(v[7], v[0], p) < len[0] && lineDistance(v[2], v[3], p) < len[1]) {
            const Point bp = mid(along(v[7], v[0], len[5]), v[0]);
            const Point ap = mid(v[4], along(v[3], v[4], len[1]));
            const Point vp = mid(along(v[7], v[6], len[0]), v[6]);
            const Point tp = mid(along(v[3], v[2], len[4]), v[2]);
            return listOf({s, c.lines(s, h, bp, ap), c.lines(bp, ap, vp, tp), c.lines(e, f, vp, tp), e});
        }
        return listOf({s, p, e});
    }
    if (long6 && !long2) {
        const Point s = mid(v[7], v[0]);
        const Point e = mid(v[2], v[3]);
        const Point q = along(v[6], v[5], len[7] / 2.0);
        const Point t = along(v[4], v[5], len[2] / 2.0);
        const Point p = c.lines(s, q, e, t);
        if (!c.ok)
            return PointList();
        // The same test for the notch at the other apex, v[5].
        if (lineDistance(v[7], v[6], p) < len[5] && lineDistance(v[4], v[3], p) < len[4]) {
            const Point op = mid(along(v[7], v[0], len[5]), v[0]);
            const Point mp = mid(v[4], along(v[3], v[4], len[1]));
            const Point lp = mid(along(v[7], v[6], len[0]), v[6]);
            const Point ap = mid(v[2], along(v[3], v[2], len[4]));
            return listOf({s, c.lines(s, q, lp, ap), c.lines(op, mp, lp, ap), c.lines(e, t, op, mp), e});
        }
        return listOf({s, p, e});
    }
    if (!long6 && !long2) {
        const Point s = mid(v[7], v[6]);
        const Point e = mid(v[2], v[3]);
        const Point f = along(v[0], v[1], len[6] / 2.0);
        const Point h = along(v[4], v[5], len[2] / 2.0);
        const Point o = mid(v[0], project(v[5], v[7], v[0]));
        const Point t = mid(v[4], project(v[1], v[3], v[4]));
        return listOf({s, c.lines(s, f, o, t), c.lines(e, h, o, t), e});
    }
    const Point s = mid(v[7], v[0]);
    const Point e = mid(v[4], v[3]);
    const Point f = along(v[6], v[5], len[7] / 2.0);
    const Point h = along(v[2], v[1], len[3] / 2.0);
    const Point m = mid(v[6], project(v[1], v[7], v[6]));
    const Point l = mid(v[2], project(v[5], v[3], v[2]));
    return listOf({s, c.lines(s, f, m, l), c.lines(e, h, m, l), e});
}

} // namespace

Geometry* buildZLines(const Geometries::LinearRing* ring, const std::vector<TriTopoPolygon*>& notches,
                      double fuzzyTolerance, double intersectionEpsilon, double redundancyVertexTolerance)
{
    Corners corners;
    Notch t1;
    Notch t2;
    if (!twoNotches(ring, notches, corners, t1, t2))
        return nullptr;
    // Only the first apex is located; the outline is taken to be a step, which fixes the rest of
    // the layout.
    const int i = findCorner(corners, t1.apex, fuzzyTolerance);
    if (i < 0)
        return nullptr;
    // The first apex at 5, the other at 1 in a step.
    const Corners v = normalised(corners, i + 3, false);
    const std::array<double, 8> len = lengthsOf(v);

    // Centre lines of the two bands through the step: straight1 between edges 0 and 4, straight0
    // between edges 1 and 5. width1 and width0 are the matching thicknesses.
    const Point straight1[2] = {mid(project(v[5], v[7], v[0]), v[0]), mid(project(v[1], v[3], v[4]), v[4])};
    const Point straight0[2] = {mid(project(v[5], v[2], v[3]), v[2]), mid(project(v[1], v[6], v[7]), v[6])};
    const double width1 = lineDistance(v[0], v[1], v[5]);
    const double width0 = lineDistance(v[5], v[6], v[1]);
    int kind;
    bool formOne;
    if (len[0] > len[6] && len[4] > len[2]) {
        kind = 1;
        formOne = true;
    } else if (len[1] > len[3] && len[5] > len[7]) {
        kind = 2;
        formOne = false;
    } else {
        kind = 3;
        const double t = lineDistance(v[0], v[7], v[4]);
        const double a = lineDistance(v[2], v[3], v[6]);
        // The band along the larger overall extent is preferred, unless it is no thicker than 1.0,
        // in which case the other is used.
        formOne = t > a ? width1 > 1.0 : !(width0 > 1.0);
    }
    const Point* line = formOne ? straight1 : straight0;
    const double width = formOne ? width1 : width0;

    std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> straight(
        Geometries::GeometryFactory::createLineString(listOf({line[0], line[1]})));
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        buffer(CartoKernel::GeometryUtilBufferNormalize::create(), [](CartoKernel::GeometryUtilBufferNormalize* b) {
            CartoKernel::GeometryUtilBufferNormalize::destroy(b);
        });
    buffer->setFuzzyTolerance(fuzzyTolerance);
    buffer->setIntersectionEpsilon(intersectionEpsilon);
    buffer->setRedundancyVertexTolerance(redundancyVertexTolerance);
    // Flat caps keep the buffer within the line's ends; anything beyond them would inflate the
    // area compared with the ring.
    buffer->setEndCapStyle(kFlatEndCap);
    buffer->setQuadrantSegments(kBufferQuadrantSegments);
    std::unique_ptr<Geometry, Geometries::GeometryDestroyer> area(buffer->getBuffer(straight.get(), width / 2.0));
    const double ringArea = std::fabs(GeometryAlgorithm::cacGeometryArea(ring));
    // A missing buffer or a zero ring area counts as no cover, which leads to a stepped line.
    const double cover = area && ringArea > 0.0 ? std::fabs(GeometryAlgorithm::cacGeometryArea(area.get())) / ringArea
                                                : 0.0;
    const Point& farEnd = formOne ? v[0] : v[2];
    // One straight line suffices if its band fills over 0.8 of the ring and is at least as long as
    // wide. A band of 8 by 2 in a ring of area 19 covers 0.84 and passes; in a ring of area 24 it
    // covers 0.67 and does not. release() hands the line to the caller, since the holder would
    // otherwise destroy it.
    if (cover > kStraightCover && !(lineDistance(v[1], farEnd, v[5]) > dist(line[0], line[1])))
        return straight.release();

    Crossing crossing;
    std::vector<PointList> lists;
    if (kind == 1) {
        lists.push_back(firstStepped(v, len, crossing));
    } else if (kind == 2) {
        // Reverses the numbering so that edge k of u is edge 5 - k of v, modulo 8. The apexes stay
        // at 1 and 5, and the conditions of kind 2 become those of kind 1, so firstStepped applies
        // unchanged. The lengths must be taken anew from u.
        const Corners u = {v[6], v[5], v[4], v[3], v[2], v[1], v[0], v[7]};
        lists.push_back(firstStepped(u, lengthsOf(u), crossing));
    } else {
        lists.push_back(secondStepped(v, len, crossing));
    }
    if (!crossing.ok)
        return nullptr;
    return linesOf(lists);
}

} // namespace NotchOutline
} // namespace RefineKernel
} // namespace Vel
