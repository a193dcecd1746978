#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// The folder of the batch library file, ending with "/" so that a file name
// can be appended directly (for example /opt/vel/lib/). Found through the
// dynamic loader when the library is loaded and never changed afterwards;
// the empty text when the loader cannot tell it.
const char* moduleFolder();

// The folder of the running program's executable, without a trailing "/";
// the empty text when the system cannot tell it or the executable lies
// directly in the root folder.
std::string getProgramFolder();

} // namespace TaskRunner
} // namespace Vel
