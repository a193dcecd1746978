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

// Appends the line and a line end to the text file at path, creating the
// file when missing. The path may use "\" or "/". A file that cannot be
// opened drops the line without a report.
void appendLineToFile(const std::string& path, const std::string& line);

} // namespace TaskRunner
} // namespace Vel
