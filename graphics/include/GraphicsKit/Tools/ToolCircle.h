#pragma once

// The circle tool: the centre pressed, the rim released.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolCircle : public ToolObject {
public:
    ToolCircle() : ToolObject(DrawToolType_Circle) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
};

} // namespace GraphicsKit
} // namespace Vel
