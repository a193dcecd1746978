#pragma once

// The style classes' door to the process-wide pools: the switch, and the
// interning of a sub-property in its pool.

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Styles/PropertyPool.h>

namespace Vel {
namespace GraphicsKit {

inline PropertyPoolManage& stylePools() { return *Context_Vel_Underground::getPropertyPoolManager(); }

inline bool stylePoolIsOn() { return stylePools().getUsePool(); }

// Interning applies only with the caller's pool flag while the switch is on.
inline bool stylePoolApplies(bool usePool) { return usePool && stylePoolIsOn(); }

} // namespace GraphicsKit
} // namespace Vel
