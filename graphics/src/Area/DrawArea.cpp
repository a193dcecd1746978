/*
 * Runs a drawing surface: it holds a graphics list, a map of tools keyed by type, a capture tool,
 * a map viewer and pointers to a back and a front context. Mouse and key events go to the current
 * tool, while painting renders the list into the back context and then passes it on to the front
 * one, if a redraw is pending. One transform pointer is shared by the area, its tools and the
 * list, so a change has to reach all of them. Objects under construction sit in the list's layers
 * and are discarded before the list is emptied or replaced.
 */
#include <GraphicsKit/Area/DrawArea.h>

#include <GraphicsKit/Area/CaptureTool.h>
#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/Tools/ToolArc.h>
#include <GraphicsKit/Tools/ToolBalloon.h>
#include <GraphicsKit/Tools/ToolBezier.h>
#include <GraphicsKit/Tools/ToolCircle.h>
#include <GraphicsKit/Tools/ToolCurve.h>
#include <GraphicsKit/Tools/ToolLabel.h>
#include <GraphicsKit/Tools/ToolLine.h>
#include <GraphicsKit/Tools/ToolLineFluent.h>
#include <GraphicsKit/Tools/ToolLinkLine.h>
#include <GraphicsKit/Tools/ToolPoint.h>
#include <GraphicsKit/Tools/ToolPointer/ToolPointer.h>
#include <GraphicsKit/Tools/ToolRectangle.h>
#include <GraphicsKit/Tools/ToolSymbolizer.h>
#include <GraphicsKit/Tools/ToolTable.h>
#include <GraphicsKit/View/MapTransform.h>
#include <GraphicsKit/View/MapViewer.h>

#include <cairo.h>

namespace Vel {
namespace GraphicsKit {

DrawArea* DrawArea::create(TransformClientImpl* client) { return new DrawArea(client); }

DrawArea::DrawArea(TransformClientImpl* client) : m_transformClientImpl(client) { initialize(); }

// The contexts and the transform client are not deleted here, so whoever supplied them keeps that
// duty.
DrawArea::~DrawArea()
{
    // Tools go first: their half-built objects live in the list's layers.
    for (auto& entry : m_tools)
        delete entry.second;
    m_tools.clear();
    GraphicsList::destroy(m_graphicsList);
    CaptureTool::destroy(m_captureTool);
    MapViewer::destroy(m_mapViewer);
}

// Relies on m_transformClientImpl being set already, which the constructor's initializer list
// ensures, because each tool receives it in the loop.
void DrawArea::initialize()
{
    m_graphicsList = GraphicsList::create();
    m_drawToolType = DrawToolType_Pointer;
    Tool* tools[] = {new ToolPointer(),      new ToolRectangle(),   new ToolCircle(),       new ToolArc(),
                     new ToolPie(),          new ToolArch(),        new ToolEllipse(),      new ToolLine(),
                     new ToolPolygon(),      new ToolBezier(),      new ToolBezierClosed(), new ToolCurve(),
                     new ToolCurveClosed(),  new ToolLabel(),       new ToolLabelPoint(),   new ToolLineFluent(),
                     new ToolLinkLine(),     new ToolBalloon(),     new ToolTable(),        new ToolSymbolizer(),
                     new ToolPoint()};
    for (Tool* tool : tools) {
        tool->setTransformClientImpl(m_transformClientImpl);
        // The tool's own type is the key, so two tools reporting the same type would compete for
        // one slot and only the later one would be found.
        m_tools[tool->getType()] = tool;
    }
    m_captureTool = CaptureTool::create();
    m_mapViewer = MapViewer::create();
}

// Returns the area to an empty state with the pointer tool active, keeping the list, tools and
// viewer objects themselves for reuse. The contexts are only forgotten, not freed.
void DrawArea::clear()
{
    // The viewer's transform goes with the viewer's state: nothing may keep
    // pointing at it.
    TransformClientImpl* going = m_mapViewer ? m_mapViewer->getMapTransform() : nullptr;
    discardHalfBuilt();
    if (m_graphicsList)
        m_graphicsList->clear();
    // Only holders of the viewer's own transform are reset; a tool that was given a different
    // client keeps it. This has to happen before the viewer is cleared, while the pointer can
    // still be matched.
    if (going) {
        for (auto& entry : m_tools)
            if (entry.second->getTransformClientImpl() == going)
                entry.second->setTransformClientImpl(nullptr);
        if (m_graphicsList && m_transformClientImpl == going)
            m_graphicsList->setTransformClientImpl(nullptr);
    }
    if (m_mapViewer)
        m_mapViewer->clear();
    m_redraw = false;
    m_eraseBkgnd = true;
    m_transformClientImpl = nullptr;
    m_contextBack = nullptr;
    m_contextFront = nullptr;
    setDrawToolType(DrawToolType_Pointer);
}

// Fits the given extent to the size of the back context and makes the resulting transform the
// shared one, replacing the client passed at construction. Set the back context first: without one
// the viewer is given a size of 0 by 0.
void DrawArea::cacMapViewer(double minX, double minY, double maxX, double maxY)
{
    if (!m_mapViewer)
        return;
    m_mapViewer->setMapWidth(m_contextBack ? m_contextBack->width : 0.0);
    m_mapViewer->setMapHeight(m_contextBack ? m_contextBack->height : 0.0);
    m_mapViewer->setViewExtent(minX, minY, maxX, maxY);
    // Size and extent must both be in place before this call, since the transform is worked out
    // from them.
    m_mapViewer->cacMapTransform(m_mapViewer->ViewExtent(), false);
    setTransformClientImpl(m_mapViewer->getMapTransform());
}

// Choosing the type that is already active leaves an object under construction untouched. A type
// with no registered tool is accepted too; currentTool then falls back to the pointer.
void DrawArea::setDrawToolType(DrawToolType type)
{
    // A half-built object of the tool being left was never recorded: it
    // would stay in its layer unindexed yet be saved.
    if (type != m_drawToolType)
        if (auto* building = dynamic_cast<ToolObject*>(getTool(m_drawToolType)))
            building->discardDrawObject();
    m_drawToolType = type;
}

void DrawArea::setTransformClientImpl(TransformClientImpl* client)
{
    m_transformClientImpl = client;
    for (auto& entry : m_tools)
        entry.second->setTransformClientImpl(client);
    if (m_graphicsList)
        m_graphicsList->setTransformClientImpl(client);
}

void DrawArea::discardHalfBuilt()
{
    for (auto& entry : m_tools)
        if (auto* building = dynamic_cast<ToolObject*>(entry.second))
            building->discardDrawObject();
}

// With take the area becomes the owner of the list and will destroy it; otherwise it stores a
// clone and the caller keeps the original. Null leaves the area without a list, which the other
// methods check for.
void DrawArea::setGraphicsList(GraphicsList* list, bool take)
{
    // The tools' objects under construction live in the list that goes.
    discardHalfBuilt();
    GraphicsList::destroy(m_graphicsList);
    m_graphicsList = list ? (take ? list : list->clone()) : nullptr;
}

void DrawArea::setCaptureTool(CaptureTool* tool, bool take)
{
    // Handing back the tool already owned must do nothing, or the destroy below would free the
    // very object being kept.
    if (tool == m_captureTool && take)
        return;
    // The clone is made before the old tool is destroyed, so passing the current tool without take
    // still copies a live object.
    CaptureTool* next = tool ? (take ? tool : tool->clone()) : nullptr;
    CaptureTool::destroy(m_captureTool);
    m_captureTool = next;
}

bool DrawArea::getCaptured() const
{
    return m_captureTool && m_captureTool->getCaptureSwitch() && m_captureTool->getIsCaptured();
}

void DrawArea::addTool(Tool* tool)
{
    if (!tool)
        return;
    m_tools.emplace(tool->getType(), tool);
    tool->setTransformClientImpl(m_transformClientImpl);
}

Tool* DrawArea::getTool(DrawToolType type) const
{
    auto found = m_tools.find(type);
    return found == m_tools.end() ? nullptr : found->second;
}

// Paints the list's background colour and then makes sure the context has its companion background
// context. Used for both buffers, so they start out alike.
void DrawArea::prepareContext(Context_Vel* context)
{
    if (!context)
        return;
    if (m_graphicsList)
        DoDrawObject::drawBackground(context, m_graphicsList->getBackgroundColor());
    Context_Vel_Underground::getImageContextFromBackgroud(context);
}

// The pointer is stored without taking ownership, so the context must stay alive until it is
// replaced or clear is called. Null detaches it, and painting then skips the steps that need it.
void DrawArea::setContextBack(Context_Vel* context)
{
    m_contextBack = context;
    prepareContext(context);
}

void DrawArea::setContextFront(Context_Vel* context)
{
    m_contextFront = context;
    prepareContext(context);
}

void DrawArea::eraseBkgnd()
{
    if (m_graphicsList && m_eraseBkgnd && m_contextBack)
        DoDrawObject::drawBackground(m_contextBack, m_graphicsList->getBackgroundColor());
}

// Returns whether a pending redraw was handled, not whether something became visible: with no
// contexts set it still resets the flag and returns true.
bool DrawArea::drawArea_Paint()
{
    if (!m_redraw)
        return false;
    if (m_graphicsList && m_contextBack)
        m_graphicsList->draw(m_contextBack);
    // The tracker comes after the list so that it lies on top of the objects, and before the
    // buffers are exchanged so that it is part of the same frame.
    if (m_drawToolType == DrawToolType_Pointer)
        if (auto* pointer = dynamic_cast<ToolPointer*>(getTool(DrawToolType_Pointer)))
            pointer->drawTransTracker(this);
    if (m_contextBack && m_contextFront)
        DoDrawObject::swapContextBuffer(m_contextBack, m_contextFront);
    m_redraw = false;
    return true;
}

// Gives null only if neither the selected type nor the pointer is registered, hence the check in
// every event handler.
Tool* DrawArea::currentTool() const
{
    Tool* tool = getTool(m_drawToolType);
    return tool ? tool : getTool(DrawToolType_Pointer);
}

void DrawArea::drawArea_MouseDown(const MouseEventArgs& e)
{
    if (Tool* tool = currentTool())
        tool->onMouseDown(this, e);
}

void DrawArea::drawArea_MouseMove(const MouseEventArgs& e)
{
    // Capture is updated before the tool sees the move, so a tool that asks getCaptured works with
    // the result for this position rather than the previous one.
    if (m_captureTool && m_captureTool->getCaptureSwitch()) {
        m_captureTool->setCaptureAttri(this, Location(e.x, e.y), nullptr, -1, 0, 0);
        if (m_captureTool->getIsCaptured())
            m_captureTool->drawCapture(this, true);
        else
            m_captureTool->drawNone(this);
    }
    if (Tool* tool = currentTool())
        tool->onMouseMove(this, e);
}

void DrawArea::drawArea_MouseUp(const MouseEventArgs& e)
{
    if (Tool* tool = currentTool())
        tool->onMouseUp(this, e);
}

void DrawArea::drawArea_MouseDownDbl(const MouseEventArgs& e)
{
    if (Tool* tool = currentTool())
        tool->onMouseDownDbl(this, e);
}

void DrawArea::drawArea_onKeyDown(const KeyEventArgs& e)
{
    if (Tool* tool = currentTool())
        tool->onKeyDown(this, e);
}

void DrawArea::drawArea_onKeyUp(const KeyEventArgs& e)
{
    if (Tool* tool = currentTool())
        tool->onKeyUp(this, e);
}

// The switch belongs to the one pool manager of the whole process, so it affects every DrawArea
// and not just the one it is called through.
void DrawArea::setUsePropertyPool(bool use)
{
    if (PropertyPoolManage* pools = Context_Vel_Underground::getPropertyPoolManager())
        pools->setUsePool(use);
}

bool DrawArea::getUsePropertyPool()
{
    PropertyPoolManage* pools = Context_Vel_Underground::getPropertyPoolManager();
    return pools && pools->getUsePool();
}

} // namespace GraphicsKit
} // namespace Vel
