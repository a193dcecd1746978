// The default handler and its mission 88 (representatives of field classes).

#include "MissionTestSupport.h"

namespace MissionTest {
namespace {

class DefaultMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        database_ = path("data.sqlite");
    }

    // Mission 88 over layer "in" of the database into layer "out".
    bool select(const std::string& settings, const std::string& output = "out")
    {
        return run("<Mission id=\"88\"><ParaIn><FilePath>in</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>" + output + "</FilePath></ParaOut></Mission>",
            database_);
    }

    std::vector<std::string> out() const { return features(database_ + ";out"); }

    std::string database_;
};

TEST_F(DefaultMissionTest, OneRepresentativePerClassWithoutADistance)
{
    // Classes of 4, 1 and 2 features; each gives its first feature.
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "1"}, {1, 0, "b", "1"}, {2, 0, "a", "2"}, {3, 0, "c", "1"}, {4, 0, "a", "3"},
            {5, 0, "c", "2"}, {6, 0, "a", "4"}});
    EXPECT_TRUE(select("<Field>CLASS</Field>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/1", "b/1", "c/1"}));
    // The input stays as it was.
    EXPECT_EQ(features(database_ + ";in").size(), 7u);

    // Without a field, or with one the layer lacks, nothing is selected.
    EXPECT_FALSE(select(""));
    EXPECT_FALSE(select("<Field>NOSUCH</Field>"));
}

TEST_F(DefaultMissionTest, ThinningKeepsFeaturesApartWithinEachClass)
{
    makeLayer("data.sqlite", "in",
        {
            {0, 0, "a", "1"},
            {5, 20, "a", "2"}, // 5 apart in x, 20 in y: kept
            {5, 25, "a", "3"}, // 5 and 5 from the one before: dropped
            {1, 1, "b", "1"},  // another class: kept however near
            {40, 40, "a", "4"},
        });
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>10</BufferDis>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/1", "a/2", "a/4", "b/1"}));
}

TEST_F(DefaultMissionTest, AuxiliaryTextNarrowsTheThinnedClasses)
{
    makeLayer("data.sqlite", "in",
        {{0, 0, "a", "a-b"}, {100, 0, "a", "xaby"}, {200, 0, "a", "ab"}, {300, 0, "b", "zz"}});
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>1</BufferDis><AuxField value=\"ab\">AUX</AuxField>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/xaby", "a/ab"}));
    // A field the layer lacks turns the filter off.
    EXPECT_TRUE(select("<Field>CLASS</Field><BufferDis>1</BufferDis><AuxField value=\"ab\">NOSUCH</AuxField>"));
    EXPECT_EQ(out(), (std::vector<std::string>{"a/a-b", "a/xaby", "a/ab", "b/zz"}));
}

TEST_F(DefaultMissionTest, SameLayerOutputReplacesItsInputOnlyAfterSuccess)
{
    makeLayer("data.sqlite", "in", {{0, 0, "a"}, {1, 0, "a"}, {2, 0, "b"}});
    // A failed selection leaves the input whole.
    EXPECT_FALSE(select("<Field>NOSUCH</Field>", "in"));
    EXPECT_EQ(features(database_ + ";in").size(), 3u);
    EXPECT_TRUE(select("<Field>CLASS</Field>", "in"));
    EXPECT_EQ(features(database_ + ";in"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DefaultMissionTest, IdsWithoutABodyTouchNoStore)
{
    makeLayer("data.sqlite", "in", {{0, 0, "a"}, {1, 0, "b"}});
    for (const char* id : {"8", "143", "1701"}) {
        EXPECT_FALSE(run(std::string("<Mission id=\"") + id
                + "\"><ParaIn><FilePath>in</FilePath></ParaIn><ParaOut><FilePath>in</FilePath>"
                  "<FilePath>made</FilePath></ParaOut></Mission>",
            database_))
            << id;
        EXPECT_EQ(features(database_ + ";in").size(), 2u) << id;
        EXPECT_EQ(openStore(database_ + ";made"), nullptr) << id;
        EXPECT_EQ(openStore(database_ + ";in_thesamefilename"), nullptr) << id;
    }
    // The frame's own refusals.
    EXPECT_FALSE(run("<Mission id=\"88\"/>", database_));
    EXPECT_FALSE(run("<Mission id=\"88\"><ParaIn><Field>CLASS</Field></ParaIn></Mission>", database_));
    EXPECT_FALSE(run("<Mission id=\"88\"><ParaIn><FilePath>missing</FilePath><Field>CLASS</Field></ParaIn>"
                     "<ParaOut><FilePath>out</FilePath></ParaOut></Mission>",
        path("")));
}

} // namespace
} // namespace MissionTest
