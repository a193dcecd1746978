/*
 * Runs small XML documents, written to the fixture's folder or passed as text, through DoXMLFile,
 * DoXMLNode and DoMissionNode, then compares the returned bool, the batch log and the recorded
 * handler calls with what is expected. The log and the call list both grow from run to run within
 * a test. A test that runs several documents therefore deletes the log, clears the calls, or
 * counts on the sum of the runs. Paths are built with path() because the expected log lines quote
 * them in full.
 */
#include "RunFixture.h"

#include <TaskRunner/FunctionsProcessing.h>

#include <algorithm>
#include <sys/stat.h>

using namespace Vel::TaskRunner;
using namespace RunTest;

namespace {

using Lines = std::vector<std::string>;

std::string missionFile(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CartoJobFile>\n" + children + "</CartoJobFile>\n";
}

class FunctionsProcessingTest : public RunFixture {
protected:
    // Returns the full path because the tests both run that path and expect it as the first line
    // of the log.
    std::string write(const std::string& name, const std::string& text)
    {
        writeFile(path(name), text);
        return path(name);
    }
};

TEST_F(FunctionsProcessingTest, LogsEachMissionOutcomeAndClosesWithAnEmptyLine)
{
    // Four Mission elements sit directly under the root: A, B, C and one without a note. Other is
    // passed over, and the Mission inside Junk is not looked for, so the counts are 4 run, 3
    // succeeded and 1 failed. The answer attribute set to false makes B's handler report failure.
    std::string file = write("job.xml",
        missionFile("<Mission id=\"4\" note=\"A\"/>\n<Other/>\n<Mission id=\"4\" note=\"B\" answer=\"false\"/>\n"
                    "<Junk><Mission id=\"4\" note=\"nested, not a mission of the file\"/></Junk>\n"
                    "<Mission id=\"4\" note=\"C\"/>\n<Mission id=\"4\"/>\n"));
    RunSummary summary;
    // B's failure neither stops C from running nor turns the result of the whole file to false.
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false, &summary));
    // The log holds the path, one outcome line per mission starting with its note, a reason line
    // directly after a failure, and the empty closing line. A mission without a note gets the bare
    // outcome text.
    EXPECT_EQ(logLines(),
        (Lines{file, "A任务执行成功!", "B任务执行失败!", "失败原因：任务 4（B）：处理程序未留下原因", "C任务执行成功!",
            "任务执行成功!", ""}));
    EXPECT_EQ(summary.missionsRun, 4);
    EXPECT_EQ(summary.missionsSucceeded, 3);
    EXPECT_EQ(summary.missionsFailed, 1);
}

TEST_F(FunctionsProcessingTest, MissionWhileNumRepeatsEachMissionInARow)
{
    struct Case {
        const char* count;
        Lines calls;
    };
    // A count of 3 finishes all of A's runs before B starts, giving A A A B B B and not A B A B.
    // Zero, a negative number, text, an empty element and an absent element each fall back to one
    // run per mission.
    const Case cases[] = {
        {"<MissionWhileNum>3</MissionWhileNum>", {"A", "A", "A", "B", "B", "B"}},
        {"<MissionWhileNum>0</MissionWhileNum>", {"A", "B"}},
        {"<MissionWhileNum>-2</MissionWhileNum>", {"A", "B"}},
        {"<MissionWhileNum>three</MissionWhileNum>", {"A", "B"}},
        {"<MissionWhileNum></MissionWhileNum>", {"A", "B"}},
        {"", {"A", "B"}},
    };
    for (const Case& c : cases) {
        calls().clear();
        // The log is appended to, so without this removal the second case would find eight lines
        // where four are expected: the path, A, B and the closing line.
        std::remove(path(kBatchLogFileName).c_str());
        std::string file = write("job.xml",
            missionFile(std::string(c.count) + "<Mission id=\"4\" note=\"A\"/><Mission id=\"0\" note=\"B\"/>"));
        EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false));
        EXPECT_EQ(calledNotes(), c.calls) << c.count;
        // One log line per mission, however often it ran.
        EXPECT_EQ(logLines().size(), 4u) << c.count;
    }
}

TEST_F(FunctionsProcessingTest, OnlyTheExactTextFalseSkipsAMission)
{
    // The comparison is case-sensitive and does not read the value as a boolean: a is skipped,
    // while "False", "0" and an empty value still run b, c and d.
    std::string file = write("job.xml",
        missionFile("<Mission id=\"4\" note=\"a\" run=\"false\"/><Mission id=\"4\" note=\"b\" run=\"False\"/>"
                    "<Mission id=\"4\" note=\"c\" run=\"0\"/><Mission id=\"4\" note=\"d\" run=\"\"/>"));
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false));
    EXPECT_EQ(calledNotes(), (Lines{"b", "c", "d"}));

    // A file whose one mission is skipped still counts as a mission file: it returns true and
    // writes the closing line. A file with no Mission at all, tested further down, returns false
    // and stops after the path line.
    std::string skipped = write("skip.xml", missionFile("<Mission id=\"4\" run=\"false\"/>"));
    std::remove(path(kBatchLogFileName).c_str());
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(skipped.c_str(), nullptr, false));
    EXPECT_EQ(logLines(), (Lines{skipped, ""}));
}

TEST_F(FunctionsProcessingTest, FilesThatCannotBeRunReturnFalse)
{
    // Empty text means the file is not created, which is how missing.xml stays missing. A file of
    // zero bytes cannot be expressed here and is therefore checked ahead of the loop.
    struct Case {
        std::string name;
        std::string text; // not written when empty
        Lines log;
    };
    const std::string notMissionFile = "不是任务文件（根元素应为 CartoJobFile 或 CartoJobFileLink）！";
    const Case cases[] = {
        {"upper.XML", missionFile("<Mission id=\"4\"/>"), {}},
        {"upper.Mlib", "x", {}},
        {"job.txt", missionFile("<Mission id=\"4\"/>"), {}},
        {"missing.xml", "", {"文件不存在！" + path("missing.xml")}},
        {"broken.xml", "<CartoJobFile>\n<Mission id=\"4\">\n</CartoJobFile>",
            {"字符串不是合法的xml格式！" + path("broken.xml") + " 第3行：unexpected end of data"}},
        {"plain.xml", "just text", {"字符串不是合法的xml格式！" + path("plain.xml") + " 第1行：expected <"}},
        {"bad-attribute.xml", "<CartoJobFile>\n\n  <Mission id=4/>\n</CartoJobFile>",
            {"字符串不是合法的xml格式！" + path("bad-attribute.xml") + " 第3行：expected ' or \""}},
        {"blank.xml", " \n\t\n", {"文件为空！" + path("blank.xml")}},
        {"other.xml", "<Jobs><Mission id=\"4\"/></Jobs>", {notMissionFile + path("other.xml")}},
        {"declaration.xml", "<?xml version=\"1.0\"?>", {notMissionFile + path("declaration.xml")}},
    };
    writeFile(path("empty.xml"), "");
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path("empty.xml").c_str(), nullptr, false));
    EXPECT_EQ(logLines(), (Lines{"文件为空！" + path("empty.xml")}));
    for (const Case& c : cases) {
        // Starting without a log lets c.log be compared with the whole log. For the silent
        // refusals no file is created, and logLines() then has to give an empty list.
        std::remove(path(kBatchLogFileName).c_str());
        std::string file = path(c.name);
        if (!c.text.empty())
            write(c.name, c.text);
        EXPECT_FALSE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false)) << c.name;
        EXPECT_EQ(logLines(), c.log) << c.name;
    }
    // The calls are not cleared in this test, so this one check covers the empty file and every
    // row of the table.
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(nullptr, nullptr, false));

    // A folder of a mission file's name is refused, by name, before any read.
    for (const char* name : {"folder.xml", "folder.mlib"}) {
        ASSERT_EQ(mkdir(path(name).c_str(), 0700), 0);
        std::remove(path(kBatchLogFileName).c_str());
        EXPECT_FALSE(FunctionsProcessing::DoXMLFile(path(name).c_str(), nullptr, false)) << name;
        EXPECT_FALSE(FunctionsProcessing::DoMissionNode(path(name).c_str(), nullptr, false)) << name;
        // Both functions refuse the folder with the same line, hence two copies of it.
        EXPECT_EQ(logLines(), Lines(2, "是文件夹，不是任务文件！" + path(name))) << name;
    }

    // A mission document without missions logs its path and returns false.
    std::remove(path(kBatchLogFileName).c_str());
    std::string none = write("none.xml", missionFile("<RelativePath>/tmp</RelativePath>"));
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(none.c_str(), nullptr, false));
    EXPECT_EQ(logLines(), (Lines{none}));
}

// Opens all the levels before closing them, so nested("a", 2) gives <a><a></a></a> and the depth
// equals the argument.
std::string nested(const char* name, size_t levels)
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += std::string("<") + name + ">";
    for (size_t i = 0; i < levels; ++i)
        text += std::string("</") + name + ">";
    return text;
}

// The parser descends once per level: a file nested deep enough to exhaust
// the stack is refused before parsing, while markup that opens no element
// (comments, CDATA, quoted '>', self-closing tags) does not count.
TEST_F(FunctionsProcessingTest, DocumentsNestedTooDeepAreRefusedBeforeParsing)
{
    const std::string deep = nested("a", 300000);
    std::string file = write("deep.xml", missionFile("<Mission id=\"4\" note=\"x\">" + deep + "</Mission>"));
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false));
    EXPECT_FALSE(FunctionsProcessing::DoXMLNode(("<Mission id=\"4\">" + deep + "</Mission>").c_str(), nullptr, false));
    // The file's line names it; a mission text has no file to name.
    EXPECT_EQ(logLines(), (Lines{"xml元素嵌套过深，未读取！" + file, "xml元素嵌套过深，未读取！"}));
    EXPECT_TRUE(calls().empty());

    // Each pass holds four <a> texts that open nothing, in a comment, a CDATA section, a quoted
    // value and a processing instruction. Counting them as open elements would reach 1600 levels,
    // whereas the deepest real element lies at 202: the root, the Mission and the 200 nested ones.
    std::string flat;
    for (int i = 0; i < 400; ++i)
        flat += "<!-- <a> --><![CDATA[<a>]]><b x=\"/>\" y='<a>'/><?pi <a>?>";
    std::remove(path(kBatchLogFileName).c_str());
    file = write("flat.xml",
        missionFile("<Mission id=\"4\" note=\"x\">" + flat + nested("a", 200) + "</Mission>"));
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false));
    EXPECT_EQ(calledNotes(), (Lines{"x"}));
}

TEST_F(FunctionsProcessingTest, BaseIsTheCallersThenRelativePathThenTheFilesFolder)
{
    ASSERT_EQ(mkdir(path("data").c_str(), 0700), 0);
    struct Case {
        const char* callerBase;
        std::string relativePath;
        std::string expected;
    };
    // The first usable base wins: the caller's, then RelativePath, then the folder of the file. An
    // empty string or a folder that does not exist counts as not given, so "/no/such/folder" falls
    // through to dir_ and "nowhere" does the same.
    const Case cases[] = {
        {nullptr, "", dir_},
        {nullptr, "<RelativePath/>", dir_},
        {nullptr, "<RelativePath>" + path("data") + "</RelativePath>", path("data")},
        {nullptr, "<RelativePath>" + path("nowhere") + "</RelativePath>", dir_},
        {"", "<RelativePath>" + path("data") + "</RelativePath>", path("data")},
        {"/tmp", "<RelativePath>" + path("data") + "</RelativePath>", "/tmp"},
        {"/no/such/folder", "", dir_},
    };
    for (const Case& c : cases) {
        calls().clear();
        std::string file = write("job.xml", missionFile(c.relativePath + "<Mission id=\"4\"/>"));
        EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), c.callerBase, false));
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].base, c.expected) << c.relativePath;
    }
}

TEST_F(FunctionsProcessingTest, FileNamedWithoutAFolderHasTheWorkingFolderAsBase)
{
    // Layers named after the base (topology layers) need a folder to go to.
    write("job.xml", missionFile("<Mission id=\"4\"/>"));
    // The bare name is found only if the process runs in the folder write() uses, so the fixture
    // has to set the working folder.
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile("job.xml", nullptr, false));
    ASSERT_EQ(calls().size(), 1u);
    char cwd[4096];
    // The expected base comes from getcwd and not from dir_, since getcwd returns a path with
    // symbolic links resolved and the two spellings can differ.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(calls()[0].base, cwd);
}

TEST_F(FunctionsProcessingTest, ConsoleFlagSendsMissionLinesToStandardOutput)
{
    std::string file = write("job.xml", missionFile("<WriteToConsole>true</WriteToConsole><Mission id=\"4\"/>"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(file.c_str(), nullptr, false));
    std::string printed = testing::internal::GetCapturedStdout();
    // The path line follows the caller's flag; the rest the document's.
    EXPECT_EQ(logLines(), (Lines{file}));
    // The second line break is the empty closing line, which follows the mission lines to the
    // console.
    EXPECT_EQ(printed, "任务执行成功!\n\n");
}

TEST_F(FunctionsProcessingTest, LinkFilesRunTheirLinksInOrderAndStopCycles)
{
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("dir.xml").c_str(), 0700), 0);
    write("sub/a.xml", missionFile("<Mission id=\"4\" note=\"a\"/>"));
    write("b.xml", missionFile("<Mission id=\"4\" note=\"b\"/>"));
    write("sub/inner.xml",
        "<CartoJobFileLink><Link>" + path("b.xml") + "</Link><Link>" + path("top.xml") + "</Link></CartoJobFileLink>");
    // Relative links start from the link file's folder. In order: a runs, the link with "false" is
    // skipped, the empty one is ignored, missing.xml fails, inner.xml runs b and then meets
    // top.xml again, b runs once more, and dir.xml fails. That gives the calls a, b, b and three
    // failed files. Reaching b.xml twice is no cycle, because it is not still being run when the
    // second link comes.
    std::string top = write("top.xml",
        "<CartoJobFileLink>\n<Link>sub/a.xml</Link>\n<Link run=\"false\">b.xml</Link>\n<Link></Link>\n"
        "<Link>missing.xml</Link>\n<Link run=\"False\">sub/inner.xml</Link>\n<Link>b.xml</Link>\n"
        "<Link>" + path("dir.xml") + "</Link>\n</CartoJobFileLink>");
    RunSummary summary;
    // The three files left out do not turn the result to false. The one summary also collects what
    // the nested link file runs.
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(top.c_str(), nullptr, false, &summary));
    EXPECT_EQ(calledNotes(), (Lines{"a", "b", "b"}));
    EXPECT_EQ(summary.missionsRun, 3);
    // The missing file, the cycle and the folder are files left out of the
    // run, and the log names them.
    EXPECT_EQ(summary.filesFailed, 3);
    Lines log = logLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), top);
    EXPECT_EQ(log[1], "综合开始！");
    EXPECT_EQ(log.back(), "综合完成！");
    // Either spelling of the path is accepted, so the test does not depend on how a link back to
    // top.xml is written out.
    bool cycleLogged = false;
    for (const std::string& line : log)
        cycleLogged = cycleLogged || line == "链接文件循环引用，已跳过！" + path("sub/../top.xml")
            || line == "链接文件循环引用，已跳过！" + path("top.xml");
    EXPECT_TRUE(cycleLogged);
    for (const std::string& line : {"链接的文件不存在，已跳过！" + path("missing.xml") + "（链接文件 " + top + "）",
             "是文件夹，不是任务文件！" + path("dir.xml")}) {
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
        EXPECT_NE(std::find(summary.failureLines.begin(), summary.failureLines.end(), line),
            summary.failureLines.end()) << line;
    }

    // A link file without any Link returns false, like a mission file without missions.
    std::string empty = write("empty-link.xml", "<CartoJobFileLink writeToConsole=\"false\"/>");
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile(empty.c_str(), nullptr, false));
}

TEST_F(FunctionsProcessingTest, LinkBaseReachesEveryLinkedMission)
{
    ASSERT_EQ(mkdir(path("data").c_str(), 0700), 0);
    // The link file's base arrives as a caller's base would, so it outranks the /tmp given here
    // even though that folder exists.
    write("a.xml", missionFile("<RelativePath>/tmp</RelativePath><Mission id=\"4\"/>"));
    std::string top = write("top.xml",
        "<CartoJobFileLink relativePath=\"" + path("data") + "\"><Link>a.xml</Link></CartoJobFileLink>");
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile(top.c_str(), nullptr, false));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].base, path("data"));
}

TEST_F(FunctionsProcessingTest, SingleMissionsRunFromTextAndFile)
{
    // A mission given as text may have any element name, and its run attribute is not looked at:
    // this one runs despite "false".
    EXPECT_TRUE(FunctionsProcessing::DoXMLNode("<Any id=\"4\" note=\"n\" run=\"false\"/>", nullptr, false));
    EXPECT_FALSE(FunctionsProcessing::DoXMLNode("<Any id=\"4\" answer=\"false\"/>", "b", false));
    EXPECT_FALSE(FunctionsProcessing::DoXMLNode("<Any", nullptr, false));
    EXPECT_FALSE(FunctionsProcessing::DoXMLNode(nullptr, nullptr, false));
    // Single missions write neither a path line nor a closing line, and the null text leaves no
    // line at all. Without a note, the reason names the mission by its id alone.
    EXPECT_EQ(logLines(), (Lines{"n任务执行成功!", "任务执行失败!", "失败原因：任务 4：处理程序未留下原因",
                              "字符串不是合法的xml格式！第1行：expected >"}));
    ASSERT_EQ(calls().size(), 2u);
    // No folder is searched for here: a null base reaches the handler as an empty string, and "b"
    // arrives unchanged.
    EXPECT_EQ(calls()[0].base, "");
    EXPECT_EQ(calls()[1].base, "b");

    std::string file = write("one.xml", "<Mission id=\"0\" note=\"x\"/>");
    EXPECT_TRUE(FunctionsProcessing::DoMissionNode(file.c_str(), nullptr, false));
    EXPECT_FALSE(FunctionsProcessing::DoMissionNode(path("nope.xml").c_str(), nullptr, false));
    // The missing file adds no call, so the last entry is still the mission of one.xml, whose id 0
    // leads to this handler.
    EXPECT_EQ(calls().back().handler, "ParseRoadNetSimplifyMission");
}

} // namespace
