/*
 * Measures topology arcs and nodes for the branch passes: degrees, end and inner lengths,
 * neighbouring vertices and straightness. The functions keep no state and change neither arc nor
 * node. Most turn null into a neutral result, so passes can chain them, as in the degree of
 * getOtherNode. Vertex order is taken relative to a node, so callers need not care which way an
 * arc was drawn.
 */
#include "BranchMeasures.h"

#include <RefineKernel/PolygonAnalysis/EndSegmentLength.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {
namespace SkeletonBranch {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

std::size_t degree(const TopoNode* node)
{
    return node ? node->getArcSpokeSize() : 0;
}

bool isClosed(const TopoArc* arc)
{
    return arc && arc->getStartNode() == arc->getEndNode();
}

double cacArcEndSegmentMaxLength(const TopoArc* arc)
{
    if (!arc)
        return 0.0;
    return std::max(cacEndSegmentLength(arc, arc->getStartNode()), cacEndSegmentLength(arc, arc->getEndNode()));
}

double cacArcInnerLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc ? arc->getLineString() : nullptr;
    if (!line || line->getPointsCount() < 2)
        return 0.0;
    const std::uint64_t n = line->getPointsCount();
    // With two vertices the same segment is subtracted twice: length 10 gives 10 - 10 - 10 = -10.
    // Three vertices give about 0.
    return line->getLength() - Point::Distance(line->getPoint(0), line->getPoint(1), true)
           - Point::Distance(line->getPoint(n - 2), line->getPoint(n - 1), true);
}

double cacFreeLength(const TopoArc* arc, const TopoNode* node)
{
    const Geometries::LineString* line = arc ? arc->getLineString() : nullptr;
    return line ? line->getLength() - cacEndSegmentLength(arc, node) : 0.0;
}

double cacSpokesMaxValue(const TopoNode* node)
{
    double best = 0.0;
    if (!node)
        return best;
    for (const TopoArc* spoke : node->getArcSpokes())
        best = std::max(best, cacEndSegmentLength(spoke, node));
    return best;
}

const TopoNode* getOtherNode(const TopoArc* arc, const TopoNode* node)
{
    if (!arc)
        return nullptr;
    // A closed arc yields the same node again.
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

bool isTwoSpokesRemain(ArcList& spokes, const TopoNode* node, const TopoArc* arc)
{
    spokes.clear();
    if (!node)
        return false;
    bool dropped = false;
    for (TopoArc* spoke : node->getArcSpokes()) {
        // Dropping one occurrence keeps the second end of a closed arc in the list.
        if (!dropped && spoke == arc) {
            dropped = true;
            continue;
        }
        spokes.push_back(spoke);
    }
    return spokes.size() == 2;
}

const Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    // Requires a non-null arc whose line has at least two vertices. The result refers into that
    // line, so it must not outlive it.
    const Geometries::LineString* line = arc->getLineString();
    const std::uint64_t n = line->getPointsCount();
    return arc->getEndNode() != node ? line->getPoint(1) : line->getPoint(n - 2);
}

PointList verticesAwayFrom(const TopoArc* arc, const TopoNode* node)
{
    PointList points;
    const Geometries::LineString* line = arc ? arc->getLineString() : nullptr;
    if (!line)
        return points;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        points.push_back(line->getPoint(i));
    // A closed arc starts at its node and so keeps its stored order.
    if (arc->getStartNode() != node)
        std::reverse(points.begin(), points.end());
    return points;
}

double straightness(const PointList& points, std::size_t from, std::size_t to)
{
    // An empty or invalid range counts as straight, so it passes bend tests.
    if (from >= to || to >= points.size())
        return 1.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += Point::Distance(points[i], points[i + 1], true);
    if (sum <= 0.0)
        return 1.0;
    // For (0,0), (3,0), (3,4) this is 5 / 7, about 0.71; a straight run gives 1.
    return Point::Distance(points[from], points[to], true) / sum;
}

double straightness(const PointList& points)
{
    return points.empty() ? 1.0 : straightness(points, 0, points.size() - 1);
}

} // namespace SkeletonBranch
} // namespace RefineKernel
} // namespace Vel
