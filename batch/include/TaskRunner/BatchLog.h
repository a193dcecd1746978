#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// The batch log: one file in the process's working folder (not the library's
// or the program's), so two runs from different working folders keep two
// logs. Lines are UTF-8 text; the file only ever grows.
inline constexpr char kBatchLogFileName[] = "地图综合日志.txt";

// Writes one log line: with toConsole to standard output ("%s\n"), otherwise
// appended to the batch log with a line end. A log that cannot be opened
// drops the line without a report; the caller goes on.
void writeLogLine(const std::string& text, bool toConsole);

// Writes one log line where the mission being run on this thread logs: to
// standard output when its file asked for the console, otherwise to the
// batch log. Mission handlers and the store services they call log their
// notes (a store name matched ignoring case, a refused path) this way.
void writeMissionLogLine(const std::string& text);

// Sets where writeMissionLogLine writes while it lives (on this thread);
// the previous choice comes back when it ends. Without one, the batch log.
class MissionLogTarget {
public:
    explicit MissionLogTarget(bool toConsole);
    ~MissionLogTarget();
    MissionLogTarget(const MissionLogTarget&) = delete;
    MissionLogTarget& operator=(const MissionLogTarget&) = delete;

private:
    bool previous_;
};

// Appends the line and a line end to the text file at path, creating the
// file when missing. The path may use "\" or "/". A file that cannot be
// opened drops the line without a report.
void appendLineToFile(const std::string& path, const std::string& line);

} // namespace TaskRunner
} // namespace Vel
