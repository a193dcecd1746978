/*
 * Draws the transform handles of a selection and finds which handle a point hits, along with
 * set-up and tear-down of the pointer tool. drawTransTracker joins the extents of the selected
 * objects into one box, kept in map coordinates in the m_tracker members. getTrackerPoints turns
 * that box into eight handle positions for both drawing and hitTracker, so a hit is judged against
 * the box stored by the last draw. changeState picks the handle mode that the next draw shows.
 */
#include <GraphicsKit/Tools/ToolPointer/ToolPointer.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/GenerateID.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Objects/DrawObjectContainer.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vel {
namespace GraphicsKit {

ToolPointer::ToolPointer()
    : Tool(DrawToolType_Pointer), m_backups(DrawObjectContainer::create()), m_copies(DrawObjectContainer::create())
{
    GenerateID::setRandSeed();
}

ToolPointer::~ToolPointer()
{
    m_backups->clear(true);
    m_copies->clear(true);
    DrawObjectContainer::destroy(m_backups);
    DrawObjectContainer::destroy(m_copies);
}

// Turns client lengths into map lengths: handle size and offset are client values and are
// multiplied by this before they meet map coordinates.
double ToolPointer::transformScale() const { return Geometry_Algorithm::getTransformScale(getTransformClientImpl(), false); }

Location ToolPointer::toMap(double x, double y) const
{
    Location p(x, y);
    if (const TransformClientImpl* client = getTransformClientImpl())
        client->transClientToMap(x, y, p.x, p.y);
    return p;
}

// Indices 0 to 3 are corners, with 0 opposite 1, and 4 to 7 are edge middles; drawTransTracker
// relies on this order. For a box from (0, 0) to (100, 50) and d = 2, point 0 is (-2, 52), point 1
// is (102, -2) and point 5 is (102, 25).
void ToolPointer::getTrackerPoints(Location points[8]) const
{
    const double d = transformScale() * m_handleOffset;
    const double midX = (m_trackerMinX + m_trackerMaxX) / 2, midY = (m_trackerMinY + m_trackerMaxY) / 2;
    points[0] = Location(m_trackerMinX - d, m_trackerMaxY + d);
    points[1] = Location(m_trackerMaxX + d, m_trackerMinY - d);
    points[2] = Location(m_trackerMinX - d, m_trackerMinY - d);
    points[3] = Location(m_trackerMaxX + d, m_trackerMaxY + d);
    points[4] = Location(midX, m_trackerMinY - d);
    points[5] = Location(m_trackerMaxX + d, midY);
    points[6] = Location(midX, m_trackerMaxY + d);
    points[7] = Location(m_trackerMinX - d, midY);
}

int ToolPointer::hitTracker(const Location& p) const
{
    const double h = transformScale() * m_handleSize / 2;
    Location points[8];
    getTrackerPoints(points);
    // Corners come first, so they win where handles of a small box overlap. With a scale of 0.5
    // and a handle size of 8, h is 2 map units to either side.
    for (int i = 0; i < 8; ++i)
        if (std::fabs(points[i].x - p.x) <= h && std::fabs(points[i].y - p.y) <= h)
            return i;
    return -1;
}

void ToolPointer::drawTransTracker(DrawArea* area)
{
    if (!(m_pointerModes & 3) || m_handleMode == 0 || !area || !area->getGraphicsList() || !area->getContextBack())
        return;
    GraphicsKitVector<DrawObject*> selection;
    area->getGraphicsList()->getSelection(selection);
    if (selection.empty())
        return;
    Context_Vel* back = area->getContextBack();
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (DrawObject* object : selection) {
        object->setContext(back);
        const Extent e = object->getExtent();
        minX = std::min(minX, e.getMinX());
        minY = std::min(minY, e.getMinY());
        maxX = std::max(maxX, e.getMaxX());
        maxY = std::max(maxY, e.getMaxY());
    }
    // Stored before the finite test: if no extent was usable the box holds infinities, the
    // comparisons in hitTracker fail and it returns -1.
    m_trackerMinX = minX;
    m_trackerMaxY = maxY;
    m_trackerMaxX = maxX;
    m_trackerMinY = minY;
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
        return;
    Location points[8];
    getTrackerPoints(points);
    for (Location& p : points)
        Geometry_Algorithm::translateGeometry(&p, getTransformClientImpl(), true);
    cairo_t* cr = back->cairo;
    auto squares = [&](int from) {
        if (m_handleSize <= 0)
            return;
        for (int i = from; i < 8; ++i)
            cairo_rectangle(cr, points[i].x - m_handleSize / 2, points[i].y - m_handleSize / 2, m_handleSize,
                            m_handleSize);
    };
    cairo_save(cr);
    // The points are in client coordinates by now, so the context's own matrix must not be applied
    // to them as well.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    squares(0);
    // Drops the current point, so no line joins the last square to the circle at the box centre.
    cairo_new_sub_path(cr);
    DoDrawObject::makeCirclePath(back, Geometries::Point((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2),
                                 m_handleSize * 0.5);
    DoDrawObject::fillSimple(back, m_handleMode == 1 ? Color(255, 100, 100, 100) : Color(255, 0, 255, 0), false);
    if (m_handleMode == 2 && (m_transformModes & 3)) {
        cairo_new_path(cr);
        squares(4);
        DoDrawObject::fillSimple(back, Color(255, 0, 0, 255), false);
    }
    cairo_restore(cr);
}

void ToolPointer::drawRect(Context_Vel* back, Context_Vel* front, const Location& a, const Location& b)
{
    if (!back || !front)
        return;
    const double w = b.x - a.x, h = b.y - a.y;
    // Tested before the swap, so a drag without width or height leaves the front context
    // untouched.
    if (w == 0 || h == 0)
        return;
    DoDrawObject::swapContextBuffer(back, front);
    cairo_new_path(front->cairo);
    if (w > 0 && h > 0)
        cairo_rectangle(front->cairo, a.x, a.y, w, h);
    DoDrawObject::strokeSimple(front, Color(255, 0, 0, 0), 1.0, 0, nullptr, 0, 0.0, false);
}

void ToolPointer::changeState()
{
    // Mode 1 goes to 2 if either of the two low transform bits is set; any other mode, 0 included,
    // goes to 1 if scaling is allowed. Without the needed bit the mode stays as it is.
    if (m_handleMode == 1) {
        if (m_transformModes & 3)
            m_handleMode = 2;
    } else if (m_transformModes & TransformMode_Scale) {
        m_handleMode = 1;
    }
}

} // namespace GraphicsKit
} // namespace Vel
