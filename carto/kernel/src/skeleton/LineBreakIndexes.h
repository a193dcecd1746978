#pragma once

// The sharp-bend finder shared by the skeleton line repair and the feature
// points of line simplification; a function of the library, not exported.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

// The ascending vertex indexes at which the line bends sharply, with its
// first and last vertex. The line is simplified with a quarter of the
// length limit first and left in that form (the indexes refer to the line
// as given); a second simplification with the full length finds the bend
// candidates, of which those with an interior angle below the angle limit
// (when it is positive) stay. Empty for a line of fewer than two kept
// vertices.
void cacLineBreakIndexes(Geometries::LineString* line, double length, double angle,
                         Algorithm::AlgorithmVectorT<unsigned long long>& out);

} // namespace CartoKernel
} // namespace Vel
