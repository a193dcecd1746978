#include <TaskRunner/BatchLog.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/PathHelpers.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Vel {
namespace TaskRunner {

namespace {

// Opens the file for appending only (never truncating it), writes the line
// with its line end in one write where the system allows, and closes it.
// With O_APPEND every write goes to the current end, so lines from two
// processes do not overwrite each other.
void appendLine(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    std::string line = text;
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    ::close(fd);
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
    appendLine(kBatchLogFileName, text);
}

void appendLineToFile(const std::string& path, const std::string& line)
{
    if (path.empty())
        return;
    appendLine(toNativePath(path), line);
}

} // namespace TaskRunner
} // namespace Vel
