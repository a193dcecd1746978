// Mission 92 on two small point layers sharing a class value: the report
// lines of the joint and the single-layer modes, the flags of rewritten
// values in the lines, and an earlier report kept by a run that fails.

#include "MissionTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>
#include <sstream>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

// The tests run mission 92 over two point layers whose class values overlap in "A" alone, so a
// shared value can be told from one that a single layer holds ("B" in one, "C" in two). SetUp
// writes the layers, mission() builds the XML around a test's own settings, and reportLines()
// reads back the report that the run left in the fixture's folder.
class AttributeCheckReportTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        makeLayer("one.shp", "one", {{0, 0, "A"}, {1, 1, "B"}});
        makeLayer("two.shp", "two", {{2, 2, "A"}, {3, 3, "C"}});
    }

    // The default layers both name CLASS as their field; a test passes its own list to leave the
    // attribute out or to name a layer that SetUp did not make.
    static std::string mission(const std::string& parameter,
        const std::string& layers = "<FilePath field=\"CLASS\">one</FilePath><FilePath field=\"CLASS\">two</FilePath>")
    {
        return "<Mission id=\"92\" note=\"属性检查\"><ParaIn><Layers>" + layers + "</Layers><Parameter>" + parameter
            + "</Parameter></ParaIn><ParaOut><Report>report.txt</Report></ParaOut></Mission>";
    }

    std::vector<std::string> reportLines() const
    {
        std::vector<std::string> lines;
        // A newline at the end of the report adds no empty entry, while a blank line inside it
        // would be kept and fail a comparison.
        std::istringstream in(readFile(path("report.txt")));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(AttributeCheckReportTest, ModesWriteTheirLines)
{
    struct Case {
        const char* label;
        std::string parameter;
        std::vector<std::string> lines; // in any order
    } cases[] = {
        {"joint, values of one layer left out", "<DealNotSame>false</DealNotSame>", {"A: one, two"}},
        {"joint, every value", "<DealNotSame>true</DealNotSame>", {"A: one, two", "B: one", "C: two"}},
        {"single layers, every layer's lines kept",
            "<IsSingleLayerProcess>true</IsSingleLayerProcess><DealNotSame>true</DealNotSame>",
            {"A: one", "B: one", "A: two", "C: two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LastError::clear();
        ASSERT_TRUE(run(mission(c.parameter), dir_)) << LastError::text();
        std::vector<std::string> lines = reportLines();
        std::vector<std::string> expected = c.lines;
        // Sorting frees the order of lines but keeps duplicates, so a line written twice still
        // fails. The order of layers within a line stays checked: "A: two, one" would not match.
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

// Rewritten values give each layer's flag in brackets after its name, and
// the layers hold the flagged values afterwards.
TEST_F(AttributeCheckReportTest, RewrittenValuesNameTheirFlags)
{
    LastError::clear();
    ASSERT_TRUE(run(mission("<DealSame>true</DealSame><PointLayerExt>p</PointLayerExt>"), dir_)) << LastError::text();
    const std::vector<std::string> lines = reportLines();
    // The sizes are asserted before front() and back() are used, which are undefined on an empty
    // vector.
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> one = features(path("one.shp"));
    const std::vector<std::string> two = features(path("two.shp"));
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(one.front(), "A");
    EXPECT_NE(two.front(), "A");
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The line must open with the original value "A", although the layers now hold something else;
    // the flag's text is left open.
    EXPECT_EQ(lines.front().rfind("A: one(", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find("), two("), std::string::npos) << lines.front();
    // "B" occurs in one layer, so DealSame must leave it as it was.
    EXPECT_EQ(one.back(), "B");
}

TEST_F(AttributeCheckReportTest, FailedRunKeepsTheEarlierReport)
{
    writeFile(path("report.txt"), "earlier\n");
    LastError::clear();
    EXPECT_FALSE(run(mission("", "<FilePath>one</FilePath><FilePath>two</FilePath>"), dir_));
    EXPECT_NE(LastError::text().find("field"), std::string::npos) << LastError::text();
    // This run fails for another reason, a layer that does not exist, and the report is compared
    // after both failures.
    EXPECT_FALSE(run(mission("", "<FilePath field=\"CLASS\">gone</FilePath>"), dir_));
    EXPECT_EQ(readFile(path("report.txt")), "earlier\n");
}

} // namespace
} // namespace MissionTest
