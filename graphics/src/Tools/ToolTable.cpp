/*
 * Draws a table by press and release: the press creates it with both corners on one point, and the
 * release rebuilds its grid up to the far corner and submits it.
 */
#include <GraphicsKit/Tools/ToolTable.h>

#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Objects/DrawTable/DrawTable.h>

#include <Geometries/LineString.h>

namespace Vel {
namespace GraphicsKit {

void ToolTable::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    recordMouse(e);
    const Point p = getTransMousePoint(area, e);
    if (e.button == MouseButtons_Left && isNewObject())
        initDrawObject(area, DrawObjectFactory::createDrawTable(p, p, 30, 30));
    setLastPoint(p);
}

void ToolTable::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    auto* table = dynamic_cast<DrawTable*>(getDrawObject());
    if (e.button != MouseButtons_Left || isNewObject() || !table)
        return;
    Point q = getTransMousePoint(area, e);
    // A click without a drag gets a small extent: at (10, 20) with a pixel of 0.5, q becomes
    // (10.5, 20.5).
    if (atLastPoint(q)) {
        const double pixel = onePixel();
        q = Point(q.getX() + pixel, q.getY() + pixel);
    }
    if (table->getRowCount() > 0 && table->getColCount() > 0) {
        auto* grid = dynamic_cast<Geometries::LineString*>(table->getGeometry());
        const Point first = grid && grid->getPointsCount() > 0 ? grid->getPoint(0) : q;
        Geometries::Geometry* shape = nullptr;
        table->initGeometry(first, q, table->getRowCount(), table->getColCount(), shape);
        // If no shape came back, the table is submitted with the geometry it already has.
        if (shape)
            table->setGeometry(shape, true);
    }
    submitDrawObject(area);
}

} // namespace GraphicsKit
} // namespace Vel
