#pragma once

// Elementary computational-geometry predicates of the algorithm library.

#include <cstdint>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Algorithm {

class CGAlgorithms
{
public:
    // Locations of a point against a ring.
    static constexpr int32_t LOCATION_INTERIOR = 0;
    static constexpr int32_t LOCATION_BOUNDARY = 1;
    static constexpr int32_t LOCATION_EXTERIOR = 2;

    // Ray-crossing classification of p against the ring taken as a closed
    // line: LOCATION_BOUNDARY as soon as p lies on a segment, otherwise
    // LOCATION_INTERIOR for an odd and LOCATION_EXTERIOR for an even number
    // of crossings. Fewer than two vertices give LOCATION_EXTERIOR; a null
    // ring gives -1.
    static int32_t locatePointInRing(const Geometries::Point& p, const Geometries::LinearRing* ring);

    // True unless p lies outside the ring: points on the ring count as in
    // it, and so does anything for a null ring.
    static bool isPointInRing(const Geometries::Point& p, const Geometries::LinearRing* ring);

    // 1 when q lies left of the directed line p1 -> p2 (a counter-clockwise
    // turn), -1 right of it, 0 on it: the exact sign of the determinant of
    // the rows p2 - p1 and q - p2.
    static int orientationIndex(const Geometries::Point& p1, const Geometries::Point& p2,
        const Geometries::Point& q);
    static int computeOrientation(const Geometries::Point& p1, const Geometries::Point& p2,
        const Geometries::Point& q);

    // True when p lies on a segment of the line (exactly: collinear and
    // within the segment's envelope). A null line, or one without a
    // segment, gives false.
    static bool isOnLine(const Geometries::Point& p, const Geometries::LineString* line);

    // Degrees clockwise from north (the +y axis) of the direction p1 -> p2,
    // in [0, 360); 0 for equal points.
    static double Azimuth(const Geometries::Point& p1, const Geometries::Point& p2);
};

}  // namespace Algorithm
}  // namespace Vel
