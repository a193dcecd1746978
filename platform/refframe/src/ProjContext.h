#pragma once

#include "ProjApi.h"

#include <mutex>

namespace Vel {
namespace RefFrame {

// The one PROJ context of this library. A PROJ context must not be used by
// two threads at once, so every call that touches it (or an object made in
// it) holds projLock() for its duration.
PJ_CONTEXT* projContext();
std::mutex& projLock();

} // namespace RefFrame
} // namespace Vel
