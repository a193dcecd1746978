#ifndef VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H
#define VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H

// Small reads of arcs and nodes shared by the road-shape sources, and the
// set-up steps their passes begin with.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

namespace RoadShapeDetail {

// The spoke count; 0 for a null node.
inline std::size_t degree(const Algorithm::TopoNode* node)
{
    return node == nullptr ? 0 : node->getArcSpokeSize();
}

// The length of the arc's line; 0 for a null arc or line.
inline double lineLength(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc == nullptr ? nullptr : arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

// The area of the face's polygon; 0 without one.
inline double faceArea(const Algorithm::NetPolygon* face)
{
    const Geometries::Polygon* polygon = face->getPolygon();
    return polygon == nullptr ? 0.0 : polygon->getAera();
}

// The far node of the arc seen from one of its nodes: its end node when the
// node is its start node, else its start node (the node itself for a
// closed arc).
inline Algorithm::TopoNode* farNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The remaining spokes of a node: those not in the removal set, in spoke
// order, into out (emptied first).
inline void spokesOutsideRemoval(const Algorithm::TopoNode* node, const RoadArcSet& removal,
                                 std::vector<Algorithm::TopoArc*>& out)
{
    out.clear();
    for (Algorithm::TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && removal.count(spoke) == 0)
            out.push_back(spoke);
}

// Whether s runs straight on from a through the node: both the first
// segments and the chords to the far ends lie within epsilon of a straight
// line (strictly).
inline bool straightOn(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node, const Algorithm::TopoArc* s,
                       double epsilon)
{
    const double pi = Mathematics::MathT<double>::PI;
    return epsilon > std::fabs(pi - cacArcsAngleAtNode2(a, node, s)) &&
           epsilon > std::fabs(pi - cacArcChordAngleAtNode(a, node, s));
}

// The length cache of the topology's arcs, emptied first (nothing without
// a topology).
void rebuildArcLengths(Algorithm::Topology* topology, RoadArcLengths& lengths);

// Empties the arc index, then files the topology's arcs by name ID and
// layer. The index's other identity flags stay as they are: the road
// classes never change them from the defaults (feature IDs with link IDs,
// layers kept), so an entity is one name on one layer.
void refillArcFilterByNameID(Algorithm::Topology* topology, TopologyArcFilter& filter);

// Every arc the index files under the name, over all its layers, into out.
void collectRoadArcs(const TopologyArcFilter& filter, int nameId, RoadArcSet& out);

// Takes the arcs out of the index when it holds any (it must not hand out
// arcs the topology deletes), then removes them from the topology in one
// update without joining at the pseudo nodes it leaves. Nothing for an
// empty list or without a topology.
void removeArcsAtOnce(Algorithm::Topology* topology, TopologyArcFilter& filter,
                      Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);

} // namespace RoadShapeDetail
} // namespace RefineKernel
} // namespace Vel

#endif
