// The mesh road measures of the mesh thinning.

#include <RefineKernel/RoadShape/MeshRoadMeasures.h>

#include <RefineKernel/RoadShape/RoadFaceQueue.h>

#include "RoadShapeDetail.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

double meshPointDistance(const TopoNode* a, const TopoNode* b)
{
    if (a == nullptr || b == nullptr)
        return 0.0;
    return Geometries::Point::Distance(a->getPoint(), b->getPoint(), true);
}

// The straight-on test at a node of degree 3 once the arc in question has
// a straight continuation among the others: with exactly two others that
// run straight into each other the arc is the stem of a T, which is no
// running on. True when the road runs on.
bool meshRunsOnAtThreeWayNode(const std::vector<const TopoArc*>& others, const TopoNode* node, double tolerance)
{
    if (others.size() != 2)
        return true;
    return !isStraightContinuation(others[0], node, others[1], tolerance);
}

// Whether the arc runs straight on through the node among the others, by
// the rule for three-way nodes and for any other degree.
bool meshRunsOnThrough(const TopoArc* arc, const TopoNode* node, const std::vector<const TopoArc*>& others,
                       double tolerance)
{
    bool straight = false;
    for (const TopoArc* other : others)
        straight = straight || isStraightContinuation(arc, node, other, tolerance);
    if (!straight)
        return false;
    if (RoadShapeDetail::degree(node) != 3)
        return true;
    return meshRunsOnAtThreeWayNode(others, node, tolerance);
}

} // namespace

double cacArcListLength(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    double sum = 0.0;
    for (const TopoArc* arc : arcs)
        sum += RoadShapeDetail::lineLength(arc);
    return sum;
}

double cacMeshDensity(const NetPolygon* polygon)
{
    // One measure with the queue that orders the meshes a removal makes.
    return cacRoadMeshOrderKey(polygon, nullptr).density;
}

bool isStraightContinuation(const TopoArc* a, const TopoNode* node, const TopoArc* b, double tolerance)
{
    if (a == nullptr || b == nullptr || node == nullptr)
        return false;
    const double pi = Mathematics::MathT<double>::PI;
    return tolerance > std::fabs(pi - cacArcsAngleAtNode2(a, node, b)) &&
           tolerance > std::fabs(pi - cacArcChordAngleAtNode(a, node, b));
}

bool isBrokenArcSet(const RoadArcSet& arcs)
{
    std::size_t count = 0;
    std::unordered_set<const TopoNode*> nodes;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        ++count;
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                nodes.insert(end);
    }
    return count >= 2 && nodes.size() > count + 1;
}

bool hasRestrictLayerArc(const RoadArcSet& arcs, const std::set<int>& layerIds)
{
    if (layerIds.empty())
        return false;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && layerIds.count(arc->getLayerID()) != 0)
            return true;
    return false;
}

bool endContinuesStraight(const std::vector<TopoNode*>& ends, const std::vector<TopoArc*>& endArcs, double tolerance)
{
    const std::size_t count = ends.size() < endArcs.size() ? ends.size() : endArcs.size();
    std::vector<const TopoArc*> others;
    for (std::size_t i = 0; i < count; ++i) {
        const TopoNode* node = ends[i];
        const TopoArc* arc = endArcs[i];
        if (node == nullptr || arc == nullptr)
            continue;
        others.clear();
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && spoke != arc)
                others.push_back(spoke);
        if (meshRunsOnThrough(arc, node, others, tolerance))
            return true;
    }
    return false;
}

bool isBranchFreeArcSet(const RoadArcSet& arcs)
{
    std::vector<TopoNode*> ends;
    collectArcSetEndNodes(arcs, ends);
    return hasNoInteriorBranch(arcs, RoadNodeSet(ends.begin(), ends.end()));
}

std::uint64_t countTouchingArcs(const RoadArcSet& arcs)
{
    // Counted only: the order of the set plays no part.
    std::unordered_set<const TopoArc*> touching;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            if (end == nullptr)
                continue;
            for (TopoArc* spoke : end->getArcSpokes())
                if (spoke != nullptr && arcs.count(spoke) == 0)
                    touching.insert(spoke);
        }
    }
    return touching.size();
}

double cacEndStrokeCurvity(const std::vector<TopoNode*>& ends, const std::vector<TopoArc*>& endArcs, RoadArcSet& arcs,
                           double roadLength)
{
    if (ends.empty())
        return 0.0;
    if (ends.size() >= 2) {
        // A road of length 0 has no straightness: 0 rather than the NaN or
        // infinity that would break the candidates' order.
        if (isBranchFreeArcSet(arcs) || !(roadLength > 0.0))
            return 0.0;
        return meshPointDistance(ends[0], ends[1]) / roadLength;
    }
    TopoArc* arc = endArcs.empty() ? nullptr : endArcs.front();
    TopoNode* node = ends.front();
    if (arc == nullptr || node == nullptr)
        return 0.0;
    TopoNode* far = arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
    RoadArcSet chain = {arc};
    double distance = 0.0;
    double length = 0.0;
    if (RoadShapeDetail::degree(far) == 2) {
        collectPseudoNodeChain(arc, node, far, chain);
        RoadNodeSet nodes;
        for (const TopoArc* member : chain)
            for (TopoNode* end : {member->getStartNode(), member->getEndNode()})
                if (end != nullptr && RoadShapeDetail::degree(end) != 2)
                    nodes.insert(end);
        if (nodes.size() == 2)
            distance = meshPointDistance(*nodes.begin(), *nodes.rbegin());
        length = cacArcSetLength(chain);
    } else {
        distance = meshPointDistance(node, far);
        length = RoadShapeDetail::lineLength(arc);
    }
    arcs = std::move(chain);
    return length > 0.0 ? distance / length : 0.0;
}

int selectChainNameID(const RoadArcSet& chain, const std::map<int, double>& roadLengths)
{
    std::set<int> names;
    for (const TopoArc* arc : chain)
        if (arc != nullptr)
            names.insert(arc->getNameID());
    if (names.empty())
        return -1;
    if (names.size() == 1)
        return *names.begin();
    // The longest road; names ascend, so the first of equals is the smallest.
    int best = -1;
    double bestLength = 0.0;
    for (int name : names) {
        const auto found = roadLengths.find(name);
        if (found == roadLengths.end())
            continue;
        if (best == -1 || found->second > bestLength) {
            best = name;
            bestLength = found->second;
        }
    }
    return best;
}

bool arcSetContinuesStraight(const RoadNodeSet& nodes, const RoadArcSet& arcs, double tolerance)
{
    std::vector<const TopoArc*> others;
    for (const TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const TopoArc* first = nullptr;
        others.clear();
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr)
                continue;
            if (arcs.count(spoke) == 0)
                others.push_back(spoke);
            else if (first == nullptr)
                first = spoke;
        }
        if (first != nullptr && meshRunsOnThrough(first, node, others, tolerance))
            return true;
    }
    return false;
}

double cacMergedMeshCompactness(const TopoArc* arc)
{
    if (arc == nullptr)
        return 0.0;
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    if (left == nullptr || right == nullptr || left == right)
        return 0.0;
    // The arcs the two faces share drop out of the union's outline. Summed
    // in list order, each arc once, so the value is the same on every run.
    std::unordered_set<const TopoArc*> inLeft;
    double perimeter = 0.0;
    for (const TopoArc* a : left->getTopoArcs())
        if (a != nullptr && inLeft.insert(a).second)
            perimeter += RoadShapeDetail::lineLength(a);
    std::unordered_set<const TopoArc*> inRight;
    for (const TopoArc* a : right->getTopoArcs()) {
        if (a == nullptr || !inRight.insert(a).second)
            continue;
        const double length = RoadShapeDetail::lineLength(a);
        perimeter += inLeft.count(a) != 0 ? -length : length;
    }
    if (!(perimeter > 0.0))
        return 0.0;
    const double half = perimeter / 2.0;
    return (left->getAera() + right->getAera()) / (half * half);
}

} // namespace RefineKernel
} // namespace Vel
