#ifndef VEL_REFINEKERNEL_CROSSROADREPAIR_H
#define VEL_REFINEKERNEL_CROSSROADREPAIR_H

// Repairs attachment polygons at wall junctions: an attachment polygon that
// holds one junction of wall lines, two or more of whose walls run into
// buildings, is cut back along a chord wherever a wall leaves it without
// reaching a building.
//
// The geometry helpers of the repair, each usable alone:
//   cacRingCrossPoint  where a wall line leaves the attachment polygon;
//   cacSpokeBisectorPoint  a probe point between two spokes of a junction;
//   chainArcsToLine    the lines of connected arcs chained into one line;
//   cutPolygonAtCross  an attachment polygon cut back along the chord
//                      between two points of its ring, keeping the stretch
//                      without the cross point.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

class CrossRoadRepair {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

    // Of the line's part inside the polygon (one line string, else false),
    // the end nearer the polygon's exterior ring (the last end on a tie).
    static bool cacRingCrossPoint(const Geometries::LineString* line, const Geometries::Polygon* polygon,
                                  Geometries::Point& point);
    // The point at the distance from the node towards the midpoint of the
    // two arcs' vertices next to the node.
    static Geometries::Point cacSpokeBisectorPoint(const Algorithm::TopoArc* a, const Algorithm::TopoNode* node,
                                                   const Algorithm::TopoArc* b, double distance);

    // Chains the arcs' lines into the line (made when null, emptied first):
    // one arc gives its vertices; more are walked depth-first from node to
    // node, each arc appended from the node it is reached at. False when
    // the arcs are not all connected (the partial line stays) or none given.
    static bool chainArcsToLine(Geometries::LineString*& line, const ArcList& arcs);

    // Cuts the polygon's exterior ring back to the stretch between the ring
    // points nearest p1 and p2 that does not hold the point nearest the
    // cross point, closed by the chord between them. The three points are
    // put into the ring (within tolerance of a segment; a point within
    // squaredTolerance of a vertex is that vertex). A ring that would have
    // fewer than four vertices is not taken: the polygon keeps its ring,
    // with the points put in.
    static void cutPolygonAtCross(Geometries::Polygon* polygon, const Geometries::Point& p1,
                                  const Geometries::Point& p2, const Geometries::Point& cross, double tolerance,
                                  double squaredTolerance);
};

} // namespace RefineKernel
} // namespace Vel

#endif
