/*
 * Stores, checks, draws and hit-tests polygons and multipolygons. polygonParts gives isValid and
 * getDrawGeometry one list of polygons to walk, whichever of the two types is stored. While a tool
 * is attached, getDrawGeometry works the mouse position into a copy of the shape, which leaves the
 * stored rings as they were. hitTest refines the base class result for closed rings, where the
 * first and last vertex coincide.
 */
#include <GraphicsKit/Objects/DrawPolygon.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Tools/ToolLine.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Polygon;

namespace {

// The polygons of a polygon or multipolygon; nothing for any other geometry.
Geometries::GeoVectorT<Polygon*> polygonParts(Geometries::Geometry* geometry)
{
    Geometries::GeoVectorT<Polygon*> parts;
    if (!geometry)
        return parts;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        parts.push_back(static_cast<Polygon*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        auto* multi = static_cast<Geometries::GeometryCollection*>(geometry);
        // A member that is not a polygon enters the list as null, so callers test each part before
        // using it.
        for (std::uint64_t k = 0; k < multi->getCount(); ++k)
            parts.push_back(dynamic_cast<Polygon*>(multi->getGeometry(k)));
    }
    return parts;
}

} // namespace

DrawPolygon::DrawPolygon(const Point& p1, const Point& p2, const Point& p3)
{
    Geometries::GeoVectorT<Point> ring;
    ring.push_back(p1);
    ring.push_back(p2);
    ring.push_back(p3);
    // The first point is repeated because a linear ring has to end where it starts.
    ring.push_back(p1);
    setGeometry(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true), true);
}

DrawObject* DrawPolygon::clone() const
{
    auto* copy = new DrawPolygon();
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawPolygon::isValid(const Geometry* geometry) const
{
    if (!geometry)
        return false;
    for (const Polygon* polygon : polygonParts(const_cast<Geometry*>(geometry))) {
        const LineString* ring = polygon ? polygon->getExteriorRing() : nullptr;
        if (!ring)
            return false;
        const std::uint64_t n = ring->getPointsCount();
        if (n < 3)
            return false;
        // A ring this short can still hold repeats of its start. The closed ring A, B, A, A has
        // point 0 equal to point 2 and is refused, while A, B, C, A passes.
        if (n <= 4 && (ring->getPoint(0) == ring->getPoint(2) || ring->getPoint(0) == ring->getPoint(1)))
            return false;
    }
    return true;
}

bool DrawPolygon::makePath(Context_Vel* context, Geometry* geometry) const
{
    return pathContextReady(context, geometry) && DoDrawObject::makePolygonPath(context, geometry);
}

Geometries::Geometry* DrawPolygon::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    Geometry* copy = getGeometry()->clone();
    Tool* tool = getTool();
    if (!tool)
        return copy;
    for (Polygon* polygon : polygonParts(copy)) {
        LineString* ring = polygon ? polygon->getExteriorRing() : nullptr;
        if (!ring || ring->getPointsCount() == 0)
            continue;
        Point mouse = toolMapLocation();
        if (tool->getType() == DrawToolType_Polygon) {
            if (auto* line = dynamic_cast<ToolLine*>(tool))
                line->getTruePoint(mouse);
        }
        // Repeats of the first point mark corners not yet set. With the mouse at M, A, A, A, A
        // becomes A, M, A, A, then A, B, A, A becomes A, B, M, A. Once three corners are set, M
        // goes in before the closing point: A, B, C, A becomes A, B, C, M, A.
        const std::uint64_t n = ring->getPointsCount();
        if (n > 1 && ring->getPoint(0) == ring->getPoint(1))
            ring->getPoint(1) = mouse;
        else if (n > 2 && ring->getPoint(0) == ring->getPoint(2))
            ring->getPoint(2) = mouse;
        else
            ring->insert(n - 1, mouse);
    }
    return copy;
}

int DrawPolygon::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                         double tolerance, bool reverse, bool firstHit)
{
    const int hit = DrawObject::hitTest(hitObject, ringIndex, partIndex, location, tolerance, reverse, firstHit);
    auto* ring = dynamic_cast<LineString*>(Geometry_Algorithm::getGeometryByIndex(getGeometry(), ringIndex, partIndex));
    if (!ring || ring->getPointsCount() < 2)
        return hit;
    const int last = static_cast<int>(ring->getPointsCount()) - 1;
    // Index 0 and the last index are the same place on a closed ring, so a hit on either is
    // ambiguous. The search is repeated without the closing point, which leaves one index for that
    // vertex. Other hits need no second look.
    if ((hit != 0 && hit != last) || !(ring->getStart() == ring->getEnd()))
        return hit;
    // The search runs where the base one did: on the ring under the matrix.
    LineString* open = ring->clone();
    open->erase(open->getPoints().end() - 1);
    if (!Matrix::Equals(getMatrix(), Matrix::Identity()))
        Geometry_Algorithm::transformGeometry(getMatrix(), open);
    int vertex = -1;
    Point found;
    const bool again = Geometry_Algorithm::hitNode(open, Point(location.x, location.y), tolerance, &found, &vertex,
                                                   nullptr, reverse, firstHit, false);
    GeometryFactory::destoryGeometry(open);
    // If the second search finds nothing, the first answer stands.
    return again ? vertex : hit;
}

} // namespace GraphicsKit
} // namespace Vel
