/*
 * Draws a balloon by dragging: the press creates it with both points equal, and the release
 * rebuilds its shape up to the release point and submits it. The press also stores the last point,
 * which the release needs to notice a drag that went nowhere.
 */
#include <GraphicsKit/Tools/ToolBalloon.h>

#include <GraphicsKit/Objects/DrawBalloon.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolBalloon::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left && isNewObject())
        initDrawObject(area, DrawObjectFactory::createDrawBalloon(p, p, 0, 0.0, 0.2));
    setLastPoint(p);
}

void ToolBalloon::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    auto* balloon = dynamic_cast<DrawBalloon*>(getDrawObject());
    if (e.button != MouseButtons_Left || isNewObject() || !balloon)
        return;
    Point q = getTransMousePoint(area, e);
    if (atLastPoint(q)) {
        // Shifting by one pixel on both axes gives the shape some width and height.
        const double pixel = onePixel();
        q = Point(q.getX() + pixel, q.getY() + pixel);
    }
    auto* outline = dynamic_cast<Geometries::LineString*>(balloon->getGeometry());
    const Point first = outline && outline->getPointsCount() > 0 ? outline->getPoint(0) : q;
    Geometries::Geometry* shape = nullptr;
    // The new shape comes back through the third argument; if it stays null, the old geometry is
    // kept.
    balloon->initGeometry(first, q, shape, balloon->getBalloonType(), balloon->getRectRound(), balloon->getGapRate());
    if (shape)
        balloon->setGeometry(shape, true);
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
