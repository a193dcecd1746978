#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// Moving system text (paths, log lines, the base folder of a mission)
// between UTF-8, as mission files and the host control give it, and the
// local code page, as the file system and the batch log take it.
//
// On this platform system text is UTF-8 through and through, so both are the
// identity: a path converted to a data code page such as GBK would no longer
// name its file. Attribute texts and field names of a store are data text and
// go through IO::StringConvert with the store's encoding instead.
std::string utf8ToLocal(const std::string& text);
std::string localToUtf8(const std::string& text);

} // namespace TaskRunner
} // namespace Vel
