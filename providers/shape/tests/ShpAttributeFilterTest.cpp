// Attribute conditions, answered by a scan of the table.

#include "ShapeTestSupport.h"

namespace ShapeStoreTests {
namespace {

// Attribute conditions run against one small point layer, which SetUp writes anew for each test
// with shapelib and then opens as a store. Both files are closed before the open, so the store
// reads them complete. select() passes a condition without a geometry, so the condition alone
// decides the result. Row i of the data becomes record i, and so the expected numbers are row
// positions.
class ShpAttributeFilterTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        const std::string shpPath = path("towns.shp");
        SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(path("towns.dbf").c_str());
        DBFAddNativeFieldType(dbf, "NAME", 'C', 20, 0);
        DBFAddNativeFieldType(dbf, "POP", 'N', 9, 0);
        DBFAddNativeFieldType(dbf, "AREA", 'N', 12, 3);
        DBFAddNativeFieldType(dbf, "CODE", 'C', 5, 0);
        // The rows differ where comparisons can go wrong: Vaduz in two letter cases, a quote
        // inside O'Neill, and codes of digits in a text column.
        const struct {
            const char* name;
            int pop;
            double area;
            const char* code;
        } rows[] = {{"Vaduz", 5700, 17.3, "01"}, {"Schaan", 6000, 26.8, "2"},  {"Balzers", 4600, 19.6, "10"},
                    {"Triesen", 5100, 26.4, ""}, {"vaduz west", 0, 0.5, "01"}, {"O'Neill", 12, 1.0, "x"}};
        int i = 0;
        for (const auto& row : rows) {
            writeRecord(shp, SHPT_POINT, {{{1.0 * i, 0.0}}});
            DBFWriteStringAttribute(dbf, i, 0, row.name);
            DBFWriteIntegerAttribute(dbf, i, 1, row.pop);
            DBFWriteDoubleAttribute(dbf, i, 2, row.area);
            DBFWriteStringAttribute(dbf, i, 3, row.code);
            ++i;
        }
        DBFClose(dbf);
        SHPClose(shp);
        m_store = open(shpPath);
        ASSERT_NE(m_store, nullptr);
    }

    std::vector<int> select(const char* condition)
    {
        const StoreCoreVectorT<int> ids = m_store->CriteriaQuery(condition, nullptr, SpatialOperations_Intersects);
        return std::vector<int>(ids.begin(), ids.end());
    }

    ShpDataStore* m_store = nullptr;
};

TEST_F(ShpAttributeFilterTest, ConditionsSelectTheirRecords)
{
    struct Case {
        const char* condition;
        std::vector<int> expected;
    };
    // Both bounds of BETWEEN count: 5100 and 5700 give records 3 and 0. A text column is compared
    // as text, so CODE = 1 misses "01" while CODE = 10 finds "10". Comparing with NULL by = holds
    // for no record, though every NAME is set.
    const Case cases[] = {
        {"NAME = 'Vaduz'", {0}},
        {"name = 'Vaduz'", {0}},
        {"\"NAME\" = 'Vaduz'", {0}},
        {"[POP] > 5000", {0, 1, 3}},
        {"POP >= 5100 AND POP <= 5700", {0, 3}},
        {"POP BETWEEN 5100 AND 5700", {0, 3}},
        {"POP NOT BETWEEN 5100 AND 5700", {1, 2, 4, 5}},
        {"AREA < 1", {4}},
        {"AREA = 26.8 OR NAME = 'Balzers'", {1, 2}},
        {"NOT (POP > 100) ", {4, 5}},
        {"NAME LIKE 'vaduz%'", {0, 4}},
        {"NAME LIKE '_a%'", {0, 2, 4}},
        {"NAME NOT LIKE '%a%'", {3, 5}},
        {"NAME IN ('Schaan', 'Triesen', 'Nendeln')", {1, 3}},
        {"POP NOT IN (0, 12)", {0, 1, 2, 3}},
        {"NAME = 'O''Neill'", {5}},
        {"POP = '5700'", {0}},
        {"CODE = 1", {}},
        {"CODE = '01'", {0, 4}},
        {"CODE = 10", {2}},
        {"CODE = ''", {3}},
        {"POP > -1 AND NOT NOT POP < 13", {4, 5}},
        {"FEA_UID >= 4", {4, 5}},
        {"NAME IS NULL", {}},
        {"NAME IS NOT NULL AND POP = NULL", {}},
        {"POP = 5700 OR POP = 6000 OR POP = 4600 OR POP = 12", {0, 1, 2, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(select(c.condition), c.expected) << c.condition;
}

TEST_F(ShpAttributeFilterTest, ConditionsThatCannotBeReadSelectNothing)
{
    // "POP > 1 POP" begins with a readable condition, yet the text left over makes the whole of it
    // select nothing.
    for (const char* condition : {"NAME =", "NAME = 'open", "NOSUCH = 1", "GEOMETRY = 1", "POP > 1 POP", "(POP > 1",
                                  "POP IN 1", "NAME ~ 'x'", "POP BETWEEN 1"})
        EXPECT_TRUE(select(condition).empty()) << condition;
    // The parentheses balance, so a reader that followed them all would select the five records
    // with POP above 1; the empty result shows that nesting this deep is refused.
    const std::string deep = std::string(1000, '(') + "POP > 1" + std::string(1000, ')');
    EXPECT_TRUE(select(deep.c_str()).empty());
}

}  // namespace
}  // namespace ShapeStoreTests
