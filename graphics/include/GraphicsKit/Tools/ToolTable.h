#pragma once

// The table tool: one drag spans a ruled grid of 30 rows and 30 columns.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolTable : public ToolObject {
public:
    ToolTable() : ToolObject(DrawToolType_Table) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
};

} // namespace GraphicsKit
} // namespace Vel
