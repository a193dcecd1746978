#include <OverlayOps/FileStem.h>

namespace Vel {
namespace OverlayOps {

std::string getFileStem(const std::string& path)
{
    if (path.empty() || path.back() == '\\' || path.back() == '/' || path.back() == ':')
        return std::string();
    const std::size_t separator = path.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string getFileStem(const char* path)
{
    return getFileStem(std::string(path != nullptr ? path : ""));
}

} // namespace OverlayOps
} // namespace Vel
