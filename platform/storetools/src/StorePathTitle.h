#pragma once

#include <string>

namespace Vel {
namespace StoreTools {

// The file name after the last separator ("\" or "/"), without its
// extension: the layer name a store path gives when none is named.
inline std::string storeFileTitle(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folder part of a path (either separator, written as "/"); "." for a
// bare name, "/" for a file in the root.
inline std::string storeFolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return ".";
    std::string folder = path.substr(0, separator);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder.empty() ? "/" : folder;
}

} // namespace StoreTools
} // namespace Vel
