/*
 * Draws rectangles and ellipses by press and release. The press creates a shape with both corners
 * on the pressed point, and the release sets the far corner and submits it.
 */
#include <GraphicsKit/Tools/ToolRectangle.h>

#include <GraphicsKit/Objects/DrawEllipse.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawRectangle.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolRectangle::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    // A press while a shape is still in progress starts no second one, but it does move the last
    // point.
    if (e.button == MouseButtons_Left && isNewObject()) {
        DrawObject* box = getType() == DrawToolType_Ellipse
                              ? static_cast<DrawObject*>(DrawObjectFactory::createDrawEllipse(p, p))
                              : DrawObjectFactory::createDrawRectangle(p, p);
        initDrawObject(area, box);
    }
    setLastPoint(p);
}

void ToolRectangle::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    auto* box = dynamic_cast<DrawRectangle*>(getDrawObject());
    if (e.button != MouseButtons_Left || isNewObject() || !box)
        return;
    Point q = getTransMousePoint(area, e);
    // Press and release on one point give a one-pixel box, not an empty one.
    if (atLastPoint(q)) {
        const double pixel = onePixel();
        q = Point(q.getX() + pixel, q.getY() + pixel);
    }
    auto* corners = dynamic_cast<Geometries::LineString*>(box->getGeometry());
    // The fixed corner is read back from the shape's own geometry. If that has no points, q serves
    // as both corners.
    const Point first = corners && corners->getPointsCount() > 0 ? corners->getPoint(0) : q;
    box->init(first, q);
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
