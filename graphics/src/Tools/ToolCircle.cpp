/*
 * Draws a circle by dragging: the press creates it from two equal points, and the release moves
 * the second point and submits. The press must store the last point, because the release compares
 * against it.
 */
#include <GraphicsKit/Tools/ToolCircle.h>

#include <GraphicsKit/Objects/DrawCircle.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolCircle::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left && isNewObject())
        initDrawObject(area, DrawObjectFactory::createDrawCircle(p, p));
    setLastPoint(p);
}

void ToolCircle::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    DrawObject* circle = getDrawObject();
    if (e.button != MouseButtons_Left || isNewObject() || !circle)
        return;
    Point q = getTransMousePoint(area, e);
    // A click without a drag would leave both points equal, so the second is moved one pixel to
    // the right.
    if (atLastPoint(q))
        q = Point(q.getX() + onePixel(), q.getY());
    auto* line = dynamic_cast<Geometries::LineString*>(circle->getGeometry());
    if (line && line->getPointsCount() > 1)
        line->getPoint(1) = q;
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
