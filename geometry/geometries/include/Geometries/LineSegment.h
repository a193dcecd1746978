#ifndef VEL_GEOMETRIES_LINESEGMENT_H
#define VEL_GEOMETRIES_LINESEGMENT_H

// Directed two-point segment and the segment-intersection primitives of the
// system. Not a geometry: no type, no SRID of its own, no virtual operations.

#include <utility>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class LineSegment {
public:
    // Where an intersection lies on one segment; callers compare the numbers.
    enum IntersectionLocation {
        AtEndPoint = 0,
        InsideSegment = 1,
        OutsideSegment = 2,
        NoIntersection = 3,
        CollinearOverlap = 4,
        CollinearNear = 5
    };

    using IntersectionResult = std::pair<bool, Point>;
    using LocationPair = std::pair<IntersectionLocation, IntersectionLocation>;
    using IntersectionInfo = std::pair<LocationPair, Point>;

    LineSegment() {}
    LineSegment(const Point& start, const Point& end) : m_start(start), m_end(end) {}
    LineSegment(const Point* start, const Point* end) : m_start(*start), m_end(*end) {}
    LineSegment(double x1, double y1, double x2, double y2) : m_start(x1, y1), m_end(x2, y2) {}

    const Point& getStart() const { return m_start; }
    const Point& getEnd() const { return m_end; }
    void setStart(const Point& p) { m_start = p; }
    void setEnd(const Point& p) { m_end = p; }
    void setPoints(const Point& start, const Point& end)
    {
        m_start = start;
        m_end = end;
    }

    double getLength() const;
    // atan2 of the direction, radians in (-pi, pi].
    double getAngle() const;
    Envelope getEnvelope() const;
    bool isHorizontal() const { return m_start.getY() == m_end.getY(); }
    bool isVertical() const { return m_start.getX() == m_end.getX(); }

    // Whether a and b meet, and where; tp is the dimensionless parameter
    // tolerance. Parallel and collinear pairs report no intersection.
    static IntersectionResult Intersection(const LineSegment& a, const LineSegment& b, double tp);

    // Where the intersection lies on each segment. td is a distance tolerance
    // in coordinate units that lets near misses count; mode is a set of
    // extension flags: 1 extend a, 2 extend b, 4 extend the segment whose
    // parameter falls outside [0, 1], 8 test snapped end points even when td
    // is 0.
    static IntersectionInfo IntersectionWithInformation(const LineSegment& a, const LineSegment& b, double td,
        double tp, unsigned char mode);

    // IntersectionWithInformation in a frame translated to a's start and
    // multiplied by scale; the point is mapped back with backScale.
    static IntersectionInfo IntersectionWithInformation2(const LineSegment& a, const LineSegment& b, double td,
        double tp, unsigned char mode, double scale, double backScale);

    // Appends the end points of the overlap of two collinear segments that
    // overlap or touch: one point for a touch, two for an overlap stretch.
    static void CollinearIntersectPoints(const LineSegment& a, const LineSegment& b, const Envelope& envelopeA,
        const Envelope& envelopeB, GeoVectorT<Point>& points);

private:
    Point m_start;
    Point m_end;
};

} // namespace Geometries
} // namespace Vel

#endif
