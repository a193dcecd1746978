#pragma once

// The connector tool: the elbow line from a press to its release.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolLinkLine : public ToolObject {
public:
    ToolLinkLine() : ToolObject(DrawToolType_LinkLine) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
};

} // namespace GraphicsKit
} // namespace Vel
