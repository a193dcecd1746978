#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The batch log: one file in the process's working folder (not the library's
// or the program's), so two runs from different working folders keep two
// logs. Lines are UTF-8 text; the file only ever grows.
inline constexpr char kBatchLogFileName[] = "地图综合日志.txt";

// Writes one log line: with toConsole to standard output ("%s\n"), otherwise
// appended to the batch log with a line end. A line the log does not take
// (it cannot be opened, the disk is full, its name is a folder) goes to
// standard error instead (or the stream of setBatchLogFallback), and the
// loss is kept for batchLogLostLines; the caller goes on.
void writeLogLine(const std::string& text, bool toConsole);

// The same for a block of lines (a mission's outcome and what it logged),
// appended in one write under a lock of the log, so that a run from the
// same working folder at the same time does not cut into it.
void writeLogLines(const std::vector<std::string>& lines, bool toConsole);

// Writes the line to standard error (or the stream of setBatchLogFallback)
// as well as wherever it is logged: a warning the user must see before the
// results are used (a setting that was not read).
void writeToErrorStream(const std::string& line);

// Whether some line did not reach the batch log in this process; reason
// receives the log's name and the first cause.
bool batchLogLostLines(std::string* reason = nullptr);
void resetBatchLogLoss();
// Where lines the batch log does not take go (null: standard error); the
// previous stream.
std::FILE* setBatchLogFallback(std::FILE* stream);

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
