// Gradual river widths: the width at a mouth by the length-to-width table,
// held within the from and to widths; a river between two known widths;
// the continuation chosen at a junction, with angle ties decided by the far
// nodes; walks that meet; layers without or all with widths.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Width/DataRiverRedundancyGradual.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataRiverRedundancyGradual;

class DataRiverRedundancyGradualTest : public HydroOpsFolderTest {
protected:
    // Known rivers: (wkt, from width, to width).
    DataStore* known(const std::string& name, const std::vector<std::array<std::string, 3>>& rows)
    {
        std::vector<TextRow> texts;
        for (const auto& row : rows)
            texts.push_back({row[0], {row[1], row[2]}});
        return textLayer(name, Geometries::GeometryType_LineString, {"FROM", "TO"}, texts);
    }

    // Runs the operator over plain rivers (first) and known rivers into one
    // result layer each; the (FROM, TO) widths of each written plain arc by
    // CODE (several arcs of one CODE in reading order).
    std::multimap<int, std::pair<double, double>> run(DataStore* plain, DataStore* knownRivers,
                                                      const std::vector<std::pair<double, double>>& table,
                                                      double fromWidth = 0.1, double toWidth = 0.6)
    {
        DataStore* plainOut = emptyLines("plainout");
        DataStore* knownOut = textLayer("knownout", Geometries::GeometryType_LineString, {"FROM", "TO"}, {});
        DataRiverRedundancyGradual* op = DataRiverRedundancyGradual::create();
        op->addSourceLayer(plain);
        op->addSourceLayer(knownRivers);
        op->addResultLayer(plainOut);
        op->addResultLayer(knownOut);
        op->setFromField("FROM");
        op->setToField("TO");
        op->setFromWidth(fromWidth);
        op->setToWidth(toWidth);
        op->setRiverStandardLength(10000);
        for (const auto& entry : table)
            op->addRiverLengthToWidth(entry.first, entry.second);
        EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
        DataStore* written = adoptReplacedIn(m_stores, plainOut, op->getResultDataStores()[0]);
        m_knownCopies = featureCount(op->getResultDataStores()[1]);
        DataRiverRedundancyGradual::destroy(op);
        std::multimap<int, std::pair<double, double>> widths;
        for (const std::string& row : rowsOf(written, {"CODE", "FROM", "TO"})) {
            const std::size_t a = row.find('|');
            const std::size_t b = row.find('|', a + 1);
            widths.emplace(std::stoi(row.substr(0, a)),
                           std::make_pair(std::strtod(row.c_str() + a + 1, nullptr), std::strtod(row.c_str() + b + 1, nullptr)));
        }
        return widths;
    }
    long m_knownCopies = 0;
};

struct MouthCase {
    const char* name;
    std::vector<std::pair<double, double>> table;
    double fromWidth;
    double toWidth;
    double mouth;
};

TEST_F(DataRiverRedundancyGradualTest, MouthWidthComesFromTheTableAndIsHeldWithinFromAndToWidths)
{
    const std::vector<MouthCase> cases = {
        {"between two table entries", {{1000, 0.2}, {5000, 0.4}}, 0.1, 0.6, 0.3},
        {"lowered to the to width", {{1000, 0.8}, {5000, 1.0}}, 0.1, 0.6, 0.6},
        {"raised to the from width", {{1000, 0.2}, {5000, 0.4}}, 0.35, 0.6, 0.35},
        // Longer than the table: the junction width scaled by the standard
        // length (0.8 * 3000 / 10000).
        {"beyond the table", {{1000, 0.2}}, 0.1, 0.6, 0.24},
    };
    int n = 0;
    for (const MouthCase& test : cases) {
        SCOPED_TRACE(test.name);
        DataStore* plain = lines("plain" + std::to_string(n), {"LINESTRING (0 1000, 3000 1000)"});
        DataStore* k = known("known" + std::to_string(n++), {{"LINESTRING (3000 -1000, 3000 1000)", "0.5", "0.8"}});
        const auto widths = run(plain, k, test.table, test.fromWidth, test.toWidth);
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_NEAR(widths.begin()->second.first, test.fromWidth, 1e-12);
        EXPECT_NEAR(widths.begin()->second.second, test.mouth, 1e-12);
        EXPECT_EQ(m_knownCopies, 1);
        releaseAll();
        std::filesystem::remove(m_data + "/plainout.shp");
        std::filesystem::remove(m_data + "/plainout.dbf");
        std::filesystem::remove(m_data + "/plainout.shx");
        std::filesystem::remove(m_data + "/knownout.shp");
        std::filesystem::remove(m_data + "/knownout.dbf");
        std::filesystem::remove(m_data + "/knownout.shx");
    }
}

TEST_F(DataRiverRedundancyGradualTest, RiverBetweenTwoKnownPointsTakesTheirLargestWidths)
{
    DataStore* plain = lines("plain", {"LINESTRING (0 1000, 1500 1000, 3000 1000)"});
    DataStore* k = known("known", {{"LINESTRING (3000 -1000, 3000 1000)", "0.5", "0.8"},
                                   {"LINESTRING (3000 1000, 3000 1500)", "0.7", "0.9"},
                                   {"LINESTRING (0 2000, 0 1000)", "0.2", "0.45"},
                                   {"LINESTRING (-500 1000, 0 1000)", "0.1", "0.3"}});
    const auto widths = run(plain, k, {{1000, 0.2}, {5000, 0.4}});
    ASSERT_EQ(widths.size(), 1u);
    // Upstream the largest of 0.45, 0.3 and 0.2 meeting there, downstream
    // the largest of 0.8 and 0.7, regardless of the table.
    EXPECT_NEAR(widths.begin()->second.first, 0.45, 1e-12);
    EXPECT_NEAR(widths.begin()->second.second, 0.8, 1e-12);
}

struct JunctionCase {
    const char* name;
    std::string first;  // CODE 1
    std::string second; // CODE 2
    int taken;
};

TEST_F(DataRiverRedundancyGradualTest, ContinuationAtAJunctionTiesDecidedByTheFarNodes)
{
    const std::vector<JunctionCase> cases = {
        // Next vertices 0.05 rad apart: the far nodes decide for CODE 1.
        {"angle tie", "LINESTRING (-100 50, -10 1, 0 0)", "LINESTRING (-100 -100, -10 -0.5, 0 0)", 1},
        // 0.39 rad apart: the straighter next vertex wins.
        {"clear angle", "LINESTRING (-100 50, -10 4, 0 0)", "LINESTRING (-100 -100, -10 0, 0 0)", 2},
    };
    int n = 0;
    for (const JunctionCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string tag = std::to_string(n++);
        DataStore* plain = lines("plain" + tag, {"LINESTRING (0 0, 100 0)", test.first, test.second});
        DataStore* k = known("known" + tag, {{"LINESTRING (100 100, 100 0)", "0.5", "0.8"}});
        const auto widths = run(plain, k, {{100, 0.3}, {1000, 0.5}});
        ASSERT_EQ(widths.size(), 3u);
        const int other = test.taken == 1 ? 2 : 1;
        // The walk reaches the taken branch: its downstream end continues
        // the mouth arc's upstream end; the other keeps the from width.
        EXPECT_NEAR(widths.find(test.taken)->second.second, widths.find(0)->second.first, 1e-12);
        EXPECT_GT(widths.find(test.taken)->second.second, 0.1);
        EXPECT_NEAR(widths.find(other)->second.first, 0.1, 1e-12);
        EXPECT_NEAR(widths.find(other)->second.second, 0.1, 1e-12);
        releaseAll();
    }
}

TEST_F(DataRiverRedundancyGradualTest, WalkStopsAtAnArcTakenByAnEarlierWalk)
{
    // Two rivers from one junction N (0 25) to known mouths; the upstream
    // arc above N goes with the first walk.
    DataStore* plain = lines("plain", {"LINESTRING (0 25, 100 0)", "LINESTRING (0 25, 100 50)",
                                       "LINESTRING (-100 25, 0 25)"});
    DataStore* k = known("known", {{"LINESTRING (100 -100, 100 0)", "0.5", "0.8"},
                                   {"LINESTRING (100 150, 100 50)", "0.3", "0.4"}});
    const auto widths = run(plain, k, {{100, 0.3}, {1000, 0.5}});
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths.find(2)->second.second, widths.find(0)->second.first, 1e-12);
    EXPECT_NEAR(widths.find(2)->second.first, 0.1, 1e-12);
    // The second walk ended at N as at a free source.
    EXPECT_NEAR(widths.find(1)->second.first, 0.1, 1e-12);
    EXPECT_GT(widths.find(1)->second.second, 0.1);
}

TEST_F(DataRiverRedundancyGradualTest, LayersWithoutWidthsAreWrittenWithTheFromWidthAndKnownOnesCopied)
{
    DataStore* plain = lines("plain", {"LINESTRING (0 0, 100 0)", "LINESTRING (0 20, 100 20)"});
    DataStore* other = lines("other", {"LINESTRING (0 50, 100 50)"}, 10);
    const auto widths = run(plain, other, {{1000, 0.2}});
    // "other" lacks the width fields: no known point, no walk.
    ASSERT_EQ(widths.size(), 2u);
    for (const auto& entry : widths) {
        EXPECT_NEAR(entry.second.first, 0.1, 1e-12);
        EXPECT_NEAR(entry.second.second, 0.1, 1e-12);
    }
    releaseAll();

    // Every source with widths: nothing is walked, each layer is copied.
    DataStore* a = known("a", {{"LINESTRING (0 0, 10 0)", "0.2", "0.3"}});
    DataStore* b = known("b", {{"LINESTRING (10 0, 20 0)", "0.3", "0.4"}});
    DataStore* outA = textLayer("outa", Geometries::GeometryType_LineString, {"FROM", "TO"}, {});
    DataStore* outB = textLayer("outb", Geometries::GeometryType_LineString, {"FROM", "TO"}, {});
    DataRiverRedundancyGradual* op = DataRiverRedundancyGradual::create();
    op->addSourceLayer(a);
    op->addSourceLayer(b);
    op->addResultLayer(outA);
    op->addResultLayer(outB);
    op->setFromField("FROM");
    op->setToField("TO");
    EXPECT_TRUE(op->process()) << StoreCore::LastError::text();
    EXPECT_TRUE(op->getArcWidths().empty());
    EXPECT_EQ(rowsOf(outA, {"FROM", "TO"}), (std::multiset<std::string>{"0.2|0.3"}));
    EXPECT_EQ(rowsOf(outB, {"FROM", "TO"}), (std::multiset<std::string>{"0.3|0.4"}));
    DataRiverRedundancyGradual::destroy(op);

    // No result layer: false with the reason, nothing built.
    DataRiverRedundancyGradual* lone = DataRiverRedundancyGradual::create();
    lone->addSourceLayer(a);
    StoreCore::LastError::clear();
    EXPECT_FALSE(lone->process());
    EXPECT_TRUE(StoreCore::LastError::has());
    DataRiverRedundancyGradual::destroy(lone);
}

} // namespace
