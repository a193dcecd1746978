#include <Algorithm/triangulate/PointGroupContour.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <climits>
#include <map>
#include <cmath>
#include <cstddef>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::PointZ;
using Geometries::Polygon;

namespace {

typedef RTree<unsigned long long, double, 2, double, 8, 4> PointIndexTree;

// ---- Point kinds --------------------------------------------------------------------------

// The z value truncated to an integer; -1 (no attribute) when it does not
// fit an int.
int nodeAttribute(const PointZ& p)
{
    const double z = p.getZ();
    if (!std::isfinite(z) || z <= static_cast<double>(INT_MIN) - 1.0 || z >= static_cast<double>(INT_MAX) + 1.0)
        return -1;
    return static_cast<int>(z);
}

const Point* partPoint(const Point& p)
{
    return &p;
}

const Point* partPoint(const Point* p)
{
    return p;
}

// ---- Triangle sides -------------------------------------------------------------------------

// One distinct side of the triangulation, i <= j, with the triangles on
// either side of it.
struct Side {
    unsigned long long i;
    unsigned long long j;
    double length;
    unsigned long long triangles[2];
    int triangleCount;
};

struct SideTable {
    std::vector<Side> sides;
    // Per triangle, its three sides in the order (first, second),
    // (second, third), (third, first) of its corners.
    std::vector<std::size_t> ofTriangle;
};

// False when a triangle names a point the list does not hold.
bool collectSides(const Delaunay::DelaunayTriangulation& record, SideTable& table)
{
    const GeoVectorT<Point>& points = record.points;
    const unsigned long long count = record.triangles.size();
    table.ofTriangle.assign(count * 3, 0);
    std::unordered_map<unsigned long long, std::size_t> byKey;
    byKey.reserve(static_cast<std::size_t>(count * 2));
    for (unsigned long long t = 0; t < count; ++t) {
        const Delaunay::IndexList& corners = record.triangles[t];
        if (corners.size() != 3)
            return false;
        for (int k = 0; k < 3; ++k) {
            unsigned long long i = corners[k];
            unsigned long long j = corners[(k + 1) % 3];
            if (i > j)
                std::swap(i, j);
            if (j >= points.size())
                return false;
            const unsigned long long key = (i << 32) + j;
            auto found = byKey.find(key);
            if (found == byKey.end()) {
                Side side{i, j, Point::Distance(points[i], points[j], true), {t, t}, 0};
                found = byKey.emplace(key, table.sides.size()).first;
                table.sides.push_back(side);
            }
            Side& side = table.sides[found->second];
            if (side.triangleCount < 2)
                side.triangles[side.triangleCount++] = t;
            table.ofTriangle[t * 3 + k] = found->second;
        }
    }
    return true;
}

// Erosion from the outside: a side that faces the outside (a hull side, or
// one whose triangle on either side is gone) and is strictly longer than
// the threshold is removed, and the triangles on both its sides open to the
// outside, exposing their other sides. Removal only grows the outside, so
// the sides left do not depend on the order of removal, and each side is
// looked at at most twice. Sides are measured one by one: joining two short
// outer sides at a node left with two of them would erode sides no longer
// than the threshold.
std::vector<char> erodeSides(const SideTable& table, double threshold)
{
    std::vector<char> removed(table.sides.size(), 0);
    std::vector<char> open(table.ofTriangle.size() / 3, 0);
    std::vector<std::size_t> exposed;
    for (std::size_t s = 0; s < table.sides.size(); ++s)
        if (table.sides[s].triangleCount < 2)
            exposed.push_back(s);
    while (!exposed.empty()) {
        const std::size_t s = exposed.back();
        exposed.pop_back();
        const Side& side = table.sides[s];
        if (removed[s] != 0 || !(side.length > threshold))
            continue;
        removed[s] = 1;
        for (int k = 0; k < side.triangleCount; ++k) {
            const unsigned long long t = side.triangles[k];
            if (open[t] != 0)
                continue;
            open[t] = 1;
            for (int m = 0; m < 3; ++m)
                if (table.ofTriangle[t * 3 + m] != s)
                    exposed.push_back(table.ofTriangle[t * 3 + m]);
        }
    }
    return removed;
}

// The node attribute of every point of the triangulation's list. The run
// keeps the first of exactly coincident points, so its list can be shorter
// than the input; a point's attribute is that of the first input point at
// its place.
template <class P>
std::vector<int> recordAttributes(const GeoVectorT<Point>& recordPoints, const GeoVectorT<P>& points)
{
    std::map<std::pair<double, double>, int> firstAt;
    for (const P& p : points)
        firstAt.emplace(std::make_pair(p.getX(), p.getY()), nodeAttribute(p));
    std::vector<int> attributes;
    attributes.reserve(recordPoints.size());
    for (const Point& p : recordPoints) {
        const auto found = firstAt.find(std::make_pair(p.getX(), p.getY()));
        attributes.push_back(found != firstAt.end() ? found->second : -1);
    }
    return attributes;
}

std::vector<int> recordAttributes(const GeoVectorT<Point>& recordPoints, const GeoVectorT<Point>&)
{
    return std::vector<int>(recordPoints.size(), -1);
}

// The sides left become the arcs of the topology, in the order they were
// first met, through the topology's own intake.
void addSideArcs(Topology& topology, const SideTable& table, const std::vector<char>& removed,
                 const GeoVectorT<Point>& recordPoints, const std::vector<int>& attributes)
{
    for (std::size_t s = 0; s < table.sides.size(); ++s) {
        if (removed[s] != 0)
            continue;
        const Side& side = table.sides[s];
        LineString* line = GeometryFactory::createLineString();
        line->appendPoint(recordPoints[side.i].getX(), recordPoints[side.i].getY());
        line->appendPoint(recordPoints[side.j].getX(), recordPoints[side.j].getY());
        TopoArc* arc = new TopoArc(line, true);
        arc->setAttribute(0);
        topology.addTopoArc(arc, true, attributes[side.i], attributes[side.j]);
    }
}

// ---- Outline results ---------------------------------------------------------------------

MultiPolygon* collectOutlines(Topology& topology)
{
    MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (IslandPolygon* island : topology.getIslandPolygons()) {
        const Polygon* outline = island != nullptr ? island->getPolygon() : nullptr;
        if (outline != nullptr)
            result->addPolygon(outline->clone(), true);
    }
    return result;
}

typedef std::set<std::pair<double, double> > VertexSet;

void addRingVertices(const LineString* ring, VertexSet& vertices)
{
    if (ring == nullptr)
        return;
    for (const Point& p : ring->getPoints())
        vertices.emplace(p.getX(), p.getY());
}

VertexSet outlineVertices(const MultiPolygon* result)
{
    VertexSet vertices;
    for (std::uint64_t k = 0; k < result->getCount(); ++k) {
        const Polygon* polygon = result->getPolygon(k);
        if (polygon == nullptr)
            continue;
        addRingVertices(polygon->getExteriorRing(), vertices);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            addRingVertices(polygon->getInteriorRing(h), vertices);
    }
    return vertices;
}

// Takes the points that are outline vertices out of the list, keeping the
// order of the others.
template <class P>
void dropOutlineVertices(const MultiPolygon* result, GeoVectorT<P>& outside)
{
    if (outside.empty())
        return;
    const VertexSet vertices = outlineVertices(result);
    GeoVectorT<P> kept;
    kept.reserve(outside.size());
    for (const P& p : outside)
        if (vertices.count(std::make_pair(p.getX(), p.getY())) == 0)
            kept.push_back(p);
    if (kept.size() != outside.size())
        outside = std::move(kept);
}

template <class P>
MultiPolygon* contourOf(const GeoVectorT<P>& points, double threshold, GeoVectorT<P>& outside)
{
    // The triangulation sees the plane positions only: the z values are
    // node attributes here, and a mix of z = -1 (no attribute) with other
    // values must not keep the points from being triangulated.
    GeoVectorT<Point> plane;
    plane.reserve(points.size());
    for (const P& p : points)
        plane.push_back(Point(p.getX(), p.getY()));
    Delaunay delaunay;
    delaunay.addPoints(plane);
    delaunay.buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const Delaunay::DelaunayTriangulation* record = delaunay.getDelaunayTriangulation();

    Topology topology;
    SideTable table;
    if (record != nullptr && record->triangleCount > 0 && collectSides(*record, table)) {
        addSideArcs(topology, table, erodeSides(table, threshold), record->points,
                    recordAttributes(record->points, points));
        topology.buildTopoPolygon();
    }

    for (const P& p : points)
        if (topology.findTopoNode(Point(p.getX(), p.getY()), 0.0).empty())
            outside.push_back(p);
    MultiPolygon* result = collectOutlines(topology);
    dropOutlineVertices(result, outside);
    return result;
}

// ---- Index lookup ------------------------------------------------------------------------

template <class P, class Parts>
void lookUpParts(const GeoVectorT<P>& points, const Parts& parts, PointGroupContour::IndexList& indices)
{
    if (points.empty())
        return;
    indices.clear();
    PointIndexTree tree;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double corner[2] = {points[i].getX(), points[i].getY()};
        tree.insertRect(corner, corner, static_cast<unsigned long long>(i));
    }
    for (const auto& entry : parts) {
        const Point* part = partPoint(entry);
        if (part == nullptr)
            continue;
        const double corner[2] = {part->getX(), part->getY()};
        const std::vector<unsigned long long> found = tree.searchRect(corner, corner);
        if (!found.empty())
            indices.push_back(found.front());
    }
}

template <class Parts>
void copyParts(const GeoVectorT<PointZ>& points, const Parts& parts, GeoVectorT<PointZ>& matches)
{
    if (points.empty())
        return;
    matches.clear();
    PointGroupContour::IndexList indices;
    lookUpParts(points, parts, indices);
    for (unsigned long long index : indices)
        matches.push_back(points[index]);
}

} // namespace

MultiPolygon* PointGroupContour::extractContour(const GeoVectorT<Point>& points, double threshold,
                                                GeoVectorT<Point>& outside)
{
    if (points.empty())
        return nullptr;
    return contourOf(points, threshold, outside);
}

MultiPolygon* PointGroupContour::extractContour(const GeoVectorT<PointZ>& points, double threshold,
                                                GeoVectorT<PointZ>& outside, IndexList& indices)
{
    if (points.empty())
        return nullptr;
    MultiPolygon* result = contourOf(points, threshold, outside);
    GeoVectorT<Point*> vertices;
    GeometryUtil::getPoint(result, vertices, false);
    extractPartPoints(points, vertices, indices);
    return result;
}

void PointGroupContour::extractPartPoints(const GeoVectorT<Point>& points, const GeoVectorT<Point>& parts,
                                          IndexList& indices)
{
    lookUpParts(points, parts, indices);
}

void PointGroupContour::extractPartPoints(const GeoVectorT<PointZ>& points, const GeoVectorT<Point>& parts,
                                          IndexList& indices)
{
    lookUpParts(points, parts, indices);
}

void PointGroupContour::extractPartPoints(const GeoVectorT<PointZ>& points, const GeoVectorT<Point*>& parts,
                                          IndexList& indices)
{
    lookUpParts(points, parts, indices);
}

void PointGroupContour::extractPartPoints(const GeoVectorT<PointZ>& points, const GeoVectorT<Point>& parts,
                                          GeoVectorT<PointZ>& matches)
{
    copyParts(points, parts, matches);
}

void PointGroupContour::extractPartPoints(const GeoVectorT<PointZ>& points, const GeoVectorT<Point*>& parts,
                                          GeoVectorT<PointZ>& matches)
{
    copyParts(points, parts, matches);
}

} // namespace Algorithm
} // namespace Vel
