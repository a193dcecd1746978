// The entity set operator and the feature matching over Liechtenstein's
// buildings and a second layer made from them: every building moved by
// 0.3 m, every tenth left out and 186 squares added away from them; through
// the shapefile and the database provider, outputs staged and checked with
// ogrinfo.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/match/DataEntityOperator.h>
#include <OverlayOps/match/DataMatch.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace EntityMatchRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataEntityOperator;
using OverlayOps::DataMatch;

constexpr int kEntityMatchAdded = 186;

// The rowid travels as an ordinary attribute, so a building can be recognised in an output
// whatever feature id the provider gives it there.
constexpr const char* kEntityMatchFirstSql = "SELECT rowid AS bid, geometry FROM buildings";
// Added squares get negative ids.
constexpr const char* kEntityMatchSecondSql =
    "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 185) "
    "SELECT rowid AS bid, ST_Translate(geometry, 0.3, 0.3, 0) AS geometry FROM buildings WHERE rowid % 10 != 0 "
    "UNION ALL SELECT -1 - i AS bid, BuildMbr(536000 + (i % 20) * 30, 5200000 + (i / 20) * 30, "
    "536010 + (i % 20) * 30, 5200010 + (i / 20) * 30, 32632) AS geometry FROM c";
// WHERE 0 selects no row, so the layer gets the fields of the others but starts empty. The callers
// name the geometry type themselves, as there is no row to take it from.
constexpr const char* kEntityMatchOutputSql = "SELECT rowid AS bid, geometry FROM buildings WHERE 0";

// A multiset keeps repeated ids, so a building written twice shows up when the sets are compared.
// A feature without the attribute counts as -100000, which lies outside the squares' range of -1
// to -186 and so cannot pass for one of them.
std::multiset<int> entityMatchBids(DataStore* store)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex("bid");
    std::multiset<int> bids;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int, Feature& feature) {
        bids.insert(feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -100000);
        return true;
    }));
    return bids;
}

// Every test gets freshly made layers: two inputs and two empty outputs. The expected ids are
// derived from the first input alone, by the same modulo rule that the SQL of the second one uses.
class EntityMatchRealDataTest : public OperatorRunTest {
protected:
    EntityMatchRealDataTest() : OperatorRunTest("entitymatch") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // A skip raised in the base SetUp ends just that function, so it has to be asked for here
        // before the layers are made.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("bldg", "buildings", kEntityMatchFirstSql));
        ASSERT_TRUE(makeLayer("moved", "buildings", kEntityMatchSecondSql, "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("out", "buildings", kEntityMatchOutputSql, "-nlt POLYGON"));
        ASSERT_TRUE(makeLayer("out2", "buildings", kEntityMatchOutputSql, "-nlt POLYGON"));
    }

    // Ids of the first layer: kept (a moved copy exists) and left out; and
    // those of buildings drawn twice (equal geometries), whose copies may
    // match either twin.
    void expectedSets(DataStore* first, std::multiset<int>& kept, std::multiset<int>& left)
    {
        // Mirrors the WHERE clause of the second layer and must change with it: building 21 goes
        // to kept, building 20 to left.
        for (int bid : entityMatchBids(first))
            (bid % 10 != 0 ? kept : left).insert(bid);
        const int key = first->GetFeatureSchema()->GetFieldIndex("bid");
        // The WKT text is the key, so two buildings count as twins when their vertices agree in
        // value and order as printed.
        std::map<std::string, std::vector<int> > byShape;
        EXPECT_TRUE(OverlayOps::readBlocks(first, nullptr, [&](int, Feature& feature) {
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
            byShape[text != nullptr ? text : ""].push_back(feature.Attributemap().at(key).toInt32());
            // The map key holds its own copy of the text by now, so the buffer can be given back.
            GeosBridge::GeometryAlgo::freeBuffer(text);
            return true;
        }));
        // This runs once for each provider and operator, and ids of an earlier run must not excuse
        // a difference in this one.
        twins.clear();
        for (const auto& shape : byShape)
            if (shape.second.size() > 1)
                twins.insert(shape.second.begin(), shape.second.end());
    }

    // Whether the two id sets differ only in buildings drawn twice.
    ::testing::AssertionResult equalButForTwins(const std::multiset<int>& got, const std::multiset<int>& expected)
    {
        // The algorithm needs sorted ranges, which multisets are, and it compares the number of
        // occurrences too. Got {1, 2, 2} against expected {1, 2, 3} gives {2, 3}: one 2 too many
        // and the 3 absent. That passes if both 2 and 3 are twins.
        std::vector<int> differing;
        std::set_symmetric_difference(got.begin(), got.end(), expected.begin(), expected.end(),
                                      std::back_inserter(differing));
        for (int bid : differing)
            if (twins.count(bid) == 0)
                return ::testing::AssertionFailure() << "building " << bid << " is " << (got.count(bid) ? "" : "not ")
                                                     << "written (" << got.size() << " written, " << expected.size()
                                                     << " expected)";
        return ::testing::AssertionSuccess() << differing.size() << " twins differ";
    }

    // Filled by expectedSets and read by equalButForTwins, so the former has to run first. With an
    // empty set each differing id counts as a failure.
    std::set<int> twins;

    // The output layer's ids after a committed run, and ogrinfo's word that
    // it holds that many valid features.
    std::multiset<int> committedBids(OperatorProvider provider, const char* layer)
    {
        DataStore* out = open(provider, layer, false);
        if (out == nullptr)
            return {};
        std::multiset<int> bids = entityMatchBids(out);
        // The store is closed before ogrinfo opens the same layer, so the two readers do not hold
        // it at once.
        release(out);
        const OgrListing listing = ogrListing(provider, layer);
        // The ids were read through the store, the count comes from ogrinfo. Agreement shows that
        // another reader sees the same features.
        EXPECT_EQ(listing.count, static_cast<long>(bids.size()));
        EXPECT_EQ(listing.valid, listing.count);
        return bids;
    }
};

TEST_F(EntityMatchRealDataTest, EntityOperatorsWriteTheKeptTheLeftOutAndTheUnion)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        // 0 expects the buildings that have a moved copy, 1 those without one, 2 everything from
        // both layers with matched buildings counted once.
        for (int entityOperator : {0, 1, 2}) {
            SCOPED_TRACE(std::string(providerName(provider)) + " operator " + std::to_string(entityOperator));
            DataStore* first = open(provider, "bldg", false);
            DataStore* second = open(provider, "moved", false);
            ASSERT_TRUE(first != nullptr && second != nullptr);
            std::multiset<int> kept;
            std::multiset<int> left;
            expectedSets(first, kept, left);
            // Guards the premise: a layer that was read incompletely would otherwise shrink the
            // expectation along with the result.
            ASSERT_EQ(kept.size() + left.size(), 3723u);

            DataStore* out = stageCopy(provider, "out");
            ASSERT_NE(out, nullptr);
            DataEntityOperator op;
            op.setFirstDataStore(first);
            op.addSecondDataStore(second);
            op.setOutputDataStore(out);
            // The copies are shifted by 0.3 on both axes, about 0.42 in all, so they lie well
            // within this distance.
            op.setBufferDistance(1.0);
            op.setEntityOperator(entityOperator);
            // Matching and writing are two steps. The inputs stay open over both and are released
            // before the staged output is committed.
            ASSERT_TRUE(op.process()) << LastError::text();
            ASSERT_TRUE(op.outPutMatchResult()) << LastError::text();
            release(first);
            release(second);
            ASSERT_TRUE(commitStaged());

            // Operator 2 starts from kept and gains the rest below: 3723 buildings and 186 squares
            // make 3909 ids.
            std::multiset<int> expected = entityOperator == 0 ? kept : entityOperator == 1 ? left : kept;
            if (entityOperator == 2) {
                expected.insert(left.begin(), left.end());
                for (int i = 0; i < kEntityMatchAdded; ++i)
                    expected.insert(-1 - i);
            }
            EXPECT_TRUE(equalButForTwins(committedBids(provider, "out"), expected));
            // The next operator writes into an empty layer again.
            ASSERT_TRUE(makeLayer("out", "buildings", kEntityMatchOutputSql, "-nlt POLYGON -overwrite"));
        }
    }
}

TEST_F(EntityMatchRealDataTest, FeatureMatchingPairsKeptBuildingsAndListsTheRest)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* first = open(provider, "bldg", false);
        DataStore* second = open(provider, "moved", false);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        std::multiset<int> kept;
        std::multiset<int> left;
        expectedSets(first, kept, left);

        // Mode 1: every kept building is paired; with the ids read back, its
        // partner is its own moved copy, or that of an identical building.
        DataMatch pairs;
        pairs.setFirstDataStore(first);
        pairs.setSecondDataStore(second);
        pairs.setMatchMode(1);
        pairs.setBufferDistance(1.0);
        ASSERT_TRUE(pairs.process()) << LastError::text();
        // A reference into the matcher, so pairs has to outlive its use. The list is flat: a
        // feature id of the first layer, then its partner's feature id in the second, and so on.
        const StoreCoreVectorT<int>& result = pairs.getMatchResult();
        // The result speaks of feature ids, which are numbered separately in the two layers, so
        // each layer needs its own map to the shared bid.
        std::map<int, int> bidOfFirst;
        std::map<int, int> bidOfSecond;
        {
            const int key = first->GetFeatureSchema()->GetFieldIndex("bid");
            ASSERT_TRUE(OverlayOps::readBlocks(first, nullptr, [&](int fid, Feature& f) {
                bidOfFirst[fid] = f.Attributemap().at(key).toInt32();
                return true;
            }));
            const int key2 = second->GetFeatureSchema()->GetFieldIndex("bid");
            ASSERT_TRUE(OverlayOps::readBlocks(second, nullptr, [&](int fid, Feature& f) {
                bidOfSecond[fid] = f.Attributemap().at(key2).toInt32();
                return true;
            }));
        }
        std::multiset<int> paired;
        int ownCopies = 0;
        // Writing the bound as i + 1 < size keeps it right for an empty result, where size - 1
        // would wrap around.
        for (size_t i = 0; i + 1 < result.size(); i += 2) {
            paired.insert(bidOfFirst[result[i]]);
            ownCopies += bidOfFirst[result[i]] == bidOfSecond[result[i + 1]] ? 1 : 0;
        }
        // Equality of multisets asks for more than coverage: no kept building may be paired twice,
        // and no left-out one may appear.
        EXPECT_EQ(paired, kept);
        // A twin may be given the other twin's copy, so that many pairs may miss their own. With
        // 100 kept buildings and 4 twins at least 96 must match themselves.
        EXPECT_GE(ownCopies, static_cast<int>(kept.size() - twins.size()));

        // Mode 4 lists the left-out buildings and the added squares, written
        // into two outputs.
        DataStore* out = stageCopy(provider, "out");
        ASSERT_NE(out, nullptr);
        DataMatch rest;
        rest.setFirstDataStore(first);
        rest.setSecondDataStore(second);
        rest.addOutputDataStore(out);
        rest.setMatchMode(4);
        rest.setBufferDistance(1.0);
        ASSERT_TRUE(rest.process()) << LastError::text();
        ASSERT_TRUE(rest.outPutMatchResult()) << LastError::text();
        release(first);
        release(second);
        ASSERT_TRUE(commitStaged());
        EXPECT_EQ(committedBids(provider, "out"), left);
        // The added squares, and copies of twins paired with the other twin.
        size_t added = 0;
        // In this mode the first number of a pair is the layer, not a feature. Entries with 1
        // belong to the second layer, so their feature ids go through bidOfSecond.
        for (size_t i = 0; i + 1 < rest.getMatchResult().size(); i += 2) {
            if (rest.getMatchResult()[i] != 1)
                continue;
            const int bid = bidOfSecond[rest.getMatchResult()[i + 1]];
            if (bid < 0)
                ++added;
            else
                EXPECT_EQ(twins.count(bid), 1u) << bid;
        }
        EXPECT_EQ(added, static_cast<size_t>(kEntityMatchAdded));
        // The committed output is replaced by an empty one, so the next provider does not start
        // from filled layers.
        ASSERT_TRUE(makeLayer("out", "buildings", kEntityMatchOutputSql, "-nlt POLYGON -overwrite"));
    }
}

TEST_F(EntityMatchRealDataTest, RefusedInsertFailsAndLeavesNoOutput)
{
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* first = open(provider, "bldg", false);
        DataStore* second = open(provider, "moved", false);
        DataStore* out = stageCopy(provider, "out2");
        ASSERT_TRUE(first != nullptr && second != nullptr && out != nullptr);
        // The wrapper stands between the operator and the staged layer and turns down inserts. Its
        // limit of 100 lies far below the thousands of features the buildings would give.
        RefusingStore refusing(out, 100);
        DataMatch match;
        match.setFirstDataStore(first);
        match.setSecondDataStore(second);
        match.addOutputDataStore(&refusing);
        match.setMatchMode(3);
        // Matching does not touch the output, so it must still succeed. The refusal has to come
        // out of the writing step.
        ASSERT_TRUE(match.process());
        EXPECT_FALSE(match.outPutMatchResult());
        // Looking for the text makes sure that the run failed because of the refused insert and
        // not for some other reason.
        EXPECT_NE(LastError::text().find("no room"), std::string::npos) << LastError::text();

        DataEntityOperator op;
        op.setFirstDataStore(first);
        op.addSecondDataStore(second);
        op.setOutputDataStore(&refusing);
        op.setBufferDistance(1.0);
        op.setEntityOperator(2);
        ASSERT_TRUE(op.process());
        EXPECT_FALSE(op.outPutMatchResult());
        release(first);
        release(second);
        // Abandoning takes the place of the commit: the features accepted before the refusal
        // vanish with the staged copy, and the layer under its final name still counts 0.
        ASSERT_TRUE(abandonStaged());
        EXPECT_FALSE(stagingLeftovers());
        EXPECT_EQ(ogrListing(provider, "out2").count, 0);
    }
}

} // namespace
} // namespace EntityMatchRealDataTests
