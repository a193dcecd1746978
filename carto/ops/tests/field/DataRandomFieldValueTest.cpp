/*
 * Fills a field with random whole numbers and checks their range, that neighbouring features
 * differ, and that a second run gives the same sequence. randomRun carries the first test: it
 * builds a layer, runs the operation, takes over the store the operation ends with and returns the
 * written column. The other tests check the field that is created when no name is set, and the
 * ranges that must be refused.
 */
#include <CartoOps/field/DataRandomFieldValue.h>

#include "FieldTestSupport.h"

#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::DataRandomFieldValue;

namespace {

const std::vector<FieldDef> kRandomFields = {
    {"KIND", DataType_String, 10, 0},
    {"RANK", DataType_Int32, 10, 0},
};

// RANK starts at 0, which lies outside the 1 to 2 expected in the integer case, so a skipped
// feature fails the range check. In the refused runs the same 0 shows that nothing was written.
std::vector<FieldRow> randomRows(size_t count)
{
    return std::vector<FieldRow>(count, FieldRow{{"k", "0"}});
}

class DataRandomFieldValueTest : public FieldLayerTest {
protected:
    // The values one run writes into a fresh layer of the rows.
    std::vector<std::string> randomRun(const char* field, double lower, double upper, size_t count,
        const std::string& name)
    {
        DataStore* store = fieldLayer(FieldLayerKind::GeoPackage, name, kRandomFields, randomRows(count));
        DataRandomFieldValue* op = DataRandomFieldValue::create();
        op->setOriDataStore(store);
        // Without a name the operation writes to its default field, which is read back below as
        // RanVal.
        if (field != nullptr)
            op->setFieldName(field);
        op->setMinRandomRange(lower);
        op->setMaxRandomRange(upper);
        EXPECT_TRUE(op->randValue()) << LastError::text();
        // The store is fetched from the operation before destroy, since the pointer passed in at
        // the start may no longer be the current one.
        holdInstead(store, op->getOriDataStore());
        store = op->getOriDataStore();
        DataRandomFieldValue::destroy(op);
        EXPECT_EQ(nullptr, op);
        EXPECT_EQ(std::vector<std::string>(count, "k"), valuesOf(store, "KIND"));
        return valuesOf(store, field != nullptr ? field : "RanVal");
    }
};

} // namespace

TEST_F(DataRandomFieldValueTest, ValuesStayInRangeAndNeverRepeatOnTheNextFeature)
{
    // The upper bound is exclusive: 0 to 360 gives at most 359, and 1 to 3 leaves just 1 and 2. As
    // neighbours must differ, those two have to alternate strictly.
    const struct {
        const char* what;
        const char* field;
        double lower;
        double upper;
        long lowest;
        long highest;
    } cases[] = {
        {"defaults into a new text field", nullptr, 0, 360, 0, 359},
        {"two numbers alternate in an integer field", "RANK", 1, 3, 1, 2},
    };
    for (const auto& c : cases) {
        const size_t count = 600;
        const std::vector<std::string> values = randomRun(c.field, c.lower, c.upper, count, "first");
        ASSERT_EQ(count, values.size()) << c.what;
        // 0 lies within the default range, yet the first feature must not receive it.
        EXPECT_NE("0", values[0]) << c.what;
        // -1 is below both ranges, so the first feature has nothing to collide with.
        long previous = -1;
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_NE("-", values[i]) << c.what << " #" << i;
            // std::stol stops at the first character that is not a digit. A text of 12.5 would
            // give 12 with used at 2 against a size of 4, so comparing the two catches decimals.
            size_t used = 0;
            const long value = std::stol(values[i], &used);
            EXPECT_EQ(values[i].size(), used) << c.what << " #" << i << " " << values[i];
            EXPECT_GE(value, c.lowest) << c.what;
            EXPECT_LE(value, c.highest) << c.what;
            EXPECT_NE(previous, value) << c.what << " #" << i;
            previous = value;
        }
        // The second run writes to a layer of its own and must repeat the sequence exactly, so the
        // numbers may not depend on the time or on earlier runs.
        EXPECT_EQ(values, randomRun(c.field, c.lower, c.upper, count, "second")) << c.what;
    }
}

TEST_F(DataRandomFieldValueTest, ANewFieldIsAText)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    DataStore* store = fieldLayer(FieldLayerKind::Shapefile, "random", kRandomFields, randomRows(3));
    ASSERT_NE(nullptr, store);
    DataRandomFieldValue op;
    op.setOriDataStore(store);
    ASSERT_TRUE(op.randValue()) << LastError::text();
    holdInstead(store, op.getOriDataStore());
    store = op.getOriDataStore();
    releaseLayer(store);
    const OgrLayerRead read = readOgrLayer(layerPath(FieldLayerKind::Shapefile, "random"));
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(OFTString, read.types.at("RanVal"));
    EXPECT_EQ(64, read.widths.at("RanVal"));
    EXPECT_EQ(3u, read.values.at("RanVal").size());
    EXPECT_NE("-", read.values.at("RanVal")[0]);
}

TEST_F(DataRandomFieldValueTest, RangesWithoutTwoWholeNumbersAreRefused)
{
    DataStore* store = fieldLayer(FieldLayerKind::GeoPackage, "random", kRandomFields, randomRows(2));
    ASSERT_NE(nullptr, store);
    // With an exclusive upper bound, 0 to 1 holds the single number 0 and two neighbours could not
    // differ. 5 to 5 and 10 to 2 hold no number at all.
    const struct {
        const char* what;
        double lower;
        double upper;
    } cases[] = {
        {"one whole number", 0, 1},
        {"equal bounds", 5, 5},
        {"reversed bounds", 10, 2},
    };
    // One layer serves all three cases, because a refused run has to leave it as it was.
    for (const auto& c : cases) {
        DataRandomFieldValue op;
        op.setOriDataStore(store);
        op.setFieldName("RANK");
        op.setMinRandomRange(c.lower);
        op.setMaxRandomRange(c.upper);
        LastError::clear();
        EXPECT_FALSE(op.randValue()) << c.what;
        EXPECT_TRUE(LastError::has()) << c.what;
        EXPECT_EQ((std::vector<std::string>{"0", "0"}), valuesOf(store, "RANK")) << c.what;
    }
    DataRandomFieldValue none;
    EXPECT_FALSE(none.randValue());
}
