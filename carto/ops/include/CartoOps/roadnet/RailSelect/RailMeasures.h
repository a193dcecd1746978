#pragma once

// The measures the railway selection decides by: distances between tracks
// and whether the lines at a node run straight through it.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
}
namespace Geometries {
class LineString;
class Point;
}

namespace CartoKernel {
namespace RailMeasures {

// Given when the two tracks have too few samples facing each other.
constexpr double kNoMutualDistance = 99999999.0;

// The smallest distance from the point to the supporting line of a segment
// over the segments its foot falls on; -1 when it falls on none.
double perpendicularDistance(const Geometries::Point& point, const Geometries::LineString& line);

// The two tracks sampled at 51 length fractions i / 51 each, the samples'
// perpendicular distances to the other averaged per direction (samples
// without a foot left out) and the two averages averaged; a direction
// without samples leaves the other's average. kNoMutualDistance when both
// directions have fewer than half their samples with a foot.
double meanMutualDistance(const Geometries::LineString& a, const Geometries::LineString& b);

// The mean of the perpendicular distances of each midpoint to the other.
double midpointDistance(const Geometries::LineString& a, const Geometries::LineString& b);

// Whether every one of 51 samples (fractions i / 50) of each line lies
// within the distance of the other (no foot counts as within).
bool withinDistance(const Geometries::LineString& a, const Geometries::LineString& b, double distance);

// The arc's direction at the node (radians, from atan2): towards its first
// vertex away from the node when leaving, the reverse when arriving.
double directionAt(const Algorithm::TopoArc& arc, const Algorithm::TopoNode& node, bool leaving);

// Whether some pair of the arcs lines up across the node: the last arc's
// leaving direction against each other arc's arriving direction, within the
// tolerance (radians); then the last is dropped and the rest tried. One arc
// alone gives false.
bool straightThrough(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, const Algorithm::TopoNode& node,
                     double angleTolerance);

// 0 when the other arcs at both ends run straight through (an end with
// fewer than two arcs counts as straight), 2 when only the start does, 1
// when only the end does, 3 when neither does.
int passThroughValue(const Algorithm::TopoArc& arc, double angleTolerance);

// The angle at the node between a vertex of each arc: the far end of a
// two-vertex arc, else the vertex two steps from the node.
double nearVertexAngle(const Algorithm::TopoArc& a, const Algorithm::TopoArc& b, const Algorithm::TopoNode& node);

// The angle at the node between the arcs' far end nodes.
double farEndAngle(const Algorithm::TopoArc& a, const Algorithm::TopoArc& b, const Algorithm::TopoNode& node);

} // namespace RailMeasures
} // namespace CartoKernel
} // namespace Vel
