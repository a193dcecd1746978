// The spatial readjustment: ranks between stores and within one, ties,
// isolated and multi-part pieces, the buffer gap, contained pieces with and
// without pre-contain, and a refused insert.

#include "BufferMergeTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/buffer/DataSpatialReadjust.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <functional>
#include <string>
#include <vector>

namespace BufferMergeTests {
namespace {

using OverlayOps::DataSpatialReadjust;

// Runs the spatial readjustment on overlapping boxes and checks which piece keeps the shared
// ground. Between stores the one added first wins, and within a store the larger piece does.
// runReadjust() creates the stores, runs the operator and returns one list of "fid:area" strings
// per result store, which the table compares as a whole. It also leaves the result stores in
// m_lastResults for a test that needs the geometry itself.
class DataSpatialReadjustTest : public BufferLayerTest {
protected:
    struct ReadjustRun {
        std::vector<DataStore*> origins;
        std::vector<DataStore*> results;
    };
    ReadjustRun layers(const std::vector<std::vector<SourceFeature> >& stores)
    {
        ReadjustRun run;
        for (const auto& features : stores) {
            const std::string name = "ro" + std::to_string(m_count);
            const std::string out = "rr" + std::to_string(m_count++);
            run.origins.push_back(polygons(name.c_str(), features));
            run.results.push_back(result(out.c_str()));
        }
        return run;
    }
    // A run that fails is reported with EXPECT, since the fatal ASSERT macros can only be used in
    // functions returning void. The summaries are therefore still read and returned after a
    // failure.
    std::vector<std::vector<std::string> > runReadjust(const std::vector<std::vector<SourceFeature> >& stores,
                                                       const std::function<void(DataSpatialReadjust&)>& configure)
    {
        const ReadjustRun run = layers(stores);
        DataSpatialReadjust op;
        // The order of these calls is the rank of the stores, so stores[0] keeps its ground
        // against stores[1].
        for (DataStore* store : run.origins)
            op.addDataStore(store);
        for (DataStore* store : run.results)
            op.addOutputDataStore(store);
        if (configure)
            configure(op);
        EXPECT_TRUE(op.process()) << LastError::text();
        std::vector<std::vector<std::string> > out;
        for (DataStore* store : run.results)
            out.push_back(summary(store));
        // Replaced on each call, so it refers to the latest run only.
        m_lastResults = run.results;
        return out;
    }
    int m_count = 0;
    std::vector<DataStore*> m_lastResults;
};

struct ReadjustCase {
    const char* name;
    std::vector<std::vector<SourceFeature> > stores;
    std::function<void(DataSpatialReadjust&)> configure;
    std::vector<std::vector<std::string> > expected;
};

TEST_F(DataSpatialReadjustTest, RanksAsTabled)
{
    auto preContain = [](DataSpatialReadjust& op) { op.setPreContainGeometry(true); };
    const std::string lake = box(1, 1, 2, 2);
    const std::string forest = box(0, 0, 10, 10);
    // Only the loser's area changes. The 4 and the 9 overlap in 1 by 2, which leaves "1:2" and
    // "2:9". In the three-part feature the parts measure 1, 2 and 2.5; the last two overlap in 1
    // by 0.5, so the 2 shrinks to 1.5 and the 2.5 stays whole. The forest around a higher-ranked
    // lake drops from 100 to 99.
    const std::vector<ReadjustCase> cases{
        {"store 1 loses the overlap to store 0", {{{1, "a", box(0, 0, 2, 2)}}, {{2, "b", box(1, 0, 3, 2)}}}, nullptr,
         {{"1:4"}, {"2:2"}}},
        {"in one store 4 loses to 9", {{{1, "four", box(0, 0, 2, 2)}, {2, "nine", box(1, 0, 4, 3)}}}, nullptr,
         {{"1:2", "2:9"}}},
        {"of two equal squares the first read gives way",
         {{{1, "a", box(0, 0, 2, 2)}, {2, "b", box(1, 0, 3, 2)}}}, nullptr, {{"1:2", "2:4"}}},
        {"a lone square stays", {{{1, "a", box(0, 0, 1, 1)}}}, nullptr, {{"1:1"}}},
        {"a three-part feature gives three features, the larger part outranking",
         {{{7, "m", "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((3 0, 5 0, 5 1, 3 1, 3 0)), ((3 0.5, 4 0.5, 4 3, 3 3, 3 0.5)))"}}},
         nullptr, {{"7:1", "7:1.5", "7:2.5"}}},
        {"a store-0 lake inside a store-1 forest stays, the forest loses it",
         {{{1, "lake", lake}}, {{2, "forest", forest}}}, nullptr, {{"1:1"}, {"2:99"}}},
        {"the same with pre-contain: the lake also as forest",
         {{{1, "lake", lake}}, {{2, "forest", forest}}}, preContain, {{"1:1"}, {"2:1", "2:99"}}},
        {"a store-1 lake inside a store-0 forest is set aside",
         {{{1, "forest", forest}}, {{2, "lake", lake}}}, nullptr, {{"1:100"}, {}}},
        {"the same with pre-contain: written as forest only",
         {{{1, "forest", forest}}, {{2, "lake", lake}}}, preContain, {{"1:1", "1:100"}, {}}},
        {"a piece inside a larger one of its store is set aside",
         {{{1, "forest", forest}, {2, "lake", lake}}}, nullptr, {{"1:100"}}},
        {"setRemoveSmallGeometry changes nothing", {{{1, "a", box(0, 0, 2, 2)}}, {{2, "b", box(1, 0, 3, 2)}}},
         [](DataSpatialReadjust& op) { op.setRemoveSmallGeometry(true); }, {{"1:4"}, {"2:2"}}},
    };
    // Whole nested lists are compared, so an expected empty store has to be spelled out as {}.
    for (const ReadjustCase& c : cases)
        EXPECT_EQ(runReadjust(c.stores, c.configure), c.expected) << c.name;
}

TEST_F(DataSpatialReadjustTest, EqualSquaresGiveWayTheSameOnEveryRun)
{
    // Equal areas leave the size rule without an answer, so the outcome rests on the tie-break.
    // Every repeat builds new stores, and the result must not vary with them.
    const std::vector<std::vector<SourceFeature> > stores{{{1, "a", box(0, 0, 2, 2)}, {2, "b", box(1, 0, 3, 2)}}};
    const auto first = runReadjust(stores, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(runReadjust(stores, nullptr), first);
}

TEST_F(DataSpatialReadjustTest, BufferLeavesAGap)
{
    // b touches a at x = 2 and measures 3 by 2. Keeping 1.0 clear of a moves its left side to x =
    // 3, so 2 by 2 = 4 remains, while a keeps its full 4.
    const auto out = runReadjust({{{1, "a", box(0, 0, 2, 2)}}, {{2, "b", box(2, 0, 5, 2)}}},
                                 [](DataSpatialReadjust& op) { op.setBufferDistance(1.0); });
    EXPECT_EQ(out, (std::vector<std::vector<std::string> >{{"1:4"}, {"2:4"}}));
    const std::vector<AreaRow> a = rows(m_lastResults[0]);
    const std::vector<AreaRow> b = rows(m_lastResults[1]);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The area alone would not show where b was cut, so the gap itself is measured as well.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::distance(wkt(a[0].wkt).get(), wkt(b[0].wkt).get()), 1.0, 1e-9);
}

TEST_F(DataSpatialReadjustTest, FailuresAreReported)
{
    const ReadjustRun run = layers({{{1, "a", box(0, 0, 1, 1)}}});
    {
        DataSpatialReadjust op;
        // A null store does not count as an origin, so the first process() fails even though a
        // result store is there.
        op.addDataStore(nullptr);
        op.addOutputDataStore(run.results[0]);
        EXPECT_FALSE(op.process());
        op.addDataStore(run.origins[0]);
        // Now both stores are present, and the filter on a field the layer does not have is what
        // makes the run fail, before anything is listed as written.
        op.addFilterSelections(run.origins[0], "NO_SUCH_FIELD = 1");
        EXPECT_FALSE(op.process());
        EXPECT_TRUE(op.written().empty());
    }
    OperatorRunSupport::RefusingStore refusing(run.results[0], 0);
    DataSpatialReadjust op;
    op.addDataStore(run.origins[0]);
    op.addOutputDataStore(&refusing);
    // The failed runs above may have left a message; without clearing it the text check could pass
    // on that.
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_FALSE(LastError::text().empty());
    EXPECT_TRUE(summary(run.results[0]).empty());
    // No piece at all is no failure.
    const ReadjustRun empty = layers({{}});
    DataSpatialReadjust none;
    none.addDataStore(empty.origins[0]);
    none.addOutputDataStore(empty.results[0]);
    EXPECT_TRUE(none.process()) << LastError::text();
    EXPECT_TRUE(summary(empty.results[0]).empty());
}

} // namespace
} // namespace BufferMergeTests
