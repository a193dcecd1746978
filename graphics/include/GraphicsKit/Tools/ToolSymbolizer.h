#pragma once

// Places copies of a template object: centred at a click, or scaled into a
// dragged box. The template starts as the top object of the active layer
// and becomes each placed copy, so consecutive drags compound.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolSymbolizer : public ToolObject {
public:
    ToolSymbolizer();
    ~ToolSymbolizer() override;
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseMove(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override
    {
        (void)area;
        (void)e;
    }

    DrawObject* getDrawObjectLast() const { return m_drawObjectLast; }
    void setDrawObjectLast(DrawObject* object);

private:
    double m_pressX;
    double m_pressY;
    double m_releaseX;
    double m_releaseY;
    double m_dragThreshold = 1.0;
    bool m_dragging = false;
    DrawObject* m_drawObjectLast = nullptr;
};

} // namespace GraphicsKit
} // namespace Vel
