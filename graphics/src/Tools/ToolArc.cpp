/*
 * Builds an arc, pie or arch from three left clicks. The first creates the object with all three
 * points equal, the second moves the start off the centre, and the third places the end and
 * submits. No click counter is kept: centre and start still being equal is what marks the second
 * click.
 */
#include <GraphicsKit/Tools/ToolArc.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawArc.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

void ToolArc::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (e.button != MouseButtons_Left)
        return;
    Point p = getTransMousePoint(area, e);
    if (isNewObject()) {
        DrawObject* arc = nullptr;
        if (getType() == DrawToolType_Pie)
            arc = DrawObjectFactory::createDrawPie(p, p, p);
        else if (getType() == DrawToolType_Arch)
            arc = DrawObjectFactory::createDrawArch(p, p, p);
        else
            arc = DrawObjectFactory::createDrawArc(p, p, p);
        initDrawObject(area, arc);
        return;
    }
    DrawObject* arc = getDrawObject();
    auto* line = arc ? dynamic_cast<Geometries::LineString*>(arc->getGeometry()) : nullptr;
    if (!line || line->getPointsCount() < 3)
        return;
    const Point c = line->getPoint(0);
    const Point s = line->getPoint(1);
    if (c == s) {
        // A start on the centre would leave no radius.
        if (p == c)
            p = Point(p.getX() + onePixel(), p.getY());
        line->getPoint(1) = p;
        return;
    }
    // The third click supplies only a direction. The start is rotated about the centre by the
    // angle between the two, so the end keeps the start's radius: centre (0,0), start (2,0) and a
    // click at (0,5) give the end (0,2).
    const double turn = Geometry_Algorithm::cacOrientationAngle(c, p) - Geometry_Algorithm::cacOrientationAngle(c, s);
    const double dx = s.getX() - c.getX(), dy = s.getY() - c.getY();
    line->getPoint(2) = Point(c.getX() + std::cos(turn) * dx - std::sin(turn) * dy,
                              c.getY() + std::sin(turn) * dx + std::cos(turn) * dy);
    recordMouse(e);
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
