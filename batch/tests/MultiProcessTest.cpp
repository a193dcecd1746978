// Multi-process runs: which missions are collected, in which order they are
// released, how many workers run at once, and the worker mode of taskrunner.

#include "MissionTestSupport.h"

#include <TaskRunner/MissionCipher.h>

#include <algorithm>
#include <sys/stat.h>

namespace MissionTest {
namespace {

using TaskRunner::FunctionsProcessing;

// One record of the workers' log, which holds four fields split by white space: a kind word, the
// note, the base and the time. Only the word "start" makes a start event; any other word counts as
// the end of a worker.
struct WorkerEvent {
    bool start;
    std::string note;
    // The folder against which the mission's relative paths resolve.
    std::string base;
    long long time;
};

// Runs against the stand-in worker, which logs its missions to a file.
class MultiProcessTest : public MissionFixture {
protected:
    // The base SetUp goes first, and TearDown undoes the steps before it calls its own base. The
    // settings are environment variables so that a worker process can inherit them.
    void SetUp() override
    {
        MissionFixture::SetUp();
        FunctionsProcessing::setWorkerProgram(VEL_TASKRUNNER_TEST_WORKER);
        setenv("VEL_TEST_WORKER_LOG", path("workers.log").c_str(), 1);
        setenv("VEL_TEST_WORKER_MS", "50", 1);
    }

    void TearDown() override
    {
        // The worker program and the variables belong to the whole process, not to the fixture, so
        // a later test would still see them if they stayed set.
        FunctionsProcessing::setWorkerProgram(nullptr);
        unsetenv("VEL_TEST_WORKER_LOG");
        unsetenv("VEL_TEST_WORKER_MS");
        MissionFixture::TearDown();
    }

    // Reads the log afresh on each call, so a test calls it after the run has returned. The events
    // come in file order, which is not sorted by time.
    std::vector<WorkerEvent> events() const
    {
        std::vector<WorkerEvent> result;
        std::istringstream in(readFile(path("workers.log")));
        std::string kind;
        WorkerEvent event;
        // A record counts only when all four fields were read; a cut-off last record ends the loop
        // without being added. As white space splits the fields, neither a note nor the base
        // folder may contain a blank.
        while (in >> kind >> event.note >> event.base >> event.time) {
            event.start = kind == "start";
            result.push_back(event);
        }
        return result;
    }

    // The notes of the missions in the order the workers started.
    std::vector<std::string> started() const
    {
        std::vector<std::string> notes;
        for (const WorkerEvent& event : events()) {
            if (event.start)
                notes.push_back(event.note);
        }
        return notes;
    }

    // The attributes are pasted straight behind the closing quote of the note, so they must begin
    // with a blank, as in " parrallIndex=\"3\"".
    static std::string mission(const std::string& note, const std::string& attributes = "")
    {
        return "<Mission id=\"32\" note=\"" + note + "\"" + attributes + "><ParaIn><FilePath>x</FilePath></ParaIn>"
            + "</Mission>";
    }
};

TEST_F(MultiProcessTest, MissionsRunByParallelIndexWithUnindexedOnesLast)
{
    // The mission "one" has run="false" and is still expected to start: on a Mission the attribute
    // holds nothing back, while on a Link it does, as the next test shows.
    writeFile(path("job.xml"), "<CartoJobFile>" + mission("none") + mission("three", " parrallIndex=\"3\"")
            + mission("one", " parrallIndex=\"1\" run=\"false\"") + "</CartoJobFile>");
    // One worker at a time: the start order is the release order.
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile_MultiProcess(path("job.xml").c_str(), 1));
    EXPECT_EQ(started(), (std::vector<std::string>{"one", "three", "none"}));
    for (const WorkerEvent& event : events())
        EXPECT_EQ(event.base, dir_);
}

TEST_F(MultiProcessTest, LinkDocumentCollectsTheMissionsOfItsMissionDocumentsInLinkOrder)
{
    // The second document gets a folder of its own, so that its base differs from that of the link
    // document.
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    writeFile(path("first.xml"), "<CartoJobFile>" + mission("a") + mission("b") + "</CartoJobFile>");
    writeFile(path("sub/second.xml"), "<CartoJobFile>" + mission("c") + "</CartoJobFile>");
    writeFile(path("skipped.xml"), "<CartoJobFile>" + mission("skipped") + "</CartoJobFile>");
    writeFile(path("nested.xml"), "<CartoJobFile>" + mission("nested") + "</CartoJobFile>");
    writeFile(path("inner.xml"), "<CartoJobFileLink><Link>nested.xml</Link></CartoJobFileLink>");
    // Five links, of which two yield missions. The one with run="false" is passed over, inner.xml
    // is itself a link document and is not followed to nested.xml, and missing.xml does not fail
    // the call. The reletivePath has no effect either: "a" and "b" still get dir_ as their base.
    writeFile(path("links.xml"),
        "<CartoJobFileLink reletivePath=\"/nowhere\"><Link>first.xml</Link><Link run=\"false\">skipped.xml</Link>"
        "<Link>inner.xml</Link><Link>missing.xml</Link><Link>" + path("sub/second.xml") + "</Link></CartoJobFileLink>");
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile_MultiProcess(path("links.xml").c_str(), 1));
    EXPECT_EQ(started(), (std::vector<std::string>{"a", "b", "c"}));
    // Each mission's relative paths resolve against its own document.
    for (const WorkerEvent& event : events())
        EXPECT_EQ(event.base, event.note == "c" ? path("sub") : dir_) << event.note;
}

TEST_F(MultiProcessTest, NoMoreWorkersRunAtOnceThanTheLimit)
{
    // Longer than the usual 50 ms so that the workers overlap for certain; a worker that ended
    // before the next one started would leave the highest count at 1.
    setenv("VEL_TEST_WORKER_MS", "500", 1);
    std::string missions;
    for (const char* note : {"m1", "m2", "m3", "m4", "m5"})
        missions += mission(note);
    writeFile(path("job.xml"), "<CartoJobFile>" + missions + "</CartoJobFile>");
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile_MultiProcess(path("job.xml").c_str(), 2));
    std::vector<WorkerEvent> log = events();
    // At equal times an end sorts before a start. With two workers running and one replaced within
    // the same tick, the count goes 2, 1, 2; the other way round it would go 2, 3, 2 and look like
    // a broken limit.
    std::stable_sort(log.begin(), log.end(), [](const WorkerEvent& a, const WorkerEvent& b) {
        return a.time < b.time || (a.time == b.time && !a.start && b.start);
    });
    int running = 0;
    int most = 0;
    for (const WorkerEvent& event : log) {
        running += event.start ? 1 : -1;
        most = std::max(most, running);
    }
    EXPECT_EQ(running, 0) << "every worker ended before the call returned";
    // Equality checks both sides: the limit is never passed, and it is reached, so the missions
    // did not simply run one after the other.
    EXPECT_EQ(most, 2);
    std::vector<std::string> notes = started();
    // With two workers the order of the log lines is not fixed, so the notes are compared sorted.
    // A mission run twice or left out would still show.
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
    EXPECT_EQ(FunctionsProcessing::workerCount(), 0);
}

TEST_F(MultiProcessTest, RefusedCallsStartNoWorker)
{
    writeFile(path("job.xml"), "<CartoJobFile>" + mission("a") + "</CartoJobFile>");
    writeFile(path("broken.xml"), "<CartoJobFile><Mission></CartoJobFile>");
    writeFile(path("other.xml"), "<Something>" + mission("a") + "</Something>");
    // When printed is empty the call must print nothing at all; otherwise the text must be a part
    // of what it prints.
    struct Case {
        std::string file;
        uint64_t limit;
        std::string printed;
    };
    // The file job.txt is never written, yet its refusal is silent while missing.xml gets a
    // message: the ending is judged before the file is looked for.
    const std::vector<Case> cases = {
        {"job.xml", 0, ""},
        {"job.xml", 0x100000000ull, ""},  // low 32 bits 0
        {"job.xml", 0xffffffffull, ""},   // -1 as an int
        {"missing.xml", 2, "文件不存在！"},
        {"broken.xml", 2, "字符串不是合法的xml格式！"},
        {"other.xml", 2, ""},
        {"job.txt", 2, ""},
        {"folder.xml", 2, "是文件夹，不是任务文件！"},
    };
    // The folder's name ends in .xml, so it is refused for being a folder and not for its ending.
    std::filesystem::create_directory(path("folder.xml"));
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // An EXPECT, not an ASSERT: leaving the test here would skip the call that ends the
        // capture of standard output.
        EXPECT_FALSE(FunctionsProcessing::DoXMLFile_MultiProcess(path(c.file).c_str(), c.limit)) << c.file;
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.printed.empty())
            EXPECT_EQ(out, "") << c.file << " " << c.limit;
        else
            EXPECT_NE(out.find(c.printed), std::string::npos) << c.file << ": " << out;
    }
    EXPECT_FALSE(FunctionsProcessing::DoXMLFile_MultiProcess(nullptr, 2));
    EXPECT_TRUE(started().empty());
}

TEST_F(MultiProcessTest, EncipheredFileRunsLikeItsPlainText)
{
    writeFile(path("key"), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
    // The variable stays set until the run has returned, because enciphering and running both need
    // the same key file.
    setenv(TaskRunner::kMissionKeyVariable, path("key").c_str(), 1);
    writeFile(path("plain.xml"), "<CartoJobFile>" + mission("late", " parrallIndex=\"9\"") + mission("early",
        " parrallIndex=\"2\"") + "</CartoJobFile>");
    std::string error;
    ASSERT_TRUE(TaskRunner::encipherMissionFile(path("plain.xml"), path("job.mlib"), &error)) << error;
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile_MultiProcess(path("job.mlib").c_str(), 1));
    unsetenv(TaskRunner::kMissionKeyVariable);
    EXPECT_EQ(started(), (std::vector<std::string>{"early", "late"}));
    // The base is the enciphered file's folder, not the deciphered copy's.
    for (const WorkerEvent& event : events())
        EXPECT_EQ(event.base, dir_);
}

// The real worker: taskrunner --mission runs each mission, here deleting one
// shapefile set each.
TEST_F(MissionFixture, TaskrunnerWorkersRunEveryMissionOnce)
{
    std::string missions;
    for (const char* name : {"a", "b", "c"}) {
        makeLayer(std::string(name) + ".shp", name, {{1, 1, "x"}});
        missions += std::string("<Mission id=\"32\" note=\"") + name + "\"><ParaIn><FilePath>" + name
            + ".shp</FilePath></ParaIn></Mission>";
    }
    writeFile(path("job.xml"), "<CartoJobFile>" + missions + "</CartoJobFile>");
    // This test uses the plain MissionFixture, whose TearDown is not the one that resets the
    // worker program, so it does so itself after the run.
    FunctionsProcessing::setWorkerProgram(VEL_TASKRUNNER_PROGRAM);
    EXPECT_TRUE(FunctionsProcessing::DoXMLFile_MultiProcess(path("job.xml").c_str(), 2));
    FunctionsProcessing::setWorkerProgram(nullptr);
    for (const char* name : {"a", "b", "c"})
        EXPECT_FALSE(exists(path(std::string(name) + ".shp"))) << name;
    // A mission file that is not one Mission element fails the worker.
    EXPECT_NE(command(std::string(VEL_TASKRUNNER_PROGRAM) + " --mission '" + path("missing.xml") + "'"), 0);
}

} // namespace
} // namespace MissionTest
