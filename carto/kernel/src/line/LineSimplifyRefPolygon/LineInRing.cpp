#include "LineInRing.h"

#include "ProtectedSegments.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {
namespace RefSimplify {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// How far the clipper's coordinates (cut to a grid of 1e-9) may be taken to
// lie from ours, with a wide margin.
constexpr double kShift = 1e-7;
// Segments or points farther apart than this cannot meet after such shifts.
constexpr double kApart = 20 * kShift;
// Crossings at a smaller angle (its sine) are left to the clipper: there its
// rounding of the crossing may move it far along the segments.
constexpr double kMinSine = 1e-3;
// Crossings closer than this along the line are left to the clipper, which
// might put them in the other order.
constexpr double kSpacing = 1e-4;
// Ring edges are tested in runs of this many under one box.
constexpr std::size_t kRun = 16;

struct Box {
    double minX, minY, maxX, maxY;
    bool meets(const Box& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
    bool holds(const Point& p) const
    {
        return p.getX() >= minX && p.getX() <= maxX && p.getY() >= minY && p.getY() <= maxY;
    }
    void cover(const Point& p)
    {
        minX = std::min(minX, p.getX());
        minY = std::min(minY, p.getY());
        maxX = std::max(maxX, p.getX());
        maxY = std::max(maxY, p.getY());
    }
    Box grown(double d) const { return Box{minX - d, minY - d, maxX + d, maxY + d}; }
};

Box boxOf(const Point& a, const Point& b)
{
    return Box{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
               std::max(a.getY(), b.getY())};
}

// The side of c relative to a-b (1 left, -1 right) when every shift of the
// three points by up to kShift keeps it; 0 otherwise.
int sureSide(const Point& a, const Point& b, const Point& c)
{
    const double bx = b.getX() - a.getX();
    const double by = b.getY() - a.getY();
    const double cx = c.getX() - a.getX();
    const double cy = c.getY() - a.getY();
    const double det = bx * cy - by * cx;
    const double bound = 2 * kShift * (std::fabs(bx) + std::fabs(by) + std::fabs(cx) + std::fabs(cy)) +
                         8 * kShift * kShift + 1e-15 * (std::fabs(bx * cy) + std::fabs(by * cx));
    return det > bound ? 1 : (det < -bound ? -1 : 0);
}

double orient(const Point& a, const Point& b, const Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

// Only compared with kApart, far above any rounding of the distance.
double pointSegmentDistance(const Point& p, const Point& a, const Point& b)
{
    Point foot;
    return std::sqrt(footOnSegment(a, b, p, foot));
}

// The distance between the segments, 0 when they may meet.
double segmentDistance(const Point& p1, const Point& p2, const Point& q1, const Point& q2)
{
    const double d1 = orient(q1, q2, p1);
    const double d2 = orient(q1, q2, p2);
    const double d3 = orient(p1, p2, q1);
    const double d4 = orient(p1, p2, q2);
    if (d1 * d2 <= 0 && d3 * d4 <= 0)
        return 0;
    return std::min(std::min(pointSegmentDistance(p1, q1, q2), pointSegmentDistance(p2, q1, q2)),
                    std::min(pointSegmentDistance(q1, p1, p2), pointSegmentDistance(q2, p1, p2)));
}

GeoVectorT<LineString*> alone(const LineString* line)
{
    GeoVectorT<LineString*> lines;
    lines.push_back(const_cast<LineString*>(line));
    return lines;
}

} // namespace

LineInRing::LineInRing(const LineString* line, double scale)
    : m_line(line), m_scale(scale), m_lines(alone(line)), m_index(m_lines)
{
}

Point LineInRing::onGrid(const Point& point) const
{
    return Point(Algorithm::GeometryUtil::cutToPrecision(point.getX(), m_scale),
                 Algorithm::GeometryUtil::cutToPrecision(point.getY(), m_scale));
}

int LineInRing::classify(std::size_t k, const Point& a, const Point& b)
{
    const GeoVectorT<Point>& w = m_line->getPoints();
    const Point& p1 = w[k];
    const Point& p2 = w[k + 1];
    const int s1 = sureSide(a, b, p1);
    const int s2 = sureSide(a, b, p2);
    const int s3 = sureSide(p1, p2, a);
    const int s4 = sureSide(p1, p2, b);
    // One wholly on one side of the other's line, whatever the shifts.
    if ((s1 != 0 && s1 == s2) || (s3 != 0 && s3 == s4))
        return 0;
    if (s1 == 0 || s2 == 0 || s3 == 0 || s4 == 0)
        return segmentDistance(p1, p2, a, b) > kApart ? 0 : -1;
    // A crossing, each end clearly on its side of the other's line.
    const double dx = p2.getX() - p1.getX();
    const double dy = p2.getY() - p1.getY();
    const double ex = b.getX() - a.getX();
    const double ey = b.getY() - a.getY();
    const double cross = dx * ey - dy * ex;
    if (std::fabs(cross) < kMinSine * std::hypot(dx, dy) * std::hypot(ex, ey))
        return -1;
    const long double t =
        (static_cast<long double>(a.getX() - p1.getX()) * ey - static_cast<long double>(a.getY() - p1.getY()) * ex) /
        static_cast<long double>(cross);
    const Point q(static_cast<double>(p1.getX() + t * dx), static_cast<double>(p1.getY() + t * dy));
    // Left of a directed edge the winding is one more than right of it.
    m_crossings.push_back({k, static_cast<double>(t), q, s1 < 0 ? 1 : -1});
    return 1;
}

bool LineInRing::windingOf(const GeoVectorT<Point>& ring, const Point& point, int& winding)
{
    winding = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const Point& a = ring[i];
        const Point& b = ring[i + 1];
        if (boxOf(a, b).grown(kApart).holds(point) && pointSegmentDistance(point, a, b) <= kApart)
            return false;
        // The point keeps clear of the edge, so the sign is sure.
        if (a.getY() <= point.getY()) {
            if (b.getY() > point.getY() && orient(a, b, point) > 0)
                ++winding;
        } else if (b.getY() <= point.getY() && orient(a, b, point) < 0) {
            --winding;
        }
    }
    return true;
}

bool LineInRing::parts(const GeoVectorT<Point>& ring, std::vector<Part>& out)
{
    out.clear();
    m_crossings.clear();
    const GeoVectorT<Point>& w = m_line->getPoints();
    if (w.size() < 2)
        return true;
    if (ring.size() < 4 || ring.front().getX() != ring.back().getX() || ring.front().getY() != ring.back().getY())
        return false;
    Box ringBox{ring[0].getX(), ring[0].getY(), ring[0].getX(), ring[0].getY()};
    for (const Point& p : ring)
        ringBox.cover(p);
    Box extent{w[0].getX(), w[0].getY(), w[0].getX(), w[0].getY()};
    for (const Point& p : w)
        extent.cover(p);
    if (!ringBox.grown(kApart).meets(extent))
        return true;

    const std::size_t edges = ring.size() - 1;
    for (std::size_t first = 0; first < edges; first += kRun) {
        const std::size_t end = std::min(edges, first + kRun);
        Box run = boxOf(ring[first], ring[first + 1]);
        for (std::size_t i = first + 1; i <= end; ++i)
            run.cover(ring[i]);
        run = run.grown(kApart);
        if (!run.meets(extent))
            continue;
        m_near.clear();
        m_index.segmentsMeeting(0, run.minX, run.minY, run.maxX, run.maxY, m_near);
        if (m_near.empty())
            continue;
        for (std::size_t i = first; i < end; ++i) {
            const Box edge = boxOf(ring[i], ring[i + 1]).grown(kApart);
            for (unsigned k : m_near)
                if (boxOf(w[k], w[k + 1]).meets(edge) && classify(k, ring[i], ring[i + 1]) < 0)
                    return false;
        }
    }

    int winding = 0;
    if (ringBox.grown(kApart).holds(w[0]) && !windingOf(ring, w[0], winding))
        return false;

    std::sort(m_crossings.begin(), m_crossings.end(), [](const Crossing& a, const Crossing& b) {
        return a.segment < b.segment || (a.segment == b.segment && a.along < b.along);
    });
    for (std::size_t c = 1; c < m_crossings.size(); ++c)
        if (m_crossings[c].segment == m_crossings[c - 1].segment &&
            std::hypot(m_crossings[c].point.getX() - m_crossings[c - 1].point.getX(),
                       m_crossings[c].point.getY() - m_crossings[c - 1].point.getY()) <= kSpacing)
            return false;

    Part part{onGrid(w[0]), onGrid(w[0]), 1, 0, true, false};
    for (const Crossing& c : m_crossings) {
        const int next = winding + c.step;
        if (winding == 0 && next != 0) {
            part.start = c.point;
            part.first = c.segment + 1;
            part.startExact = false;
        } else if (winding != 0 && next == 0) {
            part.end = c.point;
            part.last = c.segment;
            part.endExact = false;
            out.push_back(part);
        }
        winding = next;
    }
    if (winding != 0) {
        part.end = onGrid(w.back());
        part.last = w.size() - 2;
        part.endExact = true;
        out.push_back(part);
    }
    // A part whose ends meet would come back from the clipper as an area.
    for (const Part& p : out)
        if (std::hypot(p.start.getX() - p.end.getX(), p.start.getY() - p.end.getY()) <= kSpacing)
            return false;
    return true;
}

LineString* LineInRing::toLine(const Part& part) const
{
    const GeoVectorT<Point>& w = m_line->getPoints();
    GeoVectorT<Point> points;
    points.push_back(part.start);
    for (std::size_t i = part.first; i <= part.last && i < w.size(); ++i)
        points.push_back(onGrid(w[i]));
    points.push_back(part.end);
    return GeometryFactory::createLineString(std::move(points));
}

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
