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

// The one spelling of a path that the kept paths and prefixes use.
std::string resolved(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal().string() : full.string();
}

// Paths kept under their resolved spelling.
class PathSet {
public:
    void add(const std::string& path)
    {
        const std::string key = resolved(path);
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_paths.insert(key);
    }
    void remove(const std::string& path)
    {
        const std::string key = resolved(path);
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_paths.erase(key);
    }
    // Whether test(resolved path, kept paths) holds; false at once, without
    // resolving the path, while none is kept.
    template <class Test>
    bool holds(const std::string& path, const Test& test)
    {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            if (m_paths.empty())
                return false;
        }
        const std::string key = resolved(path);
        const std::lock_guard<std::mutex> hold(m_mutex);
        return test(key, m_paths);
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_paths;
};

PathSet& syncedAtCommit()
{
    static PathSet files;
    return files;
}

// The prefixes of files flushed ahead, and the files (device, inode) whose
// early flush failed. Never destroyed: a flush thread may still end while
// the process exits.
struct FlushedAhead {
    PathSet prefixes;
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> failed;
    // The files a flush runs for: one at a time per file, as a second one
    // would only wait for the same pages and walk the file's cache again.
    std::set<std::pair<dev_t, ino_t>> flushing;
};

FlushedAhead& flushedAhead()
{
    static FlushedAhead* const files = new FlushedAhead;
    return *files;
}

} // namespace

void FileSync::syncAtCommit(const std::string& path)
{
    syncedAtCommit().add(path);
}

void FileSync::endSyncAtCommit(const std::string& path)
{
    syncedAtCommit().remove(path);
}

bool FileSync::isSyncedAtCommit(const std::string& path)
{
    return syncedAtCommit().holds(
        path, [](const std::string& key, const std::set<std::string>& paths) { return paths.count(key) != 0; });
}

void FileSync::flushAhead(const std::string& pathPrefix)
{
    flushedAhead().prefixes.add(pathPrefix);
}

void FileSync::endFlushAhead(const std::string& pathPrefix)
{
    flushedAhead().prefixes.remove(pathPrefix);
}

bool FileSync::isFlushedAhead(const std::string& path)
{
    return flushedAhead().prefixes.holds(path, [](const std::string& key, const std::set<std::string>& prefixes) {
        for (const std::string& prefix : prefixes) {
            if (key.compare(0, prefix.size(), prefix) == 0)
                return true;
        }
        return false;
    });
}

void FileSync::startFlush(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return;
    const std::pair<dev_t, ino_t> file{info.st_dev, info.st_ino};
    FlushedAhead& files = flushedAhead();
    {
        // A flush under way for the file takes what is written meanwhile
        // only in part; the file's own sync takes the rest.
        const std::lock_guard<std::mutex> hold(files.mutex);
        if (!files.flushing.insert(file).second)
            return;
    }
    auto done = [&files, file](bool failed) {
        const std::lock_guard<std::mutex> hold(files.mutex);
        files.flushing.erase(file);
        if (failed)
            files.failed.insert(file);
    };
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        done(false);
        return;
    }
    try {
        std::thread([copy, done]() {
            int result = 0;
            do {
                result = ::fdatasync(copy);
            } while (result != 0 && errno == EINTR);
            done(result != 0);
            ::close(copy);
        }).detach();
    } catch (const std::system_error&) {
        ::close(copy);
        done(false);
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
