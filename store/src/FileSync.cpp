#include <StoreCore/FileSync.h>

#include <StoreCore/LastError.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Vel {
namespace StoreCore {

namespace {

bool syncPath(const std::string& kind, const std::string& path, int flags)
{
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return LastError::fail(kind + " " + path, std::string("cannot be opened to be written to disk: ")
                                                      + std::strerror(errno));
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    const int cause = errno;
    ::close(descriptor);
    if (result != 0)
        return LastError::fail(kind + " " + path, std::string("cannot be written to disk: ") + std::strerror(cause));
    return true;
}

} // namespace

bool FileSync::syncFile(const std::string& path)
{
    return syncPath("file", path, O_RDONLY);
}

bool FileSync::syncFolder(const std::string& path)
{
    return syncPath("folder", path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
}

} // namespace StoreCore
} // namespace Vel
