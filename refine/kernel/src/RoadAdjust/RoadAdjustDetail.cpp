// Steps the stand-alone road classes share.

#include "RoadAdjustDetail.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadAdjustDetail {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Appends the arc's vertices from the node's end to the list: stored order
// from its start node, reversed from its end node.
void appendFrom(std::vector<Geometries::Point>& to, const TopoArc* arc, const TopoNode* node)
{
    const Geometries::LineString* own = arc->getLineString();
    if (own == nullptr)
        return;
    const auto& points = own->getPoints();
    if (arc->getStartNode() == node)
        to.insert(to.end(), points.begin(), points.end());
    else
        to.insert(to.end(), points.rbegin(), points.rend());
}

} // namespace

bool linkArcsToLine(Geometries::LineString* line, const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    if (line == nullptr)
        return false;
    std::vector<TopoArc*> unique;
    Algorithm::TopoSerialSet<TopoArc> seen;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && seen.insert(arc).second)
            unique.push_back(arc);
    if (unique.empty())
        return true;
    if (unique.size() == 1) {
        if (unique.front()->getLineString() != nullptr)
            line->appendPoints(unique.front()->getLineString()->getPoints());
        return true;
    }

    // Nodes and their arcs in creation order, so that the walk starts and
    // branches the same way on every run. An arc without a node is reached
    // from its other end only.
    std::map<TopoNode*, Algorithm::TopoSerialSet<TopoArc>, Algorithm::TopoSerialLess> nodeArcs;
    for (TopoArc* arc : unique) {
        if (arc->getStartNode() != nullptr)
            nodeArcs[arc->getStartNode()].insert(arc);
        if (arc->getEndNode() != nullptr)
            nodeArcs[arc->getEndNode()].insert(arc);
    }
    if (nodeArcs.empty())
        return true;

    // An arc that does not continue the line's end goes before its start,
    // walked from the node: the line reversed, the arc appended and the
    // line reversed back. The vertices before the start are kept in
    // reverse order on their own, so that each arc costs its own vertices
    // rather than the whole line's twice.
    std::vector<Geometries::Point> before;
    std::vector<Geometries::Point> after(line->getPoints().begin(), line->getPoints().end());
    Algorithm::TopoSerialSet<TopoNode> visited;
    Algorithm::TopoSerialSet<TopoArc> used;
    std::vector<TopoNode*> stack(1, nodeArcs.begin()->first);
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        if (!visited.insert(node).second)
            continue;
        for (TopoArc* arc : nodeArcs[node]) {
            if (!used.insert(arc).second)
                continue;
            // The line ends at the back of after, or with after empty at
            // the front of before.
            const bool turn = !after.empty()    ? !(after.back() == node->getPoint())
                              : !before.empty() ? !(before.front() == node->getPoint())
                                                : false;
            appendFrom(turn ? before : after, arc, node);
            TopoNode* far = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
            if (far != nullptr && visited.count(far) == 0)
                stack.push_back(far);
        }
    }
    Geometries::LineString::PointVector& points = line->getPoints();
    points.clear();
    points.reserve(before.size() + after.size());
    for (auto p = before.rbegin(); p != before.rend(); ++p)
        points.push_back(*p);
    for (const Geometries::Point& p : after)
        points.push_back(p);
    return true;
}

ClippedLine clipLine(Algorithm::PolygonSetOperator& op, const Geometries::Geometry* polygon,
                     const Geometries::Geometry* line)
{
    ClippedLine out;
    op.addGeometry(polygon, Algorithm::PolygonSetOperator::Clip, 0);
    op.addGeometry(line, Algorithm::PolygonSetOperator::Subject, 0);
    const Algorithm::OwnedGeometry<Geometries::Geometry> result(op.execute(Algorithm::PolygonSetOperator::Intersection));
    op.clear();
    if (!result)
        return out;
    out.clipped = true;
    const auto count = [&out](double length) {
        out.longest = std::max(out.longest, length);
        out.total += length;
    };
    const Geometries::Geometry* whole = result.get();
    Geometries::GeoVectorT<const Geometries::Geometry*> pieces;
    Algorithm::GeometryUtil::getPureGeometry(whole, Geometries::GeometryType_LineString, pieces);
    for (const Geometries::Geometry* piece : pieces)
        count(static_cast<const Geometries::LineString*>(piece)->getLength());
    // The set operator returns a piece whose ends meet (a closed line, such
    // as a loop road, wholly inside) as an area: its ring is that piece.
    pieces.clear();
    Algorithm::GeometryUtil::getPureGeometry(whole, Geometries::GeometryType_Polygon, pieces);
    for (const Geometries::Geometry* piece : pieces) {
        const Geometries::LinearRing* ring = static_cast<const Geometries::Polygon*>(piece)->getExteriorRing();
        if (ring != nullptr)
            count(ring->getLength());
    }
    return out;
}

} // namespace RoadAdjustDetail
} // namespace RefineKernel
} // namespace Vel
