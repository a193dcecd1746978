#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <utility>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Triangles inside the polygon carry this type bit.
constexpr unsigned char kPass4InsideType = 0x40;

bool pass4IsInside(const TriTopoPolygon* t) { return t && (t->getType() & kPass4InsideType) != 0; }

// A corner on one of the first bound arcs (the inside lines). Vertices the
// triangulation made itself (attribute below 0) lie on no line: a link
// ending there would not reach one.
bool pass4CornerOnInsideLine(const Algorithm::TriTopoNode* node, double bound,
                             const CartoKernel::TriangleGenerate* generate)
{
    if (!node)
        return false;
    auto inside = [bound](double v) { return v >= 0.0 && v < bound; };
    if (inside(node->getAttribute()))
        return true;
    if (!generate)
        return false;
    Algorithm::AlgorithmVectorT<double> values;
    const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0);
    for (double v : values)
        if (inside(v))
            return true;
    return false;
}

} // namespace

bool SkeletonLineRepair::checkIsNodeOnInLine(const TriTopoPolygon* triangle, std::uint64_t insideCount, Point& point,
                                             bool requireFlag) const
{
    if (!triangle || (requireFlag && !triangle->getFlag()))
        return false;
    const double bound = static_cast<double>(insideCount);
    for (unsigned long long v = 0; v < triangle->getNodesSize(); ++v) {
        const Algorithm::TriTopoNode* node = triangle->getNode(v);
        if (pass4CornerOnInsideLine(node, bound, m_frame->triangleGenerate)) {
            point = node->getPoint();
            return true;
        }
    }
    return false;
}

void SkeletonLineRepair::cacPathNeighborPolygons(const TriTopoPolygon* triangle, const TriangleSet& visited,
                                                 std::vector<TriTopoPolygon*>& neighbours)
{
    neighbours.clear();
    if (!triangle)
        return;
    for (unsigned long long a = 0; a < triangle->getArcsSize(); ++a) {
        Algorithm::TriTopoArc* arc = triangle->getArc(a);
        if (!arc)
            continue;
        for (TriTopoPolygon* other : {arc->getLeftPolygon(), arc->getRightPolygon()}) {
            if (!other || other == triangle || !pass4IsInside(other) || visited.count(other))
                continue;
            bool seen = false;
            for (const TriTopoPolygon* n : neighbours)
                seen = seen || n == other;
            if (!seen)
                neighbours.push_back(other);
        }
    }
}

void SkeletonLineRepair::findPath(TriTopoPolygon* start, std::vector<TriTopoPolygon*>& chain,
                                  std::uint64_t insideCount, Point& end, TriangleSet& visited) const
{
    if (!start)
        return;
    std::vector<TriTopoPolygon*> stack{start};
    std::vector<TriTopoPolygon*> neighbours;
    TriangleSet expanded;
    while (!stack.empty()) {
        TriTopoPolygon* t = stack.back();
        stack.pop_back();
        if (!t)
            continue;
        if (checkIsNodeOnInLine(t, insideCount, end, false)) {
            visited.insert(t);
            chain.push_back(t);
            return;
        }
        // Popped again (pushed as the neighbour of two chain triangles), or
        // a path triangle other than the start: skipped.
        if (expanded.count(t) || (t != start && visited.count(t)))
            continue;
        expanded.insert(t);
        cacPathNeighborPolygons(t, visited, neighbours);
        visited.insert(t);
        if (!neighbours.empty()) {
            chain.push_back(t);
            for (TriTopoPolygon* n : neighbours)
                stack.push_back(n);
            continue;
        }
        // Dead end: the chain goes back to the triangle the next one on the
        // stack was reached from.
        const TriTopoPolygon* back = nullptr;
        const TriTopoPolygon* top = stack.empty() ? nullptr : stack.back();
        for (unsigned long long a = 0; top && !back && a < top->getArcsSize(); ++a) {
            const Algorithm::TriTopoArc* arc = top->getArc(a);
            if (!arc)
                continue;
            for (const TriTopoPolygon* other : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (!back && other && other != top && visited.count(const_cast<TriTopoPolygon*>(other)))
                    back = other;
        }
        while (!chain.empty()) {
            const TriTopoPolygon* last = chain.back();
            if (back ? last == back : last->getFlagedNeighborPolygonSize(true) == 3)
                break;
            chain.pop_back();
        }
    }
}

LineString* SkeletonLineRepair::breakPointLinkToInArc(const Point& point, std::uint64_t insideCount,
                                                      const std::vector<TriTopoPolygon*>& path) const
{
    const Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation)
        return nullptr;
    const Algorithm::DelaunayTopology::TriTopoPolygonList at =
        triangulation->getTriTopoPolygons(Geometries::Envelope(point.getX(), point.getY(), point.getX(), point.getY()));
    if (at.empty())
        return nullptr;
    TriangleSet visited(path.begin(), path.end());

    TriTopoPolygon* start = nullptr;
    if (path.empty()) {
        for (TriTopoPolygon* t : at)
            if (!start && t && t->getFlag() && t->getFlagedNeighborPolygonSize(true) != 3)
                start = t;
    } else {
        std::size_t fewest = 3;
        std::vector<TriTopoPolygon*> open;
        for (TriTopoPolygon* t : at) {
            if (!pass4IsInside(t))
                continue;
            cacPathNeighborPolygons(t, visited, open);
            if (!open.empty() && open.size() < fewest) {
                fewest = open.size();
                start = t;
            }
        }
    }
    if (!start)
        return nullptr;

    Point end = Paths::unsetPoint();
    std::vector<TriTopoPolygon*> chain;
    findPath(start, chain, insideCount, end, visited);
    if (Paths::isUnset(end) || chain.empty())
        return nullptr;
    Paths::TriangleList triangles;
    for (TriTopoPolygon* t : chain)
        triangles.push_back(t);
    Geometries::GeoVectorT<Point> points;
    points.push_back(point);
    Paths::appendCommonArcMidPoints(triangles, points);
    points.push_back(end);
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

// Not built yet: the run makes no line.
bool SkeletonLineRepair::process4(LineList&, IdPairList&, TopoArcList&, TopoArcList&, TopoArcList&)
{
    return false;
}

} // namespace RefineKernel
} // namespace Vel
