#pragma once

// Elementary computational-geometry predicates of the algorithm library.

#include <cstdint>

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
};

}  // namespace Algorithm
}  // namespace Vel
