#pragma once

// Triangle groups seen through their boundary arcs: the arcs that lack a
// triangle on one side or lie between triangles of different flags. How far
// two boundary arcs turn from each other, the chain of boundary triangles
// of a group from one end to the other, how the outline goes on at the
// chain's ends (the neck test), and direction labels of a group's triangles
// against a reference arc. Angles are in radians, folded into [0, pi/2] so
// that which end of an arc is its start does not matter.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <unordered_map>

namespace Vel {
namespace CartoKernel {

typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoArc*> TriangleArcList;
typedef Algorithm::AlgorithmVectorT<int> DirectionLabels;
// Each triangle of a group that has one, with its first boundary arc.
typedef std::unordered_map<const Algorithm::TriTopoPolygon*, Algorithm::TriTopoArc*> BoundaryArcMap;

// Direction labels: the triangle has no boundary arc, its first boundary arc
// runs within the angle limit of the reference, or turns away from it.
constexpr int kDirectionNoBoundary = 0;
constexpr int kDirectionAlong = 1;
constexpr int kDirectionAcross = 2;

// How walkTrianglesAlongGroup adds the triangles it meets to the list.
enum class GroupWalkMode {
    kPrepend, // each triangle met goes to the front (the list ends up in reverse meeting order)
    kAppend,  // each triangle met goes to the back
};

// The first of arcs 0..2 that is a boundary arc; false (arc untouched) when none.
bool getBoundaryTriArc(const Algorithm::TriTopoPolygon* triangle, Algorithm::TriTopoArc*& arc);

// The angle between the directions (start to end) of the two arcs, folded
// into [0, pi/2]; -1 when either is null. An arc of zero length counts as
// running along any other.
double cacTriArcAcuteAngle(const Algorithm::TriTopoArc* a, const Algorithm::TriTopoArc* b);

// The first of arcs 0..2 with triangles of equal flag on both sides whose
// neighbour across it is not in the list: the arc by which the triangle
// continues into same-flag triangles outside the list. The neighbour is
// written out; null (neighbour untouched) when there is none.
Algorithm::TriTopoArc* getSameFlagNeighbourArc(const Algorithm::TriTopoPolygon* triangle, const TriangleList& list,
                                               Algorithm::TriTopoPolygon*& neighbour);

// Walks the node's spokes in order, passing over those with equal flags on
// both sides. Returns the last other spoke with a side triangle in the list
// (null when none); outside receives the last other spoke with no side
// triangle in the list (null when none).
Algorithm::TriTopoArc* getNodeBoundaryTriArc(const Algorithm::TriTopoNode* node, const TriangleList& list,
                                             Algorithm::TriTopoArc*& outside);

// Appends to the chain (not cleared) the boundary triangles of the group
// from one end to the other, the group's first triangle at its place.
// Nothing happens when that triangle has no boundary arc. A closed strip
// lists its triangles twice, once from each side of the first triangle.
void orderTrianglesAlongGroup(const TriangleList& group, TriangleList& chain);

// From the triangle through the arc, from triangle to triangle of the map
// across the arc that is neither the one entered by nor the triangle's
// boundary arc; stops at a triangle not in the map or entered through its
// boundary arc. Adds each triangle met to the list as the mode says.
void walkTrianglesAlongGroup(const BoundaryArcMap& boundaryArcs, Algorithm::TriTopoPolygon* triangle,
                             Algorithm::TriTopoArc* arc, TriangleList& list, GroupWalkMode mode);

bool hasTriangleInSet(const TriangleList& list, const TriangleSet& set);
bool hasSharedTriangle(const TriangleList& a, const TriangleList& b);

// The outline spokes at the chain's two ends: for the arcs by which the
// first and the last triangle continue into same-flag triangles outside the
// chain (both must exist), the outside boundary spoke at each of their end
// nodes (start and end of the first arc, then of the second), where there
// is one. The list is cleared first.
void getChainEndBoundaryArcs(const TriangleList& chain, TriangleArcList& arcs);

// The neck test: false only when four end spokes are found and the outline
// turns away from the reference by at least the limit at both ends of the
// chain; true otherwise (a straight end, or an end that cannot be judged).
bool hasStraightChainEnd(const TriangleList& chain, const Algorithm::TriTopoArc* reference, double limit);
bool hasStraightGroupEnd(const TriangleList& group, const Algorithm::TriTopoArc* reference, double limit);

// Labels the group's positions whose triangle is not excluded: 0 without
// boundary arc, 1 when the first boundary arc runs within the limit of the
// reference arc, 2 when it turns away further. The reference arc is the
// first boundary arc of the reference triangle, or without one of the
// group's first triangle that has one; when there is none, nothing is
// labelled. Excluded positions keep their label. A label list shorter than
// the group is first lengthened with -1.
void classifyTrianglesByBoundaryDirection(const TriangleList& group, const TriangleSet& excluded,
                                          DirectionLabels& labels, double limit,
                                          const Algorithm::TriTopoPolygon* reference);

// True when at least two labels are 1 or 2 and those are all equal.
bool isUniformDirectionLabels(const DirectionLabels& labels);
// True when (n - min(count of 1, count of 2)) / n reaches the ratio; false
// for no label.
bool isDirectionMajority(const DirectionLabels& labels, double ratio);

} // namespace CartoKernel
} // namespace Vel
