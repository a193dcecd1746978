#include "polygonset/PolygonTreeBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <utility>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "polygonset/PolygonZLookup.h"

namespace Vel {
namespace Algorithm {

using ClipperLib::Path;
using ClipperLib::PolyNode;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

GeoVectorT<Point> toPoints(const Path& contour, double scale, bool closeRing)
{
    GeoVectorT<Point> points;
    points.reserve(contour.size() + (closeRing ? 1 : 0));
    for (const ClipperLib::IntPoint& p : contour)
        points.push_back(Point(static_cast<double>(p.X) / scale, static_cast<double>(p.Y) / scale));
    if (closeRing && !contour.empty())
        points.push_back(Point(points[0]));
    return points;
}

GeoVectorT<int> indexList(std::vector<int64_t>& zs)
{
    std::sort(zs.begin(), zs.end());
    zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
    GeoVectorT<int> list;
    for (int64_t z : zs) {
        if (z >= 0)
            list.push_back(static_cast<int>(z));
    }
    return list;
}

bool repeatsVertex(const LineString* line)
{
    if (!line)
        return false;
    std::size_t count = line->getPointsCount();
    if (count > 1 && line->isClosed())
        --count;
    std::vector<std::pair<double, double>> xy;
    xy.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        xy.emplace_back(line->getPoint(i).getX(), line->getPoint(i).getY());
    std::sort(xy.begin(), xy.end());
    return std::adjacent_find(xy.begin(), xy.end()) != xy.end();
}

// Moves onto one another the vertices of a polygon's rings that lie within
// tolerance of each other without being neighbours on their ring. Clipper
// rounds its own intersections to whole units, so a ring it gives back can
// pass within a unit of one of its vertices, or cross itself there, where
// it should touch: snapped, such a place becomes an exact repeated vertex,
// which the normalisation then splits. True when a vertex moved or a ring
// already repeats a vertex (what hasRepeatedVertex tells), found in the
// same sorted pass.
bool snapNearVertices(Polygon* polygon, double tolerance)
{
    struct Vertex {
        double x, y;
        std::uint64_t ring, index;
    };
    // Every polygon a run gives back passes here: the lists keep their room
    // from polygon to polygon instead of being allocated for each.
    thread_local std::vector<LineString*> rings;
    thread_local std::vector<Vertex> vertices;
    rings.clear();
    vertices.clear();
    rings.push_back(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        rings.push_back(polygon->getInteriorRing(i));
    // Sized once: the list is filled with every vertex of every ring.
    std::size_t total = 0;
    for (const LineString* ring : rings)
        total += ring == nullptr ? 0 : ring->getPointsCount();
    vertices.reserve(total);
    for (std::uint64_t r = 0; r < rings.size(); ++r) {
        const LineString* ring = rings[r];
        if (ring == nullptr)
            continue;
        std::uint64_t count = ring->getPointsCount();
        // The closing vertex repeats the first one.
        if (count > 1 && ring->isClosed())
            --count;
        for (std::uint64_t i = 0; i < count; ++i)
            vertices.push_back({ring->getPoint(i).getX(), ring->getPoint(i).getY(), r, i});
    }
    std::sort(vertices.begin(), vertices.end(), [](const Vertex& a, const Vertex& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // Short or open rings are only searched for repeats, never snapped.
    const auto snappable = [](const Vertex& v) {
        return rings[v.ring]->getPointsCount() >= 4 && rings[v.ring]->isClosed();
    };
    bool changed = false;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        for (std::size_t j = i + 1; j < vertices.size() && vertices[j].x - vertices[i].x <= tolerance; ++j) {
            Vertex& a = vertices[i];
            Vertex& b = vertices[j];
            if (a.x == b.x && a.y == b.y) {
                changed = changed || a.ring == b.ring;
                continue;
            }
            if (std::abs(a.y - b.y) > tolerance || !snappable(a) || !snappable(b))
                continue;
            if (a.ring == b.ring) {
                const std::uint64_t n = rings[a.ring]->getPointsCount() - 1;
                const std::uint64_t gap = a.index > b.index ? a.index - b.index : b.index - a.index;
                if (gap == 1 || gap == n - 1)
                    continue;
            }
            LineString* ring = rings[b.ring];
            const Point target(a.x, a.y);
            ring->getPoint(b.index) = target;
            if (b.index == 0)
                ring->getPoint(ring->getPointsCount() - 1) = target;
            b.x = a.x;
            b.y = a.y;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void PolygonTreeBuilder::collectZ(const Path& contour, bool closed, std::vector<int64_t>& zs) const
{
    if (!m_zLookup)
        return;
    std::vector<int64_t> vertexZ;
    m_zLookup->resolve(contour, closed, vertexZ);
    zs.insert(zs.end(), vertexZ.begin(), vertexZ.end());
}

Geometry* PolygonTreeBuilder::buildOpen(const PolyNode& node, std::vector<int64_t>& zs) const
{
    collectZ(node.Contour, false, zs);
    const bool ring = node.Contour.front() == node.Contour.back();
    if (!ring)
        return GeometryFactory::createLineString(toPoints(node.Contour, m_scale, false));
    // A clipped line whose remaining ends meet encloses an area.
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(toPoints(node.Contour, m_scale, false)), true);
}

Geometry* PolygonTreeBuilder::buildClosed(const PolyNode& node, std::vector<int64_t>& zs) const
{
    if (node.Contour.size() < 3)
        return nullptr;
    collectZ(node.Contour, true, zs);
    Polygon* polygon
        = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(toPoints(node.Contour, m_scale, true)), true);
    for (const PolyNode* hole : node.Childs) {
        if (hole->Contour.size() < 3)
            continue;
        collectZ(hole->Contour, true, zs);
        polygon->addInteriorRing(GeometryFactory::createLinearRing(toPoints(hole->Contour, m_scale, true)), true);
    }
    return polygon;
}

void PolygonTreeBuilder::build(const std::vector<PolyNode*>& topNodes, GeometryList& out, IndexLists* lists) const
{
    // Most runs give a few top nodes without islands; the stack keeps its
    // room from run to run instead of being allocated for each.
    thread_local std::vector<const PolyNode*> stack;
    std::vector<int64_t> zs;
    if (out.empty())
        out.reserve(topNodes.size());
    for (const PolyNode* top : topNodes) {
        stack.assign(1, top);
        while (!stack.empty()) {
            const PolyNode* node = stack.back();
            stack.pop_back();
            if (node->Contour.size() < 2)
                continue;
            zs.clear();
            Geometry* geometry = node->IsOpen() ? buildOpen(*node, zs) : buildClosed(*node, zs);
            if (!geometry)
                continue;
            out.push_back(geometry);
            if (lists)
                lists->push_back(indexList(zs));
            if (node->IsOpen())
                continue;
            // Islands inside the holes become polygons of their own.
            for (const PolyNode* hole : node->Childs) {
                for (const PolyNode* island : hole->Childs)
                    stack.push_back(island);
            }
        }
    }
}

bool PolygonTreeBuilder::hasRepeatedVertex(const Geometry* geometry)
{
    if (!geometry)
        return false;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        return repeatsVertex(static_cast<const LineString*>(geometry));
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        if (repeatsVertex(polygon->getExteriorRing()))
            return true;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
            if (repeatsVertex(polygon->getInteriorRing(i)))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {

// The members of a normalised replacement that take a place in the output:
// multi geometries give all their members; a collection its lines, rings
// and polygons (the first member only when it is one of those); anything
// else is its own piece.
void splitReplacement(Geometry* replacement, std::vector<Geometry*>& pieces, bool& firstIsNull)
{
    firstIsNull = false;
    const GeometryType type = replacement->getGeometryType();
    if (type != Geometries::GeometryType_MultiPolygon && type != Geometries::GeometryType_MultiLineString
        && type != Geometries::GeometryType_GeometryCollection) {
        pieces.push_back(replacement);
        return;
    }
    Geometries::GeometryCollection* collection = static_cast<Geometries::GeometryCollection*>(replacement);
    for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
        Geometry* member = collection->getGeometry(i);
        const GeometryType memberType = member ? member->getGeometryType() : Geometries::GeometryType_Unknow;
        const bool kept = memberType == Geometries::GeometryType_LineString
            || memberType == Geometries::GeometryType_LinearRing || memberType == Geometries::GeometryType_Polygon;
        if (kept)
            pieces.push_back(member);
        else {
            if (i == 0)
                firstIsNull = true;
            GeometryFactory::destoryGeometry(member);
        }
    }
    collection->clear(false);
    GeometryFactory::destoryGeometry(collection);
}

}  // namespace

void PolygonTreeBuilder::clean(GeometryList& out, std::size_t first, IndexLists* lists, double scale)
{
    const std::size_t end = out.size();
    for (std::size_t i = first; i < end; ++i) {
        Geometry* geometry = out[i];
        // A line comes back from the normalisation as a copy of itself, so
        // only polygons are worth the run.
        if (!geometry || geometry->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        const bool repeats = scale > 0 ? snapNearVertices(static_cast<Polygon*>(geometry), 2.5 / scale)
                                       : hasRepeatedVertex(geometry);
        if (!repeats)
            continue;
        Geometry* replacement
            = PolygonSetOperator::normalizePolygon(geometry, PolygonSetOperator::NonZero, scale);
        if (!replacement) {
            if (lists) {
                GeometryFactory::destoryGeometry(geometry);
                out[i] = nullptr;
                (*lists)[i].clear();
            }
            continue;
        }
        GeometryFactory::destoryGeometry(geometry);
        std::vector<Geometry*> pieces;
        bool firstIsNull = false;
        splitReplacement(replacement, pieces, firstIsNull);
        std::size_t next = 0;
        if (firstIsNull || pieces.empty())
            out[i] = nullptr;
        else
            out[i] = pieces[next++];
        for (; next < pieces.size(); ++next) {
            out.push_back(pieces[next]);
            if (lists) {
                const GeoVectorT<int> list = (*lists)[i];
                lists->push_back(list);
            }
        }
    }
}

}  // namespace Algorithm
}  // namespace Vel
