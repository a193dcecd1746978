#pragma once

// Small readings of the arcs at a node that the optimiser's measures and
// passes share: spoke counts, the far node and tip of a spoke, the vertex
// next to the node, angles at a vertex.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <cstddef>

namespace Vel {
namespace RefineKernel {
namespace SkeletonNodeSpokes {

// Read at the call, never copied into a namespace-scope constant whose
// initialisation could run before the library's.
inline double piValue()
{
    return Mathematics::MathT<double>::PI;
}

// The angle at the vertex between the directions to a and b, 0 to pi.
inline double angleAt(const Geometries::Point& vertex, const Geometries::Point& a, const Geometries::Point& b)
{
    return Algorithm::GeometryAlgorithm::cacAngle(vertex, a, b, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

inline double pointDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    return Algorithm::GeometryAlgorithm::cacPtDist(a, b, true);
}

inline double arcLineLength(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc ? arc->getLineString() : nullptr;
    return line ? line->getLength() : 0.0;
}

inline std::size_t spokeCount(const Algorithm::TopoNode* node)
{
    return node ? node->getArcSpokes().size() : 0;
}

// The arc's other end node seen from the node (a closed arc counts as
// ending at it).
inline const Algorithm::TopoNode* spokeFarNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

// The far end point of the arc seen from the node.
inline const Geometries::Point& tipAt(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartPoint() : arc->getEndPoint();
}

// The index of the arc's vertex next to the node (the arc has two or more).
inline std::size_t nextVertexIndex(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getPointsCount() - 2 : 1;
}

inline bool isDangleAt(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return spokeCount(spokeFarNode(arc, node)) == 1;
}

} // namespace SkeletonNodeSpokes
} // namespace RefineKernel
} // namespace Vel
