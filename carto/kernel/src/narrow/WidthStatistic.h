#pragma once

// Pieces of the width measure that tests reach directly: the combination of
// width samples by style, the triangle formula and the local width of one
// triangle of a triangulation.

#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {
namespace WidthStatistic {

// The samples combined by the style bits 1 (trimmed mean), 2 (median) or 4
// (window around the median), tested in that order; 0 without samples or
// without one of these bits. A negative erase size counts as larger than
// every sample count.
double combineSamples(std::vector<double> samples, unsigned char style, double validScale, int eraseSize);

// Two thirds of the height over the side that joins the two corners
// farthest from the centroid.
double triangleWidth(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c);

// Height from the corner opposite side i (0 to 2) to the line through it.
double heightOverArc(const Algorithm::TriTopoPolygon* triangle, int arcIndex);

// The local width of a triangle by its number of flagged neighbours: one,
// the height over its middle side; two, the height over its free side;
// three, its largest height; otherwise 0.
double localWidth(const Algorithm::TriTopoPolygon* triangle);

} // namespace WidthStatistic
} // namespace CartoKernel
} // namespace Vel
