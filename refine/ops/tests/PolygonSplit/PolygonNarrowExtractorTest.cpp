#include <RefineOps/PolygonSplit/PolygonNarrowExtractor.h>

#include "PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::PolygonNarrowExtractor;

namespace {

struct NarrowExtractorDeleter {
    void operator()(PolygonNarrowExtractor* op) const { PolygonNarrowExtractor::destroy(op); }
};
using NarrowExtractorPtr = std::unique_ptr<PolygonNarrowExtractor, NarrowExtractorDeleter>;

// Strokes and classification, with the stroke pass.
constexpr unsigned char kNarrowTestStrokeMode = 0x10 | 3;

class PolygonNarrowExtractorTest : public PolygonSplitFolderTest {
public:
    PolygonNarrowExtractorTest() : PolygonSplitFolderTest("vel-narrow") {}

    // Lines with their stroke id in SID.
    DataStore* strokes(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines)
    {
        std::vector<TextRow> rows;
        for (const auto& line : lines)
            rows.push_back({line.first, {line.second}});
        return textLayer(name, Geometries::GeometryType_LineString, {"SID"}, rows);
    }

    NarrowExtractorPtr extractor(unsigned char mode, DataStore* lines)
    {
        NarrowExtractorPtr op(PolygonNarrowExtractor::create());
        op->setWidthEpsilon(20);
        op->setProcessMode(mode);
        if (lines != nullptr) {
            op->addLineDataStore(lines);
            op->addNameFields("SID");
        }
        return op;
    }
};

// The bar's stem is thin and the bar wide; every polygon is written once,
// by the stroke pass or by the polygon pass, and the parts fill it.
TEST_F(PolygonNarrowExtractorTest, EveryPolygonIsSplitOnceByOneOfThePasses)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : splitBarSkeleton(0, 0))
        lines.emplace_back(line, std::to_string(lines.size() + 1));
    DataStore* skeleton = strokes("skeleton", lines);
    DataStore* origin = polygons("origin", {{splitBarWithStem(0, 0), "bar"}, {splitBox(500, 0, 100), "square"}});
    ASSERT_TRUE(skeleton && origin);
    for (unsigned char mode : {kNarrowTestStrokeMode, static_cast<unsigned char>(3)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        DataStore* wide = emptyLike(origin, m_data + "/wide" + std::to_string(mode) + ".shp");
        DataStore* thin = emptyLike(origin, m_data + "/thin" + std::to_string(mode) + ".shp");
        NarrowExtractorPtr op = extractor(mode, skeleton);
        op->addOriginDataStore(origin);
        op->addWideDataStore(wide);
        op->addThinDataStore(thin);
        ASSERT_TRUE(op->process()) << LastError::text();
        const auto wides = splitPiecesOf(wide);
        const auto thins = splitPiecesOf(thin);
        ASSERT_EQ(wides.count("bar"), 1u);
        ASSERT_EQ(thins.count("bar"), 1u);
        EXPECT_NEAR(splitTotal(wides.at("bar")) + splitTotal(thins.at("bar")), 200 * 60 + 8 * 140, 1e-6);
        EXPECT_GT(splitTotal(thins.at("bar")), 0.8 * 8 * 140);
        ASSERT_EQ(wides.count("square"), 1u);
        EXPECT_EQ(wides.at("square").size(), 1u);
        EXPECT_EQ(thins.count("square"), 0u);
        // The stroke pass took the bar (its strokes run along it) only.
        const std::set<std::pair<std::uint64_t, int>> expected =
            mode == kNarrowTestStrokeMode ? std::set<std::pair<std::uint64_t, int>>{{0, 0}}
                                          : std::set<std::pair<std::uint64_t, int>>{};
        EXPECT_EQ(op->getProcessedPolygons(), expected);
    }
}

// Two strokes whose best polygon is the same: the longer gets it, the
// shorter gets none (its second-best polygon is left to the polygon pass).
// A polygon split wide only makes its stroke wide for later polygons.
TEST_F(PolygonNarrowExtractorTest, AStrokeTakesOnlyItsBestPolygonAndOnlyWhenItIsFree)
{
    DataStore* origin = polygons("origin", {{splitBox(0, 0, 100), "first"},
                                            {splitBox(100, 0, 100), "second"}});
    // Stroke 7 runs 90 in the first square; stroke 8 runs 60 in the first
    // and 30 in the second.
    DataStore* lines = strokes("lines", {{"LINESTRING (5 50, 95 50)", "7"},
                                         {"LINESTRING (40 20, 100 20, 130 20)", "8"}});
    ASSERT_TRUE(origin && lines);
    DataStore* wide = emptyLike(origin, m_data + "/wide.shp");
    NarrowExtractorPtr op = extractor(kNarrowTestStrokeMode, lines);
    op->addOriginDataStore(origin);
    op->addWideDataStore(wide);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getProcessedPolygons(), (std::set<std::pair<std::uint64_t, int>>{{0, 0}}));
    EXPECT_EQ(op->getWideStrokes().count(7), 1u);
    EXPECT_EQ(op->getWideStrokes().count(8), 0u);
    const auto wides = splitPiecesOf(wide);
    EXPECT_EQ(wides.at("first").size(), 1u);
    EXPECT_EQ(wides.at("second").size(), 1u);
}

// Strokes of equal length go in the order of their key texts: "10"
// before "9", so stroke 10 takes the square, and being wide only, counts
// as wide; stroke 9 gets nothing. The same on every run.
TEST_F(PolygonNarrowExtractorTest, StrokesOfEqualLengthGoInKeyOrder)
{
    DataStore* origin = polygons("origin", {{splitBox(0, 0, 100), "square"}});
    DataStore* lines = strokes("lines", {{"LINESTRING (5 30, 95 30)", "9"}, {"LINESTRING (5 70, 95 70)", "10"}});
    ASSERT_TRUE(origin && lines);
    for (int run = 0; run < 2; ++run) {
        DataStore* wide = emptyLike(origin, m_data + "/wide" + std::to_string(run) + ".shp");
        NarrowExtractorPtr op = extractor(kNarrowTestStrokeMode, lines);
        op->addOriginDataStore(origin);
        op->addWideDataStore(wide);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(op->getWideStrokes(), (std::set<int>{10}));
    }
}

// n is the origin count lowered to the shortest non-empty output list; the
// stroke pass writes an assigned polygon of a later origin into the last
// processed position. Values go by field name there.
TEST_F(PolygonNarrowExtractorTest, PositionsBeyondTheOutputsAreClampedInTheStrokePassOnly)
{
    DataStore* o0 = polygons("o0", {{splitBox(0, 0, 100), "zero"}});
    DataStore* o1 = polygons("o1", {{splitBox(0, 200, 100), "one"}});
    DataStore* o2 = textLayer("o2", Geometries::GeometryType_Polygon, {"EXTRA", "NAME"},
                              {{splitBox(0, 400, 100), {"x", "two"}},
                               {splitBox(200, 400, 100), {"y", "unassigned"}}});
    DataStore* lines = strokes("lines", {{"LINESTRING (5 450, 95 450)", "3"}});
    ASSERT_TRUE(o0 && o1 && o2 && lines);
    DataStore* w0 = emptyLike(o0, m_data + "/w0.shp");
    DataStore* w1 = emptyLike(o1, m_data + "/w1.shp");
    NarrowExtractorPtr op = extractor(kNarrowTestStrokeMode, lines);
    for (DataStore* origin : {o0, o1, o2})
        op->addOriginDataStore(origin);
    op->addWideDataStore(w0);
    op->addWideDataStore(w1);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(featureKeysOf(w0, {"NAME"}), (std::multiset<std::string>{"|zero"}));
    EXPECT_EQ(featureKeysOf(w1, {"NAME"}), (std::multiset<std::string>{"|one", "|two"}));
}

// A multi-polygon gives one feature a piece; a FID selection reads only
// the FIDs present; a where text that matches nothing selects nothing and
// a refused one fails the run.
TEST_F(PolygonNarrowExtractorTest, PiecesAndSelections)
{
    DataStore* origin = polygons("origin", {{"MULTIPOLYGON ((" + splitSquare(0, 0, 100) + "), (" + splitSquare(300, 0, 100) + "))",
                                             "multi"},
                                            {splitBox(600, 0, 100), "single"}});
    ASSERT_NE(origin, nullptr);
    struct Row {
        const char* name;
        std::vector<int> fids;
        const char* where;
        bool ok;
        std::map<std::string, std::size_t> pieces;
    };
    const Row rows[] = {
        {"whole", {}, nullptr, true, {{"multi", 2}, {"single", 1}}},
        {"absent fids", {1, 9}, nullptr, true, {{"single", 1}}},
        {"where none", {}, "NAME = 'zz'", true, {}},
        {"refused", {}, "NAME = = 'zz'", false, {}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataStore* wide = emptyLike(origin, m_data + "/wide" + std::to_string(run++) + ".shp");
        NarrowExtractorPtr op = extractor(3, nullptr);
        op->addOriginDataStore(origin);
        op->addWideDataStore(wide);
        StoreCoreVectorT<int> fids;
        for (int fid : row.fids)
            fids.push_back(fid);
        op->addOriginDataStoreFilter(origin, fids);
        if (row.where != nullptr)
            op->addOriginDataStoreFilter(origin, row.where);
        EXPECT_EQ(op->process(), row.ok) << LastError::text();
        std::map<std::string, std::size_t> pieces;
        for (const auto& entry : splitPiecesOf(wide))
            pieces[entry.first] = entry.second.size();
        EXPECT_EQ(pieces, row.pieces);
        if (!row.ok) {
            EXPECT_TRUE(LastError::has());
        }
    }
}

} // namespace
