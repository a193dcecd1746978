#ifndef VEL_GEOMETRIES_LINEARRING_H
#define VEL_GEOMETRIES_LINEARRING_H

// Closed line string bounding polygons, with the planar measures and
// point-in-ring tests. Closure is a convention: nothing checks or enforces it.

#include <Geometries/LineString.h>

namespace Vel {
namespace Geometries {

class LinearRing : public LineString {
    friend class GeometryFactory;

public:
    LinearRing& operator=(const LinearRing&) = delete;

    LinearRing* clone() const override;
    GeometryType getGeometryType() const override { return GeometryType_LinearRing; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_LinearRing; }

    // Absolute shoelace area; 0 below four vertices.
    double getAera() const;
    // Orientation decided by the turn at the highest (then rightmost) vertex.
    bool isCounterclockwise() const;
    bool isClockwise() const { return !isCounterclockwise(); }
    // Orientation of a closed vertex list; false below four vertices.
    static bool isCounterclockwise(const GeoVectorT<Point>& points);
    // Signed shoelace area of a closed vertex list, as a ring of these
    // vertices has it (getAera is its absolute value); 0 below four vertices.
    static double signedArea(const GeoVectorT<Point>& points);
    // Turn direction of the corner a, b, c; collinear corners give a.x > c.x.
    static bool isCounterclockwise(const Point& a, const Point& b, const Point& c);
    // Picks the corner (previous, top, next) that decides the orientation;
    // false, indices untouched, below four vertices.
    static bool cacDelegateTriPoints(const GeoVectorT<Point>& points, int& top, int& previous, int& next);
    // Five vertices whose turns at the second and fourth vertex are within
    // toleranceDegrees of a right angle.
    bool isCloseToRectangle(double toleranceDegrees) const;
    // The point equals a vertex exactly.
    bool containNode(const Point& p) const;
    // Inside by the crossing rule, or on a vertex.
    bool containPoint(const Point& p) const;
    // Strictly inside: not on a vertex and not within angleTolerance (radians)
    // of lying on an edge.
    bool containPointOnlyIn(const Point& p, double angleTolerance) const;

protected:
    LinearRing();
    explicit LinearRing(const GeoVectorT<Point>& points);
    explicit LinearRing(GeoVectorT<Point>&& points);
    LinearRing(const LinearRing& other);
    ~LinearRing() override;

private:
    // Signed shoelace area: positive counter-clockwise with the y axis up.
    double getSignAera() const;
};

} // namespace Geometries
} // namespace Vel

#endif
