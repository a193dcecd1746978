// Snapping onto a reference contour, ordering pieces along it and filling
// gaps beside it.

#include "ContourGapFill.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <StoreCore/Enumerations.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace Vel {
namespace RefineKernel {
namespace ContourGapFill {

using Algorithm::GeometryAlgorithm;
using CartoKernel::GeometryRTree;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The share of an end segment that test paths are pulled in by, so that a
// path does not meet the lines it starts and ends on.
const double kPathShrink = 0.01;
// A chord that crosses the reference stretch at more than this is steep.
const double kSteepCrossing = M_PI / 6;

// The vertex index that hitNode finds at p. A closed line's last vertex is
// its first: the first index is given for it, so that one place has one
// index.
bool vertexAt(const LineString* line, const Point& p, double tolerance, int& index)
{
    int found = -1;
    Point hit;
    // The nearest vertex: the index comes only with the hit point.
    if (!GeometryAlgorithm::hitNode(line, p, tolerance, &hit, &found, nullptr, false, false, false) || found < 0)
        return false;
    const int count = static_cast<int>(line->getPointsCount());
    if (found == count - 1 && count > 1 && line->isClosed())
        found = 0;
    index = found;
    return true;
}

// Inserts p (a point of the line) as a vertex after the first vertex of its
// segment, unless a vertex of that segment is p already within the
// tolerance. False when no segment lies within the tolerance of p.
bool insertOnOutline(LineString* line, const Point& p, double tolerance)
{
    int segment = -1;
    Point hit;
    if (!GeometryAlgorithm::hitOutline(line, p, tolerance, &hit, &segment, nullptr, false, false, false,
                                       GeometryAlgorithm::GeoALG_ZERO) ||
        segment < 0)
        return false;
    const std::uint64_t k = static_cast<std::uint64_t>(segment);
    const double squared = tolerance * tolerance;
    if (Point::Equal2(line->getPoint(k), p, squared))
        return true;
    // The segment's far vertex counts too: a second vertex at p would make a
    // segment of no length.
    if (k + 1 < line->getPointsCount() && Point::Equal2(line->getPoint(k + 1), p, squared))
        return true;
    line->insert(k + 1, p);
    return true;
}

bool nearestOn(const LineString* line, const Point& p, Point& nearest)
{
    return CartoKernel::LineStringDistance::cacNearestPoint(p, line, nearest, false);
}

double distance(const Point& p, const Point& q)
{
    return GeometryAlgorithm::cacPtDist(p, q, true);
}

// The chord crosses the stretch between the anchors at more than the steep
// limit. Orientations are compared on the circle: directions of 359 and 1
// degrees are 2 degrees apart.
bool crossesSteeply(const Point& a, const Point& b, const Point& from, const Point& to, double tolerance)
{
    const Geometries::LineSegment chord(a, b);
    const Geometries::LineSegment stretch(from, to);
    if (!Geometries::LineSegment::Intersection(chord, stretch, tolerance * tolerance).first)
        return false;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    const double difference = std::fabs(GeometryAlgorithm::cacOrientationAngle(a, b, zero) -
                                        GeometryAlgorithm::cacOrientationAngle(from, to, zero));
    return std::min(difference, 2 * M_PI - difference) > kSteepCrossing;
}

// Moves the end anchor back to the vertex where the distance to b stops
// falling, walking from the start anchor towards it. False when it falls
// all the way.
bool pullBackEndAnchor(const LineString* reference, const Point& b, int ia, int& ib)
{
    const int step = ia < ib ? 1 : -1;
    double previous = 0;
    for (int i = ia + step; i != ib; i += step) {
        const double d = GeometryAlgorithm::cacPtDist(reference->getPoint(static_cast<std::uint64_t>(i)), b, false);
        if (previous > 0 && d >= previous) {
            ib = i - step;
            return true;
        }
        previous = d;
    }
    return false;
}

// Along a closed line of n segments, whether the piece runs from vertex s
// to vertex e in the line's direction: the middle of the piece's middle
// segment lies on the stretch walked forward from s to e. A piece can
// cover more than half of the ring, so the shorter way round is no guide;
// it decides only when the middle finds no segment.
bool runsForwardOnRing(const LineString* line, const LineString* piece, int s, int e, int n, double tolerance)
{
    const std::size_t count = piece->getPointsCount();
    const std::size_t j = (count - 1) / 2;
    const Point& p = piece->getPoint(j);
    const Point& q = piece->getPoint(std::min(j + 1, count - 1));
    const Point middle((p.getX() + q.getX()) / 2, (p.getY() + q.getY()) / 2);
    Point nearest, hit;
    int segment = -1;
    if (nearestOn(line, middle, nearest) &&
        GeometryAlgorithm::hitOutline(line, nearest, tolerance, &hit, &segment, nullptr, false, false, false,
                                      GeometryAlgorithm::GeoALG_ZERO) &&
        segment >= 0)
        return (segment % n - s + n) % n < (e - s + n) % n;
    return (e - s + n) % n < (s - e + n) % n;
}

} // namespace

bool snapPointToLine(LineString* line, const Point& p, double tolerance, int& index)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    Point nearest;
    if (!nearestOn(line, p, nearest))
        return false;
    if (vertexAt(line, nearest, tolerance, index))
        return true;
    if (!insertOnOutline(line, nearest, tolerance))
        return false;
    return vertexAt(line, nearest, tolerance, index);
}

bool snapLineEndsToLine(LineString* line, const LineString* piece, double tolerance, int& index)
{
    if (line == nullptr || piece == nullptr || line->getPointsCount() < 2 || piece->isEmpty())
        return false;
    Point start, end;
    if (!nearestOn(line, piece->getStart(), start) || !nearestOn(line, piece->getEnd(), end))
        return false;
    if (!insertOnOutline(line, start, tolerance) || !insertOnOutline(line, end, tolerance))
        return false;
    int s = -1, e = -1;
    if (!vertexAt(line, start, tolerance, s) || !vertexAt(line, end, tolerance, e) || s == e)
        return false;
    index = std::min(s, e);
    return true;
}

bool orderPiecesAlongContour(LineString* reference, const std::vector<LineString*>& pieces, double tolerance,
                             std::vector<LineString*>& ordered, std::vector<bool>& reversed)
{
    if (pieces.size() < 2)
        return false;
    std::vector<LineString*> snapped;
    for (LineString* piece : pieces) {
        if (piece == nullptr)
            continue;
        int key = -1;
        if (!snapLineEndsToLine(reference, piece, tolerance, key) || key < 0)
            return false;
        snapped.push_back(piece);
    }
    // Read once every end is a vertex: each snap may insert one and shift
    // the indices after it.
    struct Keyed {
        int key;
        LineString* piece;
        bool reversed;
    };
    std::vector<Keyed> keyed;
    const bool ring = reference->isClosed();
    const int n = static_cast<int>(reference->getPointsCount()) - 1;
    for (LineString* piece : snapped) {
        int s = -1, e = -1;
        if (!snapPointToLine(reference, piece->getStart(), tolerance, s) ||
            !snapPointToLine(reference, piece->getEnd(), tolerance, e) || s < 0 || e < 0)
            return false;
        Keyed entry{std::min(s, e), piece, s >= e};
        if (ring && n > 0) {
            // Along a ring a piece may run over its seam (vertex 0, the
            // closing vertex): its place is where it starts on the ring,
            // read from the seam, walked the way the piece runs.
            s %= n;
            e %= n;
            const bool forward = s != e && runsForwardOnRing(reference, piece, s, e, n, tolerance);
            entry.key = forward ? s : e;
            entry.reversed = !forward;
        }
        if (s == e)
            return false;
        for (const Keyed& earlier : keyed)
            if (earlier.key == entry.key)
                return false;
        keyed.push_back(entry);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
    for (const Keyed& entry : keyed) {
        ordered.push_back(entry.piece);
        reversed.push_back(entry.reversed);
    }
    return true;
}

void fillGapAlongContour(LineString* reference, const Point& a, const Point& b, double tolerance,
                         GeometryRTree* index, PointList& out)
{
    int ia = -1, ib = -1;
    if (!snapPointToLine(reference, a, tolerance, ia) || !snapPointToLine(reference, b, tolerance, ib) || ia < 0 ||
        ib < 0 || ia == ib)
        return;
    if (crossesSteeply(a, b, reference->getPoint(static_cast<std::uint64_t>(ia)),
                       reference->getPoint(static_cast<std::uint64_t>(ib)), tolerance)) {
        if (!pullBackEndAnchor(reference, b, ia, ib))
            return;
        if (crossesSteeply(a, b, reference->getPoint(static_cast<std::uint64_t>(ia)),
                           reference->getPoint(static_cast<std::uint64_t>(ib)), tolerance))
            return;
    }
    PointList stretch;
    std::vector<double> cumulative;
    double total = 0;
    stretch.push_back(reference->getPoint(static_cast<std::uint64_t>(ia)));
    const int step = ia < ib ? 1 : -1;
    for (int u = ia; u != ib; u += step) {
        const Point& from = reference->getPoint(static_cast<std::uint64_t>(u));
        const Point& to = reference->getPoint(static_cast<std::uint64_t>(u + step));
        const double s = distance(from, to);
        if (s < tolerance)
            continue;
        total += s;
        cumulative.push_back(total);
        stretch.push_back(to);
    }
    const double d1 = distance(reference->getPoint(static_cast<std::uint64_t>(ia)), a);
    const double d2 = distance(reference->getPoint(static_cast<std::uint64_t>(ib)), b);
    offsetStretchPoints(stretch, cumulative, total, d1, d2, a, b, index, out);
}

void offsetStretchPoints(const PointList& stretch, const std::vector<double>& cumulative, double total, double d1,
                         double d2, const Point& a, const Point& b, GeometryRTree* index, PointList& out)
{
    const std::size_t n = stretch.size();
    if (n == 0 || total <= 0 || cumulative.size() + 1 < n)
        return;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double w = d1 - (cumulative[i - 1] / total) * (d1 - d2);
        Point p1, p2;
        GeometryAlgorithm::cacPPLDN(stretch[i], stretch[i - 1], stretch[i], p1, w, 0);
        GeometryAlgorithm::cacSymmetryP2L(stretch[i - 1], stretch[i], p1, p2, 0);
        const bool keep1 = !crossesIndexedGeometry(a, b, p1, out, index);
        const bool keep2 = !crossesIndexedGeometry(a, b, p2, out, index);
        if (keep1 && keep2) {
            const Point& last = out.empty() ? a : out.back();
            out.push_back(distance(p1, last) < distance(p2, last) ? p1 : p2);
        } else if (keep1) {
            out.push_back(p1);
        } else if (keep2) {
            out.push_back(p2);
        }
    }
}

bool crossesIndexedGeometry(const Point& a, const Point& b, const Point& candidate, const PointList& made,
                            GeometryRTree* index)
{
    PointList path;
    path.push_back(made.empty() ? a : made.back());
    path.push_back(candidate);
    path.push_back(b);
    return pathMeetsIndex(path, index);
}

bool pathMeetsIndex(const PointList& points, GeometryRTree* index)
{
    if (index == nullptr || points.size() < 2)
        return false;
    LineString* path = Geometries::GeometryFactory::createLineString(points);
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        path, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd,
        kPathShrink);
    GeometryRTree::GeometryList hits;
    index->search(path, StoreCore::SpatialOperations_Intersects, hits, false);
    Geometries::GeometryFactory::destoryGeometry(path);
    return !hits.empty();
}

bool fillRingGapAlongContour(LineString* ring, const Point& a, const Point& b, double tolerance,
                             const LineString* open, GeometryRTree* index, PointList& out)
{
    if (ring == nullptr || open == nullptr || ring->getPointsCount() < 4 || open->getPointsCount() < 2)
        return false;
    const Point middle = GeometryAlgorithm::cacPointOnLineString(open, 0.5, GeometryAlgorithm::GeoALG_ZERO);
    Point ca, cb, cm;
    if (!nearestOn(ring, a, ca) || !nearestOn(ring, b, cb) || !nearestOn(ring, middle, cm))
        return false;
    if (!insertOnOutline(ring, ca, tolerance) || !insertOnOutline(ring, cb, tolerance) ||
        !insertOnOutline(ring, cm, tolerance))
        return false;
    int ia = -1, ib = -1, im = -1;
    if (!vertexAt(ring, ca, tolerance, ia) || !vertexAt(ring, cb, tolerance, ib) ||
        !vertexAt(ring, cm, tolerance, im) || ia == ib || im == ia || im == ib)
        return false;
    const double d1 = distance(ca, a);
    const double d2 = distance(cb, b);
    const int lo = std::min(ia, ib);
    const int hi = std::max(ia, ib);
    const int count = static_cast<int>(ring->getPointsCount());
    PointList stretch;
    if (lo < im && im < hi) {
        // The open line covers the ring between lo and hi: the gap is the
        // rest, across the ring's seam.
        for (int i = hi; i <= count - 2; ++i)
            stretch.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
        for (int i = 0; i <= lo; ++i)
            stretch.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
    } else {
        for (int i = lo; i <= hi; ++i)
            stretch.push_back(ring->getPoint(static_cast<std::uint64_t>(i)));
    }
    const bool startsAtA = (lo < im && im < hi) ? hi == ia : lo == ia;
    std::vector<double> cumulative;
    double total = 0;
    for (std::size_t i = 1; i < stretch.size(); ++i) {
        total += distance(stretch[i - 1], stretch[i]);
        cumulative.push_back(total);
    }
    // A crack shorter than the ring's vertex spacing has no ring vertex
    // beside it to follow: it is bridged straight, as the linking bridges
    // a gap along two vertices, unless that meets another line.
    if (stretch.size() == 2) {
        PointList straight;
        straight.push_back(b);
        straight.push_back(a);
        return !pathMeetsIndex(straight, index);
    }
    offsetStretchPoints(stretch, cumulative, total, startsAtA ? d1 : d2, startsAtA ? d2 : d1, a, b, index, out);
    if (startsAtA)
        std::reverse(out.begin(), out.end());
    return !out.empty();
}

std::size_t nearestPointIndex(const Point& p, const PointList& points)
{
    double unused = 0;
    return nearestPointIndexAndDistance(p, points, unused);
}

std::size_t nearestPointIndexAndDistance(const Point& p, const PointList& points, double& squared)
{
    if (points.empty())
        return 0;
    std::size_t best = 0;
    double bestDistance = GeometryAlgorithm::cacPtDist(p, points[0], false);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = GeometryAlgorithm::cacPtDist(p, points[i], false);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    squared = bestDistance;
    return best;
}

} // namespace ContourGapFill
} // namespace RefineKernel
} // namespace Vel
