/*
 * Builds lines and polygons click by click, and holds the vertex handling that the curve tool
 * shares. A click is first adjusted by getTruePoint to the fixed length or angle, then
 * pressClickedVertex either creates the object or adds a vertex to it. New objects start with
 * repeated copies of the first point, so both helpers must recognise these placeholders and not
 * take them for placed vertices.
 */
#include <GraphicsKit/Tools/ToolLine.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPolygon.h>

#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

namespace {

// The placed vertices of a line or ring under construction; a ring's
// closing point and the repeated start of a two-vertex ring are not placed.
std::uint64_t toolLinePlaced(const Geometries::Geometry* g, const Geometries::LineString*& line)
{
    line = nullptr;
    if (!g)
        return 0;
    if (g->getFlattenGeometryType() == Geometries::GeometryType_LineString) {
        line = static_cast<const Geometries::LineString*>(g);
        return line->getPointsCount();
    }
    if (g->getFlattenGeometryType() == Geometries::GeometryType_Polygon) {
        line = static_cast<const Geometries::Polygon*>(g)->getExteriorRing();
        if (!line || line->getPointsCount() == 0)
            return 0;
        // The closing point is not counted. A ring with two clicks is stored as a, b, a, a: n is
        // 3, but only a and b were placed, so 2 is returned and the last vertex is b.
        const std::uint64_t n = line->getPointsCount() - 1;
        if (n == 3 && line->getPoint(0) != line->getPoint(1) && line->getPoint(0) == line->getPoint(2)
            && line->getPoint(0) == line->getPoint(3))
            return 2;
        return n;
    }
    return 0;
}

} // namespace

// Moves p to satisfy the drawing constraints, measured from the last placed vertex. It leaves p
// alone when there is no object yet or when p is on that vertex, where no direction exists.
void ToolLine::getTruePoint(Point& p) const
{
    const DrawObject* object = getDrawObject();
    if (isNewObject() || !object || !object->getGeometry())
        return;
    const Geometries::LineString* line = nullptr;
    const std::uint64_t n = toolLinePlaced(object->getGeometry(), line);
    if (n == 0 || !line)
        return;
    const Point last = line->getPoint(n - 1);
    if (p == last)
        return;
    // Scales the offset to the fixed length: from (0,0), a click at (3,4) is 5 away, so a length
    // of 10 moves it to (6,8).
    if (m_fixLength > 0) {
        const double d = Geometry_Algorithm::cacPtDist(last, p, true);
        if (d > 0)
            p = Point(last.getX() + (p.getX() - last.getX()) * m_fixLength / d,
                      last.getY() + (p.getY() - last.getY()) * m_fixLength / d);
    }
    if (m_fixAngleType == DrawFixAngleType_Horizontal) {
        p = Point(p.getX(), last.getY());
    } else if (m_fixAngleType == DrawFixAngleType_Vertical) {
        p = Point(last.getX(), p.getY());
    } else if (m_fixAngleType == DrawFixAngleType_Angle && m_fixAngle >= 0.0 && m_fixAngle <= 180.0 && n >= 2) {
        // The fixed angle is measured from the previous segment, so two placed vertices are
        // needed, and they must differ to give a direction.
        const Point before = line->getPoint(n - 2);
        if (before == last)
            return;
        // The side of the segment on which the pointer lies picks the sign, so the user chooses
        // between two directions. With last (0,0), before (10,0), p (3,4) and 90 degrees, p ends
        // at (0,5) for the positive sign and at (0,-5) for the negative. Rotating about the last
        // vertex keeps the distance.
        const double side = Geometry_Algorithm::cacLeftRightOn(last, before, p) == 1 ? m_fixAngle : -m_fixAngle;
        const double wanted = Geometry_Algorithm::cacOrientationAngle(last, before) + side * Geometry_Algorithm::SGA_M_PI / 180.0;
        const double delta = wanted - Geometry_Algorithm::cacOrientationAngle(last, p);
        if (delta != 0.0) {
            const double dx = p.getX() - last.getX(), dy = p.getY() - last.getY();
            p = Point(last.getX() + std::cos(delta) * dx - std::sin(delta) * dy,
                      last.getY() + std::sin(delta) * dx + std::cos(delta) * dy);
        }
    }
}

namespace {

// One vertex a click into a line (its second point while it is still the
// first) or before the closing point of a ring.
void toolAddClickedVertex(DrawObject* object, const Geometries::Point& p)
{
    Geometries::Geometry* g = object ? object->getGeometry() : nullptr;
    if (!g)
        return;
    Geometries::LineString* line = nullptr;
    const bool ring = g->getFlattenGeometryType() == Geometries::GeometryType_Polygon;
    if (ring)
        line = static_cast<Geometries::Polygon*>(g)->getExteriorRing();
    else if (g->getFlattenGeometryType() == Geometries::GeometryType_LineString)
        line = static_cast<Geometries::LineString*>(g);
    if (!line || line->getPointsCount() == 0)
        return;
    if (!ring) {
        // A new line holds its first point twice; the second click overwrites the copy, and later
        // clicks append.
        if (line->getPointsCount() > 1 && line->getPoint(0) == line->getPoint(1))
            line->getPoint(1) = p;
        else
            line->appendPoint(p);
        return;
    }
    const std::uint64_t n = line->getPointsCount();
    // A new ring is a, a, a, a. The second click makes it a, b, a, a and the third a, b, c, a,
    // both by overwriting copies. From the fourth on, the vertex goes in before the closing point,
    // giving a, b, c, d, a, so the ring stays closed.
    if (n > 1 && line->getPoint(0) == line->getPoint(1))
        line->getPoint(1) = p;
    else if (n > 2 && line->getPoint(0) == line->getPoint(2))
        line->getPoint(2) = p;
    else
        line->insert(line->getPoints().begin() + static_cast<std::ptrdiff_t>(n - 1), p);
}

} // namespace

void ToolLine::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    Point p = getTransMousePoint(area, e);
    // The adjustment must come first, because pressClickedVertex uses p both as the new vertex and
    // as the last point for the next comparison.
    getTruePoint(p);
    pressClickedVertex(area, e, p, [](const Point& first) {
        return static_cast<DrawObject*>(DrawObjectFactory::createDrawLine(first, first));
    }, [](const Point& first) {
        return static_cast<DrawObject*>(DrawObjectFactory::createDrawPolygon(first, first, first));
    });
}

// Shared by the line and curve tools. The tool type decides between makeRing and makeLine; only
// the first click calls a factory, and later clicks extend the object that exists.
void ToolObject::pressClickedVertex(DrawArea* area, const MouseEventArgs& e, const Point& p,
                                    DrawObject* (*makeLine)(const Point&), DrawObject* (*makeRing)(const Point&))
{
    if (e.button == MouseButtons_Left) {
        if (isNewObject()) {
            const bool ring = getType() == DrawToolType_Polygon || getType() == DrawToolType_CurveClosed;
            initDrawObject(area, ring ? makeRing(p) : makeLine(p));
        } else {
            // A click on the last vertex adds nothing.
            if (atLastPoint(p))
                return;
            toolAddClickedVertex(getDrawObject(), p);
        }
    }
    setLastPoint(p);
}

} // namespace GraphicsKit
} // namespace Vel
