/*
 * Test setup and small helpers for checking which handler a mission reaches. SetUp moves the
 * process into a fresh folder under /tmp, empties the call list and installs the stubs; each stub
 * first adds a Call to the shared list and then answers as the mission tells it to. A test reads
 * that list through calls() or calledNotes(), and the batch log through logLines(). TearDown
 * resets the handlers, returns to the former folder and removes the private one. Working folder
 * and call list belong to the whole process, so two of these tests cannot run at once in threads
 * of one process.
 */
#pragma once

// A private working folder for each test (the batch log is named relative to
// the working folder) and stub mission handlers that record their calls.

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionDispatch.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace RunTest {

struct Call {
    std::string handler;
    // -1 for the four handlers that are given no number; defaultMission records the one it
    // receives.
    int number;
    std::string note;
    std::string base;
};

inline std::vector<Call>& calls()
{
    // One object for the whole program, however many sources include this header. It outlives a
    // single test, which is why SetUp clears it.
    static std::vector<Call> recorded;
    return recorded;
}

inline void record(const char* handler, const Vel::TaskRunner::MissionElement* mission, int number,
    const std::string& base)
{
    calls().push_back({handler, number, Vel::TaskRunner::getAttributeText(mission, "note"), base});
}

// A handler's answer is the mission's "answer" attribute ("true" or not).
inline bool answer(const Vel::TaskRunner::MissionElement* mission)
{
    // Just the exact text "false" makes a handler report failure; any other text, an empty one
    // included, counts as success.
    return Vel::TaskRunner::getAttributeText(mission, "answer") != "false";
}

inline bool roadNet(const Vel::TaskRunner::MissionElement* m, const std::string& base)
{
    record("ParseRoadNetSimplifyMission", m, -1, base);
    return answer(m);
}
inline bool polygonSelect(const Vel::TaskRunner::MissionElement* m, const std::string& base)
{
    record("ParsePolygonSelectMission", m, -1, base);
    return answer(m);
}
inline bool schemaModify(const Vel::TaskRunner::MissionElement* m, const std::string& base)
{
    record("ParseFeatureSchemaModifyMission", m, -1, base);
    return answer(m);
}
inline bool blockBuilder(const Vel::TaskRunner::MissionElement* m, const std::string& base)
{
    record("ParseBlockBuilderMission", m, -1, base);
    return answer(m);
}
inline bool defaultMission(const Vel::TaskRunner::MissionElement* m, int number, const std::string& base)
{
    record("DoDefaultMission", m, number, base);
    return answer(m);
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that does not open yields no characters, so the result is the same empty text as for
    // an empty file. logLines() relies on this when no log was written.
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        previous_ = cwd;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vel-run-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        calls().clear();
        using namespace Vel::TaskRunner;
        // The built-in handler of a name this fixture records comes back
        // after the test.
        roadNetBuiltIn_ = setMissionHandler("ParseRoadNetSimplifyMission", &roadNet);
        setMissionHandler("ParsePolygonSelectMission", &polygonSelect);
        setMissionHandler("ParseFeatureSchemaModifyMission", &schemaModify);
        setMissionHandler("ParseBlockBuilderMission", &blockBuilder);
        setDefaultMissionHandler(&defaultMission);
    }

    void TearDown() override
    {
        using namespace Vel::TaskRunner;
        setMissionHandler("ParseRoadNetSimplifyMission", roadNetBuiltIn_);
        setMissionHandler("ParsePolygonSelectMission", nullptr);
        setMissionHandler("ParseFeatureSchemaModifyMission", nullptr);
        setMissionHandler("ParseBlockBuilderMission", nullptr);
        setDefaultMissionHandler(nullptr);
        // The process leaves the folder before deleting it; if that fails, the assertion returns
        // and nothing is removed.
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The lines of the batch log, without line ends; none when there is no log.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::string text = readFile(path(Vel::TaskRunner::kBatchLogFileName));
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    std::vector<std::string> calledNotes() const
    {
        std::vector<std::string> notes;
        for (const Call& call : calls())
            notes.push_back(call.note);
        return notes;
    }

    std::string dir_;
    std::string previous_;
    Vel::TaskRunner::MissionHandler roadNetBuiltIn_ = nullptr;
};

} // namespace RunTest
