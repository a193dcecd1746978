#pragma once

// The text tools: a text box spanned by corner clicks and finished by a
// double click, and a text point placed by one click.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolLabel : public ToolObject {
public:
    ToolLabel() : ToolObject(DrawToolType_Label) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
};

class ToolLabelPoint : public ToolObject {
public:
    ToolLabelPoint() : ToolObject(DrawToolType_LabelPoint) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseMove(DrawArea* area, const MouseEventArgs& e) override
    {
        (void)area;
        (void)e;
    }
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override
    {
        (void)area;
        (void)e;
    }
};

} // namespace GraphicsKit
} // namespace Vel
