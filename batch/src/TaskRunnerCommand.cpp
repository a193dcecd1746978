/*
 * Runs the command line: it parses the arguments, then enciphers a file, runs a single mission, or
 * runs a whole mission file and prints a summary. Enciphering and help return from inside the
 * argument loop, before any process-wide setting is touched. For the two kinds of run, the heap
 * advice, the end-of-run flag and the log fallback are set first, and a local guard undoes the
 * last two. The exit status of a run passes through logLossStatus, so lost log lines can turn
 * success into failure.
 */
#include <TaskRunner/TaskRunnerCommand.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionCipher.h>
#include <TaskRunner/OperatorMission/MissionReference.h>
#include <TaskRunner/ProcessEndRelease.h>
#include <TaskRunner/ProcessHeap.h>

#include <string>

#include <chrono>
#include <cstring>
#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

// Serves both --help, which exits with 0, and a call without a mission file, which exits with
// kExitNotRun.
void printHelp(std::FILE* out)
{
    std::fprintf(out,
        "Usage: taskrunner MISSION_FILE [--base DIR] [--console]\n"
        "       taskrunner --encipher IN.xml OUT.mlib\n"
        "       taskrunner --mission FILE [--base DIR] [--console]\n"
        "\n"
        "Runs every mission of a mission file (.xml, or .mlib enciphered) or of a\n"
        "link file, and prints one summary line: missions run, succeeded, failed,\n"
        "and the time taken. Without --console the lines logged about failures\n"
        "(each failed mission and its cause, files that could not be run) follow\n"
        "the summary line.\n"
        "\n"
        "  --base DIR   folder (or SQLite database) that relative store paths of the\n"
        "               missions are joined to; without it the file's RelativePath,\n"
        "               else the mission file's own folder\n"
        "  --console    print the log lines as they come instead of appending them\n"
        "               to the batch log in the working folder\n"
        "  --mission    run the single Mission element that FILE holds (the worker\n"
        "               mode of multi-process runs); no summary line, exit status 0\n"
        "               when it succeeded, 1 when it failed\n"
        "  --encipher   write OUT.mlib, IN.xml enciphered with AES-256-GCM\n"
        "  --help       this text\n"
        "\n"
        "Enciphered files need the key: the environment variable\n"
        "VEL_MISSION_KEY_FILE names a file of 32 bytes or 64 hexadecimal digits.\n"
        "\n"
        "Exit status: 0 every mission succeeded, 1 some mission (or linked file)\n"
        "failed, 2 the file could not be read or held no mission.\n"
        "\n"
        "Mission ids this build runs, by family (each id's layers, settings, units,\n"
        "defaults and a worked example: docs/missions.md):\n");
    // Written with fputs and not as a format, so a percent sign in the family lines would print as
    // it stands.
    std::fputs(OperatorMission::missionFamilyLines().c_str(), out);
}

// A run whose log lost lines is no success, whatever its missions did: the
// user who reads only the log and the status would miss what it said.
int logLossStatus(std::FILE* err, int status)
{
    std::string reason;
    if (!batchLogLostLines(&reason))
        return status;
    std::fprintf(err, "taskrunner: the batch log could not be written (%s): its lines went to standard error\n",
        reason.c_str());
    std::fflush(err);
    // Only full success is changed; kExitSomeFailed and kExitNotRun already tell of a failure and
    // keep their meaning.
    return status == kExitAllSucceeded ? kExitSomeFailed : status;
}

} // namespace

int runTaskRunnerCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    std::string missionFile;
    std::string base;
    bool console = false;
    bool singleMission = false;
    // Arguments take effect from left to right and the first one that returns decides: --help
    // after an unknown option is not reached.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            printHelp(out);
            return 0;
        }
        if (std::strcmp(arg, "--encipher") == 0) {
            // argc counts the program name, so argc 4 is the program, --encipher and two paths.
            // Together the tests accept only i = 1: --encipher must come first and cannot be
            // combined with other options.
            if (i + 2 >= argc || argc != 4) {
                std::fprintf(err, "taskrunner: --encipher takes IN.xml OUT.mlib\n");
                return kExitNotRun;
            }
            std::string error;
            if (!encipherMissionFile(argv[i + 1], argv[i + 2], &error)) {
                std::fprintf(err, "taskrunner: %s\n", error.c_str());
                return kExitNotRun;
            }
            return 0;
        }
        if (std::strcmp(arg, "--console") == 0) {
            console = true;
        } else if (std::strcmp(arg, "--mission") == 0) {
            // Refuses --mission after a file was already named; a plain file name that follows it
            // is refused by the last branch.
            if (i + 1 >= argc || !missionFile.empty()) {
                std::fprintf(err, "taskrunner: --mission needs one mission file\n");
                return kExitNotRun;
            }
            singleMission = true;
            // The increment consumes the value, so the loop does not read it again as an argument.
            // Whatever follows is taken as the file name, even a text that begins with two dashes.
            missionFile = argv[++i];
        } else if (std::strcmp(arg, "--base") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(err, "taskrunner: --base needs a folder\n");
                return kExitNotRun;
            }
            // When --base is repeated, the last one wins.
            base = argv[++i];
        } else if (arg[0] == '-' && arg[1] == '-') {
            std::fprintf(err, "taskrunner: unknown option %s (see --help)\n", arg);
            return kExitNotRun;
        } else if (missionFile.empty()) {
            // A text with a single dash, such as -x, arrives here as a file name. An empty
            // argument leaves missionFile empty and so counts as none.
            missionFile = arg;
        } else {
            std::fprintf(err, "taskrunner: one mission file only (see --help)\n");
            return kExitNotRun;
        }
    }
    if (missionFile.empty()) {
        printHelp(out);
        return kExitNotRun;
    }

    // The process ends with this run: what a mission holds only in memory
    // is left to the system (ProcessEndRelease), and the heap it fills is
    // backed by huge pages where the system has them (ProcessHeap; 64 MB
    // covers a town's topology mission).
    ProcessHeap::adviseHugePages(std::size_t(64) << 20);
    ProcessEndRelease::setProcessEndsAfterRun(true);
    // Lines the batch log does not take go to this command's error stream.
    resetBatchLogLoss();
    // The loss record is cleared and the fallback set before any mission starts, so logLossStatus
    // judges this run alone. The former fallback is kept for the guard to put back.
    std::FILE* previousFallback = setBatchLogFallback(err);
    // The destructor runs on every way out of the function, exceptions included. A return value is
    // computed before it runs, so logLossStatus is called while this run's fallback is still in
    // place.
    struct RunEnd {
        std::FILE* fallback;
        ~RunEnd()
        {
            ProcessEndRelease::setProcessEndsAfterRun(false);
            setBatchLogFallback(fallback);
        }
    } runEnd{previousFallback};
    // A single mission prints no summary. Here and below, a base that was not given is passed as
    // null, not as an empty string.
    if (singleMission) {
        const bool outcome
            = FunctionsProcessing::DoMissionNode(missionFile.c_str(), base.empty() ? nullptr : base.c_str(), console);
        std::fflush(out);
        return logLossStatus(err, outcome ? kExitAllSucceeded : kExitSomeFailed);
    }

    RunSummary summary;
    // The steady clock does not jump when the system time is set, so the duration cannot come out
    // negative.
    auto start = std::chrono::steady_clock::now();
    bool read = FunctionsProcessing::DoXMLFile(
        missionFile.c_str(), base.empty() ? nullptr : base.c_str(), console, &summary);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linked files that could not be run count as failures too: with 5 missions succeeded and 1
    // file not run, the line reads "5 missions run, 5 succeeded, 0 failed, 1 linked files not
    // run", and the status is kExitSomeFailed.
    int failures = summary.missionsFailed + summary.filesFailed;
    std::fprintf(out, "%d missions run, %d succeeded, %d failed", summary.missionsRun, summary.missionsSucceeded,
        summary.missionsFailed);
    if (summary.filesFailed > 0)
        std::fprintf(out, ", %d linked files not run", summary.filesFailed);
    std::fprintf(out, ", %.3f s\n", seconds);
    // Without --console the lines went to the log file only: a user at the
    // terminal still sees why the run failed.
    if (!console) {
        for (const std::string& line : summary.failureLines)
            std::fprintf(out, "%s\n", line.c_str());
    }
    // Flushed before logLossStatus may write to err, so the summary comes first when both streams
    // share a terminal.
    std::fflush(out);
    // A file that could not be read outranks the counts, though its summary line has been printed
    // by then.
    if (!read)
        return logLossStatus(err, kExitNotRun);
    return logLossStatus(err, failures > 0 ? kExitSomeFailed : kExitAllSucceeded);
}

} // namespace TaskRunner
} // namespace Vel
