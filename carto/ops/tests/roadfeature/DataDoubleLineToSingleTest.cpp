/*
 * Runs DataDoubleLineToSingle in its two modes and compares the written geometry as normalised
 * text. Split mode takes the first two members of a multi-line and sends them to an up and a down
 * layer; merge mode joins a line with its partner from a second layer into one multi-line. The
 * mode is a set of bits, and it decides which of the added layer lists are needed. The last test
 * gives lists that are missing or too short for the mode and expects an error and no output.
 */
#include "RoadFeatureTestSupport.h"

#include <CartoOps/roadfeature/DataDoubleLineToSingle.h>

#include <type_traits>

namespace RoadFeatureTests {
namespace {

using Vel::CartoKernel::DataDoubleLineToSingle;

static_assert(!std::is_copy_constructible<DataDoubleLineToSingle>::value, "one owner of the store lists");

class DataDoubleLineToSingleTest : public RoadFeatureTest {};

// Split mode: which member reaches which side, and what is not written.
TEST_F(DataDoubleLineToSingleTest, SplitWritesTheFirstTwoMembersToTheirSides)
{
    // Only the first feature can be split, and its third member at y = 9 goes to neither side. The
    // plain line and the one-member multi-line have no second member, so nothing is written for
    // them.
    const std::vector<TopoOpsFeature> source = {
        {"MULTILINESTRING((0 0,10 0),(0 5,10 5),(0 9,10 9))", 1},
        {"LINESTRING(0 20,10 20)", 2},
        {"MULTILINESTRING((0 30,10 30))", 3},
    };
    struct Case {
        const char* what;
        // Bit 0x1 writes the up side, 0x2 the down side, and 0x4 swaps the two members.
        uint64_t mode;
        std::vector<std::string> up;
        std::vector<std::string> down;
    };
    // Mode 0x6 is down plus swap: the down layer gets the first member at y = 0 instead of the
    // second at y = 5, and the up layer stays empty although it was added.
    const Case cases[] = {
        {"both sides", 0x3, {"LINESTRING(0 0,10 0)"}, {"LINESTRING(0 5,10 5)"}},
        {"both sides swapped", 0x7, {"LINESTRING(0 5,10 5)"}, {"LINESTRING(0 0,10 0)"}},
        {"the up side only", 0x1, {"LINESTRING(0 0,10 0)"}, {}},
        {"the down side swapped", 0x6, {}, {"LINESTRING(0 0,10 0)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(n++);
        DataStore* lines = layerOf(("dlsLines" + tag).c_str(), Geometries::GeometryType_MultiLineString, source);
        DataStore* up = resultLayer(("dlsUp" + tag).c_str(), Geometries::GeometryType_LineString);
        DataStore* down = resultLayer(("dlsDown" + tag).c_str(), Geometries::GeometryType_LineString);
        DataDoubleLineToSingle op;
        op.addLineDataStore(lines);
        op.addUpDataStore(up);
        op.addDownDataStore(down);
        op.setProcessMode(c.mode);
        LastError::clear();
        ASSERT_TRUE(op.process()) << c.what << ": " << LastError::text();
        // Both sides of the comparison are in normalised form, so differences in how the text is
        // written do not count.
        EXPECT_EQ(wktsOf(up), normalised(c.up)) << c.what;
        EXPECT_EQ(wktsOf(down), normalised(c.down)) << c.what;
        for (DataStore* side : {up, down})
            for (const auto& entry : lengthByCode(side))
                EXPECT_EQ(entry.first, 1) << c.what << ": the copy carries its source's attributes";
    }
}

// Merge mode pairs by reading order; lines without a partner are kept as
// one-member multi-lines.
TEST_F(DataDoubleLineToSingleTest, MergePairsByReadingOrderAndKeepsUnpairedLines)
{
    std::vector<TopoOpsFeature> left;
    std::vector<TopoOpsFeature> right;
    // Five lines at y = 0, 10, 20, 30 and 40 with codes 1 to 5, against three partners at y = 2,
    // 12 and 22 with code 0.
    for (int i = 0; i < 5; ++i)
        left.push_back({"LINESTRING(0 " + std::to_string(10 * i) + ",10 " + std::to_string(10 * i) + ")", i + 1});
    for (int i = 0; i < 3; ++i)
        right.push_back({"LINESTRING(0 " + std::to_string(10 * i + 2) + ",10 " + std::to_string(10 * i + 2) + ")", 0});
    // Placed between the first and second partner, so the line at y = 10 must skip it to reach y =
    // 12. If the point used up a turn, the later pairs would shift by one.
    right.insert(right.begin() + 1, {"POINT(5 5)", 0}); // not a line: no partner
    DataStore* lines = layerOf("dlsMergeLines", Geometries::GeometryType_LineString, left);
    DataStore* partners = layerOf("dlsMergeOther", Geometries::GeometryType_LineString, right);
    DataStore* merged = resultLayer("dlsMerged", Geometries::GeometryType_MultiLineString);
    DataStore* up = resultLayer("dlsMergeUp", Geometries::GeometryType_LineString);
    DataDoubleLineToSingle op;
    op.addLineDataStore(lines);
    op.addOtherLineDataStore(partners);
    op.addMergeDataStore(merged);
    op.addUpDataStore(up);
    // The up bit is set and an up layer is added on purpose, to show that merge mode takes
    // precedence over them.
    op.setProcessMode(DataDoubleLineToSingle::kMergeMode | DataDoubleLineToSingle::kWriteUp);
    LastError::clear();
    ASSERT_TRUE(op.process()) << LastError::text();
    // Three pairs come first; the lines at y = 30 and 40 find the partners used up and are written
    // alone.
    EXPECT_EQ(wktsOf(merged), normalised({"MULTILINESTRING((0 0,10 0),(0 2,10 2))",
                                          "MULTILINESTRING((0 10,10 10),(0 12,10 12))",
                                          "MULTILINESTRING((0 20,10 20),(0 22,10 22))",
                                          "MULTILINESTRING((0 30,10 30))", "MULTILINESTRING((0 40,10 40))"}));
    // Five different codes mean that each merged feature kept the code of its left line; the
    // partners' code 0 would have reduced the count.
    EXPECT_EQ(lengthByCode(merged).size(), 5u);
    EXPECT_EQ(featureCountOf(up), 0u) << "merge mode ignores the up layers";
}

// Missing or mismatched lists answer false and write nothing.
TEST_F(DataDoubleLineToSingleTest, MissingOrMismatchedListsWriteNothing)
{
    DataStore* lines = layerOf("dlsBadLines", Geometries::GeometryType_MultiLineString,
                               std::vector<TopoOpsFeature>{{"MULTILINESTRING((0 0,10 0),(0 5,10 5))", 1}});
    DataStore* lines2 = layerOf("dlsBadLines2", Geometries::GeometryType_MultiLineString,
                                std::vector<TopoOpsFeature>{{"MULTILINESTRING((0 0,10 0),(0 5,10 5))", 1}});
    DataStore* out = resultLayer("dlsBadOut", Geometries::GeometryType_LineString);
    // The lists are passed to the operator in the order given, since line, partner and output
    // layers correspond by position.
    struct Case {
        const char* what;
        std::vector<DataStore*> lines;
        std::vector<DataStore*> up;
        std::vector<DataStore*> other;
        std::vector<DataStore*> merge;
        uint64_t mode;
    };
    // The second case has two line layers but one up layer. The fourth has enough partners for
    // both line layers and fails only for want of a second merge layer.
    const Case cases[] = {
        {"split without sides", {lines}, {}, {}, {}, 0x3},
        {"split with fewer up layers", {lines, lines2}, {out}, {}, {}, 0x1},
        {"merge without partners", {lines}, {}, {}, {out}, 0x8},
        {"merge with fewer merge layers", {lines, lines2}, {}, {lines, lines2}, {out}, 0x8},
    };
    for (const Case& c : cases) {
        DataDoubleLineToSingle op;
        for (DataStore* s : c.lines)
            op.addLineDataStore(s);
        for (DataStore* s : c.up)
            op.addUpDataStore(s);
        for (DataStore* s : c.other)
            op.addOtherLineDataStore(s);
        for (DataStore* s : c.merge)
            op.addMergeDataStore(s);
        op.setProcessMode(c.mode);
        LastError::clear();
        EXPECT_FALSE(op.process()) << c.what;
        // Refusal has to leave an error text as well as return false, so a caller can report the
        // reason.
        EXPECT_TRUE(LastError::has()) << c.what;
    }
    // The cases that have an output share this one layer, so a single count after the loop covers
    // them.
    EXPECT_EQ(featureCountOf(out), 0u);
}

} // namespace
} // namespace RoadFeatureTests
