// The selection missions of the default handler (11-15) on a ten-feature
// layer: which features reach the output, the complement, the flag step and
// the selections that find nothing.

#include "MissionTestSupport.h"

#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>

namespace MissionTest {
namespace {

// Runs selection missions on the layer "in" of one SQLite database. select() writes the mission
// and runs it, out() reads back the names of the features that reached the output layer.
class SelectMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        database_ = path("data.sqlite");
        // p0..p9 at (i, 0); AUX "a" for even, "b" for odd i up to p6, empty
        // after it.
        std::vector<Shape> shapes;
        for (int i = 0; i < 10; ++i)
            shapes.push_back({double(i), 0.0, "p" + std::to_string(i), i >= 7 ? "" : (i % 2 == 0 ? "a" : "b")});
        makeLayer("data.sqlite", "in", shapes);
        makeLayer("data.sqlite", "near1", {{1, 1, "n"}});
        // Distances for the mission 14 row: from (1, 1) p0 and p2 are 1.41 away and p1 is 1, all
        // under 1.5, while p3 is 2.24 away. Both points here have p2 within 0.6 (0.5 and 0.54) and
        // no other feature, so p2 is found by both layers.
        makeLayer("data.sqlite", "near2", {{2, 0.5, "n"}, {2.2, 0.5, "n"}});
    }

    // The settings become children of ParaIn, after the input path, so they are passed as XML and
    // special characters in them must already be escaped. The output is a layer name within the
    // same database.
    bool select(int id, const std::string& settings, const std::string& output = "out")
    {
        return run("<Mission id=\"" + std::to_string(id) + "\"><ParaIn><FilePath>in</FilePath>" + settings
                + "</ParaIn><ParaOut><FilePath>" + output + "</FilePath></ParaOut></Mission>",
            database_);
    }

    // The CLASS texts of the output, without the AUX part.
    std::vector<std::string> out(const std::string& output = "out") const
    {
        std::vector<std::string> names;
        // features() gives texts such as "p1/b". Without a slash find() returns npos and substr()
        // keeps the whole text.
        for (const std::string& text : features(database_ + ";" + output))
            names.push_back(text.substr(0, text.find('/')));
        return names;
    }

    std::string database_;
};

// Covers x from -0.5 to 4.5, so p0 to p4 lie inside. The half unit of margin keeps every point off
// the border, where the result would hang on how touching is judged.
const char* const kLeftBox = "<GeometryFilter><BoundingBox minx=\"-0.5\" miny=\"-1\" maxx=\"4.5\" maxy=\"1\"/>"
                             "</GeometryFilter>";

TEST_F(SelectMissionTest, EachIdSelectsItsFeatures)
{
    struct Row {
        const char* name;
        int id;
        std::string settings;
        bool succeeds;
        // Compared just for rows that succeed; it has to be in sorted order.
        std::vector<std::string> expected;
    };
    // For mission 13 the SQL gives p0, p2, p4, p6 and the box p0 to p4: the union has six
    // features, the intersection three. In the rows of mission 15 an empty text is a value, so it
    // sorts below "b" but does not count as missing. With Length 1, "p0" and "px" are both
    // compared as "p", which makes all ten equal.
    const std::vector<Row> rows{
        {"11 by SQL", 11, "<SQL>AUX = 'a'</SQL>", true, {"p0", "p2", "p4", "p6"}},
        {"11 with an empty part-count setting: SQL alone", 11, "<GeometryMultiPart/><SQL>AUX = 'a'</SQL>", true,
            {"p0", "p2", "p4", "p6"}},
        {"11 single-part features meeting SQL", 11, "<GeometryMultiPart>false</GeometryMultiPart><SQL>AUX = 'b'</SQL>",
            true, {"p1", "p3", "p5"}},
        {"11 multi-part features: none", 11, "<GeometryMultiPart>true</GeometryMultiPart>", false, {}},
        {"11 SQL selecting nothing", 11, "<SQL>AUX = 'zzz'</SQL>", false, {}},
        {"12 intersecting the box", 12, std::string("<Method>1</Method>") + kLeftBox, true,
            {"p0", "p1", "p2", "p3", "p4"}},
        {"12 complement of the box", 12, std::string("<Method>1</Method><Complementary>true</Complementary>") + kLeftBox,
            true, {"p5", "p6", "p7", "p8", "p9"}},
        {"13 method 0: union", 13,
            std::string("<SQL>AUX = 'a'</SQL><Method>0</Method><SpatialSearch><Method>1</Method>") + kLeftBox
                + "</SpatialSearch>",
            true, {"p0", "p1", "p2", "p3", "p4", "p6"}},
        {"13 method 1: intersection", 13,
            std::string("<SQL>AUX = 'a'</SQL><Method>1</Method><SpatialSearch><Method>1</Method>") + kLeftBox
                + "</SpatialSearch>",
            true, {"p0", "p2", "p4"}},
        // p2 lies within both buffers and is copied once; the layer that
        // does not open is passed over.
        {"14 two buffer layers and a missing one", 14,
            "<BufferFilePath><FilePath d=\"1.5\">near1</FilePath><FilePath d=\"7\">missing</FilePath>"
            "<FilePath d=\"0.6\">near2</FilePath></BufferFilePath>",
            true, {"p0", "p1", "p2"}},
        {"14 without buffer layers", 14, "", false, {}},
        {"15 without a split value: the features without a value, none here", 15, "<Field>AUX</Field>", false, {}},
        {"15 equal to the split value", 15,
            "<Field>AUX</Field><Mark> = </Mark><SplitValueMode>true</SplitValueMode><SplitValue>a</SplitValue>", true,
            {"p0", "p2", "p4", "p6"}},
        {"15 below the split value, empty texts too", 15,
            "<Field>AUX</Field><Mark>&lt;</Mark><SplitValueMode>true</SplitValueMode><SplitValue>b</SplitValue>", true,
            {"p0", "p2", "p4", "p6", "p7", "p8", "p9"}},
        {"15 above the split value", 15,
            "<Field>AUX</Field><Mark>&gt;</Mark><SplitValueMode>true</SplitValueMode><SplitValue>a</SplitValue>", true,
            {"p1", "p3", "p5"}},
        {"15 on the first character", 15,
            "<Field>CLASS</Field><Length>1</Length><SplitValueMode>true</SplitValueMode><SplitValue>px</SplitValue>",
            true, {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}},
        {"15 without a field", 15, "<Mark>=</Mark><SplitValueMode>true</SplitValueMode><SplitValue>a</SplitValue>",
            false, {}},
    };
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own layer, out0, out1 and so on; otherwise the output of an earlier
        // row could still open and upset the check that a failed row leaves none.
        const std::string output = "out" + std::to_string(k++);
        // Without this the message of a failed check could show an error left by an earlier row.
        Vel::StoreCore::LastError::clear();
        EXPECT_EQ(select(row.id, row.settings, output), row.succeeds) << Vel::StoreCore::LastError::text();
        // Lists joined from two selections keep their own order: the
        // features are compared as a set.
        std::vector<std::string> written = out(output);
        // The names have a single digit, so text order is also number order.
        std::sort(written.begin(), written.end());
        if (row.succeeds)
            EXPECT_EQ(written, row.expected);
        else
            EXPECT_EQ(openStore(database_ + ";" + output), nullptr);
        // A selection must leave its input as it was, whether it succeeds or fails.
        EXPECT_EQ(features(database_ + ";in").size(), 10u);
    }
}

// Mission 15 without a split value takes the features whose field holds
// no value; a Mark that is no comparison ("<=" once passed for "<") fails
// the mission before any output is made, naming it.
TEST_F(SelectMissionTest, FieldValueSelectionTakesUnsetValuesAndRefusesUnknownMarks)
{
    // h1 and h3 have no AUX value at all, while h2 holds an empty text; the two must not be
    // treated alike.
    makeLayer("data.sqlite", "holes",
        {{0, 0, "h0", "x"}, {1, 0, "h1", "", 0.0, {}, false, true}, {2, 0, "h2", ""}, {3, 0, "h3", "", 0.0, {}, false,
            true}});
    // Written out in full because select() reads from the layer "in".
    ASSERT_TRUE(run("<Mission id=\"15\"><ParaIn><FilePath>holes</FilePath><Field>AUX</Field><Mark>=</Mark>"
                    "</ParaIn><ParaOut><FilePath>unset</FilePath></ParaOut></Mission>",
        database_))
        << Vel::StoreCore::LastError::text();
    EXPECT_EQ(out("unset"), (std::vector<std::string>{"h1", "h3"}));
    for (const char* mark : {"<=", ">=", "!=", "like"}) {
        SCOPED_TRACE(mark);
        Vel::StoreCore::LastError::clear();
        // A raw "<" would break the XML, so "<=" is written as an entity; the other marks can
        // stand as they are.
        EXPECT_FALSE(select(15, std::string("<Field>AUX</Field><Mark>") + (mark[0] == '<' ? "&lt;=" : mark)
                + "</Mark><SplitValueMode>true</SplitValueMode><SplitValue>b</SplitValue>",
            "refused"));
        const std::string reason = Vel::StoreCore::LastError::text();
        EXPECT_NE(reason.find("ParaIn/Mark"), std::string::npos) << reason;
        // The message has to list the accepted marks: "<, > or =".
        EXPECT_NE(reason.find("<、> 或 ="), std::string::npos) << reason;
        EXPECT_EQ(openStore(database_ + ";refused"), nullptr);
    }
}

TEST_F(SelectMissionTest, FlagStepWritesTheOutputOrAddsItsField)
{
    // Copied features carry the content.
    ASSERT_TRUE(select(11, "<SQL>AUX = 'b'</SQL><Flag><Field>AUX</Field><Content>flag</Content></Flag>"));
    // AUX was "b" in all three; the literal Content has replaced it.
    EXPECT_EQ(features(database_ + ";out"), (std::vector<std::string>{"p1/flag", "p3/flag", "p5/flag"}));

    // Nothing selected: the field is added to the output, and that answers
    // the pair.
    ASSERT_TRUE(select(11, "<SQL>AUX = 'zzz'</SQL><Flag><Field>NEWFLAG</Field><Content>x</Content></Flag>"));
    // The same layer name as in the first run, which left three features in it. The empty query
    // below therefore also shows that the second run did not keep them.
    DataStore* store = openStore(database_ + ";out");
    ASSERT_NE(store, nullptr);
    EXPECT_GE(store->GetFeatureSchema()->GetFieldIndex("NEWFLAG"), 0);
    EXPECT_TRUE(store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects).empty());
    TaskRunner::releaseDataStore(store);
}

} // namespace
} // namespace MissionTest
