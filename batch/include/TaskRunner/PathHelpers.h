#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// Taking paths apart. Mission files may come from Windows, so both "\" and
// "/" separate the parts of a path; the results are cut from the path as it
// stands, separators unchanged.

// "\" or "/" when the path begins with that separator; the first three
// characters when the second is a colon and the third a separator (C:\);
// otherwise the empty text.
std::string rootOfPath(const std::string& path);

// The path without its last part: empty for an empty path, a path that is
// its own root and a path without separator; a path ending in a separator
// loses only that separator; any other path is cut before its last separator
// (C:\a\b.shp gives C:\a, C:\b.shp gives C:, /data/b.shp gives /data).
std::string folderOfPath(const std::string& path);

// The text after the last separator; empty when the path holds no separator
// or ends in a separator or a colon.
std::string fileNameOfPath(const std::string& path);

// From the last full stop to the end, full stop included, when the path holds
// a separator and that full stop comes after the last one; otherwise empty.
std::string extensionOfPath(const std::string& path);

// The file name without its extension (D:\data\roads.shp.xml gives
// roads.shp); empty when the file name is empty.
std::string fileTitleOfPath(const std::string& path);

// The path as this platform's file system takes it: every "\" becomes "/".
std::string toNativePath(const std::string& path);

} // namespace TaskRunner
} // namespace Vel
