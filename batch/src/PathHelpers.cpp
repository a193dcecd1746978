#include <TaskRunner/PathHelpers.h>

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

} // namespace

std::string rootOfPath(const std::string& path)
{
    if (!path.empty() && isSeparator(path[0]))
        return path.substr(0, 1);
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        return path.substr(0, 3);
    return std::string();
}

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

std::string fileNameOfPath(const std::string& path)
{
    size_t last = lastSeparator(path);
    if (last == std::string::npos || isSeparator(path.back()) || path.back() == ':')
        return std::string();
    return path.substr(last + 1);
}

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

} // namespace TaskRunner
} // namespace Vel
