#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/CodePages.h>
#include <TaskRunner/LibraryFolders.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/PreparedMissionFile.h>
#include <TaskRunner/TextHelpers.h>

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Vel {
namespace TaskRunner {

namespace {

constexpr char kMissingFile[] = "文件不存在！";
constexpr char kNotXml[] = "字符串不是合法的xml格式！";
constexpr char kNoWorkerProgram[] = "任务进程程序不存在！";
constexpr char kWorkerNotStarted[] = "任务进程未能启动！";
constexpr int kNoIndex = 999999999;
constexpr char kWorkerName[] = "taskrunner";

// The pacing of the releases: a record at least every two short waits.
constexpr std::chrono::milliseconds kShortWait(100);

std::mutex& programMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& programOverride()
{
    static std::string program;
    return program;
}

// The workers started by the current call on this thread.
std::vector<pid_t>& workers()
{
    thread_local std::vector<pid_t> started;
    return started;
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(toNativePath(path).c_str(), &info) == 0;
}

bool isExecutable(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

bool readText(const std::string& path, std::vector<char>& text)
{
    std::ifstream in(toNativePath(path), std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    text.push_back('\0');
    return true;
}

const MissionElement* firstElement(const rapidxml::xml_document<char>& document)
{
    for (const MissionElement* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element)
            return node;
    }
    return nullptr;
}

bool named(const MissionElement* element, const char* name)
{
    return element != nullptr && std::string(element->name(), element->name_size()) == name;
}

std::string attributeOrEmpty(const MissionElement* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = element->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

std::string workingFolder()
{
    char* folder = getcwd(nullptr, 0);
    std::string result = folder != nullptr ? folder : ".";
    free(folder);
    return result;
}

// The folder relative store paths of a document's missions resolve
// against, as a run of the document resolves them: its RelativePath when
// that names something, else the document's own folder.
std::string documentBase(const MissionElement* root, const std::string& shownPath)
{
    const std::string relative = elementText(root->first_node("RelativePath"));
    if (!relative.empty() && !hasDriveLetter(relative) && pathExists(utf8ToLocal(relative)))
        return relative;
    std::string folder = folderOfPath(shownPath);
    if (folder.empty())
        folder = workingFolder();
    return localToUtf8(folder);
}

// The records collected from one parsed document get its base.
void collectDocument(const MissionElement* root, const std::string& shownPath, std::vector<MissionRecord>& records)
{
    const size_t first = records.size();
    FunctionsProcessing::collectMissions(root, records);
    const std::string base = documentBase(root, shownPath);
    for (size_t i = first; i < records.size(); ++i)
        records[i].base = base;
}

// A folder private to the call (mode 0700) for the records' files.
std::string makePrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    pattern += "/vel-workers-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    return std::string(buffer.data());
}

// Writes the text into a new file only the owner may read (0600).
bool writePrivateFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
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

// Starts the worker on the mission file; its process id, or -1. The paths
// go to the program as arguments of their own: no shell reads them.
pid_t startWorker(const std::string& program, const std::string& missionFile, const std::string& base)
{
    std::vector<std::string> arguments{program, "--mission", missionFile};
    if (!base.empty()) {
        arguments.push_back("--base");
        arguments.push_back(base);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The workers of the call end before it returns, also when it leaves early;
// the records' folder goes with them.
class WorkerScope {
public:
    WorkerScope() { workers().clear(); }
    ~WorkerScope()
    {
        for (pid_t pid : workers()) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        workers().clear();
        if (!folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

    std::string folder;
};

void print(const std::string& line)
{
    writeLogLine(line, true);
    std::fflush(stdout);
}

} // namespace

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
    return beside;
}

int FunctionsProcessing::workerCount()
{
    std::vector<pid_t>& started = workers();
    started.erase(std::remove_if(started.begin(), started.end(),
                      [](pid_t pid) {
                          int status = 0;
                          pid_t done = ::waitpid(pid, &status, WNOHANG);
                          // Ended (reaped now) or no child of ours any more.
                          return done == pid || (done < 0 && errno == ECHILD);
                      }),
        started.end());
    return static_cast<int>(started.size());
}

bool FunctionsProcessing::collectMissions(const MissionElement* root, std::vector<MissionRecord>& records)
{
    if (!named(root, "CartoJobFile") || root->first_node("Mission") == nullptr)
        return false;
    for (const MissionElement* mission = root->first_node("Mission"); mission != nullptr;
         mission = mission->next_sibling("Mission")) {
        MissionRecord record;
        const std::string index = attributeOrEmpty(mission, "parrallIndex");
        record.index = index.empty() ? kNoIndex : stringToInt(index);
        rapidxml::print(std::back_inserter(record.text), *mission);
        records.push_back(std::move(record));
    }
    return true;
}

bool FunctionsProcessing::collectMissionsFromFile(const std::string& path, std::vector<MissionRecord>& records)
{
    if (!pathExists(path))
        return false;
    PreparedMissionFile file(path);
    if (file.readPath().empty() || !endsWith(file.readPath(), ".xml") || !pathExists(file.readPath()))
        return false;
    std::vector<char> text;
    if (!readText(file.readPath(), text))
        return false;
    rapidxml::xml_document<char> document;
    std::string reason;
    if (!parseMissionText(document, text, &reason))
        return false;
    const MissionElement* root = firstElement(document);
    if (!named(root, "CartoJobFile"))
        return false;
    const size_t first = records.size();
    collectDocument(root, file.shownPath(), records);
    return records.size() > first;
}

bool FunctionsProcessing::DoXMLFile_MultiProcess(const char* path, uint64_t limit)
{
    if (path == nullptr)
        return false;
    // Only the low 32 bits count; a limit that could never be undercut
    // would never let the pacing end.
    const int workerLimit = static_cast<int>(static_cast<uint32_t>(limit & 0xffffffffu));
    if (workerLimit <= 0)
        return false;
    const std::string given = path;
    if (!endsWith(given, ".xml") && !endsWith(given, ".mlib"))
        return false;
    if (!pathExists(given)) {
        print(kMissingFile + given);
        return false;
    }
    PreparedMissionFile file(given);
    if (file.readPath().empty() || !endsWith(file.readPath(), ".xml"))
        return false;
    std::vector<char> text;
    if (!readText(file.readPath(), text))
        return false;
    rapidxml::xml_document<char> document;
    std::string reason;
    if (!parseMissionText(document, text, &reason)) {
        print(kNotXml + file.shownPath() + " " + reason);
        return false;
    }
    const MissionElement* root = firstElement(document);
    if (!named(root, "CartoJobFile") && !named(root, "CartoJobFileLink"))
        return false;
    print(file.shownPath());

    std::vector<MissionRecord> records;
    if (named(root, "CartoJobFileLink")) {
        if (root->first_node("Link") == nullptr)
            return false;
        const std::string folder = folderOfPath(file.shownPath());
        for (const MissionElement* link = root->first_node("Link"); link != nullptr;
             link = link->next_sibling("Link")) {
            if (attributeOrEmpty(link, "run") == "false")
                continue;
            std::string target = utf8ToLocal(elementText(link));
            if (!target.empty() && !pathExists(target) && !folder.empty())
                target = folder + "/" + target;
            if (pathExists(target))
                collectMissionsFromFile(target, records);
        }
    } else {
        collectDocument(root, file.shownPath(), records);
    }
    std::stable_sort(records.begin(), records.end(),
        [](const MissionRecord& a, const MissionRecord& b) { return a.index < b.index; });
    if (records.empty())
        return true;

    const std::string program = workerProgram();
    if (!isExecutable(program)) {
        print(kNoWorkerProgram + program);
        return false;
    }
    WorkerScope scope;
    scope.folder = makePrivateFolder();
    if (scope.folder.empty())
        return false;

    size_t next = 0;
    auto release = [&]() {
        const MissionRecord& record = records[next];
        const std::string missionFile = scope.folder + "/mission-" + std::to_string(next) + ".xml";
        ++next;
        pid_t pid = -1;
        if (writePrivateFile(missionFile, record.text))
            pid = startWorker(program, missionFile, record.base);
        if (pid > 0)
            workers().push_back(pid);
        else
            print(kWorkerNotStarted + missionFile);
    };
    while (next < records.size()) {
        if (workerCount() < workerLimit) {
            release();
            while (next < records.size()) {
                std::this_thread::sleep_for(kShortWait);
                std::this_thread::sleep_for(kShortWait);
                if (workerCount() < workerLimit)
                    release();
            }
        }
        std::this_thread::sleep_for(kShortWait);
    }
    while (workerCount() > 0)
        std::this_thread::sleep_for(kShortWait);
    return true;
}

} // namespace TaskRunner
} // namespace Vel
