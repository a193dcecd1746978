#include <StoreCore/FileSync.h>

#include <StoreCore/LastError.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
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
    int cause = errno;
    if (result == 0 && FileSync::flushFailed(descriptor)) {
        result = -1;
        cause = EIO;
    }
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

// The prefixes of files flushed ahead, and the files (device, inode) whose
// early flush failed. Never destroyed: a flush thread may still end while
// the process exits.
struct FlushedAhead {
    std::mutex mutex;
    std::set<std::string> prefixes;
    std::set<std::pair<dev_t, ino_t>> failed;
};

FlushedAhead& flushedAhead()
{
    static FlushedAhead* const files = new FlushedAhead;
    return *files;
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

void FileSync::flushAhead(const std::string& pathPrefix)
{
    const std::string key = resolved(pathPrefix);
    FlushedAhead& files = flushedAhead();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.prefixes.insert(key);
}

void FileSync::endFlushAhead(const std::string& pathPrefix)
{
    const std::string key = resolved(pathPrefix);
    FlushedAhead& files = flushedAhead();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.prefixes.erase(key);
}

bool FileSync::isFlushedAhead(const std::string& path)
{
    FlushedAhead& files = flushedAhead();
    {
        const std::lock_guard<std::mutex> hold(files.mutex);
        if (files.prefixes.empty())
            return false;
    }
    const std::string key = resolved(path);
    const std::lock_guard<std::mutex> hold(files.mutex);
    for (const std::string& prefix : files.prefixes) {
        if (key.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

void FileSync::startFlush(int descriptor)
{
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return;
    try {
        std::thread([copy]() {
            int result = 0;
            do {
                result = ::fdatasync(copy);
            } while (result != 0 && errno == EINTR);
            struct stat info;
            if (result != 0 && ::fstat(copy, &info) == 0) {
                FlushedAhead& files = flushedAhead();
                const std::lock_guard<std::mutex> hold(files.mutex);
                files.failed.insert({info.st_dev, info.st_ino});
            }
            ::close(copy);
        }).detach();
    } catch (const std::system_error&) {
        ::close(copy);
    }
}

bool FileSync::flushFailed(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return false;
    FlushedAhead& files = flushedAhead();
    const std::lock_guard<std::mutex> hold(files.mutex);
    return files.failed.count({info.st_dev, info.st_ino}) != 0;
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
