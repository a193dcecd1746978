#pragma once

// The interactive canvas of the user drawing: it owns the graphics list,
// one tool of every kind, the capture tool and a map viewer, and renders
// through the back and front contexts that the host lends it. Events arrive
// in client pixels and go to the current tool (the pointer when the current
// type has none); snapping runs on every mouse move.

#include <GraphicsKit/Area/MouseEventArgs.h>
#include <GraphicsKit/Enums/DrawEnums.h>

#include <map>

namespace Vel {
namespace GraphicsKit {

class CaptureTool;
class GraphicsList;
class MapViewer;
class Tool;
class TransformClientImpl;
struct Context_Vel;

class DrawArea {
public:
    static DrawArea* create(TransformClientImpl* client);
    static void destroy(DrawArea* area) { delete area; }
    ~DrawArea();
    // The area owns its list, tools, capture tool and viewer.
    DrawArea(const DrawArea&) = delete;
    DrawArea& operator=(const DrawArea&) = delete;

    void clear();
    void cacMapViewer(double minX, double minY, double maxX, double maxY);

    MapViewer* getMapViewer() const { return m_mapViewer; }
    TransformClientImpl* getTransformClientImpl() const { return m_transformClientImpl; }
    GraphicsList* getGraphicsList() const { return m_graphicsList; }
    CaptureTool* getCaptureTool() const { return m_captureTool; }
    Context_Vel* getContextBack() const { return m_contextBack; }
    Context_Vel* getContextFront() const { return m_contextFront; }
    DrawToolType getDrawToolType() const { return m_drawToolType; }
    bool isRedraw() const { return m_redraw; }
    bool isEraseBkgnd() const { return m_eraseBkgnd; }
    void setDrawToolType(DrawToolType type);
    void setRedraw(bool redraw) { m_redraw = redraw; }
    void setEraseBkgnd(bool erase) { m_eraseBkgnd = erase; }

    void setTransformClientImpl(TransformClientImpl* client);
    void setGraphicsList(GraphicsList* list, bool take);
    void setCaptureTool(CaptureTool* tool, bool take);
    bool getCaptured() const;
    void addTool(Tool* tool);
    Tool* getTool(DrawToolType type) const;
    std::size_t getToolCount() const { return m_tools.size(); }
    void setContextBack(Context_Vel* context);
    void setContextFront(Context_Vel* context);

    void eraseBkgnd();
    bool drawArea_Paint();
    void drawArea_MouseDown(const MouseEventArgs& e);
    void drawArea_MouseMove(const MouseEventArgs& e);
    void drawArea_MouseUp(const MouseEventArgs& e);
    void drawArea_MouseDownDbl(const MouseEventArgs& e);
    void drawArea_onKeyDown(const KeyEventArgs& e);
    void drawArea_onKeyUp(const KeyEventArgs& e);

    static void setUsePropertyPool(bool use);
    static bool getUsePropertyPool();

private:
    explicit DrawArea(TransformClientImpl* client);
    void initialize();
    Tool* currentTool() const;
    void prepareContext(Context_Vel* context);
    void discardHalfBuilt();

    GraphicsList* m_graphicsList = nullptr;
    TransformClientImpl* m_transformClientImpl;
    std::map<DrawToolType, Tool*> m_tools;
    DrawToolType m_drawToolType = DrawToolType_Pointer;
    Context_Vel* m_contextFront = nullptr;
    Context_Vel* m_contextBack = nullptr;
    bool m_redraw = false;
    bool m_eraseBkgnd = true;
    CaptureTool* m_captureTool = nullptr;
    MapViewer* m_mapViewer = nullptr;
};

} // namespace GraphicsKit
} // namespace Vel
