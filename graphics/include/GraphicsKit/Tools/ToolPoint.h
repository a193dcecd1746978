#pragma once

// The point tool: a point in the cache layer follows the cursor and every
// click drops a copy into the active layer; a double click leaves the tool.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolPoint : public ToolCacheObject {
public:
    ToolPoint() : ToolCacheObject(DrawToolType_Point) {}
    explicit ToolPoint(int type) : ToolCacheObject(type) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseMove(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override;
};

} // namespace GraphicsKit
} // namespace Vel
