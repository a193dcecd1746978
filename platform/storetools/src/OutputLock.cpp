#include "OutputLock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Vel {
namespace StoreTools {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Whether the open file is still the one the path names: a holder removes
// the lock file when it lets go, and a process that was waiting on the old
// file then holds a lock nobody else sees.
bool stillNamed(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

// The lock files this process holds, by process id, device and inode:
// flock does not tell a holder in this process from one in another, and
// waiting for the process's own lock would wait for nothing but the
// timeout. The process id keeps a forked child, which inherits the list,
// from taking its parent's locks for its own.
using FileKey = std::tuple<pid_t, dev_t, ino_t>;

std::mutex& heldMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<FileKey>& heldFiles()
{
    static std::set<FileKey> files;
    return files;
}

bool fileKey(int fd, FileKey& key)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return false;
    key = FileKey(::getpid(), opened.st_dev, opened.st_ino);
    return true;
}

bool heldHere(int fd)
{
    FileKey key;
    std::lock_guard<std::mutex> guard(heldMutex());
    return fileKey(fd, key) && heldFiles().count(key) != 0;
}

std::string holderOf(const std::string& path)
{
    char text[32] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const ssize_t n = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid;
}

} // namespace

OutputLock::OutputLock(const std::string& path, int fd)
    : m_path(path)
    , m_fd(fd)
{
    FileKey key;
    std::lock_guard<std::mutex> guard(heldMutex());
    if (fileKey(m_fd, key))
        heldFiles().insert(key);
}

OutputLock::~OutputLock()
{
    {
        FileKey key;
        std::lock_guard<std::mutex> guard(heldMutex());
        if (fileKey(m_fd, key))
            heldFiles().erase(key);
    }
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

std::unique_ptr<OutputLock> OutputLock::acquire(const std::string& path, const std::string& output,
    double waitSeconds, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(waitSeconds > 0.0 ? waitSeconds : 0.0));
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ENOENT) {
            // The output's folder is made with the output; the lock comes
            // first.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd < 0) {
            error = "cannot lock " + output + ": cannot open the lock file " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!stillNamed(fd, path)) {
                ::close(fd);
                continue;
            }
            const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
            if (::ftruncate(fd, 0) != 0
                || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
                error = "cannot lock " + output + ": cannot write the lock file " + path + ": " + std::strerror(errno);
                ::unlink(path.c_str());
                ::close(fd);
                return nullptr;
            }
            return std::unique_ptr<OutputLock>(new OutputLock(path, fd));
        }
        const int reason = errno;
        if (reason == EWOULDBLOCK && heldHere(fd)) {
            ::close(fd);
            error = output + " is already being written by this run (lock file " + path
                + "): the same output is named twice";
            return nullptr;
        }
        ::close(fd);
        if (reason != EWOULDBLOCK && reason != EINTR) {
            error = "cannot lock " + output + " (" + path + "): " + std::strerror(reason);
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string holder = holderOf(path);
            char waited[32];
            std::snprintf(waited, sizeof(waited), "%g", waitSeconds > 0.0 ? waitSeconds : 0.0);
            error = output + " is being written by process " + (holder.empty() ? std::string("(unknown)") : holder)
                + " (lock file " + path + "); gave up after waiting " + waited + " s";
            return nullptr;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool OutputLock::removeIfStale(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace StoreTools
} // namespace Vel
