#pragma once

#include <string>
#include <vector>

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

// Paths named in mission files. A drive letter ("Z:\out", "Z:/out") or a
// network share ("\\server\share\out") names nothing on this system; a
// file name may be given in another case than the file has on disk, as the
// file systems mission files come from ignore case.

// Whether the path starts with a root of Windows: a drive letter and a
// colon, alone or before a separator (Z:, Z:\a, Z:/a), or the two
// backslashes of a network share (\\server\share, \\?\C:\a). Read as a
// path here, a share would become the absolute path /server/share.
bool hasWindowsRoot(const std::string& path);

// The message that refuses a path with such a root.
std::string windowsRootMessage(const std::string& path);

// Whether the path (either separator) names an existing folder.
bool isFolder(const std::string& path);

// What lookUpStorePath found.
enum class StorePathLookup {
    AsWritten,      // the path exists as written
    IgnoringCase,   // one entry of the folder matches the name ignoring case
    Missing,        // nothing matches
    Ambiguous,      // several entries match ignoring case
    WindowsRoot     // the path has a drive letter or names a share: nothing is looked up
};

// Looks up an existing store (a file, or a folder) whose path may be written
// in another case than the entry on disk. A path that does not exist as
// written is compared, ignoring ASCII case, with the entries of its folder
// (the folder itself is taken as written): exactly one match gives its path
// in `found` (the folder part as written, joined with "/"); otherwise `found`
// is the path as written. `message` says what happened for every outcome
// but AsWritten (for IgnoringCase: which entry was taken; for Ambiguous:
// every matching name, sorted), ready for the batch log; empty otherwise.
StorePathLookup lookUpStorePath(const std::string& path, std::string& found, std::string& message);

// The same for the database part of a SQLite layer reference
// ("<database>;<layer>"): the layer name is kept as written. A text without
// ";" is looked up whole.
StorePathLookup lookUpDatabaseLayerPath(const std::string& reference, std::string& found, std::string& message);

} // namespace TaskRunner
} // namespace Vel
