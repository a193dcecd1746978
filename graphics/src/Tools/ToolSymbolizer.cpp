/*
 * Places copies of a template object, at their old size on a click or scaled to a box on a drag.
 * The press clones the template into a new object, moves draw a rubber band, and the release
 * scales, positions and submits the object. The tool owns the template, which is replaced by a
 * clone of the object just placed. Press and release positions start in client coordinates and are
 * turned into map coordinates during the release.
 */
#include <GraphicsKit/Tools/ToolSymbolizer.h>

#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Objects/DrawObject.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vel {
namespace GraphicsKit {

namespace {
// Marks a position that was not set yet; onMouseUp tests for it so that a release without a press
// is not taken for a drag.
constexpr double symbolizerNone = std::numeric_limits<double>::lowest();
} // namespace

ToolSymbolizer::ToolSymbolizer()
    : ToolObject(DrawToolType_Symbolizer), m_pressX(symbolizerNone), m_pressY(symbolizerNone),
      m_releaseX(symbolizerNone), m_releaseY(symbolizerNone)
{
}

ToolSymbolizer::~ToolSymbolizer() { delete m_drawObjectLast; }

// Keeps a clone, so the caller's object stays its own; null clears the template. Never pass the
// stored template itself, because it is deleted before the clone is made.
void ToolSymbolizer::setDrawObjectLast(DrawObject* object)
{
    delete m_drawObjectLast;
    m_drawObjectLast = object ? object->clone() : nullptr;
    if (m_drawObjectLast)
        m_drawObjectLast->setTool(nullptr);
}

void ToolSymbolizer::onMouseDown(DrawArea* area, const MouseEventArgs& e)
{
    // Set for any button, and onMouseUp clears it before its own button test, so the rubber band
    // ends with the release.
    m_dragging = true;
    m_pressX = e.x;
    m_pressY = e.y;
    recordMouse(e);
    if (e.button != MouseButtons_Left || !isNewObject() || !area)
        return;
    // Without a template, the first object of the active layer serves as one; an empty layer means
    // nothing is started.
    if (!m_drawObjectLast) {
        GraphicsList* list = area->getGraphicsList();
        DrawLayer* layer = list ? list->getActiveLayer() : nullptr;
        if (!layer || layer->getCount() == 0)
            return;
        setDrawObjectLast(layer->getObject(0));
    }
    if (DrawObject* copy = m_drawObjectLast ? m_drawObjectLast->clone() : nullptr)
        initDrawObject(area, copy);
}

void ToolSymbolizer::onMouseMove(DrawArea* area, const MouseEventArgs& e)
{
    if (!m_dragging || !area || !area->getContextFront() || !area->getContextBack())
        return;
    // The smaller coordinates give the corner, so a drag works in any direction: from (50, 40) to
    // (20, 70) gives x0 = 20, y0 = 40, w = 30, h = 30.
    const double x0 = std::min(m_pressX, e.x), y0 = std::min(m_pressY, e.y);
    const double w = std::fabs(e.x - m_pressX), h = std::fabs(e.y - m_pressY);
    if (w == 0 || h == 0)
        return;
    Context_Vel* front = area->getContextFront();
    DoDrawObject::swapContextBuffer(area->getContextBack(), front);
    cairo_new_path(front->cairo);
    cairo_rectangle(front->cairo, x0, y0, w, h);
    DoDrawObject::strokeSimple(front, Color(255, 0, 0, 0), 1.0, 0, nullptr, 0, 0.0, false);
}

void ToolSymbolizer::onMouseUp(DrawArea* area, const MouseEventArgs& e)
{
    m_dragging = false;
    if (e.button != MouseButtons_Left)
        return;
    m_releaseX = e.x;
    m_releaseY = e.y;
    GraphicsList* list = area ? area->getGraphicsList() : nullptr;
    DrawObject* object = getDrawObject();
    if (!list || !list->getActiveLayer() || isNewObject() || !object)
        return;
    const Extent extent = object->getExtent();
    const double fx = (extent.getMinX() + extent.getMaxX()) / 2, fy = (extent.getMinY() + extent.getMaxY()) / 2;
    const double width = extent.getMaxX() - extent.getMinX(), height = extent.getMaxY() - extent.getMinY();
    const TransformClientImpl* client = getTransformClientImpl();
    // Measured before the conversion below, so the threshold is in client units whatever the map
    // scale.
    const bool drag = m_pressX != symbolizerNone
                      && Geometry_Algorithm::cacPtDist(m_pressX, m_pressY, m_releaseX, m_releaseY, true) > m_dragThreshold;
    double tx = m_releaseX, ty = m_releaseY;
    // A template without width or height has no box scale: its drag is
    // placed as a click.
    if (drag && width > 0 && height > 0) {
        if (client) {
            client->transClientToMap(m_pressX, m_pressY, m_pressX, m_pressY);
            client->transClientToMap(m_releaseX, m_releaseY, m_releaseX, m_releaseY);
        }
        const double bw = std::fabs(m_releaseX - m_pressX), bh = std::fabs(m_releaseY - m_pressY);
        // A 20 by 10 template dragged to a 60 by 20 box gives kx = 3, ky = 2 and k = 3. With a
        // rectangle transform it becomes 60 by 20, otherwise 60 by 30, keeping its proportions.
        const double ky = bh / height, kx = bw / width, k = std::max(kx, ky);
        // Scaling works about the origin, so the centre is moved there first and put back
        // afterwards. The final move relies on the centre being at (fx, fy) again.
        object->move(-fx, -fy, false);
        if (object->getIsRectangleTransform())
            object->scale(kx, ky, false);
        else
            object->scale(k, k, false);
        object->move(fx, fy, false);
        object->setScale(object->getScale() * k, UintType_Uknown, false);
        tx = (m_pressX + m_releaseX) / 2;
        ty = (m_pressY + m_releaseY) / 2;
    } else if (client) {
        client->transClientToMap(m_releaseX, m_releaseY, tx, ty);
        m_releaseX = tx;
        m_releaseY = ty;
    }
    object->move(tx - fx, ty - fy, false);
    submitDrawObject(area);
    // The object is read after it was submitted, so submitDrawObject must leave it alive. Its new
    // size carries over to the next click.
    setDrawObjectLast(object);
}

} // namespace GraphicsKit
} // namespace Vel
