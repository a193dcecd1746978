#include <StoreCore/DatabasePath.h>

#include <cctype>
#include <initializer_list>

namespace Vel {
namespace StoreCore {

namespace {

bool endsWithIgnoringCase(const std::string& text, size_t end, const char* ending)
{
    const std::string tail(ending);
    if (end < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[end - tail.size() + i]);
        if (std::tolower(c) != tail[i])
            return false;
    }
    // A bare extension is no file name.
    const size_t start = end - tail.size();
    return start > 0 && text[start - 1] != '/' && text[start - 1] != '\\';
}

// The whole path, or the part before a ';' that starts the layer name (a
// layer name may hold ';' too, but no folder separator), ends in one of the
// extensions.
bool fileEndsIn(const std::string& path, std::initializer_list<const char*> extensions)
{
    const size_t lastSeparator = path.find_last_of("/\\");
    for (size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && (path[end] != ';' || (lastSeparator != std::string::npos && end < lastSeparator)))
            continue;
        for (const char* extension : extensions) {
            if (endsWithIgnoringCase(path, end, extension))
                return true;
        }
    }
    return false;
}

} // namespace

bool DatabasePath::isDatabase(const std::string& path)
{
    return fileEndsIn(path, {".sqlite", ".gpkg"});
}

bool DatabasePath::isSqlite(const std::string& path)
{
    // The SQLite provider writes GeoPackages and opens both.
    return fileEndsIn(path, {".sqlite", ".gpkg"});
}

} // namespace StoreCore
} // namespace Vel
