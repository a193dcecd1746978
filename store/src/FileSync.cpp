#include <StoreCore/FileSync.h>

#include <StoreCore/LastError.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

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

// The one spelling of a path that the files synced at commit are kept under.
std::string resolved(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal().string() : full.string();
}

struct SyncedAtCommit {
    std::mutex mutex;
    std::set<std::string> paths;
};

SyncedAtCommit& syncedAtCommit()
{
    static SyncedAtCommit files;
    return files;
}

} // namespace

void FileSync::syncAtCommit(const std::string& path)
{
    const std::string key = resolved(path);
    SyncedAtCommit& files = syncedAtCommit();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.paths.insert(key);
}

void FileSync::endSyncAtCommit(const std::string& path)
{
    const std::string key = resolved(path);
    SyncedAtCommit& files = syncedAtCommit();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.paths.erase(key);
}

bool FileSync::isSyncedAtCommit(const std::string& path)
{
    SyncedAtCommit& files = syncedAtCommit();
    {
        const std::lock_guard<std::mutex> hold(files.mutex);
        if (files.paths.empty())
            return false;
    }
    const std::string key = resolved(path);
    const std::lock_guard<std::mutex> hold(files.mutex);
    return files.paths.count(key) != 0;
}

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
