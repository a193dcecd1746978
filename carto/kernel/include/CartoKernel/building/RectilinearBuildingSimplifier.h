#pragma once

// Simplifies the outline of a building whose corners are all (nearly) right
// angles. The outline is squared and turned into its own axis frame, where
// its bounding box is its envelope; there the small notches between the
// outline and the box are filled, and small parts of the building reaching
// into the large notches are trimmed. Holes turn with the outline, take part
// in the trimming in place and come back where they were.

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class RectilinearBuildingSimplifier {
public:
    // angleTolerance: degrees a corner may be off 90; areaThreshold: notches
    // of at most this area are filled; snapTolerance: vertices this close to
    // a side of the aligned box are moved onto it. A new polygon (the
    // caller's, release with GeometryFactory::destoryGeometry), or null when
    // the building is not rectilinear within the tolerance, or when the
    // trimming splits it or leaves nothing. A result that the snapping would
    // leave fewer than three distinct corners is a copy of the building as
    // it was. The input is not changed.
    static Geometries::Polygon* simplify(const Geometries::Polygon* building, double angleTolerance,
                                         double areaThreshold, double snapTolerance);

private:
    RectilinearBuildingSimplifier() = delete;
};

} // namespace CartoKernel
} // namespace Vel
