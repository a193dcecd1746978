#include "ProtectedSegments.h"

#include "ReferenceSegments.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {
namespace RefSimplify {

using Algorithm::GeometryAlgorithm;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

// The segment of the line nearest to the point: the index of the start
// vertex of the segment the point's nearest point hits, moved to the next
// vertex when the point lies nearer to it. False when the hit fails.
bool nearestOnLine(const LineString* line, const Point& point, Point& nearest, int& segment)
{
    const GeoVectorT<Point>& v = line->getPoints();
    if (v.size() < 2)
        return false;
    double best = 0;
    segment = -1;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        // A segment whose box lies farther than the best so far cannot win.
        if (segment >= 0 && boxDistance2(v[i], v[i + 1], point) > best)
            continue;
        Point foot;
        const double d = footOnSegment(v[i], v[i + 1], point, foot);
        if (segment < 0 || d <= best) {
            best = d;
            nearest = foot;
            segment = static_cast<int>(i);
        }
    }
    return true;
}

double boxDistance2(const Point& a, const Point& b, const Point& point)
{
    const double px = point.getX();
    const double py = point.getY();
    const double bx = std::max(0.0, std::max(std::min(a.getX(), b.getX()) - px, px - std::max(a.getX(), b.getX())));
    const double by = std::max(0.0, std::max(std::min(a.getY(), b.getY()) - py, py - std::max(a.getY(), b.getY())));
    return bx * bx + by * by;
}

double footOnSegment(const Point& a, const Point& b, const Point& point, Point& foot)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::min(1.0, std::max(0.0, ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / length2));
    foot = t <= 0 ? a : (t >= 1 ? b : Point(a.getX() + t * dx, a.getY() + t * dy));
    return GeometryAlgorithm::cacPtDist(point, foot, false);
}

bool nearestIsClear(const LineString* line, const Point& point, const Point& nearest, double tie)
{
    const GeoVectorT<Point>& v = line->getPoints();
    const double reach = GeometryAlgorithm::cacPtDist(point, nearest, true) + tie;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (!footIsClear(v[i], v[i + 1], point, nearest, reach, tie))
            return false;
    return true;
}

bool footIsClear(const Point& a, const Point& b, const Point& point, const Point& nearest, double reach, double tie)
{
    if (boxDistance2(a, b, point) > reach * reach)
        return true;
    Point foot;
    footOnSegment(a, b, point, foot);
    return GeometryAlgorithm::cacPtDist(point, foot, true) > reach ||
           GeometryAlgorithm::cacPtDist(foot, nearest, true) <= tie;
}

void preferNearerEnd(const LineString* line, const Point& point, int& index)
{
    if (index + 1 <= lastIndex(line) &&
        GeometryAlgorithm::cacPtDist(point, line->getPoint(index + 1), false) <
            GeometryAlgorithm::cacPtDist(point, line->getPoint(index), false))
        ++index;
}

bool nearestVertex(const LineString* line, const Point& point, int& index)
{
    Point nearest;
    if (!nearestOnLine(line, point, nearest, index))
        return false;
    preferNearerEnd(line, point, index);
    return true;
}

// The strip ring between a reference line and its offset curve: the line,
// then the offset run back from the line's end.
Geometries::LinearRing* buildStripRing(const LineString* reference, const Geometry* offset)
{
    if (offset == nullptr || (offset->getGeometryType() != Geometries::GeometryType_LineString &&
                              offset->getGeometryType() != Geometries::GeometryType_LinearRing))
        return nullptr;
    const auto* curve = static_cast<const LineString*>(offset);
    if (curve->getGeometryType() == Geometries::GeometryType_LinearRing)
        return static_cast<Geometries::LinearRing*>(curve->clone());
    if (curve->getPointsCount() < 2)
        return nullptr;
    if (curve->isClosed())
        return GeometryFactory::createLinearRing(curve->getPoints());
    GeoVectorT<Point> points = reference->getPoints();
    const GeoVectorT<Point>& o = curve->getPoints();
    const bool reverse = GeometryAlgorithm::cacPtDist(o.front(), reference->getStart(), false) <
                         GeometryAlgorithm::cacPtDist(o.back(), reference->getStart(), false);
    if (reverse)
        points.insert(points.end(), o.rbegin(), o.rend());
    else
        points.insert(points.end(), o.begin(), o.end());
    points.push_back(points.front());
    return GeometryFactory::createLinearRing(std::move(points));
}

// The pair becomes one range, or two ranges over the closing vertex of a
// ring, depending on which way round the offending part runs.
void cacClosedLineSegment(const LineString* line, const LineString* part, int a, int b,
                          SegmentList& out, const ReferenceSegments* lineSegments)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (high - low <= 2) {
        out.emplace_back(low, high);
        return;
    }
    GeoVectorT<Point> middles;
    Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(part, middles);
    // The middle of the part lies on the simplified line: its nearest point
    // on the input line tells the segment it runs beside.
    Point nearest;
    int g = -1;
    const bool placed = !middles.empty() && (lineSegments != nullptr
                                                 ? lineSegments->nearest(0, middles.front(), nearest, g)
                                                 : nearestOnLine(line, middles.front(), nearest, g));
    if (!placed) {
        out.emplace_back(a, b);
        return;
    }
    if (g > low && g < high) {
        out.emplace_back(low, high);
        return;
    }
    out.emplace_back(high, lastIndex(line));
    out.emplace_back(0, low);
}

RangeCover::RangeCover(int last) : m_next(static_cast<std::size_t>(std::max(last, 0)) + 1), m_left(std::max(last, 0))
{
    for (std::size_t i = 0; i < m_next.size(); ++i)
        m_next[i] = static_cast<int>(i);
}

int RangeCover::open(int stretch)
{
    int root = stretch;
    while (m_next[static_cast<std::size_t>(root)] != root)
        root = m_next[static_cast<std::size_t>(root)];
    while (m_next[static_cast<std::size_t>(stretch)] != root) {
        const int next = m_next[static_cast<std::size_t>(stretch)];
        m_next[static_cast<std::size_t>(stretch)] = root;
        stretch = next;
    }
    return root;
}

void RangeCover::add(int first, int last)
{
    // m_next's last entry stands past the last stretch.
    const int end = std::min(last, static_cast<int>(m_next.size()) - 1);
    for (int s = open(std::max(first, 0)); s < end; s = open(s)) {
        m_next[static_cast<std::size_t>(s)] = s + 1;
        --m_left;
    }
}

// Sorted by (first, last); an entry that starts within its predecessor and
// ends at or after its end is joined to it. True when anything was joined.
bool mergeNoSimplifySegment(SegmentList& segments)
{
    if (segments.size() < 2)
        return false;
    std::sort(segments.begin(), segments.end());
    bool joined = false;
    for (std::size_t i = 1; i < segments.size();) {
        const auto& previous = segments[i - 1];
        const auto& own = segments[i];
        if (own.first <= previous.second && previous.second <= own.second) {
            segments[i - 1].second = own.second;
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
            joined = true;
        } else {
            ++i;
        }
    }
    return joined;
}


} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
