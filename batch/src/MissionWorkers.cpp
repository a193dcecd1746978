/*
 * Runs missions in separate worker processes. A MissionWorkerGroup checks its program and makes a
 * private folder; each release then writes one mission into a file there and spawns the program on
 * it, and the destructor waits for the children before it deletes the folder. The started pids
 * live in a per-thread list, not in the group, so a thread must have one group at a time and
 * destroy it on the thread that made it. The path set by setWorkerProgram is shared by all threads
 * under a mutex.
 */
#include "MissionWorkers.h"

#include <TaskRunner/LibraryFolders.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Vel {
namespace TaskRunner {

namespace {

constexpr char kWorkerName[] = "taskrunner";
constexpr char kWorkerNotStarted[] = "任务进程未能启动！";

std::mutex& programMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& programOverride()
{
    // Touched only while programMutex is held, so workerProgram returns a copy made under the
    // lock.
    static std::string program;
    return program;
}

// The workers started by the current call on this thread.
std::vector<pid_t>& workers()
{
    thread_local std::vector<pid_t> started;
    return started;
}

bool isExecutable(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

std::string makePrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is passed over for /tmp, so the file paths handed to workers stay
    // absolute.
    std::string pattern = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    pattern += "/vel-workers-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer with its own terminating
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    return std::string(buffer.data());
}

// Writes the text into a new file only the owner may read (0600).
bool writePrivateFile(const std::string& path, const std::string& text)
{
    // O_EXCL fails on a name that already exists instead of writing into it; O_CLOEXEC keeps the
    // descriptor out of spawned workers.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // One write may take only part of the text: if 10 of 25 bytes go out, the next round starts at
    // byte 10.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

} // namespace

MissionWorkerGroup::MissionWorkerGroup(std::string program)
    : m_program(std::move(program))
{
    workers().clear();
    if (!isExecutable(m_program))
        return;
    m_folder = makePrivateFolder();
    m_ready = !m_folder.empty();
}

MissionWorkerGroup::~MissionWorkerGroup()
{
    // Workers may still be reading their mission files, so the wait comes before the folder is
    // removed.
    for (pid_t pid : workers()) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    workers().clear();
    if (!m_folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
}

bool MissionWorkerGroup::release(const MissionRecord& record, std::string* failure)
{
    // The number goes up even when the release fails, so a later mission never meets a leftover
    // file of the same name under O_EXCL.
    const std::string missionFile = m_folder + "/mission-" + std::to_string(m_released++) + ".xml";
    pid_t pid = -1;
    if (m_ready && writePrivateFile(missionFile, record.text)) {
        // The paths reach the program as arguments of their own: no shell
        // reads them.
        std::vector<std::string> arguments{m_program, "--mission", missionFile};
        if (!record.base.empty()) {
            arguments.push_back("--base");
            arguments.push_back(record.base);
        }
        std::vector<char*> argv;
        // These pointers lead into the strings of arguments, which must not grow or change from
        // here until the spawn returns.
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&pid, m_program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }
    if (pid > 0) {
        workers().push_back(pid);
        return true;
    }
    if (failure != nullptr)
        *failure = kWorkerNotStarted + missionFile;
    return false;
}

int MissionWorkerGroup::running()
{
    std::vector<pid_t>& started = workers();
    // With WNOHANG a result of 0 means still running, so the pid stays; reaped pids leave the list
    // and the destructor does not wait for them again.
    started.erase(std::remove_if(started.begin(), started.end(),
                      [](pid_t pid) {
                          int status = 0;
                          const pid_t done = ::waitpid(pid, &status, WNOHANG);
                          // Ended (reaped now) or no child of ours any more.
                          return done == pid || (done < 0 && errno == ECHILD);
                      }),
        started.end());
    return static_cast<int>(started.size());
}

void FunctionsProcessing::setWorkerProgram(const char* path)
{
    std::lock_guard<std::mutex> lock(programMutex());
    programOverride() = path != nullptr ? path : "";
}

std::string FunctionsProcessing::workerProgram()
{
    {
        std::lock_guard<std::mutex> lock(programMutex());
        if (!programOverride().empty())
            return programOverride();
    }
    const std::string beside = getProgramFolder() + "/" + kWorkerName;
    if (isExecutable(beside))
        return beside;
    const std::string library = moduleFolder();
    if (!library.empty()) {
        const std::string installed = library + "../bin/" + kWorkerName;
        if (isExecutable(installed))
            return installed;
    }
    // Nothing executable was found: the path beside the program is returned anyway, and a group
    // given it is not ready, so its releases fail with a message.
    return beside;
}

int FunctionsProcessing::workerCount()
{
    return MissionWorkerGroup::running();
}

} // namespace TaskRunner
} // namespace Vel
