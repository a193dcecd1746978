#pragma once

// Makes empty commands, owned by the caller until handed to a history.

#include <GraphicsKit/Undo/Commond.h>

namespace Vel {
namespace GraphicsKit {

class CommondFactory {
public:
    static CommondAdd* createCommondAdd();
    static CommondDelete* createCommondDelete();
    static CommondChangeState* createCommondChangeState();
    static CommondGroup* createCommondGroup();
    // Null is ignored.
    static void destroyCommond(Commond* command);
};

} // namespace GraphicsKit
} // namespace Vel
