#include <TaskRunner/BatchLog.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/PathHelpers.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace Vel {
namespace TaskRunner {

namespace {

// Opens the file for appending only (never truncating it) and writes the
// text in one write where the system allows, holding an exclusive lock on
// the file meanwhile. With O_APPEND every write goes to the current end, so
// lines from two processes do not overwrite each other, and under the lock
// a block of lines of one process is not cut by another's. False, with the
// cause in *error, when the file cannot be opened or the text not written
// whole.
bool appendText(const std::string& path, const std::string& text, std::string* error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error != nullptr)
            *error = std::strerror(errno);
        return false;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const char* data = text.data();
    size_t left = text.size();
    bool written = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error != nullptr)
                *error = std::strerror(errno);
            written = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    if (::close(fd) != 0 && written) {
        if (error != nullptr)
            *error = std::strerror(errno);
        written = false;
    }
    return written;
}

std::mutex& lostMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Why the batch log lost lines in this process (the first cause), empty
// while it lost none.
std::string& lostReason()
{
    static std::string reason;
    return reason;
}

std::atomic<std::FILE*>& fallbackStream()
{
    static std::atomic<std::FILE*> stream{nullptr};
    return stream;
}

// Lines the batch log did not take go to standard error (or the stream a
// host set), so that they are not lost, and the loss is kept for the
// host's exit status.
void keepLostLines(const std::string& text, const std::string& cause)
{
    {
        std::lock_guard<std::mutex> hold(lostMutex());
        if (lostReason().empty())
            lostReason() = std::string(kBatchLogFileName) + ": " + (cause.empty() ? "write failed" : cause);
    }
    std::FILE* stream = fallbackStream().load();
    if (stream == nullptr)
        stream = stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void appendToBatchLog(const std::string& text)
{
    std::string error;
    if (!appendText(kBatchLogFileName, text, &error))
        keepLostLines(text, error);
}

bool& missionToConsole()
{
    thread_local bool toConsole = false;
    return toConsole;
}

} // namespace

void writeMissionLogLine(const std::string& text)
{
    // While a mission runs under a report its lines follow its outcome line
    // (and reach the terminal with the failure lines when it fails).
    if (MissionReport::current() != nullptr)
        MissionReport::warn(text);
    else
        writeLogLine(text, missionToConsole());
}

MissionLogTarget::MissionLogTarget(bool toConsole)
    : previous_(missionToConsole())
{
    missionToConsole() = toConsole;
}

MissionLogTarget::~MissionLogTarget()
{
    missionToConsole() = previous_;
}

void writeLogLine(const std::string& text, bool toConsole)
{
    if (toConsole) {
        printf("%s\n", text.c_str());
        return;
    }
    appendToBatchLog(text + "\n");
}

void writeLogLines(const std::vector<std::string>& lines, bool toConsole)
{
    std::string block;
    for (const std::string& line : lines)
        block += line + "\n";
    if (block.empty())
        return;
    if (toConsole) {
        std::fwrite(block.data(), 1, block.size(), stdout);
        return;
    }
    appendToBatchLog(block);
}

void writeToErrorStream(const std::string& line)
{
    std::FILE* stream = fallbackStream().load();
    if (stream == nullptr)
        stream = stderr;
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

bool batchLogLostLines(std::string* reason)
{
    std::lock_guard<std::mutex> hold(lostMutex());
    if (reason != nullptr)
        *reason = lostReason();
    return !lostReason().empty();
}

void resetBatchLogLoss()
{
    std::lock_guard<std::mutex> hold(lostMutex());
    lostReason().clear();
}

std::FILE* setBatchLogFallback(std::FILE* stream)
{
    return fallbackStream().exchange(stream);
}

void appendLineToFile(const std::string& path, const std::string& line)
{
    if (path.empty())
        return;
    appendText(toNativePath(path), line + "\n", nullptr);
}

} // namespace TaskRunner
} // namespace Vel
