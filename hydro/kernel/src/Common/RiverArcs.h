#pragma once

// Arc routines every river pass shares: the far end of an arc, the two
// angles of two arcs at a node, and the identity classes of the candidates
// at a confluence. The river kernels measure and sort through these, so
// that every pass decides a confluence the same way.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <array>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace HydroKernel {
namespace RiverArcs {

typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

// The identity classes, in the order they are tried.
enum IdentityClass {
    SameFeature = 0, // same layer ID and feature ID
    SameName = 1,    // same layer ID and name ID
    SameLayer = 2,   // same layer ID
    OtherArc = 3,
    kIdentityClassCount = 4
};

// The end node of the arc when the node is its start node, the start node
// otherwise.
Algorithm::TopoNode* farNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

// The vertex of the arc next to the node: the second-to-last vertex when
// the node is the arc's end node, the second vertex otherwise.
const Geometries::Point& vertexNextTo(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

// The angle at the node's point between the vertices of the two arcs next
// to it, 0 to pi (pi: straight on).
double turnAngle(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, const Algorithm::TopoArc* other);

// The angle at the node's point between the points of the far end nodes of
// the two arcs, 0 to pi (pi: straight on).
double chordAngle(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node, const Algorithm::TopoArc* other);

// The class of a candidate relative to the arriving arc.
IdentityClass identityClassOf(const Algorithm::TopoArc* arriving, const Algorithm::TopoArc* candidate);

// The candidates sorted into the four classes, each candidate into the
// first class it fits, keeping their order within a class.
std::array<ArcList, kIdentityClassCount> sortIdentityClasses(const Algorithm::TopoArc* arriving,
                                                               const ArcList& candidates);

// The first class of the sort that holds a candidate; null when none does.
ArcList* firstIdentityClass(std::array<ArcList, kIdentityClassCount>& classes);

} // namespace RiverArcs
} // namespace HydroKernel
} // namespace Vel
