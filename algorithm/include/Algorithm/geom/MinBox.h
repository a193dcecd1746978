#pragma once

// The oriented rectangle of least area around a point set or around every
// vertex of a geometry, computed in the constructor by rotating calipers
// over the convex hull. The first axis is parallel to a hull edge (or the
// box is the axis-aligned one when no edge-aligned box is strictly
// smaller); the second axis is the first turned a quarter counter-clockwise;
// the extents are half the side lengths. Without a hull (fewer than three
// distinct points, or all points on one line) the box stays invalid
// (Box::isValid is false).

#include <Geometries/Box.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries

namespace Algorithm {

class MinBox {
public:
    explicit MinBox(const Geometries::GeoVectorT<Geometries::Point>& points);
    explicit MinBox(const Geometries::Geometry* geometry);
    // The box of a hull as GeoConvexHull::ConvexHull makes it (closed; null
    // where it makes none), for a caller that has scanned the points
    // already: the box the constructors give for those points. The ring is
    // turned counter-clockwise in place.
    static MinBox ofHull(Geometries::LinearRing* hull);
    MinBox(const MinBox& other) = default;
    MinBox& operator=(const MinBox& other) = default;
    ~MinBox() = default;

    operator Geometries::Box() const;

private:
    MinBox() = default;
    // The calipers over the closed ring of a convex polygon; the ring is
    // turned counter-clockwise in place. A null ring changes nothing.
    void generateMinBox(Geometries::LinearRing* ring);
    // Keeps the box spanned by the support points on the axes u and v when
    // its quarter area is strictly below the smallest so far.
    void updateBox(const Geometries::Point& left, const Geometries::Point& right, const Geometries::Point& bottom,
                   const Geometries::Point& top, const Geometries::Vector& u, const Geometries::Vector& v,
                   double& minAreaDiv4);
    // The constructors' work on an existing object, without resetting the box.
    void initial(const Geometries::GeoVectorT<Geometries::Point>& points);
    void initial(const Geometries::Geometry* geometry);

    Geometries::Box m_box;
};

} // namespace Algorithm
} // namespace Vel
