/*
 * Answers whether a location hits a vertex, an outline or the body of one object. Each query works
 * on the stored geometry after the object's matrix, and destroys the geometry before returning if
 * the transform helper reports a copy. hitTest compares in map coordinates, while hitOutline and
 * pointInObject first take both the geometry and the location to client coordinates.
 */
#include <GraphicsKit/Objects/DrawObject.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;

// Returns the vertex index, or -1 for a miss. Once there is a geometry, hitObject is set even when
// nothing is hit, so callers must go by the return value.
int DrawObject::hitTest(DrawObject*& hitObject, int& ringIndex, int& partIndex, const Location& location,
                        double tolerance, bool reverse, bool firstHit)
{
    if (!m_geometry)
        return -1;
    hitObject = this;
    ringIndex = 0;
    partIndex = 0;
    Geometry* g = m_geometry;
    const bool owned = getGeometryTransform(g, true, true);
    int pointIndex = -1;
    // A location outside the envelope grown by the tolerance skips the node search and leaves
    // pointIndex at -1.
    Geometries::Envelope envelope = g->getEnvelope();
    envelope.expandBy(tolerance);
    const Point at(location.x, location.y);
    if (envelope.contain(at)) {
        Point hit;
        Geometry_Algorithm::hitNode(g, at, tolerance, &hit, &partIndex, &ringIndex, &pointIndex, reverse, firstHit);
    }
    if (owned)
        GeometryFactory::destoryGeometry(g);
    return pointIndex;
}

// Returns 0 for a hit and -1 otherwise; the position goes to pointIndex. The outputs are reset
// before the geometry check, so they are defined even for an object without geometry.
int DrawObject::hitOutline(DrawObject*& hitObject, const Location& location, Location& hitLocation, int& pointIndex,
                           int& ringIndex, int& partIndex, double tolerance, bool reverse, bool firstHit)
{
    startOutlineHit(hitObject, hitLocation, pointIndex, ringIndex, partIndex);
    if (!m_geometry)
        return -1;
    // The tolerance has to follow the location into client units: with a transform scale of 4, 0.5
    // becomes 2.
    tolerance *= Geometry_Algorithm::getTransformScale(m_transformClientImpl, true);
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, m_transformClientImpl, true);
    Geometry* g = m_geometry;
    const bool owned = getGeometryMapClient(g, true, true);
    Point hit;
    const bool found =
        Geometry_Algorithm::hitOutline(g, at, tolerance, &hit, &partIndex, &ringIndex, &pointIndex, reverse, firstHit);
    if (owned)
        GeometryFactory::destoryGeometry(g);
    if (!found)
        return -1;
    hitLocation = clientHitToMap(hit);
    return 0;
}

void DrawObject::startOutlineHit(DrawObject*& hitObject, Location& hitLocation, int& pointIndex, int& ringIndex,
                                 int& partIndex)
{
    hitObject = this;
    hitLocation = Location(-1.0, -1.0);
    pointIndex = -1;
    ringIndex = 0;
    partIndex = 0;
}

// Without a transform, client and map coordinates coincide and the hit is returned unchanged.
Location DrawObject::clientHitToMap(const Point& hit) const
{
    Location at(hit.getX(), hit.getY());
    if (m_transformClientImpl)
        m_transformClientImpl->transClientToMap(hit.getX(), hit.getY(), at.x, at.y);
    return at;
}

// Builds the object's path in the background image context and tests the point against it. The
// index is always 0, and hitObject is set even when the answer is false.
bool DrawObject::pointInObject(DrawObject*& hitObject, int& index, const Location& location, double tolerance)
{
    if (!m_geometry)
        return false;
    Geometry* g = m_geometry;
    const bool owned = getGeometryMapClient(g, true, true);
    Point at(location.x, location.y);
    Geometry_Algorithm::translateGeometry(&at, m_transformClientImpl, true);
    hitObject = this;
    index = 0;
    bool inside = false;
    Context_Vel* image = Context_Vel_Underground::getImageContextFromBackgroud(m_context);
    if (image && makePath(image, g)) {
        const int kind = getType();
        // Rectangles, polygons and tables are tested with both flags, polylines and link lines by
        // outline only.
        const bool fill = !(kind == DrawObjectType_Unknown || kind == DrawObjectType_Polyline
                            || kind == DrawObjectType_Bezier || kind == DrawObjectType_Curve
                            || kind == DrawObjectType_LinkLine);
        const bool outline = kind == DrawObjectType_Rectangle || kind == DrawObjectType_Polyline
                             || kind == DrawObjectType_Polygon || kind == DrawObjectType_LinkLine
                             || kind == DrawObjectType_Table;
        const Geometries::GeometryType type = g->getGeometryType();
        if (type == Geometries::GeometryType_MultiPolygon || type == Geometries::GeometryType_MultiLineString) {
            // Each part is tested on a path of its own, so the path of the whole geometry is
            // dropped first. The first part that contains the point ends the search.
            Geometries::GeoVectorT<Geometry*> parts;
            Geometry_Algorithm::geometryMulti2SingleAry(g, parts);
            for (Geometry* part : parts) {
                DoDrawObject::newPath(image);
                if (makePath(image, part) && DoDrawObject::pointInObject(image, part, at, tolerance, fill, outline)) {
                    inside = true;
                    break;
                }
            }
        } else {
            inside = DoDrawObject::pointInObject(image, g, at, tolerance, fill, outline);
        }
        // The image context outlives this call, so no path may stay in it for the next user.
        DoDrawObject::newPath(image);
    }
    if (owned)
        GeometryFactory::destoryGeometry(g);
    return inside;
}

} // namespace GraphicsKit
} // namespace Vel
