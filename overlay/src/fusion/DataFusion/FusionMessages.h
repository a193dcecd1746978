#pragma once

#include <string>

namespace Vel {
namespace OverlayOps {

// The messages of the current DataFusion call on this thread, as
// DataFusion::getMessages hands them out; every call starts them afresh.
inline std::string& fusionMessages()
{
    thread_local std::string messages;
    return messages;
}

} // namespace OverlayOps
} // namespace Vel
