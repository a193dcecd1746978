#pragma once

// Shared pieces of the notch-outline centre lines: notch triangles read off
// a triangulation, the corners of an outline and the small point
// constructions the L, T and step builders are written in.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <initializer_list>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {
namespace NotchOutline {

using Geometries::Point;
using Corners = std::vector<Point>;
using PointList = Geometries::GeoVectorT<Point>;

// A notch: its apex and the far ends of its two notch edges in the order the
// triangle lists its edges.
struct Notch {
    Point apex;
    Point first;
    Point second;
};

// The number of edges of the triangle with triangles on both sides that
// carry different flags.
int notchEdgeCount(const Algorithm::TriTopoPolygon* triangle);
// The notch of a triangle with exactly two notch edges meeting at a node.
bool notchOf(const Algorithm::TriTopoPolygon* triangle, Notch& notch);

// The corners of the ring without its closing point; false when the ring is
// not closed, has another corner count than `count` or an edge of length 0
// (whose length ratios would be undefined).
bool cornersOf(const Geometries::LinearRing* ring, std::size_t count, Corners& corners);
// The index of the corner equal to the point within the tolerance; -1 when
// none is.
int findCorner(const Corners& corners, const Point& point, double tolerance);
// The corners reversed and rotated to start at corner `start`.
Corners normalised(const Corners& corners, int start, bool reversed);

Point mid(const Point& a, const Point& b);
double dist2(const Point& a, const Point& b);
double dist(const Point& a, const Point& b);
double edgeLength(const Corners& v, int k);
// Distance of p from the line through a and b.
double lineDistance(const Point& a, const Point& b, const Point& p);
// The foot of the perpendicular from p on the line through a and b.
Point project(const Point& p, const Point& a, const Point& b);
// The point at distance x from a towards b.
Point along(const Point& a, const Point& b, double x);

// Intersections that may fail (parallel lines, or outside the segment): the
// first failure clears ok and later calls keep it cleared.
struct Crossing {
    bool ok = true;
    // Lines p1-p2 and p3-p4.
    Point lines(const Point& p1, const Point& p2, const Point& p3, const Point& p4);
    // Line p1-p2 with the segment p3-p4.
    Point segment(const Point& p1, const Point& p2, const Point& p3, const Point& p4);
};

// No list gives null, one a LineString, several a MultiLineString of the
// non-empty ones.
Geometries::Geometry* linesOf(const std::vector<PointList>& lists);
PointList listOf(std::initializer_list<Point> points);
// Whether the outline, widened by a rounding allowance, covers the lines.
bool coveredByOutline(const Geometries::LinearRing* ring, const Geometries::Geometry* lines);

Geometries::Geometry* buildLLines(const Geometries::LinearRing* ring,
                                  const std::vector<Algorithm::TriTopoPolygon*>& notches, double fuzzyTolerance,
                                  double lTRemainLengthEpsilon, bool simpleForm);
Geometries::Geometry* buildTLines(const Geometries::LinearRing* ring,
                                  const std::vector<Algorithm::TriTopoPolygon*>& notches, double fuzzyTolerance,
                                  double lTRemainLengthEpsilon);
Geometries::Geometry* buildZLines(const Geometries::LinearRing* ring,
                                  const std::vector<Algorithm::TriTopoPolygon*>& notches, double fuzzyTolerance,
                                  double intersectionEpsilon, double redundancyVertexTolerance);

} // namespace NotchOutline
} // namespace RefineKernel
} // namespace Vel
