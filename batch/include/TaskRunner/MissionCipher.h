#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// Enciphered mission files (".mlib"): AES-256-GCM, so that a changed or
// truncated file is refused rather than read as a garbled mission. The key
// is never part of the program: it is read from the file that the
// environment variable VEL_MISSION_KEY_FILE names, holding either 32 raw
// bytes or 64 hexadecimal digits (white space around them ignored).
//
// File layout: "VELMLIB1", a 12-byte nonce, the enciphered text, the 16-byte
// authentication tag.
inline constexpr char kMissionKeyVariable[] = "VEL_MISSION_KEY_FILE";

// Enciphers the plain file into target (written beside it under a temporary
// name, then renamed). False, with a reason in *error when asked, when the
// key or a file cannot be had.
bool encipherMissionFile(const std::string& plainPath, const std::string& targetPath, std::string* error = nullptr);

// Deciphers source into target, created with mode 0600. True only when the
// whole text was authenticated; on false nothing is left at target.
bool decipherMissionFile(const std::string& sourcePath, const std::string& targetPath, std::string* error = nullptr);

} // namespace TaskRunner
} // namespace Vel
