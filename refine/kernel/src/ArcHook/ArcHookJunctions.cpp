// The junction tests shared by the arc hook and the road passes.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>

#include "ArcHookSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Codes of GeometryAlgorithm::cacLeftRightOn.
const int kSideLeft = 1;
const int kSideRight = 2;

// The vertex that tells the side an arc leaves its node to: two places
// from the node, where a short first segment no longer decides it.
const Point& sideVertexOf(const TopoArc* arc, const TopoNode* node)
{
    // An arc of two vertices has only its far end to offer, and at(1) needs at least two vertices,
    // which the caller checks first.
    const ArcEndVertices vertices(arc, node);
    return vertices.at(vertices.count() < 3 ? 1 : 2);
}

} // namespace

// Tells whether the arcs leave on opposite sides of the straight line from node1 to node2. With
// nodes at (0,0) and (10,0), side vertices (1,2) and (9,-3) give true, while (1,2) and (9,3) give
// false.
bool isSidesofCommonArc(const TopoNode* node1, const TopoArc* arc1, const TopoNode* node2, const TopoArc* arc2)
{
    if (node1 == nullptr || arc1 == nullptr || node2 == nullptr || arc2 == nullptr || arc1->getPointsCount() < 2 ||
        arc2->getPointsCount() < 2)
        return false;
    const Point& from = node1->getPoint();
    const Point& to = node2->getPoint();
    const int side1 = GeometryAlgorithm::cacLeftRightOn(from, to, sideVertexOf(arc1, node1),
                                                        GeometryAlgorithm::GeoALG_ZERO);
    const int side2 = GeometryAlgorithm::cacLeftRightOn(from, to, sideVertexOf(arc2, node2),
                                                        GeometryAlgorithm::GeoALG_ZERO);
    // A side vertex on the line itself has neither code, so the answer is false wherever the other
    // one lies.
    return (side1 == kSideLeft && side2 == kSideRight) || (side1 == kSideRight && side2 == kSideLeft);
}

// Finds the stem of a T: the spoke at right angles to both others while those two run straight on.
// Null when the node has not exactly three usable spokes or none fits. The tolerance is in radians
// and the comparison strict, so zero matches nothing.
TopoArc* cacTJunctionStem(const TopoNode* node, double tolerance)
{
    if (node == nullptr || node->getArcSpokeSize() != 3)
        return nullptr;
    TopoArc* spokes[3];
    for (std::size_t i = 0; i < 3; ++i) {
        spokes[i] = node->getSpoke(i);
        // innerVertexAt reads the vertex next to the node, which a shorter arc does not have.
        if (spokes[i] == nullptr || spokes[i]->getPointsCount() < 2)
            return nullptr;
    }
    const Point& p = node->getPoint();
    auto angleBetween = [&](std::size_t i, std::size_t j) {
        return GeometryAlgorithm::cacAngle(p, innerVertexAt(spokes[i], node), innerVertexAt(spokes[j], node),
                                           GeometryAlgorithm::GeoALG_ZERO);
    };
    const double a01 = angleBetween(0, 1);
    const double a02 = angleBetween(0, 2);
    const double a12 = angleBetween(1, 2);
    const double pi = Mathematics::MathT<double>::PI;
    const double halfPi = Mathematics::MathT<double>::PI_HALF;
    auto right = [&](double angle) { return std::fabs(angle - halfPi) < tolerance; };
    auto straight = [&](double angle) { return std::fabs(angle - pi) < tolerance; };
    // Angles a01 = 1.57, a02 = 1.57 and a12 = 3.14 make spoke 0 the stem: it is the index both
    // right angles share.
    if (right(a01) && right(a02) && straight(a12))
        return spokes[0];
    if (right(a01) && right(a12) && straight(a02))
        return spokes[1];
    if (right(a02) && right(a12) && straight(a01))
        return spokes[2];
    return nullptr;
}

} // namespace RefineKernel
} // namespace Vel
