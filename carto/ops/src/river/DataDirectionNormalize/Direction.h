#pragma once

// What the three direction runs share: the axis class of a line, its
// agreement with a reference line, and the propagation of one direction
// through the shared nodes of a river's arcs.

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
}
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {

// 1 east, 2 south, 3 west, 4 north, 0 none within the tolerance; the
// deviation from that axis in radians.
struct DirectionClass {
    int axis = 0;
    double deviation = 0.0;
};

DirectionClass directionClassOf(const Geometries::LineString& line, double tolerance);

// False, with the geometry reversed in place, when the reference's first
// and last points fall on the line in the other order (or on one segment
// running against the reference); any other geometry than a single line
// string agrees.
bool agreesWithReference(Geometries::Geometry* geometry, const Geometries::LineString& reference,
    double hitTolerance);

// The arc's line reversed and its nodes swapped.
void reverseTopoArc(Algorithm::TopoArc* arc);

typedef std::unordered_set<const Algorithm::TopoArc*> OrientedArcs;

// Orients the arcs of the list, one at a time, from the oriented ones they
// share a node with; whether any arc was reversed.
bool propagateDirection(const std::vector<Algorithm::TopoArc*>& arcs, OrientedArcs& oriented);

} // namespace CartoKernel
} // namespace Vel
