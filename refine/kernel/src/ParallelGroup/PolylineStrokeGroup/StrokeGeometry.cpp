// Strokes as geometry and as node sets.

#include "StrokeGeometry.h"

#include <CartoKernel/line/PartLineParallel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace StrokeGeometry {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

bool buildStrokeLineString(Geometries::LineString* line, const StrokeArcs& stroke)
{
    if (line == nullptr || stroke.empty())
        return false;
    ParallelArcSet arcs;
    for (TopoArc* arc : stroke)
        if (arc != nullptr && arc->getLineString() != nullptr)
            arcs.insert(arc);
    if (arcs.empty())
        return false;
    if (arcs.size() == 1) {
        line->appendPoints((*arcs.begin())->getLineString()->getPoints());
        return true;
    }
    std::map<TopoNode*, ParallelArcSet, Algorithm::TopoSerialLess> nodeArcs;
    for (TopoArc* arc : arcs) {
        nodeArcs[arc->getStartNode()].insert(arc);
        nodeArcs[arc->getEndNode()].insert(arc);
    }
    ParallelNodeSet visited;
    ParallelArcSet used;
    std::vector<TopoNode*> stack{nodeArcs.begin()->first};
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        if (!visited.insert(node).second)
            continue;
        for (TopoArc* arc : nodeArcs[node]) {
            if (!used.insert(arc).second)
                continue;
            const Geometries::Point& at = node->getPoint();
            const bool reversed = line->getPointsCount() > 0 && !(line->getEnd() == at);
            if (reversed)
                line->reverse();
            const Geometries::LineString* piece = arc->getLineString();
            const std::uint64_t n = piece->getPointsCount();
            if (arc->getEndNode() == node && arc->getStartNode() != node) {
                for (std::uint64_t i = n; i > 0; --i)
                    line->appendPoint(piece->getPoint(i - 1));
            } else {
                for (std::uint64_t i = 0; i < n; ++i)
                    line->appendPoint(piece->getPoint(i));
            }
            if (reversed)
                line->reverse();
            TopoNode* other = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
            if (visited.count(other) == 0)
                stack.push_back(other);
        }
    }
    return true;
}

void collectStrokeNodes(const StrokeArcs& stroke, ParallelNodeSet& nodes)
{
    for (TopoArc* arc : stroke) {
        if (arc == nullptr)
            continue;
        if (arc->getStartNode() != nullptr)
            nodes.insert(arc->getStartNode());
        if (arc->getEndNode() != nullptr)
            nodes.insert(arc->getEndNode());
    }
}

bool isStrokeEndNode(const TopoNode* node, const StrokeArcs& stroke)
{
    const ParallelArcSet arcs(stroke.begin(), stroke.end());
    if (arcs.size() < 2 || node == nullptr || node->getArcSpokeSize() <= 1)
        return true;
    int count = 0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || arcs.count(spoke) == 0)
            continue;
        if (++count >= 2)
            return false;
    }
    return true;
}

bool isStrokeCrossing(const StrokeArcs& a, const StrokeArcs& b)
{
    if (a.empty() || b.empty())
        return false;
    ParallelNodeSet nodesA;
    ParallelNodeSet nodesB;
    collectStrokeNodes(a, nodesA);
    collectStrokeNodes(b, nodesB);
    for (TopoNode* node : nodesA)
        if (nodesB.count(node) != 0 && !isStrokeEndNode(node, a) && !isStrokeEndNode(node, b))
            return true;
    return false;
}

void classifyHitArcs(Geometries::LineString* line, const StrokeArcs& stroke, StrokeArcs& hitArcs,
                     StrokeArcs& missArcs, double ratio, double tolerance)
{
    for (TopoArc* arc : stroke) {
        if (arc == nullptr)
            continue;
        double lineShare = 0.0;
        double arcShare = 0.0;
        if (line != nullptr && arc->getLineString() != nullptr)
            CartoKernel::PartLineParallel::cacLineStringHitRatio(line, arc->getLineString(), lineShare, arcShare,
                                                                 tolerance);
        if (lineShare < ratio && arcShare < ratio)
            missArcs.push_back(arc);
        else
            hitArcs.push_back(arc);
    }
}

} // namespace StrokeGeometry
} // namespace RefineKernel
} // namespace Vel
