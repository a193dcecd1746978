// Hit tests of a point against the outline (segments) or the vertices of a
// line or geometry, within a tolerance. A call indexes the line's segments or
// vertices in an R-tree. Callers often test many points against one long line
// (snapping, cutting), so each thread keeps the index of the last long line it
// tested and reuses it while the line is the same object in the same state
// (its change stamp): the reused tree is the one the call would have built,
// so answers and candidate order are the same.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include "index/SegmentRect.h"
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;

namespace {

using IdTree = RTree<std::uint64_t>;

// (1.414 tol)^2, a little under 2 tol^2: the vertex tests accept the square's
// half diagonal.
double nodeLimit(double tol)
{
    return (1.414 * tol) * (1.414 * tol);
}

std::vector<std::uint64_t> searchAround(IdTree& tree, const Point& p, double tol)
{
    const double lo[2] = { p.getX() - tol, p.getY() - tol };
    const double hi[2] = { p.getX() + tol, p.getY() + tol };
    return tree.searchRect(lo, hi);
}

void indexSegments(const LineString* line, bool reverse, IdTree& tree)
{
    const std::uint64_t segments = line->getPointsCount() - 1;
    for (std::uint64_t j = 0; j < segments; ++j) {
        const std::uint64_t k = reverse ? segments - 1 - j : j;
        double lo[2], hi[2];
        segmentRect(line->getPoint(k), line->getPoint(k + 1), lo, hi);
        tree.insertRect(lo, hi, k);
    }
}

void indexVertices(const LineString* line, double tol, bool reverse, IdTree& tree)
{
    const std::uint64_t n = line->getPointsCount();
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t i = reverse ? n - 1 - j : j;
        const Point& v = line->getPoint(i);
        const double lo[2] = { v.getX() - tol, v.getY() - tol };
        const double hi[2] = { v.getX() + tol, v.getY() + tol };
        tree.insertRect(lo, hi, i);
    }
}

// Lines shorter than this are indexed afresh: building is cheap there.
const std::uint64_t REUSE_MIN_POINTS = 64;

// The last long line's index of one kind, kept per thread, with the line
// and line state (change stamp) and the settings it was built from. Stamp
// values are never reused, so a later line at the same address does not
// match either.
struct ReusableIndex {
    const LineString* line = nullptr;
    std::uint64_t stamp = 0;
    bool reverse = false;
    double tol = 0.0;
    std::unique_ptr<IdTree> tree;

    bool matches(const LineString* wantLine, bool wantReverse, double wantTol) const
    {
        return tree && line == wantLine && stamp == wantLine->getChangeStamp() && reverse == wantReverse &&
               tol == wantTol;
    }

    void remember(const LineString* newLine, bool newReverse, double newTol, std::unique_ptr<IdTree> newTree)
    {
        line = newLine;
        stamp = newLine->getChangeStamp();
        reverse = newReverse;
        tol = newTol;
        tree = std::move(newTree);
    }
};

// The segment index (vertices false) or the vertex index of the line, built
// into local for short lines and reused for long ones.
IdTree& lineIndex(const LineString* line, bool vertices, bool reverse, double tol, IdTree& local)
{
    if (line->getPointsCount() < REUSE_MIN_POINTS) {
        if (vertices)
            indexVertices(line, tol, reverse, local);
        else
            indexSegments(line, reverse, local);
        return local;
    }
    thread_local ReusableIndex lastSegments;
    thread_local ReusableIndex lastVertices;
    ReusableIndex& last = vertices ? lastVertices : lastSegments;
    // The segment index does not depend on the tolerance.
    const double key = vertices ? tol : 0.0;
    if (!last.matches(line, reverse, key)) {
        auto tree = std::make_unique<IdTree>();
        if (vertices)
            indexVertices(line, tol, reverse, *tree);
        else
            indexSegments(line, reverse, *tree);
        last.remember(line, reverse, key, std::move(tree));
    }
    return *last.tree;
}

// Where the foot of p on segment k lies: 1 on the segment, 2 beyond an end
// but within tol + zeroTol of it, 0 farther.
int segmentTest(const Point& a, const Point& b, const Point& p, double endLimit, double zeroTol, Point& foot)
{
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, zeroTol);
    const double length = Point::Distance(b, a, false);
    const double toA = Point::Distance(foot, a, false);
    const double toB = Point::Distance(foot, b, false);
    if (length >= toA && length >= toB)
        return 1;
    if (endLimit >= std::fmin(toA, toB))
        return 2;
    return 0;
}

// The best hit of a part so far, over the parts of one geometry.
struct GeometryHit {
    bool quick;
    double limit;
    bool found = false;
    Point point{ 0.0, 0.0 };
    int part = 0;
    int ring = 0;
    int element = 0;
    bool hasRing = false;

    GeometryHit(bool quickMode, double startLimit) : quick(quickMode), limit(startLimit) {}

    void write(Point* hitPoint, int* partIndex, int* ringIndex, int* elementIndex) const
    {
        if (hitPoint)
            *hitPoint = point;
        if (partIndex)
            *partIndex = part;
        if (ringIndex && hasRing)
            *ringIndex = ring;
        if (elementIndex)
            *elementIndex = element;
    }
};

// One line through the line form of the test (outline or node).
struct LineProbe {
    bool outline;
    const Point* p;
    double tol;
    bool reverse;
    bool first;
    double zeroTol;

    bool run(const LineString* line, bool quick, Point& hitPoint, int& index, double& dist) const
    {
        Point* out = quick ? nullptr : &hitPoint;
        if (outline)
            return GeometryAlgorithm::hitOutline(line, *p, tol, out, &index, &dist, reverse, first, false, zeroTol);
        return GeometryAlgorithm::hitNode(line, *p, tol, out, &index, &dist, reverse, first, false);
    }
};

// Points and multipoints: the points in the box of p grown by tol.
bool hitPoints(const Geometry* geometry, const Point& p, double tol, bool reverse, bool first, GeometryHit& hit)
{
    GeoVectorT<const Point*> points;
    GeometryUtil::getPoint(geometry, points, false);
    Envelope box(p.getX(), p.getY(), p.getX(), p.getY());
    box.expandBy(tol);
    const std::size_t n = points.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = reverse ? n - 1 - j : j;
        const Point* candidate = points[i];
        if (!candidate || !box.contain(*candidate))
            continue;
        const double d = Point::Distance(*candidate, p, false);
        if (!hit.quick && d > hit.limit)
            continue;
        hit.found = true;
        hit.limit = d;
        hit.part = static_cast<int>(i);
        hit.point = Point(candidate->getX(), candidate->getY());
        if (hit.quick || first)
            break;
    }
    return hit.found;
}

// Runs one line through the line form; a hit near enough (strictly nearer
// when strict is set) becomes the current hit. True when it did.
bool recordLineHit(const LineProbe& probe, const LineString* line, bool strict, GeometryHit& hit)
{
    Point point(0.0, 0.0);
    int index = 0;
    double m = 0.0;
    if (!line || !probe.run(line, hit.quick, point, index, m))
        return false;
    if (!hit.quick && (strict ? !(m < hit.limit) : m > hit.limit))
        return false;
    hit.found = true;
    hit.limit = m;
    hit.element = index;
    hit.point = point;
    return true;
}

// Line strings, rings and multilines: every line through the line form.
bool hitLines(const Geometry* geometry, const LineProbe& probe, GeometryHit& hit)
{
    GeoVectorT<const LineString*> lines;
    GeometryUtil::getLineString(geometry, lines);
    const std::size_t n = lines.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = probe.reverse ? n - 1 - j : j;
        if (!recordLineHit(probe, lines[i], false, hit))
            continue;
        hit.part = static_cast<int>(i);
        if (hit.quick || probe.first)
            break;
    }
    return hit.found;
}

// Polygons and multipolygons: every ring of every polygon; a later ring must
// be strictly nearer to replace a hit.
bool hitPolygons(const Geometry* geometry, const LineProbe& probe, GeometryHit& hit)
{
    GeoVectorT<const Geometry*> polygons;
    GeometryUtil::getSingleGeometry(geometry, polygons);
    const std::size_t count = polygons.size();
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t part = probe.reverse ? count - 1 - j : j;
        if (!polygons[part])
            continue;
        GeoVectorT<const Geometry*> pure;
        GeometryUtil::getPureGeometry(polygons[part], GeometryType_Polygon, pure);
        GeoVectorT<const LineString*> rings;
        GeometryUtil::getLineString(pure, rings);
        const std::size_t ringCount = rings.size();
        for (std::size_t r = 0; r < ringCount; ++r) {
            const std::size_t ring = probe.reverse ? ringCount - 1 - r : r;
            if (!recordLineHit(probe, rings[ring], true, hit))
                continue;
            hit.part = static_cast<int>(part);
            hit.ring = static_cast<int>(ring);
            hit.hasRing = true;
            if (hit.quick)
                return true;
            // The remaining rings of this polygon are skipped, not the
            // remaining polygons.
            if (probe.first)
                break;
        }
    }
    return hit.found;
}

bool hitGeometry(const Geometry* geometry, const LineProbe& probe, double startLimit, Point* hitPoint,
    int* partIndex, int* ringIndex, int* elementIndex)
{
    if (!geometry)
        return false;
    GeometryHit hit(hitPoint == nullptr, startLimit);
    bool found = false;
    switch (geometry->getGeometryType()) {
    case GeometryType_Point:
    case GeometryType_MultiPoint:
        found = hitPoints(geometry, *probe.p, probe.tol, probe.reverse, probe.first, hit);
        break;
    case GeometryType_LineString:
    case GeometryType_LinearRing:
    case GeometryType_MultiLineString:
        found = hitLines(geometry, probe, hit);
        break;
    case GeometryType_Polygon:
    case GeometryType_MultiPolygon:
        found = hitPolygons(geometry, probe, hit);
        break;
    case GeometryType_GeometryCollection: {
        // Every member with the caller's outputs; the last hitting member's
        // outputs remain.
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            if (hitGeometry(collection->getGeometry(i), probe, startLimit, hitPoint, partIndex, ringIndex,
                    elementIndex))
                found = true;
        }
        return found;
    }
    default:
        return false;
    }
    // The quick answer is the bare result; no index output is written.
    if (found && !hit.quick)
        hit.write(hitPoint, partIndex, ringIndex, elementIndex);
    return found;
}

} // namespace

bool GeometryAlgorithm::hitOutline(const LineString* line, const Point& p, double tol, Point* hitPoint,
    int* segIndex, double* dist, bool reverse, bool first, bool rootDist, double zeroTol)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    IdTree local;
    const std::vector<std::uint64_t> candidates = searchAround(lineIndex(line, false, reverse, tol, local), p, tol);
    if (candidates.empty())
        return false;

    double limit = tol * tol;
    const double endLimit = (tol + zeroTol) * (tol + zeroTol);
    Point foot(0.0, 0.0);

    if (!hitPoint) {
        for (std::uint64_t k : candidates) {
            const Point& a = line->getPoint(k);
            const Point& b = line->getPoint(k + 1);
            if (!(cacPtDistToLine(a, b, p, true, false, zeroTol) <= limit))
                continue;
            if (segmentTest(a, b, p, endLimit, zeroTol, foot) == 0)
                continue;
            // The quick answer reports the tolerance, not the distance.
            if (segIndex)
                *segIndex = static_cast<int>(k);
            if (dist)
                *dist = rootDist ? tol : limit;
            return true;
        }
        return false;
    }

    bool found = false;
    std::uint64_t bestSegment = 0;
    double bestDistance = 0.0;
    Point bestFoot(0.0, 0.0);
    for (std::uint64_t k : candidates) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        double d = cacPtDistToLine(a, b, p, true, false, zeroTol);
        if (!(d <= limit))
            continue;
        const int code = segmentTest(a, b, p, endLimit, zeroTol, foot);
        if (code == 0)
            continue;
        if (code == 2) {
            // Beyond an end: the distance is that to the nearer end point.
            d = Point::Distance(p, a, false);
            if (d > limit) {
                d = Point::Distance(p, b, false);
                if (d > limit)
                    continue;
            }
        }
        found = true;
        bestSegment = k;
        bestDistance = d;
        bestFoot = foot;
        if (first)
            break;
        limit = d;
    }
    if (!found)
        return false;
    if (segIndex)
        *segIndex = static_cast<int>(bestSegment);
    if (dist)
        *dist = rootDist ? std::sqrt(bestDistance) : bestDistance;
    *hitPoint = bestFoot;
    return true;
}

bool GeometryAlgorithm::hitOutline(const Geometry* geometry, const Point& p, double tol, Point* hitPoint,
    int* partIndex, int* ringIndex, int* segIndex, bool reverse, bool first, double zeroTol)
{
    const LineProbe probe{ true, &p, tol, reverse, first, zeroTol };
    return hitGeometry(geometry, probe, tol * tol, hitPoint, partIndex, ringIndex, segIndex);
}

bool GeometryAlgorithm::hitNode(const LineString* line, const Point& p, double tol, Point* hitPoint,
    int* vertexIndex, double* dist, bool reverse, bool first, bool rootDist)
{
    if (!line)
        return false;
    IdTree local;
    const std::vector<std::uint64_t> candidates = searchAround(lineIndex(line, true, reverse, tol, local), p, tol);
    if (candidates.empty())
        return false;

    double limit = nodeLimit(tol);
    if (!hitPoint) {
        for (std::uint64_t i : candidates) {
            if (Point::Distance(p, line->getPoint(i), false) <= limit)
                return true;
        }
        return false;
    }

    bool found = false;
    std::uint64_t best = 0;
    double bestDistance = 0.0;
    for (std::uint64_t i : candidates) {
        const double d = Point::Distance(p, line->getPoint(i), false);
        if (!(d <= limit))
            continue;
        found = true;
        best = i;
        bestDistance = d;
        if (first)
            break;
        limit = d;
    }
    if (!found)
        return false;
    const Point& vertex = line->getPoint(best);
    *hitPoint = Point(vertex.getX(), vertex.getY());
    if (vertexIndex)
        *vertexIndex = static_cast<int>(best);
    if (dist)
        *dist = rootDist ? std::sqrt(bestDistance) : bestDistance;
    return true;
}

bool GeometryAlgorithm::hitNode(const Geometry* geometry, const Point& p, double tol, Point* hitPoint,
    int* partIndex, int* ringIndex, int* vertexIndex, bool reverse, bool first)
{
    const LineProbe probe{ false, &p, tol, reverse, first, 0.0 };
    return hitGeometry(geometry, probe, nodeLimit(tol), hitPoint, partIndex, ringIndex, vertexIndex);
}

} // namespace Algorithm
} // namespace Vel
