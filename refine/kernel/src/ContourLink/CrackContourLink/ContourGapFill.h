#pragma once

// The geometry steps of the contour linking: snapping points and piece ends
// onto a reference contour (which gains vertices there), ordering pieces
// along it, and filling a gap with points that follow it at an interpolated
// distance without meeting any indexed line.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {
class GeometryRTree;
} // namespace CartoKernel

namespace RefineKernel {
namespace ContourGapFill {

typedef Geometries::GeoVectorT<Geometries::Point> PointList;

// The vertex of the line at the point of it nearest to p, inserted when no
// vertex lies within the tolerance there.
bool snapPointToLine(Geometries::LineString* line, const Geometries::Point& p, double tolerance, int& index);
// Both ends of the piece snapped onto the line; the smaller vertex index,
// false when both ends land on one vertex.
bool snapLineEndsToLine(Geometries::LineString* line, const Geometries::LineString* piece, double tolerance,
                        int& index);
// The pieces by their lower snapped vertex, with reversed set for a piece
// that runs against the reference; along a ring, by where each starts on
// it read from its seam.
bool orderPiecesAlongContour(Geometries::LineString* reference, const std::vector<Geometries::LineString*>& pieces,
                             double tolerance, std::vector<Geometries::LineString*>& ordered,
                             std::vector<bool>& reversed);

// The fill points of the gap a -> b along the reference (neither a nor b).
void fillGapAlongContour(Geometries::LineString* reference, const Geometries::Point& a, const Geometries::Point& b,
                         double tolerance, CartoKernel::GeometryRTree* index, PointList& out);
// One point beside each inner stretch point, at the offset interpolated
// from d1 at the stretch's start to d2 at its end, on a side whose path from
// the last point made (or a) to b meets no indexed geometry.
void offsetStretchPoints(const PointList& stretch, const std::vector<double>& cumulative, double total, double d1,
                         double d2, const Geometries::Point& a, const Geometries::Point& b,
                         CartoKernel::GeometryRTree* index, PointList& out);
// Whether the path [last made point or a, candidate, b], pulled in at both
// ends, meets an indexed geometry.
bool crossesIndexedGeometry(const Geometries::Point& a, const Geometries::Point& b,
                            const Geometries::Point& candidate, const PointList& made,
                            CartoKernel::GeometryRTree* index);
// Whether the line through the points, pulled in at both ends, meets an
// indexed geometry; false for fewer than two points.
bool pathMeetsIndex(const PointList& points, CartoKernel::GeometryRTree* index);

// The points that close the open line (from a to b) along the ring, running
// from b's side to a's side. False when the gap cannot be closed; true with
// no points when the ring has no vertex beside the gap and the straight
// segment from b to a meets no indexed line.
bool fillRingGapAlongContour(Geometries::LineString* ring, const Geometries::Point& a, const Geometries::Point& b,
                             double tolerance, const Geometries::LineString* open, CartoKernel::GeometryRTree* index,
                             PointList& out);

// The index of the point nearest to p; 0 for fewer than two points.
std::size_t nearestPointIndex(const Geometries::Point& p, const PointList& points);
// The same with the squared distance (untouched for no points).
std::size_t nearestPointIndexAndDistance(const Geometries::Point& p, const PointList& points, double& distance);

} // namespace ContourGapFill
} // namespace RefineKernel
} // namespace Vel
