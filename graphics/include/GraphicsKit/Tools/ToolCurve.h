#pragma once

// The smooth curve tools: one vertex a click, finished by a double click.

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolCurve : public ToolObject {
public:
    ToolCurve() : ToolCurve(DrawToolType_Curve) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;

protected:
    explicit ToolCurve(int type) : ToolObject(type) {}
};

class ToolCurveClosed : public ToolCurve {
public:
    ToolCurveClosed() : ToolCurve(DrawToolType_CurveClosed) {}
};

} // namespace GraphicsKit
} // namespace Vel
