/*
 * Takes paths apart as text and finds the file on disk that a mission's path means. The splitting
 * functions accept both separators and never touch the disk. lookUpStorePath builds on them: it
 * refuses Windows roots, tries the path as written and then looks for a name differing only in
 * case. lookUpDatabaseLayerPath does the same for a path followed by a layer part.
 */
#include <TaskRunner/PathHelpers.h>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

namespace Vel {
namespace TaskRunner {

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

bool pathExists(const std::string& nativePath)
{
    // Any failure of stat counts as not existing, a dangling link or a folder that may not be
    // searched included.
    struct stat info {};
    return ::stat(nativePath.c_str(), &info) == 0;
}

bool equalIgnoringCase(const std::string& first, const std::string& second)
{
    if (first.size() != second.size())
        return false;
    for (size_t i = 0; i < first.size(); ++i) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        if (std::tolower(static_cast<unsigned char>(first[i])) != std::tolower(static_cast<unsigned char>(second[i])))
            return false;
    }
    return true;
}

// The names of the folder's entries equal to name ignoring case, sorted.
std::vector<std::string> namesIgnoringCase(const std::string& nativeFolder, const std::string& name)
{
    std::vector<std::string> names;
    // An empty folder means the working folder. One that cannot be opened gives no names, just
    // like one without a match.
    DIR* folder = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    if (folder == nullptr)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && equalIgnoringCase(entryName, name))
            names.push_back(entryName);
    }
    ::closedir(folder);
    // readdir gives entries in no fixed order; sorting keeps the list in the ambiguity message the
    // same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

// "/a" gives "/", "C:\a" gives "C:\", and "C:a" or a relative path gives an empty text.
std::string rootOfPath(const std::string& path)
{
    if (!path.empty() && isSeparator(path[0]))
        return path.substr(0, 1);
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        return path.substr(0, 3);
    return std::string();
}

// The root itself has no folder. "/roads.shp" also gives an empty text, just like "roads.shp", so
// a caller that must tell them apart has to look at the path again.
std::string folderOfPath(const std::string& path)
{
    if (path.empty() || path == rootOfPath(path))
        return std::string();
    size_t last = lastSeparator(path);
    if (last == std::string::npos)
        return std::string();
    // A trailing separator ("C:\a\") goes; otherwise the last part goes with
    // its separator. Either way the text ends before that separator.
    return path.substr(0, last);
}

// A path without a separator gives an empty text, not itself: "roads.shp" has no file name here,
// while "/data/roads.shp" gives "roads.shp".
std::string fileNameOfPath(const std::string& path)
{
    size_t last = lastSeparator(path);
    if (last == std::string::npos || isSeparator(path.back()) || path.back() == ':')
        return std::string();
    return path.substr(last + 1);
}

// The dot is kept, and a dot in a folder's name does not count: "/a.b/c" has no extension, and
// "/a/b.tar.gz" has ".gz".
std::string extensionOfPath(const std::string& path)
{
    size_t last = lastSeparator(path);
    size_t dot = path.rfind('.');
    if (last == std::string::npos || dot == std::string::npos || dot < last)
        return std::string();
    return path.substr(dot);
}

std::string fileTitleOfPath(const std::string& path)
{
    std::string name = fileNameOfPath(path);
    if (name.empty())
        return name;
    std::string extension = extensionOfPath(path);
    // The extension starts after the last separator, so it is never longer than the name and the
    // subtraction cannot wrap. For "/a/roads.shp" it is 9 - 4 = 5 characters, "roads".
    return name.substr(0, name.size() - extension.size());
}

std::string toNativePath(const std::string& path)
{
    std::string native(path);
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(toNativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

bool isNetworkShare(const std::string& path)
{
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

} // namespace

bool hasWindowsRoot(const std::string& path)
{
    if (isNetworkShare(path))
        return true;
    // "C:", "C:\a" and "c:/a" have a root; "C:a" has none and is looked up like any other name.
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))
        && (path.size() == 2 || isSeparator(path[2]));
}

std::string windowsRootMessage(const std::string& path)
{
    const char* what = isNetworkShare(path) ? " 是网络共享路径，本系统不能按此路径访问共享"
                                            : " 以盘符开头，本系统没有盘符";
    return quoted(path) + what + "：请写 /data/out 这样的绝对路径，或相对于任务文件所在文件夹的路径。";
}

// Except for IgnoringCase, found stays the path as written. The message is empty when the path
// exists as written and when it is empty itself.
StorePathLookup lookUpStorePath(const std::string& path, std::string& found, std::string& message)
{
    found = path;
    message.clear();
    if (hasWindowsRoot(path)) {
        message = windowsRootMessage(path);
        return StorePathLookup::WindowsRoot;
    }
    const std::string native = toNativePath(path);
    if (native.empty())
        return StorePathLookup::Missing;
    if (pathExists(native))
        return StorePathLookup::AsWritten;
    // Only the last part is matched ignoring case. A folder written in the wrong case cannot be
    // opened, so the path ends up as Missing.
    const std::string folder = folderOfPath(native);
    const std::string name = fileNameOfPath(native).empty() ? native : fileNameOfPath(native);
    // A path that is its own name ("roads.shp") lies in the working folder;
    // "/roads.shp" lies in the root.
    const std::string searched = native.find('/') == std::string::npos ? std::string()
        : folder.empty()                                             ? std::string("/")
                                                                     : folder;
    // A path ending in a separator has no last part to compare, so it is not searched for.
    const std::vector<std::string> names = native.back() == '/' ? std::vector<std::string>()
                                                                : namesIgnoringCase(searched, name);
    if (names.empty()) {
        message = quoted(path) + " 不存在。";
        return StorePathLookup::Missing;
    }
    // On a system that tells case apart, "Roads.shp" and "roads.shp" can lie side by side;
    // choosing one would be a guess.
    if (names.size() > 1) {
        std::string list;
        for (const std::string& entry : names)
            list += (list.empty() ? "" : ", ") + quoted(entry);
        message = quoted(path) + " 不存在，其文件夹中有多个名称与它仅大小写不同：" + list + "，均未使用。";
        return StorePathLookup::Ambiguous;
    }
    // The result has forward slashes: "data\ROADS.shp" with an entry "roads.shp" becomes
    // "data/roads.shp". The root is joined separately so that it does not become "//".
    found = searched.empty() ? names.front() : (searched == "/" ? "/" : searched + "/") + names.front();
    message = quoted(path) + " 不存在，使用仅大小写不同的 " + quoted(found) + "。";
    return StorePathLookup::IgnoringCase;
}

StorePathLookup lookUpDatabaseLayerPath(const std::string& reference, std::string& found, std::string& message)
{
    const size_t semicolon = reference.rfind(';');
    if (semicolon == std::string::npos)
        return lookUpStorePath(reference, found, message);
    const StorePathLookup result = lookUpStorePath(reference.substr(0, semicolon), found, message);
    // The part from the last semicolon on is put back whatever the result, so found is a full
    // reference even when the path is missing.
    found += reference.substr(semicolon);
    return result;
}

} // namespace TaskRunner
} // namespace Vel
