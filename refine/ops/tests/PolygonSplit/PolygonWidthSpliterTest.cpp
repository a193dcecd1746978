/*
 * Checks the width splitter on small dumbbell polygons whose wide and thin parts are known in
 * advance. Each run builds a fresh operator, adds origins, outputs and any selections, calls
 * process, and then reads the output layers back by field value. The tests cover the pieces
 * written, which origins and features are read, how values reach a differently laid out output,
 * and the runs that must fail. The fixture keeps the stores until TearDown, so they outlive the
 * operators that use them.
 */
#include <RefineOps/PolygonSplit/PolygonWidthSpliter.h>

#include "PolygonSplitTestSupport.h"

#include <StoreCore/LastError.h>

using namespace PolygonSplitTestSupport;
using Vel::RefineOps::PolygonWidthSpliter;

namespace {

struct WidthSpliterDeleter {
    void operator()(PolygonWidthSpliter* op) const { PolygonWidthSpliter::destroy(op); }
};
using WidthSpliterPtr = std::unique_ptr<PolygonWidthSpliter, WidthSpliterDeleter>;

class PolygonWidthSpliterTest : public PolygonSplitFolderTest {
public:
    PolygonWidthSpliterTest() : PolygonSplitFolderTest("vel-widthsplit") {}

    // The width of 4 must stay between the dumbbell's corridor (3) and its squares (20), or the
    // expected pieces change.
    WidthSpliterPtr spliter()
    {
        WidthSpliterPtr op(PolygonWidthSpliter::create());
        op->setWidthEpsilon(4);
        op->setFilterAreaScale(0.1);
        return op;
    }
};

// The dumbbell's corridor is thin, its two squares wide: one wide feature
// a square, each with the source's values; the parts fill the source.
TEST_F(PolygonWidthSpliterTest, PartsAreWrittenOneFeatureAPieceWithTheSourceValues)
{
    DataStore* origin = polygons("origin", {{splitDumbbell(0, 0), "a"}});
    DataStore* wide = emptyLike(origin, m_data + "/wide.shp");
    DataStore* thin = emptyLike(origin, m_data + "/thin.shp");
    ASSERT_TRUE(origin && wide && thin);
    WidthSpliterPtr op = spliter();
    op->addOriginDataStore(origin);
    op->addWideDataStore(wide);
    op->addThinDataStore(thin);
    ASSERT_TRUE(op->process()) << LastError::text();
    const auto wides = splitPiecesOf(wide);
    const auto thins = splitPiecesOf(thin);
    ASSERT_EQ(wides.count("a"), 1u);
    ASSERT_EQ(thins.count("a"), 1u);
    // Both squares carry the source's NAME, so they appear as two areas under one key.
    EXPECT_EQ(wides.at("a").size(), 2u);
    // Two squares of 20 x 20 and a corridor of 20 x 3 make 860. Only the total is compared, which
    // leaves open exactly where the cut between square and corridor runs.
    EXPECT_NEAR(splitTotal(wides.at("a")) + splitTotal(thins.at("a")), 2 * 400 + 60, 1e-6);
    EXPECT_TRUE(wide->GetUpdateSpatialIndex());
    EXPECT_TRUE(thin->GetUpdateSpatialIndex());
}

// How many origin positions run, and what the selections read.
TEST_F(PolygonWidthSpliterTest, PositionsAndSelectionsDecideWhatIsRead)
{
    // Every dumbbell has its own NAME, so the names found in the outputs tell which features were
    // read. They are 60 long and set 100 apart, so none touch.
    DataStore* o0 = polygons("o0", {{splitDumbbell(0, 0), "a"}, {splitDumbbell(100, 0), "b"}});
    DataStore* o1 = polygons("o1", {{splitDumbbell(0, 100), "c"}});
    DataStore* o2 = polygons("o2", {{splitDumbbell(0, 200), "d"}});
    ASSERT_TRUE(o0 && o1 && o2);
    struct Row {
        const char* name;
        int wides;
        std::vector<int> fids;
        const char* where;
        std::set<std::string> written;
    };
    const Row rows[] = {
        // One wide layer, no thin: only origin 0.
        {"one wide", 1, {}, nullptr, {"a", "b"}},
        {"two wides", 2, {}, nullptr, {"a", "b", "c"}},
        // FID 7 is not in the layer: only FID 1 is read.
        {"absent fids", 1, {1, 7}, nullptr, {"b"}},
        {"where", 1, {}, "NAME = 'a'", {"a"}},
        // A text that matches nothing selects nothing.
        {"where none", 1, {}, "NAME = 'zz'", {}},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WidthSpliterPtr op = spliter();
        // All three origins are added in every row; the number of wide outputs decides how many
        // run. With two outputs "c" is written, and "d" is expected in no row.
        for (DataStore* origin : {o0, o1, o2})
            op->addOriginDataStore(origin);
        std::vector<DataStore*> wides;
        for (int k = 0; k < row.wides; ++k) {
            // The run number keeps the file names apart, as the outputs of earlier rows are still
            // open.
            wides.push_back(emptyLike(o0, m_data + "/w" + std::to_string(run) + "_" + std::to_string(k) + ".shp"));
            op->addWideDataStore(wides.back());
        }
        ++run;
        StoreCoreVectorT<int> fids;
        for (int fid : row.fids)
            fids.push_back(fid);
        // The FID list is passed even when empty, and the first rows show that an empty list
        // restricts nothing. A where text without matches, in contrast, leaves nothing to read.
        op->addOriginDataStoreFilter(o0, fids);
        if (row.where != nullptr)
            op->addOriginDataStoreFilter(o0, row.where);
        ASSERT_TRUE(op->process()) << LastError::text();
        std::set<std::string> written;
        // A set folds the two squares of a dumbbell into one name, so this compares what was read
        // and not the number of pieces.
        for (DataStore* wide : wides)
            for (const auto& entry : splitPiecesOf(wide))
                written.insert(entry.first);
        EXPECT_EQ(written, row.written);
    }
}

// Values travel by field name into an output made after another template.
TEST_F(PolygonWidthSpliterTest, ValuesGoByFieldNameIntoTheOutputs)
{
    DataStore* origin = polygons("origin", {{splitDumbbell(0, 0), "a"}});
    // NAME comes after EXTRA here but is the first text field in the origin. A copy by position
    // would put "a" into EXTRA.
    DataStore* other = textLayer("other", Geometries::GeometryType_Polygon, {"EXTRA", "NAME"}, {});
    ASSERT_TRUE(origin && other);
    DataStore* wide = emptyLike(other, m_data + "/wide.shp");
    WidthSpliterPtr op = spliter();
    op->addOriginDataStore(origin);
    op->addWideDataStore(wide);
    ASSERT_TRUE(op->process()) << LastError::text();
    // Each key is "|" and NAME, then "|" and EXTRA. EXTRA has no source field and reads as empty,
    // and the two wide squares give the same key twice.
    EXPECT_EQ(featureKeysOf(wide, {"NAME", "EXTRA"}), (std::multiset<std::string>{"|a|", "|a|"}));
}

// Runs that cannot be made, and a refused where text or an output that
// refuses features: false with a reason.
TEST_F(PolygonWidthSpliterTest, RefusedRunsFailWithAReason)
{
    DataStore* origin = polygons("origin", {{splitDumbbell(0, 0), "a"}});
    ASSERT_NE(origin, nullptr);
    // The same shapefile opened without update serves as the output that refuses inserts.
    DataStore* readOnly = openShapefile(m_data + "/origin.shp", false);
    ASSERT_NE(readOnly, nullptr);
    struct Row {
        const char* name;
        int origins;
        int wides;
        int thins;
        const char* where;
        bool refusing;
    };
    // In the last row the read-only layer is the only output, so the failure has to come from
    // writing. The where text with two equal signs cannot be parsed, unlike one that merely
    // matches nothing.
    for (const Row& row : {Row{"no origin", 0, 1, 0, nullptr, false}, Row{"no output", 1, 0, 0, nullptr, false},
                           Row{"sizes differ", 1, 2, 3, nullptr, false}, Row{"refused where", 1, 1, 0, "NAME = = 'a'", false},
                           Row{"refusing output", 1, 0, 0, nullptr, true}}) {
        SCOPED_TRACE(row.name);
        WidthSpliterPtr op = spliter();
        for (int k = 0; k < row.origins; ++k)
            op->addOriginDataStore(origin);
        // Null entries only take up positions in the output lists, so these rows vary the list
        // lengths without creating layers.
        for (int k = 0; k < row.wides; ++k)
            op->addWideDataStore(nullptr);
        for (int k = 0; k < row.thins; ++k)
            op->addThinDataStore(nullptr);
        if (row.refusing)
            op->addWideDataStore(readOnly);
        if (row.where != nullptr)
            op->addOriginDataStoreFilter(origin, row.where);
        EXPECT_FALSE(op->process());
        EXPECT_TRUE(LastError::has());
    }
}

} // namespace
