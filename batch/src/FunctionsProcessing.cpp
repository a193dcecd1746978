#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionDispatch.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/PreparedMissionFile.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include "MissionWorkers.h"

#include <IO/XmlNesting.h>

#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr char kMissingFile[] = "文件不存在！";
constexpr char kEmptyFile[] = "文件为空！";
constexpr char kNotMissionFile[] = "不是任务文件（根元素应为 CartoJobFile 或 CartoJobFileLink）！";
constexpr char kNotXml[] = "字符串不是合法的xml格式！";
constexpr char kNestedTooDeep[] = "xml元素嵌套过深，未读取！";
constexpr char kUnreadable[] = "文件无法读取！";
constexpr char kFolderNotFile[] = "是文件夹，不是任务文件！";
constexpr char kMissingLink[] = "链接的文件不存在，已跳过！";
constexpr char kDecipherFailed[] = "任务文件解密失败！";
constexpr char kLinkCycle[] = "链接文件循环引用，已跳过！";
constexpr char kLinksTooDeep[] = "链接文件嵌套过深，已跳过！";
constexpr char kLinkRunStart[] = "综合开始！";
constexpr char kLinkRunEnd[] = "综合完成！";
constexpr char kSucceeded[] = "任务执行成功!";
constexpr char kFailed[] = "任务执行失败!";

// Link documents may link further link documents; deeper nesting than this is
// refused as a runaway chain.
constexpr size_t kMaxLinkDepth = 32;

// The XML parser descends one call per nested element: a document nested
// deeper than this is refused before parsing, so that a hostile file cannot
// exhaust the stack. Mission documents nest a handful of levels.
constexpr size_t kMaxElementDepth = 256;

bool pathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(toNativePath(path).c_str(), &info) == 0;
}

std::string canonicalPath(const std::string& path)
{
    char* resolved = realpath(toNativePath(path).c_str(), nullptr);
    if (resolved == nullptr)
        return toNativePath(path);
    std::string result(resolved);
    free(resolved);
    return result;
}

// False when the file cannot be read. A folder opens as a stream but its
// first read fails, which the stream buffer reports by throwing.
bool readText(const std::string& path, std::vector<char>& text)
{
    std::ifstream in(toNativePath(path), std::ios::binary);
    if (!in)
        return false;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return false;
    }
    if (in.bad())
        return false;
    text.push_back('\0');
    return true;
}

// Writes a line about a failure to the log and keeps it for the host.
void logFailure(const std::string& line, bool toConsole, std::vector<std::string>* failures)
{
    writeLogLine(line, toConsole);
    if (failures != nullptr)
        failures->push_back(line);
}

// Parses the text in place; false on a parse error, which is logged with
// the file (when there is one) and the line where the parser stopped.
bool parseDocument(rapidxml::xml_document<char>& document, std::vector<char>& text, const std::string& shownPath,
    bool toConsole, std::vector<std::string>* failures)
{
    if (IO::xmlNestsDeeperThan(text.data(), kMaxElementDepth)) {
        logFailure(std::string(kNestedTooDeep) + shownPath, toConsole, failures);
        return false;
    }
    std::string reason;
    if (parseMissionText(document, text, &reason))
        return true;
    logFailure(std::string(kNotXml) + shownPath + (shownPath.empty() ? "" : " ") + reason, toConsole, failures);
    return false;
}

// Whether the text holds nothing but white space (and the final null).
bool blankText(const std::vector<char>& text)
{
    return std::all_of(text.begin(), text.end(),
        [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

const MissionElement* firstElement(const rapidxml::xml_document<char>& document)
{
    for (const MissionElement* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element)
            return node;
    }
    return nullptr;
}

std::string nameOf(const MissionElement* element)
{
    return std::string(element->name(), element->name_size());
}

std::string attributeOrEmpty(const MissionElement* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = element->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// The first child of that name, or its text when non-empty; empty otherwise.
std::string settingText(const MissionElement* root, const char* name)
{
    return elementText(firstChildElement(root, name));
}

std::string missionLine(const MissionElement* mission, bool outcome)
{
    std::string note = attributeOrEmpty(mission, "note");
    return utf8ToLocal(note) + (outcome ? kSucceeded : kFailed);
}

// Files of the link chain being run on this thread: a file already on it is
// not run again, which stops a link cycle.
std::vector<std::string>& activeFiles()
{
    thread_local std::vector<std::string> files;
    return files;
}

class ActiveFileGuard {
public:
    explicit ActiveFileGuard(std::string path)
    {
        activeFiles().push_back(std::move(path));
    }
    ~ActiveFileGuard() { activeFiles().pop_back(); }
    ActiveFileGuard(const ActiveFileGuard&) = delete;
    ActiveFileGuard& operator=(const ActiveFileGuard&) = delete;
};

// Whether the path names a mission file that is there: other endings
// (upper-case ones included) are refused without a log line, a missing file
// and a folder of a mission file's name are logged.
bool openMissionFile(const std::string& path, bool toConsole, std::vector<std::string>* failures)
{
    if (!endsWith(path, ".xml") && !endsWith(path, ".mlib"))
        return false;
    if (!pathExists(path)) {
        logFailure(kMissingFile + path, toConsole, failures);
        return false;
    }
    if (isFolder(path)) {
        logFailure(kFolderNotFile + path, toConsole, failures);
        return false;
    }
    return true;
}

// The deciphering failure of an enciphered file, with its reason.
std::string decipherFailure(const PreparedMissionFile& file)
{
    return kDecipherFailed + file.shownPath() + (file.error().empty() ? "" : "：" + file.error());
}

std::string workingFolder()
{
    char* folder = getcwd(nullptr, 0);
    std::string result = folder != nullptr ? folder : ".";
    free(folder);
    return result;
}

// The scratch files of a run go when the outermost run ends.
void endOfRun()
{
    if (activeFiles().empty())
        removeScratchFolder();
}

} // namespace

bool FunctionsProcessing::DoMission(const MissionElement* mission, const std::string& base)
{
    return dispatchMission(mission, base);
}

bool FunctionsProcessing::DoXMLFile(const char* path, const char* base, bool toConsole, RunSummary* summary)
{
    if (path == nullptr)
        return false;
    RunSummary local;
    bool result = runFile(path, base != nullptr ? base : "", toConsole, summary != nullptr ? *summary : local);
    endOfRun();
    return result;
}

bool FunctionsProcessing::runFile(const std::string& path, const std::string& callerBase, bool toConsole,
    RunSummary& summary)
{
    std::vector<std::string>* failures = &summary.failureLines;
    if (!openMissionFile(path, toConsole, failures))
        return false;
    PreparedMissionFile file(path);
    const std::string& readPath = file.readPath();
    if (readPath.empty()) {
        logFailure(decipherFailure(file), toConsole, failures);
        return false;
    }
    const std::string identity = canonicalPath(file.shownPath());
    if (std::find(activeFiles().begin(), activeFiles().end(), identity) != activeFiles().end()) {
        logFailure(kLinkCycle + file.shownPath(), toConsole, failures);
        return false;
    }
    if (activeFiles().size() >= kMaxLinkDepth) {
        logFailure(kLinksTooDeep + file.shownPath(), toConsole, failures);
        return false;
    }
    ActiveFileGuard guard(identity);

    std::vector<char> text;
    if (!readText(readPath, text)) {
        logFailure(kUnreadable + file.shownPath(), toConsole, failures);
        return false;
    }
    if (blankText(text)) {
        logFailure(kEmptyFile + file.shownPath(), toConsole, failures);
        return false;
    }
    rapidxml::xml_document<char> document;
    if (!parseDocument(document, text, file.shownPath(), toConsole, failures))
        return false;
    const MissionElement* root = firstElement(document);
    const std::string rootName = root != nullptr ? nameOf(root) : std::string();
    if (rootName != "CartoJobFile" && rootName != "CartoJobFileLink") {
        logFailure(kNotMissionFile + file.shownPath(), toConsole, failures);
        return false;
    }

    // An enciphered file names itself, not its removed plain copy; its folder
    // is the folder relative paths resolve against.
    writeLogLine(file.shownPath(), toConsole);
    std::string folder = folderOfPath(file.shownPath());
    // A file named without a folder lies in the working folder: stores and
    // layers named after it (topology layers among them) go there.
    if (folder.empty())
        folder = workingFolder();

    if (rootName == "CartoJobFileLink") {
        std::string linkBase = !callerBase.empty() ? callerBase : attributeOrEmpty(root, "relativePath");
        bool linkConsole = stringToBool(attributeOrEmpty(root, "writeToConsole"));
        writeLogLine(kLinkRunStart, linkConsole);
        if (root->first_node("Link") == nullptr)
            return false;
        for (const MissionElement* link = root->first_node("Link"); link != nullptr;
             link = link->next_sibling("Link")) {
            if (attributeOrEmpty(link, "run") == "false")
                continue;
            std::string target = utf8ToLocal(elementText(link));
            if (target.empty())
                continue;
            // A file that is not there as written is taken relative to the
            // link document's folder (a relative link document has none).
            if (!pathExists(target) && !folder.empty())
                target = folder + "/" + target;
            // A link that names nothing is a file the run leaves out: the
            // run must not pass for complete.
            if (!pathExists(target)) {
                logFailure(kMissingLink + target + "（链接文件 " + file.shownPath() + "）", linkConsole, failures);
                ++summary.filesFailed;
                continue;
            }
            if (!runFile(target, linkBase, linkConsole, summary))
                ++summary.filesFailed;
        }
        writeLogLine(kLinkRunEnd, linkConsole);
        return true;
    }

    bool missionConsole = toConsole;
    std::string consoleText = settingText(root, "WriteToConsole");
    if (!missionConsole && !consoleText.empty())
        missionConsole = stringToBool(consoleText);
    std::string missionBase = !callerBase.empty() ? callerBase : settingText(root, "RelativePath");
    // A base with a drive letter names nothing here: the file's missions
    // would write where it did not mean, so none is run.
    if (hasWindowsRoot(missionBase)) {
        writeLogLine(windowsRootMessage(missionBase) + "此文件的任务均未执行。", missionConsole);
        return false;
    }
    if (!pathExists(utf8ToLocal(missionBase)))
        missionBase = localToUtf8(folder);
    // Text that does not start with a number ("three") repeats nothing: once.
    int repeat = stringToInt(settingText(root, "MissionWhileNum"));

    if (root->first_node("Mission") == nullptr)
        return false;
    for (const MissionElement* mission = root->first_node("Mission"); mission != nullptr;
         mission = mission->next_sibling("Mission")) {
        const rapidxml::xml_attribute<char>* run = mission->first_attribute("run");
        if (run != nullptr && std::string(run->value(), run->value_size()) == "false")
            continue;
        const bool outcome
            = runReportedMission(mission, missionBase, repeat < 1 ? 1 : repeat, missionConsole, failures);
        ++summary.missionsRun;
        if (outcome)
            ++summary.missionsSucceeded;
        else
            ++summary.missionsFailed;
    }
    writeLogLine("", missionConsole);
    return true;
}

bool FunctionsProcessing::runReportedMission(const MissionElement* mission, const std::string& base, int times,
    bool toConsole, std::vector<std::string>* failures)
{
    bool outcome = false;
    std::vector<std::string> lines;
    for (int i = 0; i < times; ++i) {
        // A repetition reports afresh: the lines of the last one are logged,
        // as its outcome is.
        MissionReport report(mission);
        outcome = DoMission(mission, base);
        lines = report.lines(outcome);
    }
    // A setting that was not read (misspelled, or not of its kind) changes
    // what the mission did: it is shown on standard error too, where a user
    // who reads only the summary sees it.
    for (const std::string& line : lines) {
        if (MissionReport::isSettingWarning(line))
            writeToErrorStream(line);
    }
    // The mission's lines go to the log as one block, its outcome first.
    lines.insert(lines.begin(), missionLine(mission, outcome));
    writeLogLines(lines, toConsole);
    if (!outcome && failures != nullptr)
        failures->insert(failures->end(), lines.begin(), lines.end());
    return outcome;
}

bool FunctionsProcessing::DoXMLNode(const char* text, const char* base, bool toConsole)
{
    if (text == nullptr)
        return false;
    std::vector<char> copy(text, text + std::char_traits<char>::length(text));
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    if (!parseDocument(document, copy, std::string(), toConsole, nullptr))
        return false;
    const MissionElement* mission = firstElement(document);
    if (mission == nullptr)
        return false;
    const bool outcome = runReportedMission(mission, base != nullptr ? base : "", 1, toConsole, nullptr);
    endOfRun();
    return outcome;
}

bool FunctionsProcessing::DoMissionNode(const char* path, const char* base, bool toConsole)
{
    if (path == nullptr)
        return false;
    if (!openMissionFile(path, toConsole, nullptr))
        return false;
    PreparedMissionFile file(path);
    if (file.readPath().empty()) {
        writeLogLine(decipherFailure(file), toConsole);
        return false;
    }
    std::vector<char> text;
    if (!readText(file.readPath(), text)) {
        writeLogLine(kUnreadable + file.shownPath(), toConsole);
        return false;
    }
    return DoXMLNode(text.data(), base, toConsole);
}


namespace {

// The index of a mission without parrallIndex: after every indexed one.
constexpr int kNoParallelIndex = 999999999;
// The pacing of multi-process releases: a record at most every two waits.
constexpr std::chrono::milliseconds kReleaseWait(100);

// The folder relative store paths of a document's missions resolve against,
// as a run of the document resolves them: its RelativePath when that names
// something, else the document's own folder.
std::string documentBase(const MissionElement* root, const std::string& shownPath)
{
    const std::string relative = settingText(root, "RelativePath");
    if (!relative.empty() && !hasWindowsRoot(relative) && pathExists(utf8ToLocal(relative)))
        return relative;
    std::string folder = folderOfPath(shownPath);
    if (folder.empty())
        folder = workingFolder();
    return localToUtf8(folder);
}

// The records collected from one parsed mission document get its base.
void collectDocument(const MissionElement* root, const std::string& shownPath, std::vector<MissionRecord>& records)
{
    const size_t first = records.size();
    FunctionsProcessing::collectMissions(root, records);
    const std::string base = documentBase(root, shownPath);
    for (size_t i = first; i < records.size(); ++i)
        records[i].base = base;
}

void printLine(const std::string& line)
{
    writeLogLine(line, true);
    std::fflush(stdout);
}

} // namespace

bool FunctionsProcessing::collectMissions(const MissionElement* root, std::vector<MissionRecord>& records)
{
    if (root == nullptr || nameOf(root) != "CartoJobFile" || root->first_node("Mission") == nullptr)
        return false;
    for (const MissionElement* mission = root->first_node("Mission"); mission != nullptr;
         mission = mission->next_sibling("Mission")) {
        MissionRecord record;
        const std::string index = attributeOrEmpty(mission, "parrallIndex");
        record.index = index.empty() ? kNoParallelIndex : stringToInt(index);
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
    if (!endsWith(file.readPath(), ".xml") || !pathExists(file.readPath()))
        return false;
    std::vector<char> text;
    if (!readText(file.readPath(), text) || IO::xmlNestsDeeperThan(text.data(), kMaxElementDepth))
        return false;
    rapidxml::xml_document<char> document;
    std::string reason;
    if (!parseMissionText(document, text, &reason))
        return false;
    const size_t first = records.size();
    const MissionElement* root = firstElement(document);
    if (root == nullptr || nameOf(root) != "CartoJobFile")
        return false;
    collectDocument(root, file.shownPath(), records);
    return records.size() > first;
}

bool FunctionsProcessing::DoXMLFile_MultiProcess(const char* path, uint64_t limit)
{
    if (path == nullptr)
        return false;
    // Only the low 32 bits count; a limit no count can stay below would
    // never let the pacing end.
    const int workerLimit = static_cast<int>(static_cast<uint32_t>(limit & 0xffffffffu));
    if (workerLimit <= 0)
        return false;
    const std::string given = path;
    if (!endsWith(given, ".xml") && !endsWith(given, ".mlib"))
        return false;
    if (!pathExists(given)) {
        printLine(kMissingFile + given);
        return false;
    }
    if (isFolder(given)) {
        printLine(kFolderNotFile + given);
        return false;
    }
    PreparedMissionFile file(given);
    if (!endsWith(file.readPath(), ".xml"))
        return false;
    std::vector<char> text;
    if (!readText(file.readPath(), text))
        return false;
    rapidxml::xml_document<char> document;
    std::string reason;
    if (IO::xmlNestsDeeperThan(text.data(), kMaxElementDepth) || !parseMissionText(document, text, &reason)) {
        printLine(kNotXml + file.shownPath() + (reason.empty() ? "" : " " + reason));
        return false;
    }
    const MissionElement* root = firstElement(document);
    const std::string rootName = root != nullptr ? nameOf(root) : std::string();
    if (rootName != "CartoJobFile" && rootName != "CartoJobFileLink")
        return false;
    printLine(file.shownPath());

    std::vector<MissionRecord> records;
    if (rootName == "CartoJobFileLink") {
        // Links in linked files are not followed: a linked link document
        // adds nothing.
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
    MissionWorkerGroup group(program);
    if (!group.ready()) {
        printLine(std::string(kMissingFile) + program);
        return false;
    }
    auto release = [&group](const MissionRecord& record) {
        std::string failure;
        if (!group.release(record, &failure))
            printLine(failure);
    };
    // No worker of this call runs yet: the first mission goes at once, each
    // further one after two waits once fewer than the limit run.
    release(records[0]);
    for (size_t next = 1; next < records.size();) {
        std::this_thread::sleep_for(2 * kReleaseWait);
        if (workerCount() < workerLimit)
            release(records[next++]);
    }
    while (workerCount() > 0)
        std::this_thread::sleep_for(kReleaseWait);
    return true;
}

} // namespace TaskRunner
} // namespace Vel
