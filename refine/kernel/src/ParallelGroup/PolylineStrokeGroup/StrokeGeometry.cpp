// Strokes as geometry and as node sets.

#include "StrokeGeometry.h"

#include "../../RoadAdjust/RoadAdjustDetail.h"

#include <CartoKernel/line/PartLineParallel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace StrokeGeometry {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Turns strokes into lines and node sets and answers questions about how two strokes meet or run
// together. Crossing is decided on topology alone: the end nodes of both strokes are collected,
// and a shared node counts if neither stroke ends there. Running together is decided on geometry,
// by comparing the arcs of one stroke with a line, which callers can build here from another
// stroke. Null arcs are skipped when lines and node sets are built.
bool buildStrokeLineString(Geometries::LineString* line, const StrokeArcs& stroke)
{
    if (line == nullptr || stroke.empty())
        return false;
    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : stroke)
        if (arc != nullptr && arc->getLineString() != nullptr)
            arcs.push_back(arc);
    if (arcs.empty())
        return false;
    // The same walk as the road adjustment's: joints hold their vertex
    // twice, arcs away from the first node's component are left out.
    return RoadAdjustDetail::linkArcsToLine(line, arcs);
}

void collectStrokeNodes(const StrokeArcs& stroke, ParallelNodeSet& nodes)
{
    ParallelArcSet arcs;
    for (TopoArc* arc : stroke)
        if (arc != nullptr)
            arcs.insert(arc);
    collectArcEndNodes(arcs, nodes);
}

bool isStrokeEndNode(const TopoNode* node, const StrokeArcs& stroke)
{
    const ParallelArcSet arcs(stroke.begin(), stroke.end());
    // The set drops repeated arcs, so one arc listed twice still counts as a single-arc stroke,
    // which ends at any node.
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
    // A stroke that ends on the middle of another forms a T and is not a crossing.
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
        // The shares stay 0 without geometry, which makes the arc a miss for any positive ratio.
        double lineShare = 0.0;
        double arcShare = 0.0;
        if (line != nullptr && arc->getLineString() != nullptr)
            CartoKernel::PartLineParallel::cacLineStringHitRatio(line, arc->getLineString(), lineShare, arcShare,
                                                                 tolerance);
        // One sufficient share is enough: with ratio 0.6, shares of 0.1 and 0.8 are a hit, as for
        // a short arc beside a long line.
        if (lineShare < ratio && arcShare < ratio)
            missArcs.push_back(arc);
        else
            hitArcs.push_back(arc);
    }
}

} // namespace StrokeGeometry
} // namespace RefineKernel
} // namespace Vel
