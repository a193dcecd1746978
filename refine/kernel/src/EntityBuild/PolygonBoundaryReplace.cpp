// A stretch of a polygon ring replaced by a reference line.

#include <RefineKernel/EntityBuild/PolygonBoundaryReplace.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::GeometryUtil;
using CartoKernel::LineStringDistance;
using CartoKernel::SkeletonLineRepairAngle;
using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef std::unique_ptr<LineString, Geometries::GeometryDestroyer> BoundaryLinePtr;
typedef Geometries::GeoVectorT<Point> BoundaryPoints;

// Share of its length a probe segment is shortened by at each end, so that
// it does not meet what it starts or ends on.
const double kProbeShrink = 0.01;

const double kZero = GeometryAlgorithm::GeoALG_ZERO;

Point boundaryNearestOn(const Point& p, const LineString* line)
{
    Point nearest(p);
    LineStringDistance::cacNearestPoint(p, line, nearest, false);
    return nearest;
}

// The segment a-b, shortened at both ends, meets the geometry.
bool boundaryProbeMeets(const Point& a, const Point& b, const Geometries::Geometry* geometry)
{
    BoundaryPoints points;
    points.push_back(a);
    points.push_back(b);
    BoundaryLinePtr probe(GeometryFactory::createLineString(points));
    SkeletonLineRepairAngle::shrinkLineStringNode(probe.get(), SkeletonLineRepairAngle::kStart |
                                                                   SkeletonLineRepairAngle::kEnd, kProbeShrink);
    return GeosBridge::GeometryAlgo::intersects(probe.get(), geometry);
}

// Puts p into the line after the segment it lies on (within tol), unless it
// is that segment's first or last vertex; false when p is off the line.
bool boundaryInsertOnLine(LineString* line, const Point& p, double tol, double squaredTol)
{
    Point hit;
    int segment = -1;
    if (!GeometryAlgorithm::hitOutline(line, p, tol, &hit, &segment, nullptr, false, false, false, kZero) ||
        segment < 0)
        return false;
    const std::uint64_t k = static_cast<std::uint64_t>(segment);
    // The far end too: a copy of it would leave a zero-length segment.
    if (Point::Equal2(p, line->getPoint(k), squaredTol) ||
        (k + 1 < line->getPointsCount() && Point::Equal2(p, line->getPoint(k + 1), squaredTol)))
        return true;
    line->insert(k + 1, p);
    return true;
}

int boundaryVertexAt(const LineString* line, const Point& p, double tol)
{
    Point hit;
    int vertex = -1;
    if (!GeometryAlgorithm::hitNode(line, p, tol, &hit, &vertex, nullptr, false, false, false))
        return -1;
    return vertex;
}

// count points at the ratios i / (count + 1) along the line.
void boundarySampleLinePoints(const LineString* line, std::size_t count, BoundaryPoints& out)
{
    for (std::size_t i = 1; i <= count; ++i)
        out.push_back(GeometryAlgorithm::cacPointOnLineString(line, double(i) / double(count + 1), kZero));
}

LineString* boundaryPiece(const LineString* line, std::size_t first, std::size_t last)
{
    BoundaryPoints points;
    for (std::size_t i = first; i <= last; ++i)
        points.push_back(line->getPoint(i));
    return GeometryFactory::createLineString(points);
}

Point boundaryAlong(const Point& a, const Point& b, double t)
{
    return Point(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
}

// The segment crosses one taken before: both places inside the segments.
bool boundaryCrossesKeptSegment(const LineSegment& segment, const std::vector<LineSegment>& kept, double tol,
                                double intersectionEpsilon)
{
    Geometries::Envelope box = segment.getEnvelope();
    box.expandBy(tol);
    for (const LineSegment& other : kept) {
        if (!Geometries::Envelope::Intersection(box, other.getEnvelope()))
            continue;
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(segment, other, 0.0, intersectionEpsilon, 0);
        if (info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment)
            return true;
    }
    return false;
}

// The transition at one end of line into the stretch: fromStart picks the
// end. cutIndex receives the vertex of line where the transition stops.
bool boundaryBuildEndTransition(LineString* line, LineString* stretch, bool fromStart, double smoothLength,
                                std::size_t count, BoundaryPoints& out, std::size_t& cutIndex, double tol,
                                double squaredTol)
{
    const double length = line->getLength();
    // A transition as long as the line leaves none of the line to blend.
    if (!(length > 0.0) || !(smoothLength < length))
        return false;
    const double ratio = fromStart ? smoothLength / length : 1.0 - smoothLength / length;
    const Point cut = GeometryAlgorithm::cacPointOnLineString(line, ratio, kZero);
    if (!boundaryInsertOnLine(line, cut, tol, squaredTol))
        return false;
    const int cutVertex = boundaryVertexAt(line, cut, tol);
    if (cutVertex < 0)
        return false;
    cutIndex = static_cast<std::size_t>(cutVertex);
    const std::size_t m = line->getPointsCount();
    BoundaryLinePtr linePiece(fromStart ? boundaryPiece(line, 0, cutIndex) : boundaryPiece(line, cutIndex, m - 1));

    const Point onStretch = boundaryNearestOn(cut, stretch);
    if (!boundaryInsertOnLine(stretch, onStretch, tol, squaredTol))
        return false;
    const int stretchVertex = boundaryVertexAt(stretch, onStretch, tol);
    if (stretchVertex < 0)
        return false;
    const std::size_t s = stretch->getPointsCount();
    BoundaryLinePtr stretchPiece(fromStart ? boundaryPiece(stretch, 0, std::size_t(stretchVertex))
                                           : boundaryPiece(stretch, std::size_t(stretchVertex), s - 1));
    if (linePiece->getPointsCount() < 2 || stretchPiece->getPointsCount() < 2)
        return false;

    BoundaryPoints onLine, onRing;
    boundarySampleLinePoints(linePiece.get(), count, onLine);
    boundarySampleLinePoints(stretchPiece.get(), count, onRing);
    std::vector<LineSegment> kept;
    for (std::size_t i = 0; i < count; ++i) {
        const LineSegment segment(onLine[i], onRing[i]);
        if (!boundaryCrossesKeptSegment(segment, kept, tol, kZero))
            kept.push_back(segment);
    }
    if (kept.empty())
        return false;
    const double n = double(kept.size());
    if (fromStart) {
        out.push_back(stretch->getStart());
        for (std::size_t i = 1; i <= kept.size(); ++i)
            out.push_back(boundaryAlong(kept[i - 1].getStart(), kept[i - 1].getEnd(), 1.0 - double(i) / (n + 1.0)));
    } else {
        for (std::size_t i = 1; i <= kept.size(); ++i)
            out.push_back(boundaryAlong(kept[i - 1].getStart(), kept[i - 1].getEnd(), double(i) / (n + 1.0)));
        out.push_back(stretch->getEnd());
    }
    return true;
}

// Appends p unless it repeats the last point within the tolerance.
void boundaryAppend(BoundaryPoints& ring, const Point& p, double squaredTol)
{
    if (ring.empty() || !Point::Equal2(ring.back(), p, squaredTol))
        ring.push_back(p);
}

} // namespace

PolygonBoundaryReplace::PolygonBoundaryReplace()
    : m_refLine(nullptr),
      m_replacePolygon(nullptr),
      m_result(nullptr),
      m_restrictIndex(new PointTree()),
      m_bufferEpsilon(0.0),
      m_fuzzyTolerance(0.001),
      m_intersectionEpsilon(1e-6),
      m_lengthEpsilon(0.0),
      m_angleEpsilon(0.0),
      m_distanceRatio(5.0),
      m_processMode(0),
      m_smoothLengthEpsilon(0.0),
      m_smoothPointCount(0)
{
}

PolygonBoundaryReplace::~PolygonBoundaryReplace() { reset(); }

PolygonBoundaryReplace::PolygonBoundaryReplace(const PolygonBoundaryReplace& other)
    : m_result(nullptr), m_restrictIndex(new PointTree())
{
    copySettings(other);
}

PolygonBoundaryReplace& PolygonBoundaryReplace::operator=(const PolygonBoundaryReplace& other)
{
    if (this != &other) {
        reset();
        copySettings(other);
    }
    return *this;
}

void PolygonBoundaryReplace::copySettings(const PolygonBoundaryReplace& other)
{
    m_refLine = other.m_refLine;
    m_replacePolygon = other.m_replacePolygon;
    m_bufferEpsilon = other.m_bufferEpsilon;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_lengthEpsilon = other.m_lengthEpsilon;
    m_angleEpsilon = other.m_angleEpsilon;
    m_distanceRatio = other.m_distanceRatio;
    m_processMode = other.m_processMode;
    m_smoothLengthEpsilon = other.m_smoothLengthEpsilon;
    m_smoothPointCount = other.m_smoothPointCount;
    m_restrictPoints.clear();
    for (const Point& p : other.m_restrictPoints)
        addRestrictPoint(p);
}

PolygonBoundaryReplace* PolygonBoundaryReplace::create() { return new PolygonBoundaryReplace(); }

void PolygonBoundaryReplace::destroy(PolygonBoundaryReplace*& replacer)
{
    delete replacer;
    replacer = nullptr;
}

void PolygonBoundaryReplace::addRestrictPoint(const Point& point)
{
    const double xy[2] = {point.getX(), point.getY()};
    m_restrictIndex->insertRect(xy, xy, static_cast<std::uint64_t>(m_restrictPoints.size()));
    m_restrictPoints.push_back(point);
}

void PolygonBoundaryReplace::clear()
{
    m_refLine = nullptr;
    m_replacePolygon = nullptr;
    GeometryFactory::destoryGeometry(m_result);
    m_result = nullptr;
}

void PolygonBoundaryReplace::reset()
{
    m_restrictIndex->removeAll();
    m_restrictPoints.clear();
    clear();
}

bool PolygonBoundaryReplace::hasRestrictPointNear(const Point& p, double reach) const
{
    const double lo[2] = {p.getX() - reach, p.getY() - reach};
    const double hi[2] = {p.getX() + reach, p.getY() + reach};
    std::vector<std::uint64_t> hits;
    m_restrictIndex->searchRect(lo, hi, hits);
    return !hits.empty();
}

bool PolygonBoundaryReplace::process()
{
    if (m_replacePolygon == nullptr)
        return false;
    Polygon* copy = m_replacePolygon->clone();
    GeometryFactory::destoryGeometry(m_result);
    m_result = copy;
    if (m_refLine == nullptr)
        return true;
    Geometries::GeoVectorT<LineString*> rings;
    GeometryUtil::getLineString(m_result, rings);
    if (m_refLine->isClosed())
        return true;
    return replaceOn(rings);
}

bool PolygonBoundaryReplace::replaceOn(Geometries::GeoVectorT<LineString*>& rings)
{
    LineString* line = m_refLine;
    if (rings.empty() || line->getPointsCount() < 2)
        return false;
    Point f, e;
    LineString* startRing = nullptr;
    LineString* endRing = nullptr;
    if (!LineStringDistance::cacNearestPoint(line->getStart(), rings, f, startRing, false) ||
        !LineStringDistance::cacNearestPoint(line->getEnd(), rings, e, endRing, false) || startRing == nullptr ||
        startRing != endRing)
        return false;
    LineString* ring = startRing;

    if (trimBrokenEnds(ring)) {
        line = m_refLine;
        f = boundaryNearestOn(line->getStart(), ring);
        e = boundaryNearestOn(line->getEnd(), ring);
    }
    if (m_refLine == nullptr)
        return false;
    line = m_refLine;

    const double gap = Point::Distance(f, e, true);
    if (!(gap > 0.0) || line->getLength() / gap > m_distanceRatio)
        return false;

    const Point d = GeometryAlgorithm::cacPointOnLineString(line, 0.5, kZero);
    const Point c = boundaryNearestOn(d, ring);

    if (!m_restrictPoints.empty()) {
        if (line->getStart() != f)
            snapToRestrictPoint(line->getStart(), f, ring);
        if (line->getEnd() != e)
            snapToRestrictPoint(line->getEnd(), e, ring);
    }

    if (!insertIntoRing(ring, f) || !insertIntoRing(ring, e) || !insertIntoRing(ring, c))
        return false;

    const Point connectors[3][2] = {{f, line->getStart()}, {e, line->getEnd()}, {c, d}};
    if (hasCrossingConnectors(connectors))
        return false;

    const int F = boundaryVertexAt(ring, f, m_fuzzyTolerance);
    const int E = boundaryVertexAt(ring, e, m_fuzzyTolerance);
    const int C = boundaryVertexAt(ring, c, m_fuzzyTolerance);
    if (F < 0 || E < 0 || C < 0 || E == F || C == F || C == E)
        return false;

    if (m_processMode & (kReplaceLeftOnly | kReplaceRightOnly)) {
        Point hit;
        int segment = -1;
        if (!GeometryAlgorithm::hitOutline(line, d, m_fuzzyTolerance, &hit, &segment, nullptr, false, false, false,
                                           kZero) ||
            segment < 0)
            return false;
        const int side = GeometryAlgorithm::cacLeftRightOn(line->getPoint(segment), line->getPoint(segment + 1), c,
                                                           kZero);
        const bool left = side == 1;
        const bool right = side == 2;
        if (!(((m_processMode & kReplaceLeftOnly) && left) || ((m_processMode & kReplaceRightOnly) && right)))
            return false;
    }

    const bool startFree = !hasRestrictPointNear(line->getStart(), m_fuzzyTolerance);
    const bool endFree = !hasRestrictPointNear(line->getEnd(), m_fuzzyTolerance);

    const std::size_t n = ring->getPointsCount();
    const std::size_t uF = std::size_t(F), uE = std::size_t(E), uC = std::size_t(C);
    const double squaredTol = m_fuzzyTolerance * m_fuzzyTolerance;

    BoundaryLinePtr piece;
    if (m_processMode & kSmoothJoints) {
        // The stretch from f to e that holds c, oriented from f to e.
        BoundaryPoints stretch;
        if (uF < uE && uF < uC && uC < uE) {
            for (std::size_t i = uF; i <= uE; ++i)
                stretch.push_back(ring->getPoint(i));
        } else if (uF < uE) {
            for (std::size_t i = uF + 1; i-- > 0;)
                stretch.push_back(ring->getPoint(i));
            for (std::size_t i = n - 1; i-- > uE;)
                stretch.push_back(ring->getPoint(i));
        } else if (uE < uC && uC < uF) {
            for (std::size_t i = uF + 1; i-- > uE;)
                stretch.push_back(ring->getPoint(i));
        } else {
            for (std::size_t i = uF; i < n; ++i)
                stretch.push_back(ring->getPoint(i));
            for (std::size_t i = 1; i <= uE; ++i)
                stretch.push_back(ring->getPoint(i));
        }
        BoundaryPoints cleaned;
        for (const Point& p : stretch)
            boundaryAppend(cleaned, p, 0.0);
        if (cleaned.size() > 1) {
            BoundaryLinePtr stretchLine(GeometryFactory::createLineString(cleaned));
            LineString* smoothed = nullptr;
            if (smoothLineString(line, stretchLine.get(), startFree, endFree, m_smoothLengthEpsilon,
                                 m_smoothPointCount, smoothed, m_fuzzyTolerance, squaredTol))
                piece.reset(smoothed);
        }
    }
    if (!piece)
        piece.reset(line->clone());

    const BoundaryPoints& g = ring->getPoints();
    const BoundaryPoints& nPoints = piece->getPoints();
    BoundaryPoints out;
    auto appendRange = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i <= last; ++i)
            boundaryAppend(out, g[i], squaredTol);
    };
    auto appendPiece = [&](bool reversed) {
        for (std::size_t i = 0; i < nPoints.size(); ++i)
            boundaryAppend(out, nPoints[reversed ? nPoints.size() - 1 - i : i], squaredTol);
    };
    if (uF < uE && !(uF < uC && uC < uE)) {
        appendRange(uF, uE);
        appendPiece(true);
        boundaryAppend(out, g[uF], squaredTol);
    } else if (uF < uE) {
        appendRange(0, uF);
        appendPiece(false);
        appendRange(uE, n - 1);
    } else if (uE < uC && uC < uF) {
        appendRange(0, uE);
        appendPiece(true);
        appendRange(uF, n - 1);
    } else {
        appendRange(uE, uF);
        appendPiece(false);
        boundaryAppend(out, g[uE], squaredTol);
    }
    // The closing vertex is the first one exactly.
    if (out.size() > 1 && out.back() != out.front()) {
        if (Point::Equal2(out.back(), out.front(), squaredTol))
            out.back() = out.front();
        else
            out.push_back(out.front());
    }
    // A line that crosses the kept boundary (or another ring) would leave
    // a valid polygon invalid: refused, the ring as before. A polygon that
    // was invalid already is not judged.
    BoundaryPoints before = ring->getPoints();
    ring->getPoints() = out;
    if (GeosBridge::GeometryAlgo::isValid(m_result) != 1 &&
        GeosBridge::GeometryAlgo::isValid(m_replacePolygon) == 1) {
        ring->getPoints() = before;
        return false;
    }
    return true;
}

bool PolygonBoundaryReplace::insertIntoRing(LineString* ring, const Point& p) const
{
    return boundaryInsertOnLine(ring, p, m_fuzzyTolerance, m_fuzzyTolerance * m_fuzzyTolerance);
}

bool PolygonBoundaryReplace::trimBrokenEnds(LineString* ring)
{
    LineString* line = m_refLine;
    const std::size_t m = line->getPointsCount();
    const bool startBreaks = isBrokenEnd(line->getPoint(0), line->getPoint(1), ring);
    const bool endBreaks = isBrokenEnd(line->getPoint(m - 1), line->getPoint(m - 2), ring);
    if (!startBreaks && !endBreaks)
        return false;
    if (m == 2) {
        m_refLine = nullptr;
        return false;
    }
    std::size_t i = 0;
    if (startBreaks) {
        i = 1;
        while (i < m - 1 && isBrokenEnd(line->getPoint(i), line->getPoint(i + 1), ring))
            ++i;
        if (i == m - 1) {
            m_refLine = nullptr;
            return false;
        }
    }
    std::size_t j = m - 1;
    if (endBreaks) {
        j = m - 2;
        while (j >= 1 && isBrokenEnd(line->getPoint(j), line->getPoint(j - 1), ring))
            --j;
        if (j == 0) {
            m_refLine = nullptr;
            return false;
        }
    }
    if (!(i < j)) {
        m_refLine = nullptr;
        return false;
    }
    BoundaryPoints& points = line->getPoints();
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(j + 1), points.end());
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool PolygonBoundaryReplace::isBrokenEnd(const Point& p, const Point& q, const LineString* ring) const
{
    const Point nearest = boundaryNearestOn(p, ring);
    if (p == nearest)
        return false;
    if (m_lengthEpsilon > 0.0 && Point::Distance(p, nearest, true) > m_lengthEpsilon)
        return true;
    if (m_angleEpsilon > 0.0 && GeometryAlgorithm::cacAngle(p, nearest, q, kZero) < m_angleEpsilon)
        return true;
    Point hit;
    int segment = -1;
    if (GeometryAlgorithm::hitOutline(m_refLine, nearest, m_fuzzyTolerance, &hit, &segment, nullptr, false, true,
                                      false, kZero))
        return true;
    return boundaryProbeMeets(p, nearest, m_refLine);
}

void PolygonBoundaryReplace::snapToRestrictPoint(const Point& end, Point& attach, const LineString* ring) const
{
    const double lo[2] = {end.getX() - m_bufferEpsilon, end.getY() - m_bufferEpsilon};
    const double hi[2] = {end.getX() + m_bufferEpsilon, end.getY() + m_bufferEpsilon};
    std::vector<std::uint64_t> hits;
    m_restrictIndex->searchRect(lo, hi, hits);
    // Ascending position for a stable tie rule.
    std::sort(hits.begin(), hits.end());
    bool found = false;
    double best = 0.0;
    for (std::uint64_t key : hits) {
        const Point& candidate = m_restrictPoints[key];
        if (boundaryVertexAt(ring, candidate, m_fuzzyTolerance) < 0)
            continue;
        if (boundaryProbeMeets(candidate, end, ring))
            continue;
        const double distance = Point::Distance(candidate, end, false);
        if (!found || distance < best) {
            found = true;
            best = distance;
            attach = candidate;
        }
    }
}

bool PolygonBoundaryReplace::hasCrossingConnectors(const Point connectors[3][2]) const
{
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            const LineSegment first(connectors[a][0], connectors[a][1]);
            const LineSegment second(connectors[b][0], connectors[b][1]);
            const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation(
                first, second, m_fuzzyTolerance, m_intersectionEpsilon, 4);
            auto meets = [](LineSegment::IntersectionLocation location) {
                return location == LineSegment::InsideSegment || location == LineSegment::AtEndPoint;
            };
            if (meets(info.first.first) || meets(info.first.second))
                return true;
        }
    }
    return false;
}

bool PolygonBoundaryReplace::smoothLineString(LineString* line, LineString* stretch, bool startFree, bool endFree,
                                              double smoothLength, std::size_t count, LineString*& out,
                                              double fuzzyTolerance, double squaredFuzzyTolerance)
{
    out = nullptr;
    if (line == nullptr || stretch == nullptr || !(smoothLength > 0.0) || count == 0 || (!startFree && !endFree))
        return false;
    BoundaryPoints points;
    if (startFree && endFree) {
        const double length = line->getLength();
        if (!(length > 2.0 * smoothLength))
            smoothLength = length * 0.5;
        BoundaryPoints head, tail;
        std::size_t a = 0, b = 0;
        // The stretch is cut at both ends: the tail transition works on the
        // same stretch with the head's cut point already inserted.
        if (!boundaryBuildEndTransition(line, stretch, true, smoothLength, count, head, a, fuzzyTolerance,
                                        squaredFuzzyTolerance) ||
            !boundaryBuildEndTransition(line, stretch, false, smoothLength, count, tail, b, fuzzyTolerance,
                                        squaredFuzzyTolerance) ||
            b < a)
            return false;
        points = head;
        for (std::size_t i = a + 1; i < b; ++i)
            points.push_back(line->getPoint(i));
        points.insert(points.end(), tail.begin(), tail.end());
    } else {
        BoundaryPoints transition;
        std::size_t cut = 0;
        if (!boundaryBuildEndTransition(line, stretch, startFree, smoothLength, count, transition, cut,
                                        fuzzyTolerance, squaredFuzzyTolerance))
            return false;
        if (startFree) {
            points = transition;
            for (std::size_t i = cut + 1; i < line->getPointsCount(); ++i)
                points.push_back(line->getPoint(i));
        } else {
            for (std::size_t i = 0; i < cut; ++i)
                points.push_back(line->getPoint(i));
            points.insert(points.end(), transition.begin(), transition.end());
        }
    }
    out = GeometryFactory::createLineString(points);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
