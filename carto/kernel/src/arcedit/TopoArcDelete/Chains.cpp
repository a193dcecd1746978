// Arc classes and the walks along dangling chains.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "TopoArcDeleteDetail.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Mathematics/MathT.h>

#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using ArcDeleteDetail::degree;
using ArcDeleteDetail::lengthOf;

namespace {

// The spoke of a pseudo node other than the arc (the arc itself when the
// node carries nothing else).
TopoArc* otherSpoke(const TopoNode* node, const TopoArc* arc)
{
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc)
            return spoke;
    // Null comes back when the node lists no arc but the given one; walkChain takes that as the
    // end of the chain.
    return nullptr;
}

// The walk through pseudo nodes. With stopNode set it never passes that
// node and a closed arc met on the way ends it; otherwise a closed first
// arc gives itself alone.
template <class ArcPtr, class NodePtr>
void walkChain(ArcPtr arc, NodePtr node, const TopoNode* stopNode, bool doubleSide, AlgorithmVectorT<ArcPtr>& out)
{
    if (arc == nullptr)
        return;
    // The two sets stop a ring of pseudo nodes from being walked for ever. In a ring AB, BC, CA
    // entered with AB towards B, the walk gives all three arcs and ends when AB turns up again.
    std::set<const TopoArc*> arcsSeen;
    std::set<const TopoNode*> nodesSeen;
    std::vector<std::pair<ArcPtr, NodePtr> > stack;
    arcsSeen.insert(arc);
    nodesSeen.insert(node);
    // Each pass pops one entry and pushes at most one, so the output is in walk order: the given
    // arc first, the farthest arc last. Callers rely on this when they take back() as the end of
    // the chain.
    stack.emplace_back(arc, node);
    const bool firstClosed = arc->getStartNode() == arc->getEndNode();
    while (!stack.empty()) {
        const std::pair<ArcPtr, NodePtr> top = stack.back();
        stack.pop_back();
        ArcPtr a = top.first;
        NodePtr n = top.second;
        // The arc is written before its node is tested, so a non-null first arc is in the output
        // even when the chain cannot go on.
        out.push_back(a);
        if (n == nullptr || degree(n) != 2)
            continue;
        if (doubleSide) {
            if (n == stopNode || a->getStartNode() == a->getEndNode())
                continue;
        } else if (firstClosed) {
            continue;
        }
        TopoArc* next = otherSpoke(n, a);
        if (next == nullptr)
            continue;
        // For a closed next arc both ends are n, so far is n itself, which is already in
        // nodesSeen; such an arc is never added to the chain.
        TopoNode* far = next->getEndNode() == n ? next->getStartNode() : next->getEndNode();
        if (arcsSeen.count(next) != 0 || nodesSeen.count(far) != 0)
            continue;
        arcsSeen.insert(next);
        nodesSeen.insert(far);
        stack.emplace_back(next, far);
    }
}

} // namespace

// Sorts an arc by how many of its ends have degree 1: 1 for both, 2 for exactly one, 4 for none,
// with 0 and 3 for closed arcs and 0xFF when the arc or an end node is null. Candidate collection
// accepts type 2 only.
unsigned char TopoArcDelete::getTopoArcType(const TopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return 0xFF;
    // Closed arcs are settled first; a lone one with degree 1 would otherwise count as free at
    // both ends and give 1.
    if (arc->getStartNode() == arc->getEndNode())
        return degree(arc->getStartNode()) == 1 ? 0 : 3;
    const bool startFree = degree(arc->getStartNode()) == 1;
    const bool endFree = degree(arc->getEndNode()) == 1;
    if (startFree && endFree)
        return 1;
    if (startFree || endFree)
        return 2;
    return 4;
}

// When both ends are free the start node wins, while getNoDangleNode then gives the end node, so
// the two never name the same end of an open arc that has a free end.
const TopoNode* TopoArcDelete::getDangleNode(const TopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return nullptr;
    if (degree(arc->getStartNode()) == 1)
        return arc->getStartNode();
    if (degree(arc->getEndNode()) == 1)
        return arc->getEndNode();
    return nullptr;
}

// Picks the end from which a chain walk should go on. A non-null result also proves that the arc
// and both its nodes are non-null, which callers use before reading them.
const TopoNode* TopoArcDelete::getNoDangleNode(const TopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return nullptr;
    const std::size_t s = degree(arc->getStartNode());
    const std::size_t e = degree(arc->getEndNode());
    if (s == 1)
        return arc->getEndNode();
    if (e == 1)
        return arc->getStartNode();
    // With no free end, an end of degree 2 is preferred because only there can the walk continue:
    // degrees 3 and 2 give the end node, 2 and 3 the start node.
    if (s > 2 && e == 2)
        return arc->getEndNode();
    if (s == 2 && e > 2)
        return arc->getStartNode();
    return arc->getStartNode();
}

void TopoArcDelete::getFalseDangleArc(TopoArc* arc, TopoNode* node, AlgorithmVectorT<TopoArc*>& out)
{
    walkChain<TopoArc*, TopoNode*>(arc, node, nullptr, false, out);
}

void TopoArcDelete::getFalseDangleArc(const TopoArc* arc, const TopoNode* node, AlgorithmVectorT<const TopoArc*>& out)
{
    walkChain<const TopoArc*, const TopoNode*>(arc, node, nullptr, false, out);
}

void TopoArcDelete::getDoubleSideFalseDangleArc(TopoArc* arc, TopoNode* node, TopoNode* stopNode,
                                                AlgorithmVectorT<TopoArc*>& out)
{
    walkChain<TopoArc*, TopoNode*>(arc, node, stopNode, true, out);
}

// True when the arc's inner end is a pseudo node and the walk through it reaches at least one more
// arc.
bool TopoArcDelete::isFalseDangleArc(const TopoArc* arc)
{
    const TopoNode* node = getNoDangleNode(arc);
    if (node == nullptr || degree(node) != 2)
        return false;
    AlgorithmVectorT<const TopoArc*> chain;
    getFalseDangleArc(arc, node, chain);
    return chain.size() > 1;
}

double TopoArcDelete::cacLengthOfDangleArc(const TopoArc* arc, const TopoNode* node)
{
    if (arc == nullptr)
        return 0.0;
    // Away from a pseudo node the walk would yield this arc alone, so its own length is the
    // answer.
    if (degree(node) != 2)
        return lengthOf(arc);
    AlgorithmVectorT<const TopoArc*> chain;
    getFalseDangleArc(arc, node, chain);
    return ArcDeleteDetail::sumArcLengths(chain);
}

double TopoArcDelete::cacLengthOfDangleArc(const TopoArc* arc)
{
    const TopoNode* node = getNoDangleNode(arc);
    if (node == nullptr)
        return 0.0;
    if (degree(arc->getStartNode()) != 2 || degree(arc->getEndNode()) != 2)
        return cacLengthOfDangleArc(arc, node);
    // Both walks begin with this arc, so its length is counted twice and taken off once. An arc of
    // 5 with 3 beyond its start and 4 beyond its end gives 8 + 9 - 5 = 12.
    return cacLengthOfDangleArc(arc, arc->getStartNode()) + cacLengthOfDangleArc(arc, arc->getEndNode()) -
           lengthOf(arc);
}

TopoNode* TopoArcDelete::cacFalseLinkNode(const TopoArc* arc, const TopoNode* node, AlgorithmVectorT<TopoArc*>& out)
{
    // The list may already hold arcs from the caller, so only what this walk appended is counted.
    const std::size_t before = out.size();
    getFalseDangleArc(const_cast<TopoArc*>(arc), const_cast<TopoNode*>(node), out);
    const std::size_t walked = out.size() - before;
    if (walked == 0)
        return nullptr;
    if (walked == 1)
        return const_cast<TopoNode*>(node);
    const TopoArc* last = out.back();
    // The last arc was entered through a node of degree 2, so the chain ends at its other end:
    // start degree 2 and end degree 3 give the end node.
    if (degree(last->getStartNode()) == 2)
        return last->getEndNode();
    if (degree(last->getEndNode()) == 2)
        return last->getStartNode();
    return nullptr;
}

TopoArc* TopoArcDelete::cacFalseLinkArc(const TopoArc* arc, const TopoNode* node, AlgorithmVectorT<TopoArc*>& out)
{
    const std::size_t before = out.size();
    getFalseDangleArc(const_cast<TopoArc*>(arc), const_cast<TopoNode*>(node), out);
    // An unchanged size means the walk added nothing; back() would then be an older entry of the
    // caller's, or undefined on an empty list.
    return out.size() == before ? nullptr : out.back();
}

// Follows every other branch of the node to its last arc and appends that arc if it has exactly
// one free end. The results are the dangles whose chains run into this node.
void TopoArcDelete::cacLinkDangleArcs(TopoNode* node, TopoArc* arc, AlgorithmVectorT<TopoArc*>& out)
{
    if (node == nullptr)
        return;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc)
            continue;
        TopoNode* far = spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode();
        // A list per branch keeps the inner arcs of the chain out of the caller's output.
        AlgorithmVectorT<TopoArc*> chain;
        getFalseDangleArc(spoke, far, chain);
        if (!chain.empty() && getTopoArcType(chain.back()) == 2)
            out.push_back(chain.back());
    }
}

namespace ArcDeleteDetail {

namespace {

// The vertex of the arc next to the node.
const Geometries::Point* vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t count = arc->getPointsCount();
    if (count < 2)
        return nullptr;
    // An arc that ends at the node is read backwards: with 5 points the neighbour is index 3,
    // otherwise index 1.
    return &arc->getPoint(arc->getEndNode() == node ? count - 2 : 1);
}

} // namespace

// A null argument or an arc of fewer than two points gives PI, the straight angle, instead of an
// error.
double cacAngleAtNode(const TopoArc* first, const TopoNode* node, const TopoArc* second)
{
    if (first == nullptr || second == nullptr || node == nullptr)
        return Mathematics::MathT<double>::PI;
    const Geometries::Point* a = vertexNextTo(first, node);
    const Geometries::Point* b = vertexNextTo(second, node);
    if (a == nullptr || b == nullptr)
        return Mathematics::MathT<double>::PI;
    return Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), *a, *b, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace ArcDeleteDetail

} // namespace CartoKernel
} // namespace Vel
