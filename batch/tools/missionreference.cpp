// Writes the mission reference from the handlers' tables:
//   taskrunner_reference EXAMPLES_DIR OUTPUT.md
// The file is replaced only once completely written.

#include <TaskRunner/OperatorMission/MissionReference.h>

#include <cstdio>
#include <fstream>
#include <string>

// Builds the whole reference text in memory, writes it to a neighbouring ".partial" file and
// renames that over the target, so a failed write leaves an existing target as it was; the exit
// code is 2 for wrong usage and 1 for a file error.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: taskrunner_reference EXAMPLES_DIR OUTPUT.md\n");
        return 2;
    }
    const std::string text = Vel::TaskRunner::OperatorMission::missionReference(argv[1]);
    const std::string target = argv[2];
    const std::string partial = target + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffered text, so an error that appears only then is
        // caught too.
        out.close();
        if (!out) {
            std::fprintf(stderr, "taskrunner_reference: cannot write %s\n", partial.c_str());
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "taskrunner_reference: cannot replace %s\n", target.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
