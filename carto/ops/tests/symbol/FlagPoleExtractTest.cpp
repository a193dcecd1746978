/*
 * Checks which poles the extractor chooses when it groups points by distance and keeps a share of
 * each group. Layers are built from coordinate lists, select() runs with a distance and a share,
 * and the chosen feature ids are compared with expected counts or with a clustering computed in
 * the test itself. Exporting comes after select() on the same operator and writes the chosen
 * features to a layer or a shapefile.
 */
#include "SymbolTestSupport.h"

#include <CartoOps/symbol/FlagPoleExtract.h>

#include <cmath>
#include <functional>
#include <random>

namespace SymbolTests {
namespace {

using Vel::CartoKernel::FlagPoleExtract;

class FlagPoleExtractTest : public SymbolTest {
protected:
    // Codes run from 1 in the order of the points, so an exported code identifies its pole.
    DataStore* poleLayer(const std::string& name, const std::vector<std::pair<double, double>>& at)
    {
        std::vector<SettlementRow> rows;
        int code = 1;
        for (const auto& point : at)
            rows.emplace_back(point.first, point.second, code++);
        return pointRows(name.c_str(), rows);
    }

    // The id list is a reference into the operator, so it is copied before destroy() ends the
    // operator's life. The check on select() is non-fatal because a fatal one cannot be used in a
    // function that returns a value.
    std::vector<int> selectedOf(DataStore* source, double distance, double percentage)
    {
        FlagPoleExtract* op = FlagPoleExtract::create();
        op->setSourceDataStore(source);
        op->setDisBetweenFlagPole(distance);
        op->setSelectPercentage(percentage);
        EXPECT_TRUE(op->select()) << LastError::text();
        const StoreCore::StoreCoreVectorT<int>& chosen = op->getSelectedFIDs();
        std::vector<int> fids(chosen.begin(), chosen.end());
        FlagPoleExtract::destroy(op);
        return fids;
    }
};

std::vector<std::pair<double, double>> flagPoleRow(int count, double spacing)
{
    std::vector<std::pair<double, double>> at;
    for (int i = 0; i < count; ++i)
        at.emplace_back(i * spacing, 0.0);
    return at;
}

// Six poles in a row 10 apart: one cluster at distance 10, six clusters of
// one at distance 9; clusters under five points keep nothing.
TEST_F(FlagPoleExtractTest, ClustersOfPolesInARow)
{
    struct Case {
        const char* what;
        int count;
        double distance;
        double percentage;
        std::size_t kept;
    };
    // The distance is inclusive: neighbours exactly 10 apart join at 10 but not at 9. The share
    // runs from 0 to 1, and even a share of 1 keeps nothing from a cluster of four.
    const Case cases[] = {
        {"one cluster, all kept", 6, 10, 1, 6},
        {"one cluster, none kept", 6, 10, 0, 0},
        {"six clusters of one", 6, 9, 1, 0},
        {"a cluster of four keeps none", 4, 10, 1, 0},
        {"no poles", 0, 10, 1, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        DataStore* source = poleLayer("row" + std::to_string(index++), flagPoleRow(c.count, 10));
        EXPECT_EQ(selectedOf(source, c.distance, c.percentage).size(), c.kept) << c.what;
    }
}

// A feature without a geometry joins no cluster and is never chosen; the
// chosen features are copied, into a layer or a new shapefile.
TEST_F(FlagPoleExtractTest, FeaturesWithoutGeometryAndExports)
{
    DataStore* source = poleLayer("withEmpty", flagPoleRow(6, 10));
    {
        // Index updating is off only while the feature without a geometry goes in, as it has no
        // extent to index. Reading is then reset so that the selection starts at the first
        // feature.
        source->SetUpdateSpatialIndex(false);
        Feature empty(-1, "", source->GetFeatureSchema());
        // The value 99 lies outside the codes 1 to 6 expected from the export.
        empty.AddAttribute(1, Variant(99));
        ASSERT_GE(source->InsertFeature(&empty), 0);
        source->SetUpdateSpatialIndex(true);
        source->ResetReading();
    }
    const std::vector<int> chosen = selectedOf(source, 10, 1);
    EXPECT_EQ(chosen.size(), 6u);
    DataStore* result = pointResult("chosenPoles");
    // selectedOf destroys its operator, so the export needs one of its own with its own select()
    // call.
    FlagPoleExtract op;
    op.setSourceDataStore(source);
    op.setDisBetweenFlagPole(10);
    op.setSelectPercentage(1);
    ASSERT_TRUE(op.select());
    ASSERT_TRUE(op.exportResult(result)) << LastError::text();
    EXPECT_EQ(codesOf(result, true), std::vector<int>({1, 2, 3, 4, 5, 6}));
    LastError::clear();
    // The cast picks the layer overload, as a bare nullptr would fit the path overload too.
    EXPECT_FALSE(op.exportResult(static_cast<DataStore*>(nullptr)));
    EXPECT_TRUE(LastError::has());
    if (!m_haveShapefiles)
        return;
    const std::string path = m_folder + "/poles.shp";
    ASSERT_TRUE(op.exportResult(path.c_str())) << LastError::text();
    EXPECT_EQ(ogrFeatureCount(path), 6);
}

// On 2,000 random poles the clusters (their members in growth order, seen
// through a share of 1) are those of a plain growth over all pairs.
TEST_F(FlagPoleExtractTest, ClustersEqualAnAllPairsGrowth)
{
    // The seed is fixed, but the distribution may differ between standard libraries. That does no
    // harm, because the expected clusters are computed from the same points.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    std::vector<std::pair<double, double>> at;
    for (int i = 0; i < 2000; ++i)
        at.emplace_back(coordinate(random), coordinate(random));
    DataStore* source = poleLayer("random", at);
    const double distance = 18.0;
    const std::vector<int> fids = featureIdsOf(source);
    // Below, the id at an index is taken to belong to the point at that index, which needs equal
    // lengths and insertion order.
    ASSERT_EQ(fids.size(), at.size());
    std::vector<bool> clustered(at.size(), false);
    std::vector<int> expected;
    for (std::size_t seed = 0; seed < at.size(); ++seed) {
        if (clustered[seed])
            continue;
        std::vector<std::size_t> cluster = {seed};
        clustered[seed] = true;
        // All free neighbours are marked and appended before the growth goes on from the first of
        // them. If A reaches B and C, B reaches D, C reaches E and D reaches F, the order is A, B,
        // C, D, F, E, whereas a plain queue would give A, B, C, D, E, F.
        std::function<void(std::size_t)> grow = [&](std::size_t from) {
            std::vector<std::size_t> fresh;
            for (std::size_t j = 0; j < at.size(); ++j)
                if (!clustered[j]
                    && std::hypot(at[j].first - at[from].first, at[j].second - at[from].second) <= distance) {
                    clustered[j] = true;
                    fresh.push_back(j);
                }
            cluster.insert(cluster.end(), fresh.begin(), fresh.end());
            for (std::size_t next : fresh)
                grow(next);
        };
        grow(seed);
        if (cluster.size() >= 5)
            for (std::size_t member : cluster)
                expected.push_back(fids[member]);
    }
    // With no cluster of five or more, the comparison below would hold for an extractor that
    // chooses nothing.
    ASSERT_FALSE(expected.empty());
    // Comparing vectors checks the order of the ids as well as the ids themselves.
    EXPECT_EQ(selectedOf(source, distance, 1), expected);
}

} // namespace
} // namespace SymbolTests
