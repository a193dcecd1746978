// Mission 301 on small line layers: the series of indexed layers with gaps,
// the list with a selection that selects nothing, duplicates left out per
// input, and the refusals.

#include "MissionTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

// Runs merges over three small line layers that SetUp builds anew for each test, always into
// merged.shp. Features are recognised by their class text, so a repeated geometry can still be
// told apart by the layer it came from.
class DataMergeMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before layers are made in its folder.
        MissionFixture::SetUp();
        makeLayer("first.shp", "first", {{0, 0, "a", "", 0, {{1, 0}}}, {0, 1, "b", "", 0, {{1, 1}}}});
        // "a" again, vertex for vertex, and one of its own.
        makeLayer("second.shp", "second", {{0, 0, "a2", "", 0, {{1, 0}}}, {0, 5, "c", "", 0, {{1, 5}}}});
        // The series: only index 1 exists.
        makeLayer("part1.shp", "part1", {{0, 0, "p", "", 0, {{2, 2}}}});
    }

    // The default output is the file that merged() reads; a refusal case passes its own paraOut to
    // leave the FilePath out.
    static std::string mission(const std::string& paraIn, const std::string& paraOut = "<FilePath>merged.shp</FilePath>")
    {
        return "<Mission id=\"301\" note=\"合并\"><ParaIn>" + paraIn + "</ParaIn><ParaOut>" + paraOut
            + "</ParaOut></Mission>";
    }

    // Sorted so that the comparison does not depend on the order of merging; repeated names stay
    // visible.
    std::vector<std::string> merged() const
    {
        std::vector<std::string> names = features(path("merged.shp"));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DataMergeMissionTest, SeriesAndListMergeWhatTheySelect)
{
    // "a2" has the vertices of "a". With deleteDuplicate on the second input it is dropped,
    // leaving a, b, c; on the first input the attribute changes nothing, as "a" and "b" differ,
    // and all four stay.
    struct Case {
        const char* label;
        std::string paraIn;
        std::vector<std::string> names;
    } cases[] = {
        {"series of 3, only index 1 opens", "<FilePath>part</FilePath><MissionWhileNum>3</MissionWhileNum>", {"p"}},
        {"list, every layer", "<FilePath>first</FilePath><FilePath>second</FilePath>", {"a", "a2", "b", "c"}},
        {"list, a selection of nothing adds nothing",
            "<FilePath SQL=\"CLASS = 'none'\">first</FilePath><FilePath>second</FilePath>", {"a2", "c"}},
        {"list, a selection", "<FilePath SQL=\"CLASS = 'b'\">first</FilePath><FilePath>second</FilePath>",
            {"a2", "b", "c"}},
        {"duplicates left out where asked", "<FilePath>first</FilePath><FilePath deleteDuplicate=\"true\">second</FilePath>",
            {"a", "b", "c"}},
        {"duplicates kept without the attribute",
            "<FilePath deleteDuplicate=\"true\">first</FilePath><FilePath>second</FilePath>", {"a", "a2", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LastError::clear();
        // The cases share one output file, so a failed run has to end the test: merged() would
        // otherwise read the result of the case before. The exact lists also show that nothing of
        // an earlier case remains.
        ASSERT_TRUE(run(mission(c.paraIn), dir_)) << LastError::text();
        EXPECT_EQ(merged(), c.names);
    }
}

TEST_F(DataMergeMissionTest, RefusalsNameTheirCause)
{
    struct Case {
        const char* label;
        std::string text;
        const char* cause;
    } cases[] = {
        {"series where no index opens", mission("<FilePath>gone</FilePath><MissionWhileNum>2</MissionWhileNum>"),
            "gone"},
        {"negative count", mission("<FilePath>first</FilePath><MissionWhileNum>-1</MissionWhileNum>"),
            "MissionWhileNum"},
        {"no output FilePath", mission("<FilePath>first</FilePath>", "<Note>merged.shp</Note>"), "ParaOut"},
        {"no input layer", mission("<MissionWhileNum>0</MissionWhileNum>"), "ParaIn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared so that the cause found below comes from this case and not from an earlier
        // refusal.
        LastError::clear();
        EXPECT_FALSE(run(c.text, dir_));
        EXPECT_NE(LastError::text().find(c.cause), std::string::npos) << LastError::text();
        // No case here succeeds and SetUp makes no such file, so a merged.shp could only come from
        // a refused mission.
        EXPECT_FALSE(exists(path("merged.shp")));
    }
}

} // namespace
} // namespace MissionTest
