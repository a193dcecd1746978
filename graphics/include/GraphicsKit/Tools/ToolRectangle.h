#pragma once

// The rectangle and ellipse tools: the box spanned by a press and its release.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

// Shared by the box kinds: press a corner, release the other.
class ToolRectangle : public ToolObject {
public:
    ToolRectangle() : ToolRectangle(DrawToolType_Rectangle) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;

protected:
    explicit ToolRectangle(int type) : ToolObject(type) {}
};

class ToolEllipse : public ToolRectangle {
public:
    ToolEllipse() : ToolRectangle(DrawToolType_Ellipse) {}
};

} // namespace GraphicsKit
} // namespace Vel
