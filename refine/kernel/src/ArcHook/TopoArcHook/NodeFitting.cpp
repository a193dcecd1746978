// The node passes of the arc hook: node fitting (0x4), dangle joining
// (0x800) and dangle deletion (0x8). Near means inside the square window
// of the distance round a point, through the topology's node index.

#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The start of the line re-aimed at the cluster point: the vertices within
// the distance of the first one give way to the point where the line leaves
// that distance (taken d - a back from the first vertex beyond it); a line
// that never leaves it keeps its last vertex only. Edited in place.
void trimStart(LineString* line, const Point& centre, double a)
{
    const LineString& points = *line;
    const std::uint64_t n = points.getPointsCount();
    std::uint64_t j = 1;
    double d = 0.0;
    for (; j < n; ++j) {
        d = Point::Distance(points.getPoint(0), points.getPoint(j), true);
        if (d > a)
            break;
    }
    if (j == n) {
        line->erase(line->begin(), line->begin() + static_cast<std::ptrdiff_t>(n - 1));
        line->insert(std::uint64_t(0), centre);
        return;
    }
    const double s = Point::Distance(points.getPoint(j - 1), points.getPoint(j), true);
    const Point leaving =
        s > 0.0 ? GeometryAlgorithm::cacPointOnLine(points.getPoint(j - 1), points.getPoint(j), 1.0 + (a - d) / s)
                : Point(0.0, 0.0);
    line->erase(line->begin(), line->begin() + static_cast<std::ptrdiff_t>(j));
    if (s > 0.0)
        line->insert(std::uint64_t(0), leaving);
    line->insert(std::uint64_t(0), centre);
}

// The end of the line re-aimed the same way. Walking back from the
// second-to-last vertex to the first one included: a walk that stopped
// short of the first vertex would leave a two-vertex line whole, running
// to the node's old point and back to the cluster point.
void trimEnd(LineString* line, const Point& centre, double a)
{
    line->reverse();
    trimStart(line, centre, a);
    line->reverse();
}

// An arc with both ends in the cluster becomes a loop through the cluster
// point when it reaches farther than the distance from it; otherwise it
// goes.
void loopThrough(LineString* line, const Point& centre, double a)
{
    const double a2 = a * a;
    const Geometries::GeoVectorT<Point>& points = static_cast<const LineString*>(line)->getPoints();
    const bool reaches = std::any_of(points.begin(), points.end(),
                                     [&](const Point& p) { return Point::Distance(p, centre, false) > a2; });
    if (!reaches) {
        line->clear(true);
        return;
    }
    line->erase(line->end() - 1);
    line->erase(line->begin());
    line->insert(std::uint64_t(0), centre);
    line->appendPoint(centre);
}

// The arc's working line gets the point beyond its end at the node.
void prolongTo(ArcWorkingLines& working, TopoArc* arc, const TopoNode* node, const Point& point)
{
    LineString* line = working.lineOf(arc);
    if (arc->getEndNode() == node)
        line->appendPoint(point);
    else
        line->insert(std::uint64_t(0), point);
}

} // namespace

void TopoArcHook::targetNodeFitting(Algorithm::AlgorithmVectorT<TopoNode*>& nodes, double distance)
{
    if (nodes.empty())
        return;
    // The nodes near each node, kept from the count for the clusters: the
    // topology does not change before the update at the end.
    struct Crowd {
        TopoNode* node;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Crowd> crowds;
    std::vector<TopoNode*> near;
    std::vector<std::pair<Algorithm::RTreeRect, TopoNode*> > entries;
    for (TopoNode* node : nodes) {
        if (node == nullptr || node->getArcSpokeSize() == 2)
            continue;
        entries.clear();
        m_topology->searchTopoNodeEntries(ArcHookGeometry::squareAround(node->getPoint(), distance), entries);
        crowds.push_back(Crowd{node, near.size(), entries.size()});
        for (const auto& entry : entries)
            near.push_back(entry.second);
    }
    const Algorithm::TopoSerialLess bySerial;
    std::sort(crowds.begin(), crowds.end(), [&bySerial](const Crowd& a, const Crowd& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return bySerial(a.node, b.node);
    });

    ArcWorkingLines working;
    std::unordered_set<const TopoNode*> fitted;
    std::vector<TopoNode*> cluster;
    std::unordered_set<const TopoNode*> inCluster;
    std::vector<TopoArc*> arcs;
    std::unordered_set<const TopoArc*> seen;
    for (const Crowd& crowd : crowds) {
        cluster.clear();
        for (std::size_t i = crowd.first; i < crowd.first + crowd.count; ++i) {
            TopoNode* other = near[i];
            if (other != nullptr && other->getArcSpokeSize() != 2 && fitted.count(other) == 0)
                cluster.push_back(other);
        }
        if (cluster.size() < 2)
            continue;
        // The mean in creation order, so that its rounding repeats.
        std::sort(cluster.begin(), cluster.end(), bySerial);
        double x = 0.0;
        double y = 0.0;
        for (TopoNode* node : cluster) {
            fitted.insert(node);
            x += node->getPoint().getX();
            y += node->getPoint().getY();
        }
        const Point centre(x / static_cast<double>(cluster.size()), y / static_cast<double>(cluster.size()));
        inCluster.clear();
        inCluster.insert(cluster.begin(), cluster.end());

        arcs.clear();
        seen.clear();
        for (TopoNode* node : cluster)
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && seen.insert(spoke).second)
                    arcs.push_back(spoke);
        for (TopoArc* arc : arcs) {
            LineString* line = working.find(arc);
            if (line != nullptr && line->getPointsCount() < 2) {
                line->clear(true);
                continue;
            }
            line = working.lineOf(arc);
            const bool startIn = inCluster.count(arc->getStartNode()) != 0;
            const bool endIn = inCluster.count(arc->getEndNode()) != 0;
            if (startIn && endIn) {
                loopThrough(line, centre, distance);
                continue;
            }
            const Point& end = (startIn ? arc->getStartNode() : arc->getEndNode())->getPoint();
            if (line->getPoint(0) == end)
                trimStart(line, centre, distance);
            else
                trimEnd(line, centre, distance);
        }
    }
    applyWorkingLines(working, false);
}

void TopoArcHook::targetNodeFitting2(Algorithm::AlgorithmVectorT<TopoNode*>& nodes, double distance)
{
    if (distance <= 0.0 || nodes.empty())
        return;
    const double squaredDistance = distance * distance;
    std::vector<std::pair<TopoNode*, TopoNode*> > pairs;
    std::unordered_set<const TopoNode*> paired;
    for (TopoNode* node : nodes) {
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        const TopoArc* arc = node->getSpoke(0);
        if (arc->getStartNode() == arc->getEndNode() ||
            !(Point::Distance(arc->getStartPoint(), arc->getEndPoint(), false) > squaredDistance))
            continue;
        const Algorithm::AlgorithmVectorT<TopoNode*> near =
            m_topology->searchTopoNodes(ArcHookGeometry::squareAround(node->getPoint(), distance));
        if (near.size() != 2 || paired.count(near[0]) != 0 || paired.count(near[1]) != 0)
            continue;
        paired.insert(near[0]);
        paired.insert(near[1]);
        pairs.emplace_back(near[0], near[1]);
    }

    ArcWorkingLines working;
    for (const auto& pair : pairs) {
        TopoNode* first = pair.first;
        TopoNode* second = pair.second;
        if (first == nullptr || second == nullptr || first == second || first->getArcSpokeSize() != 1 ||
            second->getArcSpokeSize() != 1)
            continue;
        if (Point::Distance(first->getPoint(), second->getPoint(), false) > squaredDistance)
            continue;
        TopoArc* firstArc = first->getSpoke(0);
        TopoArc* secondArc = second->getSpoke(0);
        const double firstAngle = GeometryAlgorithm::cacAngle(first->getPoint(), second->getPoint(),
                                                              ArcEndVertices(firstArc, first).at(1),
                                                              GeometryAlgorithm::GeoALG_ZERO);
        const double secondAngle = GeometryAlgorithm::cacAngle(second->getPoint(), first->getPoint(),
                                                               ArcEndVertices(secondArc, second).at(1),
                                                               GeometryAlgorithm::GeoALG_ZERO);
        if (!(firstAngle + secondAngle > m_fittingNodeLargeAngleEpsilon))
            continue;
        // The arc that runs straighter into the gap is prolonged across it.
        if (firstAngle > secondAngle)
            prolongTo(working, firstArc, first, second->getPoint());
        else
            prolongTo(working, secondArc, second, first->getPoint());
    }
    applyWorkingLines(working, false);
}

void TopoArcHook::deleteDangleArc(double distance)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    Algorithm::AlgorithmVectorT<TopoArc*> marked;
    std::vector<TopoArc*> collected;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() <= 3)
            continue;
        collected.clear();
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr)
                continue;
            const TopoNode* other = spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode();
            if (other != nullptr && other->getArcSpokeSize() < 2 && spoke->getLineString()->getLength() <= distance)
                collected.push_back(spoke);
        }
        // The junction must stay one: more than two arcs are left at it.
        if (!collected.empty() && node->getArcSpokeSize() - collected.size() > 2)
            for (TopoArc* arc : collected)
                marked.push_back(arc);
    }
    if (marked.empty())
        return;
    dropEntityIndex();
    Algorithm::TopoUpdateInfo info = m_topology->updateDeleteArc(marked, true);
    m_topology->updateArcPostProcess(info);
}

} // namespace RefineKernel
} // namespace Vel
