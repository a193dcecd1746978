/*
 * Places points one click at a time. Moving the mouse creates a cached point that follows the
 * pointer, a left press fixes its position and submits it, and a double click returns to the
 * pointer tool. A press before any move has no point to place and does nothing.
 */
#include <GraphicsKit/Tools/ToolPoint.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawPoint.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace GraphicsKit {

void ToolPoint::onMouseMove(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (isNewObject())
        initDrawObjectCache(area, DrawObjectFactory::createDrawPoint(getTransMousePoint(area, e)));
    // Checked again because the call above may not have produced an object.
    if (isNewObject() || !getDrawObject())
        return;
    drawRubberBand(area);
    snapWithObject(area, e);
}

void ToolPoint::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    DrawObject* point = getDrawObject();
    if (e.button != MouseButtons_Left || isNewObject() || !point)
        return;
    const Point p = getTransMousePoint(area, e);
    if (auto* kind = dynamic_cast<DrawPoint*>(point))
        kind->init(p);
    else
        point->setGeometry(Geometries::GeometryFactory::createPoint(p.getX(), p.getY()), true);
    submitDrawObjectCache(area, true, true);
}

void ToolPoint::onMouseDownDbl(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (area)
        area->setDrawToolType(DrawToolType_Pointer);
}

} // namespace GraphicsKit
} // namespace Vel
