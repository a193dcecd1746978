// The geometry helpers of the cross-road repair: wall arcs chained into one
// line, and an attachment polygon cut back along a chord of its ring.

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

// Appends the arc's vertices from the node on (backwards when the node is
// the arc's end node), the node's own vertex included.
void appendArcFromNode(LineString* line, const TopoArc* arc, const TopoNode* node)
{
    const LineString* from = arc->getLineString();
    const std::size_t n = from->getPointsCount();
    Geometries::GeoVectorT<Point>& points = line->getPoints();
    if (arc->getEndNode() == node && arc->getStartNode() != node) {
        for (std::size_t i = n; i-- > 0;)
            points.push_back(from->getPoint(i));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            points.push_back(from->getPoint(i));
    }
}

// The arc's vertex next to the node: the second, or the second-to-last
// when the node is the arc's end node.
const Point& vertexBesideNode(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t n = arc->getPointsCount();
    return arc->getEndNode() == node ? arc->getPoint(n - 2) : arc->getPoint(1);
}

} // namespace

bool CrossRoadRepair::cacRingCrossPoint(const LineString* line, const Geometries::Polygon* polygon, Point& point)
{
    if (!polygon || !line || !polygon->getExteriorRing())
        return false;
    Geometries::Geometry* inside = GeosBridge::GeometryAlgo::intersection(polygon, line);
    const LineString* part = inside && inside->getGeometryType() == Geometries::GeometryType_LineString
                                 ? static_cast<const LineString*>(inside)
                                 : nullptr;
    bool found = false;
    if (part && part->getPointsCount() >= 2) {
        const Point& first = part->getPoint(0);
        const Point& last = part->getPoint(part->getPointsCount() - 1);
        Point nearFirst;
        Point nearLast;
        const LineString* ring = polygon->getExteriorRing();
        if (CartoKernel::LineStringDistance::cacNearestPoint(first, ring, nearFirst, false) &&
            CartoKernel::LineStringDistance::cacNearestPoint(last, ring, nearLast, false)) {
            const double dFirst = Point::Distance(first, nearFirst, false);
            const double dLast = Point::Distance(last, nearLast, false);
            point = dFirst < dLast ? first : last;
            found = true;
        }
    }
    Geometries::GeometryFactory::destoryGeometry(inside);
    return found;
}

Point CrossRoadRepair::cacSpokeBisectorPoint(const TopoArc* a, const TopoNode* node, const TopoArc* b,
                                             double distance)
{
    if (!node)
        return Point();
    const Point& at = node->getPoint();
    if (!a || !b || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return at;
    const Point& va = vertexBesideNode(a, node);
    const Point& vb = vertexBesideNode(b, node);
    const Point m((va.getX() + vb.getX()) / 2, (va.getY() + vb.getY()) / 2);
    const double length = Point::Distance(at, m, true);
    if (!(length > 0))
        return at;
    return GeometryAlgorithm::cacPointOnLine(at, m, distance / length);
}

bool CrossRoadRepair::chainArcsToLine(LineString*& line, const ArcList& arcs)
{
    if (!line)
        line = Geometries::GeometryFactory::createLineString();
    line->getPoints().clear();
    if (arcs.empty())
        return false;
    if (arcs.size() == 1) {
        if (!arcs[0] || !arcs[0]->getLineString())
            return false;
        appendArcFromNode(line, arcs[0], arcs[0]->getStartNode());
        return true;
    }

    const Algorithm::TopoSerialLess less;
    std::map<TopoNode*, std::vector<TopoArc*>, Algorithm::TopoSerialLess> atNode;
    for (TopoArc* arc : arcs) {
        if (!arc || !arc->getLineString() || !arc->getStartNode() || !arc->getEndNode())
            continue;
        atNode[arc->getStartNode()].push_back(arc);
        if (arc->getEndNode() != arc->getStartNode())
            atNode[arc->getEndNode()].push_back(arc);
    }
    if (atNode.empty())
        return false;
    for (auto& entry : atNode)
        std::sort(entry.second.begin(), entry.second.end(), less);

    std::set<const TopoArc*> used;
    std::set<const TopoNode*> handled;
    std::vector<TopoNode*> stack{atNode.begin()->first};
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        if (!handled.insert(node).second)
            continue;
        for (TopoArc* arc : atNode[node]) {
            if (!used.insert(arc).second)
                continue;
            const bool turn = line->getPointsCount() > 0 &&
                              line->getPoint(line->getPointsCount() - 1) != node->getPoint();
            if (turn)
                line->reverse();
            appendArcFromNode(line, arc, node);
            if (turn)
                line->reverse();
            TopoNode* far = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
            if (!handled.count(far))
                stack.push_back(far);
        }
    }
    for (const TopoArc* arc : arcs) {
        if (!used.count(arc))
            return false;
    }
    return true;
}

void CrossRoadRepair::cutPolygonAtCross(Geometries::Polygon* polygon, const Point& p1, const Point& p2,
                                        const Point& cross, double tolerance, double squaredTolerance)
{
    if (!polygon || !polygon->getExteriorRing())
        return;
    Geometries::LinearRing* ring = polygon->getExteriorRing();
    const Point* given[3] = {&p1, &p2, &cross};
    Point q[3];
    for (int i = 0; i < 3; ++i) {
        if (!CartoKernel::LineStringDistance::cacNearestPoint(*given[i], ring, q[i], false))
            return;
    }
    for (const Point& point : q) {
        int segment = -1;
        Point hit;
        if (!GeometryAlgorithm::hitOutline(ring, point, tolerance, &hit, &segment, nullptr, false, true, true,
                                           GeometryAlgorithm::GeoALG_ZERO) ||
            segment < 0)
            return;
        const std::size_t k = static_cast<std::size_t>(segment);
        // A point on the segment's far vertex is that vertex too (not put
        // in again beside it).
        if (!Point::Equal2(point, ring->getPoint(k), squaredTolerance) &&
            !(k + 1 < ring->getPointsCount() && Point::Equal2(point, ring->getPoint(k + 1), squaredTolerance))) {
            Geometries::GeoVectorT<Point>& points = ring->getPoints();
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(k + 1), point);
        }
    }
    int k[3] = {-1, -1, -1};
    const int m = static_cast<int>(ring->getPointsCount());
    for (int i = 0; i < 3; ++i) {
        Point hit;
        if (!GeometryAlgorithm::hitNode(ring, q[i], tolerance, &hit, &k[i], nullptr, false, true, true) || k[i] < 0 ||
            k[i] >= m)
            return;
    }
    const int k1 = k[0];
    const int k2 = k[1];
    const int k3 = k[2];
    if (k1 == k2)
        return;
    Geometries::GeoVectorT<Point> out;
    auto take = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            out.push_back(ring->getPoint(static_cast<std::size_t>(i)));
    };
    const int lo = std::min(k1, k2);
    const int hi = std::max(k1, k2);
    if (lo < k3 && k3 < hi) {
        // The stretch lo..hi holds the cross point: the other way round.
        take(hi, m - 1);
        take(0, lo);
        out.push_back(ring->getPoint(static_cast<std::size_t>(hi)));
    } else {
        take(lo, hi);
        out.push_back(ring->getPoint(static_cast<std::size_t>(lo)));
    }
    if (out.size() < 4)
        return;
    polygon->setExteriorRing(Geometries::GeometryFactory::createLinearRing(std::move(out)), true);
}

} // namespace RefineKernel
} // namespace Vel
