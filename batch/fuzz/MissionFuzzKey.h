#pragma once

// The fixed mission key of the fuzz targets and their seed writer, written
// as a key file that VEL_MISSION_KEY_FILE names. A test key: it guards
// nothing.

#include "FuzzInput.h"

#include <TaskRunner/MissionCipher.h>

#include <cstdlib>
#include <string>

namespace Vel {
namespace Fuzz {

inline constexpr char kMissionTestKey[] = "00112233445566778899aabbccddeeff0123456789abcdef0011223344556677";

// Writes the key into the folder and points the key variable at it.
inline bool useMissionTestKey(const ScratchFolder& folder)
{
    const std::string path = folder.file("mission.key");
    return writeFile(path, std::string(kMissionTestKey)) &&
           setenv(TaskRunner::kMissionKeyVariable, path.c_str(), 1) == 0;
}

} // namespace Fuzz
} // namespace Vel
