/*
 * Starts a line on the left press, from two equal points, and submits it on the release; no point
 * is added here in between, and a release without a started line does nothing.
 */
#include <GraphicsKit/Tools/ToolLineFluent.h>

#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

namespace Vel {
namespace GraphicsKit {

void ToolLineFluent::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (e.button == MouseButtons_Left && isNewObject()) {
        const Point p = getTransMousePoint(area, e);
        initDrawObject(area, DrawObjectFactory::createDrawLine(p, p));
    }
}

void ToolLineFluent::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    if (e.button == MouseButtons_Left && !isNewObject())
        submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
