#pragma once

// One point moved off a polygon boundary: when the point's symbol box
// straddles the boundary, the point is moved away from the nearest point N
// of the exterior ring, to the distance of the box's half diagonal from N,
// so that the box lies wholly inside the polygon (point inside) or wholly
// outside it (point outside). The move is made only when it settles the
// box; a point farther than the half diagonal from the exterior ring (a box
// crossing only a hole's boundary), or lying on the ring (no direction to
// move), stays.
//
// The polygon and the point are the caller's: process closes an open
// exterior ring and moves the point in place. Copies share them.

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries

namespace RefineKernel {

class PointPolygonConflictSolve {
public:
    static PointPolygonConflictSolve* create();
    // Deletes the object when the pointer is not null and nulls the pointer.
    static void destroy(PointPolygonConflictSolve*& object);

    PointPolygonConflictSolve();

    void setPolygon(Geometries::Polygon* polygon) { m_polygon = polygon; }
    void setPoint(Geometries::Point* point) { m_point = point; }
    // Half width and half height of the point's symbol box.
    void setXEnvelope(double x) { m_xEnvelope = x; }
    void setYEnvelope(double y) { m_yEnvelope = y; }

    // Nothing to clear: the caller sets the four fields before each run.
    void reset() {}

    // True when the point was moved.
    bool process();

private:
    bool cacNearestPoint(const Geometries::Point& point, const Geometries::LineString* line,
                         Geometries::Point& nearest) const;
    bool inConflict(const Geometries::Point& point, bool inside) const;

    Geometries::Polygon* m_polygon;
    Geometries::Point* m_point;
    double m_xEnvelope;
    double m_yEnvelope;
};

} // namespace RefineKernel
} // namespace Vel
