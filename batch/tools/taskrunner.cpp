// taskrunner: runs a mission file of the batch runner from the command line
// (taskrunner --help says how).

#include <TaskRunner/TaskRunnerCommand.h>

int main(int argc, char** argv)
{
    return Vel::TaskRunner::runTaskRunnerCommand(argc, argv, stdout, stderr);
}
