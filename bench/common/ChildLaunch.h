#pragma once

// Whole-process benchmark runs: a command started as a fresh process
// through a launcher (bench/mission16/Mission16Launch.cpp, built under a
// name of each benchmark's own), which reports the command's wall time,
// processor time and peak resident memory on file descriptor 3. The
// benchmark forks and execs the launcher rather than the command itself:
// Linux carries a process's peak memory across exec, so a command forked
// straight from the grown benchmark process would report the benchmark's
// memory as its own.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace BenchChild {

struct Figures {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
    long number = -1; // the first number the command printed, or -1
};

// Reads a descriptor to its end.
inline std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Runs the command (a program's full path and its arguments) through the
// launcher (its full path); keepOutput reads the first number the command
// prints. False when the command failed.
inline bool run(const std::string& launcher, const std::vector<std::string>& command, bool keepOutput,
    Figures& figures)
{
    std::vector<std::string> words = {launcher};
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int report[2], output[2];
    if (pipe(report) != 0)
        return false;
    if (pipe(output) != 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(keepOutput ? output[1] : null, 1);
        dup2(null, 2);
        dup2(report[1], 3);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(report[1]);
    close(output[1]);
    const std::string printed = child > 0 ? readAll(output[0]) : std::string();
    const std::string reported = child > 0 ? readAll(report[0]) : std::string();
    close(output[0]);
    close(report[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    int exitStatus = -1;
    if (std::sscanf(reported.c_str(), "%lf %lf %ld %d", &figures.wallSeconds, &figures.cpuSeconds, &figures.peakKiB,
            &exitStatus)
        != 4)
        return false;
    figures.number = -1;
    if (keepOutput)
        std::sscanf(printed.c_str(), "%ld", &figures.number);
    return exitStatus == 0;
}

// Runs the command that command() gives for each iteration (as run does)
// and reports the command's own wall time as the iteration's time, with
// the counters childCpuMs (the child's processor time, user and system,
// less sensitive to other load on the machine than the wall time) and
// maxRssMB. The figures of the last run come back; false when a run failed
// (the benchmark is then marked skipped).
template <class Command>
bool timeIterations(benchmark::State& state, const std::string& launcher, bool keepOutput, Command command,
    Figures& figures)
{
    double cpuTotal = 0.0;
    long peak = 0;
    for (auto _ : state) {
        if (!run(launcher, command(), keepOutput, figures)) {
            state.SkipWithError("the child failed");
            return false;
        }
        state.SetIterationTime(figures.wallSeconds);
        cpuTotal += figures.cpuSeconds;
        peak = std::max(peak, figures.peakKiB);
    }
    state.counters["childCpuMs"] = 1000.0 * cpuTotal / static_cast<double>(state.iterations());
    state.counters["maxRssMB"] = static_cast<double>(peak) / 1024.0;
    return true;
}

} // namespace BenchChild
