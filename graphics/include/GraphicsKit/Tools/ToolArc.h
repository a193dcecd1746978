#pragma once

// The arc, pie and arch tools: three clicks, the centre, the start and the end
// (the end lies on the circle through the start, towards the third click).

#include <GraphicsKit/Tools/Tool.h>

namespace Vel {
namespace GraphicsKit {

class ToolArc : public ToolObject {
public:
    ToolArc() : ToolArc(DrawToolType_Arc) {}
    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    // A double click does nothing to a three-click object.
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override
    {
        (void)area;
        (void)e;
    }

protected:
    explicit ToolArc(int type) : ToolObject(type) {}
};

class ToolPie : public ToolArc {
public:
    ToolPie() : ToolArc(DrawToolType_Pie) {}
};

class ToolArch : public ToolArc {
public:
    ToolArch() : ToolArc(DrawToolType_Arch) {}
};

} // namespace GraphicsKit
} // namespace Vel
