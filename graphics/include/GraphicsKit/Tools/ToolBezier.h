#pragma once

// The Bezier tools: a press places an anchor, the release its control point;
// the point mirrored through the anchor is the incoming control point.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolBezier : public ToolObject {
public:
    ToolBezier() : ToolBezier(DrawToolType_Bezier) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override;

protected:
    explicit ToolBezier(int type) : ToolObject(type) {}
};

class ToolBezierClosed : public ToolBezier {
public:
    ToolBezierClosed() : ToolBezier(DrawToolType_BezierClosed) {}
};

} // namespace GraphicsKit
} // namespace Vel
