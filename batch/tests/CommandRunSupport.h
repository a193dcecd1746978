#pragma once

// Runs the taskrunner command in the test process, with its standard output
// and error caught in temporary files.

#include <TaskRunner/TaskRunnerCommand.h>

#include <cstdio>
#include <string>
#include <vector>

namespace CommandRun {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// What was written to the stream, which is closed.
inline std::string drain(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    std::fclose(stream);
    return text;
}

// The command with the arguments after the program name.
inline Outcome runCommand(std::vector<std::string> args)
{
    args.insert(args.begin(), "taskrunner");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status
        = Vel::TaskRunner::runTaskRunnerCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, drain(out), drain(err)};
}

} // namespace CommandRun
