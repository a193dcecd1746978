/*
 * Tests how DataStoreEdit::sortSelections reorders a list of feature ids in place: by a field's
 * value, by likeness to a reference text, or by distance from a reference geometry. The layers are
 * small enough for each expected order to be worked out by hand. Refusals must leave the list as
 * it was, and the ignore flags of the schema's fields must be the same after a sort as before. The
 * last two tests call the helpers from SelectionOrder.h directly, for the longest common substring
 * and for the point that stands for a geometry.
 */
#include "EditTestSupport.h"

#include "../../src/edit/DataStoreEdit/SelectionOrder.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Copies the ids into a plain vector, which can be compared with the expected lists and printed
// when a check fails.
std::vector<int> ids(const Ids& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Every field's ignore flag, by key.
std::vector<bool> ignoreFlags(const FeatureSchema* schema)
{
    std::vector<bool> flags;
    // The greatest key is included, and keys without a field are skipped, so gaps in the numbering
    // do not matter.
    for (uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
        if (const Field* field = schema->GetField(key))
            flags.push_back(field->IsIgnored());
    }
    return flags;
}

class DataStoreEditSortTest : public EditTest {
protected:
    DataStoreEditSortTest() : EditTest("overlayeditsort") {}
};

// One table over the field sort: numbers, texts, length first, reversed;
// a text field holding numbers sorts as text whatever numeric says.
TEST_F(DataStoreEditSortTest, ByFieldOrdersNumbersTextsAndLengths)
{
    // Ids 1, 2, 3 hold 10, 9, 100; id 4 holds no number ("x" sorts as 0).
    DataStore* store = layer("values", Geometries::GeometryType_Point,
                             {{"I", DataType_Int32}, {"S", DataType_String}, {"T", DataType_String}},
                             {{"POINT (0 0)", {"10", "10", "b"}},
                              {"POINT (0 0)", {"9", "9", "a"}},
                              {"POINT (0 0)", {"100", "100", "b"}},
                              {"POINT (0 0)", {std::nullopt, "x", "ab"}}});
    ASSERT_NE(store, nullptr);
    // As numbers, 9, 10, 100 give ids 2, 1, 3; as texts, "10", "100", "9" give 1, 3, 2; with
    // length first, the shortest text leads and the order is 2, 1, 3 again. Field S follows the
    // text order even with numeric set, which also puts "x" last. For T, {3, 1, 4, 2} sorted
    // descending stays {3, 1, 4, 2}: ids 3 and 1 both hold "b" and keep their order, where turning
    // round the ascending result 2, 4, 3, 1 would swap them.
    const struct {
        const char* field;
        std::vector<int> selection;
        bool ascending, lengthFirst, numeric;
        std::vector<int> expected;
    } cases[] = {
        {"I", {1, 2, 3}, true, false, true, {2, 1, 3}},
        {"I", {1, 2, 3}, false, false, true, {3, 1, 2}},
        {"I", {1, 2, 3}, true, false, false, {1, 3, 2}},
        {"I", {1, 2, 3}, false, false, false, {2, 3, 1}},
        {"I", {1, 2, 3}, true, true, false, {2, 1, 3}},
        {"I", {1, 2, 3}, false, true, false, {3, 1, 2}},
        {"S", {1, 2, 3}, true, false, true, {1, 3, 2}},
        {"S", {1, 2, 3}, true, true, true, {2, 1, 3}},
        // A missing value and a text without a number sort as 0.
        {"I", {1, 4, 2}, true, false, true, {4, 2, 1}},
        {"S", {4, 2, 3, 1}, true, false, true, {1, 3, 2, 4}},
        // Equal keys keep their order, also reversed.
        {"T", {3, 4, 1, 2}, true, false, true, {2, 4, 3, 1}},
        {"T", {3, 1, 4, 2}, false, false, true, {3, 1, 4, 2}},
        {"T", {3, 1, 4, 2}, true, true, false, {2, 3, 1, 4}},
        // An empty selection stands for every feature.
        {"I", {}, true, false, true, {4, 2, 1, 3}},
    };
    // Taken once before any sort, so that a flag changed by one case and not put back is caught in
    // that same round.
    const std::vector<bool> flags = ignoreFlags(store->GetFeatureSchema());
    for (const auto& c : cases) {
        Ids selection;
        for (int id : c.selection)
            selection.push_back(id);
        CaptureStdout();
        EXPECT_TRUE(DataStoreEdit::sortSelections(store, selection, c.field, c.ascending, c.lengthFirst, c.numeric));
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(ids(selection), c.expected) << c.field << " ascending " << c.ascending << " length "
                                              << c.lengthFirst << " numeric " << c.numeric;
        EXPECT_EQ(ignoreFlags(store->GetFeatureSchema()), flags);
    }
}

// A selection of one id comes back as it is, even one the store does not
// hold: nothing is read. Ids the store lacks drop out of longer selections.
TEST_F(DataStoreEditSortTest, OneIdIsNotReadAndMissingIdsDropOut)
{
    DataStore* store = layer("values", Geometries::GeometryType_Point, {{"I", DataType_Int32}},
                             {{"POINT (0 0)", {"3"}}, {"POINT (0 0)", {"1"}}});
    ASSERT_NE(store, nullptr);
    // The store holds only ids 1 and 2, so an attempt to read 77 would show as a lost id.
    Ids one = idList({77});
    EXPECT_TRUE(DataStoreEdit::sortSelections(store, one, "I", true, false, true));
    EXPECT_EQ(ids(one), (std::vector<int>{77}));
    Ids some = idList({1, 77, 2});
    EXPECT_TRUE(DataStoreEdit::sortSelections(store, some, "I", true, false, true));
    // Feature 2 holds 1 and feature 1 holds 3, so 2 comes first; 77 is gone, and the call still
    // succeeds.
    EXPECT_EQ(ids(some), (std::vector<int>{2, 1}));
}

// Features are ranked by the length of the longest run of characters they share with the
// reference. Against "ABCD", id 3 shares all four, id 2 shares "BC", and ids 1 and 4 share
// nothing. Those without a match are not dropped: they go to the end in the order they had.
TEST_F(DataStoreEditSortTest, ByReferenceTextLongestSharedRunFirst)
{
    DataStore* store = layer("texts", Geometries::GeometryType_Point, {{"S", DataType_String}},
                             {{"POINT (0 0)", {"Z"}}, {"POINT (0 0)", {"XBCY"}}, {"POINT (0 0)", {"ABCD"}},
                              {"POINT (0 0)", {"QQQ"}}});
    ASSERT_NE(store, nullptr);
    Ids selection = idList({1, 2, 3, 4});
    ASSERT_TRUE(DataStoreEdit::sortSelections(store, selection, "S", "ABCD"));
    EXPECT_EQ(ids(selection), (std::vector<int>{3, 2, 1, 4}));
}

// Each refusal leaves the selection as it was and says why.
TEST_F(DataStoreEditSortTest, RefusalsKeepTheSelection)
{
    DataStore* store = layer("texts", Geometries::GeometryType_Point, {{"S", DataType_String}},
                             {{"POINT (0 0)", {"b"}}, {"POINT (0 0)", {"a"}}});
    DataStore* empty = layer("empty", Geometries::GeometryType_Point, {{"S", DataType_String}}, {});
    ASSERT_NE(store, nullptr);
    ASSERT_NE(empty, nullptr);
    const struct {
        const char* what;
        std::function<bool(Ids&)> run;
    } cases[] = {
        {"no store", [&](Ids& s) { return DataStoreEdit::sortSelections(nullptr, s, "S", true, false, true); }},
        {"missing field", [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, "Q", true, false, true); }},
        {"null field", [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, nullptr, true, false, true); }},
        {"empty reference text", [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, "S", ""); }},
        {"null reference text", [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, "S", nullptr); }},
        {"text, missing field", [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, "Q", "a"); }},
        {"null reference geometry",
         [&](Ids& s) { return DataStoreEdit::sortSelections(store, s, static_cast<const Geometries::Geometry*>(nullptr)); }},
    };
    for (const auto& c : cases) {
        // Starts anew for each case in the order 1, 2. A successful sort by S would give 2, 1, so
        // a refusal that had already sorted the list would be noticed.
        Ids selection = idList({1, 2});
        StoreCore::LastError::clear();
        CaptureStdout();
        EXPECT_FALSE(c.run(selection)) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(ids(selection), (std::vector<int>{1, 2})) << c.what;
        EXPECT_FALSE(StoreCore::LastError::text().empty()) << c.what;
    }
    // An empty selection stands for all features, but this store has none, so the call fails and
    // the list stays empty.
    Ids nothing;
    EXPECT_FALSE(DataStoreEdit::sortSelections(empty, nothing, "S", true, false, true));
    EXPECT_TRUE(nothing.empty());
}

// By geometry: nearest representative point first; a polygon counts by the
// mean of its interior points, not by its nearest edge; a feature without a
// geometry drops out.
TEST_F(DataStoreEditSortTest, ByGeometryOrdersByRepresentativePoints)
{
    // 1: a long thin polygon whose near edge is 1 from the origin but whose
    // interior point lies far away; 2: a point at distance 5; 3: no geometry;
    // 4: a line whose half-length point is at distance 3.
    DataStore* store = layer("shapes", Geometries::GeometryType_Unknow, {{"S", DataType_String}},
                             {{"POLYGON ((1 0, 41 0, 41 2, 1 2, 1 0))", {"a"}},
                              {"POINT (0 5)", {"b"}},
                              {"", {"c"}},
                              {"LINESTRING (-3 -5, -3 5)", {"d"}}});
    ASSERT_NE(store, nullptr);
    const std::vector<bool> flags = ignoreFlags(store->GetFeatureSchema());
    const auto origin = wkt("POINT (0 0)");
    Ids selection = idList({1, 2, 3, 4});
    ASSERT_TRUE(DataStoreEdit::sortSelections(store, selection, origin.get()));
    // The line counts by (-3 0), at distance 3, and the point lies at 5. The polygon's middle is
    // near (21 1), about 21 away, so it comes last; measured from its edge at distance 1 it would
    // come first. Id 3 has no geometry and is missing from the result.
    EXPECT_EQ(ids(selection), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(ignoreFlags(store->GetFeatureSchema()), flags);
}

// The shared run must be contiguous: "ABCD" and "XBCY" give "BC". Among runs of equal length the
// one that starts earlier in the first text is expected, so "AB" and "BA" give "A". Without a
// common character, or with an empty text, the result is empty.
TEST(SelectionOrderTest, LongestCommonSubstring)
{
    using OverlayOps::DataStoreEditSupport::longestCommonSubstring;
    const struct {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"ABCD", "XBCY", "BC"}, {"ABCD", "ABCD", "ABCD"}, {"ABCD", "Z", ""},  {"", "ABC", ""},
        {"ABC", "", ""},        {"XABAB", "ABXAB", "XAB"}, {"AB", "BA", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(longestCommonSubstring(c.a, c.b), c.expected) << c.a << " " << c.b;
}

// A line counts by the point at half its length: the bent line is 20 long, so its point is the
// corner (10, 0), reached after 10. Geometries of several parts take the mean of the points of
// their parts: the two lines have (2, 0) and (0, 4), which gives (1, 2), and the two squares have
// (1, 1) and (11, 1), which gives (6, 1).
TEST(SelectionOrderTest, RepresentativePoints)
{
    using namespace OverlayOps::DataStoreEditSupport;
    const struct {
        const char* wkt;
        double x, y;
    } cases[] = {
        {"POINT (3 4)", 3, 4},
        {"LINESTRING (0 0, 10 0, 10 10)", 10, 0},
        {"MULTIPOINT ((0 0), (2 0), (4 6))", 2, 2},
        {"MULTILINESTRING ((0 0, 4 0), (0 2, 0 6))", 1, 2},
        {"POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))", 2, 2},
        {"MULTIPOLYGON (((0 0, 2 0, 2 2, 0 2, 0 0)), ((10 0, 12 0, 12 2, 10 2, 10 0)))", 6, 1},
        {"GEOMETRYCOLLECTION (POINT (0 0), POINT (4 2))", 2, 1},
    };
    for (const auto& c : cases) {
        const auto geometry = wkt(c.wkt);
        ASSERT_NE(geometry, nullptr) << c.wkt;
        const Geometries::Point point = representativePoint(geometry.get());
        // The coordinates come from floating-point calculation, so they are compared with a
        // tolerance and not for equality.
        EXPECT_NEAR(point.X(), c.x, 1e-9) << c.wkt;
        EXPECT_NEAR(point.Y(), c.y, 1e-9) << c.wkt;
    }
    // Null and empty input give a point at the origin, so callers get usable coordinates and not
    // an error.
    const Geometries::Point none = envelopeCentre(nullptr);
    EXPECT_EQ(none.X(), 0.0);
    EXPECT_EQ(none.Y(), 0.0);
    const Geometries::Point empty = meanPoint(Geometries::GeoVectorT<Geometries::Point>());
    EXPECT_EQ(empty.X(), 0.0);
}

} // namespace
