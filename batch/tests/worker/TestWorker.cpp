// A stand-in for the taskrunner worker in multi-process tests:
//   taskrunner_test_worker --mission FILE [--base DIR]
// appends "start NOTE BASE TIME" when it starts and "end NOTE BASE TIME" when
// it ends to the file named by VEL_TEST_WORKER_LOG (TIME: the system-wide
// monotonic clock in microseconds, NOTE: the mission's note attribute), and
// waits VEL_TEST_WORKER_MS milliseconds (default 100) in between.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

long long now()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

void logLine(const std::string& line)
{
    const char* log = std::getenv("VEL_TEST_WORKER_LOG");
    if (log == nullptr)
        return;
    // One write per line: lines of workers running together do not mix.
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) < 0)
        std::perror("write");
    close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    std::string mission;
    std::string base = "-";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mission") == 0)
            mission = argv[++i];
        else if (std::strcmp(argv[i], "--base") == 0)
            base = argv[++i];
    }
    std::ifstream in(mission);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string note = "?";
    const size_t at = text.find("note=\"");
    if (at != std::string::npos)
        note = text.substr(at + 6, text.find('"', at + 6) - at - 6);
    logLine("start " + note + " " + base + " " + std::to_string(now()));
    const char* wait = std::getenv("VEL_TEST_WORKER_MS");
    usleep(static_cast<useconds_t>((wait != nullptr ? std::atoi(wait) : 100) * 1000));
    logLine("end " + note + " " + base + " " + std::to_string(now()));
    return 0;
}
