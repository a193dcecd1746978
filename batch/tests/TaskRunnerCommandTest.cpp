/*
 * Drives the mission runner's command line and compares its exit status and printed text with what
 * the mission files should give. Most tests write their mission files into the fixture's folder,
 * start the command through runCommand and then read what the fixture recorded, such as calls()
 * and logLines(). The last test starts the built program through the shell instead, so it depends
 * on the current directory being the fixture's folder.
 */
#include "RunFixture.h"

#include <TaskRunner/MissionCipher.h>
#include <TaskRunner/TaskRunnerCommand.h>

#include "CommandRunSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>

using namespace Vel::TaskRunner;
using namespace RunTest;

namespace {

using CommandRun::Outcome;
using CommandRun::runCommand;

// compare clips its range to the end of the text, so a text shorter than the start compares
// unequal instead of throwing.
bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

using TaskRunnerCommandTest = RunFixture;

TEST_F(TaskRunnerCommandTest, ExitStatusAndSummaryTellTheOutcome)
{
    writeFile(path("good.xml"), "<CartoJobFile><Mission id=\"4\"/><Mission id=\"0\"/></CartoJobFile>");
    writeFile(path("mixed.xml"),
        "<CartoJobFile><Mission id=\"4\"/><Mission id=\"4\" answer=\"false\"/><Mission id=\"0\"/></CartoJobFile>");
    writeFile(path("none.xml"), "<CartoJobFile/>");
    // good.xml brings two missions and broken.xml, whose root element is never closed, brings
    // none. The summary therefore counts 2 missions run and 1 linked file not run.
    writeFile(path("link.xml"),
        "<CartoJobFileLink><Link>good.xml</Link><Link>broken.xml</Link></CartoJobFileLink>");
    writeFile(path("broken.xml"), "<CartoJobFile>");

    Outcome good = runCommand({path("good.xml")});
    EXPECT_EQ(good.status, kExitAllSucceeded);
    // Only the start of the summary is compared, so whatever follows the last comma may differ
    // from run to run.
    EXPECT_TRUE(startsWith(good.out, "2 missions run, 2 succeeded, 0 failed, ")) << good.out;

    Outcome mixed = runCommand({path("mixed.xml"), "--base", dir_});
    EXPECT_EQ(mixed.status, kExitSomeFailed);
    EXPECT_TRUE(startsWith(mixed.out, "3 missions run, 2 succeeded, 1 failed, ")) << mixed.out;
    EXPECT_EQ(calls().back().base, dir_);

    // Every mission passed, but a linked file could not be read.
    Outcome link = runCommand({path("link.xml")});
    EXPECT_EQ(link.status, kExitSomeFailed);
    EXPECT_TRUE(startsWith(link.out, "2 missions run, 2 succeeded, 0 failed, 1 linked files not run, ")) << link.out;

    ASSERT_EQ(mkdir(path("folder.xml").c_str(), 0700), 0);
    // Five ways to have nothing to run: none.xml is well formed but holds no mission, missing.xml
    // and job.XML are never written, broken.xml does not parse, and folder.xml is a directory.
    for (const char* name : {"none.xml", "missing.xml", "broken.xml", "job.XML", "folder.xml"}) {
        Outcome notRun = runCommand({path(name)});
        EXPECT_EQ(notRun.status, kExitNotRun) << name;
        EXPECT_TRUE(startsWith(notRun.out, "0 missions run")) << name;
    }
    EXPECT_NE(runCommand({path("folder.xml")}).out.find("是文件夹，不是任务文件！" + path("folder.xml")),
        std::string::npos);
    // With --mission the same folder counts as a failure, not as a run that never started, so the
    // status differs from the one in the loop above.
    EXPECT_EQ(runCommand({"--mission", path("folder.xml")}).status, kExitSomeFailed);

    // A link naming no file leaves that file out: the run did not do all.
    writeFile(path("typo.xml"), "<CartoJobFileLink><Link>good.xml</Link><Link>god.xml</Link></CartoJobFileLink>");
    Outcome typo = runCommand({path("typo.xml")});
    EXPECT_EQ(typo.status, kExitSomeFailed);
    EXPECT_NE(typo.out.find("链接的文件不存在，已跳过！" + path("god.xml")), std::string::npos) << typo.out;
}

TEST_F(TaskRunnerCommandTest, HelpAndBadArguments)
{
    Outcome help = runCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"MISSION_FILE", "--base", "--console", "--encipher", "VEL_MISSION_KEY_FILE", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // In turn: no file at all, an unknown option, two files, an option without its value, and
    // --encipher with one path where it takes two.
    EXPECT_EQ(runCommand({}).status, kExitNotRun);
    EXPECT_EQ(runCommand({"--bogus", "a.xml"}).status, kExitNotRun);
    EXPECT_EQ(runCommand({"a.xml", "b.xml"}).status, kExitNotRun);
    EXPECT_EQ(runCommand({"a.xml", "--base"}).status, kExitNotRun);
    EXPECT_EQ(runCommand({"--encipher", "a.xml"}).status, kExitNotRun);
    // A refused command line must stop before any mission starts, so nothing may have been
    // recorded by any of the runs above.
    EXPECT_TRUE(calls().empty());
}

TEST_F(TaskRunnerCommandTest, EnciphersAndRunsAnMlibFile)
{
    writeFile(path("key"), std::string(64, 'a'));
    // The variable holds the path of the key file, not the key. It has to stay set for both the
    // enciphering and the run that reads the result.
    setenv(kMissionKeyVariable, path("key").c_str(), 1);
    writeFile(path("job.xml"), "<CartoJobFile><Mission id=\"4\" note=\"n\"/></CartoJobFile>");
    EXPECT_EQ(runCommand({"--encipher", path("job.xml"), path("job.mlib")}).status, 0);
    Outcome run = runCommand({path("job.mlib")});
    unsetenv(kMissionKeyVariable);
    EXPECT_EQ(run.status, kExitAllSucceeded);
    EXPECT_EQ(logLines(), (std::vector<std::string>{path("job.mlib"), "n任务执行成功!", ""}));
    // The variable is unset by now, so enciphering the same file that worked above must be
    // refused.
    EXPECT_EQ(runCommand({"--encipher", path("job.xml"), path("job2.mlib")}).status, kExitNotRun);
}

// The installed program on the small bundled example, run on a copy: the
// link file runs roads.xml, whose two missions build a topology and select
// by field classes into out/ beside it; the third is skipped (run="false").
TEST_F(TaskRunnerCommandTest, ProgramRunsTheBundledExample)
{
    const std::string examples = VEL_TASKRUNNER_EXAMPLES_DIR;
    // The copy goes to "." and the program later writes out.txt there, while the checks read
    // path("out.txt"): both must name the same folder.
    std::string command = "cp -r " + examples + "/roads.xml " + examples + "/all.xml " + examples + "/data .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    command = std::string(VEL_TASKRUNNER_PROGRAM) + " all.xml > out.txt 2>&1";
    // std::system returns a wait status, not the exit status, so it is taken apart with the wait
    // macros before the comparison.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitAllSucceeded);
    std::string out = readFile(path("out.txt"));
    // Both lines are searched as one string, which also proves their order and that nothing was
    // printed between them.
    EXPECT_NE(out.find("道路拓扑构建：任务执行成功!\n道路按名称选取：任务执行成功!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 missions run, 2 succeeded, 0 failed, "), std::string::npos) << out;
    for (const char* layer : {"roads_node_vel.shp", "roads_arc_vel.shp", "roads_by_name.shp"})
        EXPECT_FALSE(readFile(path("out/") + layer).empty()) << layer;

    command = std::string(VEL_TASKRUNNER_PROGRAM) + " --help > help.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(readFile(path("help.txt")).find("Usage: taskrunner"), std::string::npos);
}

} // namespace
