/*
 * Sends small mission elements through the dispatcher and reads from the recorded calls which
 * handler ran, with what number and base folder. Numbers in the table go to a named handler and
 * other readable numbers to the default one, while an unreadable id must reach neither. The last
 * test follows memory releases that are held back until the next dispatch. Handlers, recorded
 * calls and the release mode outlive a single call, so tests clear or reset them between steps.
 */
#include "RunFixture.h"

#include <TaskRunner/MissionDispatch.h>
#include <TaskRunner/ProcessEndRelease.h>

#include <rapidxml/rapidxml.hpp>

#include <vector>

using namespace Vel::TaskRunner;
using namespace RunTest;

namespace {

class MissionDispatchTest : public RunFixture {
protected:
    // Dispatches <Mission id="..."/> (no id attribute when id is null).
    bool dispatch(const char* id)
    {
        // A null id leaves the attribute out, which is a different input from an empty one.
        std::string text = id != nullptr ? std::string("<Mission id=\"") + id + "\"/>" : "<Mission/>";
        // rapidxml parses in place: it writes into the text, needs the closing zero, and its nodes
        // point into this buffer. The buffer must therefore live until the dispatch is done.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        rapidxml::xml_document<char> document;
        document.parse<0>(buffer.data());
        return dispatchMission(document.first_node(), "base");
    }
};

TEST_F(MissionDispatchTest, IdsReachTheirHandlers)
{
    struct Case {
        const char* id;
        const char* handler;
        int number; // the default handler's number; -1 for named handlers
    };
    // Blanks around the number and letters after it are ignored, so " 4 " and "4x" both run as 4.
    // Neighbours differ: 681 has a named handler and 680 goes to the default. For the id "-1" the
    // number really is -1, and the handler's name tells it from the marker.
    const Case cases[] = {
        {"0", "ParseRoadNetSimplifyMission", -1},
        {"3", "ParseRoadNetSimplifyMission", -1},
        {"4", "ParsePolygonSelectMission", -1},
        {" 4 ", "ParsePolygonSelectMission", -1},
        {"4x", "ParsePolygonSelectMission", -1},
        {"45", "ParseFeatureSchemaModifyMission", -1},
        {"46", "ParseFeatureSchemaModifyMission", -1},
        {"68", "ParseBlockBuilderMission", -1},
        {"681", "ParseBlockBuilderMission", -1},
        {"2", "DoDefaultMission", 2},
        {"143", "DoDefaultMission", 143},
        {"402", "DoDefaultMission", 402},
        {"680", "DoDefaultMission", 680},
        {"1701", "DoDefaultMission", 1701},
        {"-1", "DoDefaultMission", -1},
    };
    for (const Case& c : cases) {
        calls().clear();
        EXPECT_TRUE(dispatch(c.id)) << c.id;
        // Asserted, since the lines below read the first call.
        ASSERT_EQ(calls().size(), 1u) << c.id;
        EXPECT_EQ(calls()[0].handler, c.handler) << c.id;
        EXPECT_EQ(calls()[0].number, c.number) << c.id;
        EXPECT_EQ(calls()[0].base, "base") << c.id;
    }
}

TEST_F(MissionDispatchTest, MissingOrUnreadableIdsFailWithoutAnyHandler)
{
    // Without a defined rule these would read as 0 and run mission 0.
    for (const char* id : {static_cast<const char*>(nullptr), "", "abc", "99999999999"}) {
        // The four ids stand for no attribute, an empty one, no digits, and a number too large for
        // a 32-bit int.
        calls().clear();
        EXPECT_FALSE(dispatch(id)) << (id ? id : "(none)");
        EXPECT_TRUE(calls().empty()) << (id ? id : "(none)");
    }
}

TEST_F(MissionDispatchTest, NumbersWithoutAnInstalledHandlerFail)
{
    // A null handler takes the named one out. Mission 4 then fails; it does not fall back to the
    // default handler.
    setMissionHandler("ParsePolygonSelectMission", nullptr);
    EXPECT_FALSE(dispatch("4"));
    EXPECT_TRUE(calls().empty());
    // The built-in default refuses.
    setDefaultMissionHandler(nullptr);
    EXPECT_FALSE(dispatch("143"));
    EXPECT_TRUE(calls().empty());
}

TEST(MissionDispatchTable, ServesTheListedNumbersOnly)
{
    int served = 0;
    // The last number is included. The total of 254 has to change along with the table whenever a
    // number is added or removed.
    for (int number = 0; number <= kLastTableNumber; ++number)
        served += missionHandlerName(number) != nullptr ? 1 : 0;
    EXPECT_EQ(served, 254);
    EXPECT_STREQ(missionHandlerName(301), "ParseDataMergeMission");
    EXPECT_STREQ(missionHandlerName(404), "ParsePolygonSegmentMission");
    // Null means the table has no entry; 143 is still dispatched, by the default handler.
    EXPECT_EQ(missionHandlerName(143), nullptr);
    EXPECT_EQ(missionHandlerName(-1), nullptr);
    EXPECT_EQ(missionHandlerName(682), nullptr);
    // An unknown name is refused with null and adds no entry.
    EXPECT_EQ(setMissionHandler("NoSuchMission", &roadNet), nullptr);
}

} // namespace

// Memory a mission hands back goes at once, or, in a process that ends
// with its run, when the next mission starts (never piling up over a run).
TEST_F(MissionDispatchTest, ReleasesWaitForTheNextMissionOnlyWhenTheProcessEnds)
{
    // The lambda holds this counter by reference, so every kept release must run before the test
    // returns; the last step sees to that.
    int released = 0;
    auto release = [&released]() { ++released; };
    ProcessEndRelease::releaseLater(release);
    EXPECT_EQ(released, 1);

    // From here releases are kept: two are added and the count stays at 1.
    ProcessEndRelease::setProcessEndsAfterRun(true);
    ProcessEndRelease::releaseLater(release);
    ProcessEndRelease::releaseLater(release);
    EXPECT_EQ(released, 1);
    // The next mission starts, whatever becomes of it.
    EXPECT_FALSE(dispatch("x"));
    // The dispatch failed on its id, yet both kept releases ran first: 1 + 2 = 3.
    EXPECT_EQ(released, 3);
    ProcessEndRelease::releaseLater(release);
    // Switching the mode off does not run what is already kept, so the count stays at 3 until
    // releaseKept makes it 4. It also restores the mode for later tests in this process.
    ProcessEndRelease::setProcessEndsAfterRun(false);
    EXPECT_EQ(released, 3);
    ProcessEndRelease::releaseKept();
    EXPECT_EQ(released, 4);
}
