/*
 * Checks the regrouping of numeric levels into fewer ones. The work has two steps:
 * simplifyLevelProcess() sets the breaks, either computed from a count or taken from a given list,
 * and classifyLevel() then writes each row to the target layer with its new level. The breaks are
 * kept in the operator between the steps and can also be set directly, which the failure test uses
 * to reach classifyLevel() on its own.
 */
#include <CartoOps/field/LevelSimplify.h>

#include "FieldTestSupport.h"

#include <string>
#include <vector>

using namespace FieldOpsTests;
using Vel::CartoKernel::LevelSimplify;

namespace {

const std::vector<FieldDef> kLevelFields = {
    {"GRADE", DataType_Int32, 10, 0},
    {"NOTE", DataType_String, 10, 0},
};

// A text column, needed for the case whose level is not a number.
const std::vector<FieldDef> kLevelTextFields = {
    {"GRADE", DataType_String, 10, 0},
};

// Rows of the level texts.
std::vector<FieldRow> levelRows(const std::vector<const char*>& values)
{
    std::vector<FieldRow> rows;
    // Only the first field, GRADE, gets a value; NOTE is left out.
    for (const char* value : values)
        rows.push_back({{value}});
    return rows;
}

class LevelSimplifyTest : public FieldLayerTest {};

} // namespace

TEST_F(LevelSimplifyTest, ValuesAreRegroupedByTheBreaks)
{
    const std::vector<const char*> zeroToTen = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    const struct {
        const char* what;
        std::vector<FieldDef> fields;
        std::vector<const char*> values;
        // The first computed break and also the number of the first new level.
        double start;
        int count;
        // Where this is empty the breaks are computed from count, otherwise count is not used.
        std::vector<double> given;
        std::vector<double> breaks;
        // A value's new level is the start plus the index of the last break not above it. With
        // breaks 1, 3, 5, 7, 9 and start 1, the value 4 falls under break 3 at index 1 and becomes
        // 2. The value 0 lies below the first break and stays 0.
        std::vector<std::string> levels;
    } cases[] = {
        {"five equal levels", kLevelFields, zeroToTen, 0, 5, {}, {0, 2, 4, 6, 8},
            {"0", "0", "1", "1", "2", "2", "3", "3", "4", "4", "4"}},
        {"starting at 1", kLevelFields, zeroToTen, 1, 5, {}, {1, 3, 5, 7, 9},
            {"0", "1", "1", "2", "2", "3", "3", "4", "4", "5", "5"}},
        {"a negative value is kept", kLevelFields, {"-3", "10", "4"}, 0, 0, {0, 5}, {0, 5}, {"-3", "1", "0"}},
        {"a value that is no number is kept", kLevelTextFields, {"x", "10", "6"}, 0, 0, {0, 5}, {0, 5},
            {"x", "1", "1"}},
    };
    for (const auto& c : cases) {
        DataStore* from = fieldLayer(FieldLayerKind::GeoPackage, "src", c.fields, levelRows(c.values));
        DataStore* to = fieldLayer(FieldLayerKind::GeoPackage, "dst", c.fields, {});
        ASSERT_NE(nullptr, to) << c.what;
        LevelSimplify* op = LevelSimplify::create();
        op->setSrcDataStore(from);
        op->setDstDataStore(to);
        op->setFieldName("GRADE");
        op->setStartLevel(c.start);
        if (c.given.empty())
            ASSERT_TRUE(op->simplifyLevelProcess(1, c.count)) << c.what << ": " << LastError::text();
        else
            ASSERT_TRUE(op->simplifyLevelProcess(2, c.given)) << c.what << ": " << LastError::text();
        // The breaks can be read as soon as the first step is done, before any row is written.
        EXPECT_EQ(c.breaks, op->getLevelGroup()) << c.what;
        ASSERT_TRUE(op->classifyLevel()) << c.what << ": " << LastError::text();
        LevelSimplify::destroy(op);
        EXPECT_EQ(nullptr, op);
        EXPECT_EQ(c.levels, valuesOf(to, "GRADE")) << c.what;
        // The source must still hold its old levels, as only the target is written.
        EXPECT_EQ(std::vector<std::string>(c.values.begin(), c.values.end()), valuesOf(from, "GRADE")) << c.what;
        // Both layers are released before the src file is deleted, because the next case creates a
        // layer of that name again.
        for (DataStore* store : {from, to})
            releaseLayer(store);
        std::filesystem::remove(layerPath(FieldLayerKind::GeoPackage, "src"));
    }
}

TEST_F(LevelSimplifyTest, FailuresGiveTheirReasonAndWriteNothing)
{
    DataStore* from = fieldLayer(FieldLayerKind::GeoPackage, "src", kLevelFields,
        levelRows({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    DataStore* to = fieldLayer(FieldLayerKind::GeoPackage, "dst", kLevelFields, {});
    ASSERT_NE(nullptr, to);
    const struct {
        const char* what;
        const char* field;
        int count;
        std::vector<double> breaks;
        // A part of the expected error text, so that a case cannot pass by failing for some other
        // reason.
        const char* reason;
    } cases[] = {
        {"more levels than the maximum", "GRADE", 12, {}, "重新分级的级数大于原级数"},
        {"breaks that repeat", "GRADE", 0, {0, 5, 5}, "级数必须从小到大排列，且不能重复"},
        {"a missing field", "NONE", 0, {0, 5}, "数据错误，字段不存在或者级数是负数"},
        {"no breaks", "GRADE", 0, {}, "no breaks"},
    };
    for (const auto& c : cases) {
        LevelSimplify op;
        op.setSrcDataStore(from);
        op.setDstDataStore(to);
        op.setFieldName(c.field);
        LastError::clear();
        // A count above 0 tests the first step: 12 levels are refused for a highest value of 10.
        // The other cases set the breaks directly, so classifyLevel() itself has to reject
        // repeated breaks, an empty list or a missing field.
        if (c.count > 0) {
            EXPECT_FALSE(op.simplifyLevelProcess(1, c.count)) << c.what;
        } else {
            op.setLevelGroup(c.breaks);
            EXPECT_FALSE(op.classifyLevel()) << c.what;
        }
        EXPECT_NE(std::string::npos, LastError::text().find(c.reason)) << c.what << ": " << LastError::text();
        // All cases share one target layer, which works only while each failure leaves it empty.
        EXPECT_TRUE(valuesOf(to, "GRADE").empty()) << c.what;
    }
}
