// Semantic contents of features and their sort indices, by text order or by
// a priority list.

#include "MatchTestSupport.h"

#include <OverlayOps/fusion/FusionValues.h>
#include <OverlayOps/match/DataSemanticsContent.h>

#include <string>
#include <tuple>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataSemanticsContent;

// (layer, fid, content, sort index) of every feature in key order.
using SemanticsFeatureRow = std::tuple<int, int, std::string, std::uint64_t>;

std::vector<SemanticsFeatureRow> semanticsFeatureRows(const DataSemanticsContent& semantics)
{
    std::vector<SemanticsFeatureRow> rows;
    for (std::uint64_t i = 0; i < semantics.getFeatureCount(); ++i) {
        int layer = -1, fid = -1, layer2 = -1, fid2 = -1;
        const char* content = nullptr;
        std::uint64_t sortIndex = 0;
        EXPECT_TRUE(semantics.getFeatureInfo(i, layer, fid, content));
        EXPECT_TRUE(semantics.getFeatureInfo(i, layer2, fid2, sortIndex));
        EXPECT_EQ(layer, layer2);
        EXPECT_EQ(fid, fid2);
        rows.emplace_back(layer, fid, content != nullptr ? content : "<null>", sortIndex);
    }
    return rows;
}

std::vector<std::string> semanticsContents(const DataSemanticsContent& semantics)
{
    std::vector<std::string> contents;
    for (std::uint64_t i = 0; i < semantics.getContentCount(); ++i) {
        const char* content = nullptr;
        EXPECT_TRUE(semantics.getContent(i, content));
        contents.emplace_back(content != nullptr ? content : "<null>");
    }
    return contents;
}

const char* const kSemanticsSquare = "POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))";

class DataSemanticsContentTest : public MatchLayerTest {
protected:
    DataStore* codes(const char* name, const std::vector<const char*>& values, Encoding encoding = Encoding_UTF8)
    {
        std::vector<MatchLayerRow> rows;
        for (const char* value : values)
            rows.push_back({{value}, kSemanticsSquare});
        return matchTextLayer(name, Geometries::GeometryType_Polygon, {"CODE"}, rows, encoding);
    }
};

TEST_F(DataSemanticsContentTest, ContentsJoinFieldsByBackslash)
{
    DataStore* both = matchTextLayer("both", Geometries::GeometryType_Polygon, {"A", "B"},
                                     {{{"A", "B"}, kSemanticsSquare}, {{"x", nullptr}, kSemanticsSquare}});
    DataStore* onlyA = matchTextLayer("onlyA", Geometries::GeometryType_Polygon, {"A"}, {{{"A"}, kSemanticsSquare}});
    ASSERT_TRUE(both && onlyA);
    DataSemanticsContent semantics;
    semantics.addSrsDataStore(both);
    semantics.addSrsDataStore(nullptr); // ignored: no gap
    semantics.addSrsDataStore(onlyA);
    semantics.addNameFields("A");
    semantics.addNameFields(nullptr);
    semantics.addNameFields("");
    semantics.addNameFields("B");
    ASSERT_TRUE(semantics.process());
    EXPECT_EQ(semanticsFeatureRows(semantics),
              (std::vector<SemanticsFeatureRow>{{0, 1, "A\\B", 1}, {0, 2, "x\\", 2}, {1, 1, "A\\", 0}}));
    EXPECT_EQ(semanticsContents(semantics), (std::vector<std::string>{"A\\", "A\\B", "x\\"}));
    const char* content = nullptr;
    EXPECT_TRUE(semantics.cacFeatureContent(1, 1, content));
    EXPECT_STREQ(content, "A\\");
    EXPECT_FALSE(semantics.cacFeatureContent(1, 2, content));
    EXPECT_FALSE(semantics.getContent(3, content));
}

// Sort indices by text order or by the priority list.
TEST_F(DataSemanticsContentTest, SortIndices)
{
    DataStore* store = codes("codes", {"B", "A", "C", "30", "10", "20", "A"});
    ASSERT_NE(store, nullptr);
    struct Case {
        const char* what;
        std::vector<const char*> list;
        std::vector<std::uint64_t> expected; // by FID 1..7
    };
    const std::uint64_t none = DataSemanticsContent::kUnlistedSortIndex;
    const std::vector<Case> cases = {
        // Byte order: "10", "20", "30", "A", "B", "C".
        {"text order", {}, {4, 3, 5, 2, 0, 1, 3}},
        {"listed", {"10", "20", "A", "10"}, {none, 2, none, none, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSemanticsContent semantics;
        semantics.addSrsDataStore(store);
        semantics.addNameFields("CODE");
        for (const char* text : c.list)
            semantics.addSemanticsFieldContent(text);
        semantics.addSemanticsFieldContent("");
        ASSERT_TRUE(semantics.process());
        for (int fid = 1; fid <= 7; ++fid) {
            std::uint64_t sortIndex = 0;
            ASSERT_TRUE(semantics.cacFeatureSortContent(0, fid, sortIndex));
            EXPECT_EQ(sortIndex, c.expected[static_cast<size_t>(fid - 1)]) << fid;
        }
        std::uint64_t position = 77;
        EXPECT_FALSE(semantics.cacContentSortIndex("30", position));
        EXPECT_EQ(semantics.cacContentSortIndex("10", position), !c.list.empty());
        if (!c.list.empty()) {
            EXPECT_EQ(position, 0u);
            EXPECT_TRUE(semantics.cacContentSortIndex("A", position));
            EXPECT_EQ(position, 2u); // not the repeat
        }
        StoreCoreVectorT<int> layers, fids;
        ASSERT_TRUE(semantics.cacContentFeatureInfo("A", layers, fids));
        EXPECT_EQ(ids(fids), (std::vector<int>{2, 7}));
        EXPECT_EQ(ids(layers), (std::vector<int>{0, 0}));
        EXPECT_FALSE(semantics.cacContentFeatureInfo("D", layers, fids));
    }
}

// Layers and selections: a store added twice is read twice; an empty list
// leaves a store whole, a where text selecting nothing reads none of it.
TEST_F(DataSemanticsContentTest, LayersAndSelections)
{
    DataStore* store = codes("selected", {"a", "b", "c"});
    ASSERT_NE(store, nullptr);
    struct Case {
        const char* what;
        std::function<void(DataSemanticsContent&)> select;
        std::vector<std::pair<int, int> > expected;
    };
    StoreCoreVectorT<int> empty;
    StoreCoreVectorT<int> third = idList({3});
    const std::vector<Case> cases = {
        {"added twice", [&](DataSemanticsContent&) {}, {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}}},
        {"empty list", [&](DataSemanticsContent& s) { s.addFilterSelections(store, empty); },
         {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}}},
        {"where selecting nothing", [&](DataSemanticsContent& s) { s.addFilterSelections(store, "CODE = 'z'"); }, {}},
        {"where selecting", [&](DataSemanticsContent& s) { s.addFilterSelections(store, "CODE = 'b'"); },
         {{0, 2}, {1, 2}}},
        {"list", [&](DataSemanticsContent& s) { s.addFilterSelections(store, third); }, {{0, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSemanticsContent semantics;
        semantics.addSrsDataStore(store);
        semantics.addSrsDataStore(store);
        semantics.addNameFields("CODE");
        c.select(semantics);
        // Nothing read answers false, as for an empty layer.
        ASSERT_EQ(semantics.process(), !c.expected.empty());
        std::vector<std::pair<int, int> > keys;
        for (const auto& row : semanticsFeatureRows(semantics))
            keys.emplace_back(std::get<0>(row), std::get<1>(row));
        EXPECT_EQ(keys, c.expected);
    }
}

TEST_F(DataSemanticsContentTest, ProcessFailuresAndRepeats)
{
    DataStore* store = codes("repeats", {"b", "a"});
    DataStore* emptyStore = codes("nothing", {});
    ASSERT_TRUE(store && emptyStore);
    {
        DataSemanticsContent semantics;
        semantics.addNameFields("CODE");
        EXPECT_FALSE(semantics.process()); // no store
        semantics.addSrsDataStore(emptyStore);
        EXPECT_FALSE(semantics.process()); // no feature
        EXPECT_EQ(semantics.getFeatureCount(), 0u);
        int layer = 5, fid = 5;
        const char* content = nullptr;
        std::uint64_t sortIndex = 0;
        EXPECT_FALSE(semantics.getFeatureInfo(0, layer, fid, content));
        EXPECT_FALSE(semantics.getFeatureInfo(0, layer, fid, sortIndex));
    }
    DataSemanticsContent semantics;
    semantics.addSrsDataStore(store);
    EXPECT_FALSE(semantics.process()); // no name field
    semantics.addNameFields("CODE");
    ASSERT_TRUE(semantics.process());
    // A copy holds its own maps.
    DataSemanticsContent copy(semantics);
    // Twice without reset: contents and indices kept, features listed twice.
    ASSERT_TRUE(semantics.process());
    EXPECT_EQ(semanticsFeatureRows(semantics), (std::vector<SemanticsFeatureRow>{{0, 1, "b", 1}, {0, 2, "a", 0}}));
    StoreCoreVectorT<int> layers, fids;
    ASSERT_TRUE(semantics.cacContentFeatureInfo("a", layers, fids));
    EXPECT_EQ(ids(fids), (std::vector<int>{2, 2}));
    semantics.reset();
    EXPECT_EQ(semantics.getFeatureCount(), 0u);
    EXPECT_EQ(semantics.getContentCount(), 0u);
    EXPECT_EQ(semanticsFeatureRows(copy), (std::vector<SemanticsFeatureRow>{{0, 1, "b", 1}, {0, 2, "a", 0}}));
    EXPECT_EQ(semanticsContents(copy), (std::vector<std::string>{"a", "b"}));
    DataSemanticsContent* made = DataSemanticsContent::create();
    ASSERT_NE(made, nullptr);
    DataSemanticsContent::destroy(made);
    EXPECT_EQ(made, nullptr);
}

// Stores of mixed encodings: each feature's content is compared with the
// list as its own store holds texts (the list given once, in UTF-8).
TEST_F(DataSemanticsContentTest, MixedEncodingsMatchTheListInTheirOwnCodePage)
{
    const std::string road = "\xE5\x85\xAC\xE8\xB7\xAF"; // UTF-8
    const std::string path = "\xE5\xB0\x8F\xE8\xB7\xAF";
    const std::string roadLocal = OverlayOps::stringFromUTF8(road.c_str(), Encoding_ASCII);
    const std::string pathLocal = OverlayOps::stringFromUTF8(path.c_str(), Encoding_ASCII);
    ASSERT_FALSE(roadLocal.empty());
    ASSERT_NE(roadLocal, road);
    DataStore* utf8 = codes("utf8", {road.c_str(), path.c_str()});
    DataStore* gbk = codes("gbk", {pathLocal.c_str(), roadLocal.c_str()}, Encoding_ASCII);
    ASSERT_TRUE(utf8 && gbk);
    for (bool gbkLast : {true, false}) {
        SCOPED_TRACE(gbkLast ? "GBK store last" : "UTF-8 store last");
        DataSemanticsContent semantics;
        semantics.addSrsDataStore(gbkLast ? utf8 : gbk);
        semantics.addSrsDataStore(gbkLast ? gbk : utf8);
        semantics.addNameFields("CODE");
        semantics.addSemanticsFieldContent(road.c_str());
        semantics.addSemanticsFieldContent(path.c_str());
        ASSERT_TRUE(semantics.process());
        const int utf8Layer = gbkLast ? 0 : 1;
        const int gbkLayer = 1 - utf8Layer;
        std::uint64_t sortIndex = 0;
        ASSERT_TRUE(semantics.cacFeatureSortContent(utf8Layer, 1, sortIndex));
        EXPECT_EQ(sortIndex, 0u);
        ASSERT_TRUE(semantics.cacFeatureSortContent(utf8Layer, 2, sortIndex));
        EXPECT_EQ(sortIndex, 1u);
        ASSERT_TRUE(semantics.cacFeatureSortContent(gbkLayer, 1, sortIndex));
        EXPECT_EQ(sortIndex, 1u);
        ASSERT_TRUE(semantics.cacFeatureSortContent(gbkLayer, 2, sortIndex));
        EXPECT_EQ(sortIndex, 0u);
        // The list is looked up as either store holds the text.
        EXPECT_TRUE(semantics.cacContentSortIndex(road.c_str(), sortIndex));
        EXPECT_EQ(sortIndex, 0u);
        EXPECT_TRUE(semantics.cacContentSortIndex(pathLocal.c_str(), sortIndex));
        EXPECT_EQ(sortIndex, 1u);
    }
}

} // namespace
} // namespace OverlayOpsTests
