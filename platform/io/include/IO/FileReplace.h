#pragma once

#include <string>

namespace IO {

// Writes `text` as the whole content of the file at `path` without ever
// leaving a damaged file: the text goes beside it under a temporary name, is
// flushed to disk and renamed over the file. A file that is replaced keeps
// its permission bits; a new one gets the usual ones (0666 less the umask).
// On failure the temporary file is removed, an existing file is untouched
// and `error`, when given, names the step and the system's reason.
bool replaceFileText(const std::string& path, const std::string& text, std::string* error = nullptr);

} // namespace IO
