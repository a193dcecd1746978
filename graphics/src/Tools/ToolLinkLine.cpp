/*
 * Draws a link line by dragging: the press creates it from two equal points and stores the last
 * point, and the release initialises it again from its first point to the release point and
 * submits it.
 */
#include <GraphicsKit/Tools/ToolLinkLine.h>

#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolLinkLine::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left && isNewObject())
        initDrawObject(area, DrawObjectFactory::createDrawLinkLine(p, p));
    setLastPoint(p);
}

void ToolLinkLine::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    auto* link = dynamic_cast<DrawLinkLine*>(getDrawObject());
    if (e.button != MouseButtons_Left || isNewObject() || !link)
        return;
    Point q = getTransMousePoint(area, e);
    // A release on the press point is moved one pixel to the right, so the two ends differ.
    if (atLastPoint(q))
        q = Point(q.getX() + onePixel(), q.getY());
    auto* line = dynamic_cast<Geometries::LineString*>(link->getGeometry());
    const Point first = line && line->getPointsCount() > 0 ? line->getPoint(0) : q;
    link->init(first, q);
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
