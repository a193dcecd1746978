// Walks over the arcs of parallel strokes.

#include "StrokeWalk.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <utility>

namespace Vel {
namespace RefineKernel {
namespace StrokeWalk {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Leaving out the square root is enough here, because the chords are only compared with each
// other. An arc missing an end node counts as length zero, so it is never the longer one beside an
// arc of real length.
double strokeChordSquared(const TopoArc* arc)
{
    if (arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return 0.0;
    return GeometryAlgorithm::cacPtDist(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(), false);
}

// Whether the spoke may continue x at the node n.
bool strokeContinues(const TopoArc* x, const TopoArc* spoke, const TopoNode* n, double squaredLimit, double angleLimit)
{
    const TopoNode* xFar = otherNode(x, n);
    const TopoNode* spokeFar = otherNode(spoke, n);
    if (xFar == nullptr || spokeFar == nullptr)
        return false;
    // A limit of zero or less switches this test off, and the same holds for the angle test below.
    if (squaredLimit > 0.0) {
        // The far end of the shorter arc against the chord of the longer.
        const bool xLonger = strokeChordSquared(x) > strokeChordSquared(spoke);
        // With equal chords the spoke is taken as the longer arc, so the far end of x is the one
        // measured.
        const TopoArc* longer = xLonger ? x : spoke;
        const TopoNode* far = xLonger ? spokeFar : xFar;
        if (longer->getStartNode() == nullptr || longer->getEndNode() == nullptr)
            return false;
        // Written as a negated less-than so that a NaN distance is refused as well. A distance
        // equal to the limit is refused too: with squaredLimit 4.0, a far end exactly 2 away from
        // the line does not continue.
        if (!(squaredDistanceToLine(longer->getStartNode()->getPoint(), longer->getEndNode()->getPoint(),
                                    far->getPoint()) < squaredLimit))
            return false;
    }
    // A straight continuation gives an angle near pi and a fold back one near zero, so small
    // angles are the refused ones.
    if (angleLimit > 0.0 &&
        GeometryAlgorithm::cacAngle(n->getPoint(), xFar->getPoint(), spokeFar->getPoint(),
                                    GeometryAlgorithm::GeoALG_ZERO) < angleLimit)
        return false;
    return true;
}

// The arc's vertex next to the node, or null when it has too few.
const Geometries::Point* strokeVertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t count = arc->getPointsCount();
    if (count < 2)
        return nullptr;
    // An arc of two vertices gives its opposite end: index 1 seen from the start node, index 0
    // from the other.
    return &arc->getPoint(arc->getStartNode() == node ? 1 : count - 2);
}

} // namespace

TopoNode* otherNode(const TopoArc* arc, const TopoNode* node)
{
    // For an arc that starts and ends at node the result is node itself, which growStroke uses to
    // recognise loops. A node that is not on the arc yields the start node.
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

double squaredDistanceToLine(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p)
{
    Geometries::Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return GeometryAlgorithm::cacPtDist(p, foot, false);
}

// The stack holds pairs of an arc and one of its nodes, so each arc is pushed twice, once per end.
// Arcs are marked at the pop, not at the push, and the insert into visited keeps an arc from being
// appended twice.
void growStroke(TopoArc* seed, std::vector<TopoArc*>& stroke, ParallelArcSet& visited, const ParallelArcSet& allowed,
                const ParallelArcSet& candidates, double squaredLimit, double angleLimit)
{
    if (seed == nullptr || allowed.empty() || candidates.empty())
        return;
    ParallelNodeSet reached;
    std::vector<std::pair<TopoArc*, TopoNode*> > stack;
    // The seed is tested against allowed but not against candidates. If it is already in visited
    // it is walked from but not appended.
    stack.emplace_back(seed, seed->getStartNode());
    stack.emplace_back(seed, seed->getEndNode());
    while (!stack.empty()) {
        TopoArc* x = stack.back().first;
        TopoNode* n = stack.back().second;
        stack.pop_back();
        // Of the two entries of a spoke, the one at the node just left is dropped here because
        // that node is already reached. The entry at the far node is the one that takes the arc.
        if (n == nullptr || allowed.count(x) == 0 || reached.count(n) != 0)
            continue;
        if (visited.insert(x).second)
            stroke.push_back(x);
        // Each node is opened at most once, which ends the walk on networks with cycles.
        reached.insert(n);
        for (TopoArc* spoke : n->getArcSpokes()) {
            if (spoke == nullptr || spoke == x || candidates.count(spoke) == 0 || visited.count(spoke) != 0)
                continue;
            if (otherNode(spoke, n) == n || !strokeContinues(x, spoke, n, squaredLimit, angleLimit))
                continue;
            stack.emplace_back(spoke, spoke->getStartNode());
            stack.emplace_back(spoke, spoke->getEndNode());
        }
    }
}

double cacNodeAngleByVertex(const TopoArc* a1, const TopoArc* a2, const TopoNode* node)
{
    // Pi reads as a straight continuation, so missing input never looks like a sharp turn.
    if (a1 == nullptr || a2 == nullptr || node == nullptr)
        return Mathematics::MathT<double>::PI;
    const Geometries::Point* p1 = strokeVertexNextTo(a1, node);
    const Geometries::Point* p2 = strokeVertexNextTo(a2, node);
    if (p1 == nullptr || p2 == nullptr)
        return Mathematics::MathT<double>::PI;
    return GeometryAlgorithm::cacAngle(node->getPoint(), *p2, *p1, GeometryAlgorithm::GeoALG_ZERO);
}

double cacNodeAngleByEndNode(const TopoArc* a1, const TopoArc* a2, const TopoNode* node)
{
    return cacArcsAngleByEndNodes(a2, node, a1);
}

void collectBranchArcs(const TopoNode* node, TopoArc* arc, const std::vector<TopoArc*>& strokeArcs,
                       std::vector<TopoArc*>& branch)
{
    if (node == nullptr || arc == nullptr || strokeArcs.empty())
        return;
    ParallelArcSet members;
    for (TopoArc* a : strokeArcs)
        if (a != nullptr)
            members.insert(a);
    ParallelArcSet seen;
    // Kept apart from seen: an arc that branch already held on entry is not appended again, but
    // the walk still passes through it.
    ParallelArcSet listed(branch.begin(), branch.end());
    std::vector<std::pair<TopoArc*, TopoNode*> > stack;
    // Only the far node of the first arc is opened, which sends the walk away from node. Node
    // itself is not barred, so a stroke that closes on itself can lead back through it.
    stack.emplace_back(arc, otherNode(arc, node));
    while (!stack.empty()) {
        TopoArc* x = stack.back().first;
        TopoNode* n = stack.back().second;
        stack.pop_back();
        if (members.count(x) == 0)
            continue;
        if (listed.insert(x).second)
            branch.push_back(x);
        // Checked only when spokes are pushed. The second entry of an arc is still popped, so that
        // its other end is opened too.
        seen.insert(x);
        if (n == nullptr)
            continue;
        for (TopoArc* spoke : n->getArcSpokes()) {
            if (spoke == nullptr || spoke == x || members.count(spoke) == 0 || seen.count(spoke) != 0)
                continue;
            stack.emplace_back(spoke, spoke->getStartNode());
            stack.emplace_back(spoke, spoke->getEndNode());
        }
    }
}

} // namespace StrokeWalk
} // namespace RefineKernel
} // namespace Vel
