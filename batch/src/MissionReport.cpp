#include <TaskRunner/MissionReport.h>

#include <TaskRunner/MissionSettings.h>

#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr char kCausePrefix[] = "失败原因：";
constexpr char kNotePrefix[] = "说明：";
constexpr char kUnreadablePrefix[] = "设置无法读取：";
constexpr char kUnknownPrefix[] = "未知设置：";
// The cause of a failure that left none: every failed mission gets a cause
// line, so a handler path that forgot its reason still shows in the log.
constexpr char kNoReason[] = "处理程序未留下原因";

// The mission elements whose children are settings: ParaIn, ParaOut and
// every Parameter element of the mission, of ParaIn and of ParaOut.
constexpr const char* kContainers[] = {"ParaIn", "ParaOut"};
constexpr char kParameter[] = "Parameter";

MissionReport*& currentReport()
{
    thread_local MissionReport* report = nullptr;
    return report;
}

std::string elementPath(const MissionElement* element)
{
    std::string path;
    for (const MissionElement* node = element; node != nullptr && node->type() == rapidxml::node_element;
         node = node->parent()) {
        const std::string name = elementName(node);
        if (name == "Mission")
            break;
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// The first child element of that name, read without recording it: the
// report must not count its own look as a reader's.
const MissionElement* rawChild(const MissionElement* element, const char* name)
{
    return element != nullptr ? element->first_node(name) : nullptr;
}

} // namespace

MissionReport::MissionReport(const MissionElement* mission)
    : m_mission(mission), m_outer(currentReport())
{
    currentReport() = this;
    StoreCore::LastError::clear();
    StoreCore::Notes::clear();
}

MissionReport::~MissionReport()
{
    currentReport() = m_outer;
}

MissionReport* MissionReport::current()
{
    return currentReport();
}

void MissionReport::noteAsked(const MissionElement* parent, const char* name)
{
    MissionReport* report = current();
    if (report == nullptr || parent == nullptr || name == nullptr)
        return;
    report->m_asked.emplace(parent, name);
    report->m_readParents.insert(parent);
}

void MissionReport::noteAllAsked(const MissionElement* parent)
{
    MissionReport* report = current();
    if (report == nullptr || parent == nullptr)
        return;
    report->m_allAsked.insert(parent);
    report->m_readParents.insert(parent);
}

void MissionReport::noteUnreadable(const MissionElement* parent, const char* name, const std::string& text,
    const char* kind, const std::string& fallback)
{
    MissionReport* report = current();
    if (report == nullptr)
        return;
    const std::string path = elementPath(parent);
    report->m_warnings.push_back(std::string(kUnreadablePrefix) + report->missionName() + " 的 "
        + (path.empty() ? std::string() : path + "/") + (name != nullptr ? name : "") + " 为 \"" + text + "\"，不是"
        + kind + "，使用默认值 " + fallback);
}

void MissionReport::warn(const std::string& line)
{
    if (MissionReport* report = current())
        report->m_warnings.push_back(line);
}

void MissionReport::warnUnknown(const std::string& path)
{
    if (MissionReport* report = current())
        report->m_warnings.push_back(report->unknownLine(path));
}

std::string MissionReport::unknownLine(const std::string& path) const
{
    return std::string(kUnknownPrefix) + missionName() + " 的 " + path + " 未被读取，已忽略（名称是否拼错？）";
}

void MissionReport::warnCause(const std::string& reason)
{
    if (MissionReport* report = current())
        report->m_warnings.push_back(report->causeLine(reason));
}

bool MissionReport::isSettingWarning(const std::string& line)
{
    return line.rfind(kUnreadablePrefix, 0) == 0 || line.rfind(kUnknownPrefix, 0) == 0;
}

std::string MissionReport::missionName() const
{
    const std::string id = getAttributeText(m_mission, "id");
    std::string name = id == kMissingText || id.empty() ? std::string("任务（无编号）") : "任务 " + id;
    const std::string note = getAttributeText(m_mission, "note");
    if (note != kMissingText && !note.empty())
        name += "（" + note + "）";
    return name;
}

std::string MissionReport::causeLine(const std::string& reason) const
{
    return kCausePrefix + missionName() + "：" + (reason.empty() ? std::string(kNoReason) : reason);
}

bool MissionReport::asked(const MissionElement* parent, const std::string& name) const
{
    return m_allAsked.count(parent) > 0 || m_asked.count({parent, name}) > 0;
}

bool MissionReport::read(const MissionElement* parent) const
{
    return m_readParents.count(parent) > 0;
}

void MissionReport::unreadSettings(const MissionElement* container, const std::string& path,
    std::vector<std::string>& lines) const
{
    // A container no reader looked into is not judged: the mission ended
    // before its settings were wanted, or takes none from there.
    if (container == nullptr || !read(container))
        return;
    for (const MissionElement* child = container->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = elementName(child);
        if (!asked(container, name))
            lines.push_back(unknownLine(path + "/" + name));
    }
}

std::vector<std::string> MissionReport::lines(bool succeeded) const
{
    std::vector<std::string> result = m_warnings;
    // What the stores and tools noted while the mission ran (an index
    // rebuilt, a half-done replacement of a killed run finished or undone).
    for (const std::string& note : StoreCore::Notes::lines())
        result.push_back(kNotePrefix + note);
    if (m_mission != nullptr) {
        // The mission's own children (MissionWhileNum, its layers where a
        // mission takes them there): judged as ParaIn and ParaOut are.
        if (succeeded)
            unreadSettings(m_mission, "Mission", result);
        const MissionElement* parameter = rawChild(m_mission, kParameter);
        unreadSettings(parameter, kParameter, result);
        for (const char* containerName : kContainers) {
            const MissionElement* container = rawChild(m_mission, containerName);
            // A failed mission may have stopped between two reads of ParaIn
            // or ParaOut (its layers read, its settings not yet): only their
            // Parameter elements, read as a whole, are judged then.
            if (succeeded)
                unreadSettings(container, containerName, result);
            unreadSettings(rawChild(container, kParameter), std::string(containerName) + "/" + kParameter,
                result);
        }
    }
    if (!succeeded)
        result.push_back(causeLine(StoreCore::LastError::has() ? StoreCore::LastError::text() : std::string()));
    return result;
}

} // namespace TaskRunner
} // namespace Vel
