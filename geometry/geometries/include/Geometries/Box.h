#ifndef VEL_GEOMETRIES_BOX_H
#define VEL_GEOMETRIES_BOX_H

// Oriented rectangle: centre, two side directions and the reach along each.
// The fields are public: code that computes boxes fills them directly.

#include <Geometries/Point.h>
#include <Geometries/Vector.h>

namespace Vel {
namespace Geometries {

class Polygon;

class Box {
public:
    // An invalid box: centre at (FLT_MAX, FLT_MAX).
    Box();
    Box(const Point& center, const Vector& axis0, const Vector& axis1, double extent0, double extent1);

    // Writes the four corners into out[0..3], counter-clockwise when axis[1]
    // is a quarter turn counter-clockwise from axis[0].
    void computeVertices(Point* out) const;
    // New polygon owned by the caller (release with GeometryFactory::destoryGeometry).
    Polygon* toPolygon() const;
    bool isValid() const;

    Point center;
    Vector axis[2];
    double extent[2];
};

} // namespace Geometries
} // namespace Vel

#endif
