/*
 * Turns point geometry into marker outlines. makePath collects the points of the geometry it is
 * given, clones a shared unit symbol for each, sizes and places the clone, and hands it to the
 * path builder that fits m_pointType. getDrawGeometry supplies a copy of the stored point, which
 * follows the mouse while a tool is attached, so the stored point does not change during drawing.
 */
#include <GraphicsKit/Objects/DrawPoint.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Symbols/SymbolResource.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryFactory;

DrawPoint::DrawPoint(double x, double y) { setGeometry(GeometryFactory::createPoint(x, y), true); }

DrawPoint::DrawPoint(const Point& point) { setGeometry(GeometryFactory::createPoint(point), true); }

void DrawPoint::init(const Point& point) { setGeometry(GeometryFactory::createPoint(point), true); }

DrawObject* DrawPoint::clone() const
{
    auto* copy = new DrawPoint();
    copy->m_pointType = m_pointType;
    copy->m_modelScale = m_modelScale;
    fillDrawObjectFields(copy);
    return copy;
}

bool DrawPoint::makePath(Context_Vel* context, Geometry* geometry) const
{
    if (!pathContextReady(context, geometry))
        return false;
    if (m_pointType < DrawPointType_Square || m_pointType > DrawPointType_Diamond)
        return false;
    const Geometry* unit = SymbolResource::getSimpleSymbolGeometry(m_pointType);
    if (!unit) {
        // The symbol table is filled on first use: a null lookup triggers the set-up and one more
        // try, and a second null gives up.
        SymbolResource::initialSimpleSymbolGeometry();
        unit = SymbolResource::getSimpleSymbolGeometry(m_pointType);
    }
    if (!unit)
        return false;
    Geometries::GeoVectorT<Point*> points;
    Geometry_Algorithm::geometry2PointAry(geometry, points);
    bool made = false;
    bool first = true;
    for (const Point* p : points) {
        // Each marker after the first starts its own subpath, so that it is not joined to the one
        // before.
        if (!first)
            DoDrawObject::newSubPath(context);
        first = false;
        Geometry* marker = unit->clone();
        // Scaling works about the origin, so it must come before the move. With scale 2 and a
        // point at (10, 5), the reverse order would carry the marker to (20, 10).
        Geometry_Algorithm::transformGeometry(Matrix::Scaling(m_modelScale, m_modelScale, 1.0), marker);
        Geometry_Algorithm::transformGeometry(Matrix::Translation(p->getX(), p->getY()), marker);
        switch (m_pointType) {
        case DrawPointType_Square: made = DoDrawObject::makeRectanglePath(context, marker); break;
        case DrawPointType_Circle: made = DoDrawObject::makeCirclePath(context, marker); break;
        case DrawPointType_Diamond: made = DoDrawObject::makePolygonPath(context, marker); break;
        default: made = DoDrawObject::makePolylinePath(context, marker); break;
        }
        GeometryFactory::destoryGeometry(marker);
    }
    return made;
}

Geometries::Geometry* DrawPoint::getDrawGeometry() const
{
    if (!getGeometry())
        return nullptr;
    Geometry* copy = getGeometry()->clone();
    auto* point = dynamic_cast<Point*>(copy);
    if (getTool() && point) {
        const Point mouse = toolMapLocation();
        point->setX(mouse.getX());
        point->setY(mouse.getY());
    }
    return copy;
}

} // namespace GraphicsKit
} // namespace Vel
