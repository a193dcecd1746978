#pragma once

// Triangle helpers shared by the steps of the branch split.

#include <CartoKernel/triangle/TriangleFilter.h>

namespace Vel {
namespace Geometries {
class Envelope;
class LineString;
class Point;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class DelaunayTopology;
class PolygonSetOperator;
class TopoArc;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {
namespace BranchSplitDetail {

// Empties the line and fills it with the corners in node order, the first
// one again at the end.
void cacTriangleOutline(const Algorithm::TriTopoPolygon* triangle, Geometries::LineString& outline);
// The triangle across edge i (0 to 2), or null.
Algorithm::TriTopoPolygon* acrossEdge(const Algorithm::TriTopoPolygon* triangle, unsigned long long edge);
TriangleList toList(const TriangleSet& triangles);
// An inside triangle with exactly three inside neighbours.
bool isThreeNeighbour(const Algorithm::TriTopoPolygon* triangle);
// The first three-neighbour triangle that holds the point inside it, or
// null.
Algorithm::TriTopoPolygon* threeNeighbourHolding(const Algorithm::DelaunayTopology* topology,
                                                 const Geometries::Point& point);
// Whether the prepared skeleton meets the triangle's outline (false without
// a skeleton). The outline is scratch space, reused between calls.
bool skeletonCrosses(const GeosBridge::PreparedGeometry* skeleton, const Algorithm::TriTopoPolygon* triangle,
                     Geometries::LineString& outline);
// How many of the triangle's inside neighbours the prepared skeleton meets.
std::size_t crossedInsideNeighbours(const GeosBridge::PreparedGeometry* skeleton,
                                    const Algorithm::TriTopoPolygon* triangle, Geometries::LineString& outline);
// Adds to crossed the three-neighbour triangles of the list that meet the
// reach and the prepared skeleton.
void collectCrossTriangles(const TriangleList& inside, const Geometries::Envelope& reach,
                           const GeosBridge::PreparedGeometry* skeleton, TriangleSet& crossed);
// The junction triangle for a branch node that lies in none: among the
// three-neighbour triangles within radius of the point, the best of those in
// the crossed set (judged against the prepared skeleton), else the best of
// all of them; null when there is none.
Algorithm::TriTopoPolygon* threeNeighbourNear(const Algorithm::DelaunayTopology* topology,
                                              const Geometries::Point& point, double radius,
                                              const TriangleSet& crossed,
                                              const GeosBridge::PreparedGeometry* skeleton);
// Whether the part of the dangle arc inside the triangles it crosses is
// shorter than the square root of their longest edge (a short stub to drop).
// The clipper, set to NonZero filling, is reused between calls.
bool isShortInsideCrossed(Algorithm::PolygonSetOperator& clipper, const Algorithm::TopoArc* arc,
                          const TriangleList& crossed);

} // namespace BranchSplitDetail
} // namespace CartoKernel
} // namespace Vel
