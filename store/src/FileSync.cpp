#include <StoreCore/FileSync.h>

#include <StoreCore/LastError.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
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
// early flush failed. Never destroyed: the exit handler that joins the
// flush threads may run after other statics are gone.
struct FlushedAhead {
    PathSet prefixes;
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> failed;
    // The files a flush runs for: one at a time per file, as a second one
    // would only wait for the same pages and walk the file's cache again.
    std::set<std::pair<dev_t, ino_t>> flushing;
    // The flush threads not yet joined, and those of them that are done.
    // A thread is joined by the next start after it is done, or as the
    // process exits: none is left to end on its own while the process's
    // exit handlers run (a leak check's stop of every thread then meets a
    // thread half torn down and fails).
    std::list<std::thread> threads;
    std::vector<std::thread::id> done;
    // The threads a forked child got the list of from its parent: they do
    // not run in the child, which can neither join nor destroy them.
    std::list<std::thread> parents;
};

FlushedAhead& flushedAhead();

// Around a fork, the lock is held so that the child gets the lists whole;
// the child keeps its parent's threads aside and takes none of its flushes.
void lockForFork()
{
    flushedAhead().mutex.lock();
}

void unlockInParent()
{
    flushedAhead().mutex.unlock();
}

void unlockInChild()
{
    FlushedAhead& files = flushedAhead();
    files.parents.splice(files.parents.end(), files.threads);
    files.done.clear();
    files.flushing.clear();
    files.mutex.unlock();
}

FlushedAhead& flushedAhead()
{
    static FlushedAhead* const files = [] {
        FlushedAhead* const made = new FlushedAhead;
        ::pthread_atfork(lockForFork, unlockInParent, unlockInChild);
        return made;
    }();
    return *files;
}

// Joins every flush thread still running as the process exits; made on the
// first flush, so that it runs before the exit handlers set up earlier.
struct FlushJoiner {
    ~FlushJoiner()
    {
        FlushedAhead& files = flushedAhead();
        std::list<std::thread> threads;
        {
            const std::lock_guard<std::mutex> hold(files.mutex);
            threads.swap(files.threads);
            files.done.clear();
        }
        for (std::thread& thread : threads)
            thread.join();
    }
};

// Joins the threads that are done; the caller holds files.mutex.
void joinDone(FlushedAhead& files)
{
    for (const std::thread::id id : files.done) {
        for (auto at = files.threads.begin(); at != files.threads.end(); ++at) {
            if (at->get_id() == id) {
                at->join();
                files.threads.erase(at);
                break;
            }
        }
    }
    files.done.clear();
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
    static FlushJoiner joiner;
    const std::pair<dev_t, ino_t> file{info.st_dev, info.st_ino};
    FlushedAhead& files = flushedAhead();
    const std::lock_guard<std::mutex> hold(files.mutex);
    joinDone(files);
    // A flush under way for the file takes what is written meanwhile only
    // in part; the file's own sync takes the rest.
    if (!files.flushing.insert(file).second)
        return;
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        files.flushing.erase(file);
        return;
    }
    try {
        // The thread waits for the lock held here before it ends, so it is
        // in the list before it is told done.
        files.threads.emplace_back([copy, file, &files]() {
            // Writeback is started and not waited for: the commit's sync of
            // the file is its one durable sync (a data sync here would flush
            // the disk's cache once per step as well).
            int result = 0;
            do {
                result = ::sync_file_range(copy, 0, 0, SYNC_FILE_RANGE_WRITE);
            } while (result != 0 && errno == EINTR);
            const bool failed = result != 0;
            ::close(copy);
            const std::lock_guard<std::mutex> hold(files.mutex);
            files.flushing.erase(file);
            if (failed)
                files.failed.insert(file);
            files.done.push_back(std::this_thread::get_id());
        });
    } catch (const std::system_error&) {
        ::close(copy);
        files.flushing.erase(file);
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
