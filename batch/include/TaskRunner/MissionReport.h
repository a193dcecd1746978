#pragma once

#include <TaskRunner/MissionReaders.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

// What the log says about one mission beyond its outcome line: warnings
// raised while it ran (a setting whose text does not read as its kind, a
// layer that does not open) and, after it, the settings nobody read and, for
// a failed mission, its cause.
//
// The batch runner makes one report around each run of a mission; it is the
// thread's current report until it goes. Readers and handlers record into the
// current report through the static functions, which do nothing when no
// report is current (a handler called outside a run).
//
// The cause of a failure is the thread's StoreCore::LastError: the report
// clears it when it starts, so a handler (or a store, a store tool or an
// operator it calls) that fails leaves its reason there and the report reads
// it. A handler that fails for a reason of its own sets it the same way
// (LastError::set, in the log's language).
class MissionReport {
public:
    explicit MissionReport(const MissionElement* mission);
    ~MissionReport();
    MissionReport(const MissionReport&) = delete;
    MissionReport& operator=(const MissionReport&) = delete;

    // The lines to log after the outcome line: the warnings, one line per
    // unread setting and, when the mission failed and a reason was left, its
    // cause. Unread settings are the children of ParaIn, ParaOut and of any
    // Parameter element (of the mission, ParaIn or ParaOut) that no reader
    // asked for, judged only in an element some reader looked into; after a
    // failure only Parameter elements are judged, since the mission may have
    // ended between two reads of ParaIn or ParaOut.
    std::vector<std::string> lines(bool succeeded) const;
    // The warnings alone (in the order they were raised).
    const std::vector<std::string>& warnings() const { return m_warnings; }

    // The report of the mission being run on this thread, or null.
    static MissionReport* current();

    // A reader asked for the child of that name (whether it exists or not).
    static void noteAsked(const MissionElement* parent, const char* name);
    // A reader takes every child of the element (a list of layers, names).
    static void noteAllAsked(const MissionElement* parent);
    // A setting's text did not read as its kind; the default is used.
    static void noteUnreadable(const MissionElement* parent, const char* name, const std::string& text,
        const char* kind, const std::string& fallback);
    // Any other warning line.
    static void warn(const std::string& line);
    // An unknown setting at path (below the mission element) that no reader
    // of the report's containers judges: the same line they give.
    static void warnUnknown(const std::string& path);
    // A cause line (causeLine) of the current report among its warnings:
    // something the mission left undone although it may still succeed (a
    // pair that was not written).
    static void warnCause(const std::string& reason);

    // Whether a line is a warning about a setting (one whose text did not
    // read as its kind, or one nobody read).
    static bool isSettingWarning(const std::string& line);

    // "任务 16（note）": how lines name the mission.
    std::string missionName() const;
    // "失败原因：任务 16（note）：<reason>": a failure line names its mission
    // as well as the element or store and the cause the reason gives, so
    // that it tells its story on its own in a log of many missions.
    std::string causeLine(const std::string& reason) const;
    std::string unknownLine(const std::string& path) const;

private:
    // The children of container that were not asked for, as warning lines.
    void unreadSettings(const MissionElement* container, const std::string& path,
        std::vector<std::string>& lines) const;
    bool asked(const MissionElement* parent, const std::string& name) const;
    bool read(const MissionElement* parent) const;

    const MissionElement* m_mission;
    MissionReport* m_outer;
    std::set<std::pair<const MissionElement*, std::string>> m_asked;
    std::set<const MissionElement*> m_readParents;
    std::set<const MissionElement*> m_allAsked;
    std::vector<std::string> m_warnings;
};

} // namespace TaskRunner
} // namespace Vel
