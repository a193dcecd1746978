#pragma once

// The base classes of the interactive tools. A tool turns the mouse and key
// events of a drawing area into drawing objects and edits of its graphics
// list. Later libraries derive their editing tools from Tool, ToolObject and
// ToolCacheObject: their fields and the order of their virtual operations
// are part of the library's interface.

#include <GraphicsKit/Area/MouseEventArgs.h>
#include <GraphicsKit/Color.h>
#include <GraphicsKit/Enums/DrawEnums.h>

#include <Geometries/Point.h>

namespace Vel {
namespace GraphicsKit {

class DrawArea;
class DrawObject;
class DrawObjectContainer;
class TransformClientImpl;

class Tool {
public:
    using DrawToolType = GraphicsKit::DrawToolType;
    // The constraint mode of the polyline and polygon tools.
    enum DrawFixAngleType : int {
        DrawFixAngleType_Horizontal = 0,
        DrawFixAngleType_Vertical = 1,
        DrawFixAngleType_Angle = 2,
    };

    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    virtual DrawToolType getType() const { return m_type; }
    virtual void onMouseDown(DrawArea* area, const MouseEventArgs& e);
    virtual void onMouseMove(DrawArea* area, const MouseEventArgs& e);
    virtual void onMouseUp(DrawArea* area, const MouseEventArgs& e);
    virtual void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e);
    virtual void onKeyDown(DrawArea* area, const KeyEventArgs& e);
    virtual void onKeyUp(DrawArea* area, const KeyEventArgs& e);
    virtual void reset(bool keep) { (void)keep; }
    virtual const MouseEventArgs& getMouseEventArgs() const { return *m_mouseEventArgs; }
    virtual const KeyEventArgs& getKeyEventArgs() const { return *m_keyEventArgs; }
    virtual ~Tool();

    void setTransformClientImpl(TransformClientImpl* client) { m_transformClientImpl = client; }
    TransformClientImpl* getTransformClientImpl() const { return m_transformClientImpl; }

protected:
    Tool();
    explicit Tool(int type);
    void recordMouse(const MouseEventArgs& e) { *m_mouseEventArgs = e; }
    void recordKey(const KeyEventArgs& e) { *m_keyEventArgs = e; }

private:
    DrawToolType m_type;
    MouseEventArgs* m_mouseEventArgs;
    KeyEventArgs* m_keyEventArgs;
    TransformClientImpl* m_transformClientImpl = nullptr;

    friend class ToolFactory;
};

// Builds one drawing object at a time at the top of the active layer and
// submits it there with one undo record.
class ToolObject : public Tool {
public:
    using Point = Geometries::Point;

    void onMouseMove(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override;
    void reset(bool keep) override;
    virtual void initDrawObject(DrawArea* area, DrawObject* object);
    virtual void submitDrawObject(DrawArea* area);

    DrawObject* getDrawObject() const { return m_drawObject; }
    bool isNewObject() const { return m_isNewObject; }
    void setisNewObject(bool isNew) { m_isNewObject = isNew; }
    double getLastPointX() const { return m_lastPointX; }
    double getLastPointY() const { return m_lastPointY; }
    void setLastPointX(double x) { m_lastPointX = x; }
    void setLastPointY(double y) { m_lastPointY = y; }

    // An object under construction that a tool change left behind was never
    // recorded: it leaves its layer and is destroyed, and the tool is idle.
    void discardDrawObject();

protected:
    explicit ToolObject(int type);
    Point getTransMousePoint(DrawArea* area, const MouseEventArgs& e) const;
    // The length of one client pixel in map units.
    double onePixel() const;
    void setDrawObject(DrawObject* object) { m_drawObject = object; }
    // The two-context draw of the object under construction.
    void drawRubberBand(DrawArea* area);
    // Snapping with the object under construction, its marker drawn over.
    void snapWithObject(DrawArea* area, const MouseEventArgs& e);
    void setLastPoint(const Point& p)
    {
        m_lastPointX = p.getX();
        m_lastPointY = p.getY();
    }
    bool atLastPoint(const Point& p) const { return p.getX() == m_lastPointX && p.getY() == m_lastPointY; }
    // The press of the click-by-click tools: the first left press makes the
    // line or ring kind, later ones add a vertex; every press that adds or
    // starts keeps p as the last point.
    void pressClickedVertex(DrawArea* area, const MouseEventArgs& e, const Point& p,
                            DrawObject* (*makeLine)(const Point&), DrawObject* (*makeRing)(const Point&));

private:
    DrawObject* m_drawObject = nullptr;
    bool m_isNewObject = true;
    double m_lastPointX;
    double m_lastPointY;

    friend class ToolFactory;
};

// Builds its objects in the cache layer and copies them into the active
// layer when asked; keeps a list of objects under construction and one
// auxiliary append object.
class ToolCacheObject : public ToolObject {
public:
    void reset(bool keep) override;
    virtual void initDrawObjectCache(DrawArea* area, DrawObject* object);
    virtual void submitDrawObjectCache(DrawArea* area, bool copy, bool remove);
    virtual void initDrawObjectContainerCache(DrawArea* area);
    virtual void submitDrawObjectContainerCache(DrawArea* area, bool copy, bool remove);
    ~ToolCacheObject() override;

    void setDrawObjectAppend(DrawObject* object, bool take);
    DrawObject* getDrawObjectAppend() const { return m_drawObjectAppend; }
    DrawObjectContainer* getDrawObjectContainer() const { return m_drawObjectContainer; }
    bool getCanUndo() const { return m_canUndo; }
    void setCanUndo(bool canUndo) { m_canUndo = canUndo; }

protected:
    explicit ToolCacheObject(int type);
    void setLineProperty(DrawObject* object, const Color& color, double width, bool dashed);
    void setFillProperty(DrawObject* object, const Color& color);
    void setAppendLineProperty(const Color& color, double width, bool dashed)
    {
        setLineProperty(m_drawObjectAppend, color, width, dashed);
    }
    void setAppendFillProperty(const Color& color) { setFillProperty(m_drawObjectAppend, color); }

private:
    void postProcessSubmit(DrawArea* area);
    // Tool, transform, time id, identity matrix, the list's style when it
    // has none, top of the cache layer.
    void placeInCache(DrawArea* area, DrawObject* object);

    bool m_canUndo = false;
    DrawObject* m_drawObjectAppend = nullptr;
    DrawObjectContainer* m_drawObjectContainer;
};

class ToolFactory {
public:
    static Tool* createTool();
    static Tool* createTool(int type);
    static ToolObject* createToolObject(int type);
    static void destroyTool(Tool* tool);
};

} // namespace GraphicsKit
} // namespace Vel
