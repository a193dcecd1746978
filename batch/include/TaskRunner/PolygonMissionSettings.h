#pragma once

// Settings of the default handler's polygon and point bodies (72, 85, 86,
// 93, 97, 99) checked before any store opens or is held.

#include <TaskRunner/MissionReaders.h>

namespace Vel {
namespace TaskRunner {

// False, with the reason in LastError, when a body that needs Parameter
// lacks it or a value lies outside what its operator takes (a negative
// length, ratio or tolerance, a join style other than 1-3, a mode that is
// no byte); true for every other id.
bool checkPolygonBodySettings(int id, const MissionElement* paraIn);

} // namespace TaskRunner
} // namespace Vel
