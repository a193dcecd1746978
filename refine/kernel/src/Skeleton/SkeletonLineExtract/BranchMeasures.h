#pragma once

// Arc and node measures of the extraction's branch passes.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <memory>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {
namespace SkeletonBranch {

typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
typedef Geometries::GeoVectorT<Geometries::Point> PointList;

struct LineRelease {
    void operator()(Geometries::LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};
// A working line string of a pass.
typedef std::unique_ptr<Geometries::LineString, LineRelease> OwnedLine;

// The node's number of arc ends (a closed arc counts twice); 0 for null.
std::size_t degree(const Algorithm::TopoNode* node);
bool isClosed(const Algorithm::TopoArc* arc);
// The longer of the arc's first and last segment; 0 below two vertices.
double cacArcEndSegmentMaxLength(const Algorithm::TopoArc* arc);
// The arc's length less its first and its last segment.
double cacArcInnerLength(const Algorithm::TopoArc* arc);
// The arc's length less its end segment at the node.
double cacFreeLength(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The largest end segment at the node over its spokes; 0 for null.
double cacSpokesMaxValue(const Algorithm::TopoNode* node);
// The end node of the arc that is not node (the start node when node is not
// the start node).
const Algorithm::TopoNode* getOtherNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The node's spokes in order without the first occurrence of arc; true when
// exactly two remain.
bool isTwoSpokesRemain(ArcList& spokes, const Algorithm::TopoNode* node, const Algorithm::TopoArc* arc);
// The arc's vertex next to the node: vertex 1 unless the node is its end
// node, else the second to last.
const Geometries::Point& vertexNextTo(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The arc's vertices ordered away from the node (reversed when the node is
// not its start node).
PointList verticesAwayFrom(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);
// The distance between the first and the last point over the sum of the
// segment lengths; 1 for a polyline without length.
double straightness(const PointList& points, std::size_t from, std::size_t to);
double straightness(const PointList& points);

} // namespace SkeletonBranch
} // namespace RefineKernel
} // namespace Vel
