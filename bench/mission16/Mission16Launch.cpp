// Runs one command as a child of this small process and reports the child's
// wall time (fork to exit), processor time (user and system) and peak
// resident memory on file descriptor 3:
//   Mission16Launch PROGRAM [ARGUMENTS...]
// prints "WALL_SECONDS CPU_SECONDS PEAK_KIB EXIT_STATUS" (exit status -1
// when the child did not exit normally). The benchmark forks and execs this
// launcher rather than the command itself: Linux carries a process's peak
// memory across exec, so a command forked straight from the grown benchmark
// process would report the benchmark's memory as its own, and its first
// writes would pay copy-on-write faults on the benchmark's pages.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: Mission16Launch PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    timespec start = {}, end = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0)
        return 2;
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child)
        return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double wall = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    std::FILE* report = fdopen(3, "w");
    if (report == nullptr)
        return 2;
    std::fprintf(report, "%.9f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fclose(report);
    return 0;
}
