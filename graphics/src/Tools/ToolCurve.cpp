/*
 * Draws open and closed curves click by click, leaving the vertex handling to pressClickedVertex,
 * which picks one of the two factories below by tool type.
 */
#include <GraphicsKit/Tools/ToolCurve.h>

#include <GraphicsKit/Objects/DrawCurve.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

namespace Vel {
namespace GraphicsKit {

void ToolCurve::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    // The casts make both lambdas return DrawObject*, as the function pointer parameters require.
    pressClickedVertex(area, e, getTransMousePoint(area, e), [](const Point& first) {
        return static_cast<DrawObject*>(DrawObjectFactory::createDrawCurve(first, first));
    }, [](const Point& first) {
        return static_cast<DrawObject*>(DrawObjectFactory::createDrawCurveClosed(first, first, first));
    });
}

} // namespace GraphicsKit
} // namespace Vel
