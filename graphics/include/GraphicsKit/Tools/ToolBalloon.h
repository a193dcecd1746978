#pragma once

// The balloon (callout) tool: one drag spans the balloon.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolBalloon : public ToolObject {
public:
    ToolBalloon() : ToolObject(DrawToolType_Balloon) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
};

} // namespace GraphicsKit
} // namespace Vel
