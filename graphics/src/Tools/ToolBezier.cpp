/*
 * Builds an open or closed Bezier chain by press and drag: a left press adds an anchor, and its
 * release sets the control points around it. Points are stored as anchor, control, control,
 * anchor, so a finished chain has 3k+1 of them. A double click trims the chain and submits it.
 */
#include <GraphicsKit/Tools/ToolBezier.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Objects/DrawBezier.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>

#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace GraphicsKit {

namespace {

// The chain of anchors and control points: the line, or the closed kind's
// exterior ring.
Geometries::LineString* toolBezierChain(DrawObject* object)
{
    Geometries::Geometry* g = object ? object->getGeometry() : nullptr;
    if (!g)
        return nullptr;
    if (g->getFlattenGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<Geometries::Polygon*>(g)->getExteriorRing();
    return dynamic_cast<Geometries::LineString*>(g);
}

} // namespace

void ToolBezier::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    if (e.button != MouseButtons_Left)
        return;
    const Point p = getTransMousePoint(area, e);
    if (isNewObject()) {
        DrawObject* object = getType() == DrawToolType_BezierClosed
                                 ? static_cast<DrawObject*>(DrawObjectFactory::createDrawBezierClosed(p))
                                 : DrawObjectFactory::createDrawBezier(p);
        initDrawObject(area, object);
        return;
    }
    if (Geometries::LineString* chain = toolBezierChain(getDrawObject()))
        chain->appendPoint(p);
}

void ToolBezier::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    Geometries::LineString* chain = toolBezierChain(getDrawObject());
    if (e.button != MouseButtons_Left || isNewObject() || !chain || chain->getPointsCount() == 0)
        return;
    const Point q = getTransMousePoint(area, e);
    const std::uint64_t n = chain->getPointsCount();
    const Point a = chain->getPoint(n - 1);
    // The release point becomes the outgoing control, and its mirror image about the anchor goes
    // in before the anchor as the incoming one, which keeps the join smooth: anchor (10,0) and
    // release (12,3) give (8,-3). The first anchor has no incoming segment, so it gets only the
    // outgoing control.
    if (n != 1)
        chain->insert(chain->getPoints().begin() + static_cast<std::ptrdiff_t>(n - 1),
                      Point(2 * a.getX() - q.getX(), 2 * a.getY() - q.getY()));
    chain->appendPoint(q);
    drawRubberBand(area);
}

// Two anchors leave five points: anchor, control, control, anchor, control. As 5 % 3 is 2, the
// last one is dropped and four remain.
void ToolBezier::onMouseDownDbl(DrawArea* area, const MouseEventArgs& e)
{
    Geometries::LineString* chain = toolBezierChain(getDrawObject());
    if (isNewObject() || !chain)
        return;
    // The control point after the last anchor leads nowhere.
    if (chain->getPointsCount() % 3 != 1 && chain->getPointsCount() > 0)
        chain->erase(chain->getPoints().end() - 1);
    recordMouse(e);
    if (e.button == MouseButtons_Left)
        submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
