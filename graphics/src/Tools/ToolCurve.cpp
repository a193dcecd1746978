#include <GraphicsKit/Tools/ToolCurve.h>

#include "ToolSteps.h"

#include <GraphicsKit/Objects/DrawCurve.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

namespace Vel {
namespace GraphicsKit {

void ToolCurve::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left) {
        if (isNewObject()) {
            DrawObject* object = getType() == DrawToolType_CurveClosed
                                     ? static_cast<DrawObject*>(DrawObjectFactory::createDrawCurveClosed(p, p, p))
                                     : DrawObjectFactory::createDrawCurve(p, p);
            initDrawObject(area, object);
        } else {
            if (atLastPoint(p))
                return;
            toolAddClickedVertex(getDrawObject(), p);
        }
    }
    setLastPoint(p);
}

} // namespace GraphicsKit
} // namespace Vel
