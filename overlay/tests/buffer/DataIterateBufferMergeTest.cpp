// The iterative merge: preparation of a job (districts, neighbours, pieces,
// settings), the passes and their steering, the identity a union takes, and
// the pass bookkeeping against full passes on a generated mosaic.

#include "BufferMergeTestSupport.h"

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/buffer/DataIterateBufferMerge.h>

#include <StoreCore/LastError.h>

#include <functional>
#include <string>
#include <vector>

namespace BufferMergeTests {
namespace {

using OverlayOps::DataIterateBufferMerge;

// Builds small polygon layers, runs the iterative merge on them and compares what reaches the
// result stores, as "fid:area" strings, with tabled values. A test makes its stores with layers(),
// hands them over with attach(), sets options and then calls process(); the outcome is read
// through summary(), getMerges() or pieces(). Two tests walk tables of IterMergeCase rows, while
// others look at merge records, districts, ignored settings and a refused insert. The last test
// runs one generated mosaic with full passes switched on and off and asks for the same merges in
// the same order.
class DataIterateBufferMergeTest : public BufferLayerTest {
protected:
    // Origin layers (one per list) with result layers beside them.
    struct IterMergeRun {
        std::vector<DataStore*> origins;
        std::vector<DataStore*> results;
    };
    // Entry i of results belongs to entry i of origins, so a test can name the expected content
    // store by store. Calling it again within one test gives fresh stores, because the counter
    // behind the names keeps running.
    IterMergeRun layers(const std::vector<std::vector<SourceFeature> >& stores)
    {
        IterMergeRun run;
        for (const auto& features : stores) {
            const std::string name = "o" + std::to_string(m_layerCount);
            // The increment stands on the second name only, so both stores of a pair carry the
            // same number: o0 with r0, then o1 with r1.
            const std::string out = "r" + std::to_string(m_layerCount++);
            run.origins.push_back(polygons(name.c_str(), features));
            run.results.push_back(result(out.c_str()));
        }
        return run;
    }
    // Adds origins and results in the same order. The expectations depend on that: what is read
    // from results[i] is compared with what the features of origins[i] should become.
    static void attach(DataIterateBufferMerge& op, const IterMergeRun& run)
    {
        for (DataStore* store : run.origins)
            op.addDataStore(store);
        for (DataStore* store : run.results)
            op.addOutputDataStore(store);
    }
    int m_layerCount = 0;
};

// One table row. The outer index of stores and of expected is the same store number, and expected
// must not be longer than stores, since the checking loop indexes the results by it.
struct IterMergeCase {
    const char* name;
    std::vector<std::vector<SourceFeature> > stores;
    // Receives the origin stores as well, because they exist only once layers() has run and a row
    // may need to name one of them as a need-merge store. A row without settings gives nullptr,
    // which leaves the function empty.
    std::function<void(DataIterateBufferMerge&, const std::vector<DataStore*>&)> configure;
    std::vector<std::vector<std::string> > expected; // summary per result store
};

TEST_F(DataIterateBufferMergeTest, NeighboursAndPiecesAsTabled)
{
    // The 0.5 gap is tried on both sides of the limit. At 0.6 the two unit squares become 2.5,
    // which is 1 + 1 plus the bridged 0.5 by 1 strip; at 0.4 they stay two squares of 1. The areas
    // are equal there, and the union keeps fid 1.
    const std::vector<IterMergeCase> cases{
        {"corner touch at distance 0 is no neighbour",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1, 1, 2, 2)}}}, nullptr, {{"1:1", "2:1"}}},
        {"shared edge is a neighbour",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1, 0, 3, 1)}}}, nullptr, {{"2:3"}}},
        {"0.5 apart at 0.6 are neighbours",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1.5, 0, 2.5, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>&) { op.setBufferDistance(0.6); }, {{"1:2.5"}}},
        {"0.5 apart at 0.4 are not",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1.5, 0, 2.5, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>&) { op.setBufferDistance(0.4); },
         {{"1:1", "2:1"}}},
        {"a three-part feature gives three pieces",
         {{{7, "m", "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((3 0, 5 0, 5 1, 3 1, 3 0)), ((7 0, 10 0, 10 1, 7 1, 7 0)))"}}},
         nullptr, {{"7:1", "7:2", "7:3"}}},
    };
    for (const IterMergeCase& c : cases) {
        const IterMergeRun run = layers(c.stores);
        DataIterateBufferMerge op;
        attach(op, run);
        // An empty std::function throws when called, so rows with nullptr have to be skipped here.
        if (c.configure)
            c.configure(op, run.origins);
        // A failing ASSERT leaves the whole test, so later rows are not run; a mismatch in the
        // EXPECT below lets them go on. The row name in the message tells which one it was.
        ASSERT_TRUE(op.process()) << c.name << ": " << LastError::text();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(summary(run.results[i]), c.expected[i]) << c.name << " store " << i;
    }
}

TEST_F(DataIterateBufferMergeTest, PassesAsTabled)
{
    auto areaEpsilon = [](double value) {
        return [value](DataIterateBufferMerge& op, const std::vector<DataStore*>&) { op.setAreaEpsilon(value); };
    };
    // Unions add up the box areas and carry the fid of the larger member: 1 + 2 + 1 gives "2:4",
    // and 0.1 + 100 gives "2:100.1". In the neighborCount row only the middle piece starts with
    // two neighbours; joined with the piece of area 1 it makes 3, and from then on both remaining
    // pieces have a single neighbour and stay apart.
    const std::vector<IterMergeCase> cases{
        {"defaults merge every connected group",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1, 0, 3, 1)}, {3, "c", box(3, 0, 4, 1)},
           {4, "d", box(10, 10, 11, 11)}, {5, "e", box(11, 10, 13, 11)}}},
         nullptr, {{"2:4", "5:3"}}},
        {"a sliver takes the identity of the polygon absorbing it",
         {{{1, "sliver", box(0, 0, 0.1, 1)}, {2, "big", box(0.1, 0, 10.1, 10)}}}, nullptr, {{"2:100.1"}}},
        {"chain 4-50-8 at areaEpsilon 10",
         {{{1, "four", box(0, 0, 2, 2)}, {2, "fifty", box(2, 0, 27, 2)}, {3, "eight", box(27, 0, 31, 2)}}},
         areaEpsilon(10), {{"2:62"}}},
        {"neighborCount 1 bars single-neighbour pieces",
         {{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1, 0, 3, 1)}, {3, "c", box(3, 0, 4.5, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>&) { op.setNeighborCount(1); },
         {{"2:3", "3:1.5"}}},
        {"bit 0x02 absorbs need-merge pieces into the others' pieces",
         {{{1, "m1", box(0, 0, 1, 1)}, {2, "m2", box(20, 20, 21, 21)}},
          {{10, "p", box(1, 0, 4, 1)}, {11, "q", box(4, 0, 5, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>& o) {
             // Store 0 is the need-merge side. m1 touches p, so p grows from 3 to 4 under its own
             // fid; m2 touches nothing and is still written to its own result store. p and q share
             // an edge but are both outside the need-merge store, and they stay separate.
             op.addNeedMergeDataStore(o[0]);
             op.setProcessMode(DataIterateBufferMerge::kNeedMergeAbsorbed);
         },
         {{"2:1"}, {"10:4", "11:1"}}},
        {"bit 0x10 merges v only with w",
         {{{1, "v", box(0, 0, 1, 1)}, {2, "q", box(10, 0, 11, 1)}},
          {{20, "u", box(1, 0, 3, 1)}, {21, "w", box(-2, 0, 0, 1)}, {22, "w", box(11, 0, 12, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>& o) {
             // v lies between u and a w, each of area 2, so only the names can decide: v joins the
             // w and makes "21:3". q touches the other w, but no pair was added for q, so both
             // keep their area of 1.
             op.addNeedMergeDataStore(o[0]);
             op.setProcessMode(DataIterateBufferMerge::kNeedMergeAbsorbed | DataIterateBufferMerge::kSemanticMatch);
             op.setSemanticsMatchFieldName("NAME", "NAME");
             op.addSemanticsMatchFieldContent("v", "w");
         },
         {{"2:1"}, {"20:2", "21:3", "22:1"}}},
        {"mergePriorMode 8 puts unprioritised neighbours last",
         {{{1, "c", box(0, 0, 1, 1)}, {2, "a", box(1, 0, 3, 1)}, {3, "b", box(-3, 0, 0, 1)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>&) {
             // Only c, with area 1, is below 1.5. Its neighbours are a with 2 and b with 3, and
             // the listed content "b" draws c to the larger one, giving "3:4". The next row has
             // the same boxes without the semantics settings, and there c goes to a instead.
             op.setAreaEpsilon(1.5);
             op.setMergePriorMode(8);
             op.addSemanticsFieldName("NAME");
             op.addSemanticsFieldContent("b");
         },
         {{"2:2", "3:4"}}},
        {"mergePriorMode 1 takes the smallest neighbour",
         {{{1, "c", box(0, 0, 1, 1)}, {2, "a", box(1, 0, 3, 1)}, {3, "b", box(-3, 0, 0, 1)}}},
         areaEpsilon(1.5), {{"2:3", "3:3"}}},
        {"the same-edge test looks at the first neighbour before sorting",
         {{{1, "c", box(0, 0, 10, 8)}, {2, "n1", box(0, -3, 10, 0)}, {3, "n2", box(10, 1, 10.5, 21)}}},
         [](DataIterateBufferMerge& op, const std::vector<DataStore*>&) {
             // The areas are 80, 30 and 10. The expected 90 is c joined with n2, although n1
             // shares the longer edge with c, 10 against 7; n1 stays alone with its 30.
             op.setProcessMode(DataIterateBufferMerge::kSameEdgeTest);
         },
         {{"1:90", "2:30"}}},
    };
    // Same steps as in the neighbour table. Each row gets its own operator and stores, so neither
    // settings nor written features carry over from one row to the next.
    for (const IterMergeCase& c : cases) {
        const IterMergeRun run = layers(c.stores);
        DataIterateBufferMerge op;
        attach(op, run);
        if (c.configure)
            c.configure(op, run.origins);
        ASSERT_TRUE(op.process()) << c.name << ": " << LastError::text();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(summary(run.results[i]), c.expected[i]) << c.name << " store " << i;
    }
}

TEST_F(DataIterateBufferMergeTest, ChainMergesInOrderAndStops)
{
    const IterMergeRun run =
        layers({{{1, "four", box(0, 0, 2, 2)}, {2, "fifty", box(2, 0, 27, 2)}, {3, "eight", box(27, 0, 31, 2)}}});
    DataIterateBufferMerge op;
    attach(op, run);
    // Puts 4 and 8 below the limit and 50 above it, so the small pieces at both ends are the ones
    // that look for a neighbour.
    op.setAreaEpsilon(10);
    ASSERT_TRUE(op.process()) << LastError::text();
    const auto& merges = op.getMerges();
    // Has to be fatal, because the lines below index both records.
    ASSERT_EQ(merges.size(), 2u);
    // 4 with 50, then 8 with their union, which carries the 50's identity.
    EXPECT_EQ(merges[0].candidateFid, 1);
    // The area in a record is that of the union, not of the candidate: 4 + 50 = 54 here, then 54 +
    // 8 = 62.
    EXPECT_EQ(merges[0].neighbourFid, 2);
    EXPECT_NEAR(merges[0].area, 54, 1e-9);
    EXPECT_EQ(merges[1].candidateFid, 3);
    EXPECT_EQ(merges[1].neighbourFid, 2);
    EXPECT_NEAR(merges[1].area, 62, 1e-9);
}

TEST_F(DataIterateBufferMergeTest, DistrictJobs)
{
    // One district meeting no feature: the plain job.
    {
        // The boxes share an edge, so the merge to "2:3" shows that the ordinary passes still ran
        // although the district layer met nothing.
        const IterMergeRun run = layers({{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(1, 0, 3, 1)}}});
        DataStore* districts = polygons("far", {{1, "d", box(50, 50, 60, 60)}});
        DataIterateBufferMerge op;
        attach(op, run);
        op.setDistrictDataStore(districts);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(summary(run.results[0]), (std::vector<std::string>{"2:3"}));
        EXPECT_TRUE(op.getDistrictFids().empty());
    }
    // A feature meeting two districts is written by both; one meeting none
    // by the remaining job.
    {
        // Fid 1 spans x from 1 to 1.8 and meets d1, which ends at 1.6, and d2, which starts at
        // 1.5. Its area is 0.8 * 0.5 = 0.4, and both districts write it whole, not clipped to
        // their border.
        const IterMergeRun run = layers({{{1, "both", box(1, 0.5, 1.8, 1)}, {2, "none", box(10, 10, 11, 11)}}});
        DataStore* districts = polygons("two", {{1, "d1", box(0, 0, 1.6, 2)}, {2, "d2", box(1.5, 0, 4, 2)}});
        DataIterateBufferMerge op;
        attach(op, run);
        op.setDistrictDataStore(districts);
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(summary(run.results[0]), (std::vector<std::string>{"1:0.4", "1:0.4", "2:1"}));
        // at() throws for a missing key, so the presence of the store is asserted first.
        ASSERT_EQ(op.getDistrictFids().count(run.origins[0]), 1u);
        const auto& met = op.getDistrictFids().at(run.origins[0]);
        // Fid 1 is listed once per district it met, hence twice; fid 2 met none and is absent.
        EXPECT_EQ(std::vector<int>(met.begin(), met.end()), (std::vector<int>{1, 1}));
    }
}

TEST_F(DataIterateBufferMergeTest, SettingsAndFailures)
{
    const IterMergeRun run = layers({{{1, "a", box(0, 0, 1, 1)}}});
    DataIterateBufferMerge op;
    op.addDataStore(nullptr);
    op.addOutputDataStore(nullptr);
    // An area of 0, a negative area and a null store each leave the map empty.
    op.addNeedMergeDataStoreArea(run.origins[0], 0);
    op.addNeedMergeDataStoreArea(run.origins[0], -3);
    op.addNeedMergeDataStoreArea(nullptr, 5);
    EXPECT_TRUE(op.getNeedMergeDataStoreAreas().empty());
    op.addNeedMergeDataStoreArea(run.origins[0], 5);
    // The first area given for a store wins; a second call does not replace it.
    op.addNeedMergeDataStoreArea(run.origins[0], 9);
    EXPECT_EQ(op.getNeedMergeDataStoreAreas().at(run.origins[0]), 5);
    op.addSemanticsFieldName("");
    op.addSemanticsFieldName(nullptr);
    op.addSemanticsFieldContent(nullptr);
    op.addSemanticsFieldContent("");
    EXPECT_TRUE(op.getSemanticsFieldNames().empty());
    EXPECT_TRUE(op.getSemanticsFieldContents().empty());
    // Unlike the plain contents above, an empty match content is kept. After the empty string and
    // the null the set holds one entry, the empty string.
    op.addSemanticsMatchFieldContent("v", "");
    op.addSemanticsMatchFieldContent("v", nullptr);
    ASSERT_EQ(op.getMatchFieldContents().count("v"), 1u);
    EXPECT_EQ(op.getMatchFieldContents().at("v"), (std::set<std::string>{""}));

    // No origin store (the null was ignored), then no result store.
    EXPECT_FALSE(op.process());
    op.addDataStore(run.origins[0]);
    EXPECT_FALSE(op.process());
    EXPECT_TRUE(op.pieces().empty());
    EXPECT_TRUE(summary(run.results[0]).empty());

    // A semantics key standing third among the contents.
    DataIterateBufferMerge keyed;
    const IterMergeRun lone = layers({{{7, "x", box(0, 0, 1, 1)}}});
    attach(keyed, lone);
    // With two field names a key is made of two values joined by a backslash, so the literal
    // "x\\7" stands for x\7. The expected priority 2 is its zero-based place in the list; the bare
    // "x" at place 1 does not match.
    keyed.setMergePriorMode(8);
    keyed.addSemanticsFieldName("NAME");
    keyed.addSemanticsFieldName("CODE");
    for (const char* content : {"a", "x", "x\\7"})
        keyed.addSemanticsFieldContent(content);
    ASSERT_TRUE(keyed.process()) << LastError::text();
    ASSERT_EQ(keyed.pieces().size(), 1u);
    EXPECT_EQ(keyed.pieces()[0].priority, 2);
    // Besides the pieces, reset() drops what process() needs in order to run, so the same operator
    // fails until it is set up again.
    keyed.reset();
    EXPECT_TRUE(keyed.pieces().empty());
    EXPECT_FALSE(keyed.process());
}

TEST_F(DataIterateBufferMergeTest, RefusedInsertFailsTheRun)
{
    // The squares lie 4 apart, so nothing merges and the run comes down to writing them out.
    const IterMergeRun run = layers({{{1, "a", box(0, 0, 1, 1)}, {2, "b", box(5, 0, 6, 1)}}});
    // Declared before the operator, which is given its address, and therefore destroyed after it.
    OperatorRunSupport::RefusingStore refusing(run.results[0], 0);
    DataIterateBufferMerge op;
    op.addDataStore(run.origins[0]);
    op.addOutputDataStore(&refusing);
    // Clears text left by earlier calls, so that the check for a non-empty message speaks for this
    // run.
    LastError::clear();
    EXPECT_FALSE(op.process());
    EXPECT_GE(refusing.refusals, 1);
    EXPECT_FALSE(LastError::text().empty());
    EXPECT_TRUE(summary(run.results[0]).empty());
}

TEST_F(DataIterateBufferMergeTest, SimilarPassTakesTheBetterNeighbour)
{
    // The near neighbour faces the candidate across a narrow gap along its
    // whole side; the other across a wider gap over a short stretch.
    const IterMergeRun run = layers({{{1, "c", box(0, 0, 10, 10)}},
                                     {{2, "near", box(10.2, 0, 20.2, 10)}, {3, "far", box(3, 10.6, 7, 14.6)}}});
    // The gaps are 0.2 and 0.6, and the facing stretches are 10 and 4 long. Both gaps are below
    // the buffer distance of 1.0 set below, so distance alone rules out neither neighbour.
    DataIterateBufferMerge op;
    attach(op, run);
    op.addNeedMergeDataStore(run.origins[1]);
    op.setProcessMode(DataIterateBufferMerge::kSimilarPass | DataIterateBufferMerge::kOthersAbsorb);
    op.setBufferDistance(1.0);
    ASSERT_TRUE(op.process()) << LastError::text();
    ASSERT_FALSE(op.getMerges().empty());
    EXPECT_EQ(op.getMerges()[0].neighbourLayer, 1);
    EXPECT_EQ(op.getMerges()[0].neighbourFid, 1);
}

// A mosaic of rows x columns rectangles whose column and row lines wander,
// so that the cells' areas differ.
std::vector<SourceFeature> iterMergeMosaic(int rows, int columns)
{
    // There is one line more than there are cells in each direction. Neighbouring cells take their
    // common side from the same entry, so their edges coincide exactly and leave no gap or
    // overlap.
    std::vector<double> xs, ys;
    for (int i = 0; i <= columns; ++i)
        xs.push_back(i * 10.0 + ((i * 7919) % 13) * 0.37);
    for (int j = 0; j <= rows; ++j)
        ys.push_back(j * 10.0 + ((j * 104729) % 11) * 0.41);
    std::vector<SourceFeature> cells;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i)
            cells.push_back({j * columns + i, "m", box(xs[i], ys[j], xs[i + 1], ys[j + 1])});
    }
    return cells;
}

// Compares the order of the merges as well as the final state: record k of one run must equal
// record k of the other.
TEST_F(DataIterateBufferMergeTest, PendingPassesEqualFullPasses)
{
    struct Mode {
        const char* name;
        unsigned char prior;
        unsigned char mergePrior;
        double areaEpsilon;
    };
    // Gives 144 cells with fids 0 to 143. The largest measures 10.74 by 13.69, about 147, so in
    // the modes with a positive areaEpsilon every cell starts below the limit.
    const std::vector<SourceFeature> cells = iterMergeMosaic(12, 12);
    for (const Mode& mode : {Mode{"ascending", 1, 1, 250}, Mode{"descending neighbours", 1, 2, 300},
                             Mode{"largest first", 2, 1, 0}, Mode{"common edge", 1, 4, 260}}) {
        std::vector<std::vector<DataIterateBufferMerge::MergeRecord> > runs;
        for (bool full : {false, true}) {
            // Each run needs fresh stores, since the earlier run has already written to its result
            // stores.
            const IterMergeRun run = layers({cells});
            DataIterateBufferMerge op;
            attach(op, run);
            op.setPriorMode(mode.prior);
            op.setMergePriorMode(mode.mergePrior);
            op.setAreaEpsilon(mode.areaEpsilon);
            op.setFullPasses(full);
            ASSERT_TRUE(op.process()) << mode.name << ": " << LastError::text();
            runs.push_back(op.getMerges());
        }
        ASSERT_EQ(runs[0].size(), runs[1].size()) << mode.name;
        // Keeps the comparison from passing on two empty or nearly empty lists.
        EXPECT_GT(runs[0].size(), 10u) << mode.name;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_EQ(runs[0][k].candidateFid, runs[1][k].candidateFid) << mode.name << " merge " << k;
            EXPECT_EQ(runs[0][k].neighbourFid, runs[1][k].neighbourFid) << mode.name << " merge " << k;
            // Exact equality of doubles is intended: the same unions made in the same order give
            // the same bits.
            EXPECT_EQ(runs[0][k].area, runs[1][k].area) << mode.name << " merge " << k;
        }
    }
}

} // namespace
} // namespace BufferMergeTests
