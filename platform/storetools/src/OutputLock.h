#pragma once

#include <memory>
#include <string>

namespace Vel {
namespace StoreTools {

// The writer lock of one output: an exclusive flock on a lock file beside
// it (".vellock_<output name>"), which the renames of a commit never touch,
// so that the lock holds across the replacement of the output's files. The
// holder writes its process id into the file for the message of a process
// that waits in vain. The file is removed while still locked when the lock
// is let go; a process that locked a file removed meanwhile retries on the
// new one, so two processes never both hold an output.
class OutputLock {
public:
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Takes the lock of the lock file at path, waiting up to waitSeconds
    // for its holder; null on failure with the reason in error (the
    // holder's process id when another process holds it). A lock that this
    // process holds already fails at once: nothing here would let it go.
    static std::unique_ptr<OutputLock> acquire(const std::string& path, const std::string& output, double waitSeconds,
        std::string& error);

    // Removes the lock file at path when no process holds it (one left by a
    // process that was killed); whether it was removed.
    static bool removeIfStale(const std::string& path);

    const std::string& path() const { return m_path; }

private:
    OutputLock(const std::string& path, int fd);
    std::string m_path;
    int m_fd;
};

} // namespace StoreTools
} // namespace Vel
