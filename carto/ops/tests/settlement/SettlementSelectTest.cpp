#include "SettlementTestSupport.h"

#include <CartoOps/settlement/SettlementSelect.h>
#include <StoreCore/Notes.h>

#include <algorithm>

namespace SettlementTests {
namespace {

using Vel::CartoKernel::SettlementSelect;

// Matrices whose principal eigenvector is one criterion alone.
const double kCountOnly[9] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
const double kAreaOnly[9] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
const double kDistrictOnly[9] = {1, 0, 0, 0, 1, 0, 0, 0, 2};
// A pairwise comparison matrix whose eigenvector the solver gives with
// negative components.
const double kNegativeVector[9] = {1, 3, 5, 1.0 / 3, 1, 3, 0.2, 1.0 / 3, 1};

// A square of side size at x (code = the order it was added, its district
// value given apart).
SettlementRow selectSquare(double x, double size, int district)
{
    const std::string a = std::to_string(x), b = std::to_string(x + size), s = std::to_string(size);
    return SettlementRow(0, 0, district, "n",
                         "POLYGON((" + a + " 0," + b + " 0," + b + " " + s + "," + a + " " + s + "," + a + " 0))");
}

class SettlementSelectTest : public SettlementTest {
protected:
    DataStore* squares(const char* name, const std::vector<std::pair<double, int> >& sizesAndDistricts)
    {
        std::vector<SettlementRow> rows;
        double x = 0.0;
        for (const auto& entry : sizesAndDistricts) {
            rows.push_back(selectSquare(x, entry.first, entry.second));
            x += entry.first + 1000.0;
        }
        return rowsLayer(name, Geometries::GeometryType_Polygon, rows);
    }

    DataStore* polygonResult(const char* name) { return rowsLayer(name, Geometries::GeometryType_Polygon, {}); }
};

TEST_F(SettlementSelectTest, TargetCountFollowsTheSquareRootLaw)
{
    std::vector<SettlementRow> rows;
    for (int i = 0; i < 1000; ++i)
        rows.emplace_back(i, 0, i);
    DataStore* points = pointRows("thousand", rows);
    const struct {
        double current;
        double target;
        int expected;
    } cases[] = {{10000, 50000, 447}, {10000, 10000, 1000}, {10000, 1000000, 100}};
    for (const auto& c : cases) {
        SettlementSelect op;
        op.addSrcDataStore(points);
        op.setScale(c.current, c.target);
        EXPECT_EQ(op.getTargetCount(), c.expected) << c.target;
    }
    SettlementSelect none;
    none.setScale(10000, 50000);
    EXPECT_EQ(none.getTargetCount(), 0);
}

// Codes are the positions of the squares (the district values in the
// district cases); the heaviest go out in source order.
TEST_F(SettlementSelectTest, KeepsTheHeaviestCandidatesAcrossLayers)
{
    const struct {
        const char* name;
        std::vector<std::pair<double, int> > first;
        std::vector<std::pair<double, int> > second;
        double current;
        double target;
        const double* matrix;
        const char* district;
        std::vector<int> keptFirst;
        std::vector<int> keptSecond;
    } cases[] = {
        // Ten squares, target 4: the four largest.
        {"ten", {{5, 0}, {9, 1}, {2, 2}, {7, 3}, {1, 4}, {8, 5}, {3, 6}, {6, 7}, {4, 8}, {10, 9}}, {}, 16000, 100000,
         kAreaOnly, "", {1, 3, 5, 9}, {}},
        // The heaviest alternate between the layers: a merge of both lists.
        {"merge", {{10, 0}, {6, 1}, {2, 2}}, {{8, 0}, {4, 1}, {3, 2}}, 1, 2, kAreaOnly, "", {0, 1}, {0, 1}},
        // The first layer runs out: the rest go to the second.
        {"runsout", {{10, 0}}, {{8, 0}, {4, 1}, {3, 2}}, 1, 1, kAreaOnly, "", {0}, {0, 1, 2}},
        // The district value decides; a missing field gives every square 0
        // and the ties keep their order.
        {"district", {{1, 5}, {2, 9}, {3, 1}, {4, 7}}, {}, 1, 4, kDistrictOnly, "code", {9, 7}, {}},
        {"nodistrict", {{1, 5}, {2, 9}, {3, 1}, {4, 7}}, {}, 1, 4, kDistrictOnly, "NOSUCH", {5, 9}, {}},
        // A vector the solver gives negative still keeps the heaviest.
        {"negative", {{5, 0}, {9, 1}, {2, 2}, {7, 3}}, {}, 1, 4, kNegativeVector, "", {1, 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* first = squares((std::string(c.name) + "a").c_str(), c.first);
        DataStore* firstOut = polygonResult((std::string(c.name) + "ra").c_str());
        SettlementSelect op;
        op.addSrcDataStore(first);
        op.addResultLayer(firstOut);
        DataStore* secondOut = nullptr;
        if (!c.second.empty()) {
            op.addSrcDataStore(squares((std::string(c.name) + "b").c_str(), c.second));
            secondOut = polygonResult((std::string(c.name) + "rb").c_str());
            op.addResultLayer(secondOut);
        }
        op.setEigen(c.matrix, 9);
        op.setScale(c.current, c.target);
        op.setDistrict(c.district);
        LastError::clear();
        ASSERT_TRUE(op.process()) << LastError::text();
        EXPECT_EQ(codesOf(firstOut), c.keptFirst);
        if (secondOut != nullptr) {
            EXPECT_EQ(codesOf(secondOut), c.keptSecond);
        }
    }
}

TEST_F(SettlementSelectTest, WeighsNearbyFeaturesAndMultipolygonsAsOne)
{
    // Square 0 has two points within 50, square 1 one, square 2 none; a
    // multipolygon of two small squares counts its points once as a whole.
    DataStore* settlements = rowsLayer(
        "near", Geometries::GeometryType_Polygon,
        {selectSquare(0, 10, 0), selectSquare(1000, 10, 1), selectSquare(2000, 10, 2),
         SettlementRow(0, 0, 3, "m",
                       "MULTIPOLYGON(((3000 0,3005 0,3005 5,3000 5,3000 0)),((3100 0,3105 0,3105 5,3100 5,3100 0)))")});
    DataStore* points = pointRows("nearpts", {SettlementRow(-30, 5), SettlementRow(40, 5), SettlementRow(1055, 5),
                                              SettlementRow(3002, 2), SettlementRow(3102, 2), SettlementRow(3150, 2)});
    DataStore* result = polygonResult("nearout");
    SettlementSelect op;
    op.addSrcDataStore(settlements);
    op.addResultLayer(result);
    op.addLayer(points, 1.0, 1);
    op.addLayer(nullptr, 5.0, 1);
    op.setEigen(kCountOnly, 9);
    op.setScale(1, 4);
    StoreCore::Notes::clear();
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(codesOf(result), (std::vector<int>{0, 3}));
    const std::vector<std::string> notes = StoreCore::Notes::lines();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("2 settlements"), std::string::npos) << notes[0];
}

TEST_F(SettlementSelectTest, RefusesIncompleteSettingsBeforeWriting)
{
    DataStore* settlements = squares("refused", {{5, 0}, {9, 1}});
    const struct {
        const char* name;
        int count;
        bool withResult;
    } cases[] = {{"eight values", 8, true}, {"no result layer", 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore* result = polygonResult((std::string("refusedout") + std::to_string(c.count) +
                                           (c.withResult ? "r" : "n")).c_str());
        SettlementSelect op;
        op.addSrcDataStore(settlements);
        op.addSrcDataStore(settlements);
        op.addResultLayer(result);
        if (c.withResult)
            op.addResultLayer(result);
        op.setEigen(kAreaOnly, c.count);
        op.setScale(1, 1);
        LastError::clear();
        EXPECT_FALSE(op.process());
        EXPECT_TRUE(LastError::has());
        EXPECT_TRUE(codesOf(result).empty());
    }
}

} // namespace
} // namespace SettlementTests
