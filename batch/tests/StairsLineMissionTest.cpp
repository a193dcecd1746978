// Mission 67 on one stair polygon and its step lines: the relation a
// Method number picks, the output made after the line layer (over that
// layer itself when the output names it), and the refusals.

#include "MissionTestSupport.h"

#include <StoreCore/LastError.h>

#include <algorithm>

namespace MissionTest {
namespace {

using Vel::StoreCore::LastError;

class StairsLineMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        makeLayer("stair.shp", "stair", {{0, 0, "stair", "", 100}});
        makeSteps();
    }

    // Nine steps crossing the stair from its bottom to its top side.
    void makeSteps()
    {
        std::vector<Shape> steps;
        for (int i = 1; i <= 9; ++i)
            steps.push_back({10.0 * i, -1, "s" + std::to_string(i), "", 0, {{10.0 * i, 101}}});
        makeLayer("steps.shp", "steps", steps);
    }

    static std::string mission(const std::string& parameter, const std::string& paraOut,
        const std::string& need = "<NeedEntity><FilePath>steps</FilePath></NeedEntity>")
    {
        return "<Mission id=\"67\" note=\"台阶线\"><ParaIn><Entity><FilePath>stair</FilePath></Entity>" + need
            + "<Parameter>" + parameter + "</Parameter></ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
    }
};

TEST_F(StairsLineMissionTest, MethodPicksTheRelationAndTheOutputFollowsTheLines)
{
    struct Case {
        const char* label;
        std::string text;
        bool succeeds;
        const char* output;
        const char* cause;
    } cases[] = {
        {"Method 2 intersects", mission("<Method>2</Method><ExtractPercent>1</ExtractPercent>",
                                    "<FilePath>chosen.shp</FilePath>"),
            true, "chosen.shp", nullptr},
        {"Method 0 contains: no step lies inside", mission("<Method>0</Method><ExtractPercent>1</ExtractPercent>",
                                                        "<FilePath>chosen.shp</FilePath>"),
            false, "chosen.shp", nullptr},
        {"no ParaOut child", mission("<Method>2</Method><ExtractPercent>1</ExtractPercent>", ""), false,
            "chosen.shp", "ParaOut"},
        {"no NeedEntity", mission("<Method>2</Method>", "<FilePath>chosen.shp</FilePath>", ""), false, "chosen.shp",
            "NeedEntity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
            std::filesystem::remove(path("chosen") + ext, ignored);
        LastError::clear();
        EXPECT_EQ(run(c.text, dir_), c.succeeds) << LastError::text();
        if (!c.succeeds) {
            EXPECT_FALSE(exists(path(c.output)));
            if (c.cause != nullptr) {
                EXPECT_NE(LastError::text().find(c.cause), std::string::npos) << LastError::text();
            }
            continue;
        }
        std::vector<std::string> chosen = features(path(c.output));
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
    }
}

// An output naming the line layer itself replaces it with the chosen lines
// once they are written; a run that chooses nothing leaves it whole.
TEST_F(StairsLineMissionTest, OutputOverTheLineLayerReplacesItOnlyAfterSuccess)
{
    LastError::clear();
    EXPECT_FALSE(run(mission("<Method>0</Method>", "<FilePath>steps.shp</FilePath>"), dir_));
    EXPECT_EQ(features(path("steps.shp")).size(), 9u);
    LastError::clear();
    ASSERT_TRUE(run(mission("<Method>2</Method><ExtractPercent>0.4</ExtractPercent>", "<FilePath>steps.shp</FilePath>"),
        dir_))
        << LastError::text();
    const size_t kept = features(path("steps.shp")).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 9u);
}

} // namespace
} // namespace MissionTest
